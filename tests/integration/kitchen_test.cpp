// The kitchen display: what each station shows of a send, marking lines ready (once, whoever taps
// first) and what the waiters' phones hear of it, lines cancelled or moved while on a display,
// taking a mark back, the display's sign-in, and a server with the display off.
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "ao_mesmo_tempo.h"
#include "ordering_fixture.h"

using namespace quorvel;
using test::TestBrowser;
using namespace std::chrono_literals;

namespace {

void comCozinha(Settings& s) {
    s.kitchenDisplay = true;
    s.kitchenStations = {{"Cozinha", "\\\\CAIXA\\COZINHA"},
                         {"Bar", "\\\\caixa\\bar"},  // printer paths match in any case
                         {"Producao", "\\\\CAIXA\\PRODUCAO"},
                         {"Fantasma", "\\\\CAIXA\\NENHUMA"}};
}

class Kitchen : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() { startSuite("kitchen", {}, comCozinha); }
    static void TearDownTestSuite() { stopSuite(); }
    // What was marked ready, cancelled or is waiting to be taken lives in the server's memory: each
    // test starts with a server of its own.
    void SetUp() override {
        novoServidor({}, comCozinha);
        OrderingSuite::SetUp();
    }

    // A display of `estacao` signed in and showing.
    std::unique_ptr<TestBrowser> tela(const std::string& estacao) {
        auto d = std::make_unique<TestBrowser>(server->port(), 1280, 800);
        test::signInKitchen(*d, db->path(), "/cozinha?estacao=" + estacao);
        EXPECT_EQ(d->top(), "fcozinha") << ::testing::PrintToString(d->takeMessages());
        return d;
    }
    // Lines of table `mesa` sent through the groups screen ("Sair", "yes") on phone `b`: its control
    // number.
    std::string envia(int mesa) {
        abreGrupos(mesa);
        b->click("fgrupos", "bsairm");
        EXPECT_EQ(b->dialogs().size(), 1u);
        b->answer(true);
        EXPECT_EQ(b->top(), "fmapamesas");
        return db->scalar("select max(ncontrole) from orcamento where numero=" + std::to_string(mesa));
    }
    // Synchronises `t` with its server (as a browser told over its push channel does) until `pronto`
    // holds, or for at most 10 s.
    static void ate(TestBrowser& t, const std::function<bool()>& pronto) {
        const auto fim = std::chrono::steady_clock::now() + 10s;
        t.sync();
        while (!pronto() && std::chrono::steady_clock::now() < fim) {
            std::this_thread::sleep_for(20ms);
            t.sync();
        }
    }
    // The cards a display shows, and the controls of a card below its head.
    static std::vector<std::string> cartoes(const TestBrowser& d) {
        std::vector<std::string> out;
        for (const auto& c : d.children("fcozinha", "cartoes"))
            if (c.rfind("c_", 0) == 0) out.push_back(c);
        return out;
    }
    // (its lines, without the head and the reprint at the foot)
    static std::vector<std::string> itens(const TestBrowser& d, const std::string& cartao) {
        auto c = d.children("fcozinha", cartao);
        std::erase_if(c, [](const std::string& n) { return n.rfind("h_", 0) == 0 || n.rfind("r_", 0) == 0; });
        return c;
    }
    static std::string legenda(const TestBrowser& d, const std::string& controle) {
        return d.caption("fcozinha", controle);
    }
    // The passing notices a phone got since the last call.
    static std::vector<TestBrowser::Notice> avisos(TestBrowser& t) { return t.takeNotices(); }
    static std::string produziu(int mesa, int sequencia) {
        return db->scalar("select coalesce(produziu,'<null>') from orcamento where numero=" +
                          std::to_string(mesa) + " and sequencia=" + std::to_string(sequencia));
    }
    void pudim() { linha(5, 3, 17, "PUDIM DE LEITE"); }
};

