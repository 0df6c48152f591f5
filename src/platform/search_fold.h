#pragma once
#include <string>
#include <string_view>

namespace quorvel {

// A UTF-8 text as a search compares it: upper case, accents dropped ("josé" and "JOSE" fold
// alike; "ç" is "C", "ß" is "SS"). Letters outside Latin-1 are kept as they are.
std::string foldForSearch(std::string_view utf8);

// Whether `haystack` holds `needle` once both are folded; an empty needle is in everything.
bool foldedContains(std::string_view haystack, std::string_view needle);

}  // namespace quorvel
