#pragma once
#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace quorvel {

struct SignInLimits {
    int delayAfter = 5;                    // failures that cost nothing
    int lockAfter = 20;                    // failures that lock the key
    std::chrono::seconds lock{5 * 60};     // how long a lock lasts
    std::chrono::milliseconds step{1000};  // added wait per failure past delayAfter
    std::chrono::milliseconds maxDelay{10000};
};

// Slows down guessing at the sign-in: counts the failed attempts (wrong password, unknown
// operator, wrong waiter code) of each key — an operator, a session, a client address — and says
// how long the next attempt of that key must wait. A few failures are free; after them each
// attempt waits a little longer; after many a key that may be locked is locked for some minutes
// (the others only keep their longest wait). A lock that ran out leaves the key slowed, not one
// failure from a new lock. Counts are forgotten after a quiet while. Shared by all sessions; safe
// from any thread.
class SignInGuard {
  public:
    using Clock = std::chrono::steady_clock;
    using Limits = SignInLimits;
    struct Verdict {
        bool locked = false;
        std::chrono::milliseconds wait{0};  // before the attempt is checked
    };

    // What many failures do to a key: lock it, or only slow it (a client address, which many
    // waiters may share with a stranger).
    enum class Effect { lock, slow };

    explicit SignInGuard(Limits limits = {});

    Verdict check(const std::string& key, Clock::time_point now = Clock::now()) const;
    // Counts a failure; answers the failures now counted for the key.
    int fail(const std::string& key, Clock::time_point now = Clock::now(), Effect effect = Effect::lock);
    void forget(const std::string& key);
    const Limits& limits() const { return limits_; }

  private:
    struct Entry {
        int failures = 0;
        Clock::time_point last, lockedUntil;
    };
    bool stale(const Entry& e, Clock::time_point now) const;

    Limits limits_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace quorvel
