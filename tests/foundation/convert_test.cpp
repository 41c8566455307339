/*
 * Pins the numeric conversions of Convert: rounding, range-checked narrowing, reading numbers from
 * text and writing them back. Two rounding rules live side by side, half to even in the integer
 * conversions and half away from zero in FormatNumber, and the tables use ties to tell them apart.
 * Conversions that can fail return an empty optional, while Val falls back to what it could read
 * or to zero. The text tests fix the locale separators first, because ParseNumber, FormatNumber
 * and CStr depend on them.
 */
#include "foundation/convert.h"
#include "foundation/general.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    struct Case {
        double in;
        double out;
    };
    // The last row is 2^52 + 1, where doubles have no fraction bits left. Adding 0.5 there would
    // tie and move to the even neighbour 2^52 + 2, so rounding by "add a half and cut" would
    // change a value that is already whole.
    const Case cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},     {-0.5, 0},
                          {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3},
                          {4503599627370497.0, 4503599627370497.0}};
    for (const auto& c : cases)
        EXPECT_EQ(Convert::RoundHalfEven(c.in), c.out) << c.in;
    EXPECT_TRUE(std::isnan(Convert::RoundHalfEven(NaN)));
    EXPECT_EQ(Convert::RoundHalfAway(2.5), 3);
    EXPECT_EQ(Convert::RoundHalfAway(-2.5), -3);
    // Fix cuts toward zero, whereas Int goes down to the next lower whole number. They differ only
    // for negative fractions.
    EXPECT_EQ(Convert::Fix(-2.7), -2);
    EXPECT_EQ(Convert::Int(-2.2), -3);
}

TEST(Rounding, CheckedIntegerConversions)
{
    // The range is checked after rounding. 32767.4 becomes 32767 and fits, while 32767.5 ties to
    // the even 32768 and is refused. At the lower end -32768.5 ties to -32768 and fits, but
    // -32768.6 becomes -32769.
    EXPECT_EQ(Convert::CInt(32767.4), 32767);
    EXPECT_EQ(Convert::CInt(32767.5), std::nullopt);
    EXPECT_EQ(Convert::CInt(-32768.5), -32768);
    EXPECT_EQ(Convert::CInt(-32768.6), std::nullopt);
    EXPECT_EQ(Convert::CInt(100.5), 100);
    EXPECT_EQ(Convert::CInt(NaN), std::nullopt);
    EXPECT_EQ(Convert::CInt(Inf), std::nullopt);
    EXPECT_EQ(Convert::CLng(2147483647.4), 2147483647);
    EXPECT_EQ(Convert::CLng(2147483647.5), std::nullopt);
    EXPECT_EQ(Convert::CLng(-2147483648.0), std::numeric_limits<std::int32_t>::min());
    // 0.92 has no exact binary form, so the product may miss 88320 by a tiny amount. Rounding
    // absorbs that, where cutting could lose a whole unit.
    EXPECT_EQ(Convert::CLng(9600 * 0.92 * 10), 88320);
    EXPECT_EQ(Convert::CLngLng(1e19), std::nullopt);
    EXPECT_EQ(Convert::CLngLng(-1e18), -1000000000000000000LL);
    EXPECT_EQ(Convert::ToUInt32(4294967295.0), 4294967295u);
    // The tie goes to the even 4294967296, one above the range. In the other direction -0.5 ties
    // to zero and is accepted.
    EXPECT_EQ(Convert::ToUInt32(4294967295.5), std::nullopt);
    EXPECT_EQ(Convert::ToUInt32(-0.5), 0u);
    EXPECT_EQ(Convert::ToUInt32(-1.0), std::nullopt);
    EXPECT_EQ(Convert::ToInt16(40000), std::nullopt);
    EXPECT_EQ(Convert::ToInt16(-32768LL), -32768);
    EXPECT_EQ(Convert::ToInt32(std::uint64_t{1} << 40), std::nullopt);
    EXPECT_EQ(Convert::ToByte(255), 255);
    EXPECT_EQ(Convert::ToByte(-1), std::nullopt);
}

// A value just above the largest single still rounds to it (the shortest text that gives
// the largest single lies above it); only from half a step above it on is there no single.
TEST(Rounding, SinglesAtTheEndOfTheirRange)
{
    constexpr float largest = std::numeric_limits<float>::max();
    // Neighbouring singles at this size lie 2^104 apart. Adding 0x1p102 is a quarter step and
    // rounds back to the largest single; adding 0x1p103 is exactly half a step, and that tie goes
    // up, out of range.
    const struct {
        double value;
        std::optional<float> single;
    } cases[] = {
        {3.4028234e38, largest},
        {3.4028235e38, largest},
        {-3.4028235e38, -largest},
        {static_cast<double>(largest) + 0x1p102, largest},
        {static_cast<double>(largest) + 0x1p103, std::nullopt},
        {-3.41e38, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Convert::CSng(c.value), c.single) << c.value;
        // Both functions round alike and differ only on overflow: CSng returns an empty optional,
        // ToSingle returns infinity.
        if (c.single)
            EXPECT_EQ(Convert::ToSingle(c.value), *c.single) << c.value;
        else
            EXPECT_TRUE(std::isinf(Convert::ToSingle(c.value))) << c.value;
    }
}