TEST_F(Kitchen, ASendReachesTheStationsItsTicketsGoTo) {
    linha(5, 1, 10, "PICANHA NA CHAPA", ",texto_servico", ",'mal passada'");
    db->exec("update orcamento set quantidade=2 where numero=5 and sequencia=1");
    linha(5, 2, 1, "COCA-COLA LATA", ",texto_servico", ",'Sem Glúten - celíaco'");
    pudim();                              // its group has no printer: the operator's production printer
    linha(6, 1, 10, "PICANHA NA CHAPA");  // never sent
    auto cozinha = tela("Cozinha");
    auto bar = tela("bar");
    auto producao = tela("Producao");
    auto todas = tela("Cozinha,Bar");
    EXPECT_TRUE(cartoes(*cozinha).empty());
    EXPECT_TRUE(cozinha->flag("fcozinha", "lvazio", "visible"));

    const std::string nc = envia(5);
    struct Caso {
        TestBrowser* tela;
        std::vector<std::string> itens;
    };
    for (const Caso& c : {Caso{cozinha.get(), {"l_5_1"}}, Caso{bar.get(), {"l_5_2"}},
                          Caso{producao.get(), {"l_5_3"}}, Caso{todas.get(), {"l_5_1", "l_5_2"}}}) {
        ate(*c.tela, [&] { return cartoes(*c.tela).size() == 1; });
        ASSERT_EQ(cartoes(*c.tela), std::vector<std::string>{"c_5_" + nc});
        EXPECT_EQ(itens(*c.tela, "c_5_" + nc), c.itens);
    }
    const std::string cabeca = legenda(*cozinha, "h_5_" + nc);
    for (const std::string& parte :
         std::vector<std::string>{"Mesa 5", "0 min", "MARIA APARECIDA", "12:00", "Pedido " + nc})
        EXPECT_NE(cabeca.find(parte), std::string::npos) << parte << " in " << cabeca;
    const std::string picanha = legenda(*cozinha, "l_5_1");
    EXPECT_NE(picanha.find(R"(<span class="ck-qtd">2</span>)"), std::string::npos) << picanha;
    EXPECT_NE(picanha.find("mal passada"), std::string::npos) << picanha;
    EXPECT_EQ(cozinha->text("fcozinha", "t_0", "text"), "2 PICANHA NA CHAPA");
    // A note of an allergy stands out, and its card says so in its head.
    EXPECT_EQ(picanha.find("ck-alerta"), std::string::npos) << picanha;
    EXPECT_EQ(cabeca.find("ATENÇÃO"), std::string::npos) << cabeca;
    const std::string coca = legenda(*bar, "l_5_2");
    EXPECT_NE(coca.find(R"(<span class="ck-nota ck-alerta">)"), std::string::npos) << coca;
    EXPECT_NE(coca.find("Sem Glúten - celíaco"), std::string::npos) << coca;
    EXPECT_NE(legenda(*bar, "h_5_" + nc).find("ATENÇÃO"), std::string::npos);

    // One ticket for all goes to the production printer: so do the lines on the displays.
    db->exec("update param2 set mesaac13_1='TRUE' where codigo=1");
    auto unico = tela("Producao");
    EXPECT_EQ(itens(*unico, "c_5_" + nc), (std::vector<std::string>{"l_5_1", "l_5_2", "l_5_3"}));
    EXPECT_TRUE(cartoes(*tela("Cozinha")).empty());
}

TEST_F(Kitchen, ACardsColourFollowsItsAge) {
    linha(5, 1, 10, "PICANHA NA CHAPA");
    const std::string nc = envia(5);
    auto d = tela("Cozinha");
    const std::string cartao = "c_5_" + nc;
    struct Caso {
        int minuto;
        const char* classe;
        const char* tempo;
    };
    for (const Caso& c : {Caso{9, "CozinhaNova", "9 min"}, Caso{10, "CozinhaAtencao", "10 min"},
                          Caso{25, "CozinhaAtrasada", "25 min"}}) {
        relogio->set(DateTime{Date{2024, 5, 10}, TimeOfDay{12, c.minuto, 0, 0}});
        d->tick("fcozinha", "timer");
        EXPECT_EQ(d->text("fcozinha", cartao, "styleClass"), c.classe);
        EXPECT_NE(legenda(*d, "h_5_" + nc).find(c.tempo), std::string::npos) << legenda(*d, "h_5_" + nc);
    }
}

