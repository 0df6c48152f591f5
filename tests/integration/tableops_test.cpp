// Joining, releasing and changing the number of whole tables from the table functions menu: the
// screens, what each operation writes, what it refuses, that a failure halfway leaves nothing
// half done, and colleagues acting on the same tables at the same moment.

#include "ao_mesmo_tempo.h"
#include "ordering_fixture.h"

using namespace quorvel;
using test::TestBrowser;

namespace {

// The helpers are public: the tables of cases below reach them through a TableOps reference.
class TableOps : public test::OrderingSuite {
  public:
    static void SetUpTestSuite() { startSuite("tableops"); }
    static void TearDownTestSuite() { stopSuite(); }

    // The tests that loop over cases call this again by hand at the start of each case. They count
    // on it leaving no rows of the case before, because estado() compares the whole of both
    // tables.
    void SetUp() override {
        OrderingSuite::SetUp();
        // With 20 tables, 21 is the first number refused as too high, and every table number the
        // tests join, release or change to lies within the range. The tabs 120 and 121 lie outside
        // it, which does no harm because they are inserted directly.
        db->exec("update param2 set numerodemesas=20 where codigo=1");
    }

    // Lines 1..n of table `mesa`, described "<mesa>-<line>" so a moved line can be followed.
    void linhas(int mesa, int n) {
        // Only lines are written, no header. A table given lines and nothing else therefore counts
        // as free until cabecalho() or opening it on screen gives it a header; some cases below
        // depend on that.
        for (int i = 1; i <= n; ++i) linha(mesa, i, 10, std::to_string(mesa) + "-" + std::to_string(i));
    }
    // Both extra strings are pasted straight after the fixed columns and values, so each has to
    // begin with a comma and they must match in number. For example, cabecalho(8,
    // ",numeromesajunta", ",7") ends in values(8,'SIM',7).
    void cabecalho(int numero, const std::string& colunas = "", const std::string& valores = "") {
        db->exec("insert into fecorca(numero,mesaaberta" + colunas + ") values(" + std::to_string(numero) +
                 ",'SIM'" + valores + ")");
    }
    // Every header as numero>numeromesajunta (null as -), then every line as numero.sequencia=descricao.
    std::string estado() {
        // Both queries are ordered, so two snapshots of the same rows are equal as strings and a
        // test can compare before with after. Null is read as -1 and printed as a dash, which
        // keeps it apart from a stored 0: such a header shows as 7>0.
        std::string s;
        for (const auto& r :
             db->select("select numero, coalesce(numeromesajunta,-1) from fecorca order by numero").rows)
            s += r[0].asString() + ">" + (r[1].asInteger() < 0 ? "-" : r[1].asString()) + " ";
        s += "|";
        for (const auto& r :
             db->select("select numero, sequencia, descricao from orcamento order by numero, sequencia").rows)
            s += " " + r[0].asString() + "." + r[1].asString() + "=" + r[2].asString();
        return s;
    }
    // The lines of table `mesa` as sequencia=descricao, in line order.
    std::string linhasDa(int mesa) {
        // A table without lines gives an empty string, which is how the race tests check that
        // nothing was left behind.
        std::string s;
        for (const auto& r : db->select("select sequencia, descricao from orcamento where numero=" +
                                        std::to_string(mesa) + " order by sequencia")
                                 .rows)
            s += (s.empty() ? "" : " ") + r[0].asString() + "=" + r[1].asString();
        return s;
    }
    // The host's number as text, or "-1" when the header exists but is joined to nothing.
    std::string juntaDe(int mesa) {
        return db->scalar("select coalesce(numeromesajunta,-1) from fecorca where numero=" +
                          std::to_string(mesa));
    }

