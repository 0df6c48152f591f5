// A session stuck in a call that does not come back (a lost database server, a hung printer):
// its browser is told to ask again, other sessions go on, and shutdown does not wait for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "screens.h"
#include "test_server.h"

using namespace quorvel;
using namespace std::chrono_literals;
using test::TestBrowser;

namespace {

struct Stuck {
    std::atomic<bool> running{false}, release{false}, over{false};
};

// Makes the session's thread hang until released.
void hang(ui::Session& s, const std::shared_ptr<Stuck>& st) {
    s.call([st] {
        st->running = true;
        while (!st->release) std::this_thread::sleep_for(20ms);
        st->over = true;
    });
    while (!st->running) std::this_thread::sleep_for(10ms);
}

void waitOver(const Stuck& st) {
    for (int i = 0; i < 500 && !st.over; ++i) std::this_thread::sleep_for(10ms);
}

}  // namespace

TEST(StuckSession, TheBrowserAsksAgainAndOthersGoOn) {
    test::FreshDatabase db("attack_stuck");
    auto server = std::make_unique<test::TestServer>(db, [](Settings& s) { s.requestWaitSeconds = 1; });
    TestBrowser b(server->port());
    b.open();
    auto st = std::make_shared<Stuck>();
    hang(*server->server().sessions().find(b.sid()), st);

    // The event waits a bounded while, then "busy": the client shows "Reconectando ..." and
    // sends the same event again.
    const std::string event =
        R"({"seq":2,"form":"","control":"","event":"resize","params":{"width":400,"height":700}})";
    EXPECT_EQ(b.sendRaw(event, b.sid()), 503);
    TestBrowser other(server->port());
    test::signIn(other, db);
    EXPECT_EQ(other.top(), "fmain");
    // Released, the session answers the repeat with what the event got, and goes on.
    st->release = true;
    waitOver(*st);
    EXPECT_EQ(b.sendRaw(event, b.sid()), 200);

    // Shutdown leaves a session that does not end behind instead of waiting for it.
    auto stuck = std::make_shared<Stuck>();
    hang(*server->server().sessions().find(other.sid()), stuck);
    server->server().sessions().shutdown();
    EXPECT_EQ(server->server().sessions().leftBehind(), 1u);
    server.reset();
    EXPECT_FALSE(stuck->over);
    stuck->release = true;
    waitOver(*stuck);
}
