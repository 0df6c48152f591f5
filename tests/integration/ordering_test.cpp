// Ordering: the product groups, the product list and its search, the variant picker, the quantity
// screen with the order line it writes, and leaving the groups screen with or without the send.
#include "ordering_fixture.h"
#include "orders/routines.h"

using namespace quorvel;

namespace {

class Ordering : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() { startSuite("ordering"); }
    static void TearDownTestSuite() { stopSuite(); }

    std::string linhaDb(const std::string& colunas, int mesa, int seq) {
        auto r = db->select("select " + colunas + " from orcamento where numero=" + std::to_string(mesa) +
                            " and sequencia=" + std::to_string(seq));
        if (r.rows.empty()) return "(none)";
        std::string out;
        for (std::size_t i = 0; i < r.rows[0].size(); ++i) out += (i ? "|" : "") + r.rows[0][i].asString();
        return out;
    }
};

TEST_F(Ordering, FromAFreeTableToTheKitchenAndBarTickets) {
    relogio->set(DateTime{Date{2024, 5, 10}, TimeOfDay{20, 15, 30, 0}});
    abreGrupos(5);
    EXPECT_EQ(b->formCaption("fgrupos"), "Mesa 5");
    auto grupos = b->items("fgrupos", "grade");
    ASSERT_EQ(grupos.size(), 4u);
    EXPECT_TRUE(contem(
        grupos,
        R"(<p><span style="color:  #3366ff;">Cód: 2</span><br><span style="color:  #363636;">PRATOS)"));

    // A group lists its table-sale products.
    b->listClick("fgrupos", "grade", indice("fgrupos", "grade", "PRATOS"));
    ASSERT_EQ(b->top(), "fprodutosmesa");
    EXPECT_EQ(b->formCaption("fprodutosmesa"), "Adicionar a Mesa 5");
    auto produtos = b->items("fprodutosmesa", "grade");
    EXPECT_EQ(produtos.size(), 7u);
    // The item as it always read, then the add button drawn on its right.
    EXPECT_TRUE(contem(
        produtos, R"(<p><span style="color: #3366ff;"> Cód: 10</span><br>Descrição: PICANHA NA CHAPA )"
                  R"(<span style="color: #3366ff;"> R$ 89,90</span>)"
                  R"(<button type="button" class="BotaoItem" data-acao="adiciona" aria-label="Adicionar">)"
                  R"(<i class="fa fa-plus fa-1x"></i></button>)"));

    b->listClick("fprodutosmesa", "grade", indice("fprodutosmesa", "grade", "PICANHA"));
    ASSERT_EQ(b->top(), "fquantidadeproduto");
    EXPECT_EQ(b->text("fquantidadeproduto", "memodescricao", "text"), "Cód: 10\nPICANHA NA CHAPA");
    EXPECT_EQ(b->text("fquantidadeproduto", "tquantidade", "text"), "1");
    EXPECT_EQ(b->caption("fquantidadeproduto", "bconfirmaqtde"),
              R"(Adicionar a Mesa <i class="fa fa-plus-square-o fa-1x"></i>)");
    b->type("fquantidadeproduto", "tquantidade", "2");
    b->type("fquantidadeproduto", "memo", "sem cebola, ponto da casa");
    b->click("fquantidadeproduto", "bconfirmaqtde");
    ASSERT_EQ(b->top(), "fprodutosmesa");
    EXPECT_EQ(
        linhaDb("codigo_produto,codigoprincipal,descricao,unidade,preco_venda,quantidade,totalitem,data,hora,"
                "texto_servico,vendedor,coalesce(ncontrole,-1),coalesce(imprimiuproducao,'-')",
                5, 1),
        "10|10|PICANHA NA CHAPA|UN|89,9|2|179,8|10/05/2024|20:15:30|sem cebola, ponto da casa|1|-1|-");

    // A search covers every group: a drink from the bar.
    adiciona("coca", "COCA-COLA LATA");
    EXPECT_EQ(linhaDb("codigo_produto,quantidade,totalitem", 5, 2), "1|1|6,5");

    // Back to the groups, then "Sair": the question, and the tickets.
    b->click("fprodutosmesa", "bsairm");
    ASSERT_EQ(b->top(), "fgrupos");
    b->click("fgrupos", "bsairm");
    ASSERT_EQ(b->dialogs().size(), 1u);
    EXPECT_EQ(b->dialogs()[0].html, "Deseja enviar para Produção?");
    b->answer(true);
    EXPECT_EQ(b->top(), "fmapamesas");
    EXPECT_TRUE(b->takeMessages().empty());
    auto lines = consoleLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " Imprimiu"), 2) << ::testing::PrintToString(lines);

    const std::string ncontrole = db->scalar("select max(ncontrole) from orcamento where numero=5");
    EXPECT_EQ(db->scalar("select count(*) from orcamento where numero=5 and ncontrole=" + ncontrole +
                         " and imprimiuproducao='SIM'"),
              "2");
    auto cozinha = linhas("COZINHA");
    EXPECT_TRUE(contem(cozinha, "MESA: 5     1 - MARIA APARECIDA"));
    EXPECT_TRUE(contem(cozinha, "PEDIDO: " + ncontrole));
    EXPECT_TRUE(contem(cozinha, "Data: 10/05/2024 Hora: 20:15:30"));
    EXPECT_TRUE(contem(cozinha, "Setor: PRATOS"));
    EXPECT_TRUE(contem(cozinha, "Nr. Pedido: " + ncontrole));
    EXPECT_TRUE(contem(cozinha, "01     2,000  PICANHA NA CHAPA"));
    EXPECT_TRUE(contem(cozinha, "sem cebola, ponto da casa"));
    EXPECT_TRUE(contem(cozinha, std::string(40, '.')));
    EXPECT_FALSE(contem(cozinha, "02     1,000  COCA-COLA LATA 350ML"));
    auto bar = linhas("BAR");
    EXPECT_TRUE(contem(bar, "Setor: BEBIDAS"));
    EXPECT_TRUE(contem(bar, "02     1,000  COCA-COLA LATA 350ML"));
}

