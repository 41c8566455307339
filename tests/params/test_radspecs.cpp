/*
 * Checks how the global radio records are filled at start-up and kept in a tune-point file.
 * InitRadioData sets WorkingRadSpecs from DefaultRadSpecs and lays the file's values over it;
 * SaveRadSpecs writes the working tune points back out. The records are shared by the whole
 * process, so each test calls InitRadioData on a path in its own temporary directory before it
 * looks at them.
 */
#include "params/radiostartup.h"

#include "params/radspecsfile.h"
#include "params/testfile.h"
#include "paramstest.h"
#include "diagnostics/levelconv.h"
#include "radio/decktables.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace DidararIVSpecial;
using paramstest::CrLf;
using paramstest::PathIn;
using paramstest::ReadFile;
using paramstest::WriteFile;

TEST(ParamsRadioStartup, BuiltInRecordsWithoutRadSpecs)
{
    QTemporaryDir dir;
    InitRadioData(PathIn(dir, "radspecs.cfg"));
    EXPECT_EQ(WorkingRadSpecs, DefaultRadSpecs);
    EXPECT_EQ(SplinterFreqs.size(), 6u);
    EXPECT_EQ(RestrictedBands.size(), 1u);
    EXPECT_EQ(DefaultRadSpecs.RxFc8Adj, (std::array<std::int16_t, 3>{75, 76, 78}));
    EXPECT_EQ(DefaultRadSpecs.RxFc5Adj, (std::array<std::int16_t, 3>{120, 122, 123}));
    EXPECT_EQ(DefaultRadSpecs.TxFc8Adj, (std::array<std::int16_t, 3>{75, 76, 77}));
    EXPECT_EQ(DefaultRadSpecs.TxFc5Adj, (std::array<std::int16_t, 3>{120, 120, 121}));
    EXPECT_EQ(DefaultRadSpecs.RssiTempComp.Reading[4][0], 164);
    EXPECT_EQ(DefaultRadSpecs.RssiTempComp.Reading[4][5], 180);
    EXPECT_EQ(DefaultRadSpecs.RssiTempComp.TableID, Diagnostics::TodayAgeStamp());
    EXPECT_TRUE(DeckTypePresent[0] && DeckTypePresent[1] && DeckTypePresent[2]);
    EXPECT_FALSE(RangeAvailable[0][9]);
    EXPECT_TRUE(RangeAvailable[2][5]);
    // Range 9 of type 0 has tune points although RangeAvailable marks it as not available.
    EXPECT_EQ(DefaultRadSpecs.BandTable[0][9][0].RxFreq, 496000000);
    // The built-in temperature table is filled from the built-in readings.
    EXPECT_NE(DefaultRadSpecs.RssiTempComp.RssiTempTable, RadSpecs{}.RssiTempComp.RssiTempTable);
}

TEST(ParamsRadSpecsFile, OneKeyChangesOneValue)
{
    QTemporaryDir dir;
    const std::string file = PathIn(dir, "radspecs.cfg");
    // Low and Mid are padded to five characters, so "Mid Tx" with one space matches no key. The
    // value "abc" is no number and leaves the default in place.
    WriteFile(file, CrLf({"[M620 Range 3]", "Mid  Rx CN=130", "Mid Tx CN=7", "Low  Tx Frequency=abc",
                          "High Tx Frequency=460.0125"}));
    InitRadioData(file);
    RadSpecs expected = DefaultRadSpecs;
    expected.BandTable[1][3][1].RxCN = 130;
    // Frequencies are MHz in the file and whole Hz in memory: 460.0125 becomes 460012500.
    expected.BandTable[1][3][2].TxFreq = 460012500;
    EXPECT_EQ(WorkingRadSpecs, expected);
}

TEST(ParamsRadSpecsFile, SaveAndReadBackReproducesEveryTunePoint)
{
    QTemporaryDir dir;
    const std::string file = PathIn(dir, "radspecs.cfg");
    InitRadioData(file);
    WorkingRadSpecs.BandTable[0][0][0].TxFreq = 460012500;
    // A negative adjust shows that the sign survives the file.
    WorkingRadSpecs.BandTable[2][9][2].TxFC5 = -2;
    // Copied now because the second InitRadioData refills WorkingRadSpecs.
    const RadSpecs edited = WorkingRadSpecs;
    ASSERT_TRUE(SaveRadSpecs(file));
    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("[M610 Range 0]\r\nLow  Rx Frequency=406.000000\r\nLow  Tx Frequency=460.012500\r\n"
                        "Low  Rx CN=96\r\nLow  Rx FC 8=72\r\nLow  Rx FC 5=122\r\nLow  Tx CN=86\r\n"
                        "Low  Tx FC 8=72\r\nLow  Tx FC 5=122\r\nMid  Rx Frequency="),
              std::string::npos);
    EXPECT_NE(text.find("High Tx FC 5=-2\r\n"), std::string::npos);

    InitRadioData(file);  // the next start
    EXPECT_EQ(WorkingRadSpecs.BandTable, edited.BandTable);
    // Without this, losing both edits before the copy would go unnoticed.
    EXPECT_NE(WorkingRadSpecs.BandTable, DefaultRadSpecs.BandTable);
}
