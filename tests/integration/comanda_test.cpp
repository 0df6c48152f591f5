// Tabs: the tab map, the chooser with the table prompt, the tab header, reopening, and the
// customer identification in front of a new tab or a free table.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>

#include "ordering_fixture.h"
#include "platform/db/transaction.h"

using namespace quorvel;

namespace {

// Each test arranges rows through db, drives the browser b through screens, and then checks the
// top screen, the messages taken and the rows left behind. abreComandas gets from sign-in to the
// tab map, confirma goes on from the map or the chooser, and the remaining helpers build expected
// values or read state. Opening rules come from columns of param2 and param3, which a test updates
// directly in the database.
class Comandas : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() {
        startSuite("comandas");
        // A header the database refuses for a reason other than the unique number.
        db->exec("create exception ex_recusa 'recusado'");
        // The exception has to exist before this trigger, whose body names it. The trigger stays
        // in place for the whole suite but refuses only number 4321, so the other tests can insert
        // their headers freely.
        gatilho(
            "create trigger tr_recusa for fecorca before insert as begin if (new.numero = 4321) then "
            "exception ex_recusa; end");
    }
    static void TearDownTestSuite() { stopSuite(); }

    void SetUp() override {
        OrderingSuite::SetUp();
        // These defaults come after the base SetUp: tab numbers start at 100 and a new tab asks
        // for no table. A test that needs other values must update them after SetUp has run, also
        // when it calls SetUp again itself.
        db->exec("update param2 set numeracaoiniciocomanda=100 where codigo=1");
        db->exec("update param3 set mesaac32='false' where codigo=1");
    }

