// An order line's details: deleting it (cancellation ticket, audit entry, subtotal) and moving it
// to another table, each as one unit of work that matches the line by its three keys.
#include <tuple>

#include "ordering_fixture.h"

using namespace quorvel;

namespace {

// Compared as the whole message by the transfer test, so its closing tag belongs here.
const char* kNaoEncontrado = "<center>Ítem não encontrado</center>";
// Only the beginning of the message, hence no closing tag: the deletion test matches it as a
// prefix and then looks for a remark about the cancellation ticket in the same message.
const char* kJaApagado = "<center>Este ítem já foi apagado ou transferido por outro garçom.";

// Besides the run before each test, the tests that loop over cases call SetUp themselves, so that
// a case does not inherit the headers, lines, audit entries or printouts of the one before.
class Item : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() { startSuite("item"); }
    static void TearDownTestSuite() { stopSuite(); }
    void SetUp() override {
        OrderingSuite::SetUp();
        // The right to delete a line is this flag. It is switched on after the base SetUp, and the
        // permission test switches it off again for itself.
        db->exec("update param2 set mesaac05='TRUE' where codigo=1");
        // The deletion tests count the rows of the whole audit table, so it has to start empty.
        db->exec("delete from auditoria");
    }

    // `extra` and `valores` are pasted behind the fixed columns as they are, so both start with a
    // comma and must name the same number of entries. For example (17, ",numeromesajunta", ",15")
    // inserts table 17, open, with numeromesajunta 15.
    void cabecalho(int numero, const std::string& extra = "", const std::string& valores = "") {
        db->exec("insert into fecorca(numero,mesaaberta" + extra + ") values(" + std::to_string(numero) +
                 ",'SIM'" + valores + ")");
    }
    // Sign-in, map, the contents of table `mesa`, and a double tap on its line `indice`.
    void abreItem(int mesa, int indice) {
        signIn(*b, *db);
        b->click("fmain", "bmapamesas");
        b->click("fmapamesas", "teste" + std::to_string(mesa));
        ASSERT_EQ(b->top(), "fmesa");
        b->listDblClick("fmesa", "grade", indice);
        ASSERT_EQ(b->top(), "feditaritem");
    }
    // `sql` is what follows "from": a table, with or without a where clause. The count comes back
    // as text, so callers compare it with "0" or "1".
    std::string conta(const std::string& sql) { return db->scalar("select count(*) from " + sql); }
    std::vector<std::string> sequencias(int mesa) {
        std::vector<std::string> out;
        // Ordered by sequencia so that the result can be compared with a fixed list.
        for (const auto& r : db->select("select sequencia from orcamento where numero=" +
                                        std::to_string(mesa) + " order by 1")
                                 .rows)
            out.push_back(r[0].asString());
        return out;
    }
};

TEST_F(Item, DetailsShowTheTappedLine) {
    cabecalho(12);
    linha(12, 1, 10, "PICANHA NA CHAPA");
    // The note is stored with a space at both ends; the details are expected to show it trimmed.
    linha(12, 2, 10, "PICANHA NA CHAPA", ",texto_servico", ",' sem sal, bem passada '");
    // A fractional quantity shows that the quantity is written with a decimal comma and without
    // padding (2,5), while the price beside it stays the unit price, 10,00, not the line's total.
    db->exec("update orcamento set quantidade=2.5 where numero=12 and sequencia=2");
    abreItem(12, 1);
    EXPECT_EQ(b->formCaption("feditaritem"), "Ítem");
    // With what the list item cannot hold: the quantity, the whole note and where the line stands.
    EXPECT_EQ(b->text("feditaritem", "memodescricao", "text"),
              "#2 - Cód : 10\nDescrição: PICANHA NA CHAPA\nUnidade: UN x 10,00\nQuantidade: 2,5\n"
              "Observações: sem sal, bem passada\nSituação: Não enviado");
    // A control without a "visible" property counts as shown, so the button passes if the key is
    // absent or true.
    const auto& props = b->control("feditaritem", "btransfere").props;
    EXPECT_TRUE(!props.contains("visible") || props.at("visible").as_bool());
    b->closeButton("feditaritem");
    EXPECT_EQ(b->top(), "fmesa");
}

