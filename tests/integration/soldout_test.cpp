// Products sold out, kept in Quorvel's own tables ([extensions] own_tables): the last one raced by
// two phones, a count given back by a deletion, a cook's mark on the kitchen display seen by a
// second Quorvel on the same database, the marks of another day, and with the extension off no
// table of ours at all; tables that could not be made are tried again a minute later, not at every
// add.
#include <chrono>
#include <functional>
#include <thread>

#include "ao_mesmo_tempo.h"
#include "ordering_fixture.h"
#include "orders/tabelas_proprias.h"
#include "session/extensoes.h"

using namespace quorvel;
using test::TestBrowser;
using namespace std::chrono_literals;

namespace {

void comEsgotados(Settings& s) {
    s.ownTables = true;
    s.kitchenDisplay = true;
    s.kitchenStations = {{"Cozinha", "\\\\CAIXA\\COZINHA"}};
}

class SoldOut : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() {
        startSuite("soldout", {}, comEsgotados);
        orders::instalaTabelasProprias(db->conn());
    }
    static void TearDownTestSuite() { stopSuite(); }
    void SetUp() override {
        OrderingSuite::SetUp();
        db->exec("update param2 set mesaac05='TRUE' where codigo=1");
        db->exec("delete from QV_ESGOTADO");
    }

    // Phone `t` with the product list of table `mesa` showing PICANHA NA CHAPA (product 10).
    void listaDaMesa(TestBrowser& t, int mesa) {
        signIn(t, *db);
        t.click("fmain", "bmapamesas");
        t.click("fmapamesas", "teste" + std::to_string(mesa));
        t.click("fmesa", "bconfirma");
        t.click("ffuncoesmesa", "bnovoorcamentom");
        t.click("fgrupos", "UnimButton1");
        ASSERT_EQ(t.top(), "fprodutosmesa");
        t.change("fprodutosmesa", "tdescricao", "picanha");
        ASSERT_EQ(t.items("fprodutosmesa", "grade").size(), 1u);
    }
    static std::string item(const TestBrowser& t) { return t.items("fprodutosmesa", "grade").at(0); }
    static std::string restam() {
        return db->scalar(
            "select coalesce(cast(max(RESTAM) as integer),-1) from QV_ESGOTADO where PRODUTO=10");
    }
    static std::string picanhas(int mesa) {
        return db->scalar("select count(*) from orcamento where codigoprincipal=10 and numero=" +
                          std::to_string(mesa));
    }
    // Synchronises `t` (as a browser told over its push channel does) until `pronto`, 10 s at most.
    static void ate(TestBrowser& t, const std::function<bool()>& pronto) {
        const auto fim = std::chrono::steady_clock::now() + 10s;
        t.sync();
        while (!pronto() && std::chrono::steady_clock::now() < fim) {
            std::this_thread::sleep_for(20ms);
            t.sync();
        }
    }
    static bool mostra(const TestBrowser& t, const std::string& marca) {
        return item(t).find(marca) != std::string::npos;
    }
};

