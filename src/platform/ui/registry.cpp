/*
 * Keeps the process's sessions in a map by id and ends them when they finish, go silent or must
 * make room. One mutex guards the maps and the stop flag; a background thread runs a pass over
 * them about once a second. A session taken out for one of these reasons is only told to stop: its
 * thread runs on, so a weak pointer in ending_ lets shutdown still find it. Shutdown empties the
 * maps, waits a bounded time for the threads, then answers the requests still held.
 */
#include "platform/ui/registry.h"

#include <openssl/rand.h>

#include <random>
#include <vector>

#include "platform/log.h"

namespace quorvel::ui {

// Writes each byte as two digits, high half first, so the id is 32 characters long: byte 0x3f
// becomes "3f". When OpenSSL reports failure, std::random_device fills the bytes instead.
std::string newSessionId() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::random_device rd;
        for (auto& b : bytes) b = static_cast<unsigned char>(rd());
    }
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += hex[b >> 4];
        id += hex[b & 15];
    }
    return id;
}

// thread_ is declared last in the class, so the mutex, maps and limits exist before housekeeping
// starts to use them.
SessionRegistry::SessionRegistry(const Application& app, std::chrono::seconds timeout,
                                 std::chrono::seconds unack, Limits limits)
    : app_(app), timeout_(timeout), unacknowledged_(unack), limits_(limits), thread_([this] {
          housekeeping();
      }) {}

// A std::thread destroyed while joinable ends the process, so the join in shutdown must come
// first. After an explicit shutdown this second call finds nothing left to end.
SessionRegistry::~SessionRegistry() {
    shutdown();
}

std::shared_ptr<Session> SessionRegistry::create(int w, int h, const std::string& address,
                                                 const std::string& browser) {
    std::vector<std::shared_ptr<Session>> gone;  // their threads end on their own, after the lock
    std::lock_guard lock(mutex_);
    if (stopping_) return nullptr;
    std::size_t signin = 0, signinHere = 0;
    for (const auto& [id, s] : sessions_) {
        if (s->signedIn()) continue;
        ++signin;
        if (s->address() == address) ++signinHere;
    }
    // The address's own budget is tested first: with the default 20, the 21st sign-in from one
    // address costs that address its oldest, not somebody else. One out and one in keeps the
    // total, so the overall budget is then not tested.
    if (signinHere >= limits_.maxSigninPerAddress &&
        evictOldestSignin(address, "its address opened too many sessions that did not sign in", gone))
        --signin;
    else if (signin >= limits_.maxSignin &&
             evictOldestSignin({}, "too many sessions had not signed in", gone))
        --signin;
    // An eviction above has already freed a place: 500 sessions became 499, and this test passes.
    // At the limit the new session is refused only when no session is left to evict.
    if (sessions_.size() >= limits_.maxSessions &&
        !evictOldestSignin({}, "the server is full and it had not signed in", gone)) {
        log::warn("", "new session from " + address + " refused: " + std::to_string(sessions_.size()) +
                          " signed-in sessions are open, the most allowed");
        return nullptr;
    }
    auto s = std::make_shared<Session>(newSessionId(), app_, w, h, address, browser);
    sessions_[s->id()] = s;
    created_[s->id()] = std::chrono::steady_clock::now();
    return s;
}

bool SessionRegistry::evictOldestSignin(const std::string& address, const char* why,
                                        std::vector<std::shared_ptr<Session>>& gone) {
    auto oldest = sessions_.end();
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
        if (it->second->signedIn() || (!address.empty() && it->second->address() != address)) continue;
        // Each id in sessions_ has an entry in created_, so the lookups here insert nothing.
        if (oldest == sessions_.end() || created_[it->first] < created_[oldest->first]) oldest = it;
    }
    if (oldest == sessions_.end()) return false;
    log::info(oldest->first, "session from " + oldest->second->address() + " ended to make room: " + why);
    oldest->second->terminate();
    // The caller's vector holds the session until the mutex is released; ending_ does not keep it
    // alive.
    gone.push_back(oldest->second);
    ending_.push_back(oldest->second);
    // The key string lives in the sessions_ entry, so that entry is erased last.
    created_.erase(oldest->first);
    sessions_.erase(oldest);
    return true;
}

void SessionRegistry::discard(const std::string& id) {
    // Declared before the lock and so destroyed after it: a last reference is dropped with the
    // mutex free.
    std::shared_ptr<Session> gone;
    std::lock_guard lock(mutex_);
    if (auto it = sessions_.find(id); it != sessions_.end()) {
        gone = std::move(it->second);
        sessions_.erase(it);
    }
    created_.erase(id);
}

