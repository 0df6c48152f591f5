// The retry queue: failed prints go out once their port works again, in order per port, and
// are given up when their time is over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "fila_de_teste.h"
#include "printing/corta_papel.h"
#include "printing/pos_printer.h"
#include "printing/print_queue.h"
#include "printing/print_queue_file.h"
#include "printing/printer_error.h"
#include "printing_fixture.h"
#include "virtual_printer.h"

using namespace quorvel::printing;
using quorvel::test::FilaDeTeste;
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

// A ticket whose unit of work committed: written, confirmed, not yet tried.
std::size_t confirmado(PrintQueue& fila, PrintJob j) {
    auto id = fila.prepara(std::move(j));
    fila.confirma(id);
    return id;
}
}  // namespace

TEST(PrintingQueue, PrintsOnceThePortWorksInOrderPerPort) {
    test::TempDir dir;
    PrintQueue fila(opcoes());
    // The kitchen's folder is missing for now; the bar works.
    FilaDeTeste::enfileira(fila, job(dir, "cozinha/t.prn", "primeiro\r\n", "Mesa 12, setor COZINHA"));
    FilaDeTeste::enfileira(fila, job(dir, "bar.prn", "bar\r\n", "Mesa 12, setor BEBIDAS"));
    FilaDeTeste::enfileira(fila, job(dir, "cozinha/t.prn", "segundo\r\n", "Mesa 13, setor COZINHA"));

    FilaDeTeste::tentaTodasAgora(fila);
    EXPECT_EQ(readFile(dir / "bar.prn"), "bar\r\n");  // a failing port holds back only its own jobs
    auto pendentes = FilaDeTeste::pendentes(fila);
    ASSERT_EQ(pendentes.size(), 2u);
    EXPECT_EQ(pendentes[0].rotulo, "Mesa 12, setor COZINHA");
    EXPECT_EQ(pendentes[0].tentativas, 2);
    EXPECT_NE(pendentes[0].ultimoErro.find("não existe"), std::string::npos) << pendentes[0].ultimoErro;
    EXPECT_EQ(pendentes[1].tentativas, 1);  // not tried while the one before it fails

    std::filesystem::create_directory(dir / "cozinha");
    FilaDeTeste::tentaTodasAgora(fila);
    FilaDeTeste::tentaTodasAgora(fila);
    EXPECT_TRUE(FilaDeTeste::pendentes(fila).empty());
    EXPECT_EQ(readFile(dir / "cozinha/t.prn"), "primeiro\r\nsegundo\r\n");
    EXPECT_EQ(readFile(dir / "bar.prn"), "bar\r\n");
}

TEST(PrintingQueue, GivesUpWhenTheTimeIsOverAndTellsItOnceForItsTable) {
    test::TempDir dir;
    PrintQueue fila(opcoes(std::chrono::milliseconds(0)));
    FilaDeTeste::enfileira(fila, job(dir, "falta/t.prn", "x", "Mesa 1, setor COZINHA"));
    auto comMesa = job(dir, "falta/u.prn", "y", "Mesa 2, COZINHA");
    comMesa.mesa = "banco|2";
    FilaDeTeste::enfileira(fila, std::move(comMesa));
    ASSERT_EQ(FilaDeTeste::pendentes(fila).size(), 2u);
    FilaDeTeste::tentaTodasAgora(fila);
    EXPECT_TRUE(FilaDeTeste::pendentes(fila).empty());
    std::filesystem::create_directory(dir / "falta");
    FilaDeTeste::tentaTodasAgora(fila);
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
    auto id = confirmado(fila, ticket(impressora.address(), "Mesa 4, COZINHA"));
    EXPECT_EQ(FilaDeTeste::pendentes(fila).size(), 1u);
    Tentativa t = fila.tentaAgora(id);
    EXPECT_FALSE(t.impresso);
    EXPECT_TRUE(t.podeTerSaido) << t.erro;
    ASSERT_TRUE(impressora.waitForConnections(1));
    EXPECT_EQ(impressora.connections()[0].size(), 200u);
    ASSERT_EQ(FilaDeTeste::pendentes(fila).size(), 1u);
    EXPECT_TRUE(FilaDeTeste::pendentes(fila)[0].segundaVia);

    impressora.readAll();
    FilaDeTeste::tentaTodasAgora(fila);
    EXPECT_TRUE(FilaDeTeste::pendentes(fila).empty());
    ASSERT_TRUE(impressora.waitForConnections(2));
    EXPECT_EQ(impressora.connections()[1].rfind("2a VIA", 0), 0u);

    // Refused before a byte left: the original goes again.
    auto fechada = ticket("tcp:127.0.0.1:" + std::to_string(NetworkPrinter::unusedPort()), "Mesa 5, BAR");
    id = confirmado(fila, std::move(fechada));
    t = fila.tentaAgora(id);
    EXPECT_FALSE(t.impresso);
    EXPECT_FALSE(t.podeTerSaido) << t.erro;
    EXPECT_FALSE(FilaDeTeste::pendentes(fila)[0].segundaVia);
}

