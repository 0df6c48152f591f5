// The push channel of a session: one held request and one flag, whatever the browser does.
#include "platform/ui/session.h"

namespace quorvel::ui {
namespace {
Reply changed(bool yes) {
    return Reply{json::object{{"changed", yes}}, {}};
}
}  // namespace

// Returns false, without calling reply, once the session is finished or stopping. A flag left by
// push is used up and answered at once; otherwise the request is held, and the one it displaces is
// answered with changed false.
bool Session::poll(ReplyFn reply) {
    ReplyFn older;
    bool now = false;
    {
        std::lock_guard lock(mutex_);
        if (finished_ || stop_) return false;
        now = pushed_;
        pushed_ = false;
        if (!now) {
            older = std::move(poller_);
            poller_ = std::move(reply);
            pollSince_ = std::chrono::steady_clock::now();
        }
    }
    // Replies run after the lock is released, so one that calls back into the session does not
    // block on mutex_.
    if (older) older(changed(false));
    if (now) reply(changed(true));
    return true;
}

void Session::push() {
    ReplyFn waiting;
    {
        std::lock_guard lock(mutex_);
        if (poller_)
            waiting = std::move(poller_);
        else
            pushed_ = true;
        poller_ = nullptr;
    }
    if (waiting) waiting(changed(true));
}

void Session::expirePoll(std::chrono::steady_clock::time_point now,
                         std::chrono::steady_clock::duration bound) {
    ReplyFn late;
    {
        std::lock_guard lock(mutex_);
        // A poll exactly bound old is still held; a finished or stopping session releases it at
        // any age.
        if (!poller_ || (now - pollSince_ <= bound && !finished_ && !stop_)) return;
        late = std::move(poller_);
        poller_ = nullptr;
    }
    late(changed(false));
}

}  // namespace quorvel::ui
