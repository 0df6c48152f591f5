#include "platform/db/call_watch.h"

#include <algorithm>
#include <vector>

#include "platform/log.h"

namespace quorvel::db {
using namespace fb;

namespace {

std::string seconds(std::chrono::milliseconds d) {
    const auto ms = d.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

CallWatch::CallWatch(std::chrono::milliseconds limit)
    : limit_(std::max(limit, std::chrono::milliseconds(0))) {
    if (limit_.count() == 0) return;
    watcher_ = std::jthread([this](std::stop_token stop) { watch(stop); });
}

CallWatch::~CallWatch() {
    watcher_ = {};  // joined before the calls it looks at go
    for (auto& [id, call] : calls_) call.att->release();
}

std::uint64_t CallWatch::enter(IAttachment* att) {
    att->addRef();
    std::lock_guard g(lock_);
    const std::uint64_t id = next_++;
    calls_.emplace(id, Call{att, std::chrono::steady_clock::now(), 0});
    return id;
}

void CallWatch::leave(std::uint64_t id) {
    Call call{};
    {
        std::unique_lock g(lock_);
        auto it = calls_.find(id);
        if (it == calls_.end()) return;
        // A cancel still on its way would hit whatever the attachment does next.
        sent_.wait(g, [&] { return it->second.inFlight == 0; });
        call = it->second;
        calls_.erase(it);
    }
    if (call.cancels == 1) {
        // The call may have ended on its own just before the cancel arrived, which then stays
        // pending on the attachment and would fail its next call: taken back.
        try {
            Status st;
            call.att->cancelOperation(&st, fb_cancel_disable);
            call.att->cancelOperation(&st, fb_cancel_enable);
        } catch (const FbException&) {
        }
    }
    call.att->release();  // may be the last reference: never under the lock
}

bool CallWatch::cancelled(std::uint64_t id) const {
    std::lock_guard g(lock_);
    auto it = calls_.find(id);
    return it != calls_.end() && it->second.cancels > 0;
}

void CallWatch::watch(std::stop_token stop) {
    // A quarter of the limit between looks: a call is cut short at most that much late.
    const auto period = std::clamp<std::chrono::milliseconds>(limit_ / 4, std::chrono::milliseconds(20),
                                                              std::chrono::seconds(1));
    for (;;) {
        struct Cancel {
            std::uint64_t id;
            IAttachment* att;
            int option;
        };
        std::vector<Cancel> due;
        {
            std::unique_lock g(lock_);
            wake_.wait_for(g, stop, period, [] { return false; });
            if (stop.stop_requested()) return;
            const auto now = std::chrono::steady_clock::now();
            for (auto& [id, call] : calls_) {
                const auto waited = now - call.start;
                int option = 0;
                if (call.cancels < 2 && waited >= 2 * limit_) {
                    option = fb_cancel_abort;
                    call.cancels = 2;
                } else if (call.cancels < 1 && waited >= limit_) {
                    option = fb_cancel_raise;
                    call.cancels = 1;
                }
                if (option == 0) continue;
                ++call.inFlight;
                due.push_back({id, call.att, option});
            }
        }
        // Cancelling talks to the client library, which may take its time: outside the lock, so
        // that calls can still begin and end meanwhile.
        for (const Cancel& c : due) {
            const bool abort = c.option == fb_cancel_abort;
            log::warn("db", "a database call waited longer than " + seconds(abort ? 2 * limit_ : limit_) +
                                (abort ? ": its connection is closed" : ": it is cancelled"));
            try {
                Status st;
                c.att->cancelOperation(&st, c.option);
            } catch (const FbException&) {
                // Nothing under way any more, or the connection already gone: nothing to cut.
            }
        }
        if (due.empty()) continue;
        {
            std::lock_guard g(lock_);
            for (const Cancel& c : due)
                if (auto it = calls_.find(c.id); it != calls_.end()) --it->second.inFlight;
        }
        sent_.notify_all();
    }
}

CallWatch::Guard::Guard(CallWatch* watch, IAttachment* att) {
    if (!watch || !att || watch->limit_.count() == 0) return;
    watch_ = watch;
    id_ = watch->enter(att);
}

CallWatch::Guard::~Guard() {
    if (watch_) watch_->leave(id_);
}

bool CallWatch::Guard::cancelled() const {
    return watch_ && watch_->cancelled(id_);
}

}  // namespace quorvel::db
