// Quorvel against a Firebird server over TCP, as a real installation runs beside the back office.
// scripts/test starts the server and names it in QUORVEL_TEST_FB_HOST / QUORVEL_TEST_FB_PASSWORD.
// A proxy between the two plays a server restarted, lost or no longer answering.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

#include "fb_server.h"
#include "screens.h"
#include "tcp_proxy.h"
#include "test_server.h"

using namespace quorvel;
using namespace std::chrono_literals;
using test::TestBrowser;

namespace {

using test::FbServer;
using test::fbServer;

// A tick reads the tables' states only; opening the map reads the operator's parameters first.
constexpr const char* kMapErrors[] = {"Erro ao carregar estado da mesa\rEDatabaseError\r",
                                      "Erro ao carregar Pedidos Pendentes \rEDatabaseError\r"};

// Signs in and opens the table map, where a timer reads every table's state every few seconds.
void openMap(TestBrowser& b, const test::FreshDatabase& db) {
    test::signIn(b, db);
    ASSERT_EQ(b.top(), "fmain");
    b.click("fmain", "bmapamesas");
    ASSERT_EQ(b.top(), "fmapamesas");
}

// One rebuild of the map: its messages (none when the database answered).
std::vector<std::string> rebuild(TestBrowser& b) {
    b.tick("fmapamesas", "timer");
    return b.takeMessages();
}

bool isMapError(const std::vector<std::string>& messages) {
    if (messages.size() != 1) return false;
    for (const char* e : kMapErrors)
        if (messages[0].rfind(e, 0) == 0) return true;
    return false;
}

// A server whose database server goes through `proxy`.
std::unique_ptr<test::TestServer> serverBehind(const test::FreshDatabase& db, const FbServer& fb,
                                               const test::TcpProxy& proxy, int callTimeoutSeconds = 30) {
    return std::make_unique<test::TestServer>(db, [&](Settings& s) {
        s.dbHost = "127.0.0.1";
        s.dbPort = proxy.port();
        s.dbPassword = fb.password;
        s.dbCallTimeoutSeconds = callTimeoutSeconds;
    });
}

}  // namespace

TEST(FirebirdServer, SignInOverTcp) {
    auto fb = fbServer();
    if (!fb) GTEST_SKIP() << "no Firebird server named in QUORVEL_TEST_FB_HOST";
    test::FreshDatabase db("tcp", fb->host, fb->password, fb->folder);
    db.exec("insert into fecorca(numero,mesaaberta) values(3,'SIM')");
    test::TestServer server(db, [&](Settings& s) {
        s.dbHost = fb->host;
        s.dbPassword = fb->password;
    });
    TestBrowser b(server.port());
    test::signIn(b, db);
    ASSERT_EQ(b.top(), "fmain");
    EXPECT_EQ(b.text("fmain", "bmapamesas", "badge"), "1 / 20");
}

