// The tuning settings file "tune.ini": defaults, conversions and the round trip.
#include "tuning/tunelimits.h"

#include "foundation/general.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Each test gets its own temporary folder, removed with the fixture. The path in "file" names
// nothing on disk until Write is called, which the test for the missing file relies on.
class TuneLimitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Fixes the separators so that numbers such as 150.5 convert the same way whatever the
        // locale of the machine.
        General::SetLocaleSeparators(".", "-");
        file = dir.filePath("tune.ini").toStdString();
    }

    void Write(const std::string& text)
    {
        // WriteOnly empties an existing file, so each call replaces the whole content. Without
        // text mode the "\r\n" endings are written as given, and the file is closed on return,
        // before any read.
        QFile out(QString::fromStdString(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.data(), static_cast<qint64>(text.size()));
    }

    QTemporaryDir dir;
    std::string file;
};

TEST_F(TuneLimitsTest, MissingFileGivesTheDefaultsAndCreatesNothing)
{
    TuneLimits limits;
    TuneSettings::ReadTuneLimits(limits, file);
    EXPECT_EQ(limits.tcxoTolerance, 200);
    EXPECT_EQ(limits.freqWarpTolerance, 100);
    EXPECT_FLOAT_EQ(limits.powerCalTolerance, 0.01f);
    EXPECT_FLOAT_EQ(limits.txPowerLevel, 5.0f);
    EXPECT_FLOAT_EQ(limits.txPowerTolerance, 0.1f);
    EXPECT_FLOAT_EQ(limits.modBalanceLevel, -0.55f);
    EXPECT_EQ(limits.deviationToleranceWide, 100);
    EXPECT_EQ(limits.deviationToleranceNarrow, 50);
    // Levels held on the raw RSSI scale: -90 dBm is 40, -50 dBm is 80.
    EXPECT_EQ(limits.frontEndSigGenLevel, 40);
    // The raw scale is dBm plus 130: -50 + 130 = 80.
    EXPECT_EQ(limits.rxFcSigGenLevel, 80);
    EXPECT_EQ(limits.rxGainSigGenLevel, 80);
    EXPECT_FLOAT_EQ(limits.testPointVoltageRev0, 2.0f);
    EXPECT_FLOAT_EQ(limits.testPointVoltageRev1, 3.0f);
    EXPECT_FLOAT_EQ(limits.voltageFactor, 64.0f);
    EXPECT_EQ(limits.verifyRssiTolerance, 3);
    EXPECT_FLOAT_EQ(limits.verifyPowerTolerance, 0.2f);
    EXPECT_EQ(limits.verifyFreqTolerance, 100);
    // Reading must not leave a file behind as a side effect.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
}

TEST_F(TuneLimitsTest, ValuesConvertOrKeepTheMember)
{
    struct Case {
        const char* value;
        std::int16_t expected;
    };
    // Halves round to even: 150.5 gives 150 and 151.5 gives 152. Text that is no number, and
    // 40000, which is above the 16-bit limit of 32767, end as 0 and not as the default 200.
    const Case cases[] = {{"150.5", 150}, {"150.6", 151}, {"151.5", 152}, {"abc", 0}, {"40000", 0}};
    for (const Case& c : cases) {
        Write(std::string("[TCXO]\r\nTolerance (Hz)=") + c.value + "\r\n");
        // A new object for each case, so that nothing read in the case before can remain in the
        // member.
        TuneLimits limits;
        TuneSettings::ReadTuneLimits(limits, file);
        EXPECT_EQ(limits.tcxoTolerance, c.expected) << c.value;
    }

    // A level given without its minus sign reads as the same level.
    Write("[Rx Front End]\r\nSig Gen Level (dBm)=90\r\n[Tx Power]\r\nLevel (W)=4.5\r\n");
    TuneLimits limits;
    TuneSettings::ReadTuneLimits(limits, file);
    // 90 is taken as -90, and -90 + 130 = 40.
    EXPECT_EQ(limits.frontEndSigGenLevel, 40);
    EXPECT_FLOAT_EQ(limits.txPowerLevel, 4.5f);
}

