// Sending to production: tickets per product group or one single ticket, the printers and their
// fall-backs, the line layout, control and service numbers, and a printer that is down.
#include "fila_de_teste.h"
#include "ordering_fixture.h"
#include "orders/cabecalho_travado.h"

using namespace quorvel;

namespace {

class Production : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() {
        // A network printer that answers status: what it says of itself is set by a test.
        comStatus =
            std::make_unique<printing::NetworkPrinter>(printing::NetworkPrinter::Options{{{1, 0x12}}});
        startSuite("production", {},
                   [](Settings& s) { s.printerMap["\\\\CAIXA\\STATUS"] = comStatus->address(); });
        // The database refuses to mark lines printed while the store's name reads FALHA: a
        // database error in the middle of a send, switched on and off by a test.
        db->exec("create exception e_falha_teste 'falha de teste'");
        gatilho(
            "create trigger t_falha_teste for orcamento before update as begin if (new.imprimiuproducao = "
            "'SIM' and exists(select 1 from lojas where codigo=1 and nome='FALHA')) then exception "
            "e_falha_teste; end");
    }
    static void TearDownTestSuite() {
        stopSuite();
        comStatus.reset();
    }

    // Lines of groups 2, 5 and 2 at table `mesa`; group 5 prints in the kitchen too.
    void tresLinhas(int mesa, const std::string& impressoraGrupo5 = "\\\\CAIXA\\COZINHA") {
        db->exec(
            "insert into grupos(codigo,grupo,nome_grupo,caminhoimpressaomesa,modeloimpressora) values(5,5,"
            "'LANCHES','" +
            impressoraGrupo5 + "','ppEscPosEpson')");
        db->exec(
            "insert into produtos(codigo,descricao,unidade,prvenda,grupo,secao,controlemesas) values(100,"
            "'X-BURGUER','UN',25,5,1,'SIM')");
        linha(mesa, 1, 10, "PICANHA NA CHAPA");
        linha(mesa, 2, 100, "X-BURGUER");
        linha(mesa, 3, 11, "FILE A PARMEGIANA");
    }
    // The table's groups screen, "Sair" and "yes".
    void envia(int mesa) {
        abreGrupos(mesa);
        b->click("fgrupos", "bsairm");
        ASSERT_EQ(b->dialogs().size(), 1u);
        b->answer(true);
        ASSERT_EQ(b->top(), "fmapamesas");
    }
    // Sends again from the map the browser is on.
    void enviaDeNovo(int mesa) {
        b->click("fmapamesas", "teste" + std::to_string(mesa));
        b->click("fmesa", "bconfirma");
        b->click("ffuncoesmesa", "bnovoorcamentom");
        b->click("fgrupos", "bsairm");
        ASSERT_EQ(b->dialogs().size(), 1u);
        b->answer(true);
    }
    static std::string ncontrole(int mesa) {
        return db->scalar("select max(ncontrole) from orcamento where numero=" + std::to_string(mesa));
    }
    // The lines from the "Setor: " heading (or the first item) to the end of the ticket body.
    static std::vector<std::string> corpo(const std::vector<std::string>& ticket) {
        auto it = std::find(ticket.begin(), ticket.end(), "#      Quant  Descricao            ");
        if (it == ticket.end()) return {};
        it += 2;
        std::vector<std::string> out(it, ticket.end());
        while (!out.empty() && trimmed(out.back()).empty()) out.pop_back();
        return out;
    }
    static std::string trimmed(const std::string& s) {
        auto a = s.find_first_not_of(' ');
        return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
    }
    static inline std::unique_ptr<printing::NetworkPrinter> comStatus;
};

