#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// A UTF-8 text as a search compares it: upper case, accents dropped ("josé" and "JOSE" fold
// alike; "ç" is "C", "ß" is "SS"). Letters outside Latin-1 are kept as they are.
std::string foldForSearch(std::string_view utf8);

// Whether `haystack` holds `needle` once both are folded; an empty needle is in everything.
bool foldedContains(std::string_view haystack, std::string_view needle);

// The words of a typed search, folded: the text split at blanks ("pão  de queijo" gives "PAO",
// "DE", "QUEIJO").
std::vector<std::string> foldedWords(std::string_view utf8);
// Whether `haystack` holds every one of `words` (as foldedWords gives them), anywhere and in any
// order: "coca 600" finds "COCA-COLA 600ML". No words are in everything.
bool holdsEveryWord(std::string_view haystack, const std::vector<std::string>& words);

}  // namespace quorvel
