#pragma once
#include <cstdint>
#include <string>
#include <variant>

#include "platform/datetime.h"
#include "platform/fixed.h"

namespace quorvel::db {

// One field of a fetched row. Null reads as the empty text, 0, or 0,0000.
class Value {
  public:
    struct Null {};
    using Storage =
        std::variant<Null, std::string, std::int64_t, Fixed, double, Date, TimeOfDay, DateTime, bool>;

    Value() = default;
    explicit Value(Storage s) : v_(std::move(s)) {}

    bool isNull() const { return std::holds_alternative<Null>(v_); }
    // As the back-office tools show it (Brazilian settings): 2,5; 05/03/2024; 14:30:00.
    std::string asString() const;
    // Whole number; a text that is not one raises ConvertError; decimals are cut off.
    std::int64_t asInteger() const;
    Fixed asFixed() const;
    double asDouble() const;
    Date asDate() const;
    TimeOfDay asTime() const;
    const Storage& storage() const { return v_; }

  private:
    Storage v_;
};

}  // namespace quorvel::db
