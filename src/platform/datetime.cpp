/*
 * Reads the local clock, writes dates and times as zero-padded text, parses a time of day and
 * counts local minutes since 1970. The functions share no state; the minute count rests on the day
 * number computed by the helper at the top.
 */
#include "platform/datetime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace quorvel {

namespace {
std::int64_t diasCivis(int y, int m, int d) {
    // Days since 1970-01-01 of a proleptic Gregorian date.
    y -= m <= 2;
    // Division truncates toward zero, so 399 is taken off first to round negative years down: year
    // -1 falls in era -1 and yoe stays within 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The year is counted from March, which puts the leap day at its end: 1 March gives 0, 1
    // January gives (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the first two terms are 4 * 146097 + 135080 = 719468, so the result is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
}  // namespace

DateTime systemNow() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return DateTime{Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday},
                    TimeOfDay{tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms)}};
}

std::string isoDate(const Date& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year % 10000, d.month, d.day);
    return buf;
}

std::string brDate(const Date& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
    return buf;
}

std::string timeText(const TimeOfDay& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

bool parseTime(std::string_view text, TimeOfDay& out) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    int parts[3] = {0, 0, 0};
    int n = 0, digits = 0;
    for (char c : text) {
        if (c == ':') {
            if (digits == 0 || ++n > 2) return false;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 2) {
            parts[n] = parts[n] * 10 + (c - '0');
            ++digits;
        } else {
            return false;
        }
    }
    // The last part may not be empty and minutes are required: "9:30" gives 9, 30, 0, while "9"
    // and "9:" fail. `out` is written only on success.
    if (digits == 0 || n < 1) return false;
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
    out = TimeOfDay{parts[0], parts[1], parts[2], 0};
    return true;
}

std::int64_t minutosLocais(const DateTime& t) {
    // Seconds are dropped: 1970-01-02 01:30:59 gives 1440 + 60 + 30 = 1530.
    return diasCivis(t.date.year, t.date.month, t.date.day) * 1440 + t.time.hour * 60 + t.time.minute;
}

}  // namespace quorvel
