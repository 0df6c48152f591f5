#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/fixed.h"

namespace quorvel {

// Brazilian number format of our own, independent of the machine's locales:
// formatBr(1234.5, 2) is "1.234,50"; without grouping "1234,50".
std::string formatBr(Fixed value, int decimals, bool grouping = true);
// Shortest form with a decimal comma and no grouping: 3, 1,5, 0,5.
std::string formatBrShort(Fixed value);

// Whole number of a text, as the back-office tools read it: blanks around are allowed, a sign,
// digits only. Empty when it is not one or does not fit.
std::optional<std::int64_t> parseInteger(std::string_view text);
// Takes the blanks and tabs around `text` and then a leading sign off it, as the number parsers
// read them; true when the sign was a minus.
bool stripBlanksAndSign(std::string_view& text);

// parseInteger or ConvertError "'x' is not a valid integer value".
std::int64_t toInteger(std::string_view text);

std::string trim(std::string_view s);
std::string upper(std::string_view s);  // ASCII and Latin-1 letters in UTF-8
std::string lower(std::string_view s);
// The first n characters (UTF-8 code points) of s.
std::string leftChars(std::string_view s, std::size_t n);
// The last n characters of s.
std::string rightChars(std::string_view s, std::size_t n);
// Characters from position `from` (1-based), at most n.
std::string midChars(std::string_view s, std::size_t from, std::size_t n);
std::size_t charCount(std::string_view s);
// s padded with blanks on the right to n characters (never cut).
std::string padRight(std::string_view s, std::size_t n);
// Replaces invalid UTF-8 sequences by U+FFFD, so that any bytes can travel as JSON.
std::string sanitizeUtf8(std::string_view bytes);

}  // namespace quorvel