TEST_F(Production, OneTicketPerGroupInGroupOrder) {
    db->exec("update param2 set mesaac18='TRUE' where codigo=1");  // paper cut after each ticket
    tresLinhas(12);
    envia(12);
    const std::string n = ncontrole(12);
    auto papel = test::OrderingSuite::impresso("COZINHA");
    ASSERT_EQ(papel.cuts.size(), 2u);  // two tickets, each cut
    auto todas = papel.texts();
    std::vector<std::string> primeiro(todas.begin(),
                                      todas.begin() + static_cast<long>(papel.cuts[0].beforeLine));
    std::vector<std::string> segundo(todas.begin() + static_cast<long>(papel.cuts[0].beforeLine),
                                     todas.end());
    EXPECT_EQ(corpo(primeiro), (std::vector<std::string>{"Setor: PRATOS", " ", "Nr. Pedido: " + n,
                                                         "01     1,000  PICANHA NA CHAPA",
                                                         "03     1,000  FILE A PARMEGIANA"}));
    EXPECT_EQ(corpo(segundo), (std::vector<std::string>{"Setor: LANCHES", " ", "Nr. Pedido: " + n,
                                                        "02     1,000  X-BURGUER"}));
    // The same header on both.
    for (const auto* t : {&primeiro, &segundo}) {
        EXPECT_TRUE(contem(*t, "              PRODUCAO"));
        EXPECT_TRUE(contem(*t, "MESA: 12     1 - MARIA APARECIDA"));
        EXPECT_TRUE(contem(*t, "PEDIDO: " + n));
        EXPECT_TRUE(contem(*t, "CLIENTE: 0 -  "));
    }
    // The table line stands out: inverted, bold, double height.
    for (const auto& l : papel.lines)
        if (l.text.rfind("MESA: 12", 0) == 0) {
            EXPECT_TRUE(l.inverted && l.bold && l.doubleHeight);
        }
    EXPECT_FALSE(imprimiu("BAR"));
    EXPECT_FALSE(imprimiu("PRODUCAO"));
    EXPECT_EQ(db->scalar("select count(*) from orcamento where numero=12 and ncontrole=" + n +
                         " and imprimiuproducao='SIM'"),
              "3");
}

TEST_F(Production, SingleTicketModeWithTheWaiterOfEachLine) {
    db->exec("update param2 set mesaac13_1=' true ', mesaac13_2='TRUE' where codigo=1");
    tresLinhas(13);
    envia(13);
    EXPECT_FALSE(imprimiu("COZINHA"));
    auto t = linhas("PRODUCAO");
    EXPECT_EQ(corpo(t), (std::vector<std::string>{
                            "01     1,000  PICANHA NA CHAPA", "Atendente: 1 - MARIA APARECIDA",
                            "02     1,000  X-BURGUER", "Atendente: 1 - MARIA APARECIDA",
                            "03     1,000  FILE A PARMEGIANA", "Atendente: 1 - MARIA APARECIDA"}));
    EXPECT_TRUE(contem(t, "PEDIDO: " + ncontrole(13)));
}