TEST_F(Kitchen, AMarkReachesTheWaitersPhoneTheMapAndTheTableContents) {
    linha(5, 1, 10, "PICANHA NA CHAPA");
    linha(5, 2, 11, "FILE A PARMEGIANA");
    const std::string nc = envia(5);    // b, waiter 1, is back on the map
    TestBrowser outro(server->port());  // waiter 2 on the map: not his table
    signIn(outro, *db, {.waiter = "2222"});
    outro.click("fmain", "bmapamesas");
    avisos(*b);
    avisos(outro);

    auto d = tela("Cozinha");
    d->click("fcozinha", "l_5_1");
    EXPECT_EQ(produziu(5, 1), "SIM");
    EXPECT_EQ(produziu(5, 2), "<null>");
    EXPECT_EQ(itens(*d, "c_5_" + nc), std::vector<std::string>{"l_5_2"});
    // The waiter who ordered it hears it; every map marks the table.
    ate(*b, [&] { return b->text("fmapamesas", "teste5", "badge") == "1"; });
    EXPECT_EQ(b->text("fmapamesas", "teste5", "badge"), "1");
    EXPECT_EQ(avisos(*b), (std::vector<TestBrowser::Notice>{{"Cozinha", "Mesa 5: PICANHA NA CHAPA pronto"}}));
    ate(outro, [&] { return outro.text("fmapamesas", "teste5", "badge") == "1"; });
    EXPECT_EQ(outro.text("fmapamesas", "teste5", "badge"), "1");
    EXPECT_TRUE(avisos(outro).empty());

    // Waiter 3 opens the table: "Pronto" on its line, and the dish is on its way (the marks go).
    TestBrowser junto(server->port());
    signIn(junto, *db, {.waiter = "3333"});
    junto.click("fmain", "bmapamesas");
    EXPECT_EQ(junto.text("fmapamesas", "teste5", "badge"), "1");
    junto.click("fmapamesas", "teste5");
    ASSERT_EQ(junto.top(), "fmesa");
    auto lista = junto.items("fmesa", "grade");
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_NE(lista[0].find(">Pronto<"), std::string::npos) << lista[0];
    EXPECT_EQ(lista[1].find(">Pronto<"), std::string::npos) << lista[1];
    ate(outro, [&] { return outro.text("fmapamesas", "teste5", "badge").empty(); });
    EXPECT_EQ(outro.text("fmapamesas", "teste5", "badge"), "");

    // The rest of the card at once: the phone showing the table hears it too, and shows it ready.
    avisos(junto);
    d->click("fcozinha", "h_5_" + nc);
    EXPECT_TRUE(cartoes(*d).empty());
    const TestBrowser::Notice aviso{"Cozinha", "Mesa 5: FILE A PARMEGIANA pronto"};
    ate(junto, [&] { return junto.items("fmesa", "grade")[1].find(">Pronto<") != std::string::npos; });
    EXPECT_NE(junto.items("fmesa", "grade")[1].find(">Pronto<"), std::string::npos);
    EXPECT_EQ(avisos(junto), std::vector<TestBrowser::Notice>{aviso});
    std::vector<TestBrowser::Notice> doGarcom;
    ate(*b, [&] {
        for (auto& a : avisos(*b)) doGarcom.push_back(a);
        return !doGarcom.empty();
    });
    EXPECT_EQ(doGarcom, std::vector<TestBrowser::Notice>{aviso});
    outro.sync();
    EXPECT_TRUE(avisos(outro).empty());
}

TEST_F(Kitchen, AReadyNoticeIsHeadedByTheStationThatMadeIt) {
    linha(5, 1, 10, "PICANHA NA CHAPA");
    linha(5, 2, 1, "COCA-COLA LATA");
    const std::string nc = envia(5);
    avisos(*b);
    auto d = tela("Cozinha,Bar");
    d->click("fcozinha", "h_5_" + nc);
    std::vector<TestBrowser::Notice> recebidos;
    ate(*b, [&] {
        for (auto& a : avisos(*b)) recebidos.push_back(a);
        return recebidos.size() >= 2;
    });
    EXPECT_EQ(recebidos, (std::vector<TestBrowser::Notice>{{"Bar", "Mesa 5: COCA-COLA LATA pronto"},
                                                           {"Cozinha", "Mesa 5: PICANHA NA CHAPA pronto"}}));
}

// "Reimprimir" on a card: the order's ticket for the card's sector once more, as a second copy;
// the other sector's ticket of the same order is not asked for.
TEST_F(Kitchen, ACardsTicketCanBeAskedAgain) {
    db->exec("update param2 set mesaac05='TRUE' where codigo=1");
    db->exec("delete from auditoria");
    linha(5, 1, 10, "PICANHA NA CHAPA");
    linha(5, 2, 1, "COCA-COLA LATA");
    const std::string nc = envia(5);
    const auto segundaVia = [](const std::string& impressora) {
        const auto l = linhas(impressora);
        return std::count(l.begin(), l.end(), "2ª VIA  *VERIFIQUE SE JÁ FOI PRODUZIDO *");
    };
    ASSERT_EQ(segundaVia("COZINHA"), 0);
    auto d = tela("Cozinha");
    avisos(*d);
    d->click("fcozinha", "r_5_" + nc);
    EXPECT_EQ(segundaVia("COZINHA"), 1);
    EXPECT_EQ(segundaVia("BAR"), 0);
    EXPECT_EQ(avisos(*d), (std::vector<TestBrowser::Notice>{{"Reimprimir", "2ª via enviada — PRATOS"}}));
    EXPECT_EQ(itens(*d, "c_5_" + nc), std::vector<std::string>{"l_5_1"});  // nothing marked
    EXPECT_NE(
        db->scalar("select historico from auditoria").find("Reimprimiu pedido Nº: " + nc + " setor: PRATOS"),
        std::string::npos);
}

