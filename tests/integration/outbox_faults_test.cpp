// The print queue's file under the faults of an ordinary week, through the real server: a full disk
// at the moment a ticket is handed over, a queue folder that is read-only at the start, and a queue
// file found cut short. The queue never says it holds a ticket it could not keep.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "fila_de_teste.h"
#include "ordering_fixture.h"
#include "small_fs.h"

using namespace quorvel;

namespace {

namespace fs = std::filesystem;

const char* const kNaoEnviado = R"(<span class="q-linha-naoenviado">Não enviado</span>)";
const char* const kNaoImpresso = R"(<span class="q-linha-naoimpresso">Não impresso — PRATOS</span>)";

std::string leArquivo(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OutboxFaults : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() {
        disco = std::make_unique<test::SmallFileSystem>();
        startSuite("outbox", {}, [](Settings& s) { s.printerQueueFile = arquivoDaFila().string(); });
    }
    static void TearDownTestSuite() {
        stopSuite();
        disco.reset();
    }
    void SetUp() override {
        OrderingSuite::SetUp();
        db->exec("delete from auditoria");
        db->exec("update param2 set mesaac05='TRUE' where codigo=1");
    }
    void TearDown() override {
        OrderingSuite::TearDown();
        // A test that started a server of its own (and may have stopped midway) leaves the suite's.
        if (!server || server->settings().printerQueueFile != arquivoDaFila().string()) {
            server.reset();
            novoServidor({}, [](Settings& s) { s.printerQueueFile = arquivoDaFila().string(); });
        }
    }

    // The queue lives on the small file system when this machine lets the test mount one.
    static fs::path arquivoDaFila() {
        const fs::path pastaDaFila = disco->available() ? disco->path() : pasta / "fila";
        fs::create_directories(pastaDaFila);
        return pastaDaFila / "fila.txt";
    }
    void cabecalho(int numero) {
        db->exec("insert into fecorca(numero,mesaaberta) values(" + std::to_string(numero) + ",'SIM')");
    }
    // Sign-in (once per browser), the map, and the contents of table `mesa`.
    void abreConteudo(int mesa) {
        if (b->top().empty() || b->top() == "facesso") signIn(*b, *db);
        if (b->top() == "fmain") b->click("fmain", "bmapamesas");
        ASSERT_EQ(b->top(), "fmapamesas");
        b->click("fmapamesas", "teste" + std::to_string(mesa));
        ASSERT_EQ(b->top(), "fmesa");
    }
    // How each line of the table's contents ends (its state).
    std::vector<std::string> estados() {
        std::vector<std::string> out;
        for (const auto& i : b->items("fmesa", "grade")) out.push_back(i.substr(i.rfind("<br>") + 4));
        return out;
    }
    // What /healthz says on the waiters' port.
    std::string saude() {
        test::TestBrowser estranho(server->port());
        estranho.get("/healthz");
        return std::string(boost::json::parse(estranho.lastBody()).at("status").as_string());
    }
    std::string conta(const std::string& sql) { return db->scalar("select count(*) from " + sql); }
    printing::PrintQueue& fila() { return *server->context().printQueue; }

    static inline std::unique_ptr<test::SmallFileSystem> disco;
};

// The disk that holds the queue is full when a waiter sends, deletes a sent line or cancels a
// table: each is refused whole, the waiter is told why, nothing prints, and once there is room
// again the same send goes out once.
TEST_F(OutboxFaults, AFullDiskRefusesWhatWouldPrintAndChangesNothing) {
    if (!disco->available()) GTEST_SKIP() << disco->why();
    cabecalho(5);
    linha(5, 1, 10, "PICANHA NA CHAPA");
    linha(5, 2, 1, "COCA-COLA LATA");
    cabecalho(6);
    linha(6, 1, 10, "PICANHA NA CHAPA", ",ncontrole,imprimiuproducao", ",44,'SIM'");
    abreConteudo(5);
    disco->fill();

    b->click("fmesa", "benviar");
    auto msgs = b->takeMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(msgs[0].find("Pedido não enviado!"), std::string::npos) << msgs[0];
    EXPECT_NE(msgs[0].find("o disco do servidor está cheio"), std::string::npos) << msgs[0];
    EXPECT_EQ(b->top(), "fmesa");
    EXPECT_EQ(estados(), (std::vector<std::string>{kNaoEnviado, kNaoEnviado}));
    EXPECT_TRUE(b->flag("fmesa", "benviar", "visible"));
    EXPECT_EQ(conta("orcamento where numero=5 and coalesce(ncontrole,0)=0 and imprimiuproducao is null"),
              "2");
    EXPECT_EQ(saude(), "degraded");
    EXPECT_NE(fila().degradada().find("No space left on device"), std::string::npos) << fila().degradada();

    // Deleting a line that went to the kitchen would print its cancellation.
    b->click("fmesa", "bsairm");
    abreConteudo(6);
    b->listDblClick("fmesa", "grade", 0);
    b->click("feditaritem", "bexclui");
    b->answer(true);
    msgs = b->takeMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(msgs[0].find("o disco do servidor está cheio"), std::string::npos) << msgs[0];
    EXPECT_NE(msgs[0].find("O ítem continua na mesa, e nenhum cancelamento foi impresso."), std::string::npos)
        << msgs[0];
    EXPECT_EQ(conta("orcamento where numero=6"), "1");
    EXPECT_EQ(conta("auditoria"), "0");

    // And so would cancelling the table.
    ASSERT_EQ(b->top(), "fmesa");
    b->click("fmesa", "bconfirma");
    b->click("ffuncoesmesa", "bcancelamesa");
    b->answer(true);
    msgs = b->takeMessages();
    ASSERT_FALSE(msgs.empty());
    EXPECT_NE(msgs.back().find("nenhum cancelamento foi impresso"), std::string::npos) << msgs.back();
    EXPECT_EQ(conta("fecorca where numero=6"), "1");
    EXPECT_EQ(conta("orcamento where numero=6"), "1");
    EXPECT_FALSE(imprimiu("COZINHA"));
    EXPECT_FALSE(imprimiu("BAR"));
    EXPECT_TRUE(test::FilaDeTeste::pendentes(fila()).empty());

    disco->free();
    b = std::make_unique<test::TestBrowser>(server->port());
    abreConteudo(5);
    b->click("fmesa", "benviar");
    EXPECT_TRUE(b->takeMessages().empty());
    const auto cozinha = linhas("COZINHA");
    EXPECT_EQ(std::count(cozinha.begin(), cozinha.end(), "01     1,000  PICANHA NA CHAPA"), 1);
    EXPECT_TRUE(contem(linhas("BAR"), "02     1,000  COCA-COLA LATA"));
    EXPECT_EQ(conta("orcamento where numero=5 and imprimiuproducao='SIM'"), "2");
    EXPECT_EQ(fila().degradada(), "");
}

// A queue folder that cannot be written at the start: Quorvel serves all the same, its health says
// so, a send is refused with the reason, and once the folder can be written again (seen while it
// runs) sends go out.
TEST_F(OutboxFaults, AReadOnlyQueueFolderAtTheStartRefusesSendsUntilItIsWritable) {
    test::SmallFileSystem somenteLeitura(256 * 1024, true);
    if (!somenteLeitura.available()) GTEST_SKIP() << somenteLeitura.why();
    server.reset();
    novoServidor({},
                 [&](Settings& s) { s.printerQueueFile = (somenteLeitura.path() / "fila.txt").string(); });
    b = std::make_unique<test::TestBrowser>(server->port());
    EXPECT_EQ(saude(), "degraded");
    EXPECT_NE(fila().degradada().find("Read-only file system"), std::string::npos) << fila().degradada();

    cabecalho(7);
    linha(7, 1, 1, "COCA-COLA LATA");
    abreConteudo(7);
    b->click("fmesa", "benviar");
    auto msgs = b->takeMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(msgs[0].find("Pedido não enviado!"), std::string::npos) << msgs[0];
    EXPECT_NE(msgs[0].find("somente leitura"), std::string::npos) << msgs[0];
    EXPECT_EQ(estados(), std::vector<std::string>{kNaoEnviado});
    EXPECT_FALSE(imprimiu("BAR"));

    somenteLeitura.setReadOnly(false);
    // Found by the queue itself, with nobody sending.
    for (int i = 0; i < 600 && saude() != "ok"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(saude(), "ok") << fila().degradada();
    b->click("fmesa", "benviar");
    EXPECT_TRUE(b->takeMessages().empty());
    EXPECT_TRUE(contem(linhas("BAR"), "01     1,000  COCA-COLA LATA"));
    EXPECT_TRUE(fs::exists(somenteLeitura.path() / "fila.txt"));
    b.reset();
    server.reset();  // before its file system goes
}

// A queue file that lost entries while Quorvel was down (emptied, or its last entry cut away at a
// line end) is found at the start: kept aside, named in the log, the health page degraded, and the
// lines of a lost ticket marked on the table's screen; what is still there prints.
TEST_F(OutboxFaults, AQueueFileCutShortIsFoundAndItsLostTicketsShown) {
    struct Caso {
        const char* nome;
        std::function<std::string(const std::string&)> dano;
        bool nomeiaPerdida;  // the lost ticket can still be named
    };
    const std::vector<Caso> casos{
        {"emptied", [](const std::string&) { return std::string(); }, false},
        {"last entry cut at a line end",
         [](const std::string& t) { return t.substr(0, t.rfind('\n', t.size() - 2) + 1); }, true},
    };
    db->exec("update grupos set caminhoimpressaomesa='\\\\CAIXA\\MORTA' where codigo=2");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SetUp();
        db->exec("update grupos set caminhoimpressaomesa='\\\\CAIXA\\MORTA' where codigo=2");
        for (int mesa : {11, 12}) {
            cabecalho(mesa);
            linha(mesa, 1, 10, "PICANHA NA CHAPA");
            abreConteudo(mesa);
            b->click("fmesa", "benviar");
            ASSERT_EQ(b->takeMessages().size(), 1u);  // not printed: the kitchen's printer is off
            b->click("fmesa", "bsairm");
        }
        ASSERT_EQ(test::FilaDeTeste::pendentes(fila()).size(), 2u);
        b.reset();
        server.reset();
        const fs::path arquivo = arquivoDaFila();
        const std::string danificado = c.dano(leArquivo(arquivo));
        std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << danificado;

        ::testing::internal::CaptureStderr();
        novoServidor({}, [](Settings& s) { s.printerQueueFile = arquivoDaFila().string(); });
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(fila().degradada().find("damaged"), std::string::npos) << fila().degradada();
        EXPECT_EQ(saude(), "degraded");
        std::vector<fs::path> aparte;
        for (const auto& e : fs::directory_iterator(arquivo.parent_path()))
            if (e.path().filename().string().rfind("fila.txt.damaged-", 0) == 0) aparte.push_back(e.path());
        ASSERT_EQ(aparte.size(), 1u);
        EXPECT_EQ(leArquivo(aparte[0]), danificado);
        if (c.nomeiaPerdida) {
            EXPECT_NE(log.find("Mesa 12, PRATOS"), std::string::npos) << log;
        }

        if (c.nomeiaPerdida) {
            b = std::make_unique<test::TestBrowser>(server->port());
            abreConteudo(12);
            EXPECT_EQ(estados(), std::vector<std::string>{kNaoImpresso});
        }
        // What the file still held prints once the kitchen's printer is back.
        fs::create_directories(pasta / "desligada");
        test::FilaDeTeste::tentaTodasAgora(fila());
        const fs::path morta = pasta / "desligada" / "morta.prn";
        const auto papel =
            fs::exists(morta) ? printing::decodePrintFile(morta).texts() : std::vector<std::string>{};
        auto mesa = [&](const std::string& numero) {
            return std::any_of(papel.begin(), papel.end(), [&](const std::string& l) {
                return l.rfind("MESA: " + numero + " ", 0) == 0;
            });
        };
        EXPECT_EQ(mesa("11"), c.nomeiaPerdida);
        EXPECT_FALSE(mesa("12"));
        for (const auto& p : aparte) fs::remove(p);
    }
}

}  // namespace