TEST_F(Production, PrinterFallBacksSlotZeroAndGroupsOutsideTheSlots) {
    db->exec(
        "insert into grupos(codigo,grupo,nome_grupo,caminhoimpressaomesa,modeloimpressora) values(6,301,"
        "'EVENTOS','\\\\CAIXA\\BAR','ppEscPosEpson')");
    db->exec(
        "insert into produtos(codigo,descricao,unidade,prvenda,grupo,secao,controlemesas) values(101,"
        "'BUFFET EVENTO','UN',25,301,1,'SIM')");
    linha(14, 1, 22, "COUVERT ARTISTICO");  // no group: slot 0
    linha(14, 2, 17, "PUDIM DE LEITE");     // group 3 without a printer
    linha(14, 3, 101, "BUFFET EVENTO");     // group 301: no slot
    envia(14);
    const std::string n = ncontrole(14);
    auto t = linhas("PRODUCAO");
    // Slot 0 first (no heading, no order number when it comes first), then group 3, then the line
    // whose group has no slot, each on a ticket of its own on the production printer.
    std::vector<std::string> itens;
    for (const auto& l : t)
        if (l.rfind("Setor: ", 0) == 0 || l.rfind("Nr. Pedido: ", 0) == 0 || l.rfind("0", 0) == 0)
            itens.push_back(l);
    EXPECT_EQ(itens, (std::vector<std::string>{"01     1,000  COUVERT ARTISTICO", "Setor: SOBREMESAS",
                                               "Nr. Pedido: " + n, "02     1,000  PUDIM DE LEITE",
                                               "Nr. Pedido: " + n, "03     1,000  BUFFET EVENTO"}));
    EXPECT_EQ(std::count(t.begin(), t.end(), "MESA: 14     1 - MARIA APARECIDA"), 3);
    EXPECT_FALSE(imprimiu("BAR"));
    EXPECT_EQ(db->scalar("select count(*) from orcamento where numero=14 and imprimiuproducao='SIM'"), "3");

    // No production printer either: that ticket is left out, the lines still count as claimed,
    // and the waiter is told that the sector has no printer; the table's list says so too.
    db->exec("update param2 set caminhoimpressaomesaproducao='  ' where codigo=1");
    b = std::make_unique<test::TestBrowser>(server->port());
    linha(14, 4, 17, "PUDIM DE LEITE");
    envia(14);
    EXPECT_FALSE(contem(linhas("PRODUCAO"), "04     1,000  PUDIM DE LEITE"));
    EXPECT_EQ(db->scalar("select imprimiuproducao from orcamento where numero=14 and sequencia=4"), "SIM");
    const auto avisos = b->takeMessages();
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_NE(avisos[0].find("<b>SOBREMESAS</b>: sem impressora configurada para SOBREMESAS."),
              std::string::npos)
        << avisos[0];
    b->click("fmapamesas", "teste14");
    ASSERT_EQ(b->top(), "fmesa");
    const auto lista = b->items("fmesa", "grade");
    ASSERT_EQ(lista.size(), 4u);
    EXPECT_TRUE(lista[3].ends_with(R"(<span class="q-linha-naoimpresso">Não impresso — SOBREMESAS</span>)"))
        << lista[3];
    EXPECT_TRUE(lista[0].ends_with(R"(<span class="q-linha-producao">Em produção</span>)")) << lista[0];
}

TEST_F(Production, LineLayoutAndWhatATicketTakes) {
    db->exec(
        "insert into orcamento(numero,sequencia,codigo_produto,codigoprincipal,descricao,unidade,preco_venda,"
        "quantidade,totalitem,vendedor,texto_servico) values(15,105,12,12,'FRANGO GRELHADO','UN',42,2,84,2,"
        "'  bem passado  ')");
    linha(15, 106, 13, "FEIJOADA", ",produziu", ",'SIM'");  // produced: never on a ticket
    linha(15, 107, 14, "COMIDA POR QUILO", ",ncontrole,imprimiuproducao", ",77,'SIM'");  // sent earlier
    envia(15);
    const std::string n = db->scalar("select ncontrole from orcamento where numero=15 and sequencia=105");
    auto c = corpo(linhas("COZINHA"));
    EXPECT_EQ(
        c, (std::vector<std::string>{"Setor: PRATOS", " ", "Nr. Pedido: " + n,
                                     "05     2,000  FRANGO GRELHADO", "bem passado", std::string(40, '.')}));
    // The produced line was stamped with the send all the same, and marked with it.
    EXPECT_EQ(db->scalar("select ncontrole from orcamento where numero=15 and sequencia=106"), n);
    EXPECT_EQ(db->scalar("select ncontrole from orcamento where sequencia=107"), "77");
}

