/*
 * Converts one fetched field, held as a variant, into the type the caller asks for. The text,
 * integer and decimal readers visit the variant with one lambda per stored type, while the date
 * and time readers probe for the types they accept. asString handles every stored type, so the
 * other readers use it for their error messages, and asInteger also uses it as a fallback.
 * asDouble goes through asFixed and shares its rules.
 */
#include "platform/db/value.h"

#include <cmath>
#include <cstdio>

#include "platform/format.h"

namespace quorvel::db {
namespace {
// Merges several lambdas into one callable, so std::visit picks the branch by ordinary overload
// resolution. A lambda taking const auto& serves the stored types that no other lambda names.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

std::string doubleText(double d) {
    // The general short form: up to 15 significant digits, decimal comma.
    char buf[64];
    // Fifteen digits hide binary noise: 0.1 + 0.2 comes out as 0,3 and not as 0,30000000000000004.
    std::snprintf(buf, sizeof buf, "%.15g", d);
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}
}  // namespace

std::string Value::asString() const {
    return std::visit(
        Overload{[](const Null&) { return std::string(); }, [](const std::string& s) { return s; },
                 [](std::int64_t i) { return std::to_string(i); }, [](Fixed f) { return formatBrShort(f); },
                 [](double d) { return doubleText(d); }, [](const Date& d) { return brDate(d); },
                 [](const TimeOfDay& t) { return timeText(t); },
                 [](const DateTime& t) { return brDate(t.date) + " " + timeText(t.time); },
                 [](bool b) { return std::string(b ? "True" : "False"); }},
        v_);
}

// Decimals are cut toward zero: a Fixed with raw value -25000 (-2,5) gives -2. Dates, times and
// booleans go through their text, which toInteger refuses.
std::int64_t Value::asInteger() const {
    return std::visit(
        Overload{[](const Null&) -> std::int64_t { return 0; },
                 [](const std::string& s) -> std::int64_t { return toInteger(s); },
                 [](std::int64_t i) { return i; },
                 [](Fixed f) -> std::int64_t { return f.raw() / Fixed::kScale; },
                 [](double d) -> std::int64_t { return static_cast<std::int64_t>(std::trunc(d)); },
                 [this](const auto&) -> std::int64_t { return toInteger(asString()); }},
        v_);
}

Fixed Value::asFixed() const {
    return std::visit(
        Overload{[](const Null&) { return Fixed{}; },
                 [](const std::string& s) {
                     // The comma is tried first, then the point, so "2,5" and "2.5" both give raw
                     // 25000. A grouped "1.234,50" fails both ways, because each pass accepts a
                     // single kind of separator, and ends in ConvertError.
                     auto f = Fixed::parse(s, ',');
                     if (!f) f = Fixed::parse(s, '.');
                     if (!f) throw ConvertError("'" + s + "' is not a valid floating point value");
                     return *f;
                 },
                 [](std::int64_t i) { return Fixed::fromInt(i); }, [](Fixed f) { return f; },
                 [](double d) { return Fixed::fromDouble(d); },
                 [this](const auto&) -> Fixed {
                     throw ConvertError("'" + asString() + "' is not a valid floating point value");
                 }},
        v_);
}

// The detour through Fixed limits the result to four decimals: a stored 0.00001 reads as 0.
double Value::asDouble() const {
    return asFixed().toDouble();
}

// Text is not parsed here, even when it looks like a date: it raises ConvertError. Null gives a
// default Date.
Date Value::asDate() const {
    if (auto d = std::get_if<Date>(&v_)) return *d;
    if (auto t = std::get_if<DateTime>(&v_)) return t->date;
    if (isNull()) return Date{};
    throw ConvertError("'" + asString() + "' is not a valid date");
}

TimeOfDay Value::asTime() const {
    if (auto t = std::get_if<TimeOfDay>(&v_)) return *t;
    if (auto t = std::get_if<DateTime>(&v_)) return t->time;
    if (isNull()) return TimeOfDay{};
    TimeOfDay out;
    // Unlike asDate, this reader accepts text, provided parseTime can read it.
    if (auto s = std::get_if<std::string>(&v_); s && parseTime(*s, out)) return out;
    throw ConvertError("'" + asString() + "' is not a valid time");
}

}  // namespace quorvel::db