    // From the functions menu: a screen, a number typed, its confirm button.
    void confirma(TestBrowser& t, const char* botao, const char* tela, const char* campo,
                  const std::string& numero) {
        // The menu button is clicked only when the menu is on top. A refused entry leaves its
        // screen open, so the next number can be typed there at once. The race tests open the
        // screen beforehand, so that only the typing and the confirmation run against each other.
        if (t.top() == "ffuncoesmesa") t.click("ffuncoesmesa", botao);
        // A failed ASSERT returns from this helper only; the calling test goes on to its own
        // checks.
        ASSERT_EQ(t.top(), tela);
        t.type(tela, campo, numero);
        t.click(tela, "bconfirma");
    }
    // Without a browser the action runs in the fixture's own one; the race tests pass the
    // colleague's. The three actions share one signature so that a table of cases can hold them as
    // member pointers, where the default argument is lost and nullptr has to be passed.
    void junta(const std::string& n, TestBrowser* t = nullptr) {
        confirma(t ? *t : *b, "bjuntarmesa", "fjuntamesa", "tnumerojunta", n);
    }
    void libera(const std::string& n, TestBrowser* t = nullptr) {
        confirma(t ? *t : *b, "bliberar", "fliberarmesa", "tnumerolibera", n);
    }
    void troca(const std::string& n, TestBrowser* t = nullptr) {
        confirma(t ? *t : *b, "btrocamesa", "fnumtrocarmesa", "tnumerotrocamesa", n);
    }