// A network printer that takes the connection and never reads: the bytes sit in the socket
// buffers, so only a status question after them can tell. A model that always answers status
// leaves the ticket not confirmed, waiting as a possible second copy that goes only once the
// printer answers again; a generic model that never answered keeps printing as before.
TEST(PrintingQueue, APrinterThatNeverReadsDoesNotConfirmTheTicket) {
    auto pequeno = [](const std::string& porta, bool confirmar) {
        PrintJob j;
        j.porta = test::portsFor().resolve(porta);
        j.bytes = "ORIGINAL\r\n";
        j.bytesSegundaVia = "2a VIA\r\n";
        j.rotulo = "Mesa 4, COZINHA";
        j.confirmarRecebimento = confirmar;
        return j;
    };
    NetworkPrinter surda({{{1, 0x12}}, false});
    PrintQueue fila(opcoes());
    Tentativa t = fila.tentaAgora(confirmado(fila, pequeno(surda.address(), true)));
    EXPECT_FALSE(t.impresso);
    EXPECT_TRUE(t.naoConfirmado) << t.erro;
    EXPECT_NE(t.erro.find("não confirmou o recebimento"), std::string::npos) << t.erro;
    ASSERT_EQ(FilaDeTeste::pendentes(fila).size(), 1u);
    EXPECT_TRUE(FilaDeTeste::pendentes(fila)[0].segundaVia);
    auto portas = fila.portas();
    ASSERT_EQ(portas.size(), 1u);
    EXPECT_EQ(portas[0].impressos, 0u);
    EXPECT_EQ(portas[0].naoConfirmados, 1u);
    EXPECT_FALSE(portas[0].ultimoSucesso);
    // Still silent: no second copy is sent to it.
    FilaDeTeste::tentaTodasAgora(fila);
    ASSERT_EQ(FilaDeTeste::pendentes(fila).size(), 1u);
    EXPECT_NE(FilaDeTeste::pendentes(fila)[0].ultimoErro.find("não responde"), std::string::npos)
        << FilaDeTeste::pendentes(fila)[0].ultimoErro;

    // The same printer answering, slow to read: confirmed.
    NetworkPrinter lenta({{{1, 0x12}}, true, 0, std::chrono::milliseconds(300)});
    t = fila.tentaAgora(confirmado(fila, pequeno(lenta.address(), true)));
    EXPECT_TRUE(t.impresso) << t.erro;
    ASSERT_TRUE(lenta.waitForConnections(1));
    EXPECT_NE(lenta.connections()[0].find("ORIGINAL"), std::string::npos);

    // A generic printer that never answers status: printed as before.
    NetworkPrinter muda;
    t = fila.tentaAgora(confirmado(fila, pequeno(muda.address(), false)));
    EXPECT_TRUE(t.impresso) << t.erro;
}

// Two processes given one queue file would overwrite each other's tickets: the second queue on a
// file is refused while the first holds it, and takes it once the first is gone.
TEST(PrintingQueue, OneFileServesOneQueueAtATime) {
    test::TempDir dir;
    auto o = opcoes();
    o.arquivo = (dir / "fila.txt").string();
    {
        PrintQueue primeira(o);
        try {
            PrintQueue segunda(o);
            ADD_FAILURE() << "a second queue took the file of the first";
        } catch (const std::runtime_error& e) {
            const std::string motivo = e.what();
            EXPECT_NE(motivo.find("in use by another Quorvel (process " + std::to_string(::getpid()) + ")"),
                      std::string::npos)
                << motivo;
            EXPECT_NE(motivo.find("printers.queue_file"), std::string::npos) << motivo;
        }
        EXPECT_EQ(primeira.degradada(), "");
    }
    PrintQueue depois(o);
    EXPECT_EQ(depois.degradada(), "");
}

