// A flood of new sessions: the caps hold, the refusal is a short page, the server goes on.
#include <gtest/gtest.h>

#include "screens.h"
#include "test_server.h"

using namespace quorvel;
using test::TestBrowser;

// Sessions nobody confirms: a few per address, then refused, and the server still answers.
TEST(SessionFlood, UnconfirmedSessionsPerAddressAreCapped) {
    test::FreshDatabase db("attack_flood_unconfirmed");
    test::TestServer server(db, [](Settings& s) {
        s.maxSessions = 50;
        s.maxUnacknowledgedPerAddress = 3;
    });
    TestBrowser raw(server.port());
    int created = 0;
    for (int i = 0; i < 6; ++i) {
        if (raw.createRaw() == 200) {
            ++created;
        } else {
            EXPECT_EQ(raw.lastStatus(), 503);
            EXPECT_NE(raw.lastBody().find("ocupado"), std::string::npos);
        }
    }
    EXPECT_EQ(created, 3);
    EXPECT_EQ(server.server().sessions().count(), 3u);
    EXPECT_EQ(raw.get("/"), 200);
}

// Confirmed sessions fill the server up to its cap; beyond it a busy page, and those there go on.
TEST(SessionFlood, SessionCapHoldsAndTheServerGoesOn) {
    test::FreshDatabase db("attack_flood_cap");
    test::TestServer server(db, [](Settings& s) {
        s.maxSessions = 10;
        s.maxUnacknowledgedPerAddress = 3;
    });
    std::vector<std::unique_ptr<TestBrowser>> browsers;
    int refused = 0;
    for (int i = 0; i < 12; ++i) {
        auto b = std::make_unique<TestBrowser>(server.port());
        try {
            b->open();
            browsers.push_back(std::move(b));
        } catch (const std::runtime_error&) {
            EXPECT_EQ(b->lastStatus(), 503);
            ++refused;
        }
    }
    ASSERT_EQ(browsers.size(), 10u);
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(server.server().sessions().count(), 10u);
    test::testPath(*browsers.front(), db.path());
    test::enter(*browsers.front(), "DEMO", "demo");
    test::confirmWaiter(*browsers.front(), "1234");
    EXPECT_EQ(browsers.front()->top(), "fmain");
}
