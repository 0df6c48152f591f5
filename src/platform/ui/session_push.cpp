// The push channel of a session: one held request, one flag and one answer kept, whatever the
// browser does. The difference itself is given by the session's thread (Session::flush), or, for
// a picture that replaces the one the browser shows while the thread waits, by the thread that
// drew it (advancePicture).
#include <algorithm>

#include "platform/ui/picture.h"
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

std::uint64_t Session::activity() const {
    std::lock_guard lock(mutex_);
    return activity_;
}

bool Session::advancePicture(std::uint64_t activity, const std::shared_ptr<const Picture>& before,
                             std::shared_ptr<const Picture> after) {
    if (!before || !after || after->form() != before->form() || after->box() != before->box()) return false;
    // Worked out before the lock: shared by every session that is brought the same step.
    auto [step, count] = after == before ? std::pair<Ops::Shared, std::size_t>{} : after->from(before);
    ReplyFn channel;
    std::optional<Reply> answer;
    {
        std::lock_guard lock(mutex_);
        // The thread waits, has taken nothing since, and its last difference left nothing unsent.
        if (!idle_ || activity != activity_ || settledAt_ != activity_ || stop_ || finished_ || pushed_ ||
            !poller_ || !queue_.empty() || !tasks_.empty() || !setCookies_.empty())
            return false;
        // What the browser's box shows: the last picture brought this way, else what it was sent.
        auto brought = std::find_if(advanced_.begin(), advanced_.end(), [&](const Advanced& a) {
            return a.now->form() == before->form() && a.now->box() == before->box();
        });
        if (brought != advanced_.end()) {
            if (brought->now != before) return false;
        } else {
            auto form = sent_.find(before->form());
            if (form == sent_.end()) return false;
            const auto& pictures = form->second.pictures;
            auto box = std::find_if(pictures.begin(), pictures.end(),
                                    [&](const PictureSnap& p) { return p.box == before->box(); });
            if (box == pictures.end() || box->picture != before) return false;
        }
        if (after == before) return true;
        if (brought != advanced_.end())
            brought->now = after;
        else
            advanced_.push_back(Advanced{before, after});
        // Nothing differs to a browser (the same buttons drawn again): the channel stays held.
        if (count == 0) return true;
        Ops ops;
        ops.addShared(std::move(step), count);
        answer.emplace(Reply{json::object{{"n", ++answers_}}, {}, 200, std::move(ops)});
        lastPush_ = *answer;
        lastPushNumber_ = answers_;
        channel = std::exchange(poller_, nullptr);
    }
    channel(std::move(*answer));
    return true;
}

void Session::takeAdvanced(std::vector<Advanced> advanced) {
    for (auto& a : advanced) {
        // The browser shows it: recorded as sent, so that what follows is told from it.
        auto sent = sent_.find(a.now->form());
        if (sent == sent_.end()) continue;
        for (auto& p : sent->second.pictures)
            if (p.box == a.now->box()) p.picture = a.now;
        // And the screen shows it too, as the drawing would have had it shown.
        bool shown = false;
        for (auto& [type, f] : live_) {
            if (f->name() != a.now->form() || !f->isShown()) continue;
            Control* box = f->find(a.now->box());
            const bool inStep = sent->second.layout == f->layout_;
            shown = box && box->replacePicture(a.shown, a.now);
            if (shown && inStep) sent->second.layout = f->layout_;
        }
        // The screen holds something else there after all: the next answer walks the form again.
        if (!shown) sent->second.layout = ~std::uint64_t{0};
    }
}

}  // namespace quorvel::ui
