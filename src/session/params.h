#pragma once
#include <string_view>

#include "platform/format.h"

namespace quorvel {

// The three ways operator flags are compared. Anything else, null included, is off.
// Upper-case match: "true", "True" and "TRUE" are on.
inline bool flagOn(std::string_view v) {
    return upper(v) == "TRUE";
}
// Trimmed upper-case match: " true " is on too.
inline bool flagOnTrimmed(std::string_view v) {
    return upper(trim(v)) == "TRUE";
}
// Exact match: only "true" in lower case.
inline bool flagExact(std::string_view v) {
    return v == "true";
}

}  // namespace quorvel
