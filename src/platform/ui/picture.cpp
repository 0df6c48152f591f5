/*
 * Turns the buttons of a box into a fixed list of names and properties, and that list into the
 * text browsers are sent. of() fills the list and its index; afterwards only the cached texts
 * change, the whole ones under their once_flags and the steps between two pictures under mutex_.
 * from() looks for a step it has kept and otherwise has changesFrom() work it out, which falls
 * back on removal() and adds() when the buttons differ.
 */
#include "platform/ui/picture.h"

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/protocol.h"

namespace quorvel::ui {
namespace {
constexpr std::size_t kStepsKept = 4;

// Operations joined by commas, with their count.
struct Writer {
    std::string text;
    std::size_t count = 0;
    void add(const json::object& op) {
        if (count++ > 0) text += ',';
        text += json::serialize(op);
    }
    std::pair<Ops::Shared, std::size_t> done() {
        return {std::make_shared<const std::string>(std::move(text)), count};
    }
};
}  // namespace

std::shared_ptr<const Picture> Picture::of(const Control& box) {
    auto p = std::make_shared<Picture>();
    p->form_ = box.form().name();
    p->box_ = box.name();
    p->tiles_.reserve(box.children().size());
    for (const Control* c : box.children()) {
        const auto* b = dynamic_cast<const Button*>(c);
        if (!b || b->kind() != "button" || !b->children().empty() || !b->takesEvent(wire::ev::click))
            return nullptr;
        json::object props = b->props();
        props["events"] = json::array{json::string(wire::ev::click)};
        p->tiles_.push_back(Tile{b->name(), std::move(props)});
    }
    // The keys are views of the names in tiles_, so the index waits until no more tiles are added:
    // a vector that grew would move the names and leave the keys dangling. Of two equal names the
    // first keeps the entry.
    p->byName_.reserve(p->tiles_.size());
    for (std::size_t i = 0; i < p->tiles_.size(); ++i) p->byName_.emplace(p->tiles_[i].name, i);
    return p;
}

bool Picture::sameAs(const Picture& other) const {
    if (form_ != other.form_ || box_ != other.box_ || tiles_.size() != other.tiles_.size()) return false;
    for (std::size_t i = 0; i < tiles_.size(); ++i)
        if (tiles_[i].name != other.tiles_[i].name || tiles_[i].props != other.tiles_[i].props) return false;
    return true;
}

const json::object* Picture::tile(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &tiles_[it->second].props;
}

const Ops::Shared& Picture::controls() const {
    std::call_once(controlsOnce_, [this] {
        Writer w;
        for (const Tile& t : tiles_)
            w.add(json::object{{"name", t.name}, {"kind", "button"}, {"parent", box_}, {"props", t.props}});
        controls_ = w.done().first;
    });
    return controls_;
}

Picture::Step Picture::adds() const {
    std::call_once(addsOnce_, [this] {
        Writer w;
        std::string_view after;  // the first goes in front of the box's children
        for (const Tile& t : tiles_) {
            // Each button names the one before it, so A, B, C go out with `after` empty, "A" and
            // "B" and keep their order.
            w.add(json::object{{"op", wire::op::add},
                               {"form", form_},
                               {"name", t.name},
                               {"kind", "button"},
                               {"parent", box_},
                               {"after", after},
                               {"props", t.props}});
            after = t.name;
        }
        adds_ = w.done();
    });
    return adds_;
}

std::pair<Ops::Shared, std::size_t> Picture::removal() const {
    std::call_once(removesOnce_, [this] {
        Writer w;
        for (const Tile& t : tiles_)
            w.add(json::object{{"op", wire::op::remove}, {"form", form_}, {"name", t.name}});
        removes_ = w.done();
    });
    return removes_;
}

Picture::Step Picture::changesFrom(const Picture& before) const {
    // The sizes are compared first, so the loop never reads past the end of before.tiles_.
    bool same = before.tiles_.size() == tiles_.size() && before.form_ == form_ && before.box_ == box_;
    for (std::size_t i = 0; same && i < tiles_.size(); ++i) same = before.tiles_[i].name == tiles_[i].name;
    if (!same) {
        // Another set of buttons: the box is emptied and filled again.
        auto [gone, removed] = before.removal();
        auto [made, added] = adds();
        auto text = std::make_shared<std::string>(*gone);
        // A comma only between two texts that both hold operations: 2 removed and 0 added must not
        // end in one.
        if (removed && added) *text += ',';
        *text += *made;
        return {std::move(text), removed + added};
    }
    Writer w;
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        // When no button differs the result is an empty text with count 0, which Ops::addShared
        // leaves out.
        if (before.tiles_[i].props == tiles_[i].props) continue;
        w.add(json::object{{"op", wire::op::set},
                           {"form", form_},
                           {"name", tiles_[i].name},
                           {"props", propsDelta(before.tiles_[i].props, tiles_[i].props)}});
    }
    return w.done();
}

std::pair<Ops::Shared, std::size_t> Picture::from(const std::shared_ptr<const Picture>& before) const {
    if (before.get() == this) return {nullptr, 0};
    if (!before) return adds();
    // The sessions that make the same step meanwhile wait for this one's.
    std::lock_guard lock(mutex_);
    // Neither ordered before the other means the same owner. The weak_ptr keeps its control block
    // after the picture is gone, so a new picture is never taken for a freed one, as could happen
    // with plain addresses.
    for (const auto& [source, step] : steps_)
        if (!source.owner_before(before) && !before.owner_before(source)) return step;
    Step step = changesFrom(*before);
    // The oldest step makes room, so a fifth pushes out the first; if that one is asked for again
    // it is worked out anew.
    if (steps_.size() >= kStepsKept) steps_.erase(steps_.begin());
    steps_.emplace_back(before, step);
    return step;
}

}  // namespace quorvel::ui
