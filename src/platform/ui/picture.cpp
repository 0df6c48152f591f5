#include "platform/ui/picture.h"

#include "platform/ui/controls.h"

namespace quorvel::ui {
namespace {
constexpr std::size_t kStepsKept = 4;
}  // namespace

std::shared_ptr<const Picture> Picture::of(const Control& box) {
    auto p = std::make_shared<Picture>();
    p->tiles_.reserve(box.children().size());
    for (const Control* c : box.children()) {
        const auto* b = dynamic_cast<const Button*>(c);
        if (!b || b->kind() != "button" || !b->children().empty() || !b->takesEvent(wire::ev::click))
            return nullptr;
        p->tiles_.push_back(Tile{b->name(), b->props()});
    }
    return p;
}

std::shared_ptr<const Picture::Changes> Picture::changesFrom(
    const std::shared_ptr<const Picture>& before) const {
    if (!before) return nullptr;
    std::lock_guard lock(mutex_);
    for (const auto& [from, changes] : steps_)
        if (!from.owner_before(before) && !before.owner_before(from)) return changes;
    std::shared_ptr<Changes> changes;
    if (before->tiles_.size() == tiles_.size()) {
        changes = std::make_shared<Changes>();
        for (std::size_t i = 0; i < tiles_.size() && changes; ++i) {
            if (before->tiles_[i].name != tiles_[i].name)
                changes.reset();
            else if (before->tiles_[i].props != tiles_[i].props)
                changes->push_back(i);
        }
    }
    if (steps_.size() >= kStepsKept) steps_.erase(steps_.begin());
    steps_.emplace_back(before, changes);
    return changes;
}

void Picture::applyTo(Control& box, const std::shared_ptr<const Picture>& before,
                      const std::function<void(const std::string&)>& tap) const {
    if (before.get() == this) return;
    const auto changes = changesFrom(before);
    if (!changes || box.children().size() != tiles_.size()) return remake(box, tap);
    for (std::size_t i : *changes) {
        Control* c = box.children()[i];
        if (c->name() != tiles_[i].name) return remake(box, tap);
        c->assignProps(tiles_[i].props);
    }
}

void Picture::remake(Control& box, const std::function<void(const std::string&)>& tap) const {
    box.freeOwnedChildren();
    for (const Tile& t : tiles_) {
        auto& b = box.add<Button>(t.name);
        b.assignProps(t.props);
        b.onClick = [tap, name = t.name] { tap(name); };
    }
}

}  // namespace quorvel::ui
