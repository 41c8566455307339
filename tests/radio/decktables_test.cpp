// Built-in tune points, availability flags, default RSSI tables and the radio records.
#include "radiotest.h"

#include "radio/decktables.h"

namespace {

class DeckTablesTest : public RadioModelTest {};

TEST_F(DeckTablesTest, OfferedRangesAndPresentDeckTypes)
{
    // The flags are shared and not part of specs. Clearing them first makes the expectations show
    // just what the three InitTuneTable calls set.
    DeckTypePresent = {};
    RangeAvailable = {};
    RadSpecs specs;
    InfoM610::InitTuneTable(specs);
    InfoM620::InitTuneTable(specs);
    InfoM690::InitTuneTable(specs);
    // Rows are the deck types M610, M620 and M690, columns the ranges 0 to 9. Offered ranges need
    // not be adjacent: M620 has 9 but not 8.
    const std::array<std::array<bool, RangeCount>, DeckTypeCount> expected{{
        {true, true, true, true, true, true, true, true, true, false},
        {false, false, false, false, true, true, true, true, false, true},
        {false, false, false, false, true, true, false, false, false, false},
    }};
    EXPECT_EQ(RangeAvailable, expected);
    EXPECT_EQ(DeckTypePresent, (std::array<bool, 3>{true, true, true}));

    // Ranges not offered still hold their points.
    EXPECT_EQ(specs.BandTable[0][9], specs.BandTable[0][8]);
    // Such ranges repeat an offered one, so an index that is not offered still finds usable
    // frequencies. Check RangeAvailable, not the points, to learn what is offered.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(specs.BandTable[1][r], specs.BandTable[1][4]);
    EXPECT_EQ(specs.BandTable[1][8], specs.BandTable[1][6]);
    for (int r = 0; r < RangeCount; ++r)
        EXPECT_EQ(specs.BandTable[2][r], specs.BandTable[2][5]);
}

TEST_F(DeckTablesTest, TunePointsHoldTheirValuesAndTouchOnlyTheirDeck)
{
    RadSpecs specs;
    // Filling the tune points must leave the range already chosen alone.
    specs.RadioRange = 7;
    InfoM620::InitTuneTable(specs);
    EXPECT_EQ(specs.RadioRange, 7);
    EXPECT_EQ(specs.BandTable[0][0][0], RadSpecsPoint{});
    EXPECT_EQ(specs.BandTable[2][5][2], RadSpecsPoint{});
    const RadSpecsPoint expected{174000000, 106, 70, 70, 174000000, 94, 71, 71};
    EXPECT_EQ(specs.BandTable[1][6][2], expected);

    InfoM610::InitTuneTable(specs);
    EXPECT_EQ(specs.BandTable[0][1][0].RxFreq, 380000000); // range 1 lies below range 0
    EXPECT_EQ(specs.BandTable[0][0][0].RxFreq, 406000000);
    const RadSpecsPoint r5mid{460000000, 98, 76, 122, 460000000, 88, 76, 120};
    EXPECT_EQ(specs.BandTable[0][5][1], r5mid);
    InfoM690::InitTuneTable(specs);
    const RadSpecsPoint m690high{960000000, 105, 78, 111, 960000000, 115, 77, 112};
    EXPECT_EQ(specs.BandTable[2][0][2], m690high);
}

TEST_F(DeckTablesTest, DefaultRssiTablesKeepTheirShape)
{
    // What is expected of one default table: 130 below curveStart, a falling curve up to curveEnd
    // where it holds endValue, and strongValue from there to count 255.
    struct Deck {
        void (*fill)(RssiTableArray&);
        int curveStart, curveEnd, endValue, strongValue, maxStep;
        // Entry 0 belongs to count 0 and entry i to count 30 + 10 x i, so entry 1 is count 40 and
        // entry 15 is count 180.
        std::array<int, 16> tenths; // counts 0, 40, 50, ..., 180
        std::vector<std::pair<int, int>> fixed;
    };
    const Deck decks[] = {
        {InfoM610::FillRssiTable, 58, 179, 50, 45, 2,
         {130, 130, 130, 126, 116, 110, 105, 99, 93, 88, 81, 75, 70, 63, 59, 45},
         {{65, 120}, {97, 100}, {131, 80}, {166, 60}, {176, 55}, {177, 53}, {178, 52}}},
        {InfoM620::FillRssiTable, 44, 176, 46, 45, 2,
         {130, 130, 124, 117, 111, 106, 98, 93, 88, 81, 74, 68, 62, 57, 51, 45},
         {{56, 120}, {87, 100}, {121, 80}, {155, 60}, {174, 49}, {175, 48}}},
        {InfoM690::FillRssiTable, 37, 153, 51, 50, 1,
         {130, 126, 117, 110, 103, 96, 91, 85, 78, 71, 64, 58, 52, 50, 50, 50},
         {{46, 120}, {73, 100}, {106, 80}, {136, 60}, {151, 51}, {152, 51}}},
    };
    for (const Deck& deck : decks) {
        RssiTableArray table;
        // No valid entry is -1, so a count the fill function leaves out shows up in the checks.
        table.fill(-1);
        deck.fill(table);
        for (int c = 0; c < deck.curveStart; ++c)
            EXPECT_EQ(table[c], 130) << c;
        EXPECT_EQ(table[deck.curveStart], 129);
        EXPECT_EQ(table[deck.curveStart + 1], 128);
        EXPECT_EQ(table[deck.curveEnd], deck.endValue);
        for (int c = deck.curveEnd + 1; c < 256; ++c)
            EXPECT_EQ(table[c], deck.strongValue) << c;
        // The curve may stay level but never rise, which a search for the first entry at or below
        // a value depends on. The drop to strongValue after curveEnd can exceed maxStep: M610 goes
        // from 50 to 45.
        for (int c = deck.curveStart + 1; c <= deck.curveEnd; ++c) {
            const int fall = table[c - 1] - table[c];
            EXPECT_GE(fall, 0) << c;
            EXPECT_LE(fall, deck.maxStep) << c;
        }
        EXPECT_EQ(table[0], deck.tenths[0]);
        for (int i = 1; i < 16; ++i)
            EXPECT_EQ(table[30 + i * 10], deck.tenths[i]) << 30 + i * 10;
        for (const auto& [count, value] : deck.fixed)
            EXPECT_EQ(table[count], value) << count;
    }
}

TEST_F(DeckTablesTest, CheckedAccessAndCopy)
{
    EXPECT_EQ(TunePoint(WorkingRadSpecs, 3, 0, 0), nullptr);
    EXPECT_EQ(TunePoint(WorkingRadSpecs, -1, 0, 0), nullptr);
    EXPECT_EQ(TunePoint(WorkingRadSpecs, 0, 10, 0), nullptr);
    // The smallest int is written as a difference because 2147483648 itself does not fit in an
    // int.
    EXPECT_EQ(TunePoint(WorkingRadSpecs, 0, -2147483647 - 1, 0), nullptr);
    EXPECT_EQ(TunePoint(WorkingRadSpecs, 0, 0, 3), nullptr);
    // These are the highest valid indexes: deck type 2, range 9, point 2.
    ASSERT_NE(TunePoint(WorkingRadSpecs, 2, 9, 2), nullptr);
    EXPECT_FALSE(IsRangeAvailable(-5, 4));
    EXPECT_FALSE(IsDeckTypePresent(3));

    WorkingRadSpecs.RssiTempComp.Delta[2][3] = 17;
    WorkingRadSpecs.PowerCalPoints.PowerPoint[4] = 5.5f;
    RadSpecs copy;
    DidararIVSpecial::CopyRadSpecs(copy);
    EXPECT_EQ(copy, WorkingRadSpecs);
    // One side is changed in each structure after the copy, to show that neither shares storage
    // with the other.
    copy.BandTable[0][5][1].RxFreq = 1;
    WorkingRadSpecs.RssiCalPoints.AdPoint[0] = 9;
    EXPECT_EQ(WorkingRadSpecs.BandTable[0][5][1].RxFreq, 460000000);
    EXPECT_NE(copy.RssiCalPoints.AdPoint[0], 9);
}

TEST_F(DeckTablesTest, BuiltInSplinterAndRestrictedTables)
{
    const auto& splinters = BuiltInSplinterFreqs();
    // An assertion that ends the test here, since the entries up to index 5 are read below.
    ASSERT_EQ(splinters.size(), 6u);
    // An entry applies only under its own type, range and bandwidth, so a channel must be set to
    // 1, 6 and 2 to meet one of these.
    for (const SplinterFreqEntry& e : splinters) {
        EXPECT_EQ(e.RadioType, 1);
        EXPECT_EQ(e.RadioRange, 6);
        EXPECT_EQ(e.ChanBW, 2);
        EXPECT_EQ(e.AuxRatio, 2);
    }
    EXPECT_EQ(splinters[3].Freq, 154478750);
    EXPECT_EQ(splinters[3].FreqWarpCorrection, 63);
    EXPECT_EQ(splinters[5].RxMainDivider, 9697);
    ASSERT_EQ(BuiltInRestrictedBands().size(), 1u);
    EXPECT_EQ(BuiltInRestrictedBands()[0], (RestrictedBand{406000000, 406100000, 50000}));
}

} // namespace
