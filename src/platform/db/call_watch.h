#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "platform/db/firebird_api.h"

namespace quorvel::db {

// Cuts short the client-library calls that wait too long on the database server: a server lost
// from the network (or one that stopped answering) would otherwise hold a waiter's phone for as
// long as TCP takes to give up, which can be hours. One watcher thread looks at the calls under
// way; a call older than the limit is cancelled through the client API (the server interrupts
// it, and the call fails with an error), one older than twice the limit has its connection
// closed (a server that does not even answer the cancel). A limit of zero watches nothing.
class CallWatch {
  public:
    explicit CallWatch(std::chrono::milliseconds limit);
    ~CallWatch();
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;

    std::chrono::milliseconds limit() const { return limit_; }

    // Watches the calls on `att` from its making until it goes. Without a watch (or with a
    // limit of zero) it does nothing.
    class Guard {
      public:
        Guard(CallWatch* watch, fb::IAttachment* att);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        // Whether the watcher cancelled the call (so far).
        bool cancelled() const;

      private:
        CallWatch* watch_ = nullptr;
        std::uint64_t id_ = 0;
    };

  private:
    struct Call {
        fb::IAttachment* att;  // a reference of its own while watched
        std::chrono::steady_clock::time_point start;
        int cancels = 0;   // 1: asked to stop, 2: connection closed
        int inFlight = 0;  // cancels on their way: the call is not let go before they arrive
    };
    std::uint64_t enter(fb::IAttachment* att);
    void leave(std::uint64_t id);
    bool cancelled(std::uint64_t id) const;
    void watch(std::stop_token stop);

    const std::chrono::milliseconds limit_;
    mutable std::mutex lock_;
    std::condition_variable_any wake_;
    std::condition_variable sent_;
    std::map<std::uint64_t, Call> calls_;
    std::uint64_t next_ = 1;
    std::jthread watcher_;  // last: stops before what it looks at goes
};

}  // namespace quorvel::db