TEST_F(SoldOut, TheLastOneRacedByTwoPhonesGoesToOneAndEveryListShowsItSoldOut) {
    TestBrowser outro(server->port());
    listaDaMesa(*b, 5);
    listaDaMesa(outro, 6);
    EXPECT_FALSE(mostra(*b, ">Esgotado<"));

    // The waiter marks "restam 1" from the list; the colleague's list shows it at once.
    b->listAction("fprodutosmesa", "grade", 0, "esgota");
    ASSERT_EQ(b->dialogs().size(), 1u);
    b->answer(true, "1");
    EXPECT_EQ(restam(), "1");
    EXPECT_TRUE(mostra(*b, ">restam 1<")) << item(*b);
    ate(outro, [&] { return mostra(outro, ">restam 1<"); });
    EXPECT_TRUE(mostra(outro, ">restam 1<")) << item(outro);

    b->takeMessages();
    outro.takeMessages();
    // Both add the last one at the same moment: one line, and the other waiter is told.
    test::aoMesmoTempo({[&] { b->listAction("fprodutosmesa", "grade", 0, "adiciona"); },
                        [&] { outro.listAction("fprodutosmesa", "grade", 0, "adiciona"); }});
    EXPECT_EQ(std::stoi(picanhas(5)) + std::stoi(picanhas(6)), 1);
    EXPECT_EQ(restam(), "0");
    int recusas = 0;
    for (TestBrowser* t : {b.get(), &outro})
        for (const auto& m : t->takeMessages())
            recusas +=
                m.find("PICANHA NA CHAPA está esgotado: o pedido não foi gravado.") != std::string::npos;
    EXPECT_EQ(recusas, 1);
    for (TestBrowser* t : {b.get(), &outro}) {
        ate(*t, [&] { return mostra(*t, ">Esgotado<"); });
        EXPECT_TRUE(mostra(*t, ">Esgotado<")) << item(*t);
    }

    // A waiter without the deletion right has no mark button, and one typed by hand changes nothing.
    db->exec("update param2 set mesaac05='false' where codigo=1");
    TestBrowser sem(server->port());
    listaDaMesa(sem, 7);
    EXPECT_FALSE(mostra(sem, "data-acao=\"esgota\"")) << item(sem);
    sem.listAction("fprodutosmesa", "grade", 0, "esgota");
    EXPECT_TRUE(sem.dialogs().empty());

    // The next day the mark counts for nothing.
    relogio->set(DateTime{Date{2024, 5, 11}, TimeOfDay{9, 0, 0, 0}});
    sem.change("fprodutosmesa", "tdescricao", "picanh");
    EXPECT_FALSE(mostra(sem, "Esgotado")) << item(sem);
    sem.listAction("fprodutosmesa", "grade", 0, "adiciona");
    EXPECT_EQ(picanhas(7), "1");
}

TEST_F(SoldOut, AnAddBeyondTheCountIsRefusedAndADeletionGivesItBack) {
    listaDaMesa(*b, 5);
    b->listAction("fprodutosmesa", "grade", 0, "esgota");
    b->answer(true, "2");
    b->takeMessages();
    // Three asked, two left: nothing written, and the waiter is told how many are left.
    b->type("fprodutosmesa", "tquantidade", "3");
    b->listAction("fprodutosmesa", "grade", 0, "adiciona");
    EXPECT_EQ(b->takeMessages(), std::vector<std::string>{"<center>Restam só 2 de PICANHA NA CHAPA: o pedido "
                                                          "de 3 não foi gravado.</center>"});
    EXPECT_EQ(picanhas(5), "0");
    b->type("fprodutosmesa", "tquantidade", "2");
    b->listAction("fprodutosmesa", "grade", 0, "adiciona");
    EXPECT_EQ(picanhas(5), "1");
    EXPECT_EQ(restam(), "0");

    // A line ordered before the count was set gives nothing back; the one that took from it does.
    linha(5, 9, 10, "PICANHA NA CHAPA");
    db->exec("update orcamento set hora='11:00:00' where numero=5 and sequencia=9");
    for (int indice : {1, 0}) {
        TestBrowser t(server->port());
        signIn(t, *db);
        t.click("fmain", "bmapamesas");
        t.click("fmapamesas", "teste5");
        t.listDblClick("fmesa", "grade", indice);
        ASSERT_EQ(t.top(), "feditaritem");
        t.click("feditaritem", "bexclui");
        EXPECT_EQ(restam(), indice == 1 ? "0" : "2");
    }
    EXPECT_EQ(picanhas(5), "0");
    ate(*b, [&] { return mostra(*b, ">restam 2<"); });
    EXPECT_TRUE(mostra(*b, ">restam 2<")) << item(*b);
}

