// Boost.JSON is compiled header-only, in this one translation unit.
#include <boost/json/src.hpp>

#include "platform/json.h"

namespace quorvel {
std::string jsonQuote(std::string_view text) {
    std::string out = json::serialize(json::string(text));
    // "</script" inside a literal could end an inline script element early.
    for (std::size_t p = 0; (p = out.find("</", p)) != std::string::npos; p += 3) out.replace(p, 2, "<\\/");
    return out;
}
}  // namespace quorvel
