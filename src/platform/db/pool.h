#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/db/turns.h"
#include "platform/metrics.h"

namespace quorvel::db {

class Attachment;
class CallWatch;

// A call a unit of work made to the database server, as told to whoever watches the units.
struct UnitCall {
    enum class Kind { begin, statement, commit };
    Kind kind = Kind::statement;
    std::string_view sql;  // the statement's text; empty for begin and commit
    bool failed = false;
};

// Attachments shared by the connections that use the same parameters, one statement at a time:
// a server with many sessions keeps a few attachments to the back-office database instead of
// one per session (each costs the engine about a megabyte). Attachments left idle longer than
// `maxIdle` (looked at by a sweeper thread of the pool, so a quiet server lets them go too), or
// beyond `idlePerDatabase` (in a rush: beyond the most lent out at once in the last minute or
// so, since making one costs several round trips to the server), are detached; one idle for `checkAfter` or
// more is pinged before it is used again. A call on one of its attachments that waits on the server longer
// than `callLimit` is cancelled (see CallWatch; zero: never). Safe to use from many threads.
class AttachmentPool {
  public:
    explicit AttachmentPool(std::size_t idlePerDatabase = 8,
                            std::chrono::seconds maxIdle = std::chrono::seconds(60),
                            std::chrono::seconds checkAfter = std::chrono::seconds(5),
                            std::chrono::milliseconds callLimit = std::chrono::seconds(30));
    ~AttachmentPool();
    AttachmentPool(const AttachmentPool&) = delete;
    AttachmentPool& operator=(const AttachmentPool&) = delete;

    std::size_t idle() const;
    // Lets every attachment go: the idle ones now, those in use when they come back. An
    // attachment goes on running the statements it prepared as they were when it prepared them:
    // a trigger made on another attachment afterwards does not fire in them, one dropped still
    // does. Whoever changes the database's triggers while the server runs calls this.
    void renew();
    // The time of every statement run on the pool's attachments (commits included), for the
    // metrics page: its count is the statements that reached the database.
    metrics::Histogram& statements() { return statements_; }
    const metrics::Histogram& statements() const { return statements_; }
    // Attachments made for its connections, and units of work run again after a conflict, since
    // the start: the cost of a rush that outgrows the idle attachments, and of a busy table.
    std::uint64_t opened() const { return opened_.load(std::memory_order_relaxed); }
    std::uint64_t retries() const { return retries_.load(std::memory_order_relaxed); }
    // Tells `watcher`, on the unit's own thread, after each call a unit of work on the pool's
    // attachments made to the server (its start, each statement, its commit; failed ones too);
    // none: nobody is told. It must not throw. A seam for the tests that cut the database link after
    // any of them.
    void watchUnits(std::function<void(const UnitCall&)> watcher);

  private:
    friend class Connection;
    std::unique_ptr<Attachment> take(const std::string& key);
    void give(std::unique_ptr<Attachment> attachment);
    std::uint64_t generation() const;
    // An attachment of `key` taken out did not come back: it lost its server (restarted, or gone
    // from the network), or none could be made. The idle ones are asked before they are used
    // again, so that a waiter does not meet the same error once for each of them.
    void lost(const std::string& key);
    void unitCalled(const UnitCall& call) const;
    struct State;
    std::unique_ptr<CallWatch> calls_;  // before the state: idle attachments detach under watch
    std::unique_ptr<State> state_;
    metrics::Histogram statements_;
    std::atomic<std::uint64_t> opened_{0}, retries_{0};
    std::atomic<bool> unitsWatched_{false};  // read first, so that an unwatched call takes no lock
    mutable std::mutex unitWatchLock_;
    std::shared_ptr<const std::function<void(const UnitCall&)>> unitWatcher_;
    // The units of work of this server on one header take turns (see Turns); as patient as the
    // engine's wait for a lock. Three at a time: the holder and two waiting in the engine, so that
    // one is always there to take the row the moment it is free (measured with the lines bench:
    // one waiting left the row idle between two units, halving a busy table's adds).
    Turns turns_{std::chrono::seconds(10), 3};
    std::jthread sweeper_;  // last, so that it stops before the state it looks at goes
};

}  // namespace quorvel::db