// The queue is kept in its file: a restart takes up what was waiting. Nothing of a confirmed
// ticket reached the paper until its first byte was sent, so one that failed before that, or was
// never tried, comes back as the original; a ticket dropped after a rollback does not come back.
TEST(PrintingQueue, SurvivesARestart) {
    test::TempDir dir;
    auto o = opcoes();
    o.arquivo = (dir / "fila.txt").string();
    {
        PrintQueue fila(o);
        auto id = confirmado(fila, ticket((dir / "cozinha/t.prn").string(), "Mesa 6, COZINHA", "b|6"));
        EXPECT_FALSE(fila.tentaAgora(id).impresso);
        confirmado(fila, ticket((dir / "bar/t.prn").string(), "Mesa 6, BAR", "b|6"));
        fila.descarta(fila.prepara(ticket((dir / "bar/t.prn").string(), "Mesa 7, BAR")));
    }
    // What the next start takes up, read from the file itself: the queue tries it at once, in
    // the background too.
    const LeituraDaFila lida = leTextoDaFila(readFile(o.arquivo));
    EXPECT_EQ(lida.dano, "");
    ASSERT_EQ(lida.entradas.size(), 2u);
    EXPECT_EQ(lida.entradas[0].job.rotulo, "Mesa 6, COZINHA");
    EXPECT_EQ(lida.entradas[0].tentativas, 1);
    EXPECT_FALSE(lida.entradas[0].podeTerSaido);
    EXPECT_FALSE(lida.entradas[1].podeTerSaido);
    std::filesystem::create_directory(dir / "cozinha");
    std::filesystem::create_directory(dir / "bar");
    {
        PrintQueue depois(o);
        FilaDeTeste::tentaTodasAgora(depois);
        EXPECT_TRUE(FilaDeTeste::pendentes(depois).empty());
        EXPECT_EQ(readFile(dir / "cozinha/t.prn").rfind("ORIGINAL", 0), 0u);
        EXPECT_EQ(readFile(dir / "bar/t.prn").rfind("ORIGINAL", 0), 0u);
        EXPECT_EQ(readFile(dir / "bar/t.prn").find("Mesa 7"), std::string::npos);
        EXPECT_EQ(readFile(dir / "bar/t.prn").size(), ticket("bar", "").bytes.size());
    }
    // Nothing left for a third start (the second has stopped: one queue per file).
    PrintQueue terceira(o);
    EXPECT_TRUE(FilaDeTeste::pendentes(terceira).empty());
    EXPECT_EQ(terceira.degradada(), "");
}