TEST(Rounding, SinglePrecisionDecimalsAndSignificantDigits)
{
    EXPECT_EQ(Convert::ToSingle(2.0 / 3.0), 0.6666667f);
    EXPECT_TRUE(std::isinf(Convert::ToSingle(1e300)));
    EXPECT_EQ(Convert::CSng(1e300), std::nullopt);
    EXPECT_EQ(Convert::CSng(1.5), 1.5f);
    // Ties follow the decimal value as written: 2.675 is stored slightly below itself but still
    // counts as 267.5 hundredths and goes to the even 268. 2.665 goes to 266 in the same way.
    EXPECT_DOUBLE_EQ(Convert::RoundDecimals(2.675, 2), 2.68);
    EXPECT_DOUBLE_EQ(Convert::RoundDecimals(2.665, 2), 2.66);
    EXPECT_DOUBLE_EQ(Convert::RoundDecimals(-1.005, 2), -1.0);
    EXPECT_DOUBLE_EQ(Convert::RoundDecimals(6.3, 2), 6.3);
    EXPECT_DOUBLE_EQ(Convert::RoundDecimals(0.004, 2), 0.0);
    // Rounding to 15 significant digits removes the binary residue a product can carry, so that
    // 13.8 * 10 compares as 138.
    EXPECT_DOUBLE_EQ(Convert::RoundSignificant(13.8 * 10, 15), 138.0);
    EXPECT_DOUBLE_EQ(Convert::RoundSignificant(123456.0, 2), 120000.0);
}

