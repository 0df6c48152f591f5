#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/json.h"
#include "platform/ui/ops.h"

namespace quorvel::ui {

class Control;

// The run-time buttons of a container as one session drew them, for every session that would
// draw the same: they show it (Control::showPicture) instead of making buttons of their own, so
// that a map of 500 tables is held once however many phones show it, and what their browsers must
// be sent of it is written once too. Immutable once taken; safe to share between session threads.
class Picture {
  public:
    // What `box` holds now; null when it holds anything but buttons without children that take a
    // tap (nothing else can be shown from its properties alone).
    static std::shared_ptr<const Picture> of(const Control& box);

    std::size_t size() const { return tiles_.size(); }
    const std::string& form() const { return form_; }
    const std::string& box() const { return box_; }
    // The same buttons with the same properties, in the same box.
    bool sameAs(const Picture& other) const;
    // The properties of the button `name`; null when there is none.
    const json::object* tile(std::string_view name) const;

    // What a browser is sent of this picture, serialized once for all the sessions that send it:
    // its buttons as the controls of a "form" operation (comma-separated, none when empty);
    const Ops::Shared& controls() const;
    // and the operations that take a browser whose box shows `before` (null: nothing, the box just
    // made) to this picture, with their count: the changed properties of the buttons when both
    // have the same buttons in the same places, else `before`'s removed and these added.
    std::pair<Ops::Shared, std::size_t> from(const std::shared_ptr<const Picture>& before) const;
    // The operations that take its buttons out of a browser's box, with their count.
    std::pair<Ops::Shared, std::size_t> removal() const;

  private:
    struct Tile {
        std::string name;
        json::object props;  // with the events it takes, as the browser gets them
    };
    using Step = std::pair<Ops::Shared, std::size_t>;
    Step changesFrom(const Picture& before) const;
    Step adds() const;

    std::string form_, box_;
    std::vector<Tile> tiles_;
    std::unordered_map<std::string_view, std::size_t> byName_;  // views of tiles_' names
    // Each written once, when first asked for, from the tiles alone (so no lock is held meanwhile
    // that another picture's step could wait on).
    mutable std::once_flag controlsOnce_, addsOnce_, removesOnce_;
    mutable Ops::Shared controls_;
    mutable Step adds_, removes_;
    mutable std::mutex mutex_;  // of steps_, held while one is worked out
    // The steps worked out so far, the latest last (a few: the sessions come from one or two
    // pictures before).
    mutable std::vector<std::pair<std::weak_ptr<const Picture>, Step>> steps_;
};

}  // namespace quorvel::ui
