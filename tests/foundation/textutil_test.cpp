/*
 * Covers the text helpers of General: delimited lists, paths, line ends, character tests, unit and
 * IP addresses, and the Delay wait. The list tests pre-fill their arrays so that an element left
 * alone can be told from one that was written. The address tests convert in both directions or
 * against known numbers. The Delay tests replace the platform clock with a TestClock, so that
 * midnight and waits of a few milliseconds can be checked without real time passing.
 */
#include "foundation/general.h"

#include "platform/clock.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

TEST(DelimitedLists, SplitToIntegersStoresFieldsAndLeavesBadOnesAlone)
{
    const General::ScopedLocaleSeparators dot(".", "-");
    std::array<std::int16_t, 12> a{};
    // -7 occurs in none of the inputs, so an element that still holds it was not written.
    a.fill(-7);
    // The result is the index after the last field, 10 + 1 = 11, so that a caller can go on
    // filling from there.
    EXPECT_EQ(General::SplitToIntegers(a, "5", 10, ","), 11);
    EXPECT_EQ(a[10], 5);

    EXPECT_EQ(General::SplitToIntegers(a, "1,2,", 0, ","), 3);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 2);
    EXPECT_EQ(a[2], -7); // the empty field does not convert

    // Empty text has no fields at all, so the start index comes back unchanged. After a trailing
    // comma, by contrast, an empty field is counted.
    EXPECT_EQ(General::SplitToIntegers(a, "", 4, ","), 4);
    EXPECT_EQ(General::SplitToIntegers(a, "40000,x,2.5,-3.5, 12 ", 3, ","), 8);
    EXPECT_EQ(a[3], -7); // out of 16-bit range
    EXPECT_EQ(a[4], -7); // not a number
    EXPECT_EQ(a[5], 2);  // halves to even
    EXPECT_EQ(a[6], -4);
    EXPECT_EQ(a[7], 12);
}

TEST(DelimitedLists, SplitStopsAtTheArraysEnd)
{
    std::array<std::int16_t, 2> a{};
    // The third field has no element to go to, and the count stops with the array at 2 instead of
    // reaching 3.
    EXPECT_EQ(General::SplitHexBytes(a, "01,02,03", 0, ","), 2);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 2);
    // A first index beyond the array stores nothing.
    EXPECT_EQ(General::SplitHexBytes(a, "05,06", 5, ","), 6);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(General::SplitHexBytes(a, "0A", -1, ","), 0);
    // The field for index -1 is dropped but still takes its place, so 0C goes to element 0 and 0D
    // to element 1.
    EXPECT_EQ(General::SplitHexBytes(a, "0B,0C,0D", -1, ","), 2);
    EXPECT_EQ(a[0], 0x0C);
    EXPECT_EQ(a[1], 0x0D);
}

TEST(DelimitedLists, HexBytesRoundTrip)
{
    std::array<std::int16_t, 16> values{};
    // The values run from 1 to 16, so the last one prints as "10" and shows that the list is hex
    // and not decimal.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::int16_t>(i + 1);
    const std::string text = General::JoinHexBytes(values, 16, 0, ",");
    EXPECT_EQ(text, "01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F,10");
    std::array<std::int16_t, 16> back{};
    EXPECT_EQ(General::SplitHexBytes(back, text, 0, ","), 16);
    EXPECT_EQ(back, values);

    // An empty hex field stores 0, where SplitToIntegers leaves the element alone. The 9s make the
    // difference visible.
    std::array<std::int16_t, 3> a{9, 9, 9};
    EXPECT_EQ(General::SplitHexBytes(a, "A,,", 0, ","), 3);
    EXPECT_EQ(a, (std::array<std::int16_t, 3>{10, 0, 0}));
}

