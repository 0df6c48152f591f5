#pragma once
// Units of work of this process on the same row take turns, first come first served, before they
// ask the engine for its lock. The engine makes the waiters on a row's lock wait for its holder,
// but when the holder commits it wakes all of them and the quickest takes the row: with ten
// waiters on one busy table, one of them could lose that race a dozen times in a row. Here they
// queue in the order they came, and each meets the engine's lock free (or held by another
// process, which the engine still arbitrates: the turns only order this process's own units).
//
// A turn is taken before the unit's first lock and given back once the unit holds its locks (or
// at its commit or rollback): the next in turn then waits alone in the engine and takes the lock
// as soon as the holder commits. The turns of one unit are taken in ascending order, as its locks
// are, so that two units never wait on each other; a unit never waits for a turn while it holds
// a lock.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorvel::db {

class Turns {
  public:
    // `width`: how many units of one row have their turn at once, in the order they came.
    explicit Turns(std::chrono::milliseconds patience, std::uint64_t width = 1)
        : patience_(patience), width_(width) {}
    Turns(const Turns&) = delete;
    Turns& operator=(const Turns&) = delete;

    // The turns of one unit of work, given back when it goes.
    class Held {
      public:
        Held() = default;
        Held(Held&& o) noexcept : turns_(o.turns_), keys_(std::move(o.keys_)) { o.turns_ = nullptr; }
        Held& operator=(Held&& o) noexcept {
            if (this != &o) {
                Held gone(std::move(*this));
                turns_ = o.turns_;
                keys_ = std::move(o.keys_);
                o.turns_ = nullptr;
            }
            return *this;
        }
        Held(const Held&) = delete;
        ~Held();

      private:
        friend class Turns;
        Turns* turns_ = nullptr;
        std::vector<std::string> keys_;
    };

    // Waits for the turn on each of `keys` (prefixed with `scope`, the database), in ascending
    // order. A turn not come within the patience is given up, and so are those already taken: a
    // DbError that is a conflict, as the engine's lock time-out would be.
    Held take(const std::string& scope, std::vector<std::int64_t> keys);

  private:
    struct Line {
        std::uint64_t next = 0;  // the ticket the next comer gets
        std::uint64_t gone = 0;  // tickets given back (or given up)
        std::condition_variable moved;
    };
    void leave(const std::string& key);

    const std::chrono::milliseconds patience_;
    const std::uint64_t width_;
    std::mutex lock_;
    std::map<std::string, std::unique_ptr<Line>> lines_;  // only keys someone holds or awaits
};

}  // namespace quorvel::db
