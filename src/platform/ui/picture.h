#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/json.h"
#include "platform/ui/control.h"

namespace quorvel::ui {

// The run-time buttons of a container as one session drew them, for the sessions that would draw
// the same: they take them over instead of drawing them again. Immutable once taken; safe to share
// between session threads.
class Picture {
  public:
    // What `box` holds now; null when it holds anything but buttons without children that take a
    // tap (nothing else can be made again from its properties alone).
    static std::shared_ptr<const Picture> of(const Control& box);

    // Makes `box`'s run-time children the buttons of this picture. When `box` holds `before` (as
    // drawn, taken or given to it last), only the buttons that differ change, worked out once for
    // every session that makes the same step; otherwise they are made anew, each tap calling `tap`
    // with the button's name (never the button: a later step may free it).
    void applyTo(Control& box, const std::shared_ptr<const Picture>& before,
                 const std::function<void(const std::string&)>& tap) const;

    std::size_t size() const { return tiles_.size(); }

  private:
    struct Tile {
        std::string name;
        json::object props;
    };
    using Changes = std::vector<std::size_t>;
    // The places whose button differs from `before`'s; null when the buttons are not the same ones
    // in the same places.
    std::shared_ptr<const Changes> changesFrom(const std::shared_ptr<const Picture>& before) const;
    void remake(Control& box, const std::function<void(const std::string&)>& tap) const;

    std::vector<Tile> tiles_;
    mutable std::mutex mutex_;
    // The steps worked out so far, the latest last (a few: the sessions come from one or two
    // pictures before).
    mutable std::vector<std::pair<std::weak_ptr<const Picture>, std::shared_ptr<const Changes>>> steps_;
};

}  // namespace quorvel::ui
