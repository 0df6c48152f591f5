// Courses, kept in Quorvel's own tables: a send sends the first course still waiting and holds the
// later one (the question says so, the map does not count it as forgotten, a later "Sair" never
// sends it, the kitchen display shows it waiting), and "Disparar" fires it once, on a ticket
// headed with its course.
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "ordering_fixture.h"
#include "orders/tabelas_proprias.h"

using namespace quorvel;
using test::TestBrowser;
using namespace std::chrono_literals;

namespace {

void comTempos(Settings& s) {
    s.ownTables = true;
    s.kitchenDisplay = true;
    s.kitchenStations = {{"Cozinha", "\\\\CAIXA\\COZINHA"}};
    // The starters' group of the test, and the demo's mains.
    s.courseGroups = {{5, 1}, {2, 2}};
}

class Courses : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() {
        startSuite("courses", {}, comTempos);
        orders::instalaTabelasProprias(db->conn());
    }
    static void TearDownTestSuite() { stopSuite(); }
    void SetUp() override {
        OrderingSuite::SetUp();
        db->exec("delete from QV_TEMPO");
        db->exec(
            "insert into grupos (codigo, grupo, nome_grupo, caminhoimpressaomesa, modeloimpressora) values "
            "(5, 5, 'ENTRADAS', '\\\\CAIXA\\COZINHA', 'ppEscPosEpson')");
        db->exec(
            "insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas) values "
            "(100, 'BOLINHO DE BACALHAU', 'UN', 32, 5, 1, 'SIM')");
    }
    static std::string ncontrole(int sequencia) {
        return db->scalar("select coalesce(ncontrole,0) from orcamento where numero=5 and sequencia=" +
                          std::to_string(sequencia));
    }
    // How many tickets the kitchen printer got, and whether one of them holds `texto`.
    static int tickets(const std::string& impressora) {
        const auto p = impresso(impressora);
        return static_cast<int>(p.cuts.size());
    }
    static int vezes(const std::string& impressora, const std::string& texto) {
        const auto l = linhas(impressora);
        return static_cast<int>(std::count_if(
            l.begin(), l.end(), [&](const std::string& s) { return s.find(texto) != std::string::npos; }));
    }
    static void ate(TestBrowser& t, const std::function<bool()>& pronto) {
        const auto fim = std::chrono::steady_clock::now() + 10s;
        t.sync();
        while (!pronto() && std::chrono::steady_clock::now() < fim) {
            std::this_thread::sleep_for(20ms);
            t.sync();
        }
    }
};

TEST_F(Courses, TheMainIsHeldShownWaitingAndFiredOnceOnATicketOfItsCourse) {
    db->exec("update param2 set mesaac18='TRUE' where codigo=1");  // a cut after each ticket
    abreGrupos(5);
    adiciona("bolinho", "BOLINHO DE BACALHAU");  // 1: starter
    adiciona("picanha", "PICANHA NA CHAPA");     // 2: main
    adiciona("coca", "COCA-COLA LATA");          // 3: no course: goes with every send
    b->click("fprodutosmesa", "bsairm");
    b->click("fgrupos", "bsairm");
    ASSERT_EQ(b->dialogs().size(), 1u);
    EXPECT_NE(b->dialogs()[0].html.find("1 item fica aguardando o próximo tempo"), std::string::npos)
        << b->dialogs()[0].html;
    b->answer(true);
    ASSERT_EQ(b->top(), "fmapamesas");

    // The starter and the drink went; the main waits, and the map does not count it as forgotten.
    EXPECT_NE(ncontrole(1), "0");
    EXPECT_NE(ncontrole(3), "0");
    EXPECT_EQ(ncontrole(2), "0");
    EXPECT_EQ(vezes("COZINHA", "1º TEMPO - ENTRADA"), 1);
    EXPECT_EQ(vezes("COZINHA", "PICANHA"), 0);
    EXPECT_EQ(b->caption("fmapamesas", "teste5").find("q-tile-naoenviado"), std::string::npos)
        << b->caption("fmapamesas", "teste5");

    // The kitchen sees it coming, greyed under "Aguardando".
    TestBrowser cozinha(server->port(), 1280, 800);
    test::signInKitchen(cozinha, db->path(), "/cozinha?estacao=Cozinha");
    ASSERT_EQ(cozinha.top(), "fcozinha");
    EXPECT_TRUE(cozinha.flag("fcozinha", "painelAguardando", "visible"));
    EXPECT_EQ(cozinha.text("fcozinha", "a_5_2", "text"), "Mesa 5 · 2º tempo: 1 PICANHA NA CHAPA");
    EXPECT_EQ(cozinha.text("fcozinha", "a_5_2", "styleClass"), "CozinhaRetida");

    // A "Sair" meant for something else never sends it.
    b->click("fmapamesas", "teste5");
    b->click("fmesa", "bconfirma");
    b->click("ffuncoesmesa", "bnovoorcamentom");
    b->click("fgrupos", "bsairm");
    EXPECT_TRUE(b->dialogs().empty());
    EXPECT_EQ(ncontrole(2), "0");

    // The table shows each line's course, and "Disparar 2º tempo" on two phones: fired once.
    TestBrowser outro(server->port());
    for (TestBrowser* t : {b.get(), &outro}) {
        if (t == &outro) signIn(outro, *db, {.waiter = "2222"});
        if (t == &outro) outro.click("fmain", "bmapamesas");
        if (t == b.get()) b->click("fmapamesas", "teste5");
        if (t == &outro) outro.click("fmapamesas", "teste5");
        ASSERT_EQ(t->top(), "fmesa");
        EXPECT_TRUE(t->flag("fmesa", "bdisparar", "visible"));
        EXPECT_NE(t->caption("fmesa", "bdisparar").find("Disparar 2º tempo"), std::string::npos);
        const auto itens = t->items("fmesa", "grade");
        ASSERT_EQ(itens.size(), 3u);
        EXPECT_NE(itens[0].find(">Entrada<"), std::string::npos) << itens[0];
        EXPECT_NE(itens[1].find(">Aguardando<"), std::string::npos) << itens[1];
        EXPECT_NE(itens[1].find(">Principal<"), std::string::npos) << itens[1];
    }
    const int antes = tickets("COZINHA");
    b->click("fmesa", "bdisparar");
    outro.click("fmesa", "bdisparar");
    EXPECT_NE(ncontrole(2), "0");
    EXPECT_EQ(tickets("COZINHA"), antes + 1);
    EXPECT_EQ(vezes("COZINHA", "2º TEMPO - PRINCIPAL"), 1);
    EXPECT_EQ(vezes("COZINHA", "PICANHA"), 1);
    EXPECT_FALSE(b->flag("fmesa", "bdisparar", "visible"));
    EXPECT_EQ(b->items("fmesa", "grade")[1].find(">Aguardando<"), std::string::npos);
    ate(cozinha, [&] { return !cozinha.flag("fcozinha", "painelAguardando", "visible"); });
    EXPECT_FALSE(cozinha.flag("fcozinha", "painelAguardando", "visible"));
}

