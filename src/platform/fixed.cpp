/*
 * Does decimal arithmetic on whole ten-thousandths, and converts to and from text. Products and
 * quotients share one rounding division on 128-bit numbers, while parsing builds the raw number
 * digit by digit and puts the sign on last.
 */
#include "platform/fixed.h"

#include <cmath>

#include "platform/format.h"
#include "platform/int128.h"

namespace quorvel {
namespace {
// The remainder has the sign of `num`, hence the two tests: -5 / 2 gives q = -2 and r = -1, which
// rounds to -3.
std::int64_t roundedDiv(Int128 num, Int128 den) {
    if (den < 0) num = -num, den = -den;
    Int128 q = num / den, r = num % den;
    if (r * 2 >= den)
        ++q;
    else if (r * 2 <= -den)
        --q;
    return static_cast<std::int64_t>(q);
}
}  // namespace

Fixed Fixed::fromDouble(double v) {
    return fromRaw(static_cast<std::int64_t>(std::llround(v * kScale)));
}

std::optional<Fixed> Fixed::parse(std::string_view text, char sep) {
    const bool negative = stripBlanksAndSign(text);
    if (text.empty()) return std::nullopt;
    Int128 whole = 0;
    Int128 frac = 0, fracScale = 1;
    bool seenSep = false, seenDigit = false;
    int extraDigit = -1;  // first digit past the fourth decimal, for rounding
    for (char c : text) {
        if (c == sep && !seenSep) {
            seenSep = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        seenDigit = true;
        int d = c - '0';
        if (!seenSep) {
            whole = whole * 10 + d;
            // Checked at each digit, so that a long run of digits cannot overflow the accumulator.
            if (whole > static_cast<Int128>(INT64_MAX / kScale)) return std::nullopt;
        } else if (fracScale < kScale) {
            frac = frac * 10 + d;
            fracScale *= 10;
        } else if (extraDigit < 0) {
            extraDigit = d;
        }
    }
    if (!seenDigit) return std::nullopt;
    // "2,5" leaves frac = 5 and fracScale = 10, so 5 * 1000 is added to 20000.
    Int128 raw = whole * kScale + frac * (kScale / fracScale);
    // Only the fifth decimal decides: 1.23456 becomes 12346, and -1.23456 becomes -12346 as the
    // sign comes after.
    if (extraDigit >= 5) ++raw;
    return fromRaw(static_cast<std::int64_t>(negative ? -raw : raw));
}

std::string Fixed::toDecimalText() const {
    std::int64_t a = raw_ < 0 ? -raw_ : raw_;
    std::string s = std::to_string(a / kScale);
    std::int64_t frac = a % kScale;
    if (frac != 0) {
        std::string f = std::to_string(frac);
        // The leading zeros count: a raw 50 becomes "0050", then 0.005.
        f.insert(0, 4 - f.size(), '0');
        while (f.back() == '0') f.pop_back();
        s += '.' + f;
    }
    return raw_ < 0 ? '-' + s : s;
}

Fixed Fixed::operator*(Fixed o) const {
    // The raw product carries the scale twice, so one is divided out: 25000 * 5000 / 10000 =
    // 12500, which is 2.5 * 0.5 = 1.25.
    return fromRaw(roundedDiv(static_cast<Int128>(raw_) * o.raw_, kScale));
}

Fixed Fixed::operator/(std::int64_t divisor) const {
    if (divisor == 0) return Fixed{};
    return fromRaw(roundedDiv(raw_, divisor));
}

}  // namespace quorvel