// Waiters keep their table maps busy while the database server goes away and comes back: while
// it is gone every rebuild answers with the error report, and afterwards the same sessions read
// the map again, without a restart of Quorvel.
TEST(FirebirdServer, AServerRestartedUnderLoadIsReportedThenOutlived) {
    auto fb = fbServer();
    if (!fb) GTEST_SKIP() << "no Firebird server named in QUORVEL_TEST_FB_HOST";
    test::FreshDatabase db("tcp_restart", fb->host, fb->password, fb->folder);
    db.exec("insert into fecorca(numero,mesaaberta) values(3,'SIM')");
    test::TcpProxy proxy(fb->host, 3050);
    auto server = serverBehind(db, *fb, proxy);

    constexpr int kWaiters = 4;
    std::vector<std::unique_ptr<TestBrowser>> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.push_back(std::make_unique<TestBrowser>(server->port()));
        openMap(*waiters.back(), db);
    }
    const std::string ocupada = waiters[0]->caption("fmapamesas", "teste3");

    // 0: server up, 1: gone, 2: back; 3 while the proxy changes, so that a rebuild that meets the
    // change counts for no phase. Each waiter rebuilds its map over and over and keeps, for each
    // rebuild that began and ended in one phase, whether it was the error report.
    std::atomic<int> phase{0};
    std::atomic<bool> stop{false};
    struct Seen {
        std::atomic<int> fine[3] = {0, 0, 0}, reported[3] = {0, 0, 0}, other = 0;
        std::vector<std::string> odd;  // read once the thread has ended
    };
    std::vector<Seen> seen(kWaiters);
    std::vector<std::thread> load;
    for (int i = 0; i < kWaiters; ++i) {
        load.emplace_back([&, i] {
            TestBrowser& b = *waiters[i];
            for (int n = 0; n < 2000 && !stop; ++n) {
                const int before = phase;
                std::vector<std::string> m;
                try {
                    m = rebuild(b);
                } catch (const std::exception& e) {
                    m = {std::string("request failed: ") + e.what()};
                }
                if (phase != before || before > 2) continue;
                if (m.empty() && b.has("fmapamesas", "teste3") &&
                    b.caption("fmapamesas", "teste3") == ocupada) {
                    ++seen[i].fine[before];
                } else if (isMapError(m)) {
                    ++seen[i].reported[before];
                } else {
                    ++seen[i].other;
                    seen[i].odd.insert(seen[i].odd.end(), m.begin(), m.end());
                }
            }
        });
    }
    auto waitFor = [&](int p, auto enough) {
        for (int t = 0; t < 600; ++t) {
            bool all = true;
            for (auto& s : seen) all = all && enough(s, p);
            if (all) return;
            std::this_thread::sleep_for(100ms);
        }
    };
    waitFor(0, [](const Seen& s, int p) { return s.fine[p] >= 2; });
    phase = 3;
    proxy.cut();
    phase = 1;
    waitFor(1, [](const Seen& s, int p) { return s.reported[p] >= 3; });
    phase = 3;
    proxy.restore();
    phase = 2;
    waitFor(2, [](const Seen& s, int p) { return s.fine[p] >= 3; });
    stop = true;
    for (auto& t : load) t.join();

    for (int i = 0; i < kWaiters; ++i) {
        SCOPED_TRACE("waiter " + std::to_string(i));
        const Seen& s = seen[i];
        EXPECT_GE(s.fine[0].load(), 2);
        EXPECT_EQ(s.reported[0].load(), 0);
        // While the server is gone the waiter is told, every time, and never shown a stale map.
        EXPECT_GE(s.reported[1].load(), 3);
        EXPECT_EQ(s.fine[1].load(), 0);
        // Back: a session may meet one attachment that was lost at the last moment, no more.
        EXPECT_GE(s.fine[2].load(), 3);
        EXPECT_LE(s.reported[2].load(), 1);
        EXPECT_EQ(s.other.load(), 0) << (s.odd.empty() ? "" : s.odd[0]);
        EXPECT_EQ(waiters[i]->top(), "fmapamesas");
    }
    // A new waiter signs in as well.
    TestBrowser late(server->port());
    openMap(late, db);
}

// A database server that stops answering (the machine hangs, or the network drops its packets):
// the call is cut short after the time-out, the waiter gets the error report instead of a phone
// that waits for ever, and the server still shuts down.
TEST(FirebirdServer, ACallToAServerThatStoppedAnsweringIsCutShort) {
    auto fb = fbServer();
    if (!fb) GTEST_SKIP() << "no Firebird server named in QUORVEL_TEST_FB_HOST";
    test::FreshDatabase db("tcp_frozen", fb->host, fb->password, fb->folder);
    db.exec("insert into fecorca(numero,mesaaberta) values(3,'SIM')");
    test::TcpProxy proxy(fb->host, 3050);
    auto server = serverBehind(db, *fb, proxy, 1);
    TestBrowser b(server->port());
    openMap(b, db);
    ASSERT_TRUE(rebuild(b).empty());

    // The bound only tells "cut short" from "waits as long as TCP does" (hours): generous.
    auto answered = [&] {
        auto m = std::async(std::launch::async, [&] { return rebuild(b); });
        if (m.wait_for(60s) != std::future_status::ready) {
            ADD_FAILURE() << "the event did not come back";
            proxy.restore();  // lets it finish before the browser goes
        }
        return m.get();
    };
    proxy.freeze();
    auto m = answered();
    ASSERT_TRUE(isMapError(m)) << (m.empty() ? "no message" : m[0]);
    EXPECT_NE(m[0].find("did not answer within 1 s"), std::string::npos) << m[0];

    proxy.restore();
    EXPECT_TRUE(answered().empty());
    EXPECT_EQ(b.top(), "fmapamesas");

    // Stopped while the database server does not answer: shutdown is not held up for long.
    proxy.freeze();
    auto stopped = std::async(std::launch::async, [&] { server.reset(); });
    EXPECT_EQ(stopped.wait_for(60s), std::future_status::ready);
    proxy.restore();
    stopped.get();
}

