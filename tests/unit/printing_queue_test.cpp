// The retry queue: failed prints go out once their port works again, in order per port, and
// are given up when their time is over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "printing/corta_papel.h"
#include "printing/pos_printer.h"
#include "printing/print_queue.h"
#include "printing/printer_error.h"
#include "printing_fixture.h"

using namespace quorvel::printing;
using test::readFile;

namespace {
PrintQueue::Options opcoes(std::chrono::milliseconds prazo = std::chrono::minutes(5),
                           std::chrono::milliseconds intervalo = std::chrono::minutes(1)) {
    PrintQueue::Options o;
    o.intervalo = intervalo;
    o.prazo = prazo;
    o.timeouts = test::portsFor().timeouts();
    return o;
}

PrintJob job(const test::TempDir& dir, const std::string& file, std::string bytes, std::string rotulo) {
    return PrintJob{test::portsFor().resolve((dir / file).string()), std::move(bytes), std::move(rotulo)};
}
}  // namespace

TEST(PrintingQueue, PrintsOnceThePortWorksInOrderPerPort) {
    test::TempDir dir;
    PrintQueue fila(opcoes());
    // The kitchen's folder is missing for now; the bar works.
    fila.enqueue(job(dir, "cozinha/t.prn", "primeiro\r\n", "Mesa 12, setor COZINHA"));
    fila.enqueue(job(dir, "bar.prn", "bar\r\n", "Mesa 12, setor BEBIDAS"));
    fila.enqueue(job(dir, "cozinha/t.prn", "segundo\r\n", "Mesa 13, setor COZINHA"));

    fila.retryNow();
    EXPECT_EQ(readFile(dir / "bar.prn"), "bar\r\n");  // a failing port holds back only its own jobs
    auto pendentes = fila.pending();
    ASSERT_EQ(pendentes.size(), 2u);
    EXPECT_EQ(pendentes[0].rotulo, "Mesa 12, setor COZINHA");
    EXPECT_EQ(pendentes[0].tentativas, 2);
    EXPECT_NE(pendentes[0].ultimoErro.find("não existe"), std::string::npos) << pendentes[0].ultimoErro;
    EXPECT_EQ(pendentes[1].tentativas, 1);  // not tried while the one before it fails

    std::filesystem::create_directory(dir / "cozinha");
    fila.retryNow();
    fila.retryNow();
    EXPECT_TRUE(fila.pending().empty());
    EXPECT_EQ(readFile(dir / "cozinha/t.prn"), "primeiro\r\nsegundo\r\n");
    EXPECT_EQ(readFile(dir / "bar.prn"), "bar\r\n");
}

TEST(PrintingQueue, GivesUpWhenTheTimeIsOver) {
    test::TempDir dir;
    PrintQueue fila(opcoes(std::chrono::milliseconds(0)));
    fila.enqueue(job(dir, "falta/t.prn", "x", "Mesa 1, setor COZINHA"));
    ASSERT_EQ(fila.pending().size(), 1u);
    fila.retryNow();
    EXPECT_TRUE(fila.pending().empty());
    std::filesystem::create_directory(dir / "falta");
    fila.retryNow();
    EXPECT_FALSE(std::filesystem::exists(dir / "falta/t.prn"));
}

TEST(PrintingQueue, BackgroundRetriesWithoutBeingAsked) {
    test::TempDir dir;
    {
        PrintQueue fila(opcoes(std::chrono::minutes(5), std::chrono::milliseconds(20)));
        fila.enqueue(job(dir, "depois/t.prn", "tarde\r\n", "Mesa 2, setor COZINHA"));
        std::filesystem::create_directory(dir / "depois");
        for (int i = 0; i < 500 && !fila.pending().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(fila.pending().empty());
        // A job that keeps failing does not keep the queue from stopping.
        fila.enqueue(job(dir, "nunca/t.prn", "x", "Mesa 3, setor BAR"));
    }
    EXPECT_EQ(readFile(dir / "depois/t.prn"), "tarde\r\n");
}

// What the ticket routine does when a printer is away: the print fails, its job (text and cut)
// is queued, and once a reader is on the port the same bytes go out.
TEST(PrintingQueue, FailedPrintIsQueuedWithItsExactBytes) {
    test::TempDir dir;
    auto fifo = dir / "cozinha";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto ports = test::portsFor({{"\\\\CAIXA\\COZINHA", fifo.string()}});
    PosPrinter p(ports);
    p.setPorta("\\\\CAIXA\\COZINHA");
    p.setModelo(Modelo::ppEscDaruma);
    const std::string texto = "</zera>\r\n<n>MESA: 5</n>\r\nPão de queijo\r\n";
    PrintQueue fila(opcoes());
    try {
        p.Imprimir(texto, false, true, true, 1);
        FAIL() << "printed with nobody on the port";
    } catch (const PrinterError& e) {
        ASSERT_TRUE(e.transient());
        fila.enqueue(p.trabalho(texto, sequenciaDeCorte("DARUMA"), "Mesa 5, setor COZINHA"));
    }
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fila.retryNow();
    EXPECT_TRUE(fila.pending().empty());
    std::string recebido(4096, '\0');
    auto n = ::read(reader, recebido.data(), recebido.size());
    ::close(reader);
    recebido.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    EXPECT_EQ(recebido, p.renderizar(texto) + "\x1b\x6d\r\n");
    EXPECT_FALSE(p.trabalho(texto, "", "").verificarStatus);  // Daruma's own mode is not asked
    p.setModelo(Modelo::ppEscPosEpson);
    EXPECT_TRUE(p.trabalho(texto, "", "").verificarStatus);
}