// A station without paper: its lines are claimed and shown, never printed, and the waiter is told
// where they are; the other sectors print as before.
TEST_F(Kitchen, ADisplayOnlyStationGetsNoPaper) {
    novoServidor({}, [](Settings& s) {
        comCozinha(s);
        s.kitchenDisplayOnly = {"Cozinha"};
    });
    b = std::make_unique<TestBrowser>(server->port());
    db->exec("update param2 set mesaac05='TRUE' where codigo=1");
    linha(5, 1, 10, "PICANHA NA CHAPA");
    linha(5, 2, 1, "COCA-COLA LATA");
    auto d = tela("Cozinha");
    abreGrupos(5);
    b->takeNotices();
    b->click("fgrupos", "benviar");
    EXPECT_TRUE(b->takeMessages().empty());
    EXPECT_EQ(b->takeNotices(),
              (std::vector<TestBrowser::Notice>{
                  {"Pedido enviado", "Pedido enviado — BEBIDAS: 1, PRATOS: 1 na tela Cozinha"}}));
    EXPECT_FALSE(imprimiu("COZINHA"));
    EXPECT_TRUE(contem(linhas("BAR"), "02     1,000  COCA-COLA LATA"));
    EXPECT_EQ(db->scalar("select count(*) from orcamento where numero=5 and imprimiuproducao='SIM'"), "2");
    const std::string nc = db->scalar("select max(ncontrole) from orcamento where numero=5");
    ate(*d, [&] { return cartoes(*d).size() == 1; });
    EXPECT_EQ(itens(*d, "c_5_" + nc), std::vector<std::string>{"l_5_1"});
    EXPECT_FALSE(d->has("fcozinha", "r_5_" + nc));  // no paper to ask again
    // The waiter's list has nothing that did not print.
    b->click("fmapamesas", "teste5");
    ASSERT_EQ(b->top(), "fmesa");
    EXPECT_NE(b->items("fmesa", "grade")[0].find(">Em produção<"), std::string::npos);
    // Its deletion says where the cancellation shows.
    b->listClick("fmesa", "grade", 0);
    b->click("feditaritem", "bexclui");
    ASSERT_EQ(b->dialogs().size(), 1u);
    EXPECT_NE(b->dialogs()[0].html.find("O cancelamento aparece na tela <b>Cozinha</b>."), std::string::npos)
        << b->dialogs()[0].html;
    b->answer(false);
}

TEST_F(Kitchen, TwoDisplaysMarkingOneLineMarkItOnce) {
    linha(5, 1, 10, "PICANHA NA CHAPA");
    envia(5);
    avisos(*b);
    auto um = tela("Cozinha");
    auto dois = tela("Cozinha");
    // Both tap at the same moment, each on the line as it shows it.
    test::aoMesmoTempo({[&] { um->click("fcozinha", "l_5_1"); }, [&] { dois->click("fcozinha", "l_5_1"); }});
    EXPECT_EQ(produziu(5, 1), "SIM");
    int colegas = 0;
    for (TestBrowser* d : {um.get(), dois.get()})
        for (const auto& a : avisos(*d))
            colegas += a.message.find("Já marcado como pronto em outra tela") != std::string::npos;
    EXPECT_EQ(colegas, 1);
    ate(*b, [&] { return b->text("fmapamesas", "teste5", "badge") == "1"; });
    EXPECT_EQ(avisos(*b).size(), 1u);
}

