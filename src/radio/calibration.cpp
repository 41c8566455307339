/*
 * Turns a handful of calibration points into 256-entry lookup tables, and searches finished tables
 * backwards for the count that belongs to a point. The builders feed each other: BuildRssiTable
 * makes the level table, BuildTempCompPoints looks up expected counts in it through DbmToRssiCount
 * and stores the differences in specs, and BuildRssiTempTable spreads those differences over a 16
 * by 16 grid. Run in another order, the later steps work from old data. A table ID of 0 means no
 * table: DbmToRssiCount then falls back to the default of the radio type, and ValidateTables
 * rejects the set.
 */
#include "radio/calibration.h"

#include "diagnostics/levelconv.h"
#include "foundation/convert.h"
#include "radio/decktables.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

using Grid = std::array<std::array<int, 16>, 16>; // [RssiBin][TempBin]

// The nearest whole number of value (halves to even), limited to lo..hi.
int RoundClamped(double value, int lo, int hi)
{
    // The test is negated so that NaN, which fails every comparison, also ends at lo; a plain
    // value < lo would let it through to the integer cast.
    if (!(value >= lo))
        return lo; // below the range, or not a number
    if (value > hi)
        return hi;
    return static_cast<int>(Convert::RoundHalfEven(value));
}

// One interpolation step of the temperature table: the value at `at` from the cells whose
// count is not 0, along a row (or column) given by the two accessors.
template <typename CountAt, typename ValueAt>
int FillCell(int at, CountAt countAt, ValueAt valueAt)
{
    // lo becomes the last filled cell up to and including at, hi the first one after it, and -1
    // means none on that side. As at itself counts for lo, a filled cell gets its own value back.
    int lo = -1;
    int hi = -1;
    for (int k = 0; k < 16; ++k) {
        if (countAt(k) == 0)
            continue;
        if (k <= at) {
            lo = k;
        } else {
            hi = k;
            break;
        }
    }
    if (lo < 0) {
        // Before the first filled cell its value is held, not extrapolated. If nothing is filled,
        // lo stays 0 and cell 0 supplies the result.
        lo = 0;
        for (int k = 0; k < 16; ++k) {
            if (countAt(k) != 0) {
                lo = k;
                break;
            }
        }
        hi = lo;
    } else if (hi < 0) {
        for (int k = 15; k >= 0; --k) {
            if (countAt(k) != 0) {
                lo = k;
                break;
            }
        }
        hi = lo;
    }
    if (lo == hi)
        return valueAt(hi);
    // With cell 2 = 10 and cell 6 = 20, cell 3 gets 1 * 2.5 + 10 = 12.5, which rounds to the even
    // 12.
    const double slope =
        static_cast<double>(valueAt(hi) - valueAt(lo)) / static_cast<double>(hi - lo);
    return RoundClamped((at - lo) * slope + valueAt(lo), -32768, 32767);
}

} // namespace