TEST_F(TuneLimitsTest, WriteCarriesEveryKeyThroughUnchanged)
{
    // A single that seven significant digits do not carry back.
    Write("[Rx Front End]\r\nSig Gen Level (dBm)=90\r\n[Tx Power Cal]\r\nTolerance (W)=2.2345678\r\n");
    TuneLimits read;
    TuneSettings::ReadTuneLimits(read, file);
    TuneSettings::WriteTuneLimits(read, file);

    // The raw 40 is turned back into dBm for the file, 40 - 130 = -90, so the missing sign is now
    // written out.
    EXPECT_EQ(General::ReadIni(file, "Rx Front End", "Sig Gen Level (dBm)", ""), "-90");
    // This key was not in the file: the write also stores the defaults that the read filled in.
    EXPECT_EQ(General::ReadIni(file, "Rx FC", "Rx FC Sig Gen Level (dBm)", ""), "-50");
    // The text is that of the nearest single, with eight significant digits, enough for the
    // comparison below to hold exactly.
    EXPECT_EQ(General::ReadIni(file, "Tx Power Cal", "Tolerance (W)", ""), "2.2345679");
    EXPECT_EQ(General::ReadIni(file, "Mod Balance", "Level (dB)", ""), "-0.55");
    EXPECT_EQ(General::ReadIni(file, "Verify Pwr", "Tolerance (Hz)", ""), "100");
    TuneLimits again;
    TuneSettings::ReadTuneLimits(again, file);
    EXPECT_EQ(again, read);
}

// The largest single reads back after a write as it was read.
TEST_F(TuneLimitsTest, LargestSingleReadsBackAfterAWrite)
{
    // Covers both signs and both ways of writing the exponent, "e38" and "E+38".
    Write("[Tx Power Cal]\r\nTolerance (W)=3.4028234e38\r\n[Mod Balance]\r\nLevel (dB)=-3.4028234E+38\r\n");
    TuneLimits read;
    TuneSettings::ReadTuneLimits(read, file);
    // An assertion, because the round trip proves nothing unless the first read gave exactly the
    // limit.
    ASSERT_EQ(read.powerCalTolerance, std::numeric_limits<float>::max());
    ASSERT_EQ(read.modBalanceLevel, -std::numeric_limits<float>::max());
    // The written text must not be rounded up: 3.402824e38, for example, already lies beyond the
    // range of a single and could not be read back.
    TuneSettings::WriteTuneLimits(read, file);
    TuneLimits again;
    TuneSettings::ReadTuneLimits(again, file);
    EXPECT_EQ(again, read);
}

TEST(TuneLimitsPick, OnlyTheHalfChannelTakesTheNarrowValues)
{
    TuneLimits limits;
    // Wide and narrow differ in each pair, and the two kinds of level differ from each other, so a
    // value taken from the wrong member fails.
    limits.deviationLevelWide = 4.0f;
    limits.deviationLevelNarrow = 2.3f;
    limits.deviationToleranceWide = 100;
    limits.deviationToleranceNarrow = 50;
    limits.sigGenDevLevelWide = 4.1f;
    limits.sigGenDevLevelNarrow = 2.2f;
    // Only 1 selects the narrow set; the values on either side of it, 0 and 2, both give the wide
    // one.
    for (const std::int32_t chanBW : {0, 1, 2}) {
        const DeviationPick pick = TuneSettings::PickDeviation(limits, chanBW);
        const bool narrow = chanBW == 1;
        EXPECT_FLOAT_EQ(pick.deviationLevel, narrow ? 2.3f : 4.0f) << chanBW;
        EXPECT_EQ(pick.deviationTolerance, narrow ? 50 : 100) << chanBW;
        EXPECT_FLOAT_EQ(pick.sigGenDevLevel, narrow ? 2.2f : 4.1f) << chanBW;
    }
}

} // namespace