// The codes the product list shows, in its order.
std::vector<std::string> codigosDaLista(const std::vector<std::string>& itens) {
    std::vector<std::string> out;
    for (const auto& i : itens) out.push_back(textoEntre(i, " Cód: ", "</"));
    return out;
}

TEST_F(Ordering, SearchAsAWaiterTypes) {
    abreGrupos(2);
    b->click("fgrupos", "UnimButton1");
    ASSERT_EQ(b->top(), "fprodutosmesa");
    EXPECT_TRUE(b->items("fprodutosmesa", "grade").empty());  // "Busca produto" waits for a text

    // Case and accents folded, every word anywhere in the description; a code only for a number
    // alone. Texts made to break a statement find nothing, and are no error.
    const std::pair<const char*, std::vector<std::string>> casos[] = {
        {"coca", {"1", "2"}},
        {"coca 600", {"2"}},
        {"600 coca", {"2"}},
        {"lata 350", {"1", "3"}},
        {"pao de queijo", {"16"}},
        {"PÃO  DE   QUEIJO", {"16"}},
        {"file", {"11"}},
        {"filé à parmegiana", {"11"}},
        {"artistico", {"22"}},  // no group: found by a search only
        {"agua", {"4", "5"}},
        {"água", {"4", "5"}},
        {"d'agua", {"5"}},
        {"coca-cola lata", {"1"}},
        {"6 unidades", {"16"}},  // a text with a number in it, not the product of code 6
        {"6", {"6"}},
        {" 22 ", {"22"}},
        {"cód 22", {}},
        {"90", {}},        // a code not sold at tables
        {"carvao", {}},    // nor by its description
        {"coca 601", {}},  // every word must be there
        {"99999999999999999999999", {}},
        {"' or ''='", {}},
        {"x' union select 1,2,3 from rdb$database --", {}},
        {"%", {}},
        {"%' --", {}},
    };
    for (const auto& [texto, codigos] : casos) {
        SCOPED_TRACE(texto);
        b->change("fprodutosmesa", "tdescricao", "pudim");
        ASSERT_EQ(b->items("fprodutosmesa", "grade").size(), 1u);
        b->change("fprodutosmesa", "tdescricao", texto);
        auto achados = codigosDaLista(b->items("fprodutosmesa", "grade"));
        std::sort(achados.begin(), achados.end(),
                  [](const auto& x, const auto& y) { return std::stoi(x) < std::stoi(y); });
        EXPECT_EQ(achados, codigos);
        // What finds nothing empties the list and says so, so that no product of an earlier search
        // can be tapped.
        EXPECT_EQ(b->flag("fprodutosmesa", "labelnenhumproduto", "visible"), codigos.empty());
    }
    EXPECT_EQ(b->text("fprodutosmesa", "labelnenhumproduto", "text"), "Nenhum produto encontrado");
    EXPECT_TRUE(b->takeMessages().empty());

    // A blank box leaves the list as it is.
    b->change("fprodutosmesa", "tdescricao", "d'agua");
    b->change("fprodutosmesa", "tdescricao", "   ");
    auto itens = b->items("fprodutosmesa", "grade");
    ASSERT_EQ(itens.size(), 1u);
    EXPECT_NE(itens[0].find("Descrição: COPO D&#39;AGUA "), std::string::npos);
}

