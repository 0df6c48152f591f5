// The guard against guessing at the sign-in: free failures, growing waits, the lock, forgetting.
#include <gtest/gtest.h>

#include "session/signin_guard.h"

using namespace quorvel;
using namespace std::chrono_literals;

TEST(SignInGuard, WaitsGrowThenLockThenForget) {
    SignInGuard::Limits limits;
    limits.delayAfter = 2;
    limits.lockAfter = 5;
    limits.lock = 60s;
    limits.step = 1000ms;
    limits.maxDelay = 2500ms;
    SignInGuard g(limits);
    auto t = SignInGuard::Clock::now();
    // failures counted -> wait before the next attempt
    const std::chrono::milliseconds waits[] = {0ms, 0ms, 1000ms, 2000ms, 2500ms};
    for (int i = 0; i < 5; ++i) {
        auto v = g.check("a", t);
        EXPECT_FALSE(v.locked) << i;
        EXPECT_EQ(v.wait, waits[i]) << i;
        EXPECT_EQ(g.fail("a", t), i + 1);
    }
    EXPECT_TRUE(g.check("a", t).locked);
    EXPECT_TRUE(g.check("a", t + 59s).locked);
    EXPECT_FALSE(g.check("b", t).locked);  // other keys are not touched
    // The lock runs out, but the next failure locks again at once.
    EXPECT_FALSE(g.check("a", t + 61s).locked);
    g.fail("a", t + 61s);
    EXPECT_TRUE(g.check("a", t + 62s).locked);
    // Quiet for long after the last failure: a fresh start.
    EXPECT_EQ(g.check("a", t + 61s + 4min).wait, 0ms);
    EXPECT_EQ(g.fail("a", t + 61s + 4min), 1);
    g.forget("a");
    EXPECT_EQ(g.fail("a", t), 1);
}
