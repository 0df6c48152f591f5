// What a session sends the browser: after each event, and over the push channel after a change
// outside one, the difference between the screens as the browser last got them and as they are
// now, so that an unchanged screen costs a few bytes. What a picture shows (a map drawn once for
// every phone that shows it) is sent as the picture wrote it, once for all of them.
#include <map>
#include <set>
#include <unordered_map>

#include "platform/ui/picture.h"
#include "platform/ui/protocol.h"
#include "platform/ui/session.h"

namespace quorvel::ui {
namespace {

unsigned eventsOf(const Control& c) {
    unsigned mask = 0;
    for (std::size_t i = 0; i < wire::controlEvents.size(); ++i)
        if (c.takesEvent(wire::controlEvents[i])) mask |= 1u << i;
    return mask;
}

json::array eventNames(unsigned mask) {
    json::array events;
    for (std::size_t i = 0; i < wire::controlEvents.size(); ++i)
        if (mask & (1u << i)) events.emplace_back(wire::controlEvents[i]);
    return events;
}

// A `set` of what changed of a control the browser has in place (`b`: as sent, `c`: now).
void controlChanges(const std::string& form, const std::string& n, const json::object& bProps,
                    unsigned bEvents, const json::object& cProps, unsigned cEvents, bool propsChanged,
                    Ops& ops) {
    json::object delta;
    if (propsChanged) delta = propsDelta(bProps, cProps);
    if (bEvents != cEvents) {
        if (cEvents)
            delta["events"] = eventNames(cEvents);
        else
            delta["events"] = nullptr;
    }
    if (!delta.empty())
        ops.add(
            json::object{{"op", wire::op::set}, {"form", form}, {"name", n}, {"props", std::move(delta)}});
}

}  // namespace

bool Session::refresh(Form& f, FormSnap& sent, Ops& ops) {
    if (sent.instance != f.instance_ || sent.layout != f.layout_ || sent.live.size() != sent.controls.size())
        return false;
    const std::string& name = f.name();
    if (sent.version != f.version()) {
        json::object formDelta = propsDelta(sent.props, f.props());
        if (!formDelta.empty())
            ops.add(json::object{{"op", wire::op::formset}, {"form", name}, {"props", std::move(formDelta)}});
        sent.props = f.props();
        sent.version = f.version();
    }
    for (std::size_t i = 0; i < sent.live.size(); ++i) {
        const Control& c = *sent.live[i];
        auto& [n, cs] = sent.controls[i];
        const unsigned events = eventsOf(c);
        const bool propsChanged = c.version() != cs.version;
        if (!propsChanged && events == cs.events) continue;
        auto props = propsChanged ? std::make_shared<const json::object>(c.props()) : cs.props;
        controlChanges(name, n, *cs.props, cs.events, *props, events, propsChanged, ops);
        cs.props = std::move(props);
        cs.events = events;
        cs.version = c.version();
    }
    return true;
}

Session::FormSnap Session::snapshot(Form& f, const FormSnap* before) const {
    FormSnap snap;
    snap.props = f.props();
    snap.instance = f.instance_;
    snap.layout = f.layout_;
    snap.version = f.version();
    if (before) {
        snap.controls.reserve(before->controls.size());
        snap.live.reserve(before->controls.size());
    }
    // The controls of the snapshot before, looked up by name only when they are not in the same
    // place (a form redrawn with other controls).
    std::unordered_map<std::string_view, const ControlSnap*> byName;
    auto previous = [&](std::size_t at, const std::string& name) -> const ControlSnap* {
        if (!before) return nullptr;
        if (at < before->controls.size() && before->controls[at].first == name)
            return &before->controls[at].second;
        if (byName.empty())
            for (const auto& [n, c] : before->controls) byName.emplace(n, &c);
        auto it = byName.find(name);
        return it == byName.end() ? nullptr : it->second;
    };
    std::vector<const Control*> todo(f.children().rbegin(), f.children().rend());
    while (!todo.empty()) {
        const Control* c = todo.back();
        todo.pop_back();
        const Control* parent = c->parent();
        ControlSnap cs{c->kind(),   parent == &f ? std::string() : parent->name(),
                       nullptr,     eventsOf(*c),
                       c->serial(), c->version()};
        const ControlSnap* old = previous(snap.controls.size(), c->name());
        if (old && old->serial == cs.serial && old->version == cs.version)
            cs.props = old->props;
        else
            cs.props = std::make_shared<const json::object>(c->props());
        snap.controls.emplace_back(c->name(), std::move(cs));
        snap.live.push_back(c);
        if (auto p = c->picture()) snap.pictures.push_back(PictureSnap{c->name(), std::move(p)});
        for (auto it = c->children().rbegin(); it != c->children().rend(); ++it) todo.push_back(*it);
    }
    return snap;
}

void Session::diffForm(const std::string& name, const FormSnap& now, Ops& ops) {
    auto controlJson = [](const std::string& n, const ControlSnap& c) {
        json::object props = *c.props;
        // The browser sends only the events a control takes.
        if (c.events) props["events"] = eventNames(c.events);
        return json::object{{"name", n}, {"kind", c.kind}, {"parent", c.parent}, {"props", std::move(props)}};
    };
    auto pictureOf = [](const std::vector<PictureSnap>& pictures,
                        std::string_view box) -> const std::shared_ptr<const Picture>* {
        for (const auto& p : pictures)
            if (p.box == box) return &p.picture;
        return nullptr;
    };
    auto it = sent_.find(name);
    if (it == sent_.end()) {
        // The whole form: its controls in order, each box's picture right after the box, as the
        // picture wrote it.
        std::string text = R"({"op":")" + std::string(wire::op::form) + R"(","form":)" +
                           json::serialize(json::string(name)) + R"(,"props":)" + json::serialize(now.props) +
                           R"(,"controls":[)";
        ops.begin();
        bool first = true;
        auto comma = [&] {
            if (!first) text += ',';
            first = false;
        };
        for (const auto& [n, c] : now.controls) {
            comma();
            text += json::serialize(controlJson(n, c));
            const std::shared_ptr<const Picture>* shown = pictureOf(now.pictures, n);
            if (!shown || (*shown)->controls()->empty()) continue;
            comma();
            ops.text(std::exchange(text, std::string()));
            ops.text((*shown)->controls());
        }
        text += "]}";
        ops.text(text);
        return;
    }
    const FormSnap& old = it->second;
    json::object formDelta = propsDelta(old.props, now.props);
    if (!formDelta.empty())
        ops.add(json::object{{"op", wire::op::formset}, {"form", name}, {"props", std::move(formDelta)}});

    auto same = [](const ControlSnap* a, const ControlSnap* b) {
        return a->kind == b->kind && a->parent == b->parent;
    };
    auto changes = [&](const std::string& n, const ControlSnap& b, const ControlSnap& c) {
        controlChanges(name, n, *b.props, b.events, *c.props, c.events, b.props != c.props, ops);
    };
    std::map<std::string_view, const ControlSnap*> before, after;
    for (const auto& [n, c] : old.controls) before[n] = &c;
    for (const auto& [n, c] : now.controls) after[n] = &c;
    // The control kept in place, the browser's as it is.
    auto kept = [&](std::string_view n) {
        auto b = before.find(n), a = after.find(n);
        return b != before.end() && a != after.end() && same(b->second, a->second);
    };
    // A picture's buttons leave first, before controls of their own names may come.
    for (const auto& p : old.pictures)
        if (kept(p.box) && !pictureOf(now.pictures, p.box)) {
            auto [gone, count] = p.picture->removal();
            ops.addShared(std::move(gone), count);
        }

    // The common case: the same controls in the same places, only some of them changed.
    bool inPlace = old.controls.size() == now.controls.size();
    for (std::size_t i = 0; inPlace && i < now.controls.size(); ++i)
        inPlace = old.controls[i].first == now.controls[i].first &&
                  same(&old.controls[i].second, &now.controls[i].second);
    if (inPlace) {
        for (std::size_t i = 0; i < now.controls.size(); ++i)
            changes(now.controls[i].first, old.controls[i].second, now.controls[i].second);
    } else {
        for (const auto& [n, c] : old.controls)
            if (!kept(n)) ops.add(json::object{{"op", wire::op::remove}, {"form", name}, {"name", n}});
        std::map<std::string_view, std::string_view> lastChild;  // parent -> previous sibling so far
        for (const auto& [n, c] : now.controls) {
            auto b = before.find(n);
            std::string_view after_ = lastChild[c.parent];
            lastChild[c.parent] = n;
            if (!kept(n)) {
                json::object op = controlJson(n, c);
                op["op"] = wire::op::add;
                op["form"] = name;
                op["after"] = after_;
                ops.add(std::move(op));
            } else {
                changes(n, *b->second, c);
            }
        }
    }
    // The pictures shown now: from what the browser's box holds (nothing when it is new there).
    for (const auto& p : now.pictures) {
        const std::shared_ptr<const Picture>* had = kept(p.box) ? pictureOf(old.pictures, p.box) : nullptr;
        auto [step, count] = p.picture->from(had ? *had : nullptr);
        ops.addShared(std::move(step), count);
    }
}

Ops Session::difference() {
    Ops ops;
    std::set<std::string> shown;
    std::vector<std::string> stackNames;
    for (Form* f : stack_) {
        shown.insert(f->name());
        stackNames.push_back(f->name());
    }
    for (auto it = sent_.begin(); it != sent_.end();) {
        if (!shown.count(it->first)) {
            ops.add(json::object{{"op", wire::op::close}, {"form", it->first}});
            it = sent_.erase(it);
        } else {
            ++it;
        }
    }
    for (Form* f : stack_) {
        auto before = sent_.find(f->name());
        // The usual answer: the same controls as last sent, few of them changed.
        if (before != sent_.end() && refresh(*f, before->second, ops)) continue;
        FormSnap snap = snapshot(*f, before == sent_.end() ? nullptr : &before->second);
        diffForm(f->name(), snap, ops);
        sent_[f->name()] = std::move(snap);
    }
    if (stackNames != sentStack_) {
        json::array names;
        for (auto& n : stackNames) names.push_back(json::string(n));
        ops.add(json::object{{"op", wire::op::stack}, {"forms", std::move(names)}});
        sentStack_ = stackNames;
    }
    for (auto& op : outbox_) ops.add(op.as_object());
    outbox_.clear();
    return ops;
}

void Session::flush(bool ended) {
    const bool toChannel = awaiting_.empty();
    if (toChannel) {
        std::lock_guard lock(mutex_);
        if (!pushed_ || !poller_) return;
    }
    Ops ops = difference();
    settledAt_ = activity_;
    if (ended) ops.add(json::object{{"op", wire::op::end}});
    {
        std::lock_guard lock(mutex_);
        pushed_ = false;  // whichever answer carries the difference, it is on its way
    }
    // Nothing changed after all: the channel stays held.
    if (toChannel && ops.empty()) return;
    Reply first{json::object{{"n", ++answers_}}, std::move(setCookies_), 200, std::move(ops)};
    setCookies_.clear();
    if (toChannel) {
        ReplyFn channel;
        {
            std::lock_guard lock(mutex_);
            // Kept until the browser says it has it: a poll that finds it gone gets it again.
            lastPush_ = first;
            lastPushNumber_ = answers_;
            channel = std::exchange(poller_, nullptr);
        }
        if (channel) channel(std::move(first));
        return;
    }
    auto replies = std::move(awaiting_);
    awaiting_.clear();
    replies.front()(std::move(first));
    for (std::size_t i = 1; i < replies.size(); ++i) replies[i](Reply{{}, {}, 200, Ops{}});
}

}  // namespace quorvel::ui