    // A trigger that makes some statement fail, dropped again at the end of the test.
    struct Gatilho {
        test::FreshDatabase& db;
        // The body starts with the table's name, since it is pasted after "for". The exception is
        // created first because the trigger names it, and the destructor drops the two in the
        // opposite order for the same reason. The names are fixed, so only one of these can exist
        // at a time.
        Gatilho(test::FreshDatabase& d, const std::string& corpo) : db(d) {
            db.exec("create exception e_teste 'falha de teste'");
            OrderingSuite::gatilho("create trigger t_teste for " + corpo);
        }
        ~Gatilho() {
            OrderingSuite::gatilho("drop trigger t_teste");
            db.exec("drop exception e_teste");
        }
    };
};

// Each screen is opened from the menu of table 3, read and cancelled. The cancel has to land on
// the menu again, because the next screen is opened from there, and at the end none of it may have
// produced a message.
TEST_F(TableOps, TheThreeScreensAsTheMenuOpensThem) {
    abreMesa(3);
    b->click("ffuncoesmesa", "bjuntarmesa");
    ASSERT_EQ(b->top(), "fjuntamesa");
    EXPECT_EQ(b->text("fjuntamesa", "labelnummesa", "text"), "Digite o n° da mesa que se unirá a mesa 3");
    EXPECT_EQ(b->text("fjuntamesa", "tnumerojunta", "text"), "");
    EXPECT_EQ(b->caption("fjuntamesa", "bconfirma"), "Juntar Mesa");
    EXPECT_EQ(b->caption("fjuntamesa", "bsair"), "Cancelar");
    // Fitted to the phone: 360 wide less 64.
    EXPECT_EQ(b->form("fjuntamesa").props.at("width").as_int64(), 296);
    b->click("fjuntamesa", "bsair");
    ASSERT_EQ(b->top(), "ffuncoesmesa");

    b->click("ffuncoesmesa", "bliberar");
    ASSERT_EQ(b->top(), "fliberarmesa");
    EXPECT_EQ(b->text("fliberarmesa", "labelnummesa", "text"),
              "Digite o n° da mesa que será liberada da mesa 3");
    EXPECT_EQ(b->caption("fliberarmesa", "bconfirma"), "Liberar Mesa");
    b->click("fliberarmesa", "bsair");
    ASSERT_EQ(b->top(), "ffuncoesmesa");

    b->click("ffuncoesmesa", "btrocamesa");
    ASSERT_EQ(b->top(), "fnumtrocarmesa");
    EXPECT_EQ(b->text("fnumtrocarmesa", "lvalor", "text"), "Trocar Para Mesa :");
    EXPECT_EQ(b->caption("fnumtrocarmesa", "bconfirma"), "Confirmar");
    EXPECT_EQ(b->caption("fnumtrocarmesa", "bvolta"), "Cancelar");
    b->click("fnumtrocarmesa", "bvolta");
    EXPECT_EQ(b->top(), "ffuncoesmesa");
    EXPECT_TRUE(b->takeMessages().empty());
}

TEST_F(TableOps, BadNumbersAreRefusedWithAMessageAndChangeNothing) {
    linhas(3, 2);
    // Table 7 is really open and has a line, so an entry such as "7a", "+7" or "7.0" read
    // leniently as 7 would find a table to join, and the change would show in estado().
    cabecalho(7);
    linhas(7, 1);
    abreMesa(3);
    const std::string antes = estado();
    const std::string digite = "<center>Digite o número<center>";
    const std::string somente = "<center>Digite somente o número da mesa</center>";
    const std::string excede = "<center>Número da mesa excede a quantidade existente</center>";
    struct Caso {
        const char* digitado;
        std::string mensagem;
    };
    // These twelve are refused alike by all three screens. Blank input asks for a number, anything
    // but digits and also zero gets the digits-only message, and 21 is one past the limit. The
    // long run of nines fits no 64-bit integer, yet it must be reported as too high and not as
    // malformed.
    const Caso comuns[] = {
        {"", digite},    {"   ", digite},  {"abc", somente}, {"7a", somente},
        {"-7", somente}, {"+7", somente},  {"7.0", somente}, {"7 1", somente},
        {"0", somente},  {"000", somente}, {"21", excede},   {"99999999999999999999999", excede},
    };
    struct Tela {
        void (TableOps::*acao)(const std::string&, TestBrowser*);
        const char* form;
        const char* campo;
        const char* propria;  // the message for the current table's own number
    } telas[] = {
        {&TableOps::junta, "fjuntamesa", "tnumerojunta", "Não é possível juntar a mesa com ela mesma"},
        {&TableOps::troca, "fnumtrocarmesa", "tnumerotrocamesa",
         "<center> A mesa está em uso, não é possível trocar </center>"},
        {&TableOps::libera, "fliberarmesa", "tnumerolibera",
         "<center> A mesa não está unida a nenhuma outra mesa, então não precisa de liberação. </center>"},
    };
    for (const Tela& t : telas) {
        std::vector<Caso> casos(std::begin(comuns), std::end(comuns));
        // The current table's own number is valid as a number, so each screen refuses it for its
        // own reason: joining to itself, changing to a number in use, or releasing what is not
        // joined. It makes thirteen entries for each screen.
        casos.push_back({"3", t.propria});
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(t.form) + " '" + c.digitado + "'");
            (this->*t.acao)(c.digitado, nullptr);
            // Exactly one message is expected for each entry, so a message left over from the
            // entry before would fail here too.
            EXPECT_EQ(b->takeMessages(), std::vector<std::string>{c.mensagem});
            EXPECT_EQ(b->top(), t.form);
        }
        // The change screen's cancel button has another name than that of the other two. Leaving
        // the screen brings the menu back, which confirma() needs to open the next one.
        b->click(t.form, t.form == std::string("fnumtrocarmesa") ? "bvolta" : "bsair");
    }
    EXPECT_EQ(estado(), antes);
    EXPECT_EQ(b->formCaption("ffuncoesmesa"), "Mesa 3");
}