    // Sign-in and "Comanda": the tab map on top.
    void abreComandas() {
        // A failing ASSERT in a helper leaves the helper, not the test that called it. After a
        // failed sign-in the test therefore goes on, and the first reported failure is the one to
        // look at.
        test::signIn(*b, *db);
        ASSERT_EQ(b->top(), "fmain");
        b->click("fmain", "bcomandas");
        ASSERT_EQ(b->top(), "fmapacomandas");
    }
    // From the tab map: the new-tab button, `numero` typed and confirmed.
    void confirma(const std::string& numero) {
        // A refused number leaves the chooser on top, so the new-tab button is clicked only when
        // the map is showing. That lets a test confirm several numbers in a row. With mesaac27 set
        // to 'true' the button leads to the customer screen instead, so such a test must pick the
        // customer before calling this. The screen after the confirmation is left for the caller
        // to check.
        if (b->top() == "fmapacomandas") b->click("fmapacomandas", "teste");
        ASSERT_EQ(b->top(), "fescolhemesa");
        b->type("fescolhemesa", "tnumeromesa", numero);
        b->click("fescolhemesa", "bconfirma");
    }
    // Returns once another attachment runs a locking select (waits on a row lock), or once
    // `terminou` says the waiter's request ended without one.
    void esperaTravaDeOutro(const std::atomic<bool>& terminou) {
        // The wait is bounded: 3000 rounds with a pause of 10 ms make about 30 seconds plus the
        // time of the queries. Running out of rounds raises no failure here; the caller's
        // expectations have to show it.
        for (int i = 0; i < 3000 && !terminou; ++i) {
            // The monitoring tables hold still for a transaction: a new one each time.
            db::Transaction t(db->conn());
            // The query's own text contains 'with lock', so without the test on current_connection
            // it would find itself and return at once. That test also leaves out locking selects
            // made through the same db connection, such as those of the colleague's transaction.
            const std::string sql =
                "select 1 from mon$statements where mon$state=1 and mon$attachment_id<>current_connection "
                "and mon$sql_text containing 'with lock'";
            if (!t.select(sql).rows.empty()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The names come back as a list that tests compare whole, so a wrong order, a surplus button
    // and a missing one all fail.
    std::vector<std::string> botoes() { return b->children("fmapacomandas", "UnimScrollBox1"); }
    // The argument is pasted after "from", so it may carry its own where clause, as in "fecorca
    // where numero=1007". The count is returned as text and is compared with strings such as "6".
    std::string conta(const std::string& sql) { return db->scalar("select count(*) from " + sql); }
    // The colour goes into the markup exactly as given, so white space in it counts: the
    // expectation for a tab in closing starts with a tab character.
    std::string legenda(const std::string& cor, int n) {
        return R"(<span style="color: )" + cor + R"(;"><i class="fa fa-cutlery fa-1x"></i><br></span>)" +
               std::to_string(n);
    }
    // Tables 12 (occupied) and 13 (joined into 3), tab 1005 open, tab 1006 in closing.
    void fixture() {
        // Five headers in all, which the counts in the tests build on. Tab 1005 belongs to waiter
        // 2, so a test signed in as waiter 1 can tell whether opening the tab changes its owner.
        db->exec("insert into fecorca(numero,mesaaberta) values(3,'SIM')");
        db->exec("insert into fecorca(numero,mesaaberta) values(12,'SIM')");
        db->exec("insert into fecorca(numero,mesaaberta,numeromesajunta) values(13,'SIM',3)");
        db->exec("insert into fecorca(numero,mesaaberta,comanda,vendedor) values(1005,'SIM','SIM',2)");
        db->exec("insert into fecorca(numero,mesaaberta,comanda,mesafecha) values(1006,'SIM','SIM','SIM')");
    }
};

// The map is opened while empty and must pick up later inserts from its timer alone, without being
// left and entered again. The test fires the timer event itself instead of waiting for it.
TEST_F(Comandas, TheMapListsOpenTabsByNumberInRowsOfFiveAndFollowsColleagues) {
    abreComandas();
    EXPECT_EQ(b->formCaption("fmapacomandas"), "Mapa de Comandas");
    ASSERT_EQ(botoes(), std::vector<std::string>{"teste"});
    EXPECT_EQ(b->caption("fmapacomandas", "teste"),
              R"(<span style="color: green;"><i class="fa fa-plus fa-2x"></i><br></span>)");
    EXPECT_EQ(b->number("fmapacomandas", "teste", "left"), 8);
    EXPECT_EQ(b->number("fmapacomandas", "teste", "top"), 10);

    // Opened by colleagues meanwhile: seven tabs in another order, and headers that are no tab.
    for (int n : {1007, 1001, 1003, 1002, 1006, 1004})
        db->exec("insert into fecorca(numero,comanda) values(" + std::to_string(n) + ",'SIM')");
    db->exec("insert into fecorca(numero,comanda,mesafecha) values(1005,'SIM','SIM')");
    // None of these four may get a button: comanda is null or 'NAO' in the first two, and the
    // number is 0 or null in the last two.
    db->exec("insert into fecorca(numero,comanda) values(7,null)");
    db->exec("insert into fecorca(numero,comanda) values(8,'NAO')");
    db->exec("insert into fecorca(numero,comanda) values(0,'SIM')");
    db->exec("insert into fecorca(numero,comanda) values(null,'SIM')");
    b->tick("fmapacomandas", "timer");
    const std::vector<std::string> esperados{"teste",     "teste1001", "teste1002", "teste1003",
                                             "teste1004", "teste1005", "teste1006", "teste1007"};
    ASSERT_EQ(botoes(), esperados);
    // Position 0 is the new-tab button, so the tabs start at position 1. teste1005 is at position
    // 5, which wraps to left 8 and top 70; teste1007 at position 7 gets left 8 + 72 * 2 = 152 and
    // top 70.
    for (std::size_t p = 0; p < esperados.size(); ++p) {
        SCOPED_TRACE(esperados[p]);
        EXPECT_EQ(b->number("fmapacomandas", esperados[p], "left"), 8 + 72 * static_cast<int>(p % 5));
        EXPECT_EQ(b->number("fmapacomandas", esperados[p], "top"), 10 + 60 * static_cast<int>(p / 5));
        EXPECT_EQ(b->number("fmapacomandas", esperados[p], "width"), 57);
    }
    EXPECT_EQ(test::legendaSemTile(b->caption("fmapacomandas", "teste1004")), legenda("#339966", 1004));
    // In closing, as on the table map.
    EXPECT_EQ(test::legendaSemTile(b->caption("fmapacomandas", "teste1005")), legenda("\t#FFD700", 1005));
    EXPECT_TRUE(b->takeMessages().empty());

    // "Voltar": the menu with fresh counters.
    b->click("fmapacomandas", "bvolta");
    EXPECT_EQ(b->top(), "fmain");
    // The badge says 9 where the map shows seven tabs: the headers numbered 0 and null also carry
    // comanda 'SIM', and together with the seven they make nine.
    EXPECT_EQ(b->text("fmain", "bcomandas", "badge"), "9");
}

TEST_F(Comandas, EveryTapOpensAScreenWhateverTheCustomerFlagSays) {
    db->exec("insert into fecorca(numero,mesaaberta,comanda) values(1005,'SIM','SIM')");
    linha(1005, 1, 10, "PICANHA NA CHAPA");
    // flag, button → screen, and the chooser's number field.
    const std::tuple<const char*, const char*, const char*, const char*> casos[] = {
        {"true", "teste", "fcliente", ""},      {"true", "teste1005", "fescolhemesa", "1005"},
        {"false", "teste", "fescolhemesa", ""}, {"false", "teste1005", "fescolhemesa", "1005"},
        {"TRUE", "teste", "fescolhemesa", ""},  {"", "teste1005", "fescolhemesa", "1005"},
        {" true", "teste", "fescolhemesa", ""},
    };
    for (auto [flag, botao, tela, numero] : casos) {
        SCOPED_TRACE(std::string(flag) + " " + botao);
        db->exec(std::string("update param3 set mesaac27='") + flag + "' where codigo=1");
        // A new browser signs in for each case after the flag is written, so no screen or choice
        // of the case before carries over.
        b = std::make_unique<test::TestBrowser>(server->port());
        abreComandas();
        b->click("fmapacomandas", botao);
        ASSERT_EQ(b->top(), tela);
        if (std::string(tela) == "fescolhemesa") {
            EXPECT_EQ(b->formCaption("fescolhemesa"), "Comanda ");
            EXPECT_EQ(b->text("fescolhemesa", "tnumeromesa", "text"), numero);
            EXPECT_EQ(b->text("fescolhemesa", "labelinfo", "text"), "Digite o número da comanda ");
            EXPECT_EQ(b->caption("fescolhemesa", "bconfirma"),
                      R"(<i class="fa fa-check fa-1x"></i> Confirmar Comanda)");
            // The list must be empty exactly when no number is preset. Tab 1005 has one line from
            // linha above, so its list has to show something.
            EXPECT_EQ(b->items("fescolhemesa", "grade").empty(), std::string(numero).empty());
        }
    }
}

TEST_F(Comandas, TheChooserOpensOnlyTabsAndRefusesEverythingElse) {
    fixture();
    linha(1005, 1, 10, "PICANHA NA CHAPA");
    const std::string recusa = "<center>Digite um número de 1 a 500000</center>";
    const std::string inicial =
        "<center>Número da Comanda não pode ser usado! Sequência inicial é 100 </center>";
    const std::string mesa12 = "<center>O número 12 é de uma mesa, não de uma comanda</center>";
    const std::string mesa13 = "<center>O número 13 é de uma mesa, não de uma comanda</center>";
    // typed → message, or the screen on top.
    const std::tuple<const char*, std::string, const char*> casos[] = {
        {"", inicial, "fescolhemesa"},
        {"99", inicial, "fescolhemesa"},
        {"0", inicial, "fescolhemesa"},
        {"abc", recusa, "fescolhemesa"},
        {"-5", recusa, "fescolhemesa"},
        {"1 or 1=1", recusa, "fescolhemesa"},
        {"99999999999999999999", recusa, "fescolhemesa"},
        {"500001", recusa, "fescolhemesa"},
        {"12", inicial, "fescolhemesa"},
        {"1005", "", "ffuncoesmesa"},
        {"1007", "", "ffuncoesmesa"},
    };
    abreComandas();
    for (const auto& [numero, mensagem, tela] : casos) {
        SCOPED_TRACE(numero);
        confirma(numero);
        EXPECT_EQ(b->takeMessages(),
                  mensagem.empty() ? std::vector<std::string>{} : std::vector<std::string>{mensagem});
        EXPECT_EQ(b->top(), tela);
        if (std::string(tela) == "ffuncoesmesa") {
            EXPECT_EQ(b->formCaption("ffuncoesmesa"), std::string("Comanda ") + numero);
            b->click("ffuncoesmesa", "bsairm");
            // Back on the chooser, with the tab's lines.
            EXPECT_EQ(b->top(), "fescolhemesa");
        }
    }
    EXPECT_TRUE(b->dialogs().empty());
    // Only 1007 was written, as a tab of the waiter without a customer; nothing else changed.
    EXPECT_EQ(conta("fecorca"), "6");
    // In SQL a null operand makes the whole concatenation null, so this comparison also proves
    // that the other columns are filled. Only mesaassociada is expected to be null and is
    // therefore mapped to -1. The name of a tab without a customer is a single blank, not an empty
    // string.
    EXPECT_EQ(
        db->scalar("select comanda||' '||mesaaberta||' '||vendedor||' '||cliente||' ['||nome||']'||' '||"
                   "coalesce(mesaassociada,-1) from fecorca where numero=1007"),
        "SIM SIM 1 0 [ ] -1");
    // Waiter 1 opened this tab in the loop above, and it still belongs to waiter 2.
    EXPECT_EQ(db->scalar("select vendedor from fecorca where numero=1005"), "2");

    // With no first number in the way, a table's number is still no tab, joined or not.
    db->exec("update param2 set numeracaoiniciocomanda=0 where codigo=1");
    for (const auto& [numero, mensagem] : {std::pair{"12", mesa12}, std::pair{"13", mesa13}}) {
        SCOPED_TRACE(numero);
        confirma(numero);
        EXPECT_EQ(b->takeMessages(), std::vector<std::string>{mensagem});
        EXPECT_EQ(b->top(), "fescolhemesa");
    }
    // Both headers still have a null comanda: the refused openings did not turn the tables into
    // tabs.
    EXPECT_EQ(db->scalar("select list(coalesce(comanda,'-')) from fecorca where numero in (12,13)"), "-,-");
    EXPECT_EQ(conta("fecorca"), "6");

    // In closing: the reopen question.
    confirma("1006");
    ASSERT_EQ(b->dialogs().size(), 1u);
    EXPECT_EQ(b->dialogs()[0].html, "Essa mesa está em modo fechamento,deseja reabrir a mesa?");
    b->answer(false);
    EXPECT_EQ(b->top(), "fescolhemesa");
    EXPECT_EQ(db->scalar("select mesafecha from fecorca where numero=1006"), "SIM");

    // An operator without a first tab number: an empty field asks for one; 1 is a tab.
    db->exec("update param2 set numeracaoiniciocomanda=null where codigo=1");
    confirma("");
    EXPECT_EQ(b->takeMessages(), std::vector<std::string>{"<center>Digite o número<center>"});
    confirma("1");
    EXPECT_EQ(b->top(), "ffuncoesmesa");
}

// The line is reached by its position in the chooser's list, and after the deletion the list must
// already be shorter without the chooser being opened again.
TEST_F(Comandas, ATabsLineOpensItsDetailsAndADeletionLeavesTheChoosersList) {
    db->exec("update param2 set mesaac05='TRUE' where codigo=1");
    db->exec("insert into fecorca(numero,mesaaberta,comanda) values(1005,'SIM','SIM')");
    linha(1005, 1, 10, "PICANHA NA CHAPA");
    linha(1005, 2, 13, "FEIJOADA COMPLETA");
    abreComandas();
    b->click("fmapacomandas", "teste1005");
    ASSERT_EQ(b->items("fescolhemesa", "grade").size(), 2u);
    // List positions count from 0, so 1 is the second line, the one with sequence 2 and product
    // 13.
    b->listDblClick("fescolhemesa", "grade", 1);
    ASSERT_EQ(b->top(), "feditaritem");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with this prefix.
    EXPECT_EQ(b->text("feditaritem", "memodescricao", "text").rfind("#2 - Cód : 13", 0), 0u);
    // A tab's line is not moved to a table.
    EXPECT_FALSE(b->control("feditaritem", "btransfere").props.at("visible").as_bool());
    b->click("feditaritem", "bexclui");
    EXPECT_EQ(b->top(), "fescolhemesa");
    EXPECT_EQ(db->scalar("select list(sequencia) from orcamento where numero=1005"), "1");
    EXPECT_EQ(b->items("fescolhemesa", "grade").size(), 1u);
}

// In both halves the header vanishes while the session still holds its number. The action has to
// look the header up again, report the change and drop the waiter on a freshly read tab map, not
// on the chooser or the functions menu.
TEST_F(Comandas, ATabGoneMeanwhileLeadsBackToTheTabMap) {
    db->exec("insert into fecorca(numero,mesaaberta,comanda) values(1005,'SIM','SIM')");
    db->exec("insert into fecorca(numero,mesaaberta,comanda,mesafecha) values(1006,'SIM','SIM','SIM')");
    const std::vector<std::string> mudou{"<center>A mesa mudou de número ou foi encerrada</center>"};
    abreComandas();
    // Closed from the menu after a colleague cancelled it.
    b->click("fmapacomandas", "teste1005");
    b->click("fescolhemesa", "bconfirma");
    ASSERT_EQ(b->top(), "ffuncoesmesa");
    db->exec("delete from fecorca where numero=1005");
    b->click("ffuncoesmesa", "bfecharmesa");
    EXPECT_EQ(b->takeMessages(), mudou);
    EXPECT_EQ(b->top(), "fmapacomandas");
    EXPECT_EQ(botoes(), (std::vector<std::string>{"teste", "teste1006"}));
    // Reopened after a colleague cancelled it while the question was open: nothing comes back.
    b->click("fmapacomandas", "teste1006");
    b->click("fescolhemesa", "bconfirma");
    ASSERT_EQ(b->dialogs().size(), 1u);
    // The row goes away between the question and the answer, so what was read before asking can no
    // longer be relied on when the answer arrives.
    db->exec("delete from fecorca where numero=1006");
    b->answer(true);
    EXPECT_EQ(b->takeMessages(), mudou);
    EXPECT_EQ(b->top(), "fmapacomandas");
    EXPECT_EQ(botoes(), std::vector<std::string>{"teste"});
    // Saying yes must not bring a header back under the old number.
    EXPECT_EQ(conta("fecorca"), "0");
}

// 4321 lies within the permitted numbers and no header holds it, so the opening gets as far as the
// insert and fails only there, in the trigger. Just the start of the message is compared, and the
// full text is printed if that differs.
TEST_F(Comandas, AHeaderTheDatabaseRefusesOpensNoMenu) {
    abreComandas();
    confirma("4321");
    auto mensagens = b->takeMessages();
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].rfind("Erro ao carregar orcamento", 0), 0u) << mensagens[0];
    EXPECT_EQ(b->top(), "fescolhemesa");
    EXPECT_EQ(conta("fecorca"), "0");
}

TEST_F(Comandas, TheTablePromptTiesANewTabToATableOrAbortsTheOpening) {
    db->exec("update param3 set mesaac32='true' where codigo=1");
    db->exec("insert into fecorca(numero,mesaaberta,comanda) values(1005,'SIM','SIM')");
    abreComandas();
    confirma("1007");
    ASSERT_EQ(b->top(), "fpeganumeromesa");
    EXPECT_EQ(b->text("fpeganumeromesa", "lvalor", "text"), "Indique a Mesa :");
    // 0 and 21 are the nearest values outside the range 1 to 20. After each refusal the prompt
    // stays on top, which is what lets the loop type the next value.
    for (const char* errado : {"", "0", "21", "abc"}) {
        b->type("fpeganumeromesa", "tnumeromesa", errado);
        b->click("fpeganumeromesa", "bconfirma");
        EXPECT_EQ(b->takeMessages(), std::vector<std::string>{"<center>Indique uma mesa de 1 a 20</center>"})
            << errado;
        EXPECT_EQ(b->top(), "fpeganumeromesa");
    }
    b->type("fpeganumeromesa", "tnumeromesa", "5");
    b->click("fpeganumeromesa", "bconfirma");
    ASSERT_EQ(b->top(), "ffuncoesmesa");
    EXPECT_EQ(db->scalar("select mesaassociada from fecorca where numero=1007"), "5");
    b->click("ffuncoesmesa", "bsairm");

    // The next new tab: "Cancelar" writes nothing, not even with the table confirmed before.
    confirma("1008");
    ASSERT_EQ(b->top(), "fpeganumeromesa");
    // Table 5 was confirmed for tab 1007 a moment ago. Cancelling must not fall back on that
    // earlier choice and open 1008 with it.
    b->click("fpeganumeromesa", "bvolta");
    EXPECT_EQ(b->top(), "fescolhemesa");
    EXPECT_EQ(conta("fecorca where numero=1008"), "0");

    // An open tab asks for no table.
    confirma("1005");
    EXPECT_EQ(b->top(), "ffuncoesmesa");
    EXPECT_EQ(db->scalar("select coalesce(mesaassociada,0) from fecorca where numero=1005"), "0");
}

// The table a new tab is tied to is judged under its lock with the tab's header: an open or a free
// table is tied; a table joined into another or a number held by a tab refuses the opening, and
// nothing is written.
TEST_F(Comandas, ANewTabIsTiedOnlyToATable) {
    // cabecalhos holds the inserts that run before the opening, one header each, so its size is
    // also the number of headers expected to exist beforehand.
    const struct Caso {
        const char* nome;
        std::vector<const char*> cabecalhos;
        std::string mensagem;  // empty: tied to 4
    } casos[] = {
        {"an open table", {"insert into fecorca(numero,mesaaberta) values(4,'SIM')"}, ""},
        {"a free table", {}, ""},
        {"a table joined into 3",
         {"insert into fecorca(numero,mesaaberta) values(3,'SIM')",
          "insert into fecorca(numero,mesaaberta,numeromesajunta) values(4,'SIM',3)"},
         "<center>A mesa 4 foi juntada à mesa 3</center>"},
        {"an open tab",
         {"insert into fecorca(numero,mesaaberta,comanda) values(4,'SIM','SIM')"},
         "<center>O número 4 é de uma comanda aberta</center>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Calling SetUp by hand gives each case a fresh start within one test. It also sets
        // mesaac32 back to 'false', so the table prompt has to be switched on again after it.
        SetUp();
        db->exec("update param3 set mesaac32='true' where codigo=1");
        for (const char* sql : c.cabecalhos) db->exec(sql);
        abreComandas();
        confirma("1007");
        ASSERT_EQ(b->top(), "fpeganumeromesa");
        b->type("fpeganumeromesa", "tnumeromesa", "4");
        b->click("fpeganumeromesa", "bconfirma");
        if (c.mensagem.empty()) {
            EXPECT_TRUE(b->takeMessages().empty());
            EXPECT_EQ(b->top(), "ffuncoesmesa");
            EXPECT_EQ(db->scalar("select mesaassociada from fecorca where numero=1007"), "4");
        } else {
            EXPECT_EQ(b->takeMessages(), std::vector<std::string>{c.mensagem});
            EXPECT_EQ(b->top(), "fescolhemesa");
            EXPECT_EQ(conta("fecorca where numero=1007"), "0");
        }
        // A successful opening adds exactly one header, the tab's. For the free table that makes 0
        // + 1 = 1, so tying a tab to table 4 does not open the table itself; the refused cases
        // keep their 2 and 1 headers.
        EXPECT_EQ(conta("fecorca"), std::to_string(c.cabecalhos.size() + (c.mensagem.empty() ? 1 : 0)));
    }
}

// A colleague changes table 4's number to 9 after the waiter chose 4 for a new tab and before the
// tab's header is written. The opening waits on table 4's lock, finds the table gone and writes
// nothing; the waiter then ties the tab to 9.
TEST_F(Comandas, ATabIsNotTiedToATableThatChangedNumberMeanwhile) {
    db->exec("update param3 set mesaac32='true' where codigo=1");
    db->exec("insert into fecorca(numero,mesaaberta) values(4,'SIM')");
    linha(4, 1, 10, "PICANHA NA CHAPA");
    abreComandas();
    confirma("1007");
    ASSERT_EQ(b->top(), "fpeganumeromesa");
    b->type("fpeganumeromesa", "tnumeromesa", "4");

    // The colleague's change of number, as the table functions do it, not yet committed.
    db::Transaction colega(db->conn());
    // The lock is taken before the waiter confirms and is held until the commit below, which
    // forces the two to overlap. The last update finds no row here, as no tab is tied to table 4
    // yet.
    colega.select("select numero from fecorca where numero=4 with lock");
    colega.execute("update fecorca set numero=9 where numero=4");
    colega.execute("update orcamento set numero=9 where numero=4");
    colega.execute("update fecorca set mesaassociada=9 where mesaassociada=4");
    std::atomic<bool> terminou{false};
    // The click has to run in its own thread because it does not return while the request waits on
    // the lock. Until the join only this thread uses the browser; the main thread works on the
    // database connection, and the two share the atomic flag.
    std::thread garcom([&] {
        b->click("fpeganumeromesa", "bconfirma");
        terminou = true;
    });
    esperaTravaDeOutro(terminou);
    // The commit must come before the join. The other way round, this thread would wait for a
    // click that is itself waiting for the lock held here.
    colega.commit();
    garcom.join();

    EXPECT_EQ(b->takeMessages(),
              std::vector<std::string>{"<center>A mesa 4 mudou de número ou foi encerrada</center>"});
    EXPECT_EQ(b->top(), "fescolhemesa");
    EXPECT_EQ(conta("fecorca where numero=1007"), "0");

    // The refusal left no trace of tab 1007, so the same number is still new and the prompt for a
    // table appears again.
    confirma("1007");
    ASSERT_EQ(b->top(), "fpeganumeromesa");
    b->type("fpeganumeromesa", "tnumeromesa", "9");
    b->click("fpeganumeromesa", "bconfirma");
    EXPECT_EQ(b->top(), "ffuncoesmesa");
    EXPECT_EQ(db->scalar("select mesaassociada from fecorca where numero=1007"), "9");
}

// A tab in closing whose number went to a table while the reopen question was open: the answer
// reopens nothing and says why.
TEST_F(Comandas, AReopenedTabWhoseNumberWentToATable) {
    // With the usual first number of 100, number 7 would be refused before its header is looked
    // at.
    db->exec("update param2 set numeracaoiniciocomanda=1 where codigo=1");
    db->exec("insert into fecorca(numero,mesaaberta,comanda,mesafecha) values(7,'SIM','SIM','SIM')");
    abreComandas();
    confirma("7");
    ASSERT_EQ(b->dialogs().size(), 1u);
    db->exec("delete from fecorca where numero=7");
    // The new table is in closing too, on purpose: a reopening that went by number alone would
    // clear its mesafecha. The result "- SIM" shows that it is still a table and still closing.
    db->exec("insert into fecorca(numero,mesaaberta,mesafecha) values(7,'SIM','SIM')");
    b->answer(true);
    EXPECT_EQ(b->takeMessages(),
              std::vector<std::string>{"<center>O número 7 é de uma mesa, não de uma comanda</center>"});
    EXPECT_EQ(b->top(), "fmapacomandas");
    EXPECT_EQ(db->scalar("select coalesce(comanda,'-')||' '||mesafecha from fecorca where numero=7"),
              "- SIM");
}

// The same sequence runs once for a tab and once for a table, because both share the functions
// menu but have to return to different maps. Reopening first and cancelling afterwards shows that
// the reopened state is not written back over the deletion.
TEST_F(Comandas, AReopenedTabOrTableCancelledInTheMenuStaysCancelled) {
    db->exec("insert into fecorca(numero,mesaaberta,comanda,mesafecha) values(1006,'SIM','SIM','SIM')");
    db->exec("insert into fecorca(numero,mesaaberta,mesafecha) values(5,'SIM','SIM')");
    linha(1006, 1, 10, "PICANHA NA CHAPA");
    linha(5, 1, 10, "PICANHA NA CHAPA");
    for (bool comanda : {true, false}) {
        SCOPED_TRACE(comanda ? "comanda" : "mesa");
        b = std::make_unique<test::TestBrowser>(server->port());
        if (comanda) {
            abreComandas();
            b->click("fmapacomandas", "teste1006");
            b->click("fescolhemesa", "bconfirma");
        } else {
            test::signIn(*b, *db);
            b->click("fmain", "bmapamesas");
            b->click("fmapamesas", "teste5");
            b->click("fmesa", "bconfirma");
        }
        ASSERT_EQ(b->dialogs().size(), 1u);
        b->answer(true);
        ASSERT_EQ(b->top(), "ffuncoesmesa");
        const std::string numero = comanda ? "1006" : "5";
        // The brackets make an empty string visible. If mesafecha were null the whole expression
        // would be null, so "[]" means that reopening stores an empty text.
        EXPECT_EQ(db->scalar("select '['||mesafecha||']' from fecorca where numero=" + numero), "[]");
        b->click("ffuncoesmesa", "bcancelamesa");
        // The reopen question has been answered already, so the one dialog open now is the
        // question that belongs to the cancellation.
        ASSERT_EQ(b->dialogs().size(), 1u);
        b->answer(true);
        EXPECT_EQ(b->takeMessages(), std::vector<std::string>{"Cancelada com sucesso"});
        EXPECT_EQ(conta("fecorca where numero=" + numero), "0");
        EXPECT_EQ(conta("orcamento where numero=" + numero), "0");
        if (comanda) {
            EXPECT_EQ(b->top(), "fmapacomandas");
            EXPECT_EQ(botoes(), std::vector<std::string>{"teste"});
        } else {
            EXPECT_EQ(b->top(), "fmapamesas");
            // The table map keeps a button for table 5 without a header and shows it in the colour
            // expected here, whereas the cancelled tab lost its button.
            EXPECT_EQ(test::legendaSemTile(b->caption("fmapamesas", "teste5")), legenda("#339966", 5));
        }
    }
}

TEST_F(Comandas, ACustomerPickServesOneOpeningAndTheListIsEscaped) {
    db->exec("update param3 set mesaac27='true' where codigo=1");
    // The doubled quote is SQL for a single one, so the stored name ends in <b>&"' and has every
    // character that HTML needs escaped. Both document numbers are null, which is why the first
    // cell of the row is expected to be empty.
    db->exec("insert into clientes(codigo,nome,cpf,cnpj) values(9,'AAA <b>&\"''',null,null)");
    abreComandas();
    b->click("fmapacomandas", "teste");
    ASSERT_EQ(b->top(), "fcliente");
    std::string pagina = b->text("fcliente", "UnimURLFrame1", "html");
    EXPECT_NE(pagina.find("<tr><td></td><td>AAA &lt;b&gt;&amp;&quot;&#39;</td>"), std::string::npos);
    EXPECT_EQ(pagina.find("<b>&\"'"), std::string::npos);
    EXPECT_EQ(pagina.find("CONSUMIDOR FINAL"), std::string::npos);
    // A company shows its CNPJ; the list is in name order.
    EXPECT_NE(pagina.find("<td>11.222.333/0001-81</td><td>CONSTRUTORA HORIZONTE LTDA</td>"),
              std::string::npos);
    // A name that is not found gives npos, the largest value. A missing first name therefore fails
    // this comparison, and the check just above makes sure that the second one is there.
    EXPECT_LT(pagina.find("ANA PAULA"), pagina.find("CONSTRUTORA"));
    EXPECT_NE(pagina.find(R"x(data-codigo="1")x"), std::string::npos);

    // Searches: name, phone as stored, and text that must stay text.
    const std::tuple<const char*, std::vector<const char*>> buscas[] = {
        {"maria", {"MARIA DA SILVA"}},
        {"3456-78", {"MARIA DA SILVA"}},
        {"99123", {"ANA PAULA SOUZA"}},
        {"d'Á", {"PEDRO D&#39;ÁVILA"}},
        {"' or 1=1 --", {}},
    };
    for (const auto& [busca, nomes] : buscas) {
        SCOPED_TRACE(busca);
        b->ajax("fcliente", "UnimURLFrame1", "PesquisarCliente", {std::string("textopesquisa=") + busca});
        EXPECT_TRUE(b->takeMessages().empty());
        pagina = b->text("fcliente", "UnimURLFrame1", "html");
        std::size_t linhas = 0;
        // Counting the rows makes the check exact: a search that returned the wanted customer
        // among others would pass the name test but fail on the number.
        for (auto p = pagina.find("<tr><td>"); p != std::string::npos; p = pagina.find("<tr><td>", p + 1))
            ++linhas;
        EXPECT_EQ(linhas, nomes.size());
        for (const char* nome : nomes) EXPECT_NE(pagina.find(nome), std::string::npos) << nome;
    }

    // A forged code picks nobody.
    for (const char* codigo : {"abc", "999", "1 or 1=1"}) {
        b->ajax("fcliente", "UnimURLFrame1", "confirmacliente", {std::string("codigo=") + codigo});
        EXPECT_EQ(b->takeMessages(), std::vector<std::string>{"<center>Cliente não encontrado</center>"});
        EXPECT_EQ(b->top(), "fcliente");
    }

    b->ajax("fcliente", "UnimURLFrame1", "confirmacliente", {"codigo=1"});
    ASSERT_EQ(b->top(), "fescolhemesa");
    EXPECT_EQ(b->text("fescolhemesa", "tnumeromesa", "text"), "");
    confirma("1007");
    ASSERT_EQ(b->top(), "ffuncoesmesa");
    // The customer's data is copied into the header's own columns, not just the code, so all nine
    // are compared. The CPF and the CNPJ share one column there.
    auto cabecalho =
        db->select(
              "select cliente,nome,endereco,bairro,cidade,uf,cnpj_cpf,inscricao_rg,telefone1 from "
              "fecorca where numero=1007")
            .rows;
    ASSERT_EQ(cabecalho.size(), 1u);
    std::vector<std::string> campos;
    for (const auto& v : cabecalho[0]) campos.push_back(v.asString());
    EXPECT_EQ(campos, (std::vector<std::string>{"1", "MARIA DA SILVA", "RUA DAS FLORES Nº 12",
                                                "JARDIM PAULISTA", "SÃO PAULO", "SP", "529.982.247-25",
                                                "12.345.678-9", "11 3456-7890"}));

    // The next tab, opened without a new pick, carries no customer.
    b->click("ffuncoesmesa", "bsairm");
    // The chooser is still on top, so this tab is opened without passing through the customer
    // screen. The pick was used up by 1007, and the header must get customer 0 and blanks.
    confirma("1008");
    ASSERT_EQ(b->top(), "ffuncoesmesa");
    EXPECT_EQ(db->scalar("select cliente||'['||nome||']['||cnpj_cpf||']' from fecorca where numero=1008"),
              "0[ ][ ]");
}

// The customer screen serves tables as well as tabs, and one session goes through both here. Its
// way back has to follow the map it was entered from, not the one used earlier.
TEST_F(Comandas, ACustomerForAFreeTableAndTheWayBack) {
    db->exec("update param3 set mesaac27='true' where codigo=1");
    test::signIn(*b, *db);
    b->click("fmain", "bmapamesas");
    b->click("fmapamesas", "teste7");
    ASSERT_EQ(b->top(), "fcliente");
    b->ajax("fcliente", "UnimURLFrame1", "Voltar", {});
    EXPECT_EQ(b->top(), "fmapamesas");

    b->click("fmapamesas", "teste7");
    ASSERT_EQ(b->top(), "fcliente");
    // A colleague seats the table meanwhile: the customer is not attached to it.
    db->exec("insert into fecorca(numero,mesaaberta,cliente) values(7,'SIM',0)");
    b->ajax("fcliente", "UnimURLFrame1", "confirmacliente", {"codigo=2"});
    EXPECT_EQ(
        b->takeMessages(),
        std::vector<std::string>{"<center>A mesa 7 já estava aberta: o cliente não foi associado.</center>"});
    EXPECT_EQ(b->top(), "ffuncoesmesa");
    EXPECT_EQ(db->scalar("select cliente from fecorca where numero=7"), "0");
    b->click("ffuncoesmesa", "bsairm");

    b->click("fmapamesas", "teste8");
    b->ajax("fcliente", "UnimURLFrame1", "confirmacliente", {"codigo=2"});
    EXPECT_EQ(b->top(), "ffuncoesmesa");
    EXPECT_EQ(db->scalar("select cliente||' '||nome from fecorca where numero=8"), "2 JOSÉ CARLOS PEREIRA");
    b->click("ffuncoesmesa", "bsairm");

    // In tab mode "Voltar" leads back to the tab map.
    b->click("fmapamesas", "bvolta");
    b->click("fmain", "bcomandas");
    b->click("fmapacomandas", "teste");
    b->ajax("fcliente", "UnimURLFrame1", "Voltar", {});
    EXPECT_EQ(b->top(), "fmapacomandas");
}

TEST_F(Comandas, ATabsKitchenTicketNamesTheTabWithOrWithoutTheQuestion) {
    // With "false" the waiter is asked on leaving and has to answer; with "TRUE" the lines go out
    // unasked. Unlike mesaac27, this flag is switched on by the upper-case spelling too.
    for (const char* semPergunta : {"false", "TRUE"}) {
        SCOPED_TRACE(semPergunta);
        SetUp();
        db->exec(std::string("update param3 set mesaac29='") + semPergunta +
                 "', mesaac32='true' where codigo=1");
        abreComandas();
        confirma("1007");
        b->type("fpeganumeromesa", "tnumeromesa", "4");
        b->click("fpeganumeromesa", "bconfirma");
        b->click("ffuncoesmesa", "bnovoorcamentom");
        adiciona("PICANHA", "PICANHA NA CHAPA");
        // The new line is sent on the way out: the question, where there is one, appears after the
        // groups screen is left, not on leaving the products.
        b->click("fprodutosmesa", "bsairm");
        b->click("fgrupos", "bsairm");
        if (std::string(semPergunta) == "false") b->answer(true);
        EXPECT_EQ(b->top(), "fescolhemesa");
        // The chooser's list was reloaded with the sent line.
        EXPECT_EQ(b->items("fescolhemesa", "grade").size(), 1u);
        auto ticket = linhas("COZINHA");
        // The search compares complete printed lines, so the blanks between the number and the
        // waiter count as well.
        EXPECT_NE(std::find(ticket.begin(), ticket.end(), "COMANDA: 1007     1 - MARIA APARECIDA"),
                  ticket.end());
        EXPECT_NE(std::find(ticket.begin(), ticket.end(), "MESA DA COMANDA: 4"), ticket.end());
    }
}

// A tab's line opened from the chooser's list: its details without the transfer; deleting it
// prints the cancellation and reads the chooser's list again, still in tab mode.
TEST_F(Comandas, ATabsLineIsDeletedFromTheChooser) {
    db->exec("update param2 set mesaac05='TRUE' where codigo=1");
    db->exec("update param3 set mesaac27='false' where codigo=1");
    // The table is emptied so that the single audit row counted at the end can only come from this
    // deletion.
    db->exec("delete from auditoria");
    fixture();
    linha(1005, 1, 1, "COCA-COLA LATA");
    linha(1005, 2, 10, "PICANHA NA CHAPA");
    abreComandas();
    b->click("fmapacomandas", "teste1005");
    ASSERT_EQ(b->top(), "fescolhemesa");
    ASSERT_EQ(b->items("fescolhemesa", "grade").size(), 2u);
    b->listDblClick("fescolhemesa", "grade", 1);
    ASSERT_EQ(b->top(), "feditaritem");
    // The line break after 10 belongs to the comparison; without it a longer code such as 101
    // would match as well.
    EXPECT_EQ(b->text("feditaritem", "memodescricao", "text").rfind("#2 - Cód : 10\n", 0), 0u);
    const auto& props = b->control("feditaritem", "btransfere").props;
    // The property must have been sent and be false. Testing for it first turns a missing one into
    // a failed expectation instead of an exception from at().
    EXPECT_TRUE(props.contains("visible") && !props.at("visible").as_bool());
    b->click("feditaritem", "bexclui");
    EXPECT_TRUE(b->takeMessages().empty());
    EXPECT_EQ(b->top(), "fescolhemesa");
    EXPECT_EQ(b->items("fescolhemesa", "grade").size(), 1u);
    EXPECT_EQ(b->formCaption("fescolhemesa"), "Comanda ");
    EXPECT_EQ(db->scalar("select sequencia from orcamento where numero=1005"), "1");
    EXPECT_EQ(conta("auditoria"), "1");
    EXPECT_TRUE(contem(linhas("COZINHA"), "=====  C A N C E L A M E N T O  ========"));
}

}  // namespace
