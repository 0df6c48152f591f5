#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/ui/ops.h"

namespace quorvel::ui {

// One event from the browser: a tap, a change, a timer tick, a page event of a URL frame, the
// answer to a question. Every field comes from outside and is checked before anything runs.
struct Event {
    std::int64_t seq = 0;  // the browser numbers its events; a repeat of the last one is not run again
    std::string form;
    std::string control;
    std::string name;     // one of wire::ev (platform/ui/protocol.h)
    json::object params;  // event parameters (item index, ajax name and arguments, answer, size)
    json::object values;  // current texts of the inputs of the form, typed since the last event
};

// The answer to one HTTP request: the operations for the browser and the cookies to set.
struct Reply {
    json::object body;                    // what it says besides the operations
    std::vector<std::string> setCookies;  // complete Set-Cookie header values
    int status = 200;                     // 503: the session is busy, ask again
    std::optional<Ops> ops;               // its "ops", when it has them
};
// The body of `r` as it goes to the browser.
std::string serialize(const Reply& r);
using ReplyFn = std::function<void(Reply)>;

}  // namespace quorvel::ui