TEST(DelimitedLists, JoinsStayInsideTheArray)
{
    const General::ScopedLocaleSeparators dot(".", "-");
    const std::array<std::int16_t, 4> a{10, -20, 30, 40};
    EXPECT_EQ(General::JoinIntegers(a, 5, 2, ","), "30,40");
    EXPECT_EQ(General::JoinIntegers(a, 2, 0, ";"), "10;-20");
    EXPECT_EQ(General::JoinIntegers(a, 0, 0, ","), "");
    EXPECT_EQ(General::JoinIntegers(a, -3, 0, ","), "");
    // Three elements from index -1 cover -1, 0 and 1. The first does not exist, so two values are
    // joined, with no empty field in front.
    EXPECT_EQ(General::JoinIntegers(a, 3, -1, ","), "10,-20");
    EXPECT_EQ(General::JoinIntegers(a, 2, 9, ","), "");

    const std::array<double, 4> d{2.4, 2.5, -0.4, 1234567.0};
    // Numbers are written as whole numbers with halves going away from zero, so 2.5 gives 3. -0.4
    // gives 0 without a minus.
    EXPECT_EQ(General::JoinNumbers(d, 4, 0, ","), "2,3,0,1234567");
}

TEST(DelimitedLists, SplitToNumbersFollowsTheLocale)
{
    const General::ScopedLocaleSeparators comma(",", "-");
    std::array<double, 3> d{7, 7, 7};
    // The list needs a delimiter other than the comma here, because the comma is the decimal
    // separator.
    EXPECT_EQ(General::SplitToNumbers(d, "1,5", 0, ";"), 1);
    EXPECT_DOUBLE_EQ(d[0], 1.5);
    EXPECT_EQ(General::SplitToNumbers(d, "-0,25;1.5;", 0, ";"), 3);
    EXPECT_DOUBLE_EQ(d[0], -0.25);
    EXPECT_DOUBLE_EQ(d[1], 7); // "." is no separator here
    EXPECT_DOUBLE_EQ(d[2], 7);
}

TEST(Paths, BothSeparatorsSplitFolders)
{
    EXPECT_EQ(General::GetPathPart("C:\\data\\unit.dat"), "C:\\data");
    EXPECT_EQ(General::GetPathPart("/home/op/unit.dat"), "/home/op");
    // Whichever separator comes last ends the folder part, even when both kinds appear in one
    // path.
    EXPECT_EQ(General::GetPathPart("/home/op\\unit.dat"), "/home/op");
    EXPECT_EQ(General::GetFileNamePart("C:\\data\\unit.dat"), "unit.dat");
    EXPECT_EQ(General::GetFileNamePart("/data/unit.dat"), "unit.dat");
    EXPECT_EQ(General::GetFileNamePart("unit.dat"), "unit.dat");
    EXPECT_EQ(General::GetFileNamePart("/data/"), "");
    EXPECT_EQ(General::ChangeExtension("C:\\data\\unit.bin", "txt"), "unit.txt");
    // The name is cut after its first dot, so "my.unit.bin" becomes "my.txt", and the folder is
    // dropped. No dot is added, which is why "unit" and "txt" run together below.
    EXPECT_EQ(General::ChangeExtension("/x/my.unit.bin", "txt"), "my.txt");
    EXPECT_EQ(General::ChangeExtension("unit", "txt"), "unittxt");
}

TEST(Paths, BareNameGivesTheExecutablesFolder)
{
    // A name with no separator is taken to lie beside the program, not in the current working
    // directory.
    const std::string folder = General::GetPathPart("unit.dat");
    EXPECT_EQ(folder, QCoreApplication::applicationDirPath().toStdString());
    EXPECT_EQ(General::ExecutableFolder(), folder);
    EXPECT_EQ(General::ProgramName(),
              QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString());
}

