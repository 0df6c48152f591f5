#include "session/signin_guard.h"

#include <algorithm>

namespace quorvel {
namespace {
// Entries beyond this many are pruned of the stale ones, so that a stream of new addresses or
// sessions cannot grow the table without end.
constexpr std::size_t kPruneAbove = 1024;
}  // namespace

SignInGuard::SignInGuard(Limits limits) : limits_(limits) {}

bool SignInGuard::stale(const Entry& e, Clock::time_point now) const {
    // Quiet for three lock periods after the last failure (and no lock running): start afresh.
    return now >= e.lockedUntil && now - e.last > 3 * limits_.lock;
}

SignInGuard::Verdict SignInGuard::check(const std::string& key, Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end() || stale(it->second, now)) return {};
    const Entry& e = it->second;
    Verdict v;
    if (now < e.lockedUntil) {
        v.locked = true;
        return v;
    }
    if (e.failures >= limits_.delayAfter)
        v.wait = std::min(limits_.maxDelay, limits_.step * (e.failures - limits_.delayAfter + 1));
    return v;
}

int SignInGuard::fail(const std::string& key, Clock::time_point now, Effect effect) {
    std::lock_guard lock(mutex_);
    if (entries_.size() > kPruneAbove)
        std::erase_if(entries_, [&](const auto& kv) { return stale(kv.second, now); });
    Entry& e = entries_[key];
    if (stale(e, now)) e = Entry{};
    if (e.lockedUntil != Clock::time_point{} && now >= e.lockedUntil) {
        // One guess every few minutes must not keep a key locked for ever.
        e.failures = std::min(e.failures, limits_.delayAfter);
        e.lockedUntil = {};
    }
    ++e.failures;
    e.last = now;
    if (effect == Effect::lock && e.failures >= limits_.lockAfter && now >= e.lockedUntil)
        e.lockedUntil = now + limits_.lock;
    return e.failures;
}

void SignInGuard::forget(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

}  // namespace quorvel