// The program stopped while a ticket was being sent: the file as it was when the first byte
// reached the printer brings it back as the second copy; as it was just before the try, as the
// original.
TEST(PrintingQueue, AStopAfterTheFirstByteBringsTheSecondCopy) {
    test::TempDir dir;
    auto o = opcoes();
    o.arquivo = (dir / "fila.txt").string();
    const auto porta = dir / "cozinha";
    ASSERT_EQ(::mkfifo(porta.c_str(), 0600), 0);
    int leitor = ::open(porta.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(leitor, 0);
    const PrintJob j = ticket(porta.string(), "Mesa 8, COZINHA");  // more than the pipe holds
    {
        PrintQueue fila(o);
        auto id = confirmado(fila, j);
        std::filesystem::copy_file(o.arquivo, dir / "antes.txt");
        Tentativa t;
        std::thread tentando([&] { t = fila.tentaAgora(id); });
        std::string recebido;
        char buf[65536];
        while (recebido.size() < j.bytes.size()) {
            pollfd p{leitor, POLLIN, 0};
            ::poll(&p, 1, 100);
            // One byte first: the pipe stays full, so the rest of the ticket waits for it to be
            // read and the try is still on its way while the file is copied, however slow this
            // thread is.
            auto n = ::read(leitor, buf, recebido.empty() ? 1 : sizeof buf);
            if (n <= 0) continue;
            if (recebido.empty()) std::filesystem::copy_file(o.arquivo, dir / "primeiro-byte.txt");
            recebido.append(buf, static_cast<std::size_t>(n));
        }
        tentando.join();
        EXPECT_TRUE(t.impresso) << t.erro;
        EXPECT_EQ(recebido, j.bytes);
        EXPECT_TRUE(FilaDeTeste::pendentes(fila).empty());
    }
    ::close(leitor);
    std::filesystem::remove(porta);  // from now on a plain file takes the prints
    for (auto [copia, inicio] :
         {std::pair{"antes.txt", "ORIGINAL"}, std::pair{"primeiro-byte.txt", "2a VIA"}}) {
        SCOPED_TRACE(copia);
        // The copy holds the ticket; the queue taking it up tries it at once, in the background too.
        ASSERT_EQ(leTextoDaFila(readFile(dir / copia)).entradas.size(), 1u);
        std::filesystem::copy_file(dir / copia, o.arquivo, std::filesystem::copy_options::overwrite_existing);
        PrintQueue depois(o);
        FilaDeTeste::tentaTodasAgora(depois);
        EXPECT_TRUE(FilaDeTeste::pendentes(depois).empty());
        EXPECT_EQ(readFile(porta).rfind(inicio, 0), 0u);
        std::filesystem::remove(porta);
    }
}

// A prepared ticket is never tried: its unit of work may still roll back. Found at a start it is
// undecided, and the resolver tells, from what the ticket reports of its rows, whether it prints,
// is dropped, or waits to be asked again.
TEST(PrintingQueue, PreparedTicketsWaitForTheirCommitOrTheResolver) {
    test::TempDir dir;
    auto o = opcoes();
    o.arquivo = (dir / "fila.txt").string();
    auto comTestemunha = [&](std::int64_t mesa) {
        PrintJob j = ticket((dir / ("mesa" + std::to_string(mesa) + ".prn")).string(),
                            "Mesa " + std::to_string(mesa) + ", COZINHA");
        j.testemunha.tipo = Testemunha::Tipo::producao;
        j.testemunha.path = "/dados/banco.fdb";
        j.testemunha.mesa = mesa;
        j.testemunha.linhas = {{1, 40 + mesa}, {2, -7}};
        return j;
    };
    {
        PrintQueue fila(o);
        for (std::int64_t mesa : {1, 2, 3}) fila.prepara(comTestemunha(mesa));
        FilaDeTeste::tentaTodasAgora(fila);
        EXPECT_TRUE(FilaDeTeste::pendentes(fila).empty());
        EXPECT_EQ(fila.tentaAgora(1).impresso, false);
    }
    for (std::int64_t mesa : {1, 2, 3})
        EXPECT_FALSE(std::filesystem::exists(dir / ("mesa" + std::to_string(mesa) + ".prn")));

    PrintQueue depois(o);
    EXPECT_EQ(FilaDeTeste::pendentes(depois).size(), 3u);
    FilaDeTeste::tentaTodasAgora(depois);  // nobody to ask yet: they stay
    EXPECT_EQ(FilaDeTeste::pendentes(depois).size(), 3u);

    // Mesa 1 was saved, mesa 2 was not, mesa 3 cannot be told yet; mesa 4's commit lost its answer
    // in this run.
    std::mutex m;
    std::map<std::int64_t, Decisao> decisoes{
        {1, Decisao::imprime}, {2, Decisao::descarta}, {3, Decisao::naoSabe}, {4, Decisao::imprime}};
    std::vector<Testemunha> perguntas;
    depois.setResolvedor([&](const Testemunha& t) {
        std::lock_guard lock(m);
        perguntas.push_back(t);
        return decisoes.at(t.mesa);
    });
    depois.duvida(depois.prepara(comTestemunha(4)));
    FilaDeTeste::tentaTodasAgora(depois);
    EXPECT_EQ(readFile(dir / "mesa1.prn").rfind("ORIGINAL", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "mesa2.prn"));
    EXPECT_FALSE(std::filesystem::exists(dir / "mesa3.prn"));
    EXPECT_EQ(readFile(dir / "mesa4.prn").rfind("ORIGINAL", 0), 0u);
    ASSERT_EQ(FilaDeTeste::pendentes(depois).size(), 1u);
    EXPECT_EQ(FilaDeTeste::pendentes(depois)[0].rotulo, "Mesa 3, COZINHA");
    {
        std::lock_guard lock(m);
        ASSERT_FALSE(perguntas.empty());
        // What the resolver reads came back from the file as it was written.
        auto t = *std::find_if(perguntas.begin(), perguntas.end(), [](const auto& p) { return p.mesa == 1; });
        EXPECT_EQ(t.tipo, Testemunha::Tipo::producao);
        EXPECT_EQ(t.host, "");
        EXPECT_EQ(t.path, "/dados/banco.fdb");
        EXPECT_EQ(t.linhas, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 41}, {2, -7}}));
        decisoes[3] = Decisao::imprime;
    }
    FilaDeTeste::tentaTodasAgora(depois);
    EXPECT_TRUE(FilaDeTeste::pendentes(depois).empty());
    EXPECT_EQ(readFile(dir / "mesa3.prn").rfind("ORIGINAL", 0), 0u);
}