namespace Tables {

void BuildRssiTable(CalibrationTables& tables, const RssiCalPoints& points)
{
    std::array<int, 6> level{};
    std::array<int, 6> count{};
    for (std::size_t i = 0; i < 6; ++i) {
        level[i] = points.RssiPoint[i];
        count[i] = points.AdPoint[i];
    }
    // Exchange sort by rising level. Each count moves with its level, since the interpolation
    // below takes neighbouring pairs as one segment.
    for (std::size_t i = 0; i <= 4; ++i) {
        for (std::size_t j = 5; j > i; --j) {
            if (level[j] < level[i]) {
                std::swap(level[j], level[i]);
                std::swap(count[j], count[i]);
            }
        }
    }

    std::array<int, 256> value{};
    for (int c = 0; c < 256; ++c) {
        // Picks the segment k-1..k that contains c, which relies on counts rising with level.
        // Counts outside the points extend the first or last segment, and the limits 0..80 stop
        // that extension.
        std::size_t k = 5;
        for (std::size_t m = 1; m <= 4; ++m) {
            if (count[m] >= c) {
                k = m;
                break;
            }
        }
        const int x0 = count[k - 1];
        const int x1 = count[k];
        const int y0 = level[k - 1];
        const int y1 = level[k];
        // Two points with the same count have no slope; the top value 80 stands in and the
        // division by zero is avoided.
        int v = 80;
        if (x0 != x1) {
            // Points (count 40, level 10) and (count 80, level 20) give count 50 the level 10 * 10
            // / 40 + 10 = 12.5, stored as 12.
            const double product = static_cast<double>(c - x0) * static_cast<double>(y1 - y0);
            v = RoundClamped(product / static_cast<double>(x1 - x0) + y0, 0, 80);
        }
        value[static_cast<std::size_t>(c)] = v;
    }

    // The nonzero stamp also marks the table as present, so DbmToRssiCount uses it from now on.
    tables.RssiTableID = Diagnostics::TodayAgeStamp();
    for (std::size_t c = 0; c < 256; ++c)
        tables.RssiTable[c] = Diagnostics::RawRssiToDbm(static_cast<std::int16_t>(value[c]));
}

namespace {

// The A/D count at which the table reaches target: the middle of the run of entries equal to
// it, or the first entry beyond it. std::nullopt when no entry reaches it.
template <typename EntryAt>
std::optional<std::int16_t> LocatePoint(int target, EntryAt entryAt)
{
    // 0 doubles as "not found yet", which is why the scan starts at count 1. Entries must rise
    // with the count, because the first one above target ends the search.
    int first = 0;
    int last = 0;
    for (int c = 1; c <= 255; ++c) {
        const int e = entryAt(c);
        if (first == 0) {
            if (e == target) {
                first = c;
            } else if (e > target) {
                first = c;
                last = c;
                break;
            }
        } else if (e != target) {
            last = c - 1;
            break;
        }
    }
    if (first == 0)
        return std::nullopt;
    if (last == 0)
        last = first;
    // A run of matches at counts 10..14 gives 12; a single overshooting entry gives its own count.
    return Convert::CInt((first + last) / 2.0);
}

} // namespace

// The table holds positive dB, which falls as the signal grows, so entries are converted back to
// the raw scale to give LocatePoint rising values. A point the table never reaches keeps its old
// AdPoint.
void LocateRssiPoints(RadSpecs& specs, const CalibrationTables& tables)
{
    for (std::size_t i = 0; i < 6; ++i) {
        const int target = specs.RssiCalPoints.RssiPoint[i];
        const auto found = LocatePoint(target, [&](int c) {
            return static_cast<int>(
                Diagnostics::DbmToRawRssi(tables.RssiTable[static_cast<std::size_t>(c)]));
        });
        if (found)
            specs.RssiCalPoints.AdPoint[i] = *found;
    }
}

void LocatePowerPoints(RadSpecs& specs, const CalibrationTables& tables)
{
    for (std::size_t i = 0; i < 5; ++i) {
        // The table is in tenths of a watt, so a 2.5 W point searches for 25. A product that does
        // not convert leaves the point unchanged.
        const auto target =
            Convert::CInt(10.0 * static_cast<double>(specs.PowerCalPoints.PowerPoint[i]));
        if (!target)
            continue;
        const auto found = LocatePoint(*target, [&](int c) {
            return static_cast<int>(tables.PwrTable[static_cast<std::size_t>(c)]);
        });
        if (found)
            specs.PowerCalPoints.AdPoint[i] = *found;
    }
}

// Works on a copy: rows are sorted by level, then columns by temperature, and only then are the
// deltas computed, so that they match the sorted positions.
void BuildTempCompPoints(const CalibrationTables& tables, RadSpecs& specs)
{
    RssiTempComp comp = specs.RssiTempComp;
    for (std::size_t i = 0; i <= 4; ++i) {
        for (std::size_t j = 5; j > i; --j) {
            if (comp.LevelPoint[j] < comp.LevelPoint[i]) {
                std::swap(comp.LevelPoint[j], comp.LevelPoint[i]);
                std::swap(comp.Reading[j], comp.Reading[i]);
            }
        }
    }
    for (std::size_t i = 0; i <= 4; ++i) {
        for (std::size_t j = 5; j > i; --j) {
            if (comp.TempPoint[j] < comp.TempPoint[i]) {
                std::swap(comp.TempPoint[j], comp.TempPoint[i]);
                // A temperature owns one column, so the swap has to be made in all six level rows.
                for (auto& row : comp.Reading)
                    std::swap(row[j], row[i]);
            }
        }
    }
    for (std::size_t l = 0; l < 6; ++l) {
        // The delta is what must be added to a reading to reach the table's count: expected 100
        // and reading 96 give +4.
        const int expected =
            DidararIVSynthesizer::DbmToRssiCount(tables, specs, comp.LevelPoint[l]);
        for (std::size_t t = 0; t < 6; ++t) {
            // A difference beyond 16 bits leaves the delta as it was.
            if (const auto delta = Convert::ToInt16(expected - comp.Reading[l][t]))
                comp.Delta[l][t] = *delta;
        }
    }
    specs.RssiTempComp.LevelPoint = comp.LevelPoint;
    specs.RssiTempComp.TempPoint = comp.TempPoint;
    specs.RssiTempComp.Reading = comp.Reading;
    specs.RssiTempComp.Delta = comp.Delta;
}

// Needs the deltas from BuildTempCompPoints. Readings are dropped into 16-wide bins, averaged per
// cell, interpolated first across the RSSI bins and then across the temperature bins.
void BuildRssiTempTable(CalibrationTables& tables, RadSpecs& specs)
{
    const RssiTempComp comp = specs.RssiTempComp;
    std::array<int, 6> tempBin{};
    for (std::size_t t = 0; t < 6; ++t)
        tempBin[t] = Diagnostics::ClampByte(comp.TempPoint[t]) / 16;

    Grid count{};
    Grid sum{};
    for (std::size_t l = 0; l < 6; ++l) {
        for (std::size_t t = 0; t < 6; ++t) {
            // Reading 100 lands in bin 6. Readings of 256 and up, or -16 and down, fall outside
            // the grid and are skipped.
            const int rssiBin = comp.Reading[l][t] / 16; // truncates toward zero
            if (rssiBin < 0 || rssiBin > 15)
                continue;
            const auto r = static_cast<std::size_t>(rssiBin);
            const auto tb = static_cast<std::size_t>(tempBin[t]);
            count[r][tb] += 1;
            sum[r][tb] += comp.Delta[l][t];
        }
    }
    for (std::size_t r = 0; r < 16; ++r) {
        for (std::size_t t = 0; t < 16; ++t) {
            // Points sharing a cell are averaged: deltas 2 and 3 give 2.5, stored as 2.
            if (count[r][t] != 0)
                sum[r][t] = RoundClamped(static_cast<double>(sum[r][t]) / count[r][t],
                                         -2147483647, 2147483647);
        }
    }

    for (int r = 0; r < 16; ++r) {
        const auto ru = static_cast<std::size_t>(r);
        // Along each temperature row that holds readings.
        for (std::size_t t = 0; t < 6; ++t) {
            const auto tb = static_cast<std::size_t>(tempBin[t]);
            sum[ru][tb] = FillCell(
                r, [&](int k) { return count[static_cast<std::size_t>(k)][tb]; },
                [&](int k) { return sum[static_cast<std::size_t>(k)][tb]; });
            // Marking the cell filled makes it the lower neighbour for the next r, and an anchor
            // for the temperature pass below. Two points in the same temperature bin do no harm,
            // as the second pass returns the value just stored.
            count[ru][tb] = 1;
        }
        // Down the column, anchored by the rows that held readings.
        for (int t = 0; t < 16; ++t) {
            // count is not updated here, so only the columns of the calibration temperatures serve
            // as anchors and interpolated cells never feed others.
            sum[ru][static_cast<std::size_t>(t)] = FillCell(
                t, [&](int k) { return count[ru][static_cast<std::size_t>(k)]; },
                [&](int k) { return sum[ru][static_cast<std::size_t>(k)]; });
        }
    }

    tables.RssiTempTableID = comp.TableID;
    for (int r = 0; r < 16; ++r) {
        for (int t = 0; t < 16; ++t) {
            // Deltas are limited to a signed byte and stored as its unsigned pattern: -3 becomes
            // 253, so readers must take 128..255 as negative.
            int v = std::clamp(sum[static_cast<std::size_t>(r)][static_cast<std::size_t>(t)],
                               -128, 127);
            if (v < 0)
                v += 256;
            tables.RssiTempTable[static_cast<std::size_t>(RssiTempCell(r, t))] =
                static_cast<std::int16_t>(v);
            specs.RssiTempComp.RssiTempTable[static_cast<std::size_t>(r)]
                                            [static_cast<std::size_t>(t)] =
                static_cast<std::int16_t>(v);
        }
    }
}

void CopyTableBlock(RadSpecs& specs, const CalibrationTables& tables)
{
    for (int r = 0; r < 16; ++r) {
        for (int t = 0; t < 16; ++t) {
            // The flat table runs through the RSSI bins first, while the grid is indexed [r][t];
            // cell r = 2, t = 3 is element 50. A straight block copy would transpose it.
            specs.RssiTempComp.RssiTempTable[static_cast<std::size_t>(r)]
                                            [static_cast<std::size_t>(t)] =
                tables.RssiTempTable[static_cast<std::size_t>(RssiTempCell(r, t))];
        }
    }
}

// Zeroing the ID with the data matters, since the ID alone decides whether a table counts as
// present. NumTablesPresent is left alone.
void ClearTable(CalibrationTables& tables, std::int16_t kind)
{
    switch (kind) {
    case TableKindRssi:
        tables.RssiTableID = 0;
        tables.RssiTable.fill(0);
        break;
    case TableKindRssiTemp:
        tables.RssiTempTableID = 0;
        tables.RssiTempTable.fill(0);
        break;
    case TableKindPower:
        tables.PwrTableID = 0;
        tables.PwrTable.fill(0);
        break;
    default:
        break;
    }
}

// TablesCrc and TablesValid are not compared, so records can match here and still differ under
// operator==. Without a difference, report is untouched.
bool CompareTables(const CalibrationTables& a, const CalibrationTables& b, std::string& report)
{
    const char* difference = nullptr;
    if (a.NumTablesPresent != b.NumTablesPresent)
        difference = "Table:NumTablesPresent";
    else if (a.RssiTableID != b.RssiTableID)
        difference = "Table:RssiTableID";
    else if (a.RssiTempTableID != b.RssiTempTableID)
        difference = "Table:RssiTempTableID";
    else if (a.PwrTableID != b.PwrTableID)
        difference = "Table:PwrTableID";
    else if (a.RssiTable != b.RssiTable)
        difference = "Table:RssiTable";
    else if (a.RssiTempTable != b.RssiTempTable)
        difference = "Table:RssiTempTable";
    else if (a.PwrTable != b.PwrTable)
        difference = "Table:PwrTable";
    if (difference == nullptr)
        return false;
    report += difference;
    report += "\r\n";
    return true;
}

// All three IDs and all three tables are required, even when NumTablesPresent is 1 or 2.
bool ValidateTables(const CalibrationTables& tables)
{
    const auto holdsData = [](const std::array<std::int16_t, 256>& table) {
        return table[0] != 0 ||
               std::any_of(table.begin(), table.end(), [](std::int16_t v) { return v > 0; });
    };
    if (tables.NumTablesPresent == 0 || tables.NumTablesPresent > 3)
        return false;
    if (tables.RssiTableID == 0 || tables.RssiTempTableID == 0 || tables.PwrTableID == 0)
        return false;
    return holdsData(tables.RssiTable) && holdsData(tables.RssiTempTable) &&
           holdsData(tables.PwrTable);
}

} // namespace Tables

namespace DidararIVSynthesizer {

std::int16_t DbmToRssiCount(const CalibrationTables& tables, const RadSpecs& specs,
                            std::int16_t level)
{
    // Table entries are positive dB, so a raw level of 30 is searched as 100 and a stronger signal
    // means a smaller number.
    const int a = 130 - static_cast<int>(level);
    const std::array<std::int16_t, 256>& table =
        tables.RssiTableID != 0 ? tables.RssiTable : DefaultRssiTableOf(specs.RadioType);
    if (a > table[0])
        return 0;
    if (a < table[255])
        return 255;
    // Takes the first entry at or below a, which needs a table that falls with the count. If
    // entries 39 and 40 hold 102 and 99, a = 100 gives 40.
    for (std::size_t c = 0; c < 256; ++c) {
        if (a >= table[c])
            return static_cast<std::int16_t>(c);
    }
    return 255;
}

} // namespace DidararIVSynthesizer
