// The main menu: counters, parameters into the session, the clean-up of numberless headers.
#include <gtest/gtest.h>

#include "screens.h"
#include "test_server.h"

using namespace quorvel;
using test::TestBrowser;

namespace {

// Each test gets its own database, server and browser, built in that order because the server is
// given the database and the browser needs the server's port.
class MainMenu : public ::testing::Test {
  protected:
    void SetUp() override {
        db = std::make_unique<test::FreshDatabase>("menu");
        server = std::make_unique<test::TestServer>(*db);
        b = std::make_unique<TestBrowser>(server->port());
    }
    // Taken down in the reverse order: the server still refers to the database it was built on, so
    // it has to go first.
    void TearDown() override {
        b.reset();
        server.reset();
        db.reset();
    }
    std::unique_ptr<test::FreshDatabase> db;
    std::unique_ptr<test::TestServer> server;
    std::unique_ptr<TestBrowser> b;
};

TEST_F(MainMenu, BadgesCountOpenTabsAndOpenTables) {
    // Three open tables, two tabs (one in closing), a table opened by the chooser (no mesaaberta).
    db->exec("insert into fecorca(numero,mesaaberta) values(1,'SIM')");
    db->exec("insert into fecorca(numero,mesaaberta,numeromesajunta) values(2,'SIM',1)");
    db->exec("insert into fecorca(numero,mesaaberta,mesafecha) values(3,'SIM','SIM')");
    db->exec("insert into fecorca(numero,mesaaberta,comanda) values(100,'SIM','SIM')");
    db->exec("insert into fecorca(numero,mesaaberta,comanda,mesafecha) values(101,'SIM','SIM','SIM')");
    db->exec("insert into fecorca(numero) values(4)");
    test::signIn(*b, *db);
    ASSERT_EQ(b->top(), "fmain");
    EXPECT_EQ(b->formCaption("fmain"), "Comanda Eletrônica");
    EXPECT_EQ(b->text("fmain", "bcomandas", "badge"), "2");
    // Tables 1, 2 and 3 count, although 2 is joined to 1 and 3 is in closing. 100 and 101 are tabs
    // and 4 lacks mesaaberta, so the badge is 3 of the operator's 20 tables.
    EXPECT_EQ(b->text("fmain", "bmapamesas", "badge"), "3 / 20");
    EXPECT_EQ(b->text("fmain", "bcomandas", "styleClass"), "BotaoEscuro");
    EXPECT_EQ(b->text("fmain", "bmapamesas", "styleClass"), "BotaoAzul");
    EXPECT_EQ(b->text("fmain", "bsairm", "styleClass"), "BotaoVermelho");
}

TEST_F(MainMenu, HeadersWithoutANumberDisappear) {
    db->exec("insert into fecorca(numero,mesaaberta) values(0,'SIM')");
    db->exec("insert into fecorca(numero,mesaaberta) values(null,'SIM')");
    db->exec("insert into fecorca(numero,mesaaberta) values(5,'SIM')");
    test::signIn(*b, *db);
    // Signing in is the only step between the inserts and this count, so reaching the menu deletes
    // both the 0 and the null header and keeps 5.
    EXPECT_EQ(db->scalar("select count(*) from fecorca"), "1");
    EXPECT_EQ(b->text("fmain", "bmapamesas", "badge"), "1 / 20");
}

TEST_F(MainMenu, AnOperatorWithoutParametersSeesEmptyCounts) {
    db->exec("insert into param(codigo,usuario,senha) values(20,'SEMPARAM','x')");
    test::signIn(*b, *db, {"SEMPARAM", "x", "1234"});
    ASSERT_EQ(b->top(), "fmain");
    // Only a param row was added for this operator, so the part after the slash stays blank
    // instead of showing 0.
    EXPECT_EQ(b->text("fmain", "bmapamesas", "badge"), "0 / ");
}

TEST_F(MainMenu, SairEndsTheSession) {
    test::signIn(*b, *db);
    b->click("fmain", "bsairm");
    EXPECT_TRUE(b->ended());
    // The event is posted directly because the menu is gone; the ended session answers 410 Gone.
    EXPECT_EQ(b->sendEvent(json::object{{"form", "fmain"}, {"control", "bsairm"}, {"event", "click"}}), 410);
}

}  // namespace
