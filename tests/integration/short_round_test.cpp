// The short road of a round: the table screen straight to ordering, the product list's own add
// (quantity stepper, groups side by side, the list kept open with a notice and a count) and
// "Enviar" on the ordering screens and the table screen.
#include "ordering_fixture.h"

using namespace quorvel;
using test::TestBrowser;

namespace {

class ShortRound : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() { startSuite("short-round"); }
    static void TearDownTestSuite() { stopSuite(); }

    // Sign-in, map, table `mesa`, "Adicionar Produtos": the groups of the table on top.
    static void direto(TestBrowser& t, int mesa) {
        test::signIn(t, *db);
        t.click("fmain", "bmapamesas");
        t.click("fmapamesas", "teste" + std::to_string(mesa));
        ASSERT_EQ(t.top(), "fmesa");
        t.click("fmesa", "badicionar");
        ASSERT_EQ(t.top(), "fgrupos");
    }
    static int indiceEm(TestBrowser& t, const std::string& form, const std::string& lista,
                        const std::string& texto) {
        auto itens = t.items(form, lista);
        for (std::size_t i = 0; i < itens.size(); ++i)
            if (itens[i].find(texto) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    // On the product list: group `grupo` from the groups on top, then the add button of `produto`.
    static void adicionaDireto(TestBrowser& t, const std::string& grupo, const std::string& produto) {
        t.listClick("fprodutosmesa", "gradegrupos", indiceEm(t, "fprodutosmesa", "gradegrupos", grupo));
        const int i = indiceEm(t, "fprodutosmesa", "grade", produto);
        ASSERT_GE(i, 0) << produto;
        t.listAction("fprodutosmesa", "grade", i, "adiciona");
    }
    // The messages of the passing notices a phone got since the last call.
    static std::vector<std::string> avisos(TestBrowser& t) {
        std::vector<std::string> out;
        for (const auto& n : t.takeNotices()) out.push_back(n.message);
        return out;
    }
    // Tickets a printer got: each has one sector line.
    static long tickets(const std::string& impressora) {
        auto l = linhas(impressora);
        return std::count_if(l.begin(), l.end(),
                             [](const std::string& s) { return s.rfind("Setor:", 0) == 0; });
    }
    static std::string semControle(int mesa) {
        return db->scalar("select count(*) from orcamento where coalesce(ncontrole,0)=0 and numero=" +
                          std::to_string(mesa));
    }
};

TEST_F(ShortRound, TheProductListAddsAtOnceKeepsItselfOpenAndCounts) {
    direto(*b, 5);
    // A free table is opened on the way.
    EXPECT_EQ(db->scalar("select count(*) from fecorca where numero=5 and mesaaberta='SIM'"), "1");
    b->listClick("fgrupos", "grade", indice("fgrupos", "grade", "BEBIDAS"));
    ASSERT_EQ(b->top(), "fprodutosmesa");
    EXPECT_EQ(b->items("fprodutosmesa", "gradegrupos").size(), 4u);

    // The stepper: never under 1; what is typed counts too, and nonsense adds nothing.
    b->click("fprodutosmesa", "bmenos");
    EXPECT_EQ(b->text("fprodutosmesa", "tquantidade", "text"), "1");
    for (const char* q : {"0", "abc", "-2"}) {
        SCOPED_TRACE(q);
        b->type("fprodutosmesa", "tquantidade", q);
        b->listAction("fprodutosmesa", "grade", indice("fprodutosmesa", "grade", "CERVEJA"), "adiciona");
        EXPECT_EQ(b->takeMessages(), std::vector<std::string>{"Quantidade inválida"});
    }
    EXPECT_EQ(db->scalar("select count(*) from orcamento where numero=5"), "0");
    b->type("fprodutosmesa", "tquantidade", "1");
    b->click("fprodutosmesa", "bmais");
    b->click("fprodutosmesa", "bmais");
    b->click("fprodutosmesa", "bmenos");
    EXPECT_EQ(b->text("fprodutosmesa", "tquantidade", "text"), "2");

    avisos(*b);
    adicionaDireto(*b, "BEBIDAS", "CERVEJA");
    EXPECT_EQ(b->top(), "fprodutosmesa");
    EXPECT_EQ(
        db->scalar(
            "select cast(quantidade as integer)||'|'||coalesce(ncontrole,0) from orcamento where numero=5"),
        "2|0");
    auto a = avisos(*b);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_NE(a[0].find("2 × CERVEJA HEINEKEN LONG NECK — 1 item a enviar"), std::string::npos) << a[0];
    EXPECT_EQ(b->text("fprodutosmesa", "tquantidade", "text"), "1");
    EXPECT_EQ(b->text("fprodutosmesa", "benviar", "badge"), "1");

    // Another group is one tap on the same screen.
    adicionaDireto(*b, "PRATOS", "PICANHA");
    a = avisos(*b);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_NE(a[0].find("1 × PICANHA NA CHAPA — 2 itens a enviar"), std::string::npos) << a[0];
    EXPECT_EQ(b->text("fgrupos", "benviar", "badge"), "2");

    // An action the page did not draw is a plain tap: the item's old road, nothing written.
    for (const char* forjada : {"ADICIONA", "adiciona'", "apaga"}) {
        SCOPED_TRACE(forjada);
        b->listAction("fprodutosmesa", "grade", indice("fprodutosmesa", "grade", "PICANHA"), forjada);
        ASSERT_EQ(b->top(), "fquantidadeproduto");
        b->click("fquantidadeproduto", "bvolta");
        ASSERT_EQ(b->top(), "fprodutosmesa");
    }
    EXPECT_EQ(semControle(5), "2");

    // A product with variants is chosen on the picker; a tap on the item keeps its old road.
    b->change("fprodutosmesa", "tdescricao", "suco");
    b->listAction("fprodutosmesa", "grade", indice("fprodutosmesa", "grade", "SUCO NATURAL"), "adiciona");
    EXPECT_EQ(b->top(), "fgrade");
    b->closeButton("fgrade");
    b->change("fprodutosmesa", "tdescricao", "coca");
    b->listClick("fprodutosmesa", "grade", indice("fprodutosmesa", "grade", "COCA-COLA LATA"));
    ASSERT_EQ(b->top(), "fquantidadeproduto");
    b->click("fquantidadeproduto", "bconfirmaqtde");
    EXPECT_EQ(b->top(), "fprodutosmesa");
    a = avisos(*b);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_NE(a[0].find("1 × COCA-COLA LATA 350ML — 3 itens a enviar"), std::string::npos) << a[0];
    EXPECT_EQ(semControle(5), "3");
}

TEST_F(ShortRound, EnviarSendsOnceWithoutTheQuestionAndPrintsOnce) {
    direto(*b, 5);
    b->listClick("fgrupos", "grade", indice("fgrupos", "grade", "BEBIDAS"));
    adicionaDireto(*b, "BEBIDAS", "CERVEJA");
    adicionaDireto(*b, "PRATOS", "PICANHA");
    b->click("fprodutosmesa", "benviar");
    EXPECT_TRUE(b->dialogs().empty());
    EXPECT_EQ(b->top(), "fmapamesas");
    EXPECT_FALSE(b->shown("fgrupos"));
    EXPECT_EQ(semControle(5), "0");
    EXPECT_EQ(db->scalar("select count(distinct ncontrole) from orcamento where numero=5"), "1");
    EXPECT_EQ(tickets("BAR"), 1);
    EXPECT_EQ(tickets("COZINHA"), 1);
    // A second tap of the screen that is gone does nothing.
    b->click("fprodutosmesa", "benviar");
    EXPECT_EQ(tickets("BAR"), 1);
    EXPECT_EQ(tickets("COZINHA"), 1);

    // "Enviar" on the groups screen: the same send.
    b->click("fmapamesas", "teste5");
    b->click("fmesa", "badicionar");
    b->listClick("fgrupos", "grade", indice("fgrupos", "grade", "BEBIDAS"));
    adicionaDireto(*b, "BEBIDAS", "COCA-COLA LATA");
    b->click("fprodutosmesa", "bsairm");
    ASSERT_EQ(b->top(), "fgrupos");
    b->click("fgrupos", "benviar");
    EXPECT_TRUE(b->dialogs().empty());
    EXPECT_EQ(b->top(), "fmapamesas");
    EXPECT_EQ(tickets("BAR"), 2);
    EXPECT_EQ(tickets("COZINHA"), 1);
    EXPECT_EQ(semControle(5), "0");
}

TEST_F(ShortRound, LinesLeftAfterNaoAreSentFromTheTableScreen) {
    direto(*b, 6);
    b->listClick("fgrupos", "grade", indice("fgrupos", "grade", "BEBIDAS"));
    adicionaDireto(*b, "BEBIDAS", "CERVEJA");
    b->click("fprodutosmesa", "bsairm");
    b->click("fgrupos", "bsairm");
    ASSERT_EQ(b->dialogs().size(), 1u);
    b->answer(false);
    ASSERT_EQ(b->top(), "fmapamesas");
    EXPECT_EQ(semControle(6), "1");

    b->click("fmapamesas", "teste6");
    ASSERT_EQ(b->top(), "fmesa");
    EXPECT_TRUE(b->flag("fmesa", "benviar", "visible"));
    EXPECT_TRUE(b->flag("fmesa", "benviar", "enabled"));
    EXPECT_EQ(b->text("fmesa", "benviar", "badge"), "1");
    b->click("fmesa", "benviar");
    EXPECT_TRUE(b->dialogs().empty());
    EXPECT_EQ(b->top(), "fmesa");
    EXPECT_EQ(semControle(6), "0");
    EXPECT_EQ(tickets("BAR"), 1);
    // Nothing left: the button says so and a second tap is refused.
    EXPECT_FALSE(b->flag("fmesa", "benviar", "enabled"));
    EXPECT_EQ(b->text("fmesa", "benviar", "badge"), "");
    b->click("fmesa", "benviar");
    EXPECT_EQ(tickets("BAR"), 1);
}

TEST_F(ShortRound, ATabsLinesLeftAfterNaoAreSentFromTheChooser) {
    test::signIn(*b, *db);
    b->click("fmain", "bcomandas");
    b->click("fmapacomandas", "teste");
    ASSERT_EQ(b->top(), "fescolhemesa");
    b->type("fescolhemesa", "tnumeromesa", "1010");
    b->click("fescolhemesa", "bconfirma");
    ASSERT_EQ(b->top(), "ffuncoesmesa");
    b->click("ffuncoesmesa", "bnovoorcamentom");
    b->listClick("fgrupos", "grade", indice("fgrupos", "grade", "BEBIDAS"));
    adicionaDireto(*b, "BEBIDAS", "CERVEJA");
    b->click("fprodutosmesa", "bsairm");
    b->click("fgrupos", "bsairm");
    ASSERT_EQ(b->dialogs().size(), 1u);
    b->answer(false);
    ASSERT_EQ(b->top(), "fescolhemesa");
    EXPECT_TRUE(b->flag("fescolhemesa", "benviar", "visible"));
    EXPECT_EQ(b->text("fescolhemesa", "benviar", "badge"), "1");
    b->click("fescolhemesa", "benviar");
    EXPECT_TRUE(b->dialogs().empty());
    EXPECT_EQ(semControle(1010), "0");
    EXPECT_EQ(tickets("BAR"), 1);
    EXPECT_TRUE(contem(linhas("BAR"), "COMANDA: 1010     1 - MARIA APARECIDA"));
    EXPECT_FALSE(b->flag("fescolhemesa", "benviar", "visible"));
    b->click("fescolhemesa", "benviar");  // gone: dropped
    EXPECT_EQ(tickets("BAR"), 1);
}

TEST_F(ShortRound, WithoutProductionSendingThereIsNoEnviar) {
    db->exec("update param2 set mesaac13='false' where codigo=1");
    direto(*b, 7);
    EXPECT_FALSE(b->flag("fgrupos", "benviar", "visible"));
    b->listClick("fgrupos", "grade", indice("fgrupos", "grade", "BEBIDAS"));
    EXPECT_FALSE(b->flag("fprodutosmesa", "benviar", "visible"));
    adicionaDireto(*b, "BEBIDAS", "CERVEJA");
    auto a = avisos(*b);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].find("a enviar"), std::string::npos) << a[0];
    b->click("fprodutosmesa", "benviar");  // not shown: dropped
    EXPECT_FALSE(imprimiu("BAR"));
}

