#include "platform/db/pool.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/db/attachment.h"
#include "platform/db/call_watch.h"

namespace quorvel::db {

struct AttachmentPool::State {
    std::mutex lock;
    std::size_t idlePerDatabase;
    std::chrono::seconds maxIdle;
    std::chrono::seconds checkAfter;
    std::uint64_t generation = 0;  // counts renew()
    std::multimap<std::string, std::unique_ptr<Attachment>> idle;
    // The attachments of a key lent out now, and the most at once in this sweep period and the
    // one before: a rush keeps as many idle as it used, for the next wave of the same rush.
    struct Use {
        std::size_t out = 0, peak = 0, before = 0;
    };
    std::map<std::string, Use> use;
    std::condition_variable_any wake;

    std::size_t keepFor(const std::string& key) {
        const Use& u = use[key];
        return std::max({idlePerDatabase, u.peak, u.before});
    }
    void lent(const std::string& key) {
        Use& u = use[key];
        u.peak = std::max(u.peak, ++u.out);
    }
    void back(const std::string& key) {
        Use& u = use[key];
        if (u.out > 0) --u.out;
    }
    // A new period: what the last one used is remembered for one more.
    void turn() {
        for (auto& [key, u] : use) {
            u.before = u.peak;
            u.peak = u.out;
        }
    }

    // Moves out the attachments idle longer than maxIdle; detached by the caller, unlocked.
    void expire(std::vector<std::unique_ptr<Attachment>>& surplus) {
        const auto now = std::chrono::steady_clock::now();
        for (auto it = idle.begin(); it != idle.end();) {
            if (now - it->second->idleSince > maxIdle) {
                surplus.push_back(std::move(it->second));
                it = idle.erase(it);
            } else {
                ++it;
            }
        }
    }
};

AttachmentPool::AttachmentPool(std::size_t idlePerDatabase, std::chrono::seconds maxIdle,
                               std::chrono::seconds checkAfter, std::chrono::milliseconds callLimit)
    : calls_(std::make_unique<CallWatch>(callLimit)), state_(std::make_unique<State>()) {
    state_->idlePerDatabase = idlePerDatabase;
    state_->maxIdle = maxIdle;
    state_->checkAfter = checkAfter;
    auto period = std::max<std::chrono::milliseconds>(std::chrono::seconds(1), maxIdle / 2);
    sweeper_ = std::jthread([state = state_.get(), period](std::stop_token stop) {
        for (;;) {
            std::vector<std::unique_ptr<Attachment>> surplus;  // detached after the lock is let go
            {
                std::unique_lock g(state->lock);
                state->wake.wait_for(g, stop, period, [] { return false; });
                if (stop.stop_requested()) return;
                state->expire(surplus);
                state->turn();
            }
        }
    });
}

AttachmentPool::~AttachmentPool() = default;

std::size_t AttachmentPool::idle() const {
    std::lock_guard g(state_->lock);
    return state_->idle.size();
}

std::unique_ptr<Attachment> AttachmentPool::take(const std::string& key) {
    for (;;) {
        std::unique_ptr<Attachment> a;
        {
            std::lock_guard g(state_->lock);
            // The one back most recently: those a rush left beyond what is used go idle long
            // enough to expire.
            auto [from, to] = state_->idle.equal_range(key);
            if (from == to) {
                state_->lent(key);  // the caller makes one
                return nullptr;
            }
            auto it = std::prev(to);
            a = std::move(it->second);
            state_->idle.erase(it);
            state_->lent(key);
        }
        // One idle a while may have lost its server (restarted overnight, or the attachment was
        // ended by an administrator): asked first, so that a waiter never gets the error of an
        // attachment nobody was using.
        if (std::chrono::steady_clock::now() - a->idleSince < state_->checkAfter || a->alive()) return a;
        a->forget();
        std::lock_guard g(state_->lock);
        state_->back(key);
    }
}

void AttachmentPool::renew() {
    std::multimap<std::string, std::unique_ptr<Attachment>> old;  // detached after the lock is let go
    std::lock_guard g(state_->lock);
    // Attachments in use still carry the old number, which give() compares with this one to drop
    // them.
    ++state_->generation;
    old.swap(state_->idle);
}

std::uint64_t AttachmentPool::generation() const {
    std::lock_guard g(state_->lock);
    return state_->generation;
}

void AttachmentPool::lost(const std::string& key) {
    std::lock_guard g(state_->lock);
    state_->back(key);
    const auto checked = std::chrono::steady_clock::now() - state_->checkAfter;
    auto [from, to] = state_->idle.equal_range(key);
    for (auto it = from; it != to; ++it) it->second->idleSince = std::min(it->second->idleSince, checked);
}

void AttachmentPool::watchUnits(std::function<void(const UnitCall&)> watcher) {
    std::lock_guard g(unitWatchLock_);
    unitWatcher_ =
        watcher ? std::make_shared<const std::function<void(const UnitCall&)>>(std::move(watcher)) : nullptr;
    unitsWatched_.store(unitWatcher_ != nullptr);
}

void AttachmentPool::unitCalled(const UnitCall& call) const {
    if (!unitsWatched_.load()) return;
    std::shared_ptr<const std::function<void(const UnitCall&)>> watcher;
    {
        std::lock_guard g(unitWatchLock_);
        watcher = unitWatcher_;
    }
    if (watcher) (*watcher)(call);
}

void AttachmentPool::give(std::unique_ptr<Attachment> a) {
    std::vector<std::unique_ptr<Attachment>> surplus;  // detached after the lock is let go
    {
        std::lock_guard g(state_->lock);
        state_->expire(surplus);
        state_->back(a->key());
        if (a->poolGeneration == state_->generation &&
            state_->idle.count(a->key()) < state_->keepFor(a->key())) {
            a->idleSince = std::chrono::steady_clock::now();
            std::string key = a->key();
            state_->idle.emplace(std::move(key), std::move(a));
        } else {
            surplus.push_back(std::move(a));
        }
    }
}

}  // namespace quorvel::db