// While the database server is away, a sign-in cannot be checked: the waiter gets the error
// report, never "Usuário não encontrado", and nothing counts as a failure, so once the server is
// back the right password gets in at once.
TEST(FirebirdServer, ASignInDuringAnOutageIsNoFailedSignIn) {
    auto fb = fbServer();
    if (!fb) GTEST_SKIP() << "no Firebird server named in QUORVEL_TEST_FB_HOST";
    test::FreshDatabase db("tcpsignin", fb->host, fb->password, fb->folder);
    test::TcpProxy proxy(fb->host, 3050);
    test::TestServer server(db, [&](Settings& s) {
        s.dbHost = "127.0.0.1";
        s.dbPort = proxy.port();
        s.dbPassword = fb->password;
        s.signinDelayAfter = 10;
        s.signinLockAfter = 3;
    });
    TestBrowser b(server.port());
    b.open();
    test::testPath(b, db.path());
    b.takeMessages();
    proxy.cut();
    for (int i = 0; i < 4; ++i) {
        test::enter(b, "DEMO", "demo");
        const auto messages = b.takeMessages();
        ASSERT_EQ(messages.size(), 1u) << "attempt " << i;
        EXPECT_EQ(messages[0].rfind("Erro de autenticação de usuário", 0), 0u) << messages[0];
    }
    proxy.restore();
    test::enter(b, "DEMO", "demo");
    EXPECT_TRUE(b.takeMessages().empty());
    test::confirmWaiter(b, "1234");
    EXPECT_TRUE(b.shown("fmain"));
}

// A database server that holds its connections and answers nothing: the health page says so
// after its probe's own time-out, long before the calls' time-out would cut the probe short, and
// "ok" again once the server answers.
TEST(FirebirdServer, TheHealthPageSeesAFrozenDatabase) {
    auto fb = fbServer();
    if (!fb) GTEST_SKIP() << "no Firebird server named in QUORVEL_TEST_FB_HOST";
    test::FreshDatabase db("tcphealth", fb->host, fb->password, fb->folder);
    test::TcpProxy proxy(fb->host, 3050);
    MonitorSettings monitor;
    monitor.databaseTimeoutSeconds = 1;
    test::TestServer server(
        db,
        [&](Settings& s) {
            s.dbHost = "127.0.0.1";
            s.dbPort = proxy.port();
            s.dbPassword = fb->password;
            s.dbCallTimeoutSeconds = 900;  // only the probe's own time-out can tell within the bound
        },
        {}, monitor);
    TestBrowser page(server.port());
    // The page as it answers, waited for until it says `status` (the probe runs every few seconds).
    auto becomes = [&](int status) {
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (page.get("/healthz") != status && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(100ms);
        return page.lastStatus() == status;
    };
    ASSERT_TRUE(becomes(200)) << page.lastBody();
    proxy.freeze();
    EXPECT_TRUE(becomes(503)) << page.lastBody();
    EXPECT_NE(page.lastBody().find("degraded"), std::string::npos);
    proxy.restore();
    EXPECT_TRUE(becomes(200)) << page.lastBody();
}

// The link to the database server drops and comes back while nobody uses it (a switch restarted
// between two taps): the attachments left idle lost their connections, and the next tap, a read or
// a unit of work, goes through on a new one instead of showing the waiter an error.
TEST(FirebirdServer, ALinkLostWhileIdleCostsTheNextTapNothing) {
    auto fb = fbServer();
    if (!fb) GTEST_SKIP() << "no Firebird server named in QUORVEL_TEST_FB_HOST";
    test::FreshDatabase db("tcpidle", fb->host, fb->password, fb->folder);
    db.exec("insert into fecorca(numero,mesaaberta) values(3,'SIM')");
    test::TcpProxy proxy(fb->host, 3050);
    auto server = serverBehind(db, *fb, proxy);
    TestBrowser b(server->port());
    openMap(b, db);
    ASSERT_TRUE(rebuild(b).empty());

    proxy.cut();
    proxy.restore();
    EXPECT_TRUE(rebuild(b).empty());  // a read

    b.click("fmapamesas", "teste3");
    b.click("fmesa", "bconfirma");
    b.click("ffuncoesmesa", "bnovoorcamentom");
    b.click("fgrupos", "UnimButton1");
    b.change("fprodutosmesa", "tdescricao", "PICANHA");
    b.listClick("fprodutosmesa", "grade", 0);
    ASSERT_EQ(b.top(), "fquantidadeproduto");
    proxy.cut();
    proxy.restore();
    b.click("fquantidadeproduto", "bconfirmaqtde");  // a unit of work first
    EXPECT_TRUE(b.takeMessages().empty());
    EXPECT_EQ(db.scalar("select count(*) from orcamento where numero=3"), "1");
}
