// Shared pieces of the table map, table contents and table functions tests: a clock the test
// sets, a demo database brought back to "no table open" between tests, and the road to the map.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/datetime.h"
#include "screens.h"
#include "test_server.h"

namespace quorvel::test {

// The server's clock in these tests: stands still where the test puts it.
class TestClock {
  public:
    void set(int hour, int minute, int second = 0, Date date = {2024, 5, 10}) {
        std::lock_guard lock(mutex_);
        now_ = DateTime{date, TimeOfDay{hour, minute, second, 0}};
    }
    DateTime now() const {
        std::lock_guard lock(mutex_);
        return now_;
    }
    Clock fn() {
        return [this] { return now(); };
    }

  private:
    mutable std::mutex mutex_;
    DateTime now_{Date{2024, 5, 10}, TimeOfDay{12, 0, 0, 0}};
};

// One database and server for a suite (a derived fixture starts and stops them); every test
// starts with no table open, the demo operator's 20 tables, an idle limit of 30 minutes, no
// customer identification, at 12:00 on 10/05/2024.
class MesaSuite : public ::testing::Test {
  protected:
    static void startSuite(const std::string& name) {
        clock = std::make_unique<TestClock>();
        db = std::make_unique<FreshDatabase>(name);
        server = std::make_unique<TestServer>(*db, nullptr, clock->fn());
    }
    static void stopSuite() {
        server.reset();
        db.reset();
        clock.reset();
    }
    void SetUp() override {
        db->exec("delete from orcamento");
        db->exec("delete from fecorca");
        db->exec("update param2 set numerodemesas=20, temposemconsumo=30 where codigo=1");
        db->exec("update param3 set mesaac27='false' where codigo=1");
        clock->set(12, 0);
        b = std::make_unique<TestBrowser>(server->port());
    }
    void TearDown() override { b.reset(); }

    // Signs in as the demo waiter and opens the table map.
    void abreMapa(TestBrowser& browser) {
        signIn(browser, *db);
        ASSERT_EQ(browser.top(), "fmain");
        browser.click("fmain", "bmapamesas");
        ASSERT_EQ(browser.top(), "fmapamesas");
    }
    void abreMapa() { abreMapa(*b); }
    static std::string botao(int n) { return "teste" + std::to_string(n); }

    // An order line of table `numero` ordered at `hora`.
    void linha(int numero, int sequencia, const std::string& hora) {
        db->exec(
            "insert into orcamento(numero,sequencia,codigo_produto,descricao,unidade,preco_venda,quantidade,"
            "totalitem,data,hora,vendedor) values(" +
            std::to_string(numero) + "," + std::to_string(sequencia) +
            ",1,'COCA-COLA LATA 350ML','UN',6.5,1,6.5,'2024-05-10','" + hora + "',1)");
    }

    static inline std::unique_ptr<TestClock> clock;
    static inline std::unique_ptr<FreshDatabase> db;
    static inline std::unique_ptr<TestServer> server;
    std::unique_ptr<TestBrowser> b;
};

}  // namespace quorvel::test