TEST_F(Production, ServiceNumbersAndTheirDailyRestart) {
    db->exec("update param2 set param77='TRUE' where codigo=1");
    linha(16, 1, 10, "PICANHA NA CHAPA");
    envia(16);
    EXPECT_TRUE(contem(linhas("COZINHA"), "S E N H A:  1"));
    EXPECT_EQ(db->scalar("select senhaatendimento from fecorca where numero=16"), "1");
    EXPECT_EQ(db->scalar("select dataultimasenha from lojas where codigo=1"),
              "10/05/2024");  // set, no restart

    // The table keeps its number; another table gets the next one.
    linha(16, 2, 11, "FILE");
    linha(17, 1, 12, "FRANGO");
    enviaDeNovo(16);
    enviaDeNovo(17);
    auto cozinha = linhas("COZINHA");
    EXPECT_EQ(std::count(cozinha.begin(), cozinha.end(), "S E N H A:  1"), 2);
    EXPECT_TRUE(contem(cozinha, "S E N H A:  2"));

    // A new day starts the count again before its first number is taken, so that no number
    // comes twice on one day.
    relogio->set(DateTime{Date{2024, 5, 11}, TimeOfDay{11, 0, 0, 0}});
    linha(18, 1, 10, "PICANHA");
    linha(19, 1, 10, "PICANHA");
    enviaDeNovo(18);
    enviaDeNovo(19);
    EXPECT_EQ(db->scalar("select senhaatendimento from fecorca where numero=18"), "1");
    EXPECT_EQ(db->scalar("select senhaatendimento from fecorca where numero=19"), "2");
    EXPECT_EQ(db->scalar("select dataultimasenha from lojas where codigo=1"), "11/05/2024");

    // param77 off: no new number, but a stored one is still printed.
    cozinha = linhas("COZINHA");
    const auto antes = std::count(cozinha.begin(), cozinha.end(), "S E N H A:  1");
    db->exec("update param2 set param77='false' where codigo=1");
    b = std::make_unique<test::TestBrowser>(server->port());
    linha(16, 3, 12, "FRANGO");
    linha(20, 1, 12, "FRANGO");
    envia(16);
    enviaDeNovo(20);
    cozinha = linhas("COZINHA");
    EXPECT_EQ(std::count(cozinha.begin(), cozinha.end(), "S E N H A:  1"), antes + 1);
    EXPECT_EQ(db->scalar("select coalesce(senhaatendimento,0) from fecorca where numero=20"), "0");
}

TEST_F(Production, RandomServiceNumbers) {
    db->exec("update param2 set param77='TRUE', param105='TRUE' where codigo=1");
    for (int mesa = 1; mesa <= 3; ++mesa) linha(mesa, 1, 10, "PICANHA");
    envia(1);
    enviaDeNovo(2);
    enviaDeNovo(3);
    for (int mesa = 1; mesa <= 3; ++mesa) {
        auto s = std::stoi(db->scalar("select coalesce(senhaatendimento,0) from fecorca where numero=" +
                                      std::to_string(mesa)));
        EXPECT_GE(s, 0);
        EXPECT_LE(s, 998);
    }
    // The counter advanced all the same.
    EXPECT_EQ(db->scalar("select gen_id(gen_lojas_senha,0) from rdb$database"), "3");
}

TEST_F(Production, ADeadPrinterTellsTheWaiterAndItsTicketComesOutOnceItIsBack) {
    db->exec("update param2 set mesaac18='TRUE' where codigo=1");
    db->exec("update grupos set caminhoimpressaomesa='\\\\CAIXA\\MORTA' where codigo=2");
    linha(11, 1, 10, "PICANHA NA CHAPA");
    linha(11, 2, 1, "COCA-COLA LATA");
    envia(11);
    // The bar's ticket printed; the kitchen's did not, and the waiter is told which and why.
    EXPECT_TRUE(contem(linhas("BAR"), "02     1,000  COCA-COLA LATA"));
    auto msgs = b->takeMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(msgs[0].find("Pedido não impresso"), std::string::npos) << msgs[0];
    EXPECT_NE(msgs[0].find("<b>PRATOS</b>"), std::string::npos) << msgs[0];
    EXPECT_NE(msgs[0].find("chame o responsável"), std::string::npos) << msgs[0];
    EXPECT_EQ(msgs[0].find("morta.prn"), std::string::npos) << msgs[0];  // the technical detail is logged
    EXPECT_NE(msgs[0].find("assim que ela voltar"), std::string::npos) << msgs[0];
    auto lines = consoleLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind(" Erro ao imprimir ítem: ", 0) == 0; }),
              1);
    // Marked as the send goes on; the queue holds the ticket.
    EXPECT_EQ(db->scalar("select count(*) from orcamento where numero=11 and imprimiuproducao='SIM'"), "2");
    auto pendentes = test::FilaDeTeste::pendentes(*server->context().printQueue);
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_EQ(pendentes[0].rotulo, "Mesa 11, PRATOS");

    std::filesystem::create_directories(pasta / "desligada");
    test::FilaDeTeste::tentaTodasAgora(*server->context().printQueue);
    EXPECT_TRUE(test::FilaDeTeste::pendentes(*server->context().printQueue).empty());
    auto papel = printing::decodePrintFile(pasta / "desligada" / "morta.prn");
    auto t = papel.texts();
    EXPECT_TRUE(contem(t, "Setor: PRATOS"));
    EXPECT_TRUE(contem(t, "01     1,000  PICANHA NA CHAPA"));
    EXPECT_FALSE(contem(t, "2ª VIA  *VERIFIQUE SE JÁ FOI PRODUZIDO *"));  // nothing of it had left
    EXPECT_EQ(papel.cuts.size(), 1u);

    // Sending again finds nothing left to print.
    b = std::make_unique<test::TestBrowser>(server->port());
    abreGrupos(11);
    b->click("fgrupos", "bsairm");
    EXPECT_TRUE(b->dialogs().empty());
    EXPECT_EQ(printing::decodePrintFile(pasta / "desligada" / "morta.prn").texts(), t);
}