// What a deletion does, depending on what the line became between the tap and "Excluir ítem".
TEST_F(Item, DeletionMatchesTheLineByItsThreeKeys) {
    // The exception has to exist before the trigger that names it can be created. The trigger
    // refuses only lines described as BLOQUEADA, so it stays out of the way until the last case
    // renames its line.
    db->exec("create exception e_bloqueado 'linha bloqueada'");
    gatilho(
        "create trigger t_bloqueia for orcamento before delete as begin if (old.descricao = 'BLOQUEADA') "
        "then exception e_bloqueado; end");
    struct Case {
        const char* name;
        const char* meanwhile;  // run after the details are shown
        bool printed, deleted, audited;
        const char* message;  // prefix of the one message, or "" for none
    };
    // The second case keeps table 12 and sequencia 3 and changes only the product code. That one
    // difference must be enough for the line to stay, or a tap could delete something the waiter
    // never saw.
    const Case cases[] = {
        {"present", "", true, true, true, ""},
        {"another product now", "update orcamento set codigo_produto=1 where numero=12 and sequencia=3",
         false, false, false, kJaApagado},
        {"gone", "delete from orcamento where numero=12 and sequencia=3", false, true, false, kJaApagado},
        // The deletion rolls back whole: no cancellation reaches the kitchen for a line that stays.
        {"delete refused", "update orcamento set descricao='BLOQUEADA' where numero=12 and sequencia=3",
         false, false, false, "Erro ao apagar ítem: \r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the case afresh. The trigger created before the loop must outlive this call,
        // since the last case depends on it.
        SetUp();
        cabecalho(12);
        linha(12, 1, 1, "COCA-COLA LATA");
        // The gap in the numbering keeps list position and sequencia apart: index 1 below is
        // sequencia 3, so a mix-up of the two would show.
        linha(12, 3, 10, "PICANHA NA CHAPA");
        abreItem(12, 1);
        if (*c.meanwhile) db->exec(c.meanwhile);
        b->click("feditaritem", "bexclui");
        auto msgs = b->takeMessages();
        if (*c.message) {
            ASSERT_EQ(msgs.size(), 1u) << ::testing::PrintToString(msgs);
            // rfind with position 0 is a prefix test. The rest of the text is left open, such as
            // what follows "Erro ao apagar ítem".
            EXPECT_EQ(msgs[0].rfind(c.message, 0), 0u) << msgs[0];
        } else {
            EXPECT_TRUE(msgs.empty()) << ::testing::PrintToString(msgs);
        }
        // When no ticket came out, the message has to speak of the cancellation's printing as
        // well. The first letter is left out of the search so that "Cancelamento" and
        // "cancelamento" both match.
        if (!c.printed && !msgs.empty()) {
            EXPECT_NE(msgs[0].find("ancelamento foi impresso"), std::string::npos) << msgs[0];
        }
        auto cozinha = linhas("COZINHA");
        EXPECT_EQ(contem(cozinha, "=====  C A N C E L A M E N T O  ========"), c.printed);
        EXPECT_EQ(conta("orcamento where numero=12 and sequencia=3") == "0", c.deleted);
        EXPECT_EQ(conta("orcamento where numero=12 and sequencia=1"), "1");
        EXPECT_EQ(conta("auditoria"), c.audited ? "1" : "0");
        EXPECT_EQ(b->top(), "fmesa");
        EXPECT_EQ(b->items("fmesa", "grade").size(), c.deleted ? 1u : 2u);
        if (c.audited) {
            std::string h = db->scalar("select historico from auditoria");
            EXPECT_TRUE(
                h.ends_with(" - Apagou item Nº: 3 codigo: 10 - PICANHA NA CHAPA quant: 1,000 valor: "
                            "10,00  operador: 1-MARIA APARECIDA nº comanda: 12 (Quorvelmobile)"))
                << h;
            // Two lines of 10 each stood on the table, so 10 is left.
            EXPECT_EQ(db->scalar("select subtotal from fecorca where numero=12"), "10");
        }
    }
    // The trigger goes first: Firebird does not drop an exception that a trigger still refers to.
    gatilho("drop trigger t_bloqueia");
    db->exec("drop exception e_bloqueado");
}

TEST_F(Item, DeletingTheOnlyLineLeavesASubtotalOfZero) {
    cabecalho(12);
    linha(12, 1, 10, "PICANHA NA CHAPA");
    abreItem(12, 0);
    b->click("feditaritem", "bexclui");
    EXPECT_EQ(conta("orcamento"), "0");
    // A sum over no rows is NULL in SQL. The coalesce turns a NULL subtotal into -1, so only a
    // zero that was really written passes.
    EXPECT_EQ(db->scalar("select coalesce(subtotal,-1) from fecorca where numero=12"), "0");
    EXPECT_EQ(b->text("fmesa", "ltotal", "text"), "0 itens   Total: R$ 0,00");
}

// A line that went to production is deleted only after a question naming where its cancellation
// prints; "Não" leaves everything as it was. A line never sent goes at once (above).
TEST_F(Item, ASentLineIsDeletedOnlyAfterTheQuestion) {
    cabecalho(12);
    // The control number 44 together with imprimiuproducao 'SIM' is what makes this a line already
    // sent. Both lines get it, because the second one is used for the produced case further down.
    linha(12, 1, 10, "PICANHA NA CHAPA", ",ncontrole,imprimiuproducao", ",44,'SIM'");
    linha(12, 2, 1, "COCA-COLA LATA", ",ncontrole,imprimiuproducao", ",44,'SIM'");
    abreItem(12, 0);
    b->click("feditaritem", "bexclui");
    ASSERT_EQ(b->dialogs().size(), 1u);
    EXPECT_EQ(b->dialogs()[0].html,
              "<center>Excluir <b>PICANHA NA CHAPA</b>?<br>O cancelamento será impresso em <b>PRATOS</b>."
              "</center>");
    b->answer(false);
    // A "no" returns to the details rather than to the contents, which is why the button can be
    // tapped again below without reopening the line.
    EXPECT_EQ(b->top(), "feditaritem");
    EXPECT_EQ(conta("orcamento where numero=12"), "2");
    EXPECT_EQ(conta("auditoria"), "0");
    EXPECT_FALSE(imprimiu("COZINHA"));

    b->click("feditaritem", "bexclui");
    b->answer(true);
    EXPECT_EQ(b->top(), "fmesa");
    EXPECT_EQ(conta("orcamento where numero=12 and sequencia=1"), "0");
    // The question names the destination as PRATOS, while the ticket itself is looked for in the
    // output of COZINHA.
    EXPECT_TRUE(contem(linhas("COZINHA"), "=====  C A N C E L A M E N T O  ========"));
    // A produced line gets no cancellation, and the question says that too.
    db->exec("update orcamento set produziu='SIM' where numero=12");
    b->listDblClick("fmesa", "grade", 0);
    b->click("feditaritem", "bexclui");
    ASSERT_EQ(b->dialogs().size(), 1u);
    EXPECT_EQ(b->dialogs()[0].html,
              "<center>Excluir <b>COCA-COLA LATA</b>?<br>Nenhum cancelamento será impresso.</center>");
}

// The button can still be tapped without the permission. The refusal comes as a message on the tap
// and also closes the details, leaving the table's contents on top.
TEST_F(Item, DeletionNeedsThePermission) {
    db->exec("update param2 set mesaac05='false' where codigo=1");
    cabecalho(12);
    linha(12, 1, 10, "PICANHA NA CHAPA");
    abreItem(12, 0);
    b->click("feditaritem", "bexclui");
    EXPECT_EQ(b->takeMessages(), std::vector<std::string>{"Você não tem permissão para excluir um ítem"});
    EXPECT_FALSE(imprimiu("COZINHA"));
    EXPECT_EQ(conta("orcamento"), "1");
    EXPECT_EQ(b->top(), "fmesa");
}

TEST_F(Item, ALineMovesToTheEndOfAnOpenTable) {
    cabecalho(12);
    cabecalho(15);
    linha(12, 1, 1, "COCA-COLA LATA");
    linha(12, 2, 10, "PICANHA NA CHAPA", ",ncontrole,imprimiuproducao", ",44,'SIM'");
    for (int s = 1; s <= 4; ++s) linha(15, s, 1, "COCA-COLA LATA");
    // With the clock fixed, the hour on the moved line can be checked exactly: it is that of the
    // transfer.
    relogio->set(DateTime{Date{2024, 5, 10}, TimeOfDay{13, 14, 15, 0}});
    abreItem(12, 1);
    b->click("feditaritem", "btransfere");
    ASSERT_EQ(b->top(), "fnumerotransfereprod");
    b->type("fnumerotransfereprod", "tnumerotransfere", "15");
    b->click("fnumerotransfereprod", "btransfere");
    EXPECT_TRUE(b->takeMessages().empty());
    EXPECT_EQ(b->top(), "fmesa");
    EXPECT_EQ(b->items("fmesa", "grade").size(), 1u);
    auto r =
        db->select(
              "select sequencia,hora,ncontrole,imprimiuproducao,descricao from orcamento where numero=15 "
              "and sequencia=5")
            .rows;
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][1].asString(), "13:14:15");
    EXPECT_EQ(r[0][2].asString(), "44");  // still sent: not printed again
    EXPECT_EQ(r[0][4].asString(), "PICANHA NA CHAPA");
    EXPECT_EQ(sequencias(12), std::vector<std::string>{"1"});
    // Both subtotals must follow the move: table 12 drops from 20 to 10, and table 15 rises from 4
    // x 10 to 50.
    EXPECT_EQ(db->scalar("select subtotal from fecorca where numero=12"), "10");
    EXPECT_EQ(db->scalar("select subtotal from fecorca where numero=15"), "50");
}

