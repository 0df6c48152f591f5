// A ticket asked again from a sent line's details: the ticket of its send for its sector comes out
// once more, marked as a second copy, through the print queue, with an audit entry; the deletion
// flag says who may ask.
#include <algorithm>

#include "fila_de_teste.h"
#include "ordering_fixture.h"

using namespace quorvel;

namespace {

const char* kSegundaVia = "2ª VIA  *VERIFIQUE SE JÁ FOI PRODUZIDO *";

class Reprint : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() { startSuite("reprint"); }
    static void TearDownTestSuite() { stopSuite(); }
    void SetUp() override {
        OrderingSuite::SetUp();
        db->exec("update param2 set mesaac05='TRUE' where codigo=1");
        db->exec("delete from auditoria");
        db->exec("insert into fecorca(numero,mesaaberta,vendedor) values(12,'SIM',1)");
        // Send 44 took two dishes (one made since) and a drink; send 45 another dish; one line waits.
        linha(12, 1, 10, "PICANHA NA CHAPA", ",ncontrole,imprimiuproducao,texto_servico",
              ",44,'SIM','mal passada'");
        linha(12, 2, 11, "FILÉ À PARMEGIANA", ",ncontrole,imprimiuproducao,produziu", ",44,'SIM','SIM'");
        linha(12, 3, 1, "COCA-COLA LATA", ",ncontrole,imprimiuproducao", ",44,'SIM'");
        linha(12, 4, 10, "PICANHA NA CHAPA", ",ncontrole,imprimiuproducao", ",45,'SIM'");
        linha(12, 5, 10, "PICANHA NA CHAPA");
    }
    // Sign-in, map, the contents of table 12, and a tap on its line `indice`.
    void abreItem(int indice) {
        signIn(*b, *db);
        b->click("fmain", "bmapamesas");
        b->click("fmapamesas", "teste12");
        ASSERT_EQ(b->top(), "fmesa");
        b->listClick("fmesa", "grade", indice);
        ASSERT_EQ(b->top(), "feditaritem");
    }
    static int vezes(const std::vector<std::string>& v, const std::string& s) {
        return static_cast<int>(std::count(v.begin(), v.end(), s));
    }
};

TEST_F(Reprint, ASentLinesTicketComesOutOnceAsASecondCopy) {
    abreItem(0);
    EXPECT_TRUE(b->flag("feditaritem", "breimprime", "visible"));
    b->takeNotices();
    b->click("feditaritem", "breimprime");
    EXPECT_TRUE(b->takeMessages().empty());

    const auto cozinha = linhas("COZINHA");
    EXPECT_EQ(vezes(cozinha, kSegundaVia), 1);
    EXPECT_EQ(vezes(cozinha, "              PRODUCAO"), 1);
    EXPECT_TRUE(contem(cozinha, "PEDIDO: 44"));
    // The ticket of send 44 for the kitchen, as it went: the dish made since is on it too.
    EXPECT_TRUE(contem(cozinha, "01     1,000  PICANHA NA CHAPA"));
    EXPECT_TRUE(contem(cozinha, "mal passada"));
    EXPECT_TRUE(contem(cozinha, "02     1,000  FILÉ À PARMEGIANA"));
    EXPECT_FALSE(contem(cozinha, "04     1,000  PICANHA NA CHAPA"));
    EXPECT_FALSE(contem(cozinha, "05     1,000  PICANHA NA CHAPA"));
    EXPECT_FALSE(imprimiu("BAR"));  // the drink's ticket was not asked for
    EXPECT_TRUE(test::FilaDeTeste::pendentes(*server->context().printQueue).empty());

    EXPECT_EQ(db->scalar("select count(*) from auditoria"), "1");
    const std::string h = db->scalar("select historico from auditoria");
    EXPECT_TRUE(h.ends_with(" - Reimprimiu pedido Nº: 44 setor: PRATOS nº comanda: 12 (Quorvelmobile)")) << h;
    EXPECT_EQ(b->takeNotices(),
              (std::vector<test::TestBrowser::Notice>{{"Reimprimir", "2ª via enviada — PRATOS"}}));
    // The lines themselves are as they were.
    EXPECT_EQ(db->scalar("select count(*) from orcamento where numero=12 and imprimiuproducao='SIM'"), "4");
    EXPECT_EQ(db->scalar("select coalesce(produziu,'') from orcamento where numero=12 and sequencia=1"), "");
}

// Nothing is printed and nothing audited when the ticket cannot or may not be asked again.
TEST_F(Reprint, WhatPrintsNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> meanwhile;  // run after the details are shown
        const char* message;
        bool atSignIn = false;  // the operator's parameters are read at the sign-in
    };
    const Case cases[] = {
        {"no permission to delete",
         {"update param2 set mesaac05='false' where codigo=1"},
         "Você não tem permissão para reimprimir um pedido",
         true},
        {"deleted by a colleague",
         {"delete from orcamento where numero=12 and sequencia=1"},
         "Este pedido não está mais na mesa"},
        {"a sector without a printer",
         {"update grupos set caminhoimpressaomesa=null where codigo=2",
          "update param2 set caminhoimpressaomesaproducao=null where codigo=1"},
         "O setor deste pedido não tem impressora",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.atSignIn)
            for (const std::string& sql : c.meanwhile) db->exec(sql);
        abreItem(0);
        if (!c.atSignIn)
            for (const std::string& sql : c.meanwhile) db->exec(sql);
        b->click("feditaritem", "breimprime");
        const auto msgs = b->takeMessages();
        ASSERT_EQ(msgs.size(), 1u) << ::testing::PrintToString(msgs);
        EXPECT_NE(msgs[0].find(c.message), std::string::npos) << msgs[0];
        EXPECT_FALSE(imprimiu("COZINHA"));
        EXPECT_FALSE(imprimiu("PRODUCAO"));
        EXPECT_EQ(db->scalar("select count(*) from auditoria"), "0");
    }
}

TEST_F(Reprint, ALineNotSentHasNothingToPrintAgain) {
    abreItem(4);
    EXPECT_FALSE(b->flag("feditaritem", "breimprime", "visible"));
    EXPECT_NE(b->text("feditaritem", "memodescricao", "text").find("Situação: Não enviado"),
              std::string::npos);
}

}  // namespace
