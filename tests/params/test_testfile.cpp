/*
 * Saves transceiver test files through SaveTransceiverFile and reads them back through
 * LoadTransceiverFile, checking both the text on disk and the record in memory. Hand-written files
 * with gaps, bad numbers and out-of-range values pin down what a load changes in the record it is
 * given and what it leaves alone. A load fills an existing RadSpecs, so the starting contents
 * matter: a zeroed record shows what the file supplies, and a copy of WorkingRadSpecs shows what
 * survives. Each test works in its own temporary directory after InitRadioData has run.
 */
#include "params/testfile.h"

#include "kept_fields.h"

#include "foundation/general.h"
#include "params/radiostartup.h"
#include "paramstest.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using namespace DidararIVSpecial;
using paramstest::CrLf;
using paramstest::PathIn;
using paramstest::ReadFile;
using paramstest::WriteFile;

namespace {

class ParamsTestFile : public ::testing::Test {
protected:
    // InitRadioData must come after the directory check, since its path is built from that
    // directory. The name it gets belongs to a file that no test creates. A fatal failure here
    // keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        InitRadioData(PathIn(dir, "no-radspecs.cfg"));
    }
    // GoogleTest builds a new fixture for each test, so names such as saved.tst, used by two
    // tests, never meet in one directory. The directory is removed with the fixture.
    QTemporaryDir dir;
};

} // namespace

TEST_F(ParamsTestFile, GoldenFileLoadsAndSavesByteForByte)
{
    const std::string golden = ReadFile(PARAMS_TEST_DATA "/golden.tst");
    // Stops here if the reference could not be read, as the byte comparison below would then have
    // nothing to compare with.
    ASSERT_FALSE(golden.empty());
    const std::string copy = PathIn(dir, "golden.tst");
    WriteFile(copy, golden);

    RadSpecs specs;
    ASSERT_TRUE(LoadTransceiverFile(specs, copy));
    EXPECT_EQ(specs.RadioRange, 5);
    EXPECT_EQ(specs.RxOffset, 3);
    EXPECT_FLOAT_EQ(specs.RxGainVpp, 2.25f);
    EXPECT_FLOAT_EQ(specs.PowerCalPoints.PowerPoint[1], 1.5f);
    EXPECT_EQ(specs.RssiThreshold, 20);
    EXPECT_EQ(specs.RssiTempComp.TableID, 8123);
    // One set of level points serves both structures: the calibration section's points are also
    // the temperature compensation's levels.
    EXPECT_EQ(specs.RssiTempComp.LevelPoint, specs.RssiCalPoints.RssiPoint);
    EXPECT_EQ(specs.RssiTempComp.Delta[5][3], -1);
    EXPECT_EQ(specs.RssiTempComp.RssiTempTable[9][8], 0xFD);
    EXPECT_EQ(specs.BandTable[1][7][2].TxFreq, 163000000);
    EXPECT_EQ(specs.BandTable[1][7][2].TxCN, 0);  // CN and FC values are not in the test file

    // A new name matters here: a save into an existing file keeps keys it does not know, so only a
    // fresh file proves that every byte came from the writer.
    const std::string saved = PathIn(dir, "saved.tst");
    ASSERT_TRUE(SaveTransceiverFile(saved, specs));
    EXPECT_EQ(ReadFile(saved), golden);
    RadSpecs back;
    ASSERT_TRUE(LoadTransceiverFile(back, saved));
    EXPECT_EQ(KeptFields::RadSpecsDifference(specs, back), "");
}

TEST_F(ParamsTestFile, RoundTripOfTheWorkingRecord)
{
    RadSpecs source = WorkingRadSpecs;
    source.RadioType = 2;
    source.RadioRange = 4;
    source.Sa7026Synthesizer = true;
    source.TxOffset = 16;
    source.RssiThreshold = 35;
    // In the file this frequency is in MHz, 950.0125, so four decimals are needed to bring the
    // 12.5 kHz part back.
    source.BandTable[2][9][1].RxFreq = 950012500;
    const std::string file = PathIn(dir, "rt.tst");
    ASSERT_TRUE(SaveTransceiverFile(file, source));

    RadSpecs loaded;  // all zero: every field must come from the file
    ASSERT_TRUE(LoadTransceiverFile(loaded, file));
    // The file holds only the frequencies of the tune points.
    for (int d = 0; d < DeckTypeCount; ++d)
        for (int r = 0; r < RangeCount; ++r)
            for (int p = 0; p < TunePointCount; ++p) {
                // Copies over just the CN and FC values, which would otherwise still be zero, so
                // that the whole records can be compared below. RxFreq and TxFreq are left as
                // loaded; copying them too would hide a frequency lost on the way.
                RadSpecsPoint& point = loaded.BandTable[d][r][p];
                const RadSpecsPoint& want = source.BandTable[d][r][p];
                point.RxCN = want.RxCN; point.RxFC8 = want.RxFC8; point.RxFC5 = want.RxFC5;
                point.TxCN = want.TxCN; point.TxFC8 = want.TxFC8; point.TxFC5 = want.TxFC5;
            }
    EXPECT_EQ(loaded, source);
}

