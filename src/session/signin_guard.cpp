/*
 * Keeps a count of failures per key in one map under one mutex, and turns it into a wait or a
 * lock. A caller asks check before it tests a password or code, then reports the outcome through
 * fail or succeed. keys() decides which entries an attempt touches and how hard each may be hit.
 * Entries expire by comparison with the time passed in, so no timer runs.
 */
#include "session/signin_guard.h"

#include <algorithm>

namespace quorvel {
namespace {
// Entries beyond this many are pruned of the stale ones, so that a stream of new addresses or
// sessions cannot grow the table without end.
constexpr std::size_t kPruneAbove = 1024;
// The addresses kept per key, for the log.
constexpr std::size_t kOrigins = 8;
}  // namespace

SignInGuard::SignInGuard(Limits limits) : limits_(limits) {}

// With a device key the attempt counts under two keys; without one, an operator at a known address
// gives four, and a waiter code only the session and the address. The word before each value keeps
// a session and an address with the same text apart.
std::vector<std::pair<std::string, SignInGuard::Effect>> SignInGuard::keys(const SignInAttempt& a) {
    std::vector<std::pair<std::string, Effect>> k{{"session " + a.session, Effect::lock}};
    if (!a.aparelho.empty()) {
        k.emplace_back(a.aparelho, Effect::lock);
        return k;
    }
    if (!a.operador.empty()) {
        k.emplace_back("operator " + a.operador + " from " + (a.address.empty() ? "?" : a.address),
                       Effect::lock);
        k.emplace_back("operator " + a.operador, Effect::brief);
    }
    if (!a.address.empty()) k.emplace_back("address " + a.address, Effect::slow);
    return k;
}

// A default lockedUntil means never locked. A locked entry ends with its lock, however recent the
// last failure; an unlocked one ends after three lock times of quiet, 15 minutes by default.
bool SignInGuard::over(const Entry& e, Clock::time_point now) const {
    if (e.lockedUntil != Clock::time_point{}) return now >= e.lockedUntil;
    return now - e.last > 3 * limits_.lock;
}

// Takes no lock itself: both check overloads call it with mutex_ held, and the mutex is not
// recursive.
SignInGuard::Verdict SignInGuard::verdict(const std::string& key, Effect effect,
                                          Clock::time_point now) const {
    auto it = entries_.find(key);
    if (it == entries_.end() || over(it->second, now)) return {};
    const Entry& e = it->second;
    Verdict v;
    if (now < e.lockedUntil) {
        v.locked = true;
        v.lockedKey = key;
        return v;
    }
    // By default the 5th failure brings a wait of 1 s, the 6th 2 s, and from the 14th on it stays
    // at 10 s; a brief key goes from 100 ms to 1 s over the same counts.
    if (e.failures >= limits_.delayAfter) {
        const bool brief = effect == Effect::brief;
        const auto step = brief ? limits_.briefStep : limits_.step;
        v.wait = std::min(brief ? limits_.briefMaxDelay : limits_.maxDelay,
                          step * (e.failures - limits_.delayAfter + 1));
    }
    return v;
}

SignInGuard::Verdict SignInGuard::check(const std::string& key, Effect effect, Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    return verdict(key, effect, now);
}

SignInGuard::Verdict SignInGuard::check(const SignInAttempt& a, Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    Verdict all;
    for (const auto& [key, effect] : keys(a)) {
        Verdict v = verdict(key, effect, now);
        if (v.locked) return v;
        // The longest wait counts, not the sum: 3 s and 200 ms give 3 s.
        all.wait = std::max(all.wait, v.wait);
    }
    return all;
}

SignInGuard::Count SignInGuard::fail(const std::string& key, Effect effect, Clock::time_point now,
                                     const std::string& origin) {
    std::lock_guard lock(mutex_);
    if (entries_.size() > kPruneAbove)
        std::erase_if(entries_, [&](const auto& kv) { return over(kv.second, now); });
    Entry& e = entries_[key];
    // A lock that ran out, or a long quiet: a fresh start.
    if (e.failures > 0 && over(e, now)) e = Entry{};
    ++e.failures;
    e.last = now;
    if (!origin.empty()) {
        // A repeated address moves to the end instead of filling the list; a ninth one pushes out
        // the oldest.
        std::erase(e.origins, origin);
        e.origins.push_back(origin);
        if (e.origins.size() > kOrigins) e.origins.erase(e.origins.begin());
    }
    // Set once per entry, so failures counted during a lock do not prolong it.
    if (effect == Effect::lock && e.failures >= limits_.lockAfter && e.lockedUntil == Clock::time_point{})
        e.lockedUntil = now + limits_.lock;
    return Count{key, effect, e.failures, e.origins};
}

// Each key is counted under its own hold of the mutex, so another thread may come in between two
// keys.
std::vector<SignInGuard::Count> SignInGuard::fail(const SignInAttempt& a, Clock::time_point now) {
    std::vector<Count> counts;
    for (const auto& [key, effect] : keys(a)) counts.push_back(fail(key, effect, now, a.address));
    return counts;
}

void SignInGuard::succeed(const SignInAttempt& a) {
    forget("session " + a.session);
    if (!a.aparelho.empty()) forget(a.aparelho);
}

void SignInGuard::forget(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

}  // namespace quorvel