std::shared_ptr<Session> SessionRegistry::find(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : it->second;
}

// Only the map key changes; the session itself is not told, so its id() may differ from its key.
// The creation time moves along, so a new id does not make the session look younger. newId is left
// alone when null is returned.
std::shared_ptr<Session> SessionRegistry::rekey(const std::string& id, std::string& newId) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end() || it->second->finished()) return nullptr;
    auto s = it->second;
    newId = newSessionId();
    sessions_.erase(it);
    sessions_[newId] = s;
    if (auto c = created_.find(id); c != created_.end()) {
        created_[newId] = c->second;
        created_.erase(c);
    }
    return s;
}

bool SessionRegistry::takeTimedOut(const std::string& id) {
    std::lock_guard lock(mutex_);
    return timedOut_.erase(id) > 0;
}

std::size_t SessionRegistry::count() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

void SessionRegistry::reap(std::chrono::steady_clock::time_point now) {
    std::vector<std::shared_ptr<Session>> gone;
    {
        std::lock_guard lock(mutex_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            auto& s = it->second;
            // The first reason that fits wins, so a session that finished by itself is not
            // remembered as timed out.
            const char* why = nullptr;
            if (s->finished())
                why = "ended";
            else if (now - s->lastSeen() > timeout_)
                why = "timed out";
            else if (!s->acknowledged() && now - created_[it->first] > unacknowledged_)
                why = "never reached a browser";
            else if (!s->signedIn() && now - s->lastSeen() > limits_.signinIdle)
                why = "stayed at the sign-in too long";
            if (!why) s->expireWaiting(now, limits_.requestWait);
            // A session about to leave the map gets a bound of zero, since no later pass will see
            // it.
            s->expirePoll(now, why ? std::chrono::steady_clock::duration::zero()
                                   : std::chrono::steady_clock::duration(limits_.pollWait));
            if (why) {
                log::info(it->first, std::string("session ") + why);
                // Compared by content, not by pointer; the words must stay equal to the literals
                // above.
                if (why == std::string_view("timed out") ||
                    why == std::string_view("stayed at the sign-in too long"))
                    timedOut_[it->first] = now;
                s->terminate();
                // s refers into the map entry, so it is moved out before the erase.
                gone.push_back(std::move(s));
                created_.erase(it->first);
                it = sessions_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& s : gone) ending_.push_back(s);
        std::erase_if(ending_, [](const auto& w) { return w.expired(); });
        // A page reloaded long after its session ended is told nothing more.
        std::erase_if(timedOut_, [&](const auto& kv) { return now - kv.second > std::chrono::hours(12); });
    }
    gone.clear();  // their threads end on their own
    threads_.joinEnded();
}

void SessionRegistry::housekeeping() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        stopWake_.wait_for(lock, std::chrono::seconds(1));
        if (stopping_) break;
        // reap takes the same mutex, which is not recursive, so it must be free here.
        lock.unlock();
        reap();
        lock.lock();
    }
}

std::size_t SessionRegistry::leftBehind() const {
    std::lock_guard lock(mutex_);
    return leftBehind_;
}

void SessionRegistry::shutdown() {
    std::map<std::string, std::shared_ptr<Session>> all;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        all.swap(sessions_);
        created_.clear();
        // The suffix keeps these keys apart from the live ones: a generated id holds no slash.
        for (auto& w : ending_)
            if (auto s = w.lock()) all.emplace(s->id() + "/ending", s);
        ending_.clear();
        stopWake_.notify_all();
    }
    for (auto& [id, s] : all) s->terminate();
    // Sessions end in a moment; one stuck in a call that does not come back is let go, and the
    // requests that wait for it are answered while the server can still send.
    const std::size_t left = threads_.joinAll(limits_.shutdownWait);
    if (left > 0) log::error("", std::to_string(left) + " session(s) did not end in time; left behind");
    {
        std::lock_guard lock(mutex_);
        // Added, not assigned, so that a second shutdown with no threads left keeps the count.
        leftBehind_ += left;
    }
    for (auto& [id, s] : all) {
        s->expireWaiting(std::chrono::steady_clock::now(), std::chrono::seconds(0));
        s->expirePoll(std::chrono::steady_clock::now(), std::chrono::seconds(0));
    }
    all.clear();
    // A thread cannot join itself, and after an earlier shutdown there is nothing to join.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace quorvel::ui
