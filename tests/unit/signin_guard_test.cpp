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
    // The lock runs out and leaves the key slowed: one guess every few minutes does not lock it
    // again, three more in a row do.
    EXPECT_FALSE(g.check("a", t + 61s).locked);
    EXPECT_EQ(g.fail("a", t + 61s), 3);
    EXPECT_FALSE(g.check("a", t + 62s).locked);
    EXPECT_EQ(g.check("a", t + 62s).wait, 2000ms);
    g.fail("a", t + 62s);
    g.fail("a", t + 63s);
    EXPECT_TRUE(g.check("a", t + 64s).locked);
    // Quiet for long after the last failure: a fresh start.
    EXPECT_EQ(g.check("a", t + 63s + 4min).wait, 0ms);
    EXPECT_EQ(g.fail("a", t + 63s + 4min), 1);
    g.forget("a");
    EXPECT_EQ(g.fail("a", t), 1);
}

// A key that is only slowed (a client address) waits longer and longer, and is never locked.
TEST(SignInGuard, ASlowedKeyIsNeverLocked) {
    SignInGuard::Limits limits;
    limits.delayAfter = 1;
    limits.lockAfter = 3;
    limits.maxDelay = 3000ms;
    SignInGuard g(limits);
    auto t = SignInGuard::Clock::now();
    for (int i = 0; i < 10; ++i) g.fail("address", t, SignInGuard::Effect::slow);
    EXPECT_FALSE(g.check("address", t).locked);
    EXPECT_EQ(g.check("address", t).wait, 3000ms);
}
