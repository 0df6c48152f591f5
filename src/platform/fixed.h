#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// Amounts and quantities: a whole number of ten-thousandths. Money is never a double here.
class Fixed {
  public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Fixed() = default;
    static constexpr Fixed fromRaw(std::int64_t raw) {
        Fixed f;
        f.raw_ = raw;
        return f;
    }
    static constexpr Fixed fromInt(std::int64_t v) { return fromRaw(v * kScale); }
    // Rounds to the nearest ten-thousandth, halves away from zero.
    static Fixed fromDouble(double v);
    // Reads "12", "-3", "2,5" or "2.5" with the given decimal separator, no grouping; blanks
    // around are allowed. Digits beyond the fourth decimal are rounded.
    static std::optional<Fixed> parse(std::string_view text, char decimalSeparator = '.');

    constexpr std::int64_t raw() const { return raw_; }
    double toDouble() const { return static_cast<double>(raw_) / kScale; }

    // Shortest decimal text with a point and no grouping: 12.5, 3, 0.5, -1.25.
    std::string toDecimalText() const;

    Fixed operator+(Fixed o) const { return fromRaw(raw_ + o.raw_); }
    Fixed operator-(Fixed o) const { return fromRaw(raw_ - o.raw_); }
    Fixed& operator+=(Fixed o) {
        raw_ += o.raw_;
        return *this;
    }
    // Product rounded to four decimals, halves away from zero.
    Fixed operator*(Fixed o) const;
    // Quotient rounded to four decimals; dividing by zero gives zero.
    Fixed operator/(std::int64_t divisor) const;
    auto operator<=>(const Fixed&) const = default;

  private:
    std::int64_t raw_ = 0;
};

}  // namespace quorvel