TEST(TextUtilities, TrimsStripsAndLineEnds)
{
    EXPECT_EQ(General::StripAfterBar("Text (*.txt)|*.txt"), "Text (*.txt)");
    EXPECT_EQ(General::StripAfterBar("no bar"), "no bar");
    // Blanks are trimmed at both ends first, and then one NUL is removed. Of the two NULs one
    // therefore stays, and the explicit lengths keep it in the comparison.
    EXPECT_EQ(General::TrimTrailingNul(std::string("  abc\0\0 ", 8)), std::string("abc\0", 4));
    EXPECT_EQ(General::TrimTrailingNul("   "), "");

    struct Case {
        std::string in;
        std::string out;
    };
    // Only \r directly followed by \n counts as one line end; "\n\r" makes two. NULs are dropped
    // before pairs are looked for, so \r, NUL, \n still joins into a single break.
    const Case cases[] = {
        {"a\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\n\rb", "a\r\n\r\nb"},
        {std::string("a\0\r\0\nb", 6), "a\r\nb"},
        {"\n", "\r\n"},
        {"\r", "\r\n"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(General::NormalizeLineEnds(c.in), c.out);
}

TEST(TextUtilities, StorableTextDropsLineBreaksAndNuls)
{
    // The tab and the trailing blank stay: the text is stripped of characters, not trimmed.
    EXPECT_EQ(General::StorableText(std::string("a\rb\nc\r\n\0d\te ", 12)), "abcd\te ");
    EXPECT_EQ(General::StorableText("plain"), "plain");
}

TEST(TextUtilities, CharacterTestsLookAtTheFirstCharacterOnly)
{
    EXPECT_TRUE(General::IsPrintableChar("~x"));
    // Carriage return counts as printable although the tab does not.
    EXPECT_TRUE(General::IsPrintableChar("\r"));
    EXPECT_FALSE(General::IsPrintableChar("\x7F"));
    EXPECT_FALSE(General::IsPrintableChar("\t"));
    EXPECT_FALSE(General::IsPrintableChar(""));
    EXPECT_TRUE(General::IsLowerChar("aB"));
    EXPECT_FALSE(General::IsLowerChar("Ab"));
    EXPECT_TRUE(General::IsUpperChar("Z"));
    // Only ASCII letters pass; a byte above 0x7F is no capital in any code page.
    EXPECT_FALSE(General::IsUpperChar("\xC4"));
    EXPECT_TRUE(General::IsDigitChar("9a"));
    EXPECT_FALSE(General::IsDigitChar("a9"));
    EXPECT_TRUE(General::IsHexDigit("f"));
    EXPECT_TRUE(General::IsHexDigit("C"));
    EXPECT_FALSE(General::IsHexDigit("g"));
    EXPECT_FALSE(General::IsHexDigit(""));
}

TEST(UnitAddresses, LetterFormBothWays)
{
    struct Case {
        std::int64_t id;
        const char* letters;
    };
    // Each hex digit becomes a letter: 1 to 15 are A to O, and 0 is P. Leading zeros are left out,
    // so 16 is hex 10 and gives "AP", 4096 is hex 1000 and gives "APPP", and zero keeps a single
    // P.
    const Case cases[] = {{0, "P"},     {1, "A"},       {15, "O"},          {16, "AP"},
                          {255, "OO"},  {4096, "APPP"}, {4294967295, "OOOOOOOO"}};
    for (const auto& c : cases) {
        EXPECT_EQ(General::UnitIdToLetters(c.id), c.letters);
        EXPECT_EQ(General::LettersToUnitId(c.letters), static_cast<std::uint32_t>(c.id));
    }
    EXPECT_EQ(General::UnitIdToLetters(-1), "");
    EXPECT_EQ(General::LettersToUnitId("ap"), 16u);
    EXPECT_EQ(General::LettersToUnitId(""), 0u);
    // The expected values match the low four bits of each character, which is why lower case and
    // plain digits are read as well.
    EXPECT_EQ(General::LettersToUnitId("12"), 0x12u);
    // Eight letters fill the 32 bits, so the ninth is ignored and does not push the first one out.
    EXPECT_EQ(General::LettersToUnitId("AAAAAAAAO"), 0x11111111u);
    for (std::uint32_t id : {0x80000000u, 0x10203040u, 0xDEADBEEFu, 0x00F000F0u})
        EXPECT_EQ(General::LettersToUnitId(General::UnitIdToLetters(id)), id);
}

TEST(IpAddresses, FormatAndParse)
{
    EXPECT_EQ(General::FormatIpAddress(167772161u, 4, false), "10.0.0.1");
    EXPECT_EQ(General::FormatIpAddress(0u, 4, false), "0.0.0.0");
    // With fewer parts the low bytes are written: 0x01 and 0x64 give "1.100". More than four parts
    // are treated as four.
    EXPECT_EQ(General::FormatIpAddress(0xC0A80164u, 2, false), "1.100");
    EXPECT_EQ(General::FormatIpAddress(0xC0A80164u, 9, false), "192.168.1.100");
    EXPECT_EQ(General::FormatIpAddress(167772161u, 4, true), "010.000.000.001");

    struct Case {
        const char* text;
        std::int16_t parts;
        std::uint32_t address;
    };
    // Parts are placed from the high byte down, and absent ones are zero: "10.20.30" is 0A 14 1E
    // 00. A part outside 0 to 255 keeps its low byte, so 300 (hex 12C) becomes 2C and -1 becomes
    // FF. A part too large to convert counts as zero.
    const Case cases[] = {
        {"10.20.30.40", 4, 169090600u}, {"10.20.30", 4, 169090560u},
        {"1.2.3.4.5", 4, 0x01020304u},  {"1.2.300.4", 4, 0x01022C04u},
        {"", 4, 0u},                    {" 10 . 2x.3.4", 4, 0x0A020304u},
        {"7.8", 2, 0x0708u},            {"-1.0.0.0", 4, 0xFF000000u},
        {"1e300.1.1.1", 4, 0x00010101u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(General::ParseIpAddress(c.text, c.parts), c.address);
    }
}

TEST(Delay, WaitsByTheClockAndAcrossMidnight)
{
    Platform::TestClock clock(86398.5);
    Platform::ScopedClock installed(clock);
    std::vector<double> seen;
    // Test time moves on a quarter second whenever Delay lets events run, and each new time is
    // recorded.
    clock.SetProcessEventsHook([&](Platform::TestClock& c) {
        c.Advance(0.25);
        seen.push_back(c.SecondsSinceMidnight());
    });
    General::Delay(2.0f, true);
    // The end time 86400.5 less 86399 is 1.5 seconds after midnight.
    EXPECT_NEAR(clock.SecondsSinceMidnight(), 1.5, 1e-9);
    ASSERT_FALSE(seen.empty());
    // The first recorded time, 86398.75, lies before midnight, which proves that the wait really
    // crossed the change of day.
    EXPECT_LT(seen.front(), 86400.0);

    clock.Set(100.0);
    const int before = clock.ProcessEventsCalls();
    // A wait of zero or less returns at once without letting events run.
    General::Delay(0.0f, true);
    General::Delay(-1.0f, false);
    EXPECT_EQ(clock.ProcessEventsCalls(), before);

    General::Delay(1.0f, true);
    EXPECT_NEAR(clock.SecondsSinceMidnight(), 101.0, 1e-9);
}

TEST(Delay, ShortWaitsLateInTheDayLastAsLongAsAskedAndRestBetweenLooks)
{
    // At 23:00 a single-precision time of day moves in steps of about 8 ms: a wait worked out
    // in it would end at once or last twice as long as asked.
    struct Case {
        float seconds;
        bool yieldEvents;
    };
    for (const Case c : {Case{0.001f, false}, Case{0.005f, false}, Case{0.005f, true}, Case{0.1f, true}}) {
        SCOPED_TRACE(c.seconds);
        Platform::TestClock clock(82800.0);
        Platform::ScopedClock installed(clock);
        // Every reading of the clock moves it by 0.1 ms, so the cases that do not let events run
        // come to an end too.
        clock.SetAdvancePerRead(0.0001);
        General::Delay(c.seconds, c.yieldEvents);
        // Between two looks at the clock the thread rests: it does not spin.
        // (one rest after each look but the one that ends it; the first read sets the end).
        EXPECT_EQ(clock.RestCalls(), clock.Reads() - 2);
        const double waited = clock.SecondsSinceMidnight() - 82800.0;
        // The lower margin allows for the rounding of the float argument. The upper one, half a
        // millisecond, is far below the 8 ms step and would expose a time held in single
        // precision.
        EXPECT_GE(waited, c.seconds - 1e-6);
        EXPECT_LE(waited, c.seconds + 0.0005);
    }
}

} // namespace
