/*
 * Queues this process's units of work by key: each comer draws a numbered ticket and sleeps until
 * enough earlier ones are gone. The object handed back owns the turns, and its end gives them up
 * and wakes the waiters. One mutex guards all the lines.
 */
#include "platform/db/turns.h"

#include <algorithm>

#include "platform/db/error.h"

namespace quorvel::db {

Turns::Held::~Held() {
    if (!turns_) return;
    // The last taken first, as locks are let go.
    for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) turns_->leave(*it);
}

Turns::Held Turns::take(const std::string& scope, std::vector<std::int64_t> keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    Held held;
    held.turns_ = this;
    // Declared after `held`, so that a throw unlocks before ~Held calls leave(), which takes the
    // same mutex.
    std::unique_lock g(lock_);
    for (std::int64_t k : keys) {
        std::string key = scope + '\n' + std::to_string(k);
        auto& slot = lines_[key];
        if (!slot) slot = std::make_unique<Line>();
        Line& line = *slot;
        const std::uint64_t ticket = line.next++;
        // With width 1, ticket 3 waits until `gone` reaches 3. The patience starts anew for each
        // key.
        if (!line.moved.wait_for(g, patience_, [&] { return ticket < line.gone + width_; })) {
            g.unlock();
            leave(key);  // and the turns already taken go back with `held`
            throw DbError("Waited " + std::to_string(patience_.count()) +
                              " ms for the units of work before this one on the same row",
                          {}, 0, true);
        }
        held.keys_.push_back(std::move(key));
    }
    return held;
}

void Turns::leave(const std::string& key) {
    std::lock_guard g(lock_);
    auto it = lines_.find(key);
    if (it == lines_.end()) return;
    Line& line = *it->second;
    if (++line.gone == line.next)
        lines_.erase(it);
    else
        line.moved.notify_all();
}

}  // namespace quorvel::db