// The table's contents tell which lines' tickets have not printed, and for which sector, until
// they do: a ticket waiting for its printer, and one whose printer path this server cannot reach.
TEST_F(Production, LinesWhoseTicketDidNotPrintSaySoUntilItDoes) {
    db->exec("update grupos set caminhoimpressaomesa='\\\\CAIXA\\MORTA' where codigo=2");
    linha(11, 1, 10, "PICANHA NA CHAPA");
    linha(11, 2, 1, "COCA-COLA LATA");
    envia(11);
    b->takeMessages();
    db->exec("update grupos set caminhoimpressaomesa='\\\\OUTRO\\SEMMAPA' where codigo=2");
    linha(12, 1, 10, "PICANHA NA CHAPA");
    envia(12);
    b->takeMessages();
    db->exec("update grupos set caminhoimpressaomesa='\\\\CAIXA\\MORTA' where codigo=2");
    auto situacao = [&](int mesa) {
        b->click("fmapamesas", "teste" + std::to_string(mesa));
        std::vector<std::string> fins;
        for (const auto& i : b->items("fmesa", "grade")) fins.push_back(i.substr(i.rfind("<br>") + 4));
        b->click("fmesa", "bsairm");
        return fins;
    };
    const std::string naoImpresso = R"(<span class="q-linha-naoimpresso">Não impresso — PRATOS</span>)";
    const std::string emProducao = R"(<span class="q-linha-producao">Em produção</span>)";
    EXPECT_EQ(situacao(11), (std::vector<std::string>{naoImpresso, emProducao}));
    EXPECT_EQ(situacao(12), std::vector<std::string>{naoImpresso});

    // The printer is back: the waiting ticket prints and its line says so; the one that could not
    // go anywhere still says it did not.
    std::filesystem::create_directories(pasta / "desligada");
    test::FilaDeTeste::tentaTodasAgora(*server->context().printQueue);
    EXPECT_EQ(situacao(11), (std::vector<std::string>{emProducao, emProducao}));
    EXPECT_EQ(situacao(12), std::vector<std::string>{naoImpresso});
    // A new line under a number that once failed is not the failed one.
    db->exec("delete from orcamento where numero=12");
    linha(12, 1, 11, "FILE A PARMEGIANA");
    EXPECT_EQ(situacao(12),
              std::vector<std::string>{R"(<span class="q-linha-naoenviado">Não enviado</span>)"});
}

