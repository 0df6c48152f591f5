/*
 * Folds UTF-8 text to accent-free upper case and answers substring searches on the folded form.
 * Both sides of a comparison must be folded: foldedContains does that itself, while holdsEveryWord
 * folds only the haystack and takes its words as foldedWords returns them. A typed search can thus
 * be split once and tested against many texts. No state is kept between calls.
 */
#include "platform/search_fold.h"

#include "platform/charset.h"

namespace quorvel {
namespace {
// Base letters of U+00C0..U+00FF, upper case; 0 where the character is no letter of ours.
constexpr char kBase[64] = {
    'A', 'A', 'A', 'A', 'A', 'A', 0,   'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',  // C0-CF
    'D', 'N', 'O', 'O', 'O', 'O', 'O', 0,   'O', 'U', 'U', 'U', 'U', 'Y', 0,   0,    // D0-DF
    'A', 'A', 'A', 'A', 'A', 'A', 0,   'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',  // E0-EF
    'D', 'N', 'O', 'O', 'O', 'O', 'O', 0,   'O', 'U', 'U', 'U', 'U', 'Y', 0,   'Y',  // F0-FF
};

constexpr const char* kBlanks = " \t\r\n";
}  // namespace

std::string foldForSearch(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // Moves i past the character it reads; the loop has no step of its own.
        const char32_t cp = charset::nextCodePoint(utf8, i);
        if (cp < 0x80) {
            const char c = static_cast<char>(cp);
            out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        } else if (cp == 0xDF) {
            out += "SS";
        } else if (cp == 0xC6 || cp == 0xE6) {
            out += "AE";
        } else if (cp >= 0xC0 && cp <= 0xFF && kBase[cp - 0xC0] != 0) {
            // "ç" is U+00E7, so index 0x27 = 39, which holds 'C', as index 7 does for "Ç".
            // Characters with a 0 entry go to the branch below and stay unchanged.
            out += kBase[cp - 0xC0];
        } else {
            charset::appendUtf8(out, cp);
        }
    }
    return out;
}

bool foldedContains(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    return foldForSearch(haystack).find(foldForSearch(needle)) != std::string::npos;
}

std::vector<std::string> foldedWords(std::string_view utf8) {
    const std::string folded = foldForSearch(utf8);
    std::vector<std::string> out;
    std::size_t i = 0;
    while ((i = folded.find_first_not_of(kBlanks, i)) != std::string::npos) {
        const std::size_t end = folded.find_first_of(kBlanks, i);
        // For a last word that reaches the end of the text, end is npos; npos - i still exceeds
        // what is left, so substr takes the rest.
        out.push_back(folded.substr(i, end - i));
        if (end == std::string::npos) break;
        i = end;
    }
    return out;
}

bool holdsEveryWord(std::string_view haystack, const std::vector<std::string>& words) {
    if (words.empty()) return true;
    const std::string folded = foldForSearch(haystack);
    for (const std::string& w : words)
        if (folded.find(w) == std::string::npos) return false;
    return true;
}

}  // namespace quorvel
