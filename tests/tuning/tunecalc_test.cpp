// The tuning wizard's arithmetic: adjust wrap-around, calibration points, the tuned values
// written back and the default file search.
#include "tuning/tunecalc.h"

#include "tuning/dacvalues.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Results wrap by 256 into 0 to 255 or -128 to 127 instead of stopping at the limit. Unsigned, 250
// + 10 = 260 gives 4. Signed, -125 - 10 = -135 gives 121, and 120 + 10 = 130 gives -126.
TEST(TuneAdjust, UnsignedAndSignedValuesWrap)
{
    EXPECT_EQ(TuneCalc::WrapUnsigned(255, 1), 0);
    EXPECT_EQ(TuneCalc::WrapUnsigned(0, -1), 255);
    EXPECT_EQ(TuneCalc::WrapUnsigned(250, 10), 4);
    EXPECT_EQ(TuneCalc::WrapSigned(127, 1), -128);
    EXPECT_EQ(TuneCalc::WrapSigned(-128, -1), 127);
    EXPECT_EQ(TuneCalc::WrapSigned(-125, -10), 121);
    EXPECT_EQ(TuneCalc::WrapSigned(120, 10), -126);
}

TEST(TuneAdjust, EachKindChangesItsValue)
{
    ChannelRadioParms ch;
    ch.PwrAdj = {10, 255, 30};
    // The tune point picks the entry to change: only the middle one goes from 255 to 0, while its
    // neighbours keep 10 and 30.
    ASSERT_TRUE(TuneCalc::ApplyAdjust(ch, AdjustPower, TunePointMid, 1));
    EXPECT_EQ(ch.PwrAdj, (std::array<std::int16_t, 3>{10, 0, 30}));
    ch.FreqWarpAdj = -125;
    ASSERT_TRUE(TuneCalc::ApplyAdjust(ch, AdjustFreqWarp, TunePointMid, -10));
    EXPECT_EQ(ch.FreqWarpAdj, 121);
    EXPECT_EQ(TuneCalc::AdjustValue(ch, AdjustFreqWarp), 121);

    // The FC setting goes into the setting and into the tune point's entry of its modulus.
    ch.TxSelect = true;
    // TxSelect chooses the transmit side and modulus 5 the TxMod5 array, so 40 + 10 = 50 lands in
    // TxFcSet and in entry 2, the high point. TxMod8 stays untouched.
    ch.TxModulus = 5;
    ch.TxFcSet = 40;
    ASSERT_TRUE(TuneCalc::ApplyAdjust(ch, AdjustFc, TunePointHigh, 10));
    EXPECT_EQ(ch.TxFcSet, 50);
    EXPECT_EQ(ch.TxMod5[2], 50);
    EXPECT_EQ(ch.TxMod8[2], 0);
    // The same adjustment now goes to the receive side: modulus 8 and the low point select
    // RxMod8[0], and 0 - 1 wraps to 255.
    ch.TxSelect = false;
    ch.RxModulus = 8;
    ch.RxFcSet = 0;
    ASSERT_TRUE(TuneCalc::ApplyAdjust(ch, AdjustFc, TunePointLow, -1));
    EXPECT_EQ(ch.RxFcSet, 255);
    EXPECT_EQ(ch.RxMod8[0], 255);
    // Reading follows TxSelect as well, so this is the receive setting 255 and not the transmit
    // setting 50.
    EXPECT_EQ(TuneCalc::AdjustValue(ch, AdjustFc), 255);

    EXPECT_FALSE(TuneCalc::ApplyAdjust(ch, AdjustNone, TunePointMid, 1));
    // Tune points run from 0 to 2, so 3 is refused with false, as is the kind that adjusts
    // nothing.
    EXPECT_FALSE(TuneCalc::ApplyAdjust(ch, AdjustPower, 3, 1));
    EXPECT_FALSE(TuneCalc::AdjustValue(ch, AdjustNone).has_value());
}

TEST(TuneCalibration, FourReadingsMakeAStrictlyRisingPoint)
{
    struct Case {
        std::array<std::int16_t, 4> readings;
        // Empty for the first point, which has nothing below it to rise above.
        std::optional<std::int16_t> previous;
        std::int16_t expected;
    };
    // The expected value is the mean of the four readings, halves rounded to even, or the previous
    // point plus one if the mean is not above it. Readings of 118 after 120 therefore give 121,
    // while 130 after 120 stays 130.
    const Case cases[] = {
        {{100, 100, 101, 101}, std::nullopt, 100}, // 100.5: halves to even
        {{101, 101, 102, 102}, std::nullopt, 102}, // 101.5
        {{100, 101, 101, 102}, std::nullopt, 101},
        {{118, 118, 118, 118}, 120, 121},          // not above the previous point
        {{121, 121, 121, 121}, 121, 122},
        {{130, 130, 130, 130}, 120, 130},
        {{5, 5, 5, 5}, std::nullopt, 5},           // the first point is taken as measured
    };
    for (const Case& c : cases)
        EXPECT_EQ(TuneCalc::CalibrationPointValue(c.readings, c.previous), c.expected)
            << c.readings[0] << " " << c.previous.value_or(-1);
}

