#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace quorvel {

struct Date {
    int year = 0, month = 0, day = 0;
    bool operator==(const Date&) const = default;
    bool valid() const { return year > 0 && month >= 1 && month <= 12 && day >= 1 && day <= 31; }
};

struct TimeOfDay {
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    bool operator==(const TimeOfDay&) const = default;
    long msSinceMidnight() const { return ((hour * 60L + minute) * 60L + second) * 1000L + millisecond; }
};

struct DateTime {
    Date date;
    TimeOfDay time;
};

// The server clock. A test can hand the server another one.
using Clock = std::function<DateTime()>;
DateTime systemNow();

// 'YYYY-MM-DD' without quotes, for SQL.
std::string isoDate(const Date& d);
// dd/mm/yyyy, the Brazilian short date.
std::string brDate(const Date& d);
// hh:mm:ss, 24-hour.
std::string timeText(const TimeOfDay& t);
// A local date and time as a count of minutes since 1970-01-01 00:00 (proleptic Gregorian), for
// comparing and adding hours.
std::int64_t minutosLocais(const DateTime& t);
// Reads hh:mm or hh:mm:ss (blanks around allowed); false when it is not a time of day.
bool parseTime(std::string_view text, TimeOfDay& out);

}  // namespace quorvel