TEST_F(Kitchen, ATapOnALineAColleagueMarkedAMomentAgoSaysSo) {
    linha(5, 1, 10, "PICANHA NA CHAPA");
    linha(5, 2, 11, "FILE A PARMEGIANA");
    const std::string nc = envia(5);
    auto um = tela("Cozinha");
    auto dois = tela("Cozinha");
    um->click("fcozinha", "l_5_1");
    ASSERT_EQ(produziu(5, 1), "SIM");
    // The second display has drawn the mark: its cook's tap was on its way from the old screen.
    ate(*dois, [&] { return itens(*dois, "c_5_" + nc) == std::vector<std::string>{"l_5_2"}; });
    ASSERT_EQ(itens(*dois, "c_5_" + nc), std::vector<std::string>{"l_5_2"});
    avisos(*dois);
    dois->click("fcozinha", "l_5_1");
    auto a = avisos(*dois);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_NE(a[0].message.find("Já marcado como pronto em outra tela"), std::string::npos) << a[0];
    // A name it never drew is dropped as before, and nothing else was marked.
    dois->click("fcozinha", "l_5_9");
    EXPECT_TRUE(avisos(*dois).empty());
    EXPECT_EQ(produziu(5, 2), "<null>");
}

TEST_F(Kitchen, ALineCancelledOrMovedWhileOnADisplay) {
    db->exec("update param2 set mesaac05='TRUE' where codigo=1");
    db->exec("insert into fecorca(numero,mesaaberta) values(7,'SIM')");
    linha(5, 1, 10, "PICANHA NA CHAPA");
    linha(5, 2, 11, "FILE A PARMEGIANA");
    linha(5, 3, 12, "FRANGO GRELHADO");
    const std::string nc = envia(5);
    auto d = tela("Cozinha");
    ASSERT_EQ(itens(*d, "c_5_" + nc).size(), 3u);

    // Deleted by a waiter: struck through on its card until a cook taps it.
    b->click("fmapamesas", "teste5");
    b->listDblClick("fmesa", "grade", 0);
    b->click("feditaritem", "bexclui");
    b->answer(true);  // a sent line is asked about first
    ASSERT_EQ(produziu(5, 1), "");
    std::string cancelado;
    ate(*d, [&] {
        for (const auto& i : itens(*d, "c_5_" + nc))
            if (i.rfind("x_", 0) == 0) cancelado = i;
        return !cancelado.empty();
    });
    ASSERT_FALSE(cancelado.empty());
    EXPECT_NE(legenda(*d, cancelado).find("CANCELADO"), std::string::npos);
    EXPECT_NE(legenda(*d, cancelado).find("PICANHA NA CHAPA"), std::string::npos);
    d->click("fcozinha", cancelado);
    EXPECT_EQ(itens(*d, "c_5_" + nc), (std::vector<std::string>{"l_5_2", "l_5_3"}));

    // Moved to table 7: the line goes to that table's card, with the order's age.
    b->listDblClick("fmesa", "grade", 0);
    b->click("feditaritem", "btransfere");
    b->type("fnumerotransfereprod", "tnumerotransfere", "7");
    b->click("fnumerotransfereprod", "btransfere");
    ate(*d, [&] { return cartoes(*d).size() == 2; });
    EXPECT_EQ(cartoes(*d), (std::vector<std::string>{"c_5_" + nc, "c_7_" + nc}));
    EXPECT_EQ(itens(*d, "c_7_" + nc), std::vector<std::string>{"l_7_1"});

    // Deleted in the back office, which the display has not read yet: the tap says so, writes nothing.
    db->exec("delete from orcamento where numero=5 and sequencia=3");
    d->click("fcozinha", "l_5_3");
    auto a = avisos(*d);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_NE(a[0].message.find("não está mais no pedido"), std::string::npos) << a[0];
    EXPECT_EQ(db->scalar("select count(*) from orcamento where produziu='SIM'"), "0");
    EXPECT_EQ(cartoes(*d), std::vector<std::string>{"c_7_" + nc});

    // Table 7 cancelled: its card shows the line cancelled.
    b->click("fmesa", "bsairm");
    b->click("fmapamesas", "teste7");
    b->click("fmesa", "bconfirma");
    b->click("ffuncoesmesa", "bcancelamesa");
    b->answer(true);
    ASSERT_EQ(db->scalar("select count(*) from orcamento where numero=7"), "0");
    ate(*d,
        [&] { return itens(*d, "c_7_" + nc).size() == 1 && itens(*d, "c_7_" + nc)[0].rfind("x_", 0) == 0; });
    const auto restam = itens(*d, "c_7_" + nc);
    ASSERT_EQ(restam.size(), 1u);
    EXPECT_NE(legenda(*d, restam[0]).find("CANCELADO"), std::string::npos);
}