TEST(TuneResults, CompletedTestsAreWrittenBack)
{
    ModemParmImage parms;
    parms.Tune.FrontAdj = {1, 1, 1};
    parms.Tune.PwrAdj = {2, 2, 2};
    // Values that differ from the expected results, so that the checks below show entry 3 being
    // overwritten.
    parms.Freq[3].GainAdj = 7;
    parms.Freq[3].UserPwrSet = 12;
    parms.Freq[3].PwrMeter = 1;
    ChannelRadioParms ch;
    ch.RadioType = 1;
    ch.RadioRange = 4;
    ch.FrontAdj = {10, 11, 12};
    ch.PwrAdj = {20, 21, 22};
    ch.TxMod8 = {30, 31, 32};
    ch.GainAdj = 90;
    ch.DevAdj = 80;
    ch.FreqWarpAdj = -5;

    // The empty braces clear every flag; only the two tests set next count as completed.
    TuneTestFlags done{};
    done[TestFrontEnd] = true;
    done[TestRxGain] = true;
    TuneCalc::WriteTunedValues(parms, ch, done);
    EXPECT_EQ(parms.Tune.RadioType, 1);
    // Type and range are copied although no flag stands for them. PwrAdj keeps its 2s because the
    // power test is not flagged.
    EXPECT_EQ(parms.Tune.RadioRange, 4);
    EXPECT_EQ(parms.Tune.FrontAdj, ch.FrontAdj);
    EXPECT_EQ(parms.Tune.PwrAdj, (std::array<std::int16_t, 3>{2, 2, 2}));
    EXPECT_EQ(parms.Tune.TxMod8, (std::array<std::int16_t, 3>{}));
    // One gain result goes to all channel entries, into both GainSet and GainAdj. UserPwrSet
    // becomes 255 and PwrMeter 0 throughout, replacing the 12 and 1 of entry 3.
    for (const ChannelFreqEntry& entry : parms.Freq) {
        EXPECT_EQ(entry.GainSet, 90);
        EXPECT_EQ(entry.GainAdj, 90);
        EXPECT_EQ(entry.DevAdj, 0);
        EXPECT_EQ(entry.FreqWarpAdj, 0);
        EXPECT_EQ(entry.UserPwrSet, 255);
        EXPECT_EQ(entry.PwrMeter, 0);
    }

    done.fill(true);
    TuneCalc::WriteTunedValues(parms, ch, done);
    EXPECT_EQ(parms.Tune.PwrAdj, ch.PwrAdj);
    EXPECT_EQ(parms.Tune.TxMod8, ch.TxMod8);
    EXPECT_EQ(parms.Freq[15].DevSet, 80);
    EXPECT_EQ(parms.Freq[15].FreqWarpAdj, -5);
}

TEST(TuneDacValues, ChannelRoundTrip)
{
    ChannelRadioParms ch;
    // No two fields share a value, so arrays swapped on the way would show. The negative values
    // and the 200 also check that sign and range survive the copy.
    ch.RssiCalAdj = -3;
    ch.PwrCalAdj = 200;
    ch.FrontAdj = {1, 2, 3};
    ch.ModAdj = {4, 5, 6};
    ch.PwrAdj = {7, 8, 9};
    ch.RxMod8 = {10, 11, 12};
    ch.RxMod5 = {13, 14, 15};
    ch.TxMod8 = {16, 17, 18};
    ch.TxMod5 = {19, 20, 21};
    ch.GainAdj = 22;
    ch.DevAdj = 23;
    ch.FreqWarpAdj = -24;
    const DacValuesRecord values = DacValueCopy::FromChannel(ch);
    EXPECT_EQ(values.TxFC5, (std::array<std::int16_t, 3>{19, 20, 21}));
    ChannelRadioParms back;
    DacValueCopy::ToChannel(back, values);
    EXPECT_EQ(back, ch);
}

TEST(TuneDefaultFiles, SearchOrderAndFallback)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    // The folders must exist before touch is used, since opening a file for writing does not
    // create its folder.
    ASSERT_TRUE(QDir(dir.path()).mkpath("data"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("TST"));
    // The order is the folder of the current file, the named folder under the root, then the root.
    // Each ends in a slash so that a file name can be appended directly.
    const std::vector<std::string> folders =
        TuneCalc::DefaultFileFolders(root + "/data/setup.tst", root, "TST");
    ASSERT_EQ(folders, (std::vector<std::string>{root + "/data/", root + "/TST/", root + "/"}));

    auto candidates = [&folders] {
        std::vector<std::string> names;
        for (const std::string& folder : folders)
            names.push_back(folder + "P510-3x0.tst");
        return names;
    };
    auto touch = [](const std::string& name) {
        QFile file(QString::fromStdString(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    // No candidate exists yet, so the second argument comes back unchanged.
    EXPECT_EQ(TuneCalc::FirstExistingFile(candidates(), "current.tst"), "current.tst");
    touch(root + "/P510-3x0.tst");
    EXPECT_EQ(TuneCalc::FirstExistingFile(candidates(), "current.tst"), root + "/P510-3x0.tst");
    // Files are added from the end of the search order towards its front, so this one must win
    // over the root file that is still there.
    touch(root + "/TST/P510-3x0.tst");
    EXPECT_EQ(TuneCalc::FirstExistingFile(candidates(), "current.tst"), root + "/TST/P510-3x0.tst");
}

} // namespace
