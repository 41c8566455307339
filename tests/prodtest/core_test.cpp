// The consoles' window-free logic: the DDE command-line grammar, the adjustment arithmetic,
// the frequency offset list and the default DAC values of a test record.
#include "foundation/general.h"
#include "prodtest/adjustments.h"
#include "prodtest/dacdefaults.h"
#include "prodtest/ddecommand.h"
#include "prodtest/offsets.h"

#include <gtest/gtest.h>

using namespace TestConsole;

namespace {

// Checks the consoles' rules as plain function calls, with no window or radio involved. Command
// lines go through ParseDdeCommandLine, which takes the text, the console kind that decides which
// commands exist, and the current pair to fall back on; this helper fixes the last two for the
// engineering cases. The other tests feed numbers to the adjustment arithmetic, look up the offset
// list and convert a test record into DAC values. Most cases are tables, so a new rule usually
// means a new row.
DdeCommandLine Eng(const std::string& line)
{
    return ParseDdeCommandLine(line, ConsoleKind::Engineering, 0);
}

} // namespace

TEST(DdeCommandLine, FrequencyInMegahertzToWholeHertz)
{
    // The fractional cases need "." as decimal separator, so it is set here instead of being left
    // to the machine's locale.
    General::SetLocaleSeparators(".", "-");
    const struct {
        const char* line;
        std::int32_t hz;
    } cases[] = {
        {"Freq=451.025", 451025000},
        {"Freq=0.5000004", 500000},      // rounded to the nearest hertz
        {"Freq=abc", 0},
        {"Freq=5000", 0}, // beyond 32 bits once in hertz
        {"Freq=", 0},
    };
    for (const auto& c : cases) {
        const DdeCommandLine command = Eng(c.line);
        // The flag reports that the keyword was found, not that its number was usable: "Freq=abc"
        // and "Freq=" still count as a command, with 0 Hz. 5000 MHz would be 5,000,000,000 Hz,
        // above the 32-bit limit of 2,147,483,647, and gives 0 too.
        EXPECT_TRUE(command.freq) << c.line;
        EXPECT_EQ(command.freqHz, c.hz) << c.line;
    }
    // The production console knows no frequency command, the engineering console no pair.
    EXPECT_FALSE(ParseDdeCommandLine("Freq=451", ConsoleKind::Production, 1).freq);
    EXPECT_FALSE(Eng("Pair=2").pair);
}

TEST(DdeCommandLine, AdjustTakesTheRestOfTheLine)
{
    const struct {
        const char* line;
        std::int16_t kind;
        std::int16_t value;
    } cases[] = {
        {"Adjust0=300", 0, 300},
        {"Adjust5=-200", 5, -200},
        {"Adjust 3 = 12 ", 3, 12},
        {"Adjust3=12 TXOFF", 3, 0}, // text after the number makes it no number
        {"Adjust2=7.5", 2, 8},      // fractions rounded, halves to even
        {"Adjustx=4", 0, 4},
    };
    for (const auto& c : cases) {
        const DdeCommandLine command = Eng(c.line);
        EXPECT_TRUE(command.adjust) << c.line;
        EXPECT_EQ(command.adjustKind, c.kind) << c.line;
        EXPECT_EQ(command.adjustValue, c.value) << c.line;
    }
    EXPECT_FALSE(Eng("Adjust3").adjust); // no "=" after it
    // The same text that spoils the adjust value, leaving it 0, is still recognised as a keyword
    // of its own.
    EXPECT_TRUE(Eng("Adjust3=12 TXOFF").txOff);
}

TEST(DdeCommandLine, KeywordsAnywhereFirstOccurrenceCounts)
{
    DdeCommandLine command = Eng("App=DIAGNOSE Topic=T Item=I TXON 3");
    EXPECT_EQ(command.app, "DIAGNOSE");
    EXPECT_EQ(command.topic, "T");
    EXPECT_EQ(command.item, "I");
    EXPECT_TRUE(command.getStatus); // "DIAG" inside a name counts
    EXPECT_TRUE(command.txOn);
    EXPECT_EQ(command.txMode, 3);

    command = Eng("App= TXON");
    // Stops the test here if the value is absent, since the next line dereferences it. An "App="
    // with nothing after it is present but empty.
    ASSERT_TRUE(command.app);
    EXPECT_EQ(*command.app, "");
    EXPECT_TRUE(command.txOn); // the appended blank completes "TXON "
    EXPECT_EQ(command.txMode, 0);

    command = Eng("GETRSSI DIAG GETFWPOWER txon 1");
    EXPECT_TRUE(command.getPower && command.getRssi && command.getStatus);
    EXPECT_FALSE(command.txOn); // keywords keep their letter case
    // The keyword must appear unbroken; "Raw" between its parts prevents the match.
    EXPECT_FALSE(Eng("GETRawFWPOWER").getPower);

    const DdeCommandLine pair = ParseDdeCommandLine("Pair=x Adjust0=1", ConsoleKind::Production, 2);
    EXPECT_TRUE(pair.pair);
    EXPECT_EQ(pair.pairCode, 2); // no number: the current pair
    EXPECT_EQ(ParseDdeCommandLine("Pair=7", ConsoleKind::Production, 1).pairCode, 7);
}