TEST_F(Ordering, VariantsAndTheQuantityButtons) {
    abreGrupos(3);
    b->click("fgrupos", "UnimButton1");
    b->change("fprodutosmesa", "tdescricao", "pizza");
    b->listClick("fprodutosmesa", "grade", indice("fprodutosmesa", "grade", "Cód: 20<"));
    ASSERT_EQ(b->top(), "fgrade");
    EXPECT_EQ(b->formCaption("fgrade"), "Grade");
    EXPECT_EQ(b->text("fprodutosmesa", "tdescricao", "text"), "");
    auto variantes = b->items("fgrade", "grade");
    ASSERT_EQ(variantes.size(), 9u);
    EXPECT_TRUE(contem(variantes, R"(<p><span style="color: #3366ff;"> Cód: 507</span><br>G/CALABRESA)"));

    b->listClick("fgrade", "grade", indice("fgrade", "grade", "507"));
    ASSERT_EQ(b->top(), "fquantidadeproduto");
    // The product's name with its variant: the waiter sees what the line will be.
    EXPECT_EQ(b->text("fquantidadeproduto", "memodescricao", "text"), "Cód: 507\nPIZZA\nG/CALABRESA");

    struct Caso {
        const char* digitado;
        const char* botao;
        const char* fica;
    } casos[] = {{"1,5", "bsoma1", "2,5"},
                 {"1.5", "bsoma1", "2,5"},
                 // The stepper stops at 1 and at the largest quantity, as the product list's does.
                 {"1", "bsubtrai1", "1"},
                 {"0,5", "bsubtrai1", "1"},
                 {"99999", "bsoma1", "99999"},
                 {"abc", "bsoma1", "1"},
                 {"3", "UnimButton1", "0,5"}};
    for (const auto& c : casos) {
        b->type("fquantidadeproduto", "tquantidade", c.digitado);
        b->click("fquantidadeproduto", c.botao);
        EXPECT_EQ(b->text("fquantidadeproduto", "tquantidade", "text"), c.fica)
            << c.digitado << " " << c.botao;
    }
    b->click("fquantidadeproduto", "bconfirmaqtde");
    // The picker closed with the quantity screen: the product list is on top again.
    EXPECT_EQ(b->top(), "fprodutosmesa");
    EXPECT_FALSE(b->shown("fgrade"));
    EXPECT_EQ(linhaDb("codigo_produto,codigoprincipal,descricao,quantidade,preco_venda,totalitem", 3, 1),
              "507|20|PIZZA/G/CALABRESA|0,5|59,9|29,95");

    // "Voltar" of the picker and of the quantity screen write nothing.
    b->change("fprodutosmesa", "tdescricao", "suco");
    b->listClick("fprodutosmesa", "grade", 0);
    ASSERT_EQ(b->top(), "fgrade");
    b->closeButton("fgrade");
    EXPECT_EQ(b->top(), "fprodutosmesa");
    b->change("fprodutosmesa", "tdescricao", "pudim");
    b->listClick("fprodutosmesa", "grade", 0);
    b->click("fquantidadeproduto", "bvolta");
    EXPECT_EQ(b->top(), "fprodutosmesa");
    EXPECT_EQ(db->scalar("select count(*) from orcamento where numero=3"), "1");
}

TEST_F(Ordering, BadQuantitiesAreRefusedAndTheScreenStaysForACorrection) {
    abreGrupos(4);
    b->click("fgrupos", "UnimButton1");
    b->change("fprodutosmesa", "tdescricao", "picanha");
    b->listClick("fprodutosmesa", "grade", 0);
    ASSERT_EQ(b->top(), "fquantidadeproduto");
    for (const char* q : {"abc", "", "0", "-1", "0,00001", "1,2,3", "1e3", "100000", "99999,5",
                          "922337203685477", "99999999999999999999999", "1); delete from orcamento; --"}) {
        b->type("fquantidadeproduto", "tquantidade", q);
        b->click("fquantidadeproduto", "bconfirmaqtde");
        EXPECT_EQ(b->takeMessages(), std::vector<std::string>{"Quantidade inválida"}) << q;
        EXPECT_EQ(b->top(), "fquantidadeproduto") << q;
    }
    EXPECT_EQ(db->scalar("select count(*) from orcamento"), "0");

    // A quantity with a point, the largest one, and notes with quotes go in as typed.
    b->type("fquantidadeproduto", "tquantidade", "2.5");
    b->type("fquantidadeproduto", "memo", "sem 'sal', \"mal\" passada");
    b->click("fquantidadeproduto", "bconfirmaqtde");
    EXPECT_EQ(b->top(), "fprodutosmesa");
    EXPECT_EQ(linhaDb("quantidade,totalitem,texto_servico", 4, 1), "2,5|224,75|sem 'sal', \"mal\" passada");
    adiciona("picanha", "PICANHA", "99999");
    EXPECT_EQ(linhaDb("quantidade,totalitem", 4, 2), "99999|8989910,1");
}

// Notes longer than their column: the browser stops typing there; a longer text that comes all
// the same is refused with a message, and the screen keeps the product and the notes.
TEST_F(Ordering, ANoteLongerThanItsColumnIsRefusedAndKept) {
    abreGrupos(6);
    b->click("fgrupos", "UnimButton1");
    b->change("fprodutosmesa", "tdescricao", "pudim");
    b->listClick("fprodutosmesa", "grade", 0);
    EXPECT_EQ(b->number("fquantidadeproduto", "memo", "maxLength"), 500);
    const std::string longa = "é" + std::string(500, 'x');
    b->type("fquantidadeproduto", "memo", longa);
    b->click("fquantidadeproduto", "bconfirmaqtde");
    auto msgs = b->takeMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(msgs[0].find("500"), std::string::npos) << msgs[0];
    EXPECT_EQ(b->top(), "fquantidadeproduto");
    EXPECT_EQ(b->text("fquantidadeproduto", "memo", "text"), longa);
    EXPECT_EQ(db->scalar("select count(*) from orcamento"), "0");
    // 500 characters, accented ones included, fit.
    b->type("fquantidadeproduto", "memo", longa.substr(0, longa.size() - 1));
    b->click("fquantidadeproduto", "bconfirmaqtde");
    EXPECT_EQ(b->top(), "fprodutosmesa");
    EXPECT_EQ(db->scalar("select char_length(texto_servico) from orcamento where numero=6"), "500");
}

// A tap made on the list as the page showed it, while a search was still on its way: the search
// rebuilt the list, and the tap must not pick whatever now stands at that place.
TEST_F(Ordering, ATapOnAListTheSearchReplacedPicksNothing) {
    abreGrupos(8);
    b->click("fgrupos", "UnimButton1");
    b->change("fprodutosmesa", "tdescricao", "pudim");
    const auto visto = b->listVersion("fprodutosmesa", "grade");
    b->change("fprodutosmesa", "tdescricao", "picanha");
    ASSERT_GE(indice("fprodutosmesa", "grade", "PICANHA"), 0);
    b->listClickOn("fprodutosmesa", "grade", 0, visto);
    EXPECT_EQ(b->top(), "fprodutosmesa");
    b->listClick("fprodutosmesa", "grade", indice("fprodutosmesa", "grade", "PICANHA"));
    EXPECT_EQ(b->top(), "fquantidadeproduto");
    EXPECT_EQ(b->text("fquantidadeproduto", "memodescricao", "text"), "Cód: 10\nPICANHA NA CHAPA");
}

TEST_F(Ordering, CodesAreCheckedAgainstTheDatabaseWhenTapped) {
    abreGrupos(7);
    b->click("fgrupos", "UnimButton1");
    b->change("fprodutosmesa", "tdescricao", "i");
    const int picanha = indice("fprodutosmesa", "grade", "PICANHA");
    const int pudim = indice("fprodutosmesa", "grade", "PUDIM");
    const int pizza = indice("fprodutosmesa", "grade", "Cód: 20<");
    ASSERT_GE(std::min({picanha, pudim, pizza}), 0);

    // Gone from the back office, or no longer sold at tables, since the list was shown.
    db->exec("update produtos set codigo=110 where codigo=10");
    b->listClick("fprodutosmesa", "grade", picanha);
    EXPECT_EQ(b->takeMessages(),
              std::vector<std::string>{"<center>Produto não encontrado ou não vendido nas mesas.</center>"});
    EXPECT_EQ(b->top(), "fprodutosmesa");
    db->exec("update produtos set codigo=10 where codigo=110");
    db->exec("update produtos set controlemesas='NAO' where codigo=17");
    b->listClick("fprodutosmesa", "grade", pudim);
    EXPECT_EQ(b->takeMessages().size(), 1u);
    EXPECT_EQ(b->top(), "fprodutosmesa");

    // A variant deleted while the picker was open.
    b->listClick("fprodutosmesa", "grade", pizza);
    ASSERT_EQ(b->top(), "fgrade");
    const int variante = indice("fgrade", "grade", "Cód: 501<");
    db->exec("update grade set codigo=1501 where codigo=501");
    b->listClick("fgrade", "grade", variante);
    EXPECT_EQ(b->takeMessages().size(), 1u);
    EXPECT_EQ(b->top(), "fprodutosmesa");
    db->exec("update grade set codigo=501 where codigo=1501");

    // Forged events: an item that is not in the list, a code or quantity smuggled in the event,
    // a tap on a screen that is not open. Nothing is written.
    b->listClick("fprodutosmesa", "grade", 999);
    EXPECT_EQ(b->top(), "fprodutosmesa");
    b->sendEvent(json::object{{"form", "fprodutosmesa"},
                              {"control", "grade"},
                              {"event", "click"},
                              {"params", json::object{{"index", picanha},
                                                      {"version", b->listVersion("fprodutosmesa", "grade")},
                                                      {"text", " Cód: 1 or 1=1</"}}}});
    ASSERT_EQ(b->top(), "fquantidadeproduto");
    EXPECT_EQ(b->text("fquantidadeproduto", "memodescricao", "text"), "Cód: 10\nPICANHA NA CHAPA");
    b->click("fquantidadeproduto", "bvolta");
    b->sendEvent(
        json::object{{"form", "fquantidadeproduto"}, {"control", "bconfirmaqtde"}, {"event", "click"}});
    b->sendEvent(json::object{{"form", "fgrade"},
                              {"control", "grade"},
                              {"event", "click"},
                              {"params", json::object{{"index", 0}}}});
    EXPECT_EQ(b->top(), "fprodutosmesa");
    EXPECT_EQ(db->scalar("select count(*) from orcamento"), "0");
}

TEST_F(Ordering, LeavingWithoutSending) {
    // Nothing unsent: "Sair" closes at once.
    abreGrupos(8);
    b->click("fgrupos", "bsairm");
    EXPECT_TRUE(b->dialogs().empty());
    EXPECT_EQ(b->top(), "fmapamesas");

    // "No" leaves the lines unsent; the next "Sair" asks again, and "yes" sends them.
    b->click("fmapamesas", "teste8");
    b->click("fmesa", "bconfirma");
    b->click("ffuncoesmesa", "bnovoorcamentom");
    adiciona("pudim", "PUDIM");
    b->click("fprodutosmesa", "bsairm");
    b->click("fgrupos", "bsairm");
    ASSERT_EQ(b->dialogs().size(), 1u);
    b->answer(false);
    EXPECT_EQ(b->top(), "fmapamesas");
    EXPECT_EQ(db->scalar("select coalesce(ncontrole,0) from orcamento where numero=8"), "0");
    EXPECT_FALSE(imprimiu("PRODUCAO"));

    b->click("fmapamesas", "teste8");
    b->click("fmesa", "bconfirma");
    b->click("ffuncoesmesa", "bnovoorcamentom");
    b->click("fgrupos", "bsairm");
    ASSERT_EQ(b->dialogs().size(), 1u);
    b->answer(true);
    EXPECT_NE(db->scalar("select coalesce(ncontrole,0) from orcamento where numero=8"), "0");
    EXPECT_TRUE(contem(linhas("PRODUCAO"), "Setor: SOBREMESAS"));  // no printer of its own
}

TEST_F(Ordering, ProductionSendingOffOrWithoutTheQuestion) {
    // mesaac13 off: no count, no question, nothing sent.
    db->exec("update param2 set mesaac13='false' where codigo=1");
    linha(9, 1, 17, "PUDIM DE LEITE");
    abreGrupos(9);
    b->click("fgrupos", "bsairm");
    EXPECT_TRUE(b->dialogs().empty());
    EXPECT_EQ(b->top(), "fmapamesas");
    EXPECT_EQ(db->scalar("select coalesce(ncontrole,0) from orcamento where numero=9"), "0");

    // mesaac29 on: sent without the question.
    db->exec("update param2 set mesaac13='TRUE' where codigo=1");
    db->exec("update param3 set mesaac29='true' where codigo=1");
    b = std::make_unique<test::TestBrowser>(server->port());
    abreGrupos(9);
    b->click("fgrupos", "bsairm");
    EXPECT_TRUE(b->dialogs().empty());
    EXPECT_EQ(b->top(), "fmapamesas");
    EXPECT_EQ(db->scalar("select imprimiuproducao from orcamento where numero=9"), "SIM");
    EXPECT_TRUE(contem(linhas("PRODUCAO"), "01     1,000  PUDIM DE LEITE"));
}

TEST_F(Ordering, WithoutAControlNumberNothingIsSentAndTheScreenStaysOpen) {
    linha(10, 1, 17, "PUDIM DE LEITE");
    abreGrupos(10);
    db->exec("drop sequence gen_orcamento_id");
    b->click("fgrupos", "bsairm");
    b->answer(true);
    auto msgs = b->takeMessages();
    db->exec("create sequence gen_orcamento_id");
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].rfind("Erro ao selecionar/mudar generator \r", 0), 0u) << msgs[0];
    EXPECT_EQ(b->top(), "fgrupos");
    EXPECT_EQ(db->scalar("select coalesce(ncontrole,0) from orcamento where numero=10"), "0");
    EXPECT_FALSE(imprimiu("PRODUCAO"));

    // Once the number can be taken again, the same screen sends.
    b->click("fgrupos", "bsairm");
    b->answer(true);
    EXPECT_EQ(b->top(), "fmapamesas");
    EXPECT_TRUE(contem(linhas("PRODUCAO"), "01     1,000  PUDIM DE LEITE"));
}

}  // namespace