// A database error in the middle of a send rolls all of it back: nothing is printed or stamped, the
// waiter is told in plain words and stays on the groups screen, and the next "Sair" sends the lines
// exactly once.
TEST_F(Production, ASendCutByADatabaseErrorGoesOutWithTheNextSair) {
    linha(8, 1, 10, "PICANHA NA CHAPA");
    linha(8, 2, 1, "COCA-COLA LATA");
    abreGrupos(8);
    const std::string loja = db->scalar("select nome from lojas where codigo=1");
    db->exec("update lojas set nome='FALHA' where codigo=1");
    b->click("fgrupos", "bsairm");
    b->answer(true);
    db->exec("update lojas set nome='" + loja + "' where codigo=1");
    auto msgs = b->takeMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(msgs[0].find("Pedido não enviado"), std::string::npos) << msgs[0];
    EXPECT_NE(msgs[0].find("chame o responsável"), std::string::npos) << msgs[0];
    EXPECT_EQ(msgs[0].find("falha de teste"), std::string::npos) << msgs[0];  // the detail is logged
    EXPECT_EQ(b->top(), "fgrupos");
    EXPECT_FALSE(imprimiu("COZINHA"));
    EXPECT_FALSE(imprimiu("BAR"));
    EXPECT_TRUE(test::FilaDeTeste::pendentes(*server->context().printQueue).empty());
    // The send rolled back whole: the lines wait unsent, as before it.
    EXPECT_EQ(db->scalar("select count(*) from orcamento where numero=8 and coalesce(ncontrole,0)=0 and "
                         "imprimiuproducao is null"),
              "2");

    b->takeNotices();
    b->click("fgrupos", "bsairm");
    b->answer(true);
    EXPECT_EQ(b->top(), "fmapamesas");
    const std::string n = ncontrole(8);
    auto cozinha = linhas("COZINHA");
    auto bar = linhas("BAR");
    EXPECT_EQ(std::count(cozinha.begin(), cozinha.end(), "01     1,000  PICANHA NA CHAPA"), 1);
    EXPECT_EQ(std::count(bar.begin(), bar.end(), "02     1,000  COCA-COLA LATA"), 1);
    EXPECT_TRUE(contem(cozinha, "PEDIDO: " + n));
    EXPECT_EQ(db->scalar("select count(*) from orcamento where numero=8 and imprimiuproducao='SIM'"), "2");
    // The waiter sees what went where.
    auto avisos = b->takeNotices();
    EXPECT_TRUE(std::any_of(avisos.begin(), avisos.end(), [](const test::TestBrowser::Notice& n) {
        return n.message.find("BEBIDAS: 1") != std::string::npos &&
               n.message.find("PRATOS: 1") != std::string::npos;
    }));

    // And a later "Sair" has nothing to send.
    b = std::make_unique<test::TestBrowser>(server->port());
    abreGrupos(8);
    b->click("fgrupos", "bsairm");
    EXPECT_TRUE(b->dialogs().empty());
    EXPECT_EQ(linhas("COZINHA"), cozinha);
}

// The kitchen's network printer stops taking the ticket midway: the waiter is told, and once the
// printer reads again the kitchen gets a second copy, marked as such, never the original twice.
TEST_F(Production, APrinterThatStopsMidTicketGetsASecondCopy) {
    db->exec("update grupos set caminhoimpressaomesa='\\\\CAIXA\\REDE' where codigo=2");
    // A long order: more than the socket buffers take while the printer does not read.
    for (int i = 1; i <= 30; ++i)
        linha(9, i, 10, "PICANHA NA CHAPA", ",texto_servico", ",'" + std::string(450, 'n') + "'");
    envia(9);
    auto msgs = b->takeMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(msgs[0].find("<b>PRATOS</b>"), std::string::npos) << msgs[0];
    EXPECT_NE(msgs[0].find("2ª via"), std::string::npos) << msgs[0];
    auto pendentes = test::FilaDeTeste::pendentes(*server->context().printQueue);
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_TRUE(pendentes[0].segundaVia);

    rede->readAll();
    test::FilaDeTeste::tentaTodasAgora(*server->context().printQueue);
    EXPECT_TRUE(test::FilaDeTeste::pendentes(*server->context().printQueue).empty());
    ASSERT_TRUE(rede->waitForConnections(2));
    auto conexoes = rede->connections();
    ASSERT_EQ(conexoes.size(), 2u);
    EXPECT_EQ(conexoes[0].size(), 300u);
    auto segunda = printing::decodePrint(conexoes[1]).texts();
    EXPECT_TRUE(contem(segunda, "2ª VIA  *VERIFIQUE SE JÁ FOI PRODUZIDO *"));
    EXPECT_TRUE(contem(segunda, "01     1,000  PICANHA NA CHAPA"));
}

