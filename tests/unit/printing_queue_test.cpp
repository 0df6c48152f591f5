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
#include "virtual_printer.h"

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
    PrintJob j;
    j.porta = test::portsFor().resolve((dir / file).string());
    j.bytes = std::move(bytes);
    j.rotulo = std::move(rotulo);
    return j;
}

// A ticket with its second copy, for a port; larger than what the socket buffers of a jammed
// printer can take.
PrintJob ticket(const std::string& porta, std::string rotulo, std::string mesa = {}) {
    PrintJob j;
    j.porta = test::portsFor().resolve(porta);
    j.bytes = "ORIGINAL\r\n" + std::string(100000, 'x') + "\r\n";
    j.rotulo = std::move(rotulo);
    j.verificarStatus = false;
    j.bytesSegundaVia = "2a VIA\r\n" + std::string(100000, 'x') + "\r\n";
    j.mesa = std::move(mesa);
    return j;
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

TEST(PrintingQueue, GivesUpWhenTheTimeIsOverAndTellsItOnceForItsTable) {
    test::TempDir dir;
    PrintQueue fila(opcoes(std::chrono::milliseconds(0)));
    fila.enqueue(job(dir, "falta/t.prn", "x", "Mesa 1, setor COZINHA"));
    auto comMesa = job(dir, "falta/u.prn", "y", "Mesa 2, COZINHA");
    comMesa.mesa = "banco|2";
    fila.enqueue(std::move(comMesa));
    ASSERT_EQ(fila.pending().size(), 2u);
    fila.retryNow();
    EXPECT_TRUE(fila.pending().empty());
    std::filesystem::create_directory(dir / "falta");
    fila.retryNow();
    EXPECT_FALSE(std::filesystem::exists(dir / "falta/t.prn"));
    EXPECT_FALSE(std::filesystem::exists(dir / "falta/u.prn"));
    EXPECT_TRUE(fila.desistencias("banco|1").empty());
    auto desistidas = fila.desistencias("banco|2");
    ASSERT_EQ(desistidas.size(), 1u);
    EXPECT_EQ(desistidas[0].rotulo, "Mesa 2, COZINHA");
    EXPECT_TRUE(fila.desistencias("banco|2").empty());
}

// A printer that stops taking the bytes mid-ticket: the try fails after part of it may be on
// paper, so the next try sends the second copy, never the original again.
TEST(PrintingQueue, APrinterThatStopsMidTicketGetsTheSecondCopy) {
    NetworkPrinter impressora(NetworkPrinter::Options{{}, true, 200});
    PrintQueue fila(opcoes());
    auto id = fila.registra(ticket(impressora.address(), "Mesa 4, COZINHA"));
    EXPECT_EQ(fila.pending().size(), 1u);
    Tentativa t = fila.tentaAgora(id);
    EXPECT_FALSE(t.impresso);
    EXPECT_TRUE(t.podeTerSaido) << t.erro;
    ASSERT_TRUE(impressora.waitForConnections(1));
    EXPECT_EQ(impressora.connections()[0].size(), 200u);
    ASSERT_EQ(fila.pending().size(), 1u);
    EXPECT_TRUE(fila.pending()[0].segundaVia);

    impressora.readAll();
    fila.retryNow();
    EXPECT_TRUE(fila.pending().empty());
    ASSERT_TRUE(impressora.waitForConnections(2));
    EXPECT_EQ(impressora.connections()[1].rfind("2a VIA", 0), 0u);

    // Refused before a byte left: the original goes again.
    auto fechada = ticket("tcp:127.0.0.1:" + std::to_string(NetworkPrinter::unusedPort()), "Mesa 5, BAR");
    id = fila.registra(std::move(fechada));
    t = fila.tentaAgora(id);
    EXPECT_FALSE(t.impresso);
    EXPECT_FALSE(t.podeTerSaido) << t.erro;
    EXPECT_FALSE(fila.pending()[0].segundaVia);
}

// The queue is kept in its file: a restart takes up what was waiting. A ticket handed over and
// not yet tried when the program stopped may have reached the paper: it comes back as the second
// copy; one known to have failed before any byte left comes back as the original.
TEST(PrintingQueue, SurvivesARestart) {
    test::TempDir dir;
    auto o = opcoes();
    o.arquivo = (dir / "fila.txt").string();
    {
        PrintQueue fila(o);
        auto id = fila.registra(ticket((dir / "cozinha/t.prn").string(), "Mesa 6, COZINHA", "b|6"));
        EXPECT_FALSE(fila.tentaAgora(id).impresso);
        fila.registra(ticket((dir / "bar/t.prn").string(), "Mesa 6, BAR", "b|6"));
        auto dropped = fila.registra(ticket((dir / "bar/t.prn").string(), "Mesa 7, BAR"));
        fila.descarta(dropped);
    }
    std::filesystem::create_directory(dir / "cozinha");
    std::filesystem::create_directory(dir / "bar");
    PrintQueue depois(o);
    auto pendentes = depois.pending();
    ASSERT_EQ(pendentes.size(), 2u);
    EXPECT_EQ(pendentes[0].rotulo, "Mesa 6, COZINHA");
    EXPECT_EQ(pendentes[0].tentativas, 1);
    EXPECT_FALSE(pendentes[0].segundaVia);
    EXPECT_TRUE(pendentes[1].segundaVia);
    depois.retryNow();
    EXPECT_TRUE(depois.pending().empty());
    EXPECT_EQ(readFile(dir / "cozinha/t.prn").rfind("ORIGINAL", 0), 0u);
    EXPECT_EQ(readFile(dir / "bar/t.prn").rfind("2a VIA", 0), 0u);
    EXPECT_EQ(readFile(dir / "bar/t.prn").find("ORIGINAL"), std::string::npos);
    // Nothing left for a third start.
    PrintQueue terceira(o);
    EXPECT_TRUE(terceira.pending().empty());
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