TEST_F(SoldOut, ACooksMarkOnTheDisplayIsSeenByASecondQuorvelOnTheSameDatabase) {
    linha(5, 1, 10, "PICANHA NA CHAPA");
    abreGrupos(5);
    b->click("fgrupos", "bsairm");
    b->answer(true);
    TestBrowser cozinha(server->port(), 1280, 800);
    test::signInKitchen(cozinha, db->path(), "/cozinha?estacao=Cozinha");
    ASSERT_EQ(cozinha.top(), "fcozinha");
    EXPECT_EQ(cozinha.caption("fcozinha", "t_0"), "1 PICANHA NA CHAPA");

    test::TestServer segundo(*db, comEsgotados, [] { return relogio->get(); });
    TestBrowser telefone(segundo.port());
    listaDaMesa(telefone, 6);

    // The cook taps the dish in the strip: sold out.
    cozinha.click("fcozinha", "t_0");
    ASSERT_EQ(cozinha.dialogs().size(), 1u);
    cozinha.answer(true, "0");
    EXPECT_NE(cozinha.caption("fcozinha", "t_0").find(R"(<span class="ck-esgotado">Esgotado</span>)"),
              std::string::npos)
        << cozinha.caption("fcozinha", "t_0");

    // The other Quorvel's phone reads it with its next list, and its add is refused.
    telefone.change("fprodutosmesa", "tdescricao", "picanh");
    EXPECT_TRUE(mostra(telefone, ">Esgotado<")) << item(telefone);
    telefone.takeMessages();
    telefone.listAction("fprodutosmesa", "grade", 0, "adiciona");
    EXPECT_EQ(picanhas(6), "0");
    EXPECT_EQ(telefone.takeMessages().size(), 1u);

    // An empty answer frees it again.
    cozinha.click("fcozinha", "t_0");
    cozinha.answer(true, "");
    EXPECT_EQ(restam(), "-1");
    telefone.listAction("fprodutosmesa", "grade", 0, "adiciona");
    EXPECT_EQ(picanhas(6), "1");
}

// With the extension off (every other suite runs so), Quorvel creates nothing of its own.
TEST(OwnTables, ACreationThatFailedIsTriedAgainOnlyAMinuteLater) {
    test::FreshDatabase db("own_tables_retry");
    // Something of the back office's own stands where our first table would go.
    db.exec("create view QV_ESGOTADO (X) as select 1 from rdb$database");
    DateTime agora{Date{2024, 5, 10}, TimeOfDay{12, 0, 0, 0}};
    Extensoes ext(nullptr, 0ms);
    ext.usaRelogio([&] { return agora; });
    EXPECT_FALSE(ext.prontas(db.params()));

    db.exec("drop view QV_ESGOTADO");
    agora.time.second = 59;
    EXPECT_FALSE(ext.prontas(db.params()));  // not tried: nothing made yet
    EXPECT_EQ(db.scalar("select count(*) from rdb$relations where rdb$relation_name = 'QV_ESGOTADO'"), "0");
    agora.time.minute = 1;
    EXPECT_TRUE(ext.prontas(db.params()));
    EXPECT_EQ(db.scalar("select max(VERSAO) from QV_VERSAO"), std::to_string(orders::kVersaoTabelasProprias));
}

TEST(SoldOutOff, NoTableOfOursIsCreatedAndNothingOfItShows) {
    test::FreshDatabase db("soldout_off");
    {
        test::TestServer server(db);
        TestBrowser b(server.port());
        test::signIn(b, db);
        b.click("fmain", "bmapamesas");
        b.click("fmapamesas", "teste5");
        b.click("fmesa", "bconfirma");
        b.click("ffuncoesmesa", "bnovoorcamentom");
        b.click("fgrupos", "UnimButton1");
        b.change("fprodutosmesa", "tdescricao", "picanha");
        ASSERT_EQ(b.items("fprodutosmesa", "grade").size(), 1u);
        EXPECT_EQ(b.items("fprodutosmesa", "grade")[0].find("esgota"), std::string::npos);
        b.listAction("fprodutosmesa", "grade", 0, "adiciona");
        EXPECT_EQ(db.scalar("select count(*) from orcamento where numero=5"), "1");
    }
    EXPECT_EQ(db.scalar("select count(*) from rdb$relations where rdb$relation_name starting with 'QV_'"),
              "0");
}

}  // namespace