TEST_F(Courses, TheWaiterChangesALinesCourseAndItFollowsTheLineToAnotherNumber) {
    abreGrupos(5);
    // On the quantity screen the main starts as its group's course; three taps make it a starter.
    b->click("fgrupos", "UnimButton1");
    b->change("fprodutosmesa", "tdescricao", "file");
    b->listClick("fprodutosmesa", "grade", 0);
    ASSERT_EQ(b->top(), "fquantidadeproduto");
    EXPECT_EQ(b->caption("fquantidadeproduto", "btempo"), "Tempo: Principal");
    for (const char* legenda : {"Tempo: Sobremesa", "Sem tempo", "Tempo: Entrada"}) {
        b->click("fquantidadeproduto", "btempo");
        EXPECT_EQ(b->caption("fquantidadeproduto", "btempo"), legenda);
    }
    b->click("fquantidadeproduto", "bconfirmaqtde");
    // On the product list one tap makes the next add a starter, and the add puts it back.
    ASSERT_EQ(b->top(), "fprodutosmesa");
    EXPECT_EQ(b->caption("fprodutosmesa", "btempo"), "Tempo: o do grupo");
    b->click("fprodutosmesa", "btempo");
    EXPECT_EQ(b->caption("fprodutosmesa", "btempo"), "Tempo: Entrada");
    b->change("fprodutosmesa", "tdescricao", "picanha");
    b->listAction("fprodutosmesa", "grade", 0, "adiciona");
    EXPECT_EQ(b->caption("fprodutosmesa", "btempo"), "Tempo: o do grupo");
    EXPECT_EQ(db->scalar("select list(TEMPO) from QV_TEMPO where NUMERO=5"), "1,1");

    // Both are starters: "Enviar" holds nothing.
    b->click("fprodutosmesa", "benviar");
    EXPECT_NE(ncontrole(1), "0");
    EXPECT_NE(ncontrole(2), "0");

    // A main held, then the table moves to number 8: its course and its hold go with it.
    abreGrupos(8);
    adiciona("bolinho", "BOLINHO DE BACALHAU");
    adiciona("picanha", "PICANHA NA CHAPA");
    b->click("fprodutosmesa", "benviar");
    EXPECT_EQ(db->scalar("select count(*) from QV_TEMPO where NUMERO=8 and RETIDA=1"), "1");
    b->click("fmapamesas", "teste8");
    b->click("fmesa", "bconfirma");
    b->click("ffuncoesmesa", "btrocamesa");
    b->type("fnumtrocarmesa", "tnumerotrocamesa", "9");
    b->click("fnumtrocarmesa", "bconfirma");
    EXPECT_EQ(db->scalar("select count(*) from QV_TEMPO where NUMERO=8"), "0");
    EXPECT_EQ(db->scalar("select SEQUENCIA from QV_TEMPO where NUMERO=9 and RETIDA=1"), "2");
}

}  // namespace