// A waiter's ticket does not overtake an earlier one of its printer: the earlier one is tried
// first, and while it fails the waiter's ticket waits behind it.
TEST(PrintingQueue, ATicketTriedAtOnceGoesAfterTheEarlierOnesOfItsPort) {
    test::TempDir dir;
    PrintQueue fila(opcoes());
    FilaDeTeste::enfileira(fila, job(dir, "cozinha/t.prn", "primeiro\r\n", "Mesa 1, COZINHA"));
    auto id = confirmado(fila, job(dir, "cozinha/t.prn", "segundo\r\n", "Mesa 2, COZINHA"));
    Tentativa t = fila.tentaAgora(id);
    EXPECT_FALSE(t.impresso);
    EXPECT_EQ(t.erro.rfind("impressora com pedido anterior pendente: ", 0), 0u) << t.erro;
    auto pendentes = FilaDeTeste::pendentes(fila);
    ASSERT_EQ(pendentes.size(), 2u);
    EXPECT_EQ(pendentes[0].tentativas, 2);
    EXPECT_EQ(pendentes[1].tentativas, 0);  // never sent

    std::filesystem::create_directory(dir / "cozinha");
    EXPECT_TRUE(fila.tentaAgora(id).impresso);
    EXPECT_TRUE(FilaDeTeste::pendentes(fila).empty());
    EXPECT_EQ(readFile(dir / "cozinha/t.prn"), "primeiro\r\nsegundo\r\n");
}

