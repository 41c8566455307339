// The measurement arithmetic of the calibration windows.
#include "calibration/calreadings.h"
#include "calibration/rxgaincalc.h"
#include "calibration/tempcompgrid.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

using namespace Calibration;

namespace {

// One row of the table: four raw readings of a point and the whole number they must average to.
struct MeanCase {
    std::array<std::int16_t, 4> readings;
    std::int16_t mean;
};

TEST(CalReadings, MeanOfFourRoundsHalvesToEven)
{
    // An exact half goes to the even neighbour: 100, 100, 101, 101 sum to 402, and 100.5 becomes
    // 100, while 101, 101, 102, 102 give 101.5, which becomes 102. Other fractions round to the
    // nearest number, so three 255s and a 254 (254.75) give 255.
    const MeanCase cases[] = {
        {{100, 101, 101, 102}, 101}, {{100, 100, 101, 101}, 100}, {{101, 101, 102, 102}, 102},
        {{60, 61, 61, 62}, 61},      {{60, 60, 61, 61}, 60},      {{61, 61, 62, 62}, 62},
        {{10, 10, 11, 11}, 10},      {{11, 11, 12, 12}, 12},      {{0, 0, 0, 1}, 0},
        {{255, 255, 255, 254}, 255},
    };
    for (const MeanCase& c : cases)
        EXPECT_EQ(MeanOfReadings(c.readings), c.mean) << c.readings[0] << " " << c.readings[3];
    // A sum beyond 16 bits has no mean (nothing is stored).
    EXPECT_FALSE(MeanOfReadings({32767, 32767, 1, 1}).has_value());
}

TEST(CalReadings, PointsOfASeriesRiseStrictly)
{
    // The point is a zero-based index into the series. Point 0 has no predecessor, so its previous
    // value is ignored, even when it is higher.
    struct Case {
        std::int16_t mean;
        std::int32_t point;
        std::int16_t previous;
        std::int16_t stored;
    };
    // A mean at or below the previous point is raised to that point plus 1: 138 and 140 after 140
    // both become 141, while 150 stays. After 32767 that step would not fit in 16 bits, so the
    // mean 5 is kept as it is.
    const Case cases[] = {
        {138, 1, 140, 141}, {140, 1, 140, 141}, {150, 1, 140, 150}, // power window examples
        {88, 3, 90, 91},    {90, 3, 90, 91},                        // RSSI window examples
        {20, 0, 90, 20},                                            // the first point as measured
        {5, 2, std::numeric_limits<std::int16_t>::max(), 5},        // no overflow past 16 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(RisingPoint(c.mean, c.point, c.previous), c.stored) << c.mean << " after " << c.previous;
}

TEST(CalReadings, SeriesTakesFourReadingsOnlyAfterStart)
{
    ReadingSeries series;
    EXPECT_FALSE(series.Collecting());
    EXPECT_FALSE(series.Add(7)); // only shown
    series.Start();
    EXPECT_FALSE(series.Add(100));
    EXPECT_FALSE(series.Add(100));
    EXPECT_FALSE(series.Add(101));
    // The fourth reading is the one that returns true, and it also ends the collecting, so a
    // caller gets the completion signal once per series.
    EXPECT_TRUE(series.Add(101));
    EXPECT_FALSE(series.Collecting());
    EXPECT_FALSE(series.Add(200)); // a fifth reading changes nothing
    // 402 / 4 = 100.5, which goes to the even 100. Had the 7 from before Start been counted, the
    // mean would be far lower.
    EXPECT_EQ(series.Mean(), 100);
}

TEST(CalReadings, PageKeysStepThePowerSettingModulo256)
{
    struct Case {
        std::int16_t from;
        bool up;
        bool ctrl;
        std::int16_t to;
    };
    // A plain key steps by 1 and Ctrl by 10, wrapping within 0 to 255: 250 + 10 = 260 becomes 4,
    // and 5 - 10 = -5 becomes 251.
    const Case cases[] = {{255, true, false, 0}, {0, false, false, 255}, {5, false, true, 251},
                          {250, true, true, 4},  {100, true, false, 101}, {100, false, false, 99}};
    for (const Case& c : cases)
        EXPECT_EQ(StepPowerSetting(c.from, c.up, c.ctrl), c.to) << c.from;
}

TEST(CalReadings, TestPointComesFromTheBandTableWithOffsets)
{
    RadSpecs specs;
    // TunePoint hands back a pointer into specs, so the frequencies written through it are the
    // ones ApplyTestPoint looks up below.
    RadSpecsPoint* mid = TunePoint(specs, 1, 4, 1);
    ASSERT_NE(mid, nullptr);
    mid->RxFreq = 150000000;
    mid->TxFreq = 155000000;
    ChannelRadioParms channel;
    channel.RadioType = 1;
    channel.RadioRange = 4;
    // Throwaway frequencies: the results below must come from the table plus the offsets, not from
    // what the channel held.
    channel.RxFreq = 1;
    channel.TxFreq = 2;
    EXPECT_TRUE(ApplyTestPoint(channel, specs, 1, 75000, -75000));
    EXPECT_EQ(channel.RxFreq, 150075000);
    EXPECT_EQ(channel.TxFreq, 154925000);

    // No tune point for the deck type or range, or a sum beyond 32 bits: the channel keeps its
    // own frequencies.
    ChannelRadioParms other = channel;
    other.RadioType = 3;
    EXPECT_FALSE(ApplyTestPoint(other, specs, 1, 0, 0));
    EXPECT_EQ(other.RxFreq, 150075000);
    other.RadioType = 1;
    other.RadioRange = 10;
    EXPECT_FALSE(ApplyTestPoint(other, specs, 1, 0, 0));
    other.RadioRange = 4;
    // The receive sum, 150000000 + 2147483647, overflows 32 bits. The transmit sum would fit, yet
    // the whole call is refused, so the channel is not left half changed.
    EXPECT_FALSE(ApplyTestPoint(other, specs, 1, std::numeric_limits<std::int32_t>::max(), 0));
    // Type and range are back at their first values here, so comparing the whole record shows that
    // none of the three refusals wrote to it.
    EXPECT_EQ(other, channel);
}

TEST(RxGainCalc, SeriesCompletesOrCorrectsTheGain)
{
    struct Case {
        const char* what;
        float reading; // all four readings
        double target;
        double tolerance;
        double factor;
        std::int16_t gain;
        bool complete;
        std::int16_t newGain;
        bool clamped;
    };
    // The corrected gain is gain + (target - mean) * factor, rounded half to even and held within
    // 0 to 255. For 1.9 that is 100 + 0.1 * 64 = 106.4, so 106; for 4.0 it is 10 - 128 = -118,
    // clamped to 0. 1.9296875 is exact in binary, so its correction is exactly 4.5. A result too
    // large for 16 bits is dropped rather than clamped.
    const Case cases[] = {
        {"within the tolerance", 1.98f, 2.0, 0.05, 64, 100, true, 100, false},
        {"difference equal to the tolerance", 1.95f, 2.0, 0.05, 64, 100, true, 100, false},
        {"too low by 0.1", 1.9f, 2.0, 0.05, 64, 100, false, 106, false},
        {"too high", 2.5f, 2.0, 0.05, 64, 100, false, 68, false},
        {"104.5 to even", 1.9296875f, 2.0, 0.05, 64, 100, false, 104, false},
        {"105.5 to even", 1.9296875f, 2.0, 0.05, 64, 101, false, 106, false},
        {"below zero", 4.0f, 2.0, 0.05, 64, 10, false, 0, true},
        {"above 255", 0.0f, 2.0, 0.05, 64, 250, false, 255, true},
        {"beyond 16 bits keeps the gain", 0.0f, 5.0, 0.05, 1.0e6, 120, false, 120, false},
    };
    for (const Case& c : cases) {
        const RxGainResult r = EvaluateRxGain({c.reading, c.reading, c.reading, c.reading}, c.target,
                                              c.tolerance, c.factor, c.gain);
        EXPECT_EQ(r.complete, c.complete) << c.what;
        EXPECT_EQ(r.gain, c.newGain) << c.what;
        EXPECT_EQ(r.clamped, c.clamped) << c.what;
    }
    // The mean is taken over four different readings.
    const RxGainResult mixed = EvaluateRxGain({1.8f, 1.9f, 2.0f, 1.9f}, 2.0, 0.05, 64, 100);
    EXPECT_FLOAT_EQ(mixed.mean, 1.9f);
    EXPECT_EQ(mixed.gain, 106);
}

TEST(TempCompGrid, ReadingsRiseWithTheLevelAtEachTemperature)
{
    RssiTempComp comp;
    // Reading is indexed by level, then temperature. The 50 is higher than the 40 stored next,
    // which shows that level 0 is not compared with an older value.
    comp.Reading[0][2] = 50; // from the test file
    // The first level of a temperature is stored as measured.
    EXPECT_EQ(StoreTempCompPoint(comp, 0, 2, 40), 40);
    EXPECT_EQ(comp.Reading[0][2], 40);
    // A later level not above the one before becomes that one + 1.
    EXPECT_EQ(StoreTempCompPoint(comp, 1, 2, 40), 41);
    EXPECT_EQ(StoreTempCompPoint(comp, 2, 2, 60), 60);
    // Other temperatures are independent.
    EXPECT_EQ(StoreTempCompPoint(comp, 1, 3, 0), 1);
    // Outside the grid nothing is stored.
    EXPECT_FALSE(StoreTempCompPoint(comp, 6, 0, 1).has_value());
    // Both indexes run from 0 to 5. One outside that range yields an empty result instead of
    // touching memory beyond the grid.
    EXPECT_FALSE(StoreTempCompPoint(comp, 0, -1, 1).has_value());
    EXPECT_FALSE(TempCompReading(comp, 0, 6).has_value());
}

TEST(TempCompGrid, WalkGoesLevelByLevelThroughSixTemperatures)
{
    std::int16_t level = 0;
    std::int16_t temp = 0;
    int steps = 0;
    while (!AdvanceTempCompPoint(level, temp)) {
        ++steps;
        // Stops the test if the walk never reports its end, which would otherwise loop forever.
        ASSERT_LT(steps, 40);
        if (steps == 5) {
            EXPECT_TRUE(level == 5 && temp == 0);
        }
        if (steps == 6) {
            EXPECT_TRUE(level == 0 && temp == 1);
        }
    }
    EXPECT_EQ(steps, 35); // the 36th advance ends the walk
    // The temperature ends one past the last index, so after the final advance the pair no longer
    // names a cell of the grid.
    EXPECT_EQ(temp, 6);
    EXPECT_EQ(level, 0);
}

TEST(TempCompGrid, GridGoesIntoTheTablesInTheirCellOrder)
{
    RssiTempComp comp;
    // The source is indexed by RSSI band first, but the flat table holds 16 RSSI bands per
    // temperature: [3][5] lands at 5 * 16 + 3 = 83, and [15][0] at 15.
    comp.RssiTempTable[3][5] = 200; // RSSI band 3, temperature band 5
    comp.RssiTempTable[15][0] = 7;
    CalibrationTables tables;
    // The copy fills the cells and must leave the table's ID alone; stamping it is up to the
    // caller.
    tables.RssiTempTableID = 1234;
    CopyTempTableToTables(tables, comp);
    EXPECT_EQ(tables.RssiTempTable[5 * 16 + 3], 200);
    EXPECT_EQ(tables.RssiTempTable[15], 7);
    EXPECT_EQ(tables.RssiTempTableID, 1234);
}

} // namespace
