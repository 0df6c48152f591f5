#pragma once
// The operations of one answer, as the JSON text that goes to the browser: those of the session's
// own, serialized as they are made, and pieces that many sessions send alike (the difference of
// a map drawn once for every phone that shows it), shared instead of copied.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/json.h"

namespace quorvel::ui {

class Ops {
  public:
    using Shared = std::shared_ptr<const std::string>;

    // One operation of this answer's own.
    void add(const json::object& op);
    // `count` operations serialized elsewhere and separated by commas; nothing when `count` is 0.
    void addShared(Shared ops, std::size_t count);
    // One operation written in pieces (a form whose controls include shared ones): begin() it,
    // then give its text in order.
    void begin();
    void text(std::string_view own);
    void text(Shared shared);

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Appends the JSON array of the operations.
    void writeTo(std::string& out) const;

  private:
    std::vector<Shared> pieces_;  // the text so far, up to `open_`
    std::string open_;            // own text not yet closed by a shared piece
    std::size_t count_ = 0;
};

// What changed of a control's properties from `before` to `after`: the changed and new ones, and
// the removed ones as null.
json::object propsDelta(const json::object& before, const json::object& after);

}  // namespace quorvel::ui
