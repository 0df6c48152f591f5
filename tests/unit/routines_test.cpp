// Shared routines, the password cipher and the operator flag comparisons.
#include <gtest/gtest.h>

#include "orders/params.h"
#include "orders/routines.h"
#include "platform/charset.h"
#include "platform/format.h"
#include "session/cipher.h"

using namespace quorvel;

// The end marker is searched for past the start marker: in "a:1:2" the same colon serves as both,
// and the result is "1" rather than empty. A missing start or end marker yields an empty string,
// so callers cannot tell that from an empty value.
TEST(Routines, TextBetweenMarkersCutsKeysOutOfListItems) {
    struct Case {
        const char* text;
        const char* start;
        const char* end;
        const char* want;
    } cases[] = {
        {R"(<p><span style="color: #3366ff;"> Cód: 123</span><br>)", " Cód: ", "</", "123"},
        {"<p>sem marcador</p>", " Cód: ", "</", ""},
        {" Cód: 77 sem fim", " Cód: ", "</", ""},  // end marker missing
        {"abc>#7 - Cód : 9<span>", ">#", " -", "7"},
        {"x[k]rest of it", "[k]", "  ", "rest of it"},  // blank end marker: the whole rest
        {"a:1:2", ":", ":", "1"},                       // first occurrence of each
    };
    for (const auto& c : cases) EXPECT_EQ(textoEntre(c.text, c.start, c.end), c.want) << c.text;
}

TEST(Routines, SqlTextsOfDatesNumbersAndQuotes) {
    EXPECT_EQ(dataSql(Date{2024, 3, 5}), "2024-03-05");
    // SQL numbers take a point and no padding zeros, whatever the locale of the screen;
    // textoQuantidade below goes the other way, from point to comma.
    EXPECT_EQ(decimalSql(Fixed::fromDouble(12.5)), "12.5");
    EXPECT_EQ(decimalSql(Fixed::fromInt(3)), "3");
    EXPECT_EQ(decimalSql(Fixed::fromDouble(0.1)), "0.1");
    EXPECT_EQ(decimalSql(Fixed::fromDouble(-1.25)), "-1.25");
    EXPECT_EQ(textoQuantidade("1.5"), "1,5");
    // Digits are joined across the letters between them, so "12" and "3" become one number.
    EXPECT_EQ(somenteNumeros("teste12a3"), "123");
    EXPECT_EQ(somenteNumeros("COCA 600"), "600");
    // The result includes the outer quotes, and the inner apostrophe is doubled so that it does
    // not end the SQL literal after the D.
    EXPECT_EQ(quoted("D'AGUA"), "'D''AGUA'");
    EXPECT_EQ(apostrofoParaAspas("it's 'x'"), "it\"s \"x\"");
    EXPECT_EQ(trocaCaracter("a.b.c", ".", ","), "a,b,c");
}

TEST(Routines, ScrambleIsItsOwnInverse) {
    for (const char* pw : {"demo", "Senha123", "çãé", "a—b€"}) {
        std::string s = embaralha(pw, 200);
        // This holds for the text as a whole, not for each character: with 200, 'd' (100) maps to
        // itself, so "demo" changes only from its second letter on, and a text of only 'd' would
        // fail here.
        EXPECT_NE(s, pw);
        EXPECT_EQ(embaralha(s, 200), pw);
    }
    // (c - b) mod 256 on each character's low byte: c=200, 'a'=97 -> 103 'g'.
    EXPECT_EQ(embaralha("a", 200), "g");
}

TEST(Cipher, HandComputedExample) {
    // "ab" reversed is "ba"; position 1 uses key[2]='B': (66+1)=67, 'b'^67 = '!';
    // position 2 uses key[1]='A': (65+2)=67, 'a'^67 = '"'.
    TCriptografa c("AB");
    EXPECT_EQ(c.TextToCriptoBin("ab"), "!\"");
    // The hex form is the same two bytes, 0x21 and 0x22, written as two digits each.
    EXPECT_EQ(c.TextToCriptoHex("ab"), "2122");
    EXPECT_EQ(c.CriptoHexToText("2122"), "ab");
    EXPECT_EQ(c.CriptoHexToText("2122F"), "ab");  // a last unpaired character is ignored
    // A conversion in between leaves the next one as it was.
    c.TextToCriptoHex("zz");
    EXPECT_EQ(c.CriptoHexToText("2122"), "ab");
}

TEST(Cipher, RoundTripsAndProperties) {
    TCriptografa c("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    for (const char* t : {"", "x", "senha secreta", "ação 123"}) {
        EXPECT_EQ(c.CriptoBinToText(c.TextToCriptoBin(t)), t);
        EXPECT_EQ(c.CriptoHexToText(c.TextToCriptoHex(t)), t) << t;
    }
    EXPECT_EQ(c.CriptoBinToText(c.TextToCriptoBin("€uro")), "€uro");
    std::string hex = c.TextToCriptoHex("senha");
    EXPECT_EQ(hex.size(), 10u);
    // Both sides are decoded texts, since the hex strings themselves may differ in case.
    EXPECT_EQ(c.CriptoHexToText(hex), c.CriptoHexToText(lower(hex)));  // digits read without regard to case
    // "€" (U+20AC) keeps its high byte through the cipher.
    std::string bin = c.TextToCriptoBin("€");
    std::size_t i = 0;
    // The mask drops the low byte, which the XOR changes.
    EXPECT_EQ(charset::nextCodePoint(bin, i) & 0xFF00, 0x2000u);
}

TEST(Cipher, PropertiesFollowTheLastConversionAndKeyChangeClearsThem) {
    TCriptografa c("KEY");
    c.setText("abc");
    // Both arguments use one object and their evaluation order is unspecified; converting the same
    // "abc" keeps the result equal either way.
    EXPECT_EQ(c.CriptoHex(), c.TextToCriptoHex("abc"));
    EXPECT_EQ(c.CriptoBin(), c.TextToCriptoBin("abc"));
    c.setCriptoHex(c.CriptoHex());
    EXPECT_EQ(c.Text(), "abc");
    // Text and cipher forms held from before belong to the old key, so both must come back empty.
    c.setKey("OTHER");
    EXPECT_EQ(c.Text(), "");
    EXPECT_EQ(c.CriptoHex(), "");
}

// flagOn ignores case but not spaces, flagOnTrimmed ignores both, and flagExact accepts only
// lowercase "true"; swapping one for another changes which stored values count as on.
TEST(OperatorFlags, ThreeKindsOfComparison) {
    struct Case {
        const char* value;
        bool upperMatch, trimmedMatch, exactMatch;
    } cases[] = {
        {"TRUE", true, true, false},    {"true", true, true, true},     {"True", true, true, false},
        {" true ", false, true, false}, {"false", false, false, false}, {"", false, false, false},
        {"SIM", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(flagOn(c.value), c.upperMatch) << c.value;
        EXPECT_EQ(flagOnTrimmed(c.value), c.trimmedMatch) << c.value;
        EXPECT_EQ(flagExact(c.value), c.exactMatch) << c.value;
    }
}