TEST_F(Kitchen, TakingAMarkBackPutsBackWhatTheLineHad) {
    linha(5, 1, 10, "PICANHA NA CHAPA", ",produziu", ",'NAO'");
    linha(5, 2, 11, "FILE A PARMEGIANA");
    const std::string nc = envia(5);
    auto d = tela("Cozinha");
    EXPECT_FALSE(d->flag("fcozinha", "bdesfaz", "enabled"));
    d->click("fcozinha", "h_5_" + nc);
    EXPECT_EQ(produziu(5, 1), "SIM");
    EXPECT_EQ(produziu(5, 2), "SIM");
    EXPECT_EQ(d->text("fcozinha", "bdesfaz", "badge"), "1");
    d->click("fcozinha", "bdesfaz");
    ASSERT_TRUE(d->flag("fcozinha", "painelDesfaz", "visible"));
    auto desfaz = d->children("fcozinha", "painelDesfaz");
    ASSERT_EQ(desfaz.size(), 1u);
    EXPECT_NE(legenda(*d, desfaz[0]).find("Mesa 5"), std::string::npos);
    d->click("fcozinha", desfaz[0]);
    EXPECT_EQ(produziu(5, 1), "NAO");
    EXPECT_EQ(produziu(5, 2), "<null>");
    EXPECT_EQ(itens(*d, "c_5_" + nc), (std::vector<std::string>{"l_5_1", "l_5_2"}));
    EXPECT_EQ(d->text("fcozinha", "bdesfaz", "badge"), "");
    ate(*b, [&] { return b->text("fmapamesas", "teste5", "badge").empty(); });
    EXPECT_EQ(b->text("fmapamesas", "teste5", "badge"), "");

    // The time to take it back runs out.
    d->click("fcozinha", "h_5_" + nc);
    relogio->set(DateTime{Date{2024, 5, 10}, TimeOfDay{12, 5, 0, 0}});
    d->tick("fcozinha", "timer");
    EXPECT_FALSE(d->flag("fcozinha", "bdesfaz", "enabled"));
}

TEST_F(Kitchen, TheDisplaysSignInRefusesWhatItCannotShow) {
    struct Caso {
        const char* pagina;
        const char* senha;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"/cozinha?estacao=Cozinha", "errada", "Senha inválida"},
        {"/cozinha?estacao=Cozinha,Churrasco", "demo",
         "<center>Estação desconhecida: Churrasco. Estações desta instalação: Bar, Cozinha, Fantasma, "
         "Producao.</center>"},
        {"/cozinha?estacao=Fantasma", "demo",
         "<center>Nenhum pedido é impresso no caminho da estação Fantasma (\\\\CAIXA\\NENHUMA). Caminhos "
         "conhecidos: \\\\CAIXA\\BAR, \\\\CAIXA\\COZINHA, \\\\CAIXA\\PIZZARIA, "
         "\\\\CAIXA\\PRODUCAO.</center>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pagina);
        TestBrowser d(server->port(), 1280, 800);
        test::signInKitchen(d, db->path(), c.pagina, {.password = c.senha});
        EXPECT_EQ(d.takeMessages(), std::vector<std::string>{c.mensagem});
        EXPECT_EQ(d.top(), "facesso");
        EXPECT_TRUE(d.takeFrameCalls().empty());  // no waiter dialog either
    }
}

TEST_F(Kitchen, ADisplayStaysSignedInForTheShiftAndOnlyAsADisplay) {
    auto d = tela("Cozinha");
    const std::string credencial = d->cookie("quorvel_cozinha");
    ASSERT_FALSE(credencial.empty());
    d->open();  // the page reloaded after its session ended, or the server restarted
    EXPECT_EQ(d->top(), "fcozinha");
    EXPECT_EQ(d->formCaption("fcozinha"), "Cozinha");
    // On the waiters' page it signs nobody in.
    TestBrowser garcom(server->port());
    garcom.setCookie("quorvel_turno", credencial);
    garcom.open();
    EXPECT_EQ(garcom.top(), "facesso");
}

class KitchenOff : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() { startSuite("kitchenoff"); }
    static void TearDownTestSuite() { stopSuite(); }
};

TEST_F(KitchenOff, NothingOfTheDisplayRuns) {
    EXPECT_EQ(b->get("/cozinha"), 404);
    // A session that says it comes from the display's page gets the waiters' sign-in.
    b->setPage("/cozinha?estacao=Cozinha");
    test::signIn(*b, *db);
    EXPECT_EQ(b->top(), "fmain");
    b->click("fmain", "bmapamesas");
    EXPECT_EQ(b->text("fmapamesas", "teste5", "badge"), "");
}

}  // namespace