TEST(Val, ReadsTheNumberAtTheStart)
{
    struct Case {
        const char* text;
        double value;
    };
    // Val takes the longest numeric start and skips blanks even between digits, so "1 2 3" is 123.
    // D works as an exponent mark like E, and an exponent without digits is ignored. Hex of up to
    // four digits is a signed 16-bit value, so &HFFFF is -1, while &H10000 needs more bits and is
    // 65536. Overflow, as in "1e999", gives 0.
    const Case cases[] = {
        {"", 0},          {"abc", 0},        {"12abc", 12},      {"  -3.5xyz", -3.5},
        {"+025", 25},     {"-080", -80},     {"1 2 3", 123},     {".5", 0.5},
        {"1.2.3", 1.2},   {"1e3", 1000},     {"2D2", 200},       {"1E", 1},
        {"1e+", 1},       {"&H10", 16},      {"&hFFFF", -1},     {"&H8000", -32768},
        {"&H10000", 65536}, {"&HFFFFFFFF", -1}, {"&HG", 0},      {"&O17", 15},
        {"-", 0},         {"1,5", 1},        {"1e999", 0},       {"\t\n7", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Convert::Val(c.text), c.value) << c.text;
}

TEST(ParseNumber, WholeTextInTheLocalesForm)
{
    {
        const General::ScopedLocaleSeparators dot(".", "-");
        EXPECT_EQ(Convert::ParseNumber(" 12.5 "), 12.5);
        EXPECT_EQ(Convert::ParseNumber("-0.75"), -0.75);
        EXPECT_EQ(Convert::ParseNumber("+3"), 3);
        EXPECT_EQ(Convert::ParseNumber(".5"), 0.5);
        EXPECT_EQ(Convert::ParseNumber("5."), 5);
        EXPECT_EQ(Convert::ParseNumber("1E+20"), 1e20);
        EXPECT_EQ(Convert::ParseNumber("1e-5"), 1e-5);
        EXPECT_EQ(Convert::ParseNumber("&HFF"), 255);
        // ParseNumber needs the whole text to be one number. Val would read 1.2 from "1.2.3" and 0
        // from "1e999"; here both are refused, so a caller can tell a bad entry from a real zero.
        for (const char* bad : {"", " ", "12,5", "1e", "abc", "1.2.3", "12 5", "-", ".", "1e999",
                                "&H", "&H1G"})
            EXPECT_EQ(Convert::ParseNumber(bad), std::nullopt) << bad;
    }
    {
        const General::ScopedLocaleSeparators comma(",", "-");
        EXPECT_EQ(Convert::ParseNumber("12,5"), 12.5);
        EXPECT_EQ(Convert::ParseNumber("1,5E-05"), 1.5e-5);
        // With a comma as decimal separator the point is not accepted as a substitute or as a
        // grouping mark.
        EXPECT_EQ(Convert::ParseNumber("12.5"), std::nullopt);
    }
    const General::ScopedLocaleSeparators dot(".", "-");
    // Fractions are rounded half to even before the range check, so "2.5" gives 2.
    EXPECT_EQ(Convert::ParseInt16("2.5"), 2);
    EXPECT_EQ(Convert::ParseInt16("40000"), std::nullopt);
    EXPECT_EQ(Convert::ParseInt32("40000"), 40000);
    EXPECT_EQ(Convert::ParseInt32("x"), std::nullopt);
}

TEST(FormatNumber, PatternsOfTheProgram)
{
    const General::ScopedLocaleSeparators dot(".", "-");
    struct Case {
        double value;
        // Semicolons split the pattern into forms for positive, negative and zero values. With its
        // own form a negative value loses the automatic minus, so -5 under "0;(0)" is "(5)";
        // without one, the minus goes in front of the result.
        const char* pattern;
        const char* text;
    };
    // Halves go away from zero here, unlike in CInt: 2.5 becomes "3". 1.005 gives "1.01" although
    // its stored double lies just below the tie, so the decimal digits decide. A value that rounds
    // to zero loses its minus, as -0.4 shows. A percent sign multiplies by 100, and # leaves out a
    // digit that 0 would print.
    const Case cases[] = {
        {5, "00", "05"},
        {123, "00", "123"},
        {7, "000", "007"},
        {-7, "000", "-007"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {2.4, "0", "2"},
        {-0.4, "0", "0"},
        {0, "0", "0"},
        {13.85, "0.0", "13.9"},
        {1.005, "0.00", "1.01"},
        {0.125, "0.00", "0.13"},
        {3.14159, "0.000", "3.142"},
        {450.0125, "0.000000", "450.012500"},
        {450.0125, "##0.000000", "450.012500"},
        {0.0125, "##0.000000 MHz", "0.012500 MHz"},
        {-50, "##0 dBm", "-50 dBm"},
        {5.25, "0.0 W", "5.3 W"},
        {0.8, "0.000 %", "80.000 %"},
        {0, "0.000 %", "0.000 %"},
        {25, "+000", "+025"},
        {5, "-000", "-005"},
        {9.96, "00.0", "10.0"},
        {0.5, "#.##", ".5"},
        {5, "#.##", "5."},
        {0, "#", ""},
        {12.5, ".00", "12.50"},
        {1234567, "#,##0", "1,234,567"},
        {5, "000 -> ", "005 -> "},
        {-5, "0;(0)", "(5)"},
        {0, "0;(0);\"zero\"", "zero"},
        {5, "\\#0", "#5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Convert::FormatNumber(c.value, c.pattern), c.text)
            << c.value << " " << c.pattern;
}

TEST(FormatNumber, UsesTheLocalesSeparator)
{
    // The pattern itself keeps the point as its decimal mark in every locale; only the output
    // changes to a comma.
    const General::ScopedLocaleSeparators comma(",", "-");
    EXPECT_EQ(Convert::FormatNumber(450.0125, "##0.000000"), "450,012500");
    EXPECT_EQ(Convert::FormatNumber(-1.25, "0.00"), "-1,25");
}

TEST(NumberText, CStrAndStr)
{
    const General::ScopedLocaleSeparators dot(".", "-");
    struct Case {
        double value;
        const char* cstr;
        const char* str;
    };
    // Text holds at most 15 significant digits. 123456789012345 just fits, whereas 1e15 would need
    // sixteen and switches to an exponent of at least two digits. Str puts a blank where a minus
    // would stand and drops the zero before the point.
    const Case cases[] = {
        {0, "0", " 0"},
        {12.5, "12.5", " 12.5"},
        {-12.5, "-12.5", "-12.5"},
        {0.5, "0.5", " .5"},
        {-0.25, "-0.25", "-.25"},
        {0.1, "0.1", " .1"},
        {1.0 / 3.0, "0.333333333333333", " .333333333333333"},
        {123456789012345.0, "123456789012345", " 123456789012345"},
        {1e15, "1E+15", " 1E+15"},
        {1.5e20, "1.5E+20", " 1.5E+20"},
        {0.00001, "0.00001", " .00001"},
        {1.5e-7, "1.5E-07", " 1.5E-07"},
        {4294967295.0, "4294967295", " 4294967295"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Convert::CStr(c.value), c.cstr) << c.value;
        EXPECT_EQ(Convert::Str(c.value), c.str) << c.value;
    }
    EXPECT_EQ(Convert::CStr(std::int64_t{-42}), "-42");
    // Whole numbers keep all 19 digits, where a double would be cut to 15 and written with an
    // exponent.
    EXPECT_EQ(Convert::CStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(Convert::Str(7), " 7");
    EXPECT_EQ(Convert::Str(-7), "-7");

    // This later object takes over while the first is still alive. CStr follows the comma, but Str
    // keeps the point.
    const General::ScopedLocaleSeparators comma(",", "-");
    EXPECT_EQ(Convert::CStr(12.5), "12,5");
    EXPECT_EQ(Convert::Str(12.5), " 12.5");
    // The round trip works because both calls use the same separator. It returns the 15-digit
    // value, not the exact third.
    EXPECT_EQ(Convert::ParseNumber(Convert::CStr(1.0 / 3.0)), 0.333333333333333);
}

} // namespace
