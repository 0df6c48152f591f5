// Cancelling a table from the table functions menu: permission, question, cancellation ticket,
// deletion of the table with the tables joined into it, and the report of what happened.
#include "fila_de_teste.h"
#include "ordering_fixture.h"

using namespace quorvel;

namespace {

class Cancel : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() { startSuite("cancel"); }
    static void TearDownTestSuite() { stopSuite(); }

    void cancela(bool sim) {
        b->click("ffuncoesmesa", "bcancelamesa");
        ASSERT_EQ(b->dialogs().size(), 1u);
        EXPECT_EQ(b->dialogs()[0].html, "Deseja realmente Cancelar esta mesa?");
        b->answer(sim);
    }
    std::string conta(const std::string& sql) { return db->scalar("select count(*) from " + sql); }
};

TEST_F(Cancel, OnlyWithPermission) {
    for (const char* flag : {"false", "", "SIM"}) {
        db->exec(std::string("update param2 set mesaac07='") + flag + "' where codigo=1");
        b = std::make_unique<test::TestBrowser>(server->port());
        abreMesa(2);
        b->click("ffuncoesmesa", "bcancelamesa");
        EXPECT_EQ(b->takeMessages(), std::vector<std::string>{"Você não possui permissão para cancelar"})
            << flag;
        EXPECT_TRUE(b->dialogs().empty());
        EXPECT_EQ(b->top(), "ffuncoesmesa");
    }
    EXPECT_EQ(conta("fecorca where numero=2"), "1");
}

TEST_F(Cancel, AnsweringNoChangesNothing) {
    db->exec("update param2 set mesaac07='True' where codigo=1");
    linha(3, 1, 10, "PICANHA NA CHAPA");
    abreMesa(3);
    cancela(false);
    EXPECT_EQ(b->top(), "ffuncoesmesa");
    EXPECT_EQ(conta("fecorca where numero=3"), "1");
    EXPECT_EQ(db->scalar("select coalesce(ncontrole,0) from orcamento where numero=3"), "0");
    EXPECT_FALSE(imprimiu("COZINHA"));
}

TEST_F(Cancel, ATableWithTwoJoinedTablesGoesAwayWholeAfterItsTicket) {
    // Tables 7 and 8 were joined into 3: their headers point to it and their lines moved there.
    db->exec("insert into fecorca(numero,mesaaberta,numeromesajunta) values(7,'SIM',3)");
    db->exec("insert into fecorca(numero,mesaaberta,numeromesajunta) values(8,'SIM',3)");
    db->exec("insert into fecorca(numero,mesaaberta) values(9,'SIM')");               // another table stays
    linha(3, 1, 10, "PICANHA NA CHAPA", ",ncontrole,imprimiuproducao", ",50,'SIM'");  // sent before
    linha(3, 2, 13, "FEIJOADA COMPLETA", ",produziu", ",'SIM'");                      // ready
    linha(3, 3, 1, "COCA-COLA LATA");                                                 // not sent yet
    linha(9, 1, 1, "COCA-COLA LATA");
    abreMesa(3);
    cancela(true);

    EXPECT_EQ(b->takeMessages(), std::vector<std::string>{"Cancelada com sucesso"});
    EXPECT_EQ(b->top(), "fmapamesas");
    EXPECT_EQ(conta("fecorca where numero in (3,7,8)"), "0");
    EXPECT_EQ(conta("orcamento where numero=3"), "0");
    EXPECT_EQ(conta("fecorca where numero=9"), "1");
    EXPECT_EQ(conta("orcamento where numero=9"), "1");

    // The ticket lists every line not produced, sent or not, under the cancellation banner.
    auto cozinha = linhas("COZINHA");
    EXPECT_TRUE(contem(cozinha, "=====  C A N C E L A M E N T O  ========"));
    EXPECT_TRUE(contem(cozinha, "MESA: 3     1 - MARIA APARECIDA"));
    EXPECT_TRUE(contem(cozinha, "01     1,000  PICANHA NA CHAPA"));
    EXPECT_FALSE(contem(cozinha, "02     1,000  FEIJOADA COMPLETA"));
    EXPECT_FALSE(contem(cozinha, "PEDIDO: 50"));
    EXPECT_EQ(cozinha.back(), ".");
    auto bar = linhas("BAR");
    EXPECT_TRUE(contem(bar, "03     1,000  COCA-COLA LATA"));
    EXPECT_EQ(bar.back(), ".");
}

