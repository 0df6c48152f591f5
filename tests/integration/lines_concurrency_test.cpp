// Several waiters on one table at the same moment, through the real server: every line they add
// or move there is present once, and no two lines of the table share a number.
#include <barrier>
#include <thread>

#include "ordering_fixture.h"

using namespace quorvel;

namespace {

class LinesAtOnce : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() { startSuite("linesatonce"); }
    static void TearDownTestSuite() { stopSuite(); }

    // From the groups screen of `t`: the quantity screen of a can of Coke.
    void escolhe(test::TestBrowser& t) {
        if (t.top() == "fgrupos") t.click("fgrupos", "UnimButton1");
        if (t.items("fprodutosmesa", "grade").size() != 1)
            t.change("fprodutosmesa", "tdescricao", "coca-cola lata");
        t.listClick("fprodutosmesa", "grade", 0);
    }
};

TEST_F(LinesAtOnce, AddsAndATransferIntoOneTableNeverShareALineNumber) {
    constexpr int kGarcons = 6, kRodadas = 5;
    std::vector<std::unique_ptr<test::TestBrowser>> garcons;
    for (int i = 0; i < kGarcons; ++i) {
        garcons.push_back(std::make_unique<test::TestBrowser>(server->port()));
        abreMesa(5, garcons.back().get());
        garcons.back()->click("ffuncoesmesa", "bnovoorcamentom");
        escolhe(*garcons.back());
        ASSERT_EQ(garcons.back()->top(), "fquantidadeproduto");
    }
    // Table 6 holds lines that a seventh waiter moves into table 5 meanwhile.
    db->exec("insert into fecorca(numero,mesaaberta) values(6,'SIM')");
    for (int s = 1; s <= kRodadas; ++s) linha(6, s, 10, "PICANHA NA CHAPA");
    auto& mover = *b;
    signIn(mover, *db);
    mover.click("fmain", "bmapamesas");
    mover.click("fmapamesas", "teste6");
    ASSERT_EQ(mover.top(), "fmesa");

    std::barrier juntos(kGarcons + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kGarcons; ++i)
        threads.emplace_back([&, i] {
            test::TestBrowser& t = *garcons[static_cast<std::size_t>(i)];
            for (int r = 0; r < kRodadas; ++r) {
                juntos.arrive_and_wait();
                t.click("fquantidadeproduto", "bconfirmaqtde");
                EXPECT_TRUE(t.takeMessages().empty());
                EXPECT_EQ(t.top(), "fprodutosmesa");
                escolhe(t);
            }
        });
    threads.emplace_back([&] {
        for (int r = 0; r < kRodadas; ++r) {
            mover.listDblClick("fmesa", "grade", 0);
            mover.click("feditaritem", "btransfere");
            mover.type("fnumerotransfereprod", "tnumerotransfere", "5");
            juntos.arrive_and_wait();
            mover.click("fnumerotransfereprod", "btransfere");
            EXPECT_TRUE(mover.takeMessages().empty());
            EXPECT_EQ(mover.top(), "fmesa");
        }
    });
    for (auto& t : threads) t.join();

    EXPECT_EQ(db->scalar("select count(*) from orcamento where numero=5"),
              std::to_string((kGarcons + 1) * kRodadas));
    EXPECT_EQ(db->scalar("select count(distinct sequencia) from orcamento where numero=5"),
              std::to_string((kGarcons + 1) * kRodadas));
    EXPECT_EQ(db->scalar("select count(*) from orcamento where numero=6"), "0");
}

// Two Quorvels on one database: each queues its own waiters, and the database still gives every
// line of the table a number of its own, whichever server wrote it.
TEST_F(LinesAtOnce, TwoServersOnOneDatabaseNeverShareALineNumber) {
    test::TestServer segundo(*db);
    constexpr int kPorServidor = 3, kRodadas = 5;
    std::vector<std::unique_ptr<test::TestBrowser>> garcons;
    for (int i = 0; i < 2 * kPorServidor; ++i) {
        garcons.push_back(std::make_unique<test::TestBrowser>(i % 2 ? segundo.port() : server->port()));
        abreMesa(5, garcons.back().get());
        garcons.back()->click("ffuncoesmesa", "bnovoorcamentom");
        escolhe(*garcons.back());
        ASSERT_EQ(garcons.back()->top(), "fquantidadeproduto");
    }
    std::barrier juntos(2 * kPorServidor);
    std::vector<std::thread> threads;
    for (auto& g : garcons)
        threads.emplace_back([&, t = g.get()] {
            for (int r = 0; r < kRodadas; ++r) {
                juntos.arrive_and_wait();
                t->click("fquantidadeproduto", "bconfirmaqtde");
                EXPECT_TRUE(t->takeMessages().empty());
                escolhe(*t);
            }
        });
    for (auto& t : threads) t.join();
    const std::string todas = std::to_string(2 * kPorServidor * kRodadas);
    EXPECT_EQ(db->scalar("select count(*) from orcamento where numero=5"), todas);
    EXPECT_EQ(db->scalar("select count(distinct sequencia) from orcamento where numero=5"), todas);
    EXPECT_EQ(db->scalar("select max(sequencia) from orcamento where numero=5"), todas);
}

}  // namespace
