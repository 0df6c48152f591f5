// The push channel of a session: one held request, one flag and one answer kept, whatever the
// browser does. The difference itself is given by the session's thread (Session::flush).
#include "platform/ui/session.h"

namespace quorvel::ui {
namespace {
Reply nothingChanged() {
    return Reply{json::object{{"changed", false}}, {}, 200, {}};
}
}  // namespace

bool Session::poll(ReplyFn reply, std::uint64_t have) {
    ReplyFn older;
    std::optional<Reply> again;
    {
        std::lock_guard lock(mutex_);
        if (finished_ || stop_) return false;
        if (lastPush_ && lastPushNumber_ > have) {
            // Lost on the way (or not yet applied): the browser gets it again.
            again = *lastPush_;
        } else {
            lastPush_.reset();
            older = std::move(poller_);
            poller_ = std::move(reply);
            pollSince_ = std::chrono::steady_clock::now();
            if (pushed_) wake_.notify_one();
        }
    }
    if (older) older(nothingChanged());
    if (again) reply(std::move(*again));
    return true;
}

void Session::push() {
    std::lock_guard lock(mutex_);
    pushed_ = true;
    wake_.notify_one();
}

void Session::expirePoll(std::chrono::steady_clock::time_point now,
                         std::chrono::steady_clock::duration bound) {
    ReplyFn late;
    {
        std::lock_guard lock(mutex_);
        if (!poller_ || (now - pollSince_ <= bound && !finished_ && !stop_)) return;
        late = std::move(poller_);
        poller_ = nullptr;
    }
    late(nothingChanged());
}

}  // namespace quorvel::ui
