/*
 * Holds the built-in tune points and default RSSI curves of the three deck types. Each
 * InitTuneTable passes its rows to WriteDeck, which fills that deck's part of the RadSpecs and
 * also marks the deck and its ranges in the shared availability tables. Each FillRssiTable expands
 * a short list of anchor points into a table indexed by count, through FillCurve. The
 * DefaultRssiTable arrays start as zeros and hold a curve only once something has filled them.
 */
#include "radio/decktables.h"

#include <cstddef>

namespace {

// One built-in tune point: the same frequency for receive and transmit.
struct TuneRow {
    // The rows below are initialized by position, so the order of these fields must not change
    // without reordering the numbers.
    std::int32_t freq;
    std::int16_t rxCn, rxFc8, rxFc5, txCn, txFc8, txFc5;
};
using RangeRows = std::array<TuneRow, TunePointCount>;

void WriteDeck(RadSpecs& specs, std::int32_t deckType,
               const std::array<const RangeRows*, RangeCount>& ranges,
               const std::array<bool, RangeCount>& offered)
{
    const auto deck = static_cast<std::size_t>(deckType);
    DeckTypePresent[deck] = true;
    for (std::size_t range = 0; range < RangeCount; ++range) {
        // Availability is kept apart from the data: a range that is not offered still gets a full
        // set of tune points.
        RangeAvailable[deck][range] = offered[range];
        for (std::size_t point = 0; point < TunePointCount; ++point) {
            // Each pointer is followed, offered or not, so ranges must not contain null; the
            // callers fill unused slots with the rows of another range.
            const TuneRow& row = (*ranges[range])[point];
            RadSpecsPoint& p = specs.BandTable[deck][range][point];
            p.RxFreq = row.freq;
            p.RxCN = row.rxCn;
            p.RxFC8 = row.rxFc8;
            p.RxFC5 = row.rxFc5;
            p.TxFreq = row.freq;
            p.TxCN = row.txCn;
            p.TxFC8 = row.txFc8;
            p.TxFC5 = row.txFc5;
        }
    }
}

// A default RSSI curve: a constant 130 up to the curve, the curve through its anchor points
// (straight lines between anchors, rounded), and a constant run at the strong end.
struct Anchor {
    int count;
    int value;
};

template <std::size_t N>
void FillCurve(RssiTableArray& table, int curveStart, const std::array<Anchor, N>& anchors,
               int strongStart, int strongValue)
{
    // The three parts must join without gaps: curveStart has to equal the first anchor's count,
    // and strongStart the last anchor's count plus one. The M610 curve, for example, runs from 58
    // to 179 and its strong end starts at 180.
    for (int c = 0; c < curveStart; ++c)
        table[static_cast<std::size_t>(c)] = 130;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        const Anchor a = anchors[i];
        const Anchor b = anchors[i + 1];
        // Anchor counts must strictly increase, because a span of 0 would divide by zero below.
        const int span = b.count - a.count;
        const int drop = a.value - b.value;
        for (int c = a.count; c < b.count; ++c) {
            const int along = c - a.count;
            // Adding half the divisor rounds to the nearest whole number in integer arithmetic,
            // provided the values do not rise along the curve. Between the M610 anchors {60, 126}
            // and {65, 120}, count 62 falls by 2.4, rounded to 2, giving 124; count 63 falls by
            // 3.6, rounded to 4, giving 122.
            const int fall = (2 * drop * along + span) / (2 * span);
            table[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(a.value - fall);
        }
    }
    // Each segment stops before its end anchor, which the next segment writes as its start, so the
    // last anchor has to be stored separately.
    table[static_cast<std::size_t>(anchors[N - 1].count)] =
        static_cast<std::int16_t>(anchors[N - 1].value);
    // The strong end may step down from the last anchor, as on the M610 from 50 to 45.
    for (int c = strongStart; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(strongValue);
}

} // namespace

namespace InfoM610 {

RssiTableArray DefaultRssiTable{};

void InitTuneTable(RadSpecs& specs)
{
    static const RangeRows r0{{{406000000, 96, 72, 122, 86, 72, 122},
                               {418000000, 98, 73, 121, 88, 72, 123},
                               {430000000, 101, 74, 127, 91, 74, 127}}};
    static const RangeRows r1{{{380000000, 96, 76, 120, 86, 75, 119},
                               {391000000, 98, 76, 120, 88, 77, 121},
                               {403000000, 101, 76, 124, 91, 77, 125}}};
    static const RangeRows r2{{{403000000, 136, 74, 119, 126, 74, 121},
                               {411000000, 138, 75, 119, 128, 75, 119},
                               {419000000, 141, 77, 122, 131, 77, 121}}};
    static const RangeRows r3{{{419000000, 136, 75, 121, 126, 75, 120},
                               {427000000, 138, 74, 118, 128, 75, 119},
                               {435000000, 141, 78, 121, 131, 76, 123}}};
    static const RangeRows r4{{{435000000, 136, 74, 121, 126, 74, 121},
                               {443000000, 138, 74, 121, 128, 75, 120},
                               {451000000, 141, 77, 121, 131, 76, 121}}};
    static const RangeRows r5{{{450000000, 96, 75, 120, 86, 75, 120},
                               {460000000, 98, 76, 122, 88, 76, 120},
                               {470000000, 101, 78, 123, 91, 77, 121}}};
    static const RangeRows r6{{{464000000, 136, 77, 123, 126, 77, 124},
                               {472000000, 138, 80, 122, 128, 75, 121},
                               {480000000, 141, 79, 122, 131, 75, 124}}};
    static const RangeRows r7{{{480000000, 136, 76, 120, 126, 73, 122},
                               {488000000, 138, 77, 124, 128, 79, 118},
                               {496000000, 141, 79, 124, 131, 77, 114}}};
    static const RangeRows r8{{{496000000, 136, 76, 120, 126, 77, 120},
                               {504000000, 138, 77, 121, 128, 78, 125},
                               {512000000, 141, 78, 121, 131, 78, 124}}};
    // The position in the list is the range index. Range 9 has no rows of its own and is not
    // offered, so r8 is repeated to fill its slot.
    WriteDeck(specs, DeckM610, {&r0, &r1, &r2, &r3, &r4, &r5, &r6, &r7, &r8, &r8},
              {true, true, true, true, true, true, true, true, true, false});
}

void FillRssiTable(RssiTableArray& table)
{
    static constexpr std::array<Anchor, 22> curve{{
        {58, 129}, {59, 128}, {60, 126}, {65, 120}, {70, 116}, {80, 110}, {90, 105},
        {97, 100}, {100, 99}, {110, 93}, {120, 88}, {130, 81}, {131, 80}, {140, 75},
        {150, 70}, {160, 63}, {166, 60}, {170, 59}, {176, 55}, {177, 53}, {178, 52},
        {179, 50}}};
    FillCurve(table, 58, curve, 180, 45);
}

} // namespace InfoM610

namespace InfoM620 {

RssiTableArray DefaultRssiTable{};

void InitTuneTable(RadSpecs& specs)
{
    static const RangeRows r4{{{132000000, 91, 67, 107, 78, 66, 105},
                               {141000000, 96, 69, 109, 83, 68, 109},
                               {150000000, 101, 70, 111, 88, 70, 112}}};
    static const RangeRows r5{{{150000000, 91, 67, 107, 80, 66, 105},
                               {162000000, 96, 69, 109, 85, 68, 109},
                               {174000000, 101, 70, 111, 90, 70, 112}}};
    // Range 6 covers the same frequencies as range 5 but has different settings, so the two cannot
    // share rows.
    static const RangeRows r6{{{150000000, 96, 66, 66, 84, 67, 67},
                               {162000000, 101, 69, 69, 89, 69, 69},
                               {174000000, 106, 70, 70, 94, 71, 71}}};
    static const RangeRows r7{{{138000000, 115, 67, 107, 92, 66, 105},
                               {150000000, 117, 69, 109, 97, 68, 109},
                               {163000000, 119, 70, 111, 102, 70, 112}}};
    static const RangeRows r9{{{215000000, 96, 66, 66, 86, 67, 67},
                               {230000000, 96, 69, 69, 86, 69, 69},
                               {245000000, 96, 70, 70, 86, 71, 71}}};
    // Ranges 0 to 3 borrow the rows of range 4, and range 8 those of range 6. These five are
    // marked as not offered.
    WriteDeck(specs, DeckM620, {&r4, &r4, &r4, &r4, &r4, &r5, &r6, &r7, &r6, &r9},
              {false, false, false, false, true, true, true, true, false, true});
}

void FillRssiTable(RssiTableArray& table)
{
    static constexpr std::array<Anchor, 22> curve{{
        {44, 129}, {45, 128}, {50, 124}, {56, 120}, {60, 117}, {70, 111}, {80, 106},
        {87, 100}, {90, 98}, {100, 93}, {110, 88}, {120, 81}, {121, 80}, {130, 74},
        {140, 68}, {150, 62}, {155, 60}, {160, 57}, {170, 51}, {174, 49}, {175, 48},
        {176, 46}}};
    FillCurve(table, 44, curve, 177, 45);
}

} // namespace InfoM620

namespace InfoM690 {

RssiTableArray DefaultRssiTable{};

void InitTuneTable(RadSpecs& specs)
{
    static const RangeRows all{{{928000000, 100, 75, 107, 110, 75, 105},
                                {944000000, 102, 76, 109, 112, 76, 109},
                                {960000000, 105, 78, 111, 115, 77, 112}}};
    // One set of rows serves all ten ranges, of which only 4 and 5 are offered.
    WriteDeck(specs, DeckM690, {&all, &all, &all, &all, &all, &all, &all, &all, &all, &all},
              {false, false, false, false, true, true, false, false, false, false});
}

void FillRssiTable(RssiTableArray& table)
{
    static constexpr std::array<Anchor, 21> curve{{
        {37, 129}, {38, 128}, {40, 126}, {46, 120}, {50, 117}, {60, 110}, {70, 103},
        {73, 100}, {80, 96}, {90, 91}, {100, 85}, {106, 80}, {110, 78}, {120, 71},
        {130, 64}, {136, 60}, {140, 58}, {150, 52}, {151, 51}, {152, 51}, {153, 51}}};
    // The last three anchors share the value 51, so the curve is flat there before it steps to 50
    // at count 154.
    FillCurve(table, 37, curve, 154, 50);
}

} // namespace InfoM690

// Returns a reference to the shared table, not a copy, so a later refill shows through it. A type
// other than M620 or M690 gets the M610 table.
const RssiTableArray& DefaultRssiTableOf(std::int32_t radioType)
{
    switch (radioType) {
    case DeckM620:
        return InfoM620::DefaultRssiTable;
    case DeckM690:
        return InfoM690::DefaultRssiTable;
    default:
        return InfoM610::DefaultRssiTable;
    }
}
