// A flood of new sessions: sessions that never sign in are a small budget of their own, the
// refusal is a short page, signed-in waiters keep their place, the server goes on.
#include <gtest/gtest.h>

#include "screens.h"
#include "test_server.h"

using namespace quorvel;
using test::TestBrowser;

namespace {
TestBrowser signedIn(const test::TestServer& server, const test::FreshDatabase& db, const std::string& from) {
    TestBrowser b(server.port());
    b.connectFrom(from);
    test::signIn(b, db);
    EXPECT_EQ(b.top(), "fmain");
    return b;
}
}  // namespace

// Sessions that never sign in, per address and in all: a new one takes the place of the oldest,
// whose page is told its session is gone; nobody is refused.
TEST(SessionFlood, SessionsThatNeverSignInMakeRoomForNewOnes) {
    test::FreshDatabase db("attack_flood_budget");
    test::TestServer server(db, [](Settings& s) {
        s.maxSessions = 50;
        s.maxSigninSessionsPerAddress = 3;
        s.maxSigninSessions = 5;
    });
    std::vector<std::unique_ptr<TestBrowser>> pages;
    for (int i = 0; i < 6; ++i) {
        pages.push_back(std::make_unique<TestBrowser>(server.port()));
        pages.back()->open();
    }
    EXPECT_EQ(server.server().sessions().count(), 3u);
    pages.front()->sync();
    EXPECT_EQ(pages.front()->lastStatus(), 410);
    pages.back()->sync();
    EXPECT_EQ(pages.back()->lastStatus(), 200);

    // In all: three more from elsewhere leave five, the oldest gone first.
    for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        pages.push_back(std::make_unique<TestBrowser>(server.port()));
        pages.back()->connectFrom(from);
        pages.back()->open();
    }
    EXPECT_EQ(server.server().sessions().count(), 5u);
    pages[3]->sync();
    EXPECT_EQ(pages[3]->lastStatus(), 410);
    EXPECT_EQ(pages.back()->get("/"), 200);
}

// Acknowledged sessions from one address, as many as it likes: a waiter at another address signs
// in meanwhile, and once signed in neither that flood nor a full server ends or refuses him.
TEST(SessionFlood, AnAcknowledgedFloodCannotKeepAWaiterOut) {
    test::FreshDatabase db("attack_flood_ack");
    test::TestServer server(db, [](Settings& s) {
        s.maxSessions = 6;
        s.maxSigninSessionsPerAddress = 4;
        s.maxSigninSessions = 5;
    });
    TestBrowser waiter(server.port());
    waiter.connectFrom("127.0.0.2");
    auto flood = [&](int n) {
        for (int i = 0; i < n; ++i) {
            TestBrowser page(server.port());
            page.open();  // drawn and acknowledged: proves nothing
        }
    };
    waiter.open();
    flood(20);
    test::testPath(waiter, db.path());
    flood(20);
    test::enter(waiter, "DEMO", "demo");
    flood(20);
    test::confirmWaiter(waiter, "1234");
    ASSERT_EQ(waiter.top(), "fmain");
    flood(20);

    // Waiters from other addresses take the places of the flood's sessions; with every place
    // held by a signed-in waiter a new page gets the short busy page, and nobody signed in is
    // ended to make room.
    std::vector<TestBrowser> waiters;
    for (const char* from : {"127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7"})
        waiters.push_back(signedIn(server, db, from));
    EXPECT_EQ(server.server().sessions().count(), 6u);
    TestBrowser refused(server.port());
    EXPECT_EQ(refused.createRaw(), 503);
    EXPECT_NE(refused.lastBody().find("ocupado"), std::string::npos);
    waiter.sync();
    EXPECT_EQ(waiter.lastStatus(), 200);
    for (auto& w : waiters) {
        w.sync();
        EXPECT_EQ(w.lastStatus(), 200);
    }
}
