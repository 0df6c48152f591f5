// The table contents: the item list, the double tap, opening the table and reopening one in
// closing; the shared header insert.
#include <gtest/gtest.h>

#include <tuple>

#include "mesa_fixture.h"
#include "orders/abertura.h"
#include "platform/error.h"
#include "screens/ordering/itens_mesa.h"

using namespace quorvel;
using orders::CabecalhoMesa;
using orders::insertFecorca;
using orders::numeroCabecalho;
using test::TestBrowser;

namespace {

// The tests share one database and server, while MesaSuite's SetUp empties the orders and headers
// and starts a new browser for each of them.
class TableContents : public test::MesaSuite {
  protected:
    static void SetUpTestSuite() { startSuite("mesa"); }
    static void TearDownTestSuite() { stopSuite(); }

    // The map, then a tap on table `n`: the contents are on top.
    void abreMesa(int n) {
        abreMapa();
        b->click("fmapamesas", botao(n));
        // A failed ASSERT returns from this helper only, so the calling test goes on to its own
        // checks.
        ASSERT_EQ(b->top(), "fmesa");
    }
    std::vector<std::string> itens() { return b->items("fmesa", "grade"); }
    // The coalesce calls turn null into the word 'null', so a test comparing strings can tell a
    // column never written from one holding an empty text.
    db::ResultSet cabecalho(int n) {
        return db->select(
            "select numero,data,hora,cliente,nome,cnpj_cpf,inscricao_rg,telefone1,vendedor,mesaaberta,"
            "coalesce(comanda,'null'),coalesce(mesafecha,'null') from fecorca where numero=" +
            std::to_string(n));
    }
};

TEST_F(TableContents, EachLineIsOneItemOfFixedPieces) {
    db->exec("insert into fecorca(numero,hora,mesaaberta) values(5,'11:00:00','SIM')");
    db->exec(
        "insert into "
        "orcamento(numero,sequencia,codigo_produto,descricao,unidade,preco_venda,quantidade,totalitem,"
        "data,hora,vendedor,texto_servico) values(5,7,123,'X-BURGUER <DUPLO> & O''QUE - MAIS','UN',10,2,20,"
        "'2024-05-10','12:34:56',2,' sem <cebola> ')");
    db->exec(
        "insert into "
        "orcamento(numero,sequencia,codigo_produto,descricao,unidade,preco_venda,quantidade,totalitem,"
        "data,hora,vendedor) values(5,8,7,'CHOPP PILSEN "
        "(LITRO)','LT',1234.5,0.5,617.25,'2024-05-10','12:40:00',"
        "null)");
    // Lines of a number without a header are not listed.
    db->exec(
        "insert into "
        "orcamento(numero,sequencia,codigo_produto,descricao,unidade,preco_venda,quantidade,totalitem,"
        "data,hora,vendedor) values(6,1,1,'COCA-COLA LATA 350ML','UN',6.5,1,6.5,'2024-05-10','12:00:00',1)");
    abreMesa(5);
    EXPECT_EQ(b->formCaption("fmesa"), "Mesa 5");
    const std::vector<std::string> esperados{
        R"(<form><p><span style="color:  #3366ff;">#7 - Cód : 123<span><br>)"
        R"(<span style="color:  #000000";><b>X-BURGUER &lt;DUPLO&gt; &amp; O&#39;QUE - MAIS</b></span><br>)"
        R"(<span style="color:  #000000";>2 UN  x  R$ 10,00  =  <b>R$ 20,00</b></span><br>)"
        R"(<span style="color: #000000;">Data: 10/05/2024   Hora: 12:34:56</span><br>)"
        R"(<span style="color: #000000;">Vendedor(a): 2 - JOÃO PEDRO</span>)"
        R"(<br><span class="q-linha-nota">Obs: sem &lt;cebola&gt;</span>)"
        R"(<br><span class="q-linha-naoenviado">Não enviado</span>)",
        R"(<form><p><span style="color:  #3366ff;">#8 - Cód : 7<span><br>)"
        R"(<span style="color:  #000000";><b>CHOPP PILSEN (LITRO)</b></span><br>)"
        R"(<span style="color:  #000000";>0,5 LT  x  R$ 1.234,50  =  <b>R$ 617,25</b></span><br>)"
        R"(<span style="color: #000000;">Data: 10/05/2024   Hora: 12:40:00</span><br>)"
        R"(<span style="color: #000000;">Vendedor(a): 0 - </span>)"
        R"(<br><span class="q-linha-naoenviado">Não enviado</span>)",
    };
    EXPECT_EQ(itens(), esperados);

    // A double tap hands the details screen the line's code and number, cut from the item.
    EXPECT_EQ(cortaItem(itens()[0]).tcodigo, "123");
    EXPECT_EQ(cortaItem(itens()[0]).tsequencia, "7");
    EXPECT_EQ(cortaItem(itens()[1]).tcodigo, "7");
    EXPECT_EQ(cortaItem(itens()[1]).tsequencia, "8");
    EXPECT_EQ(b->text("fmesa", "ltotal", "text"), "2 itens   Total: R$ 637,25");
    // A double tap opens the tapped line's details, found by the keys kept beside the items.
    b->listDblClick("fmesa", "grade", 1);
    EXPECT_EQ(b->top(), "feditaritem");
    EXPECT_EQ(b->text("feditaritem", "memodescricao", "text").rfind("#8 - Cód : 7\n", 0), 0u);
    b->closeButton("feditaritem");
    EXPECT_EQ(b->top(), "fmesa");

    // Lines of another table: an empty list.
    b->click("fmesa", "bsairm");
    b->click("fmapamesas", botao(6));
    EXPECT_TRUE(itens().empty());
}

TEST_F(TableContents, SentLinesShowWhetherTheyAreReady) {
    db->exec("insert into fecorca(numero,hora,mesaaberta) values(5,'11:00:00','SIM')");
    // Not sent, sent and in production, sent and ready.
    for (auto [seq, ncontrole, produziu] :
         {std::tuple{1, "null", "null"}, {2, "31", "null"}, {3, "31", "'sim'"}})
        db->exec(
            "insert into orcamento(numero,sequencia,codigo_produto,descricao,unidade,preco_venda,quantidade,"
            "totalitem,data,hora,vendedor,ncontrole,produziu) values(5," +
            std::to_string(seq) + ",1,'SUCO','UN',8,1,8,'2024-05-10','12:00:00',1," + ncontrole + "," +
            produziu + ")");
    abreMesa(5);
    auto lista = itens();
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_TRUE(lista[0].ends_with(R"(</span><br><span class="q-linha-naoenviado">Não enviado</span>)"))
        << lista[0];
    EXPECT_TRUE(lista[1].ends_with(R"(</span><br><span class="q-linha-producao">Em produção</span>)"))
        << lista[1];
    EXPECT_TRUE(lista[2].ends_with(
        R"(</span><br><span class="q-linha-pronto" style="color:  #339966;">Pronto</span>)"))
        << lista[2];
    EXPECT_EQ(cortaItem(lista[2]).tsequencia, "3");
}

// Lines that cannot be read are not "no lines": the waiter is told, the list says they are not
// known, and "Enviar" is not offered for them.
TEST_F(TableContents, LinesThatCannotBeReadAreNotShownAsNone) {
    db->exec("insert into fecorca(numero,hora,mesaaberta) values(5,'11:00:00','SIM')");
    linha(5, 1, "11:10:00");
    // A column the lines are read with, and the tables' shared view is not.
    db->exec("alter table orcamento alter column unidade to unidade_fora");
    server->context().attachments->renew();
    abreMesa(5);
    const auto avisos = b->takeMessages();
    db->exec("alter table orcamento alter column unidade_fora to unidade");
    server->context().attachments->renew();
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].rfind("<center><b>Não foi possível ler os itens de 5.</b>", 0), 0u) << avisos[0];
    EXPECT_TRUE(itens().empty());
    EXPECT_EQ(b->text("fmesa", "ltotal", "text"), "Itens não lidos");
    EXPECT_FALSE(b->flag("fmesa", "benviar", "visible"));

    // Read again, they are there, and the one not sent is offered.
    b->click("fmesa", "bsairm");
    b->click("fmapamesas", botao(5));
    EXPECT_TRUE(b->takeMessages().empty());
    EXPECT_EQ(itens().size(), 1u);
    EXPECT_EQ(b->text("fmesa", "ltotal", "text"), "1 item   Total: R$ 6,50");
    EXPECT_TRUE(b->flag("fmesa", "benviar", "visible"));
}

TEST_F(TableContents, ConfirmingAFreeTableWritesItsHeaderAndShowsTheFunctions) {
    // A time other than the suite's 12:00 shows that the header takes its hour from the server's
    // clock when the table is opened.
    clock->set(19, 5, 7);
    abreMesa(5);
    EXPECT_TRUE(itens().empty());
    b->click("fmesa", "bconfirma");
    EXPECT_EQ(b->top(), "ffuncoesmesa");
    // The contents close when the functions open, so leaving the functions later leads back to the
    // map.
    EXPECT_FALSE(b->shown("fmesa"));
    EXPECT_EQ(b->formCaption("ffuncoesmesa"), "Mesa 5");
    // The session's waiter, the customer defaults, today and now.
    auto rows = cabecalho(5).rows;
    ASSERT_EQ(rows.size(), 1u);
    std::vector<std::string> got;
    for (const auto& v : rows[0]) got.push_back(v.asString());
    // The values follow the column order of cabecalho: customer 0, four texts of a single blank,
    // waiter 1. The last two are real nulls: the table is neither a tab nor in closing.
    EXPECT_EQ(got, (std::vector<std::string>{"5", "10/05/2024", "19:05:07", "0", " ", " ", " ", " ", "1",
                                             "SIM", "null", "null"}));
    EXPECT_TRUE(b->takeMessages().empty());
}

TEST_F(TableContents, ConfirmingAnOccupiedTableLeavesItsHeaderAlone) {
    // Date, hour, customer and waiter all differ from what opening a free table would write, so a
    // second insert or an overwrite would show below.
    db->exec(
        "insert into fecorca(numero,data,hora,cliente,nome,vendedor,mesaaberta) "
        "values(5,'2024-05-09','08:00:00',9,'FULANO',3,'SIM')");
    abreMesa(5);
    b->click("fmesa", "bconfirma");
    EXPECT_EQ(b->top(), "ffuncoesmesa");
    EXPECT_EQ(db->scalar("select count(*) from fecorca"), "1");
    // Here the database joins the columns itself, so date and time come in its own text form, with
    // four decimals on the seconds, not in the form asString gives.
    EXPECT_EQ(db->scalar("select data||' '||hora||' '||cliente||' '||nome||' '||vendedor from fecorca"),
              "2024-05-09 08:00:00.0000 9 FULANO 3");
}

TEST_F(TableContents, ATableInClosingIsOfferedForReopening) {
    for (bool reabrir : {true, false}) {
        SCOPED_TRACE(reabrir ? "sim" : "não");
        // Called by hand so that the second round also starts with empty tables and a new browser
        // session; in the first round it merely repeats what the framework has done.
        SetUp();
        db->exec("insert into fecorca(numero,hora,mesaaberta,mesafecha) values(5,'11:00:00','SIM','SIM')");
        abreMesa(5);
        b->click("fmesa", "bconfirma");
        ASSERT_EQ(b->dialogs().size(), 1u);
        EXPECT_EQ(b->dialogs()[0].html, "Essa mesa está em modo fechamento,deseja reabrir a mesa?");
        b->answer(reabrir);
        // The contents close whichever answer is given; only the screen that follows differs.
        EXPECT_FALSE(b->shown("fmesa"));
        if (reabrir) {
            EXPECT_EQ(b->top(), "ffuncoesmesa");
            // Reopening stores an empty text, not null: joining a null with || gives null, and the
            // brackets would be missing.
            EXPECT_EQ(db->scalar("select '['||mesafecha||']' from fecorca where numero=5"), "[]");
            // Leaving the menu writes nothing more.
            b->click("ffuncoesmesa", "bsairm");
            EXPECT_EQ(db->scalar("select count(*) from fecorca"), "1");
        } else {
            EXPECT_EQ(db->scalar("select mesafecha from fecorca where numero=5"), "SIM");
        }
        // Both rounds end on the map: after "sim" by leaving the functions, after "não" straight
        // from the question.
        EXPECT_EQ(b->top(), "fmapamesas");
        EXPECT_TRUE(b->takeMessages().empty());
    }
}

// A number held by an open tab is no table: the map refuses it at the tap, and the opening refuses
// it under the header's lock when the tab came after the tap (with or without the customer pick
// first, in closing or not). Nothing is written and no question is asked.
TEST_F(TableContents, AnOpenTabsNumberIsNotOpenedAsATable) {
    const std::vector<std::string> recusa{"<center>O número 7 é de uma comanda aberta</center>"};
    // depoisDoToque puts the tab in after the tap instead of before it, emFechamento marks the tab
    // as in closing, and cliente turns on the customer pick.
    const struct Caso {
        const char* nome;
        bool depoisDoToque, emFechamento, cliente;
    } casos[] = {
        {"tapped", false, false, false},
        {"tapped in closing", false, true, false},
        {"tapped for a customer", false, false, true},
        {"opened after the tap", true, false, false},
        {"opened in closing after the tap", true, true, false},
        {"opened while the customer was picked", true, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SetUp();
        // SetUp has just set mesaac27 to false, so this update must follow it, and must come
        // before the sign-in in abreMapa.
        db->exec(std::string("update param3 set mesaac27='") + (c.cliente ? "true" : "false") +
                 "' where codigo=1");
        // The tab belongs to waiter 2 and has no customer. The session signs in as waiter 1, so a
        // header overwritten by the opening would be noticed.
        const std::string comanda = std::string(
                                        "insert into fecorca(numero,hora,mesaaberta,comanda,vendedor,"
                                        "mesafecha) values(7,'11:00:00','SIM','SIM',2,") +
                                    (c.emFechamento ? "'SIM'" : "null") + ")";
        linha(7, 1, "11:10:00");
        if (!c.depoisDoToque) db->exec(comanda);
        abreMapa();
        b->click("fmapamesas", botao(7));
        if (c.depoisDoToque) {
            // At the tap the number was still free, so the map let it through. The insert that
            // follows plays another waiter taking the number before the confirmation.
            ASSERT_EQ(b->top(), c.cliente ? "fcliente" : "fmesa");
            db->exec(comanda);
            if (c.cliente)
                b->ajax("fcliente", "UnimURLFrame1", "confirmacliente", {"codigo=2"});
            else
                b->click("fmesa", "bconfirma");
        }
        EXPECT_EQ(b->takeMessages(), recusa);
        // A tab in closing must not bring up the reopen question either; the refusal comes first.
        EXPECT_TRUE(b->dialogs().empty());
        EXPECT_EQ(b->top(), "fmapamesas");
        EXPECT_EQ(db->scalar("select count(*) from fecorca"), "1");
        // Gives "SIM 2 SIM sem cliente" for a tab in closing and "SIM 2 - sem cliente" otherwise.
        // coalesce and iif replace the nulls, which would turn the whole joined text into null.
        EXPECT_EQ(db->scalar("select comanda||' '||vendedor||' '||coalesce(mesafecha,'-')||' '||"
                             "iif(cliente is null,'sem cliente','cliente') from fecorca where numero=7"),
                  std::string("SIM 2 ") + (c.emFechamento ? "SIM" : "-") + " sem cliente");
    }
}

// A table in closing whose number went to a tab while the reopen question was open: the answer
// reopens nothing and says why.
TEST_F(TableContents, AReopenedTableWhoseNumberWentToATab) {
    db->exec("insert into fecorca(numero,hora,mesaaberta,mesafecha) values(7,'11:00:00','SIM','SIM')");
    abreMesa(7);
    b->click("fmesa", "bconfirma");
    ASSERT_EQ(b->dialogs().size(), 1u);
    db->exec("delete from fecorca where numero=7");
    // The new tab is in closing as well, so a reopening that looked only at the number and
    // mesafecha would clear its flag; the last check would catch that.
    db->exec("insert into fecorca(numero,mesaaberta,comanda,mesafecha) values(7,'SIM','SIM','SIM')");
    b->answer(true);
    EXPECT_EQ(b->takeMessages(),
              std::vector<std::string>{"<center>O número 7 é de uma comanda aberta</center>"});
    EXPECT_EQ(b->top(), "fmapamesas");
    EXPECT_EQ(db->scalar("select comanda||' '||mesafecha from fecorca where numero=7"), "SIM SIM");
}

TEST_F(TableContents, VoltarReturnsToTheRebuiltMap) {
    abreMesa(5);
    // Written behind the open screen: the map drawn before the tap knew table 5 as free, so only a
    // map built again on return can show it in closing.
    db->exec("insert into fecorca(numero,hora,mesaaberta,mesafecha) values(5,'11:50:00','SIM','SIM')");
    b->click("fmesa", "bsairm");
    EXPECT_EQ(b->top(), "fmapamesas");
    EXPECT_NE(b->caption("fmapamesas", botao(5)).find("#FFD700"), std::string::npos);
}

TEST_F(TableContents, TheHeaderInsertBindsEveryValueAndWritesTheTabForm) {
    // What the customer identification will hand over: texts with quotes and accents.
    CabecalhoMesa c{"15",
                    DateTime{{2024, 5, 10}, {20, 1, 2, 0}},
                    "42",
                    "D'ÁVILA & FILHOS",
                    "123.456.789-09",
                    "12.345.678-9",
                    "(11) 99999-0000",
                    "2",
                    false};
    auto insert = insertFecorca(c);
    EXPECT_EQ(db->conn().execute(insert.sql, insert.valores), 1u);
    c.numero = "16";
    c.comanda = true;
    insert = insertFecorca(c);
    EXPECT_EQ(db->conn().execute(insert.sql, insert.valores), 1u);
    auto rows =
        db->select(
              "select numero,data,hora,cliente,nome,cnpj_cpf,inscricao_rg,telefone1,vendedor,mesaaberta,"
              "coalesce(comanda,'null') from fecorca order by numero")
            .rows;
    ASSERT_EQ(rows.size(), 2u);
    std::vector<std::string> mesa, comanda;
    for (const auto& v : rows[0]) mesa.push_back(v.asString());
    for (const auto& v : rows[1]) comanda.push_back(v.asString());
    EXPECT_EQ(mesa, (std::vector<std::string>{"15", "10/05/2024", "20:01:02", "42", "D'ÁVILA & FILHOS",
                                              "123.456.789-09", "12.345.678-9", "(11) 99999-0000", "2", "SIM",
                                              "null"}));
    EXPECT_EQ(comanda[0], "16");
    EXPECT_EQ(comanda[10], "SIM");

    // The number check: blanks trimmed, "0" in front; no number at all is 0, text is an error.
    EXPECT_EQ(numeroCabecalho("15"), 15);
    EXPECT_EQ(numeroCabecalho(" 7 "), 7);
    EXPECT_EQ(numeroCabecalho(""), 0);
    EXPECT_THROW(numeroCabecalho("1a"), ConvertError);
}

}  // namespace