TEST_F(TableOps, JoiningAnotherTable) {
    struct Caso {
        const char* nome;
        std::function<void(TableOps&)> prepara;
        std::string depois;  // estado() after the join
    } casos[] = {
        {"lines follow the current table's, in order",
         [](TableOps& t) {
             t.cabecalho(7);
             t.linhas(7, 3);
         },
         "3>- 7>3 | 3.1=3-1 3.2=3-2 3.3=3-3 3.4=3-4 3.5=3-5 3.6=7-1 3.7=7-2 3.8=7-3"},
        {"a table without lines is only marked", [](TableOps& t) { t.cabecalho(7); },
         "3>- 7>3 | 3.1=3-1 3.2=3-2 3.3=3-3 3.4=3-4 3.5=3-5"},
        {"a table hosting a fourth brings it along",
         [](TableOps& t) {
             // Table 8 hangs on 7, and 7 goes into 3. The join has to point 8 at 3 as well, giving
             // 8>3; left alone, 8 would hang on a table that is itself joined.
             t.cabecalho(7);
             t.linhas(7, 1);
             t.cabecalho(8, ",numeromesajunta", ",7");
         },
         "3>- 7>3 8>3 | 3.1=3-1 3.2=3-2 3.3=3-3 3.4=3-4 3.5=3-5 3.6=7-1"},
        {"a table in closing joins as it is", [](TableOps& t) { t.cabecalho(7, ",mesafecha", ",'SIM'"); },
         "3>- 7>3 | 3.1=3-1 3.2=3-2 3.3=3-3 3.4=3-4 3.5=3-5"},
        // Last, so that its header is looked at below.
        {"a free table gets a header first, with its lines moved", [](TableOps& t) { t.linhas(7, 1); },
         "3>- 7>3 | 3.1=3-1 3.2=3-2 3.3=3-3 3.4=3-4 3.5=3-5 3.6=7-1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SetUp();
        linhas(3, 5);
        // The preparation comes before the table is opened, so the menu and the join both start
        // from the finished state.
        c.prepara(*this);
        abreMesa(3);
        junta("7");
        EXPECT_TRUE(b->takeMessages().empty());
        EXPECT_EQ(b->top(), "fmapamesas");  // the join closed the menu too
        // Moved lines are renumbered after the host's last one. Table 3 has five lines, so 7-1
        // becomes 3.6 and 7-3 becomes 3.8, while the host's own lines keep their numbers.
        EXPECT_EQ(estado(), c.depois);
    }
    // The header made for a free table: opened now, by a join.
    EXPECT_EQ(db->scalar("select mesaaberta || ' ' || data from fecorca where numero=7"), "SIM 2024-05-10");
    // An exact second can be expected only because the suite's clock stands still.
    EXPECT_EQ(db->scalar("select hora from fecorca where numero=7"), "12:00:00");
}

TEST_F(TableOps, JoinsThatAreRefused) {
    const std::string juntaOutra = "<center>A mesa 7 já está unida à mesa 5</center>";
    struct Caso {
        const char* nome;
        std::function<void(TableOps&)> prepara;
        std::string mensagem;
    } casos[] = {
        {"the other table is joined into a third",
         [](TableOps& t) {
             t.cabecalho(5);
             t.cabecalho(7, ",numeromesajunta", ",5");
         },
         juntaOutra},
        {"the other table is already joined into this one",
         [](TableOps& t) { t.cabecalho(7, ",numeromesajunta", ",3"); },
         "<center>A mesa 7 já está unida à mesa 3</center>"},
        {"the other number is a tab",
         [](TableOps& t) {
             t.cabecalho(7, ",comanda", ",'SIM'");
             t.linhas(7, 1);
         },
         "<center>O número 7 é de uma comanda: não é possível juntar.</center>"},
        {"the current table is itself joined",
         [](TableOps& t) {
             t.cabecalho(5);
             // The link is written while the waiter already has table 3 on screen, so the join can
             // only notice it by reading the header again when it is confirmed.
             t.db->exec("update fecorca set numeromesajunta=5 where numero=3");
             t.cabecalho(7);
         },
         "<center>A mesa foi juntada à mesa 5</center>"},
        {"the current table was closed by a colleague meanwhile",
         [](TableOps& t) {
             // Only the header goes; the two lines of table 3 stay and are part of the state
             // compared below.
             t.db->exec("delete from fecorca where numero=3");
             t.cabecalho(7);
         },
         "<center>A mesa mudou de número ou foi encerrada</center>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SetUp();
        linhas(3, 2);
        abreMesa(3);
        // Unlike in the successful joins, this runs after the table was opened: two of the cases
        // change the header of table 3, which exists only from then on.
        c.prepara(*this);
        // Taken after the preparation, so that the colleague's changes belong to the starting
        // point and only something written by the refused join would show as a difference.
        const std::string antes = estado();
        junta("7");
        EXPECT_EQ(b->takeMessages(), std::vector<std::string>{c.mensagem});
        EXPECT_EQ(b->top(), "fjuntamesa");
        EXPECT_EQ(estado(), antes);
    }
}

TEST_F(TableOps, AJoinThatFailsHalfwayChangesNothing) {
    linhas(3, 2);
    cabecalho(7);
    // A table hanging on 7 gives the join a second thing to undo besides the three lines. The
    // trigger looks only at number 7, so it does not stop an update of this header, and the final
    // comparison needs 8>7 back.
    cabecalho(8, ",numeromesajunta", ",7");
    linhas(7, 3);
    abreMesa(3);
    const std::string antes = estado();
    {
        // The last step, the claim of table 7, fails: the lines moved before it go back.
        Gatilho g(*db, "fecorca before update as begin if (new.numero = 7) then exception e_teste; end");
        junta("7");
    }
    auto msgs = b->takeMessages();
    ASSERT_EQ(msgs.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix:
    // the step that failed comes first, and the database's own text follows somewhere after it.
    EXPECT_EQ(msgs[0].rfind("Erro ao atualizar fecorca \r", 0), 0u) << msgs[0];
    EXPECT_NE(msgs[0].find("falha de teste"), std::string::npos);
    EXPECT_EQ(b->top(), "fjuntamesa");
    EXPECT_EQ(estado(), antes);
}

TEST_F(TableOps, Releasing) {
    const std::string naoUnida =
        "<center> A mesa não está unida a nenhuma outra mesa, então não precisa de liberação. </center>";
    struct Caso {
        const char* nome;
        // An empty string here still writes a header, with a null link; only "-" means that table
        // 7 gets no header at all.
        std::string colunas, valores;  // of table 7's header; none: no header
        bool linhasSob7;               // a colleague added lines under 7 after the join
        std::string mensagem;
        std::string depois;
    } casos[] = {
        {"joined into the current table", ",numeromesajunta", ",3", false, "", "3>- 5>- | 3.1=3-1 3.2=3-2"},
        {"joined into another table", ",numeromesajunta", ",5", false, "", "3>- 5>- | 3.1=3-1 3.2=3-2"},
        {"lines left under it follow its host", ",numeromesajunta", ",3", true, "",
         "3>- 5>- | 3.1=3-1 3.2=3-2 3.3=7-1 3.4=7-2"},
        {"not joined (null)", "", "", false, naoUnida, "3>- 5>- 7>- | 3.1=3-1 3.2=3-2"},
        {"not joined (0)", ",numeromesajunta", ",0", false, naoUnida, "3>- 5>- 7>0 | 3.1=3-1 3.2=3-2"},
        {"no header", "-", "", false, naoUnida, "3>- 5>- | 3.1=3-1 3.2=3-2"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SetUp();
        linhas(3, 2);
        cabecalho(5);
        if (c.colunas != "-") cabecalho(7, c.colunas, c.valores);
        // The lines are put under 7 directly while its header points at 3. The release must hand
        // them to the host: table 3 has two lines, so they become 3.3 and 3.4.
        if (c.linhasSob7) linhas(7, 2);
        abreMesa(3);
        libera("7");
        EXPECT_EQ(b->takeMessages(),
                  c.mensagem.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.mensagem});
        if (c.mensagem.empty()) {
            EXPECT_EQ(b->top(), "ffuncoesmesa");  // the menu stays
        } else {
            EXPECT_EQ(b->top(), "fliberarmesa");
            // A refusal keeps the screen but empties the field, ready for another number.
            EXPECT_EQ(b->text("fliberarmesa", "tnumerolibera", "text"), "");
        }
        // A release removes the header of table 7, so 7 vanishes from the state and is free again.
        // After a refusal it remains as it was, as 7>- or 7>0.
        EXPECT_EQ(estado(), c.depois);
    }
}

TEST_F(TableOps, ChangingTheNumberMovesTheWholeTable) {
    // The hour differs from the 12:00:00 that a newly made header gets, so finding 11:00:00 under
    // number 9 shows that the old header's data moved along.
    cabecalho(4, ",hora", ",'11:00:00'");
    linhas(4, 3);
    cabecalho(7, ",numeromesajunta", ",4");
    // Two tabs, one tied to table 4 and one to table 5: the change must take the first along to 9
    // and leave the second at 5.
    cabecalho(120, ",comanda,mesaassociada", ",'SIM',4");
    cabecalho(121, ",comanda,mesaassociada", ",'SIM',5");
    abreMesa(4);
    troca("9");
    EXPECT_TRUE(b->takeMessages().empty());
    ASSERT_EQ(b->top(), "ffuncoesmesa");
    EXPECT_EQ(b->formCaption("ffuncoesmesa"), "Mesa 9");
    // Unlike a join, a change keeps the line numbers, because the target is empty. Table 7, joined
    // into 4, now points at 9.
    EXPECT_EQ(estado(), "7>9 9>- 120>- 121>- | 9.1=4-1 9.2=4-2 9.3=4-3");
    EXPECT_EQ(db->scalar("select hora from fecorca where numero=9"), "11:00:00");
    EXPECT_EQ(db->scalar("select mesaassociada from fecorca where numero=120"), "9");
    EXPECT_EQ(db->scalar("select mesaassociada from fecorca where numero=121"), "5");
    // The session works on 9 now.
    b->click("ffuncoesmesa", "bjuntarmesa");
    EXPECT_EQ(b->text("fjuntamesa", "labelnummesa", "text"), "Digite o n° da mesa que se unirá a mesa 9");
}

TEST_F(TableOps, ChangesThatAreRefused) {
    const std::string emUso = "<center> A mesa está em uso, não é possível trocar </center>";
    struct Caso {
        const char* nome;
        std::function<void(TableOps&)> prepara;
    } casos[] = {
        {"the number is open", [](TableOps& t) { t.cabecalho(9); }},
        {"the number is in closing", [](TableOps& t) { t.cabecalho(9, ",mesafecha", ",'SIM'"); }},
        {"the number is a tab", [](TableOps& t) { t.cabecalho(9, ",comanda", ",'SIM'"); }},
        {"the number holds stray lines", [](TableOps& t) { t.linhas(9, 1); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SetUp();
        linhas(4, 3);
        abreMesa(4);
        // The number is taken only after the waiter has opened table 4, so the refusal has to come
        // from a check made at confirmation. Stray lines without a header count as taken too,
        // since the moved lines would mix with them.
        c.prepara(*this);
        const std::string antes = estado();
        troca("9");
        EXPECT_EQ(b->takeMessages(), std::vector<std::string>{emUso});
        EXPECT_EQ(b->top(), "fnumtrocarmesa");
        EXPECT_EQ(b->formCaption("ffuncoesmesa"), "Mesa 4");
        EXPECT_EQ(estado(), antes);
    }
}

// A colleague's header for the new number written while the change runs, which waits on the change
// while the change waits on it: the engine gives both up after its lock time-out, and the change is
// told the number is taken although the colleague's row is undone. The change is tried again: the
// number ends with exactly one table, never with none.
TEST_F(TableOps, AnOpeningAndAChangeWaitingOnEachOtherLeaveTheNumberToOne) {
    linhas(4, 3);
    abreMesa(4);
    // The first update that sets number 9 draws 1 and inserts the colleague's header. The second
    // attempt draws 2 and skips the insert, so it does not run into the same wait again.
    db->exec("create sequence g_teste");
    // Once only (a sequence is not undone with the attempt): the colleague's header, from inside
    // the change's own update.
    gatilho(
        "create trigger t_teste for fecorca before update as begin if (new.numero = 9 and "
        "gen_id(g_teste, 1) = 1) then in autonomous transaction do insert into fecorca(numero,mesaaberta) "
        "values(9,'SIM'); end");
    troca("9");
    // The trigger uses the sequence, so it has to go first.
    gatilho("drop trigger t_teste");
    db->exec("drop sequence g_teste");
    EXPECT_EQ(db->scalar("select count(*) from fecorca where numero=9"), "1");
    // Three lines in all, under whichever number: none lost and none doubled by the second
    // attempt.
    EXPECT_EQ(db->scalar("select count(*) from orcamento"), "3");
    if (b->top() == "fnumtrocarmesa") {  // the colleague's header got in after all
        EXPECT_EQ(b->takeMessages(),
                  std::vector<std::string>{"<center> A mesa está em uso, não é possível trocar </center>"});
        EXPECT_EQ(linhasDa(4), "1=4-1 2=4-2 3=4-3");
    } else {
        EXPECT_TRUE(b->takeMessages().empty());
        EXPECT_EQ(b->formCaption("ffuncoesmesa"), "Mesa 9");
        EXPECT_EQ(linhasDa(9), "1=4-1 2=4-2 3=4-3");
        EXPECT_EQ(db->scalar("select count(*) from fecorca where numero=4"), "0");
    }
}

TEST_F(TableOps, AChangeThatFailsHalfwayLeavesTheTableWhereItWas) {
    cabecalho(4);
    linhas(4, 3);
    cabecalho(7, ",numeromesajunta", ",4");
    // This tab is what the failing step acts on: without a tab tied to table 4 no row would get
    // mesaassociada 9, the trigger would never raise, and the change would succeed.
    cabecalho(120, ",comanda,mesaassociada", ",'SIM',4");
    abreMesa(4);
    const std::string antes = estado();
    {
        // The last step, the tabs tied to the table, fails.
        Gatilho g(*db,
                  "fecorca before update as begin if (new.mesaassociada = 9) then exception e_teste; end");
        troca("9");
    }
    auto msgs = b->takeMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].rfind("Erro ao atualizar comandas associadas \r", 0), 0u) << msgs[0];
    EXPECT_EQ(estado(), antes);
    EXPECT_EQ(b->top(), "fnumtrocarmesa");
    // Rolling back the rows is not enough. The menu and the next screen must still speak of table
    // 4, or the waiter would go on working on a number the table never got.
    b->click("fnumtrocarmesa", "bvolta");
    EXPECT_EQ(b->formCaption("ffuncoesmesa"), "Mesa 4");
    b->click("ffuncoesmesa", "bliberar");
    EXPECT_EQ(b->text("fliberarmesa", "labelnummesa", "text"),
              "Digite o n° da mesa que será liberada da mesa 4");
}

// ---- colleagues at the same moment, through the real server ----

// Runs both actions at once, each on its own thread.
void juntos(const std::function<void()>& a, const std::function<void()>& b) {
    // The tests read the database and both browsers straight after this call, so it must not
    // return before both actions have ended.
    test::aoMesmoTempo({a, b});
}

TEST_F(TableOps, TwoWaitersJoiningTheSameTableIntoTwoHosts) {
    // Either waiter may win, so the race is run three times, each from a fresh state and with a
    // new second browser, and the checks accept both outcomes.
    for (int rodada = 0; rodada < 3; ++rodada) {
        SCOPED_TRACE(rodada);
        SetUp();
        linhas(3, 2);
        linhas(5, 2);
        cabecalho(7);
        linhas(7, 3);
        TestBrowser outro(server->port());
        abreMesa(3);
        abreMesa(5, &outro);
        // Both screens are opened before the race, leaving only the number and the confirmation to
        // collide.
        b->click("ffuncoesmesa", "bjuntarmesa");
        outro.click("ffuncoesmesa", "bjuntarmesa");
        juntos([&] { junta("7"); }, [&] { junta("7", &outro); });
        const std::string host = juntaDe(7);
        ASSERT_TRUE(host == "3" || host == "5") << host;
        TestBrowser& perdeu = host == "3" ? outro : *b;
        EXPECT_EQ(perdeu.takeMessages(),
                  std::vector<std::string>{"<center>A mesa 7 já está unida à mesa " + host + "</center>"});
        EXPECT_EQ(perdeu.top(), "fjuntamesa");
        const std::string outroHost = host == "3" ? "5" : "3";
        // The host's two lines come first and the three from table 7 follow as 3, 4 and 5. The
        // loser keeps just its own two, and nothing stays under 7, so no line was moved twice.
        EXPECT_EQ(linhasDa(std::stoi(host)), "1=" + host + "-1 2=" + host + "-2 3=7-1 4=7-2 5=7-3");
        EXPECT_EQ(linhasDa(std::stoi(outroHost)), "1=" + outroHost + "-1 2=" + outroHost + "-2");
        EXPECT_EQ(linhasDa(7), "");
    }
}

TEST_F(TableOps, TwoWaitersJoiningTwoTablesIntoEachOther) {
    for (int rodada = 0; rodada < 3; ++rodada) {
        SCOPED_TRACE(rodada);
        SetUp();
        linhas(3, 2);
        linhas(5, 3);
        TestBrowser outro(server->port());
        abreMesa(3);
        abreMesa(5, &outro);
        b->click("ffuncoesmesa", "bjuntarmesa");
        outro.click("ffuncoesmesa", "bjuntarmesa");
        juntos([&] { junta("5"); }, [&] { junta("3", &outro); });
        // One of them won; the other learns that its table went into the winner's.
        const std::string e = estado();
        // The only two acceptable ends: 5 went into 3, or 3 into 5, with all five lines under the
        // winner. Each table pointing at the other, or lines split between them, matches neither.
        const std::string em3 = "3>- 5>3 | 3.1=3-1 3.2=3-2 3.3=5-1 3.4=5-2 3.5=5-3";
        const std::string em5 = "3>5 5>- | 5.1=5-1 5.2=5-2 5.3=5-3 5.4=3-1 5.5=3-2";
        ASSERT_TRUE(e == em3 || e == em5) << e;
        TestBrowser& perdeu = e == em3 ? outro : *b;
        auto msgs = perdeu.takeMessages();
        ASSERT_EQ(msgs.size(), 1u);
        // The loser is told about its own table, not about the one it typed, because it was its
        // own table that went into the winner's.
        EXPECT_EQ(msgs[0],
                  "<center>A mesa foi juntada à mesa " + std::string(e == em3 ? "3" : "5") + "</center>");
    }
}

TEST_F(TableOps, AChangeOfNumberRacingAnOpeningOfThatNumber) {
    for (int rodada = 0; rodada < 3; ++rodada) {
        SCOPED_TRACE(rodada);
        SetUp();
        linhas(4, 3);
        TestBrowser outro(server->port());
        abreMesa(4);
        b->click("ffuncoesmesa", "btrocamesa");
        // The colleague is taken through the screens by hand and stops at the table's own screen,
        // because confirming there is the opening that has to race the change.
        signIn(outro, *db);
        outro.click("fmain", "bmapamesas");
        outro.click("fmapamesas", "teste9");
        ASSERT_EQ(outro.top(), "fmesa");
        juntos([&] { troca("9"); }, [&] { outro.click("fmesa", "bconfirma"); });
        // Exactly one header for 9 and the three lines once, under 4 (refused) or 9 (moved).
        EXPECT_EQ(db->scalar("select count(*) from fecorca where numero=9"), "1");
        EXPECT_EQ(db->scalar("select count(*) from orcamento"), "3");
        // The screen left on top tells who won: the change screen still open means the colleague
        // took 9 first, so table 4 must be untouched; otherwise the table now lives under 9 and no
        // header for 4 remains.
        if (b->top() == "fnumtrocarmesa") {
            EXPECT_EQ(b->takeMessages(), std::vector<std::string>{
                                             "<center> A mesa está em uso, não é possível trocar </center>"});
            EXPECT_EQ(linhasDa(4), "1=4-1 2=4-2 3=4-3");
            EXPECT_EQ(b->formCaption("ffuncoesmesa"), "Mesa 4");
        } else {
            EXPECT_EQ(b->formCaption("ffuncoesmesa"), "Mesa 9");
            EXPECT_EQ(linhasDa(9), "1=4-1 2=4-2 3=4-3");
            EXPECT_EQ(db->scalar("select count(*) from fecorca where numero=4"), "0");
        }
    }
}

}  // namespace
