/*
 * Turns numbers into Brazilian text and back, and handles UTF-8 text by characters instead of
 * bytes. The number parsers share one step that strips blanks and a sign. Left and right cuts both
 * go through the middle cut, which finds character starts by passing over continuation bytes.
 */
#include "platform/format.h"

#include "platform/int128.h"

namespace quorvel {

std::string formatBr(Fixed value, int decimals, bool grouping) {
    if (decimals < 0) decimals = 0;
    if (decimals > 4) decimals = 4;
    std::int64_t raw = value.raw();
    bool negative = raw < 0;
    // Widened before the negation, because the lowest 64-bit number has no positive counterpart in
    // 64 bits.
    Int128 a = negative ? -static_cast<Int128>(raw) : raw;
    std::int64_t unit = 1;
    for (int i = decimals; i < 4; ++i) unit *= 10;
    // For 2.345 with two decimals, unit is 100 and (23450 + 50) / 100 = 235, shown as 2,35.
    Int128 scaled = (a + unit / 2) / unit;  // halves away from zero
    std::int64_t fracScale = 1;
    for (int i = 0; i < decimals; ++i) fracScale *= 10;
    auto whole = static_cast<std::int64_t>(scaled / fracScale);
    auto frac = static_cast<std::int64_t>(scaled % fracScale);
    std::string w = std::to_string(whole);
    if (grouping) {
        // Goes from the right, so that an insertion does not shift the places still to come:
        // 1234567, 1234.567, 1.234.567.
        for (int i = static_cast<int>(w.size()) - 3; i > 0; i -= 3)
            w.insert(static_cast<std::size_t>(i), ".");
    }
    // A negative value that rounds to zero loses its sign: -0.001 with two decimals is 0,00.
    std::string out = (negative && scaled != 0) ? "-" + w : w;
    if (decimals > 0) {
        std::string f = std::to_string(frac);
        f.insert(0, static_cast<std::size_t>(decimals) - f.size(), '0');
        out += ',' + f;
    }
    return out;
}

std::string formatBrShort(Fixed value) {
    std::string s = value.toDecimalText();
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

// Shortens the caller's view in place and answers whether a minus was there. Just one sign is
// taken and blanks after it stay, so the parsers refuse "--5" and "- 5".
bool stripBlanksAndSign(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    return negative;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    const bool negative = stripBlanksAndSign(text);
    // The largest 64-bit number has 19 digits, and leading zeros count towards the limit too.
    if (text.empty() || text.size() > 19) return std::nullopt;
    Int128 v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    // The magnitude is checked before the sign goes on, so neither the cast nor the negation can
    // overflow.
    if (v > INT64_MAX) return std::nullopt;
    return negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
}

std::int64_t toInteger(std::string_view text) {
    if (auto v = parseInteger(text)) return *v;
    throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
}

// Takes off line ends as well, which stripBlanksAndSign leaves in place.
std::string trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

namespace {
// Changes bytes in place and keeps the length: É (C3 89) becomes é (C3 A9). Letters outside ASCII
// and the Latin-1 block pass unchanged.
std::string changeCase(std::string_view s, bool toUpper) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            if (toUpper && c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
            if (!toUpper && c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // Latin-1 letters: U+00E0..U+00FE are the lower-case forms of U+00C0..U+00DE.
            auto d = static_cast<unsigned char>(out[i + 1]);
            // B7 is the division sign and, below, 97 the multiplication sign: they sit among the
            // letters but have no case.
            if (toUpper && d >= 0xA0 && d <= 0xBE && d != 0xB7) out[i + 1] = static_cast<char>(d - 0x20);
            if (!toUpper && d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return out;
}
bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
}  // namespace

std::string upper(std::string_view s) {
    return changeCase(s, true);
}
std::string lower(std::string_view s) {
    return changeCase(s, false);
}

std::size_t charCount(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        if (!isContinuation(static_cast<unsigned char>(c))) ++n;
    return n;
}

// Characters count from 1. In "ação", from = 2 and n = 2 give bytes 1 to 4, "çã". A range that
// runs past the end is cut there, and one that starts past it is empty.
std::string midChars(std::string_view s, std::size_t from, std::size_t n) {
    if (from < 1) from = 1;
    std::size_t ch = 0, start = s.size(), end = s.size();
    // Runs one step past the last byte, so that the end of the text also counts as a boundary.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || !isContinuation(static_cast<unsigned char>(s[i]))) {
            ++ch;  // character number ch starts at byte i
            if (ch == from) start = i;
            if (ch == from + n) {
                end = i;
                break;
            }
        }
    }
    if (start >= s.size()) return {};
    return std::string(s.substr(start, end - start));
}

std::string leftChars(std::string_view s, std::size_t n) {
    return midChars(s, 1, n);
}

std::string rightChars(std::string_view s, std::size_t n) {
    std::size_t total = charCount(s);
    // Also keeps the unsigned subtraction below from wrapping round.
    if (n >= total) return std::string(s);
    return midChars(s, total - n + 1, n);
}

std::string padRight(std::string_view s, std::size_t n) {
    std::string out(s);
    std::size_t len = charCount(s);
    // Counts characters, so accented text lines up; a longer text is left whole, not cut.
    if (len < n) out.append(n - len, ' ');
    return out;
}

std::string sanitizeUtf8(std::string_view b) {
    std::string out;
    out.reserve(b.size());
    std::size_t i = 0;
    while (i < b.size()) {
        auto c = static_cast<unsigned char>(b[i]);
        // The lead byte's high bits give the length; 0 marks a byte that cannot start a character,
        // such as a stray continuation.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The length is checked first, so that the loop below never reads past the end.
        bool ok = len > 0 && i + len <= b.size();
        for (std::size_t k = 1; ok && k < len; ++k) ok = isContinuation(static_cast<unsigned char>(b[i + k]));
        if (ok && len == 2 && c < 0xC2) ok = false;  // overlong
        if (ok && len == 3) {
            auto d = static_cast<unsigned char>(b[i + 1]);
            if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0)) ok = false;  // overlong, surrogates
        }
        if (ok && len == 4) {
            auto d = static_cast<unsigned char>(b[i + 1]);
            // Below F0 90 the form is overlong; from F4 90 on it lies above U+10FFFF, the last
            // code point.
            if ((c == 0xF0 && d < 0x90) || c > 0xF4 || (c == 0xF4 && d >= 0x90)) ok = false;
        }
        if (ok) {
            out.append(b.substr(i, len));
            i += len;
        } else {
            // Writes U+FFFD and moves on by one byte only, so that a good character after a broken
            // one survives: E2 82 followed by "a" gives two marks and then "a".
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

}  // namespace quorvel
