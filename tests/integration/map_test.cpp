// The table map: state colours, idle times, the grid, the tap rules and the rebuild by the timer.
#include <gtest/gtest.h>

#include "mesa_fixture.h"

using namespace quorvel;
using test::TestBrowser;

namespace {

// Drives the table map through a test browser against the running server and checks what each
// button shows and does. Most tests write the state of the tables straight into the database, open
// the map, and compare captions, enabled flags or the form on top. The rows and the clock have to
// be in place before the map is opened or its timer is ticked, because the tests see new state on
// the buttons only after one of those two. A browser's messages are taken when read, so each check
// covers what came since the previous one.
const char* kLivre = "#339966";
// The leading tab is part of the text the server sends for this and the next three colours;
// captions are compared character by character, so it has to stay.
const char* kOcupada = "\t#0000FF";
const char* kFechamento = "\t#FFD700";
const char* kJunta = "\t#D3D3D3";
const char* kOciosa = "\t#DC143C";

// Builds the whole expected caption: the icon in the given colour, then the ending, which is the
// plain table number or, for a joined table, the small "7=3" markup.
std::string legenda(const std::string& cor, const std::string& fim) {
    return R"(<span style="color: )" + cor + R"(;"><i class="fa fa-cutlery fa-1x"></i><br></span>)" + fim;
}

class TableMap : public test::MesaSuite {
  protected:
    static void SetUpTestSuite() { startSuite("map"); }
    static void TearDownTestSuite() { stopSuite(); }

