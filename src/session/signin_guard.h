#pragma once
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

struct SignInLimits {
    int delayAfter = 5;                    // failures that cost nothing
    int lockAfter = 20;                    // failures that lock a key that may be locked
    std::chrono::seconds lock{5 * 60};     // how long a lock lasts
    std::chrono::milliseconds step{1000};  // added wait per failure past delayAfter
    std::chrono::milliseconds maxDelay{10000};
    // An operator as a whole is only slowed, and briefly: every waiter may sign in as him.
    std::chrono::milliseconds briefStep{100};
    std::chrono::milliseconds briefMaxDelay{1000};
};

// Who tries to sign in, as the guard counts it.
struct SignInAttempt {
    std::string session;   // the session's id
    std::string address;   // the client's address; empty when unknown
    std::string operador;  // the operator whose password is checked; empty for a waiter code
    // What proves that this browser signed in as that operator before (its device cookie, or a
    // shift credential that still holds), as a key of its own; empty when it has nothing.
    std::string aparelho;
};

// Slows down guessing at the sign-in: counts the failed attempts (wrong password, unknown
// operator, wrong waiter code) under a few keys and says how long the next attempt must wait, or
// that it is refused. A few failures are free; after them each attempt waits a little longer;
// after many a key that may be locked is refused for some minutes, and once that lock has run out
// it starts again from nothing. Counts are forgotten after a quiet while. Shared by all sessions;
// safe from any thread; it never waits itself (the caller's session does).
//
// The keys of an attempt (keys()) follow the device-cookie pattern: a browser that signed in as
// the operator before counts only its own failures, and is locked on its own; any other browser
// counts against the operator at its address (locked), the operator as a whole (briefly slowed,
// never locked: all the waiters of a restaurant may share him) and its address (slowed). The
// session is locked by its own failures, whoever it is.
class SignInGuard {
  public:
    using Clock = std::chrono::steady_clock;
    using Limits = SignInLimits;
    // What many failures do to a key.
    enum class Effect {
        lock,   // refuse it for a while
        slow,   // only make it wait, up to maxDelay (a client address, which waiters may share)
        brief,  // only make it wait, up to briefMaxDelay (an operator, whom every waiter may be)
    };
    struct Verdict {
        bool locked = false;
        std::string lockedKey;              // which key is locked
        std::chrono::milliseconds wait{0};  // before the attempt is checked
    };
    struct Count {
        std::string key;
        Effect effect;
        int failures;                      // counted now, this failure included
        std::vector<std::string> origins;  // the addresses of the last failures, most recent last
    };

    explicit SignInGuard(Limits limits = {});

    static std::vector<std::pair<std::string, Effect>> keys(const SignInAttempt& a);

    // Whether the attempt may be checked, and after how long.
    Verdict check(const SignInAttempt& a, Clock::time_point now = Clock::now()) const;
    // Counts a failure under every key of the attempt.
    std::vector<Count> fail(const SignInAttempt& a, Clock::time_point now = Clock::now());
    // The attempt succeeded: its session and its browser forget their own failures (never the
    // operator's or the address's: a right password must not clear the count of guesses at others).
    void succeed(const SignInAttempt& a);

    // One key alone.
    Verdict check(const std::string& key, Effect effect, Clock::time_point now = Clock::now()) const;
    Count fail(const std::string& key, Effect effect, Clock::time_point now = Clock::now(),
               const std::string& origin = {});
    void forget(const std::string& key);
    const Limits& limits() const { return limits_; }

  private:
    struct Entry {
        int failures = 0;
        Clock::time_point last, lockedUntil;
        std::vector<std::string> origins;
    };
    // Whether the entry counts for nothing any more: quiet for long, or a lock that ran out.
    bool over(const Entry& e, Clock::time_point now) const;
    Verdict verdict(const std::string& key, Effect effect, Clock::time_point now) const;

    Limits limits_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace quorvel