// Destinations and lines that must move nothing.
TEST_F(Item, ATransferThatCannotBeDoneMovesNothing) {
    struct Case {
        const char* name;
        const char* typed;
        const char* meanwhile;
        const char* message;
        // The form left on top. With a wrong destination the number screen stays, so another
        // number can be typed; with a line that no longer matches there is nothing left to move,
        // and the waiter returns to the contents.
        const char* top;
    };
    const Case cases[] = {
        {"not open", "16", "",
         "<center> A mesa não foi aberta ainda, não é possível transferir item. </center>",
         "fnumerotransfereprod"},
        {"joined", "17", "", "<center>A mesa 17 está junta à mesa 15: transfira para a mesa 15.</center>",
         "fnumerotransfereprod"},
        {"line gone", "15", "delete from orcamento where numero=12", kNaoEncontrado, "fmesa"},
        {"line now another product", "15", "update orcamento set codigo_produto=2 where numero=12",
         kNaoEncontrado, "fmesa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        cabecalho(12);
        cabecalho(15);
        cabecalho(17, ",numeromesajunta", ",15");
        linha(12, 1, 1, "COCA-COLA LATA");
        abreItem(12, 0);
        b->click("feditaritem", "btransfere");
        // Runs between opening the number screen and confirming it, so the line has to be checked
        // again at the moment of the move.
        if (*c.meanwhile) db->exec(c.meanwhile);
        b->type("fnumerotransfereprod", "tnumerotransfere", c.typed);
        b->click("fnumerotransfereprod", "btransfere");
        EXPECT_EQ(b->takeMessages(), std::vector<std::string>{c.message});
        EXPECT_EQ(b->top(), c.top);
        // Counts the lines under any number but 12, so one written to table 15, 16 or 17 would be
        // noticed.
        EXPECT_EQ(conta("orcamento where numero<>12"), "0");
    }
    // Typed nonsense: a message, nothing moved, the screen stays for another number.
    SetUp();
    cabecalho(12);
    cabecalho(15);
    linha(12, 1, 1, "COCA-COLA LATA");
    abreItem(12, 0);
    b->click("feditaritem", "btransfere");
    // Only a plain positive whole number is accepted. Table 15 is open here, so a lenient reading
    // of "15.0", or of "1 5" with the blank dropped, would really move the line; "99999999999"
    // does not fit in 32 bits.
    for (const char* typed : {"", "abc", "-3", "+5", "0", "99999999999", "1 5", "15.0"}) {
        b->type("fnumerotransfereprod", "tnumerotransfere", typed);
        b->click("fnumerotransfereprod", "btransfere");
        EXPECT_EQ(b->takeMessages(),
                  std::vector<std::string>{"<center>Informe o número da mesa de destino.</center>"})
            << typed;
        EXPECT_EQ(b->top(), "fnumerotransfereprod");
    }
    EXPECT_EQ(conta("orcamento where numero=12"), "1");
    // Leaving the number screen goes back one step, to the details, with the line untouched.
    b->click("fnumerotransfereprod", "bsair");
    EXPECT_EQ(b->top(), "feditaritem");
}

// A colleague cancelled or joined the table while this waiter had it open: nothing is written
// under its number, and the waiter is back on the map.
TEST_F(Item, NoLineUnderATableThatChangedMeanwhile) {
    struct Case {
        const char* name;
        const char* meanwhile;
        const char* message;
    };
    const Case cases[] = {
        {"cancelled", "delete from fecorca where numero=5",
         "<center>A mesa mudou de número ou foi encerrada</center>"},
        {"joined", "update fecorca set numeromesajunta=3 where numero=5",
         "<center>A mesa foi juntada à mesa 3</center>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        abreGrupos(5);
        b->click("fgrupos", "UnimButton1");
        b->change("fprodutosmesa", "tdescricao", "coca");
        b->listClick("fprodutosmesa", "grade", indice("fprodutosmesa", "grade", "COCA-COLA LATA"));
        ASSERT_EQ(b->top(), "fquantidadeproduto");
        // The change comes as late as possible, with the quantity screen already open, so only a
        // check made on confirming can catch it.
        db->exec(c.meanwhile);
        b->click("fquantidadeproduto", "bconfirmaqtde");
        // The 3 in the second message is the value the case wrote to numeromesajunta.
        EXPECT_EQ(b->takeMessages(), std::vector<std::string>{c.message});
        EXPECT_EQ(b->top(), "fmapamesas");
        EXPECT_EQ(conta("orcamento"), "0");
    }
}

// The menu stayed open on a phone while a colleague cancelled the table: closing it or printing
// its partial bill says so instead of succeeding on nothing.
TEST_F(Item, MenuActionsOnATableThatIsGoneTellTheWaiter) {
    for (const char* botao : {"bfecharmesa", "brelatoriosm"}) {
        SCOPED_TRACE(botao);
        SetUp();
        abreMesa(5);
        db->exec("delete from fecorca where numero=5");
        b->click("ffuncoesmesa", botao);
        // The partial bill asks a question with an input before it acts, while closing acts on the
        // tap. The std::string is there to compare the text and not the pointers.
        if (std::string(botao) == "brelatoriosm") b->answer(true, "2");
        EXPECT_EQ(b->takeMessages(),
                  std::vector<std::string>{"<center>A mesa mudou de número ou foi encerrada</center>"});
        EXPECT_EQ(b->top(), "fmapamesas");
        // The header must not come back either: acting on the missing table may not create a new
        // row for it.
        EXPECT_EQ(conta("fecorca"), "0");
        EXPECT_FALSE(imprimiu("CONTA"));
    }
}

}  // namespace
