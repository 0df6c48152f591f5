// The guard against guessing at the sign-in: free failures, growing waits, the lock and its end,
// and which keys an attempt counts under (the device-cookie pattern).
#include <gtest/gtest.h>

#include <algorithm>

#include "session/signin_guard.h"

using namespace quorvel;
using namespace std::chrono_literals;
using Effect = SignInGuard::Effect;

namespace {

SignInLimits limits() {
    SignInLimits l;
    l.delayAfter = 2;
    l.lockAfter = 5;
    l.lock = 60s;
    l.step = 1000ms;
    l.maxDelay = 2500ms;
    l.briefStep = 100ms;
    l.briefMaxDelay = 250ms;
    return l;
}

TEST(SignInGuard, WaitsGrowThenLockAndALockThatRanOutStartsFromNothing) {
    SignInGuard g(limits());
    auto t = SignInGuard::Clock::now();
    // failures counted -> wait before the next attempt
    const std::chrono::milliseconds waits[] = {0ms, 0ms, 1000ms, 2000ms, 2500ms};
    for (int i = 0; i < 5; ++i) {
        auto v = g.check("a", Effect::lock, t);
        EXPECT_FALSE(v.locked) << i;
        EXPECT_EQ(v.wait, waits[i]) << i;
        EXPECT_EQ(g.fail("a", Effect::lock, t).failures, i + 1);
    }
    EXPECT_TRUE(g.check("a", Effect::lock, t).locked);
    EXPECT_TRUE(g.check("a", Effect::lock, t + 59s).locked);
    EXPECT_FALSE(g.check("b", Effect::lock, t).locked);  // other keys are not touched
    // The lock ran out: no wait, and the count starts again from nothing.
    EXPECT_EQ(g.check("a", Effect::lock, t + 61s).wait, 0ms);
    EXPECT_FALSE(g.check("a", Effect::lock, t + 61s).locked);
    EXPECT_EQ(g.fail("a", Effect::lock, t + 61s).failures, 1);
    // Quiet for long after the last failure: a fresh start too.
    g.fail("a", Effect::lock, t + 62s);
    g.fail("a", Effect::lock, t + 63s);
    EXPECT_EQ(g.check("a", Effect::lock, t + 63s).wait, 2000ms);
    EXPECT_EQ(g.check("a", Effect::lock, t + 63s + 4min).wait, 0ms);
    EXPECT_EQ(g.fail("a", Effect::lock, t + 63s + 4min).failures, 1);
    g.forget("a");
    EXPECT_EQ(g.fail("a", Effect::lock, t).failures, 1);
}

// Keys that are only slowed are never locked; an operator's wait stays short.
TEST(SignInGuard, SlowedKeysAreNeverLocked) {
    SignInGuard g(limits());
    auto t = SignInGuard::Clock::now();
    for (int i = 0; i < 50; ++i) {
        g.fail("address", Effect::slow, t);
        g.fail("operator", Effect::brief, t);
    }
    struct Case {
        const char* key;
        Effect effect;
        std::chrono::milliseconds wait;
    };
    for (const Case& c : {Case{"address", Effect::slow, 2500ms}, Case{"operator", Effect::brief, 250ms}}) {
        EXPECT_FALSE(g.check(c.key, c.effect, t).locked) << c.key;
        EXPECT_EQ(g.check(c.key, c.effect, t).wait, c.wait) << c.key;
    }
}

// Sixty wrong passwords for the one operator every waiter signs in as, from three addresses: each
// of those addresses is refused for him; a waiter elsewhere waits briefly, one whose browser signed
// in before not at all, even at a guessing address; a browser that proves it signed in before and
// then guesses is locked on its own.
TEST(SignInGuard, GuessersFromThreeAddressesLockOnlyThemselves) {
    SignInGuard g(limits());
    auto t = SignInGuard::Clock::now();
    const std::string guessers[] = {"10.0.0.2", "10.0.0.3", "10.0.0.4"};
    for (int i = 0; i < 60; ++i) {
        const SignInAttempt a{"s" + std::to_string(i), guessers[i % 3], "DEMO", ""};
        if (g.check(a, t).locked) continue;
        g.fail(a, t);
    }
    for (const auto& address : guessers) {
        auto v = g.check(SignInAttempt{"new", address, "DEMO", ""}, t);
        EXPECT_TRUE(v.locked) << address;
        EXPECT_EQ(v.lockedKey, "operator DEMO from " + address);
        EXPECT_FALSE(g.check(SignInAttempt{"new", address, "JOAO", ""}, t).locked) << address;
    }
    auto elsewhere = g.check(SignInAttempt{"w1", "10.0.0.5", "DEMO", ""}, t);
    EXPECT_FALSE(elsewhere.locked);
    EXPECT_EQ(elsewhere.wait, 250ms);  // the operator as a whole, capped short
    auto known = g.check(SignInAttempt{"w2", guessers[0], "DEMO", "device X"}, t);
    EXPECT_FALSE(known.locked);
    EXPECT_EQ(known.wait, 0ms);

    // The operator's count names the addresses that guessed.
    auto count = g.fail(SignInAttempt{"w1", "10.0.0.5", "DEMO", ""}, t);
    auto op =
        std::find_if(count.begin(), count.end(), [](const auto& c) { return c.key == "operator DEMO"; });
    ASSERT_NE(op, count.end());
    EXPECT_EQ(op->origins, (std::vector<std::string>{"10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"}));

    for (int i = 0; i < 5; ++i)
        g.fail(SignInAttempt{"s" + std::to_string(i), "10.0.0.6", "DEMO", "device Y"}, t);
    EXPECT_EQ(g.check(SignInAttempt{"w3", "10.0.0.7", "DEMO", "device Y"}, t).lockedKey, "device Y");
    EXPECT_FALSE(g.check(SignInAttempt{"w2", "10.0.0.6", "DEMO", "device X"}, t).locked);
    EXPECT_FALSE(g.check(SignInAttempt{"w4", "10.0.0.6", "DEMO", ""}, t).locked);
}

// A success forgets what the session and its own browser failed, never what others failed.
TEST(SignInGuard, ASuccessForgetsOnlyItsOwnFailures) {
    SignInGuard g(limits());
    auto t = SignInGuard::Clock::now();
    const SignInAttempt mine{"s", "10.0.0.2", "DEMO", "device X"}, stranger{"z", "10.0.0.2", "DEMO", ""};
    for (int i = 0; i < 3; ++i) {
        g.fail(mine, t);
        g.fail(stranger, t);
    }
    g.succeed(mine);
    EXPECT_EQ(g.check(mine, t).wait, 0ms);
    EXPECT_EQ(g.check("session z", Effect::lock, t).wait, 2000ms);
    EXPECT_EQ(g.check("operator DEMO from 10.0.0.2", Effect::lock, t).wait, 2000ms);
}

}  // namespace
