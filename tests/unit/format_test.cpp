// Brazilian number and date formats, fixed-point arithmetic, database values as text.
#include <gtest/gtest.h>

#include "platform/datetime.h"
#include "platform/db/script.h"
#include "platform/db/value.h"
#include "platform/fixed.h"
#include "platform/format.h"

using namespace quorvel;

// Halves round away from zero: 0.005 prints as 0,01. A negative amount that rounds to zero loses
// its sign, so -0.001 is "0,00" and not "-0,00".
TEST(Format, BrazilianNumbers) {
    struct Case {
        double v;
        int decimals;
        const char* want;
    } cases[] = {
        {1234.5, 2, "1.234,50"}, {10, 2, "10,00"},
        {0, 2, "0,00"},          {1000, 3, "1.000,000"},
        {2, 3, "2,000"},         {-1234.5, 2, "-1.234,50"},
        {0.005, 2, "0,01"},      {1234567.891, 2, "1.234.567,89"},
        {-0.001, 2, "0,00"},     {12.3456, 4, "12,3456"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatBr(Fixed::fromDouble(c.v), c.decimals), c.want) << c.v;
    // The last argument turns the thousands dots off; the short form drops trailing zeros and, for
    // whole numbers, the comma too.
    EXPECT_EQ(formatBr(Fixed::fromDouble(1234.5), 2, false), "1234,50");
    EXPECT_EQ(formatBrShort(Fixed::fromDouble(2.5)), "2,5");
    EXPECT_EQ(formatBrShort(Fixed::fromInt(3)), "3");
}

TEST(Format, FixedPointReadingAndArithmetic) {
    // raw() is the value times 10000, so 2,5 is held as 25000.
    EXPECT_EQ(Fixed::parse("2,5", ',')->raw(), 25000);
    EXPECT_EQ(Fixed::parse(" 12 ", ',')->raw(), 120000);
    EXPECT_EQ(Fixed::parse("0,12345", ',')->raw(), 1235);  // rounded to four decimals
    EXPECT_EQ(Fixed::parse("-1.5", '.')->raw(), -15000);
    for (const char* bad : {"", "abc", "1,2,3", "1.5x", ",", "-"})
        EXPECT_FALSE(Fixed::parse(bad, ',')) << bad;
    // Too many digits for the stored integer gives no value rather than a wrapped number.
    EXPECT_FALSE(Fixed::parse("99999999999999999999", ','));
    // 12,50 x 2,5 = 31,25; 0,3333 x 3 = 0,9999: products are rounded to four decimals.
    EXPECT_EQ((Fixed::fromDouble(12.5) * Fixed::fromDouble(2.5)).toDecimalText(), "31.25");
    // The fifth decimal is already gone when the double becomes a Fixed, so the product starts
    // from 0.3334.
    EXPECT_EQ((Fixed::fromDouble(0.33335) * Fixed::fromInt(1)).toDecimalText(), "0.3334");
    EXPECT_EQ((Fixed::fromInt(60) / 4).toDecimalText(), "15");
    EXPECT_EQ((Fixed::fromInt(10) / 3).toDecimalText(), "3.3333");
    // Division by zero yields zero and does not throw; callers that must tell the two apart have
    // to check the divisor first.
    EXPECT_EQ((Fixed::fromInt(10) / 0).raw(), 0);
}

TEST(Format, IntegersAndTexts) {
    EXPECT_EQ(parseInteger(" 42 "), 42);
    EXPECT_EQ(parseInteger("-7"), -7);
    // parseInteger reports bad text or overflow as an empty result, whereas toInteger throws.
    for (const char* bad : {"", " ", "4 2", "12a", "1.0", "99999999999999999999"})
        EXPECT_FALSE(parseInteger(bad)) << bad;
    EXPECT_THROW(toInteger("abc"), ConvertError);
    EXPECT_EQ(upper("ação"), "AÇÃO");
    EXPECT_EQ(lower("AÇÃO"), "ação");
    // Lengths and positions count characters, not bytes; ç and ã take two bytes each in UTF-8 and
    // must not be split. midChars counts from 1, so position 3 of "abcdef" is c.
    EXPECT_EQ(leftChars("ação", 2), "aç");
    EXPECT_EQ(rightChars("ação", 2), "ão");
    EXPECT_EQ(midChars("abcdef", 3, 2), "cd");
    EXPECT_EQ(padRight("ã", 3), "ã  ");
    // The byte FF cannot occur in UTF-8 and is replaced by the three bytes of U+FFFD; its
    // neighbours stay.
    EXPECT_EQ(sanitizeUtf8("ok\xff!"), "ok\xEF\xBF\xBD!");
}

TEST(Format, DatesAndTimes) {
    EXPECT_EQ(isoDate(Date{2024, 3, 5}), "2024-03-05");
    EXPECT_EQ(brDate(Date{2024, 3, 5}), "05/03/2024");
    EXPECT_EQ(timeText(TimeOfDay{9, 5, 7, 0}), "09:05:07");
    TimeOfDay t;
    EXPECT_TRUE(parseTime("23:50:00", t));
    // 23:50 is 85,800 seconds, or 85,800,000 milliseconds.
    EXPECT_EQ(t.msSinceMidnight(), (23 * 3600 + 50 * 60) * 1000L);
    EXPECT_TRUE(parseTime(" 7:05 ", t));
    EXPECT_FALSE(parseTime("25:00", t));
    EXPECT_FALSE(parseTime("ab:cd", t));
}

TEST(Format, DatabaseValuesAsTheBackOfficeShowsThem) {
    using db::Value;
    // A null value reads as an empty text and as 0, without an exception; a text that is no number
    // does throw.
    EXPECT_EQ(Value().asString(), "");
    EXPECT_EQ(Value().asInteger(), 0);
    EXPECT_EQ(Value(Fixed::fromDouble(2.5)).asString(), "2,5");
    EXPECT_EQ(Value(std::int64_t{105}).asString(), "105");
    EXPECT_EQ(Value(Date{2024, 3, 5}).asString(), "05/03/2024");
    EXPECT_EQ(Value(TimeOfDay{14, 30, 0, 0}).asString(), "14:30:00");
    EXPECT_EQ(Value(std::string("12")).asInteger(), 12);
    EXPECT_THROW(Value(std::string("x")).asInteger(), ConvertError);
    EXPECT_EQ(Value(std::string("1,5")).asFixed().raw(), 15000);
}

TEST(Format, ScriptsSplitOnSemicolonsOutsideQuotesAndComments) {
    auto parts = db::splitScript(
        "create table a (x varchar(5)); -- note; here\n"
        "insert into a values ('x;y'); /* c; */ insert into a values ('it''s');\nCOMMIT;\n");
    // Four statements go in and three come out: the COMMIT is not returned. The semicolons in the
    // two comments and inside 'x;y' split nothing, and the doubled quote in 'it''s' does not end
    // its text.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[1], "insert into a values ('x;y')");
    EXPECT_EQ(parts[2], "insert into a values ('it''s')");
}
