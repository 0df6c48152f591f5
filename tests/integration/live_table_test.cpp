// Every open table screen is live: the contents, the chooser's list and the "Enviar" badges follow
// what a colleague's phone, the kitchen or the back office changes, through the tables' shared
// view and the push channel; an "Enviar" that finds nothing left says who sent it.
#include <algorithm>
#include <chrono>
#include <functional>

#include "ordering_fixture.h"

using namespace quorvel;
using test::TestBrowser;
using namespace std::chrono_literals;

namespace {

class LiveTable : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() { startSuite("live"); }
    static void TearDownTestSuite() { stopSuite(); }

    // Phone `t`, signed in as waiter `codigo`, on the contents of table `mesa`.
    static void naMesa(TestBrowser& t, int mesa, const std::string& codigo = "1234") {
        test::signIn(t, *db, {.waiter = codigo});
        t.click("fmain", "bmapamesas");
        t.click("fmapamesas", "teste" + std::to_string(mesa));
        ASSERT_EQ(t.top(), "fmesa");
    }
    // From the table contents: "Adicionar Produtos", the group, and the add button of `produto`
    // on the product list, which stays open.
    static void adicionaDaMesa(TestBrowser& t, const std::string& grupo, const std::string& produto) {
        t.click("fmesa", "badicionar");
        ASSERT_EQ(t.top(), "fgrupos");
        t.listClick("fgrupos", "grade", indiceEm(t, "fgrupos", "grade", grupo));
        ASSERT_EQ(t.top(), "fprodutosmesa");
        const int i = indiceEm(t, "fprodutosmesa", "grade", produto);
        ASSERT_GE(i, 0) << produto;
        t.listAction("fprodutosmesa", "grade", i, "adiciona");
    }
    static int indiceEm(TestBrowser& t, const std::string& form, const std::string& lista,
                        const std::string& texto) {
        auto itens = t.items(form, lista);
        for (std::size_t i = 0; i < itens.size(); ++i)
            if (itens[i].find(texto) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    // As a browser does: it applies what its push channel brings; true once
    // `pronto` holds (at most 30 s of pushes, never a sleep).
    static bool ouve(TestBrowser& t, const std::function<bool()>& pronto) {
        const auto fim = std::chrono::steady_clock::now() + 30s;
        t.sync();
        while (!pronto()) {
            auto canal = t.listen();
            if (canal.wait_until(fim) != std::future_status::ready) return false;
            t.follow(canal.get());
        }
        return true;
    }
    static bool temItem(const TestBrowser& t, const std::string& form, const std::string& texto,
                        const std::string& situacao) {
        for (const auto& i : t.items(form, "grade"))
            if (i.find(texto) != std::string::npos && i.find(">" + situacao + "<") != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(LiveTable, TwoPhonesOnOneTableSeeEachOthersAddAndSend) {
    db->exec("insert into fecorca(numero,mesaaberta,vendedor) values(3,'SIM',1)");
    linha(3, 1, 8, "CAIPIRINHA DE LIMÃO");
    TestBrowser a(server->port());
    naMesa(a, 3, "2222");  // JOÃO PEDRO
    naMesa(*b, 3);
    ASSERT_EQ(b->items("fmesa", "grade").size(), 1u);
    EXPECT_EQ(b->text("fmesa", "benviar", "badge"), "1");

    // A adds a chopp: B's contents and badge follow.
    adicionaDaMesa(a, "BEBIDAS", "CHOPP");
    ASSERT_TRUE(ouve(*b, [&] {
        return temItem(*b, "fmesa", "CHOPP PILSEN", "Não enviado") &&
               b->text("fmesa", "benviar", "badge") == "2";
    }));
    EXPECT_EQ(b->items("fmesa", "grade").size(), 2u);
    EXPECT_EQ(b->text("fmesa", "ltotal", "text"), "2 itens   Total: R$ 38,90");

    // A sends: on B both lines are on their way and nothing is left to send.
    a.click("fprodutosmesa", "benviar");
    ASSERT_EQ(a.top(), "fmapamesas");
    ASSERT_TRUE(ouve(*b, [&] {
        return temItem(*b, "fmesa", "CAIPIRINHA", "Em produção") &&
               temItem(*b, "fmesa", "CHOPP PILSEN", "Em produção");
    }));
    EXPECT_FALSE(b->flag("fmesa", "benviar", "visible"));
    // B's Enviar, tapped as A's send hid it, says who sent it; nothing more is printed.
    b->takeMessages();
    b->click("fmesa", "benviar");
    EXPECT_EQ(b->takeMessages(),
              std::vector<std::string>{"<center>Já enviado por JOÃO PEDRO às 12:00</center>"});
    EXPECT_EQ(b->top(), "fmesa");
    const auto bar = linhas("BAR");
    EXPECT_EQ(std::count(bar.begin(), bar.end(), "              PRODUCAO"), 1);  // one ticket

    // The other way round: B adds and sends from the product list while A looks at the table.
    a.click("fmapamesas", "teste3");
    ASSERT_EQ(a.top(), "fmesa");
    adicionaDaMesa(*b, "BEBIDAS", "COCA-COLA LATA");
    ASSERT_TRUE(ouve(a, [&] {
        return temItem(a, "fmesa", "COCA-COLA LATA", "Não enviado") &&
               a.text("fmesa", "benviar", "badge") == "1";
    }));
    b->click("fprodutosmesa", "benviar");
    ASSERT_TRUE(ouve(a, [&] {
        return temItem(a, "fmesa", "COCA-COLA LATA", "Em produção") && !a.flag("fmesa", "benviar", "visible");
    }));
}

// The badge of an ordering screen follows too, and a stale "Enviar" there stays on the screen with
// a word instead of going back to the map.
TEST_F(LiveTable, AStaleEnviarOnTheGroupsScreenSaysWhoSent) {
    db->exec("insert into fecorca(numero,mesaaberta,vendedor) values(4,'SIM',1)");
    linha(4, 1, 8, "CAIPIRINHA DE LIMÃO");
    TestBrowser a(server->port());
    naMesa(a, 4, "2222");
    naMesa(*b, 4);
    b->click("fmesa", "badicionar");
    ASSERT_EQ(b->top(), "fgrupos");
    EXPECT_EQ(b->text("fgrupos", "benviar", "badge"), "1");
    a.click("fmesa", "benviar");
    ASSERT_TRUE(ouve(*b, [&] { return b->text("fgrupos", "benviar", "badge").empty(); }));
    EXPECT_FALSE(b->flag("fgrupos", "benviar", "enabled"));
    b->takeMessages();
    b->click("fgrupos", "benviar");
    EXPECT_EQ(b->takeMessages(),
              std::vector<std::string>{"<center>Já enviado por JOÃO PEDRO às 12:00</center>"});
    EXPECT_EQ(b->top(), "fgrupos");
}

// A tab's lines on the chooser follow a colleague's add.
TEST_F(LiveTable, TheChoosersListFollowsTheTab) {
    db->exec("insert into fecorca(numero,mesaaberta,comanda,vendedor) values(101,'SIM','SIM',1)");
    linha(101, 1, 8, "CAIPIRINHA DE LIMÃO");
    auto escolhe = [&](TestBrowser& t) {
        test::signIn(t, *db);
        t.click("fmain", "bcomandas");
        ASSERT_EQ(t.top(), "fmapacomandas");
        t.click("fmapacomandas", "teste101");
        ASSERT_EQ(t.top(), "fescolhemesa");
    };
    TestBrowser a(server->port());
    escolhe(a);
    escolhe(*b);
    ASSERT_EQ(b->items("fescolhemesa", "grade").size(), 1u);
    a.click("fescolhemesa", "bconfirma");
    ASSERT_EQ(a.top(), "ffuncoesmesa");
    a.click("ffuncoesmesa", "bnovoorcamentom");
    a.listClick("fgrupos", "grade", indiceEm(a, "fgrupos", "grade", "BEBIDAS"));
    a.listAction("fprodutosmesa", "grade", indiceEm(a, "fprodutosmesa", "grade", "CHOPP"), "adiciona");
    ASSERT_TRUE(ouve(*b, [&] { return temItem(*b, "fescolhemesa", "CHOPP PILSEN", "Não enviado"); }));
    EXPECT_EQ(b->items("fescolhemesa", "grade").size(), 2u);
}

}  // namespace

// A double tap made on the contents as they were a moment ago, while a colleague's deletion
// rebuilt them: it opens the line it was made on, wherever that line stands now; a tap on the
// deleted line itself opens nothing.
TEST_F(LiveTable, ATapOnContentsAColleagueJustChangedOpensTheLineItWasMadeOn) {
    db->exec("insert into fecorca(numero,mesaaberta,vendedor) values(4,'SIM',1)");
    linha(4, 1, 8, "CAIPIRINHA DE LIMÃO");
    linha(4, 2, 10, "PICANHA NA CHAPA");
    TestBrowser a(server->port());
    naMesa(a, 4, "2222");
    naMesa(*b, 4);
    ASSERT_EQ(b->items("fmesa", "grade").size(), 2u);
    const auto visto = b->listVersion("fmesa", "grade");

    a.listDblClick("fmesa", "grade", 0);
    ASSERT_EQ(a.top(), "feditaritem");
    a.click("feditaritem", "bexclui");
    if (!a.dialogs().empty()) a.answer(true);
    ASSERT_TRUE(ouve(*b, [&] { return b->items("fmesa", "grade").size() == 1u; }));
    ASSERT_NE(b->listVersion("fmesa", "grade"), visto);

    b->listDblClickOn("fmesa", "grade", 0, visto);  // the caipirinha, deleted meanwhile
    EXPECT_EQ(b->top(), "fmesa");
    b->listDblClickOn("fmesa", "grade", 1, visto);  // the picanha, first now
    ASSERT_EQ(b->top(), "feditaritem");
    EXPECT_NE(b->text("feditaritem", "memodescricao", "text").find("PICANHA"), std::string::npos)
        << b->text("feditaritem", "memodescricao", "text");
}

// What the back office writes reaches an open table screen within the view's interval, with no
// phone asking the database.
class LiveTableBackOffice : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() {
        startSuite("live-office", {}, [](Settings& s) { s.mapRefreshMs = 50; });
    }
    static void TearDownTestSuite() { stopSuite(); }
};

TEST_F(LiveTableBackOffice, ALineWrittenByTheBackOfficeShows) {
    db->exec("insert into fecorca(numero,mesaaberta,vendedor) values(6,'SIM',1)");
    linha(6, 1, 8, "CAIPIRINHA DE LIMÃO");
    test::signIn(*b, *db);
    b->click("fmain", "bmapamesas");
    b->click("fmapamesas", "teste6");
    ASSERT_EQ(b->top(), "fmesa");
    linha(6, 2, 10, "PICANHA NA CHAPA");
    const auto fim = std::chrono::steady_clock::now() + 30s;
    b->sync();
    while (b->items("fmesa", "grade").size() < 2) {
        auto canal = b->listen();
        ASSERT_EQ(canal.wait_until(fim), std::future_status::ready);
        b->follow(canal.get());
    }
    EXPECT_NE(b->items("fmesa", "grade")[1].find("PICANHA NA CHAPA"), std::string::npos);
}