TEST_F(ShortRound, TwoPhonesOnOneTable) {
    TestBrowser outro(server->port());
    direto(*b, 8);
    direto(outro, 8);
    // Both opened the free table: one header.
    EXPECT_EQ(db->scalar("select count(*) from fecorca where numero=8"), "1");
    b->listClick("fgrupos", "grade", indice("fgrupos", "grade", "BEBIDAS"));
    outro.listClick("fgrupos", "grade", indiceEm(outro, "fgrupos", "grade", "PRATOS"));
    adicionaDireto(*b, "BEBIDAS", "CERVEJA");
    adicionaDireto(outro, "PRATOS", "PICANHA");
    EXPECT_EQ(
        db->scalar("select list(sequencia) from (select sequencia from orcamento where numero=8 order by 1)"),
        "1,2");

    // One send takes every unsent line of the table; the other phone's then finds nothing new,
    // and says who sent it.
    b->click("fprodutosmesa", "benviar");
    outro.takeMessages();
    outro.click("fprodutosmesa", "benviar");
    EXPECT_EQ(outro.top(), "fprodutosmesa");
    EXPECT_EQ(outro.takeMessages(),
              std::vector<std::string>{"<center>Já enviado por MARIA APARECIDA às 12:00</center>"});
    EXPECT_EQ(semControle(8), "0");
    EXPECT_EQ(db->scalar("select count(distinct ncontrole) from orcamento where numero=8"), "1");
    EXPECT_EQ(tickets("BAR"), 1);
    EXPECT_EQ(tickets("COZINHA"), 1);
}

}  // namespace
