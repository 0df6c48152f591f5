// The settings that keep the door open: connection deadlines and caps, the budget of sessions
// that have not signed in. Out-of-range values are named by the check, one line each.
#include <gtest/gtest.h>

#include "server/settings.h"
#include "server/settings_check.h"

using namespace quorvel;

// Both ends of a range are valid values: 300 seconds passes for the head time-out, 301 and 0 do
// not.
TEST(DoorSettings, RangesAreCheckedAndTheOldNameStillReads) {
    struct Case {
        const char* var;
        const char* value;
        const char* problem;  // empty: accepted
    };
    // Each case sets one variable and leaves the others at their defaults. The limit per address
    // is therefore measured against the default of 1000 connections: 2000 is refused, while 1000,
    // equal to the maximum, is accepted.
    const std::vector<Case> cases{
        {"QUORVEL_SERVER_HEAD_TIMEOUT_SECONDS", "0",
         "setting server.head_timeout_seconds must lie between 1 and 300"},
        {"QUORVEL_SERVER_HEAD_TIMEOUT_SECONDS", "301",
         "setting server.head_timeout_seconds must lie between 1 and 300"},
        {"QUORVEL_SERVER_BODY_TIMEOUT_SECONDS", "-1",
         "setting server.body_timeout_seconds must lie between 1 and 3600"},
        {"QUORVEL_SERVER_MAX_CONNECTIONS", "0",
         "setting server.max_connections must lie between 1 and 1000000"},
        {"QUORVEL_SERVER_MAX_CONNECTIONS_PER_ADDRESS", "2000",
         "setting server.max_connections_per_address must not be above server.max_connections"},
        {"QUORVEL_SERVER_MAX_SIGNIN_SESSIONS", "0",
         "setting server.max_signin_sessions must lie between 1 and 100000"},
        {"QUORVEL_SERVER_MAX_SIGNIN_SESSIONS_PER_ADDRESS", "0",
         "setting server.max_signin_sessions_per_address must lie between 1 and 10000"},
        {"QUORVEL_SERVER_SIGNIN_IDLE_SECONDS", "5",
         "setting server.signin_idle_seconds must lie between 10 and 86400"},
        {"QUORVEL_SERVER_HEAD_TIMEOUT_SECONDS", "300", ""},
        {"QUORVEL_SERVER_MAX_CONNECTIONS_PER_ADDRESS", "1000", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.var) + "=" + c.value);
        std::vector<std::string> problems;
        loadSettingsReportingProblems("", {{c.var, c.value}}, problems);
        // The complete list is compared, so one bad value must yield exactly one message and must
        // not set off a second check.
        if (*c.problem)
            EXPECT_EQ(problems, std::vector<std::string>{c.problem});
        else
            EXPECT_TRUE(problems.empty()) << problems.front();
    }

    // These defaults must themselves stay inside the ranges above, because the accepted cases
    // expect an empty list with all other settings untouched.
    const Settings defaults = Settings::load("", {});
    EXPECT_EQ(defaults.headTimeoutSeconds, 10);
    EXPECT_EQ(defaults.bodyTimeoutSeconds, 30);
    EXPECT_EQ(defaults.maxConnections, 1000);
    EXPECT_EQ(defaults.maxConnectionsPerAddress, 64);
    EXPECT_EQ(defaults.maxSigninSessions, 100);
    EXPECT_EQ(defaults.maxSigninSessionsPerAddress, 20);
    EXPECT_EQ(defaults.signinIdleSeconds, 180);
    // The older variable name fills the same setting as
    // QUORVEL_SERVER_MAX_SIGNIN_SESSIONS_PER_ADDRESS, so an installation that still uses it keeps
    // its limit.
    EXPECT_EQ(Settings::load("", {{"QUORVEL_SERVER_MAX_UNACKNOWLEDGED_PER_ADDRESS", "7"}})
                  .maxSigninSessionsPerAddress,
              7);
}