TEST_F(Cancel, ATableWhoseLinesAreAllProducedPrintsNothing) {
    linha(4, 1, 10, "PICANHA NA CHAPA", ",produziu,ncontrole", ",'SIM',3");
    abreMesa(4);
    cancela(true);
    EXPECT_EQ(b->takeMessages(), std::vector<std::string>{"Cancelada com sucesso"});
    EXPECT_FALSE(imprimiu("COZINHA"));
    EXPECT_EQ(conta("fecorca where numero=4"), "0");
    EXPECT_EQ(conta("orcamento where numero=4"), "0");
    EXPECT_EQ(b->top(), "fmapamesas");
    // The hidden groups form is gone: adding products starts from a fresh one.
    b->click("fmapamesas", "teste4");
    b->click("fmesa", "bconfirma");
    b->click("ffuncoesmesa", "bnovoorcamentom");
    EXPECT_EQ(b->top(), "fgrupos");
    EXPECT_EQ(b->items("fgrupos", "grade").size(), 4u);
}

// Lines and headers go in one transaction: a refusal of either delete leaves the whole table,
// never a free number still holding lines, and is not reported as success.
TEST_F(Cancel, AFailedDeleteLeavesTheWholeTable) {
    db->exec("create exception e_bloqueado 'linhas bloqueadas'");
    for (const char* tabela : {"orcamento", "fecorca"}) {
        SCOPED_TRACE(tabela);
        db->exec("delete from orcamento");
        db->exec("delete from fecorca");
        gatilho(std::string("create trigger t_bloqueia for ") + tabela +
                " before delete as begin if (old.numero = 5) then exception e_bloqueado; end");
        linha(5, 1, 10, "PICANHA NA CHAPA");
        b = std::make_unique<test::TestBrowser>(server->port());
        abreMesa(5);
        cancela(true);
        auto msgs = b->takeMessages();
        gatilho("drop trigger t_bloqueia");
        ASSERT_EQ(msgs.size(), 2u) << ::testing::PrintToString(msgs);
        EXPECT_EQ(msgs[0].rfind("Erro ao cancelar \r", 0), 0u) << msgs[0];
        EXPECT_NE(msgs[0].find("linhas bloqueadas"), std::string::npos);
        EXPECT_EQ(msgs[1],
                  "<center>Cancelamento não concluído: a mesa 5 continua aberta, e nenhum cancelamento foi "
                  "impresso.</center>");
        EXPECT_EQ(conta("orcamento where numero=5"), "1");
        EXPECT_EQ(conta("fecorca where numero=5"), "1");
    }
    db->exec("drop exception e_bloqueado");
}

// A kitchen printer that is off does not lose the cancellation ticket: the table goes, the waiter
// is told, and the ticket waits in the print queue until the printer is back.
TEST_F(Cancel, ACancellationTicketWaitsForItsPrinter) {
    db->exec("update param2 set mesaac07='TRUE' where codigo=1");
    db->exec("update grupos set caminhoimpressaomesa='\\\\CAIXA\\MORTA' where codigo=2");
    linha(5, 1, 10, "PICANHA NA CHAPA", ",ncontrole,imprimiuproducao", ",50,'SIM'");
    abreMesa(5);
    cancela(true);
    auto msgs = b->takeMessages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_NE(msgs[0].find("<b>PRATOS</b>"), std::string::npos) << msgs[0];
    EXPECT_EQ(msgs[1], "Cancelada com sucesso");
    EXPECT_EQ(conta("fecorca where numero=5"), "0");
    ASSERT_EQ(test::FilaDeTeste::pendentes(*server->context().printQueue).size(), 1u);
    std::filesystem::create_directories(pasta / "desligada");
    test::FilaDeTeste::tentaTodasAgora(*server->context().printQueue);
    EXPECT_TRUE(test::FilaDeTeste::pendentes(*server->context().printQueue).empty());
    auto t = printing::decodePrintFile(pasta / "desligada" / "morta.prn").texts();
    EXPECT_TRUE(contem(t, "=====  C A N C E L A M E N T O  ========"));
    EXPECT_TRUE(contem(t, "01     1,000  PICANHA NA CHAPA"));
}

}  // namespace