// A file that cannot be read whole, or holds fewer entries than were written, is moved aside for
// the owner; every entry that could be read is kept and saved again where it belongs, the lost ones
// are named, and the health page says what happened until the restart.
TEST(PrintingQueue, ADamagedFileIsMovedAsideAndItsGoodEntriesKept) {
    test::TempDir dir;
    auto o = opcoes();
    o.arquivo = (dir / "fila.txt").string();
    {
        PrintQueue fila(o);
        FilaDeTeste::enfileira(fila, job(dir, "falta/t.prn", "x", "Mesa 1, COZINHA"));
        FilaDeTeste::enfileira(fila, job(dir, "falta/t.prn", "y", "Mesa 2, BAR"));
    }
    const std::string bom = readFile(o.arquivo);
    const std::string corpo = bom.substr(bom.find('\n'));
    const std::string cabecalho = bom.substr(0, bom.find('\n') + 1);
    const std::string segunda = corpo.substr(corpo.find('\n', 1) + 1);
    // A digit of the second ticket's bytes ("y" is 79) changed into another digit: still a
    // well-formed field.
    std::string trocado = bom;
    trocado[trocado.rfind("\t=79\t") + 3] = '8';
    struct Caso {
        const char* nome;
        std::string texto;
        std::vector<std::string> mantidas;
        const char* perdida;  // named in the reason, empty when none
    };
    const std::vector<Caso> casos{
        {"truncated last line", bom.substr(0, bom.size() - 9), {"Mesa 1, COZINHA"}, "Mesa 2, BAR"},
        {"cut at a line end", bom.substr(0, bom.size() - segunda.size()), {"Mesa 1, COZINHA"}, "Mesa 2, BAR"},
        {"emptied", "", {}, ""},
        {"a digit changed", trocado, {"Mesa 1, COZINHA"}, "Mesa 2, BAR"},
        {"garbage header", "\x01lixo" + corpo, {"Mesa 1, COZINHA", "Mesa 2, BAR"}, ""},
        {"unreadable first entry", cabecalho + "nada\tdisso\n" + segunda, {"Mesa 2, BAR"}, "Mesa 1, COZINHA"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            std::filesystem::remove(e.path());
        std::ofstream(o.arquivo, std::ios::binary) << c.texto;
        {
            PrintQueue fila(o);
            std::vector<std::string> rotulos;
            for (const auto& p : FilaDeTeste::pendentes(fila)) rotulos.push_back(p.rotulo);
            EXPECT_EQ(rotulos, c.mantidas);
            const std::string motivo = fila.degradada();
            const std::string prefixo = "print queue file damaged, moved aside to " + o.arquivo + ".damaged-";
            ASSERT_EQ(motivo.rfind(prefixo, 0), 0u) << motivo;
            if (*c.perdida) {
                EXPECT_NE(motivo.find(c.perdida), std::string::npos) << motivo;
            }
            std::string aparte =
                motivo.substr(std::string("print queue file damaged, moved aside to ").size());
            aparte = aparte.substr(0, aparte.find(';'));
            EXPECT_EQ(readFile(aparte), c.texto);
        }
        PrintQueue depois(o);
        EXPECT_EQ(depois.degradada(), "");
        EXPECT_EQ(FilaDeTeste::pendentes(depois).size(), c.mantidas.size());
    }
}

// Files written by earlier versions are read and brought to the current one: a job of the first
// version (which kept no state) is confirmed, one of the second keeps its state and witness, and
// one that may have left part of it on paper still goes as the second copy.
TEST(PrintingQueue, FilesOfEarlierVersionsAreRead) {
    test::TempDir dir;
    auto o = opcoes();
    o.arquivo = (dir / "fila.txt").string();
    auto hex = [](const std::string& s) {
        std::string out = "=";
        for (unsigned char c : s) out += "0123456789abcdef"[c >> 4], out += "0123456789abcdef"[c & 15];
        return out;
    };
    const std::string porta = (dir / "bar.prn").string();
    const std::string v1 = "1700000000\t1\t1\t0\t" + hex("Mesa 9, BAR") + "\t" + hex("sem papel") + "\t" +
                           hex(porta) + "\t0\t" + hex(porta) + "\t=\t0\t0\t" + hex("ORIGINAL") + "\t" +
                           hex("2a VIA") + "\t" + hex("b|9");
    for (const auto& [versao, linha] :
         {std::pair{"1", v1}, std::pair{"2", v1 + "\tc\t1\t=\t" + hex("/b.fdb") + "\t9\t=1:40"}}) {
        SCOPED_TRACE(versao);
        std::filesystem::remove(porta);
        const std::string texto = "quorvel-fila-impressao " + std::string(versao) + "\n" + linha + "\n";
        const LeituraDaFila lida = leTextoDaFila(texto);
        EXPECT_EQ(lida.dano, "");
        ASSERT_EQ(lida.entradas.size(), 1u);
        EXPECT_EQ(lida.entradas[0].ultimoErro, "sem papel");
        EXPECT_TRUE(lida.entradas[0].podeTerSaido);
        EXPECT_EQ(lida.entradas[0].estado, 'c');
        if (std::string(versao) == "2") {
            EXPECT_EQ(lida.entradas[0].job.testemunha.linhas,
                      (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 40}}));
        }
        std::ofstream(o.arquivo, std::ios::trunc) << texto;
        // Taken up (and tried at once, in the background too), and written again as the current version.
        PrintQueue fila(o);
        EXPECT_EQ(fila.degradada(), "");
        EXPECT_EQ(readFile(o.arquivo).rfind("quorvel-fila-impressao 3\t", 0), 0u);
        FilaDeTeste::tentaTodasAgora(fila);
        EXPECT_EQ(readFile(porta), "2a VIA");
    }
}

