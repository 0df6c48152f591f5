// The table functions menu as the table contents open it: captions in table mode, closing the
// table, leaving; the map underneath follows.
#include <gtest/gtest.h>

#include "mesa_fixture.h"
#include "session/tgeral.h"

using namespace quorvel;
using test::TestBrowser;

namespace {

class TableFunctions : public test::MesaSuite {
  protected:
    static void SetUpTestSuite() { startSuite("funcoes"); }
    static void TearDownTestSuite() { stopSuite(); }

    // Map, table `n`, "Confirmar Mesa": the menu is on top.
    void abreFuncoes(int n) {
        abreMapa();
        b->click("fmapamesas", botao(n));
        b->click("fmesa", "bconfirma");
        ASSERT_EQ(b->top(), "ffuncoesmesa");
    }
    std::string legendaNoMapa(int n) { return test::legendaSemTile(b->caption("fmapamesas", botao(n))); }
};

TEST_F(TableFunctions, TableModeCaptions) {
    abreFuncoes(5);
    EXPECT_EQ(b->formCaption("ffuncoesmesa"), "Mesa 5");
    EXPECT_EQ(b->caption("ffuncoesmesa", "bcancelamesa"),
              R"(<i class="fa fa-ban fa-2x "></i><br> Cancelar<br>Mesa )");
    EXPECT_EQ(b->caption("ffuncoesmesa", "bfecharmesa"),
              R"(<i class="fa fa-check-square-o fa-2x "></i><br> Fechar<br>Mesa )");
    for (const char* botao : {"btrocamesa", "bjuntarmesa", "bliberar", "bnovoorcamentom", "bcancelamesa"}) {
        SCOPED_TRACE(botao);
        EXPECT_TRUE(b->flag("ffuncoesmesa", botao, "enabled"));
    }
}

TEST_F(TableFunctions, TabModeCaptionsAndTheButtonsATabCannotUse) {
    abreMapa();
    b->click("fmapamesas", botao(5));
    // The session works on tab 5 from here, as when the tab map opened it.
    auto session = server->server().sessions().find(b->sid());
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->call([s = session.get()] { Tgeral::of(*s).trabalhaComComandas(); }));
    b->click("fmesa", "bconfirma");
    ASSERT_EQ(b->top(), "ffuncoesmesa");
    EXPECT_EQ(b->formCaption("ffuncoesmesa"), "Comanda 5");
    EXPECT_EQ(b->caption("ffuncoesmesa", "bcancelamesa"),
              R"(<i class="fa fa-ban fa-2x "></i><br> Cancelar<br>Comanda)");
    EXPECT_EQ(b->caption("ffuncoesmesa", "bfecharmesa"),
              R"(<i class="fa fa-check-square-o fa-2x "></i><br> Fechar<br>Comanda )");
    for (const char* botao : {"btrocamesa", "bjuntarmesa", "bliberar"}) {
        SCOPED_TRACE(botao);
        EXPECT_FALSE(b->flag("ffuncoesmesa", botao, "enabled"));
        b->click("ffuncoesmesa", botao);  // dropped by the server
        EXPECT_EQ(b->top(), "ffuncoesmesa");
        EXPECT_TRUE(b->takeMessages().empty());
    }
    for (const char* botao : {"bnovoorcamentom", "bcancelamesa", "bfecharmesa", "brelatoriosm"})
        EXPECT_TRUE(b->flag("ffuncoesmesa", botao, "enabled")) << botao;
    // The header was written as a tab's.
    EXPECT_EQ(db->scalar("select comanda from fecorca where numero=5"), "SIM");
}

TEST_F(TableFunctions, FecharMesaPutsTheTableIntoClosingAndTheMapShowsIt) {
    abreFuncoes(5);
    // The map underneath was rebuilt when the contents closed: table 5 is occupied now.
    EXPECT_NE(legendaNoMapa(5).find("\t#0000FF"), std::string::npos);
    b->click("ffuncoesmesa", "bfecharmesa");
    EXPECT_EQ(b->top(), "fmapamesas");
    EXPECT_EQ(db->scalar("select mesafecha from fecorca where numero=5"), "SIM");
    // Rebuilt when the menu closed, without waiting for the timer.
    EXPECT_NE(legendaNoMapa(5).find("\t#FFD700"), std::string::npos);
    EXPECT_TRUE(b->takeMessages().empty());

    // Closing a table in closing once more: the question, yes, and the same update again.
    b->click("fmapamesas", botao(5));
    b->click("fmesa", "bconfirma");
    b->answer(true);
    ASSERT_EQ(b->top(), "ffuncoesmesa");
    // The reopening reaches the map underneath as soon as the tables' view has it (a change is
    // drawn without waiting for the timer), at the latest with the timer's tick.
    b->tick("fmapamesas", "timer");
    EXPECT_NE(legendaNoMapa(5).find("\t#0000FF"), std::string::npos);
    b->click("ffuncoesmesa", "bfecharmesa");
    EXPECT_EQ(b->top(), "fmapamesas");
    EXPECT_EQ(db->scalar("select mesafecha from fecorca where numero=5"), "SIM");
    EXPECT_NE(legendaNoMapa(5).find("\t#FFD700"), std::string::npos);
}

TEST_F(TableFunctions, SairLeavesTheTableOpen) {
    abreFuncoes(5);
    // Another waiter closes table 6 meanwhile: leaving the menu shows that too.
    db->exec("insert into fecorca(numero,hora,mesaaberta,mesafecha) values(6,'11:50:00','SIM','SIM')");
    b->click("ffuncoesmesa", "bsairm");
    EXPECT_EQ(b->top(), "fmapamesas");
    EXPECT_EQ(db->scalar("select coalesce(mesafecha,'null') from fecorca where numero=5"), "null");
    EXPECT_NE(legendaNoMapa(5).find("\t#0000FF"), std::string::npos);
    EXPECT_NE(legendaNoMapa(6).find("\t#FFD700"), std::string::npos);
}

}  // namespace
