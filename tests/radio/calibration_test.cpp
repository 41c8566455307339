// Calibration tables and the diagnostics level conversions they use.
#include "radiotest.h"

#include "diagnostics/levelconv.h"
#include "diagnostics/levelcurve.h"
#include "radio/calibration.h"

namespace {

RssiCalPoints BuiltInRssiPoints()
{
    RssiCalPoints points;
    points.RssiPoint = {10, 20, 30, 40, 60, 70};
    points.AdPoint = {87, 105, 124, 141, 176, 197};
    return points;
}

// The age stamp a table built during the test carries (either side of a midnight).
void ExpectStampedToday(std::int32_t before, std::int32_t id)
{
    // Read after the build, while before was read ahead of it: if midnight passes in between, the
    // table may carry either day.
    const std::int32_t after = Diagnostics::TodayAgeStamp();
    EXPECT_TRUE(id == before || id == after) << id;
}

// The default RSSI tables are shared state, so each test starts with them freshly filled and puts
// back what it found. The save must come before the fills, or TearDown would restore the fresh
// values.
class CalibrationTest : public RadioModelTest {
protected:
    void SetUp() override
    {
        RadioModelTest::SetUp();
        saved_ = {InfoM610::DefaultRssiTable, InfoM620::DefaultRssiTable,
                  InfoM690::DefaultRssiTable};
        InfoM610::FillRssiTable(InfoM610::DefaultRssiTable);
        InfoM620::FillRssiTable(InfoM620::DefaultRssiTable);
        InfoM690::FillRssiTable(InfoM690::DefaultRssiTable);
    }
    void TearDown() override
    {
        InfoM610::DefaultRssiTable = saved_[0];
        InfoM620::DefaultRssiTable = saved_[1];
        InfoM690::DefaultRssiTable = saved_[2];
        RadioModelTest::TearDown();
    }

private:
    std::array<RssiTableArray, 3> saved_{};
};

TEST_F(CalibrationTest, RssiTableFromTheBuiltInPoints)
{
    CalibrationTables tables;
    RssiCalPoints points = BuiltInRssiPoints();
    // Order does not matter: the points are sorted by level first.
    std::swap(points.RssiPoint[0], points.RssiPoint[5]);
    // Levels and counts are swapped at the same indexes, so level 10 still belongs to count 87 and
    // the curve is unchanged.
    std::swap(points.AdPoint[0], points.AdPoint[5]);
    const std::int32_t before = Diagnostics::TodayAgeStamp();
    Tables::BuildRssiTable(tables, points);
    ExpectStampedToday(before, tables.RssiTableID);

    for (int c = 0; c <= 69; ++c)
        EXPECT_EQ(tables.RssiTable[c], 130) << c;
    // Each entry is 130 minus the level, interpolated between two points and rounded. Count 96
    // lies halfway between 87 and 105: level 15, stored 115. Count 150 gives 40 + 20 x 9 / 35 =
    // 45.1, stored 85.
    const std::pair<int, int> fixed[] = {{70, 129}, {87, 120}, {96, 115}, {100, 113},
                                         {150, 85}, {200, 59}, {216, 51}};
    for (const auto& [count, value] : fixed)
        EXPECT_EQ(tables.RssiTable[count], value) << count;
    // The last segment runs on past its end at 197: count 217 gives 60 + 10 x 41 / 21 = 79.5,
    // rounded to 80 and stored as 50, the lower limit.
    for (int c = 217; c < 256; ++c)
        EXPECT_EQ(tables.RssiTable[c], 50) << c;

    // The points come back from the table they built.
    RadSpecs specs;
    specs.RssiCalPoints = BuiltInRssiPoints();
    // With the counts cleared, the comparison below proves that they were read back from the
    // table.
    specs.RssiCalPoints.AdPoint = {};
    Tables::LocateRssiPoints(specs, tables);
    EXPECT_EQ(specs.RssiCalPoints.AdPoint, BuiltInRssiPoints().AdPoint);
}

TEST_F(CalibrationTest, RssiTableEdgeSegments)
{
    CalibrationTables tables;
    RssiCalPoints points = BuiltInRssiPoints();
    points.AdPoint = {100, 100, 124, 141, 176, 197}; // first segment has no width
    Tables::BuildRssiTable(tables, points);
    // Levels 10 and 20 share count 100, so there is no slope and counts up to 100 take the limit
    // 50. Count 101 is the first of the next segment.
    EXPECT_EQ(tables.RssiTable[0], 50);
    EXPECT_EQ(tables.RssiTable[100], 50);
    EXPECT_EQ(tables.RssiTable[101], 110); // second segment: 20 + 10 / 24

    // Counts far outside 16 bits' products stay exact and limited.
    points.AdPoint = {-32768, 32767, 124, 141, 176, 197};
    points.RssiPoint = {-32768, 32767, 30, 40, 60, 70};
    Tables::BuildRssiTable(tables, points);
    for (int c = 0; c < 256; ++c) {
        EXPECT_GE(tables.RssiTable[c], 50);
        EXPECT_LE(tables.RssiTable[c], 130);
    }
    // After sorting, count 0 lies between count -32768 and count 124: -32768 + 32798 x 32768 /
    // 32892 is about -94, limited to level 0 and stored as 130.
    EXPECT_EQ(tables.RssiTable[0], 130);
}

// The result is the first count whose entry is at or below 130 minus the level, or 255 if there is
// none. Without a built table, RadioType picks the default one.
TEST_F(CalibrationTest, DbmToRssiCountSearchesTheTableInForce)
{
    CalibrationTables tables;
    RadSpecs specs;
    specs.RadioType = 2;
    // The entry looked for is 130 - 83 = 47. The M690 default ends at 50, so nothing matches; the
    // M610 default drops from 50 at count 179 to 45 at 180.
    EXPECT_EQ(DidararIVSynthesizer::DbmToRssiCount(tables, specs, 83), 255);
    specs.RadioType = 0;
    EXPECT_EQ(DidararIVSynthesizer::DbmToRssiCount(tables, specs, 83), 180);
    specs.RadioType = 7;
    EXPECT_EQ(DidararIVSynthesizer::DbmToRssiCount(tables, specs, 83), 180);
    EXPECT_EQ(DidararIVSynthesizer::DbmToRssiCount(tables, specs, -5), 0);
    EXPECT_EQ(DidararIVSynthesizer::DbmToRssiCount(tables, specs, 10), 65);
    // 130 + 32768 does not fit in 16 bits. Count 0 already lies below it, while the opposite
    // extreme asks for a negative entry and ends at 255.
    EXPECT_EQ(DidararIVSynthesizer::DbmToRssiCount(tables, specs, -32768), 0);
    EXPECT_EQ(DidararIVSynthesizer::DbmToRssiCount(tables, specs, 32767), 255);

    Tables::BuildRssiTable(tables, BuiltInRssiPoints());
    if (tables.RssiTableID == 0)
        tables.RssiTableID = 1; // built on 2000-01-01 it would count as absent
    // A nonzero RssiTableID puts the built table in force: it reaches 120 at count 87, where the
    // default did at 65.
    EXPECT_EQ(DidararIVSynthesizer::DbmToRssiCount(tables, specs, 10), 87);
    EXPECT_EQ(DidararIVSynthesizer::DbmToRssiCount(tables, specs, 83), 255);
}

TEST_F(CalibrationTest, LocatePowerPoints)
{
    CalibrationTables tables;
    RadSpecs specs;
    // Powers are looked up in tenths of a watt, so 2.0 searches for 20 and 9.0 for 90.
    specs.PowerCalPoints.PowerPoint = {2.0f, 3.0f, 4.0f, 0.1f, 9.0f};
    specs.PowerCalPoints.AdPoint = {-1, -1, -1, -1, -1};
    for (int c = 0; c < 256; ++c)
        tables.PwrTable[c] = c <= 10 ? 5 : (c <= 14 ? 20 : (c < 200 ? 35 : 40));
    // If it were examined, 99 would satisfy each target and give index 0 for all points.
    tables.PwrTable[0] = 99; // entry 0 is never examined
    Tables::LocatePowerPoints(specs, tables);
    EXPECT_EQ(specs.PowerCalPoints.AdPoint[0], 12); // run 11..14: 12.5 to even
    EXPECT_EQ(specs.PowerCalPoints.AdPoint[1], 15); // first entry above 30
    EXPECT_EQ(specs.PowerCalPoints.AdPoint[2], 200); // run reaching 255: its first index
    EXPECT_EQ(specs.PowerCalPoints.AdPoint[3], 1);  // target below entry 1
    EXPECT_EQ(specs.PowerCalPoints.AdPoint[4], -1); // never reached: unchanged

    // 12.5 above and 11.5 here both give 12, which neither always rounding up nor always rounding
    // down would do.
    for (int c = 0; c < 256; ++c)
        tables.PwrTable[c] = (c >= 10 && c <= 13) ? 20 : (c < 10 ? 0 : 63);
    Tables::LocatePowerPoints(specs, tables);
    EXPECT_EQ(specs.PowerCalPoints.AdPoint[0], 12); // run 10..13: 11.5 to even
}

TEST_F(CalibrationTest, TempCompPointsAreSortedAndDeltasComputed)
{
    CalibrationTables tables; // no RSSI table: the M610 default is searched
    RadSpecs specs;
    specs.RadioType = 0;
    RssiTempComp& comp = specs.RssiTempComp;
    comp.TableID = 77;
    comp.LevelPoint = {40, 10, 20, 30, 60, 70};
    comp.TempPoint = {70, -30, -10, 10, 30, 50};
    // Each reading encodes its original row and column, so a cell shows after sorting where it
    // came from.
    for (int l = 0; l < 6; ++l)
        for (int t = 0; t < 6; ++t)
            comp.Reading[l][t] = static_cast<std::int16_t>(100 * l + t);
    comp.RssiTempTable[3][3] = 5;

    Tables::BuildTempCompPoints(tables, specs);
    EXPECT_EQ(comp.LevelPoint, (std::array<std::int16_t, 6>{10, 20, 30, 40, 60, 70}));
    EXPECT_EQ(comp.TempPoint, (std::array<std::int16_t, 6>{-30, -10, 10, 30, 50, 70}));
    // Level 40 was row 0 and 70 degrees column 0.
    EXPECT_EQ(comp.Reading[3][5], 0);
    EXPECT_EQ(comp.Reading[0][0], 101);
    // Delta is the count for the sorted level minus the reading. In cell [0][0], level 10 is count
    // 65 and the reading is 101, giving -36.
    for (int l = 0; l < 6; ++l) {
        const int expected = DidararIVSynthesizer::DbmToRssiCount(tables, specs, comp.LevelPoint[l]);
        for (int t = 0; t < 6; ++t)
            EXPECT_EQ(comp.Delta[l][t], expected - comp.Reading[l][t]);
    }
    EXPECT_EQ(comp.TableID, 77);
    EXPECT_EQ(comp.RssiTempTable[3][3], 5);
}

// A compensation grid whose readings all fall outside the table but those given.
RadSpecs GridWith(std::initializer_list<std::tuple<int, int, int, int>> cells,
                  std::array<std::int16_t, 6> temps)
{
    RadSpecs specs;
    specs.RssiTempComp.TableID = 1234;
    specs.RssiTempComp.TempPoint = temps;
    for (auto& row : specs.RssiTempComp.Reading)
        row.fill(300);
    for (const auto& [level, temp, reading, delta] : cells) {
        specs.RssiTempComp.Reading[level][temp] = static_cast<std::int16_t>(reading);
        specs.RssiTempComp.Delta[level][temp] = static_cast<std::int16_t>(delta);
    }
    return specs;
}

TEST_F(CalibrationTest, TemperatureTableFillsRowsThenColumns)
{
    // One temperature bin (25 C -> bin 5) with averaged cells at R = 0 (0) and R = 3 (1).
    CalibrationTables tables;
    // Readings 50 and 60 both give R = 3 when divided by 16, so their deltas are averaged into one
    // cell.
    RadSpecs specs = GridWith({{0, 0, 5, 0}, {1, 0, 50, 1}, {1, 1, 60, 1}},
                              {25, 25, 25, 25, 25, 25});
    Tables::BuildRssiTempTable(tables, specs);
    EXPECT_EQ(tables.RssiTempTableID, 1234);
    // Between the filled cells the steps of one third are cut to 0; past R = 3 the last value is
    // held. With a single temperature bin filled, its row serves all 16.
    const int row[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int t = 0; t < 16; ++t) {
        for (int r = 0; r < 16; ++r) {
            EXPECT_EQ(tables.RssiTempTable[RssiTempCell(r, t)], row[r]) << r << "," << t;
            EXPECT_EQ(specs.RssiTempComp.RssiTempTable[r][t], row[r]);
        }
    }

    // Column 4: T = 2 (-25 C) holds 10 and T = 6 (40 C) holds 2.
    specs = GridWith({{0, 0, 70, 10}, {0, 1, 70, 2}}, {-25, 40, -25, 40, -25, 40});
    Tables::BuildRssiTempTable(tables, specs);
    // From T = 2 to T = 6 the value changes by (2 - 10) / 4 = -2 per step; outside them the
    // nearest filled value is held.
    const int column[16] = {10, 10, 10, 8, 6, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ(tables.RssiTempTable[RssiTempCell(4, t)], column[t]) << t;

    // Averages and the signed-byte coding.
    const struct {
        int delta;
        int stored;
    } codings[] = {{-1, 255}, {200, 127}, {-200, 128}, {0, 0}};
    // Readings 20 and 21 share a bin, so equal deltas average to themselves. The mean is limited
    // to -128..127 and stored as an unsigned byte: -200 becomes -128, stored as 128.
    for (const auto& c : codings) {
        specs = GridWith({{2, 2, 20, c.delta}, {3, 2, 21, c.delta}}, {0, 0, 0, 0, 0, 0});
        Tables::BuildRssiTempTable(tables, specs);
        EXPECT_EQ(tables.RssiTempTable[RssiTempCell(9, 12)], c.stored) << c.delta;
    }
    specs = GridWith({{2, 2, 20, 3}, {3, 2, 21, 4}}, {0, 0, 0, 0, 0, 0}); // 3.5 -> 4
    Tables::BuildRssiTempTable(tables, specs);
    EXPECT_EQ(tables.RssiTempTable[RssiTempCell(1, 3)], 4);

    // Readings below -15 or above 255 are left out; a row with none reads 0.
    specs = GridWith({{0, 0, -16, 9}, {0, 1, -15, 7}}, {-25, 40, -25, 40, -25, 40});
    Tables::BuildRssiTempTable(tables, specs);
    EXPECT_EQ(tables.RssiTempTable[RssiTempCell(0, 2)], 0);
    EXPECT_EQ(tables.RssiTempTable[RssiTempCell(0, 6)], 7);
    EXPECT_EQ(tables.RssiTempTable[RssiTempCell(0, 15)], 7);
    // T = 2 has a temperature point but no usable reading, so it counts as 0 and keeps T = 0 at 0.
    // Were it skipped, the 7 at T = 6 would spread down here.
    EXPECT_EQ(tables.RssiTempTable[RssiTempCell(0, 0)], 0);
}

TEST_F(CalibrationTest, CopyClearCompareValidate)
{
    CalibrationTables a;
    // Each entry holds its own index, so the copied cell reveals which flat entry it was taken
    // from.
    for (int i = 0; i < 256; ++i)
        a.RssiTempTable[i] = static_cast<std::int16_t>(i);
    RadSpecs specs;
    Tables::CopyTableBlock(specs, a);
    EXPECT_EQ(specs.RssiTempComp.RssiTempTable[3][2], RssiTempCell(3, 2));

    a.NumTablesPresent = 3;
    a.RssiTableID = a.RssiTempTableID = a.PwrTableID = 100;
    a.RssiTable.fill(0);
    a.RssiTable[0] = -5;
    a.PwrTable[7] = 1;
    EXPECT_TRUE(Tables::ValidateTables(a));
    for (const std::int16_t count : {0, 4, 300}) {
        CalibrationTables b = a;
        b.NumTablesPresent = count;
        EXPECT_FALSE(Tables::ValidateTables(b)) << count;
    }
    CalibrationTables noId = a;
    noId.RssiTempTableID = 0;
    EXPECT_FALSE(Tables::ValidateTables(noId));
    // Zero and negative power entries do not make a power table, although the RSSI table above
    // passes with -5 as its only nonzero entry.
    CalibrationTables noPower = a;
    noPower.PwrTable.fill(-3);
    noPower.PwrTable[0] = 0;
    EXPECT_FALSE(Tables::ValidateTables(noPower));

    std::string report = "x\r\n";
    CalibrationTables b = a;
    EXPECT_FALSE(Tables::CompareTables(a, b, report));
    EXPECT_EQ(report, "x\r\n");
    // PwrTable differs as well, yet one line is appended: the report stops at the first
    // difference, and the text already in it is kept.
    b.RssiTableID = 5;
    b.PwrTable[3] = 9;
    b.TablesCrc = 1.0;
    EXPECT_TRUE(Tables::CompareTables(a, b, report));
    EXPECT_EQ(report, "x\r\nTable:RssiTableID\r\n");
    b = a;
    b.RssiTempTable[255] = 1;
    report.clear();
    EXPECT_TRUE(Tables::CompareTables(a, b, report));
    EXPECT_EQ(report, "Table:RssiTempTable\r\n");
    b = a;
    b.TablesValid = !a.TablesValid;
    EXPECT_FALSE(Tables::CompareTables(a, b, report));

    CalibrationTables cleared = a;
    // Kind 3 names no table, so nothing is cleared.
    Tables::ClearTable(cleared, 3);
    EXPECT_EQ(cleared, a);
    Tables::ClearTable(cleared, TableKindPower);
    EXPECT_EQ(cleared.PwrTableID, 0);
    EXPECT_EQ(cleared.PwrTable, (std::array<std::int16_t, 256>{}));
    EXPECT_EQ(cleared.RssiTable, a.RssiTable);
    Tables::ClearTable(cleared, TableKindRssiTemp);
    EXPECT_EQ(cleared.RssiTempTableID, 0);
    Tables::ClearTable(cleared, TableKindRssi);
    EXPECT_EQ(cleared.RssiTableID, 0);
    // Clearing tables does not lower the count of tables present.
    EXPECT_EQ(cleared.NumTablesPresent, 3);
}

TEST(LevelConversions, RssiScaleAndTemperatureByte)
{
    EXPECT_EQ(Diagnostics::RawRssiToDbm(50), 80);
    EXPECT_EQ(Diagnostics::RawRssiToDbm(-32768), 0);
    // 130 + 32637 = 32767 is the largest result that fits in 16 bits; one more would overflow and
    // gives 0 instead.
    EXPECT_EQ(Diagnostics::RawRssiToDbm(-32637), 32767);
    EXPECT_EQ(Diagnostics::RawRssiToDbm(-32638), 0);
    EXPECT_EQ(Diagnostics::DbmToRawRssi(-80), 50);
    EXPECT_EQ(Diagnostics::DbmToRawRssi(80), 50);
    // The sign of the level is dropped before it is taken from 130, and 32768 needs a wider type
    // than 16 bits: 130 - 32768 = -32638.
    EXPECT_EQ(Diagnostics::DbmToRawRssi(-32768), -32638);
    // 60 is added, then the sum is limited to 0..255: 25 gives 85, -70 gives 0 and 200 gives 255.
    EXPECT_EQ(Diagnostics::ClampByte(25), 85);
    EXPECT_EQ(Diagnostics::ClampByte(-70), 0);
    EXPECT_EQ(Diagnostics::ClampByte(200), 255);
    EXPECT_EQ(Diagnostics::ClampByte(-30), 30);
    EXPECT_EQ(Diagnostics::ClampByte(32767), 255);
}

TEST(LevelConversions, PowerTableFromFivePoints)
{
    PowerCalPoints points;
    points.PowerPoint = {0.5f, 1.0f, 2.0f, 4.0f, 6.0f};
    points.AdPoint = {20, 40, 80, 120, 160};
    CalibrationTables tables;
    tables.RssiTableID = 4;
    tables.NumTablesPresent = 2;
    const std::int32_t before = Diagnostics::TodayAgeStamp();
    Diagnostics::BuildLevelCurve(tables, points);
    ExpectStampedToday(before, tables.PwrTableID);
    // Watts are rounded twice, first to hundredths with halves to even, then to tenths with a 5
    // going down. So 0.875 becomes 0.88 and then 0.9, while 0.85 becomes 0.8.
    EXPECT_EQ(tables.PwrTable[30], 7);  // 0.75 W: hundredths digit 5 rounds down
    EXPECT_EQ(tables.PwrTable[10], 2);  // 0.25 W
    EXPECT_EQ(tables.PwrTable[0], 0);
    EXPECT_EQ(tables.PwrTable[130], 45);
    // The last segment extended gives 6 + 2 x 95 / 40 = 10.75 W, limited to 6.3 W.
    EXPECT_EQ(tables.PwrTable[255], 63);
    EXPECT_EQ(tables.PwrTable[33], 8);  // 0.825 -> 0.82 -> 0.8
    EXPECT_EQ(tables.PwrTable[34], 8);  // 0.85 -> 0.8
    EXPECT_EQ(tables.PwrTable[35], 9);  // 0.875 -> 0.88 -> 0.9
    EXPECT_EQ(tables.RssiTableID, 4);
    EXPECT_EQ(tables.NumTablesPresent, 2);

    PowerCalPoints reversed;
    reversed.PowerPoint = {6.0f, 4.0f, 2.0f, 1.0f, 0.5f};
    reversed.AdPoint = {160, 120, 80, 40, 20};
    CalibrationTables other;
    Diagnostics::BuildLevelCurve(other, reversed);
    EXPECT_EQ(other.PwrTable, tables.PwrTable);

    // Two points with the same A/D value: 6.3 W for the counts of their segment.
    points.AdPoint = {40, 40, 80, 120, 160};
    Diagnostics::BuildLevelCurve(tables, points);
    EXPECT_EQ(tables.PwrTable[0], 63);
    EXPECT_EQ(tables.PwrTable[40], 63);
    // The next segment starts at 1.0 W on count 40: 1.0 + 1 / 40 = 1.025 W, stored as 10.
    EXPECT_EQ(tables.PwrTable[41], 10);
}

TEST(LevelConversions, AgeStamps)
{
    EXPECT_EQ(Diagnostics::DaysSince2000(2000, 1, 1), 0);
    EXPECT_EQ(Diagnostics::DaysSince2000(2000, 1, 2), 1);
    EXPECT_EQ(Diagnostics::DaysSince2000(2000, 1, 31), 30);
    // 2000 was a leap year, so the next year starts at day 366.
    EXPECT_EQ(Diagnostics::DaysSince2000(2001, 1, 1), 366);
    EXPECT_EQ(Diagnostics::DaysSince2000(1999, 12, 31), -1);
    EXPECT_GT(Diagnostics::TodayAgeStamp(), 9000);
}

} // namespace