TEST(Adjustments, KeysWrapTypedValuesClampDdeValuesWrapOnce)
{
    // Steps down are given as their complement to 256: 255 stands for -1 and 246 for -10. A sum
    // above the top of the range loses 256, so signed 120 + 10 = 130 becomes -126, while 5 + 246 =
    // 251 already fits.
    const struct {
        std::int16_t old;
        std::int32_t step;
        bool isSigned;
        std::int16_t result;
    } steps[] = {
        {255, 1, false, 0},  {0, 255, false, 255}, {5, 246, false, 251},
        {127, 1, true, -128}, {120, 10, true, -126}, {-128, 255, true, 127}, {-120, 246, true, 126},
    };
    for (const auto& s : steps)
        EXPECT_EQ(StepAdjust(s.old, s.step, s.isSigned), s.result) << s.old << " + " << s.step;
    // 744 + 1 = 745, less 256 once, is 489. The result is still outside the signed range, so
    // callers can't assume a step always brings a value back into it.
    EXPECT_EQ(StepAdjust(744, 1, true), 489); // a value stored by DDE far off its range moves once

    EXPECT_EQ(ClampAdjust(-5, false), 0);
    EXPECT_EQ(ClampAdjust(300, false), 255);
    EXPECT_EQ(ClampAdjust(200, true), 127);
    EXPECT_EQ(ClampAdjust(-200, true), -128);

    // DDE values are moved by 256 at most once, not clamped: 300 - 256 = 44 and -200 + 256 = 56,
    // but 1000 - 256 = 744 stays out of range.
    EXPECT_EQ(DdeAdjustValue(300, false), 44);
    EXPECT_EQ(DdeAdjustValue(200, true), -56);
    EXPECT_EQ(DdeAdjustValue(-200, true), 56);
    EXPECT_EQ(DdeAdjustValue(1000, true), 744);

    EXPECT_FALSE(AdjustKindOf(9));
    EXPECT_EQ(FollowUpOf(adjRssiCal).command, std::string("CSSET"));
    EXPECT_TRUE(FollowUpOf(adjRssiCal).firstBlock);
    EXPECT_FALSE(FollowUpOf(adjFreqWarp).firstBlock);
    EXPECT_FALSE(FollowUpOf(adjCnFc).deckBlock);
}

TEST(FrequencyOffsets, SeventeenItemsAlternatingSigns)
{
    const auto& offsets = FrequencyOffsets();
    // Guards the indexing below, which reaches element 16.
    ASSERT_EQ(offsets.size(), 17U);
    EXPECT_EQ(offsets[0].text, "0 kHz");
    EXPECT_EQ(offsets[1].text, "-75 kHz");
    EXPECT_EQ(offsets[1].hz, -75000);
    EXPECT_EQ(offsets[2].text, "+75 kHz");
    EXPECT_EQ(offsets[16].text, "+600 kHz");
    EXPECT_EQ(offsets[16].hz, 600000);
    // Zero comes first, then each multiple of 75 kHz as a minus and plus pair, so the eighth pair,
    // 8 x 75 = 600 kHz, sits at indexes 15 and 16. Index 17 is past the end and yields no value.
    EXPECT_EQ(FrequencyOffsetAt(15), -600000);
    EXPECT_FALSE(FrequencyOffsetAt(17));
}

TEST(DacDefaults, MemberByMemberFromTheTestRecord)
{
    // Each member gets a different number, so two members swapped in the conversion would fail the
    // test.
    RadSpecs specs;
    specs.FrontEndDacAdj = {1, 2, 3};
    specs.PowerDacAdj = {7, 8, 9};
    specs.TxFc5Adj = {10, 11, 12};
    specs.RxGain = 20;
    specs.TxDev = 21;
    specs.RssiCal = -22;
    specs.PowerCal = 23;
    specs.FrequencyWarp = -24;
    const DacValuesRecord values = DacValuesFromDefaults(specs);
    EXPECT_EQ(values.Front, specs.FrontEndDacAdj);
    EXPECT_EQ(values.Pwr, specs.PowerDacAdj);
    EXPECT_EQ(values.TxFC5, specs.TxFc5Adj);
    EXPECT_EQ(values.GainAdj, 20);
    EXPECT_EQ(values.DevAdj, 21);
    EXPECT_EQ(values.RssiCalAdj, -22);
    EXPECT_EQ(values.PwrCalAdj, 23);
    EXPECT_EQ(values.FreqWarpAdj, -24);
}