// A queue whose file cannot be written refuses every ticket (its unit of work must not commit) and
// says so until a write works again; a ticket that waited is not sent while its try cannot be
// recorded, since a stop after its first byte would bring back the original.
TEST(PrintingQueue, AFileThatCannotBeWrittenRefusesTicketsUntilItCan) {
    test::TempDir dir;
    auto o = opcoes();
    o.arquivo = (dir / "fila.txt").string();
    PrintQueue fila(o);
    EXPECT_EQ(fila.degradada(), "");
    auto esperando = confirmado(fila, job(dir, "t.prn", "primeiro\r\n", "Mesa 1, COZINHA"));
    std::filesystem::create_directory(o.arquivo + ".tmp");  // where each write goes first
    const std::string antes = readFile(o.arquivo);
    try {
        fila.prepara(job(dir, "t.prn", "x", "Mesa 2, COZINHA"));
        ADD_FAILURE() << "a ticket was taken that the file does not hold";
    } catch (const FilaIndisponivel& e) {
        EXPECT_EQ(e.motivo(), "o arquivo da fila de impressão não pôde ser gravado");
    }
    EXPECT_EQ(fila.degradada().rfind("print queue file could not be written: " + o.arquivo, 0), 0u)
        << fila.degradada();
    EXPECT_EQ(readFile(o.arquivo), antes);
    Tentativa t = fila.tentaAgora(esperando);
    EXPECT_FALSE(t.impresso);
    EXPECT_TRUE(t.filaSemGravar);
    EXPECT_EQ(readFile(dir / "t.prn"), "");

    std::filesystem::remove(o.arquivo + ".tmp");
    EXPECT_TRUE(
        fila.tentaAgora(confirmado(fila, job(dir, "t.prn", "segundo\r\n", "Mesa 2, COZINHA"))).impresso);
    EXPECT_EQ(fila.degradada(), "");
    EXPECT_EQ(readFile(dir / "t.prn"), "primeiro\r\nsegundo\r\n");
}

// A queue that cannot take its lock at the start (a folder it may not write) starts all the same,
// refusing tickets; the background finds when it can, takes up what the file held and goes on.
TEST(PrintingQueue, AQueueThatCannotLockItsFileStartsAndTakesItLater) {
    test::TempDir dir;
    auto o = opcoes();
    o.arquivo = (dir / "fila.txt").string();
    o.reverifica = std::chrono::milliseconds(20);
    {
        PrintQueue antes(o);
        FilaDeTeste::enfileira(antes, job(dir, "falta/t.prn", "x", "Mesa 1, COZINHA"));
    }
    std::filesystem::remove(o.arquivo + ".lock");
    std::filesystem::create_directory(o.arquivo + ".lock");
    PrintQueue fila(o);
    EXPECT_NE(fila.degradada().find("could not be locked"), std::string::npos) << fila.degradada();
    EXPECT_THROW(fila.prepara(job(dir, "t.prn", "y", "Mesa 2, COZINHA")), FilaIndisponivel);
    EXPECT_TRUE(FilaDeTeste::pendentes(fila).empty());

    std::filesystem::remove(o.arquivo + ".lock");
    for (int i = 0; i < 500 && !fila.degradada().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(fila.degradada(), "");
    auto pendentes = FilaDeTeste::pendentes(fila);
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_EQ(pendentes[0].rotulo, "Mesa 1, COZINHA");
    fila.descarta(fila.prepara(job(dir, "t.prn", "y", "Mesa 2, COZINHA")));
}

TEST(PrintingQueue, BackgroundRetriesWithoutBeingAsked) {
    test::TempDir dir;
    {
        PrintQueue fila(opcoes(std::chrono::minutes(5), std::chrono::milliseconds(20)));
        FilaDeTeste::enfileira(fila, job(dir, "depois/t.prn", "tarde\r\n", "Mesa 2, setor COZINHA"));
        std::filesystem::create_directory(dir / "depois");
        for (int i = 0; i < 500 && !FilaDeTeste::pendentes(fila).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(FilaDeTeste::pendentes(fila).empty());
        // A job that keeps failing does not keep the queue from stopping.
        FilaDeTeste::enfileira(fila, job(dir, "nunca/t.prn", "x", "Mesa 3, setor BAR"));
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
        FilaDeTeste::enfileira(fila, p.trabalho(texto, sequenciaDeCorte("DARUMA"), "Mesa 5, setor COZINHA"));
    }
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FilaDeTeste::tentaTodasAgora(fila);
    EXPECT_TRUE(FilaDeTeste::pendentes(fila).empty());
    std::string recebido(4096, '\0');
    auto n = ::read(reader, recebido.data(), recebido.size());
    ::close(reader);
    recebido.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    EXPECT_EQ(recebido, p.renderizar(texto) + "\x1b\x6d\r\n");
    EXPECT_FALSE(p.trabalho(texto, "", "").verificarStatus);  // Daruma's own mode is not asked
    p.setModelo(Modelo::ppEscPosEpson);
    EXPECT_TRUE(p.trabalho(texto, "", "").verificarStatus);
}
