// A flood of new sessions: the caps hold, the refusal is a short page, the server goes on.
#include <gtest/gtest.h>

#include "screens.h"
#include "test_server.h"

using namespace quorvel;
using test::TestBrowser;

TEST(SessionFlood, CapsHoldAndTheServerGoesOn) {
    test::FreshDatabase db("attack_flood");
    test::TestServer server(db, [](Settings& s) {
        s.maxSessions = 10;
        s.maxUnacknowledgedPerAddress = 3;
    });
    // Sessions nobody confirms: a few per address, then refused.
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
    // Confirmed ones fill the server up to its cap; beyond it, 503 too.
    std::vector<std::unique_ptr<TestBrowser>> browsers;
    for (int i = 0; i < 9; ++i) {
        auto b = std::make_unique<TestBrowser>(server.port());
        try {
            b->open();
            browsers.push_back(std::move(b));
        } catch (const std::runtime_error&) {
            EXPECT_EQ(b->lastStatus(), 503);
        }
    }
    EXPECT_EQ(browsers.size(), 7u);
    EXPECT_EQ(server.server().sessions().count(), 10u);
    // The sessions there go on as before.
    test::testPath(*browsers.front(), db.path());
    test::enter(*browsers.front(), "DEMO", "demo");
    test::confirmWaiter(*browsers.front(), "1234");
    EXPECT_EQ(browsers.front()->top(), "fmain");
    EXPECT_EQ(raw.get("/"), 200);
}
