/*
 * Converts passwords between plain text, a cipher form and its hexadecimal spelling. Text is
 * decoded to code points, reversed and combined by XOR with a mask made of the key and the
 * position; reading back undoes the two steps in the opposite order. Each setter takes one form
 * and derives the other two, so the remembered forms belong together under the current key.
 */
#include "session/cipher.h"

#include <algorithm>

#include "platform/charset.h"

namespace quorvel {
namespace {
std::u32string decode(std::string_view s) {
    std::u32string out;
    // nextCodePoint moves i forward itself, hence no increment in the loop.
    for (std::size_t i = 0; i < s.size();) out += charset::nextCodePoint(s, i);
    return out;
}
std::string encode(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) charset::appendUtf8(out, c);
    return out;
}
int hexDigit(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}
}  // namespace

// The remembered forms were made with the former key, so they are cleared.
void TCriptografa::setKey(std::string key) {
    key_ = std::move(key);
    text_.clear();
    bin_.clear();
    hex_.clear();
}

std::u32string TCriptografa::xorWithKey(std::u32string s) const {
    std::u32string key = decode(key_);
    if (key.empty()) return s;  // a key is never empty in use; without one the text passes unchanged
    const std::size_t L = key.size();
    for (std::size_t i = 1; i <= s.size(); ++i) {
        char32_t k = key[i % L];  // the key character at position (i mod L) + 1, counted from 1
        // With key "AB" and i = 1, k is 'B' (66) and the mask is 67, so 'a' (97) becomes 34;
        // applying 67 again gives 97 back. The mask stays below 256, which leaves the higher bits
        // of a code untouched.
        s[i - 1] ^= static_cast<char32_t>((k + i) % 256);
    }
    return s;
}

std::string TCriptografa::TextToCriptoBin(std::string_view AText) const {
    std::u32string s = decode(AText);
    std::reverse(s.begin(), s.end());
    return encode(xorWithKey(std::move(s)));
}

std::string TCriptografa::CriptoBinToText(std::string_view AText) const {
    // The mask depends on the position, so it must come off before the order is turned back.
    std::u32string s = xorWithKey(decode(AText));
    std::reverse(s.begin(), s.end());
    return encode(s);
}

std::string TCriptografa::TextToCriptoHex(std::string_view AText) const {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (char32_t c : decode(TextToCriptoBin(AText))) {
        // High digit first: code 47 is written as "2F".
        out += digits[(c >> 4) & 15];
        out += digits[c & 15];
    }
    return out;
}

std::string TCriptografa::CriptoHexToText(std::string_view AText) const {
    std::u32string hex = decode(AText);
    std::u32string bytes;
    // Works on pairs, so a last digit without a partner is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        int v = 16 * hexDigit(hex[i]) + hexDigit(hex[i + 1]);
        // The double remainder keeps the value within 0 to 255 even when hexDigit answered -1:
        // "GG" gives -17, which becomes 239.
        bytes += static_cast<char32_t>(((v % 256) + 256) % 256);
    }
    return CriptoBinToText(encode(bytes));
}

void TCriptografa::setText(std::string_view t) {
    text_ = std::string(t);
    bin_ = TextToCriptoBin(t);
    hex_ = TextToCriptoHex(t);
}

void TCriptografa::setCriptoBin(std::string_view b) {
    bin_ = std::string(b);
    text_ = CriptoBinToText(b);
    hex_ = TextToCriptoHex(text_);
}

void TCriptografa::setCriptoHex(std::string_view h) {
    hex_ = std::string(h);
    text_ = CriptoHexToText(h);
    bin_ = TextToCriptoBin(text_);
}

}  // namespace quorvel