    std::string legendaDe(int n) { return test::legendaSemTile(b->caption("fmapamesas", botao(n))); }
    bool habilitada(int n) { return b->flag("fmapamesas", botao(n), "enabled"); }
    // Nothing opened, nothing said: the map is still on top as it was.
    void nadaAconteceu() {
        EXPECT_EQ(b->top(), "fmapamesas");
        EXPECT_TRUE(b->takeMessages().empty());
        EXPECT_TRUE(b->dialogs().empty());
    }
};

// The clock stands at 12:00 here and the idle limit is 30 minutes, so each row below is placed on
// one side of 11:30 or in a state that overrides the time.
TEST_F(TableMap, CaptionColourAndTapabilityFollowTheTableState) {
    db->exec("insert into fecorca(numero,hora,mesaaberta) values(2,'11:00:00','SIM')");
    linha(2, 1, "11:50:00");  // 10 minutes ago: occupied
    // Four hours without a new line would be idle on an open table; the closing mark takes
    // precedence over the time.
    db->exec("insert into fecorca(numero,hora,mesaaberta,mesafecha) values(3,'08:00:00','SIM','SIM')");
    linha(3, 1, "08:00:00");  // in closing is never idle
    db->exec("insert into fecorca(numero,hora,mesaaberta) values(4,'10:00:00','SIM')");
    linha(4, 1, "11:00:00");                                                             // an hour ago: idle
    // Without lines the header's hour is used instead: 11:45 is 15 minutes back, so the table is
    // occupied.
    db->exec("insert into fecorca(numero,hora,mesaaberta) values(5,'11:45:00','SIM')");  // no lines yet
    db->exec(
        "insert into fecorca(numero,hora,mesaaberta) values(6,'11:15:00','SIM')");  // no lines for 45 min
    // Joined to table 3, so the button shows both numbers and is disabled, and its old hour
    // doesn't make it idle.
    db->exec("insert into fecorca(numero,hora,mesaaberta,numeromesajunta) values(7,'08:00:00','SIM',3)");
    // Joined and in closing at once: the joined colour wins.
    db->exec(
        "insert into fecorca(numero,hora,mesaaberta,numeromesajunta,mesafecha) "
        "values(8,'08:00:00','SIM',3,'SIM')");
    db->exec("insert into fecorca(numero,hora,mesaaberta) values(9,'09:00:00','SIM')");
    linha(9, 1, "11:59:00");
    linha(9, 2, "10:00:00");  // the last line by number counts, not the latest time
    // An empty mesafecha counts as not closing. The hour also sits exactly on the limit: 11:30
    // plus 30 minutes is 12:00, which is reached but not passed, so the table is still occupied.
    db->exec(
        "insert into fecorca(numero,hora,mesaaberta,mesafecha) values(10,'11:30:00','SIM','')");  // reopened
    abreMapa();
    EXPECT_EQ(b->formCaption("fmapamesas"), "Mapa de Mesas");

    struct Caso {
        int mesa;
        std::string legenda;
        bool habilitada;
    };
    const Caso casos[] = {
        {1, legenda(kLivre, "1"), true},
        {2, legenda(kOcupada, "2"), true},
        {3, legenda(kFechamento, "3"), true},
        {4, legenda(kOciosa, "4"), true},
        {5, legenda(kOcupada, "5"), true},
        {6, legenda(kOciosa, "6"), true},
        {7, legenda(kJunta, R"(<font size="2">7=3</font>)"), false},
        {8, legenda(kJunta, R"(<font size="2">8=3</font>)"), false},
        {9, legenda(kOciosa, "9"), true},
        {10, legenda(kOcupada, "10"), true},
        {20, legenda(kLivre, "20"), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE("mesa " + std::to_string(c.mesa));
        EXPECT_EQ(legendaDe(c.mesa), c.legenda);
        EXPECT_EQ(habilitada(c.mesa), c.habilitada);
    }
    // One button per table, those without any row in fecorca included.
    EXPECT_EQ(b->children("fmapamesas", "UnimScrollBox1").size(), 20u);
    EXPECT_TRUE(b->takeMessages().empty());
}

// Covers midnight and the exact second at which a table turns idle.
TEST_F(TableMap, IdleComparesTimesOfDayOnly) {
    db->exec("insert into fecorca(numero,hora,mesaaberta) values(1,'23:40:00','SIM')");
    linha(1, 1, "23:50:00");
    db->exec("insert into fecorca(numero,hora,mesaaberta) values(2,'11:00:00','SIM')");  // no lines
    clock->set(0, 10, 0, {2024, 5, 11});
    abreMapa();
    // 23:50 + 30 minutes is no time of day before 00:10.
    EXPECT_EQ(legendaDe(1), legenda(kOcupada, "1"));
    // 11:00 plus 30 minutes gives 11:30, which is later in the day than 00:10, so the table isn't
    // idle although its hour can only belong to an earlier day.
    EXPECT_EQ(legendaDe(2), legenda(kOcupada, "2"));

    // The header's own time counts while it has no lines; the timer picks up the passing time.
    clock->set(11, 30);
    // At 11:30:00 the limit is just reached, and the comparison is strict; one second later the
    // same tick turns the table idle.
    b->tick("fmapamesas", "timer");
    EXPECT_EQ(legendaDe(2), legenda(kOcupada, "2"));
    clock->set(11, 30, 1);
    b->tick("fmapamesas", "timer");
    EXPECT_EQ(legendaDe(2), legenda(kOciosa, "2"));
}

TEST_F(TableMap, WithALimitOfZeroEveryOccupiedTableIsIdleOnceTimePassed) {
    db->exec("update param2 set temposemconsumo=0 where codigo=1");
    db->exec("insert into fecorca(numero,hora,mesaaberta) values(1,'11:00:00','SIM')");
    // The line carries the very time of the clock, so with a limit of zero the table is still
    // occupied until the clock moves on by a second.
    linha(1, 1, "12:00:00");
    // Closing and joined tables keep their own colours whatever the limit is.
    db->exec("insert into fecorca(numero,hora,mesaaberta,mesafecha) values(2,'08:00:00','SIM','SIM')");
    db->exec("insert into fecorca(numero,hora,mesaaberta,numeromesajunta) values(3,'08:00:00','SIM',1)");
    abreMapa();
    EXPECT_EQ(legendaDe(1), legenda(kOcupada, "1"));
    clock->set(12, 0, 1);
    b->tick("fmapamesas", "timer");
    EXPECT_EQ(legendaDe(1), legenda(kOciosa, "1"));
    EXPECT_EQ(legendaDe(2), legenda(kFechamento, "2"));
    EXPECT_EQ(legendaDe(3), legenda(kJunta, R"(<font size="2">3=1</font>)"));
}

// The step is a fifth of the screen width, rounded down, and the button is 15 pixels narrower: 412
// / 5 gives 82, and 82 - 15 gives 67.
TEST_F(TableMap, FiveButtonsPerRowSizedByTheScreenWidth) {
    struct Tela {
        int largura;
        int passo;
        int botao;
    };
    for (Tela t : {Tela{360, 72, 57}, Tela{412, 82, 67}}) {
        SCOPED_TRACE("tela " + std::to_string(t.largura));
        // The width is given when the browser is created, so each screen size needs a browser of
        // its own.
        TestBrowser tb(server->port(), t.largura);
        abreMapa(tb);
        for (int n = 1; n <= 20; ++n) {
            SCOPED_TRACE("mesa " + std::to_string(n));
            // Table numbers start at 1, hence n - 1. At 360 pixels table 7 has column 1 and row 1,
            // so left is 8 + 72 = 80 and top is 10 + 60 = 70.
            EXPECT_EQ(tb.number("fmapamesas", botao(n), "left"), 8 + t.passo * ((n - 1) % 5));
            EXPECT_EQ(tb.number("fmapamesas", botao(n), "top"), 10 + 60 * ((n - 1) / 5));
            EXPECT_EQ(tb.number("fmapamesas", botao(n), "width"), t.botao);
            EXPECT_EQ(tb.number("fmapamesas", botao(n), "height"), 50);
        }
    }
    // The worked figures: lefts 8, 80, 152, 224, 296 at 360 pixels; table 6 opens the second row.
    abreMapa();
    EXPECT_EQ(b->number("fmapamesas", botao(5), "left"), 296);
    EXPECT_EQ(b->number("fmapamesas", botao(6), "left"), 8);
    EXPECT_EQ(b->number("fmapamesas", botao(6), "top"), 70);
    EXPECT_EQ(b->children("fmapamesas", "UnimScrollBox1").front(), "teste1");
}

TEST_F(TableMap, NoTablesMakeAnEmptyMap) {
    db->exec("update param2 set numerodemesas=0 where codigo=1");
    abreMapa();
    EXPECT_TRUE(b->children("fmapamesas", "UnimScrollBox1").empty());
    EXPECT_TRUE(b->takeMessages().empty());
    // The rebuild by the timer has to cope with zero tables as well as the opening does.
    b->tick("fmapamesas", "timer");
    EXPECT_TRUE(b->children("fmapamesas", "UnimScrollBox1").empty());
}

TEST_F(TableMap, ATableCountThatIsNoNumberIsReportedAndTheSessionGoesOn) {
    // An operator without a parameter row: the table count and the idle limit are empty texts.
    db->exec("update or insert into param(codigo,usuario,senha) values(20,'SEMPARAM','x') matching(codigo)");
    test::signIn(*b, *db, {"SEMPARAM", "x", "1234"});
    b->click("fmain", "bmapamesas");
    EXPECT_EQ(b->top(), "fmapamesas");
    // The opening wraps the error in its own heading, with the parts separated by carriage returns
    // and the quotes escaped as HTML; the tick below reports the bare conversion message.
    EXPECT_EQ(b->takeMessages(),
              std::vector<std::string>{
                  "Erro ao carregar tela mapa de mesas\rEConvertError\r&#39;&#39; is not a valid "
                  "integer value"});
    EXPECT_TRUE(b->children("fmapamesas", "UnimScrollBox1").empty());

    // Each tick fails the same way; the platform reports it and the session goes on.
    b->tick("fmapamesas", "timer");
    EXPECT_EQ(b->takeMessages(), std::vector<std::string>{"&#39;&#39; is not a valid integer value"});
    b->click("fmapamesas", "bvolta");
    EXPECT_EQ(b->top(), "fmain");
    EXPECT_FALSE(b->ended());
}

TEST_F(TableMap, TapOpensTheContentsOrFirstTheCustomer) {
    struct Caso {
        const char* mesaac27;
        bool ocupada;
        const char* abre;  // form on top afterwards
    };
    const Caso casos[] = {
        {"true", false, "fcliente"},                            // a free table asks for the customer first
        {"true", true, "fmesa"},     {"TRUE", false, "fmesa"},  // only exactly "true" asks
        {"false", false, "fmesa"},   {"false", true, "fmesa"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.mesaac27) + (c.ocupada ? " ocupada" : " livre"));
        // gtest runs SetUp once before the body; it is repeated here because each case needs a
        // fresh start, without the row of table 12 or the session left by the case before.
        SetUp();
        db->exec(std::string("update param3 set mesaac27='") + c.mesaac27 + "' where codigo=1");
        if (c.ocupada) db->exec("insert into fecorca(numero,hora,mesaaberta) values(12,'11:50:00','SIM')");
        abreMapa();
        b->click("fmapamesas", botao(12));
        EXPECT_EQ(b->top(), c.abre);
        EXPECT_TRUE(b->takeMessages().empty());
        // The caption is checked just where the contents opened; the customer form comes up in its
        // place in the first case.
        if (b->top() == "fmesa") {
            EXPECT_EQ(b->formCaption("fmesa"), "Mesa 12");
        }
    }
}

// The session first visits the tab map, then opens a table; the table must not be recorded as a
// tab.
TEST_F(TableMap, ATapLeavesTabMode) {
    test::signIn(*b, *db);
    b->click("fmain", "bcomandas");  // the session works on tabs now
    ASSERT_EQ(b->top(), "fmapacomandas");
    b->click("fmapacomandas", "bvolta");
    b->click("fmain", "bmapamesas");
    b->click("fmapamesas", botao(5));
    b->click("fmesa", "bconfirma");
    ASSERT_EQ(b->top(), "ffuncoesmesa");
    EXPECT_EQ(b->formCaption("ffuncoesmesa"), "Mesa 5");
    // coalesce makes a null column readable as the text "null", which tells it apart from a column
    // holding an empty text.
    EXPECT_EQ(db->scalar("select coalesce(comanda,'null') from fecorca where numero=5"), "null");
}

TEST_F(TableMap, ATickSendsOnlyWhatChanged) {
    abreMapa();
    b->tick("fmapamesas", "timer");
    EXPECT_TRUE(b->lastOps().empty());  // nothing changed, nothing sent

    // Another waiter opens table 5.
    TestBrowser outro(server->port());
    abreMapa(outro);
    outro.click("fmapamesas", botao(5));
    outro.click("fmesa", "bconfirma");
    ASSERT_EQ(outro.top(), "ffuncoesmesa");

    b->tick("fmapamesas", "timer");
    ASSERT_EQ(b->lastOps().size(), 1u);
    const auto& op = b->lastOps()[0].as_object();
    EXPECT_EQ(op.at("op").as_string(), "set");
    EXPECT_EQ(op.at("name").as_string(), "teste5");
    EXPECT_EQ(op.at("props").as_object().size(), 2u);  // the caption and the tile's colours
    EXPECT_EQ(legendaDe(5), legenda(kOcupada, "5"));
}

// The tile: its colours and word by state, the minutes since the last line (by date and time) and
// the count of lines not sent yet, all from the shared view's one read.
TEST_F(TableMap, TilesCarryTheStateTheMinutesAndTheUnsentLines) {
    auto linhaEm = [&](int mesa, int seq, const char* data, const char* hora, const char* ncontrole) {
        db->exec(
            "insert into orcamento(numero,sequencia,codigo_produto,descricao,unidade,preco_venda,quantidade,"
            "totalitem,data,hora,vendedor,ncontrole) values(" +
            std::to_string(mesa) + "," + std::to_string(seq) + ",1,'SUCO','UN',8,1,8,'" + data + "','" +
            hora + "',1," + ncontrole + ")");
    };
    clock->set(0, 10, 0, {2024, 5, 11});
    // 2: two unsent lines (null and 0) and a sent one; the last by number was at 00:02.
    db->exec("insert into fecorca(numero,data,hora,mesaaberta) values(2,'2024-05-10','22:00:00','SIM')");
    linhaEm(2, 1, "2024-05-10", "22:00:00", "null");
    linhaEm(2, 2, "2024-05-10", "23:00:00", "31");
    linhaEm(2, 3, "2024-05-11", "00:02:00", "0");
    // 3: everything sent, last line yesterday at 23:50: 20 minutes, across midnight.
    db->exec("insert into fecorca(numero,data,hora,mesaaberta) values(3,'2024-05-10','23:00:00','SIM')");
    linhaEm(3, 1, "2024-05-10", "23:50:00", "31");
    // 4: no lines, opened yesterday at 22:45: the header's own date and time count (1h25).
    db->exec("insert into fecorca(numero,data,hora,mesaaberta) values(4,'2024-05-10','22:45:00','SIM')");
    // 5: in closing; 6: joined into 5 (no minutes); 7: idle by time of day, with a header without date.
    db->exec(
        "insert into fecorca(numero,data,hora,mesaaberta,mesafecha) "
        "values(5,'2024-05-11','00:05:00','SIM','SIM')");
    db->exec(
        "insert into fecorca(numero,data,hora,mesaaberta,numeromesajunta) "
        "values(6,'2024-05-11','00:05:00','SIM',5)");
    linhaEm(6, 1, "2024-05-11", "00:06:00", "null");
    db->exec("insert into fecorca(numero,hora,mesaaberta) values(7,'23:00:00','SIM')");
    db->exec("update param2 set temposemconsumo=0 where codigo=1");
    abreMapa();

    struct Caso {
        int mesa;
        const char* classe;
        const char* extras;  // what the tile adds after the table's own caption
        bool habilitada;
    };
    const Caso casos[] = {
        {1, "MesaLivre", "", true},
        {2, "MesaOciosa",
         R"(<span class="q-tile-tempo">8 min</span><span class="q-tile-naoenviado" title="itens não enviados">2</span>)",
         true},
        {3, "MesaOcupada", R"(<span class="q-tile-tempo">20 min</span>)", true},
        {4, "MesaOcupada", R"(<span class="q-tile-tempo">1h25</span>)", true},
        {5, "MesaFechamento", R"(<span class="q-tile-tempo">5 min</span>)", true},
        {6, "MesaJunta", R"(<span class="q-tile-naoenviado" title="itens não enviados">1</span>)", false},
        {7, "MesaOcupada", R"(<span class="q-tile-tempo">1h10</span>)", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE("mesa " + std::to_string(c.mesa));
        const std::string legenda = b->caption("fmapamesas", botao(c.mesa));
        EXPECT_EQ(legenda.substr(test::legendaSemTile(legenda).size()), c.extras);
        EXPECT_EQ(b->text("fmapamesas", botao(c.mesa), "styleClass"), c.classe);
        EXPECT_EQ(habilitada(c.mesa), c.habilitada);
    }

    // The minutes move with the clock alone: a tick redraws them without asking the database.
    clock->set(1, 15, 0, {2024, 5, 11});
    b->tick("fmapamesas", "timer");
    EXPECT_NE(b->caption("fmapamesas", botao(3)).find(R"(<span class="q-tile-tempo">1h25</span>)"),
              std::string::npos);
}

TEST_F(TableMap, TheTimerRebuildsAlsoUnderOtherScreens) {
    abreMapa();
    b->click("fmapamesas", botao(5));
    ASSERT_EQ(b->top(), "fmesa");
    db->exec("insert into fecorca(numero,hora,mesaaberta) values(6,'11:50:00','SIM')");
    // The tick is addressed to the map while the contents form is on top; the button must change
    // without the map coming forward.
    b->tick("fmapamesas", "timer");
    EXPECT_EQ(legendaDe(6), legenda(kOcupada, "6"));
    EXPECT_EQ(b->top(), "fmesa");
    // The tap that opened the contents waits under them; its button was rebuilt meanwhile.
    b->click("fmesa", "bsairm");
    EXPECT_EQ(b->top(), "fmapamesas");
    b->click("fmapamesas", botao(6));
    EXPECT_EQ(b->formCaption("fmesa"), "Mesa 6");
}

TEST_F(TableMap, TapsOnJoinedMissingOrForgedButtonsDoNothing) {
    db->exec("insert into fecorca(numero,hora,mesaaberta,numeromesajunta) values(7,'11:50:00','SIM',3)");
    abreMapa();
    b->click("fmapamesas", botao(7));  // joined: disabled
    nadaAconteceu();
    // Numbers just outside 1 to 20, names with no number, a trailing letter or a minus sign, and a
    // real component that is no table button.
    for (const char* nome : {"teste21", "teste0", "teste", "teste5x", "teste-1", "UnimScrollBox1"}) {
        SCOPED_TRACE(nome);
        b->click("fmapamesas", nome);
        nadaAconteceu();
    }
    // Once the map is closed its buttons take no taps either.
    b->click("fmapamesas", "bvolta");
    ASSERT_EQ(b->top(), "fmain");
    b->click("fmapamesas", botao(5));
    EXPECT_EQ(b->top(), "fmain");
    EXPECT_TRUE(b->takeMessages().empty());
    // The one row is the joined table inserted at the start, so no tap has opened a table.
    EXPECT_EQ(db->scalar("select count(*) from fecorca"), "1");
}

TEST_F(TableMap, VoltarRefreshesTheMenuCounters) {
    abreMapa();
    // The badge reads occupied tables over all tables, here none of 20.
    EXPECT_EQ(b->text("fmain", "bmapamesas", "badge"), "0 / 20");
    b->click("fmapamesas", botao(5));
    // Confirming is what opens table 5; leaving the functions screen afterwards keeps it open, so
    // the menu counts 1 of 20 once the map is left.
    b->click("fmesa", "bconfirma");
    b->click("ffuncoesmesa", "bsairm");
    ASSERT_EQ(b->top(), "fmapamesas");
    b->click("fmapamesas", "bvolta");
    EXPECT_EQ(b->top(), "fmain");
    EXPECT_EQ(b->text("fmain", "bmapamesas", "badge"), "1 / 20");
}

}  // namespace