// The RSSI threshold's level is written in full, so every raw value up to 130 (0 dBm) comes
// back from a save; the lowest one's level does not fit 16 bits.
TEST_F(ParamsTestFile, RssiThresholdsKeepThroughSaveAndLoad)
{
    struct Case {
        std::int16_t raw;
        const char* line;
    };
    // The written number is 130 minus the raw value: -1 gives 131, and -32768 gives 32898, which
    // is above the 16-bit maximum of 32767. Reading applies the same subtraction, 130 - 32898 =
    // -32768, so the arithmetic needs a wider type than the field.
    const Case cases[] = {
        {INT16_MIN, "RSSI Threshold=32898"},
        {-32638, "RSSI Threshold=32768"},
        {-1, "RSSI Threshold=131"},
        {130, "RSSI Threshold=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RadSpecs specs = WorkingRadSpecs;
        specs.RssiThreshold = c.raw;
        const std::string file = PathIn(dir, "threshold.tst");
        ASSERT_TRUE(SaveTransceiverFile(file, specs));
        // The line ends on both sides make this a whole-line match; without the last one, a search
        // for 131 would also accept 1310.
        EXPECT_NE(ReadFile(file).find(std::string("\r\n") + c.line + "\r\n"), std::string::npos);
        // Starts from the working record because the file lacks the CN and FC values, which would
        // differ from specs if this one began at zero.
        RadSpecs back = WorkingRadSpecs;
        ASSERT_TRUE(LoadTransceiverFile(back, file));
        EXPECT_EQ(back.RssiThreshold, c.raw);
        EXPECT_EQ(KeptFields::RadSpecsDifference(specs, back), "");
    }

    // A level written with its sign, as low as 16 bits go, keeps its raw value from then on.
    const std::string file = PathIn(dir, "signed.tst");
    // The sign does not change the level: -32768 is read like 32768, and 130 - 32768 gives the raw
    // value -32638.
    WriteFile(file, CrLf({"[Tune Adjusts]", "RSSI Threshold=-32768"}));
    RadSpecs specs = WorkingRadSpecs;
    ASSERT_TRUE(LoadTransceiverFile(specs, file));
    EXPECT_EQ(specs.RssiThreshold, -32638);
    ASSERT_TRUE(SaveTransceiverFile(file, specs));
    RadSpecs back = WorkingRadSpecs;
    ASSERT_TRUE(LoadTransceiverFile(back, file));
    EXPECT_EQ(back.RssiThreshold, -32638);
}

TEST_F(ParamsTestFile, ReadingRules)
{
    const std::string file = PathIn(dir, "rules.tst");
    // The file mixes valid, empty, missing and malformed entries. The RSSI Point 0 under the
    // temperature section is a decoy: LevelPoint must take 12 from the calibration section, not
    // 99.
    WriteFile(file, CrLf({"[Transceiver Parameters]", "Radio Type=5", "[Tune Adjusts]",
                          "RSSI Threshold=-110", "[RSSI Calibration]", "RSSI Point 0=12",
                          "[RSSI Temp Comp]", "RSSI Point 0=99", "A/D Point 3=1,,3",
                          "[RSSI Temp Table]", "Row0A=01,,03", "[M620 Range 3]",
                          "Mid  Rx Frequency=140.0125", "Low  Rx Frequency=abc"}));
    RadSpecs specs = WorkingRadSpecs;
    // The sevens here and the nines below mark entries the load did not touch.
    specs.RssiTempComp.Reading[3] = {7, 7, 7, 7, 7, 7};
    specs.RssiTempComp.RssiTempTable[10].fill(9);
    const RadSpecs before = specs;
    ASSERT_TRUE(LoadTransceiverFile(specs, file));
    EXPECT_EQ(specs.RadioType, 2);
    EXPECT_EQ(specs.RadioRange, before.RadioRange);
    // A signed level gives the same result as an unsigned one: 130 - 110 = 20.
    EXPECT_EQ(specs.RssiThreshold, 20);
    EXPECT_EQ(specs.RssiTempComp.LevelPoint[0], 12);
    // In a reading list an empty field keeps the old value, as do the fields past the end of the
    // line.
    EXPECT_EQ(specs.RssiTempComp.Reading[3], (std::array<std::int16_t, 6>{1, 7, 3, 7, 7, 7}));
    EXPECT_EQ(specs.RssiTempComp.RssiTempTable[10][0], 1);
    // Unlike the reading list, an empty field in a table row becomes 0 rather than keeping its 9.
    // Fields past the end of the row do stay as they were. The row number in the key is
    // hexadecimal, so Row0A is row 10.
    EXPECT_EQ(specs.RssiTempComp.RssiTempTable[10][1], 0);
    EXPECT_EQ(specs.RssiTempComp.RssiTempTable[10][2], 3);
    EXPECT_EQ(specs.RssiTempComp.RssiTempTable[10][3], 9);
    // MHz in the file becomes Hz in the record, 140.0125 to 140012500. The Low entry's "abc" is no
    // number, so that frequency keeps its earlier value.
    EXPECT_EQ(specs.BandTable[1][3][1].RxFreq, 140012500);
    EXPECT_EQ(specs.BandTable[1][3][0].RxFreq, before.BandTable[1][3][0].RxFreq);
}

// The largest single and its negative, written with the digits they need, come back
// unchanged from a save.
TEST_F(ParamsTestFile, LargestSinglesReadBackAfterASave)
{
    const std::string file = PathIn(dir, "large.tst");
    WriteFile(file, CrLf({"[Tune Adjusts]", "Rx Gain Vpp=3.4028234e38", "[Power Tuning]",
                          "Power Point 1=-3.4028234E+38"}));
    RadSpecs specs = WorkingRadSpecs;
    ASSERT_TRUE(LoadTransceiverFile(specs, file));
    constexpr float largest = std::numeric_limits<float>::max();
    // Exact equality is intended: the eight digits given are just enough to round to the largest
    // float. Seven digits, 3.402823e38, would read back as a smaller one.
    ASSERT_EQ(specs.RxGainVpp, largest);
    ASSERT_EQ(specs.PowerCalPoints.PowerPoint[1], -largest);
    const std::string saved = PathIn(dir, "saved.tst");
    ASSERT_TRUE(SaveTransceiverFile(saved, specs));
    RadSpecs back = WorkingRadSpecs;
    ASSERT_TRUE(LoadTransceiverFile(back, saved));
    EXPECT_EQ(back.RxGainVpp, largest);
    EXPECT_EQ(back.PowerCalPoints.PowerPoint[1], -largest);
}

TEST_F(ParamsTestFile, DeckTypeAndRangeStayInsideTheTables)
{
    const std::string file = PathIn(dir, "neg.tst");
    WriteFile(file, CrLf({"[Transceiver Parameters]", "Radio Type=-1", "Radio Range=-4"}));
    RadSpecs specs = WorkingRadSpecs;
    specs.RadioType = 1;
    specs.RadioRange = 12;  // out of range before: a missing key would reduce it to 2
    ASSERT_TRUE(LoadTransceiverFile(specs, file));
    EXPECT_EQ(specs.RadioType, 1);
    EXPECT_EQ(specs.RadioRange, 0);

    // With only the section header left, the load has no range to read and must bring the record's
    // own 12 into range.
    WriteFile(file, CrLf({"[Transceiver Parameters]"}));
    specs.RadioRange = 12;
    ASSERT_TRUE(LoadTransceiverFile(specs, file));
    EXPECT_EQ(specs.RadioRange, 2);
}

TEST_F(ParamsTestFile, LocaleAndForeignKeys)
{
    RadSpecs specs = WorkingRadSpecs;
    specs.PowerCalPoints.PowerPoint[2] = 1.5f;
    specs.PowerCalPoints.PowerPoint[3] = 1.2345678f; // eight digits to read back the same
    const std::string file = PathIn(dir, "comma.tst");
    // The file exists before the save and holds a key the writer does not know; the save has to
    // update the file around it.
    WriteFile(file, CrLf({"[Power Tuning]", "Operator=JK"}));
    {
        // The block ends the comma setting before the load, so text written with a decimal comma
        // is read back after the setting's scope has closed.
        General::ScopedLocaleSeparators comma(",", "-");
        ASSERT_TRUE(SaveTransceiverFile(file, specs));
    }
    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("Power Point 2=1,5\r\n"), std::string::npos);
    EXPECT_NE(text.find("Operator=JK\r\n"), std::string::npos);
    RadSpecs loaded;
    ASSERT_TRUE(LoadTransceiverFile(loaded, file));
    EXPECT_FLOAT_EQ(loaded.PowerCalPoints.PowerPoint[2], 1.5f);
    // Compared exactly, since EXPECT_FLOAT_EQ tolerates a few units in the last place and would
    // miss a lost eighth digit.
    EXPECT_EQ(loaded.PowerCalPoints.PowerPoint[3], 1.2345678f);
}

TEST_F(ParamsTestFile, RefusedNamesLeaveTheRecordAlone)
{
    RadSpecs specs = WorkingRadSpecs;
    EXPECT_FALSE(LoadTransceiverFile(specs, ""));
    EXPECT_FALSE(LoadTransceiverFile(specs, PathIn(dir, "missing.tst")));
    // Compares the full record, so a refused load may not even partly clear or fill it.
    EXPECT_EQ(specs, WorkingRadSpecs);
}