// A printer that answers, before the ticket, that it cannot print: no byte of the ticket left, so
// the waiter hears the printer's own reason, and once it is back the bar gets the original.
TEST_F(Production, APrinterThatReportsAProblemBeforeTheTicketGetsTheOriginalWhenItIsBack) {
    struct Caso {
        const char* nome;
        std::map<int, unsigned char> status;  // DLE EOT 1: bit 3 off line; 2: bit 2 cover, bit 5 paper
        const char* motivo;
    };
    const std::vector<Caso> casos{
        {"paper out", {{1, 0x1a}, {2, 0x32}}, "sem papel"},
        {"cover open", {{1, 0x1a}, {2, 0x16}}, "tampa aberta"},
        {"off line", {{1, 0x1a}, {2, 0x12}, {4, 0x12}}, "desligada ou fora de linha"},
    };
    db->exec("update grupos set caminhoimpressaomesa='\\\\CAIXA\\STATUS' where codigo=1");
    auto& fila = *server->context().printQueue;
    int mesa = 15;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        comStatus->setStatus(c.status);
        const std::size_t antes = comStatus->connections().size();
        b = std::make_unique<test::TestBrowser>(server->port());
        linha(mesa, 1, 1, "COCA-COLA LATA");
        envia(mesa);
        auto msgs = b->takeMessages();
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_NE(msgs[0].find(std::string("<b>BEBIDAS</b>: ") + c.motivo +
                               " — o pedido sai assim que a impressora voltar"),
                  std::string::npos)
            << msgs[0];
        EXPECT_EQ(msgs[0].find("2ª via"), std::string::npos) << msgs[0];
        auto pendentes = test::FilaDeTeste::pendentes(fila);
        ASSERT_EQ(pendentes.size(), 1u);
        EXPECT_FALSE(pendentes[0].segundaVia);

        comStatus->setStatus({{1, 0x12}});
        test::FilaDeTeste::tentaTodasAgora(fila);
        EXPECT_TRUE(test::FilaDeTeste::pendentes(fila).empty());
        // The ticket's connection (the queue's own retry may have asked the printer once more).
        std::vector<std::string> papel;
        for (std::size_t n = antes + 2; papel.empty() && comStatus->waitForConnections(n); ++n) {
            const auto conexoes = comStatus->connections();
            for (std::size_t i = antes; i < conexoes.size(); ++i)
                if (auto t = printing::decodePrint(conexoes[i]).texts();
                    contem(t, "01     1,000  COCA-COLA LATA"))
                    papel = t;
        }
        ASSERT_FALSE(papel.empty());
        EXPECT_FALSE(contem(papel, "2ª VIA  *VERIFIQUE SE JÁ FOI PRODUZIDO *"));
        ++mesa;
    }
}

}  // namespace

// A colleague cancelled the table while this waiter was adding products: "Sair" stamps nothing,
// says the table is gone and goes back to the map.
TEST_F(Production, ASendToATableThatIsGoneStampsNothing) {
    linha(10, 1, 10, "PICANHA NA CHAPA");
    abreGrupos(10);
    db->exec("delete from fecorca where numero=10");
    b->click("fgrupos", "bsairm");
    ASSERT_EQ(b->dialogs().size(), 1u);
    b->answer(true);
    auto msgs = b->takeMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(msgs[0].find(kMesaMudou), std::string::npos) << msgs[0];
    EXPECT_EQ(b->top(), "fmapamesas");
    EXPECT_EQ(db->scalar("select coalesce(ncontrole,0) from orcamento where numero=10"), "0");
    EXPECT_FALSE(imprimiu("COZINHA"));
}
