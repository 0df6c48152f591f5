#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/session.h"

namespace quorvel::ui {

// All sessions of the process. A housekeeping thread ends the sessions whose browser went away
// (no request for the time-out), those that stayed at the sign-in too long, discards those whose
// first screen never reached a browser and answers "busy" to requests that wait too long. It
// joins the threads of the sessions that ended.
struct SessionLimits {
    std::size_t maxSessions = 500;
    // Sessions that have not signed in: a budget of their own, per client address and in all.
    // When it is full a new session ends the oldest of them instead of being refused, so that
    // sessions that never sign in cannot keep a waiter out.
    std::size_t maxSigninPerAddress = 20;
    std::size_t maxSignin = 100;
    // How long a session that has not signed in may stay silent.
    std::chrono::seconds signinIdle{180};
    // How long a request may wait for its session before it is told to ask again.
    std::chrono::seconds requestWait{20};
    // How long the push channel's request is held when nothing changes.
    std::chrono::seconds pollWait{25};
    // How long a shutdown waits for the session threads to end.
    std::chrono::seconds shutdownWait{5};
};

class SessionRegistry {
  public:
    using Limits = SessionLimits;
    SessionRegistry(const Application& app, std::chrono::seconds timeout,
                    std::chrono::seconds unacknowledged = std::chrono::seconds(120), Limits limits = {});
    ~SessionRegistry();
    SessionRegistry(const SessionRegistry&) = delete;
    SessionRegistry& operator=(const SessionRegistry&) = delete;

    // A new session for a browser at `address`; null when every place is taken by signed-in
    // sessions (logged). Ends the oldest session that has not signed in when the budget of such
    // sessions (of `address`, or in all) is full.
    std::shared_ptr<Session> create(int screenWidth, int screenHeight, const std::string& address = {},
                                    const std::string& browser = {});
    // The session threads, for Session::start.
    SessionThreads* threads() { return &threads_; }
    // Forgets a session that could not start.
    void discard(const std::string& id);
    std::shared_ptr<Session> find(const std::string& id);
    // The live session of `id` under a new id, which `newId` receives; the old id is refused from
    // then on, so that a second page holding it (a duplicated tab) cannot share the session.
    // Null when no live session has that id.
    std::shared_ptr<Session> rekey(const std::string& id, std::string& newId);
    // True once for an id whose session ended because its browser stayed silent too long.
    bool takeTimedOut(const std::string& id);
    std::size_t count() const;
    // Ends every session and joins their threads; one still running after limits.shutdownWait
    // (stuck in a call that does not come back) is let go and counted by leftBehind().
    void shutdown();
    std::size_t leftBehind() const;
    // One housekeeping pass as of `now` (the thread runs it every few seconds).
    void reap(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

  private:
    void housekeeping();
    // Under mutex_: ends and forgets the session that has not signed in and was made first,
    // among those of `address` (all when empty); false when there is none.
    bool evictOldestSignin(const std::string& address, const char* why,
                           std::vector<std::shared_ptr<Session>>& gone);

    const Application& app_;
    std::chrono::seconds timeout_, unacknowledged_;
    Limits limits_;
    mutable std::mutex mutex_;
    std::condition_variable stopWake_;
    bool stopping_ = false;
    std::map<std::string, std::shared_ptr<Session>> sessions_;
    std::map<std::string, std::chrono::steady_clock::time_point> created_;
    std::map<std::string, std::chrono::steady_clock::time_point> timedOut_;  // id -> when
    std::vector<std::weak_ptr<Session>> ending_;  // ended here, their threads not yet done
    std::size_t leftBehind_ = 0;
    SessionThreads threads_;
    std::thread thread_;
};

// A new opaque session id: 128 random bits as hexadecimal. Also a browser's key.
std::string newSessionId();

}  // namespace quorvel::ui
