/*
 * Keeps the newest online reports in a fixed ring, decides which units pass the ID filter, and
 * turns a report into grid texts and a log line. Records enter through StoreRecord and are read
 * back through Oldest; the filter and format functions keep no state. FormatLogLine works on cells
 * such as FormatReportCells makes, not on the record itself.
 */
#include "diagnostics/reportstore.h"

#include "foundation/convert.h"

#include <algorithm>

namespace Diagnostics {

namespace {

// Masking wraps an index because the ring size is a power of two: 4095 + 1 gives 0.
constexpr int kRingMask = kReportRingSize - 1;

// The caller formats the text before this test, so a -1 is formatted too and then dropped.
std::string OrAbsent(std::int32_t value, const std::string& text)
{
    return value == -1 ? std::string("~") : text;
}

// The low mark wins if both bits are set.
const char* Mark(std::uint16_t flags, std::uint16_t low, std::uint16_t high)
{
    if ((flags & low) != 0)
        return "<";
    if ((flags & high) != 0)
        return ">";
    return "-";
}

} // namespace

OnlineReportStore::OnlineReportStore() : reportRing(kReportRingSize) {}

void OnlineReportStore::StoreRecord(const OnlineDiagRecord& record)
{
    reportRing[static_cast<std::size_t>(ringWriteIndex & kRingMask)] = record;
    ringWriteIndex = static_cast<std::int16_t>((ringWriteIndex + 1) & kRingMask);
    // In a full ring the slot just written held the oldest report, so the oldest index must move
    // on together with the write index.
    if (ringCount >= kReportRingSize) {
        ringCount = kReportRingSize;
        ringOldestIndex = static_cast<std::int16_t>((ringOldestIndex + 1) & kRingMask);
    } else {
        ++ringCount;
    }
}

void OnlineReportStore::Clear()
{
    // The records stay in memory; with a count of 0 Oldest refuses every index.
    ringWriteIndex = 0;
    ringOldestIndex = 0;
    ringCount = 0;
}

const OnlineDiagRecord* OnlineReportStore::Oldest(int i) const
{
    if (i < 0 || i >= ringCount)
        return nullptr;
    return &reportRing[static_cast<std::size_t>((ringOldestIndex + i) & kRingMask)];
}

bool PassesIdFilter(IdFilterMode mode, const StationFilterTable& filter,
                    std::string_view filterBoxText, std::int32_t unitId)
{
    if (mode == IdFilterMode::IdList) {
        // Limiting the count to the table size keeps the loop inside Entries, and a negative count
        // means no entries.
        const int count = std::clamp<int>(filter.Count, 0, static_cast<int>(kStationFilterEntries));
        for (int i = 0; i < count; ++i) {
            if (filter.Entries[static_cast<std::size_t>(i)].StationId == unitId)
                return true;
        }
    }
    const auto selected = Convert::ParseNumber(filterBoxText);
    return !selected || *selected == unitId;
}

bool ShowsUnit(IdFilterMode mode, const StationFilterTable& filter, std::string_view filterBoxText,
               std::int32_t unitId)
{
    return mode == IdFilterMode::Off || PassesIdFilter(mode, filter, filterBoxText, unitId);
}

std::array<std::string, kGridColumns> FormatReportCells(const OnlineDiagRecord& r)
{
    using F = OnlineDiagAlarmFlags;
    std::array<std::string, kGridColumns> cells;
    cells[0] = OrAbsent(r.UnitId, Convert::CStr(r.UnitId));
    cells[1] = OrAbsent(r.Temperature,
                        (r.Temperature > 0 ? "+" : "") + Convert::CStr(r.Temperature));
    cells[2] = Mark(r.AlarmFlags, F::TempLow, F::TempHigh);
    cells[3] = OrAbsent(r.Battery, Convert::FormatNumber(r.Battery / 10.0, "0.0"));
    cells[4] = Mark(r.AlarmFlags, F::BattLow, F::BattHigh);
    cells[5] = OrAbsent(r.Rssi, Convert::CStr(r.Rssi));
    cells[6] = Mark(r.AlarmFlags, F::RssiLow, F::RssiHigh);
    cells[7] = OrAbsent(r.FwdPower, Convert::FormatNumber(r.FwdPower / 10.0, "0.0"));
    cells[8] = Mark(r.AlarmFlags, F::FwdPowerLow, F::FwdPowerHigh);
    cells[9] = (r.AlarmFlags & 0x300) != 0 ? "Bad" : "Good";
    cells[10] = OrAbsent(r.RemoteRssi, Convert::CStr(r.RemoteRssi));
    cells[11] = Mark(r.AlarmFlags, F::RemoteRssiLow, F::RemoteRssiHigh);
    // A total of 0 reads as 100 %, which avoids a division by zero; 12 good of 15 gives 0.8, shown
    // as 80 %.
    const double quality = r.Total == 0 ? 1.0 : static_cast<double>(r.Good) / r.Total;
    cells[12] = Convert::FormatNumber(quality, "0 %");
    cells[13] = FormatTimeStamp(r.TimeStamp);
    return cells;
}

std::string FormatLogLine(const std::array<std::string, kGridColumns>& cells)
{
    std::string line;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        // The cell "-85" in a field of 6 gets three leading blanks.
        const std::size_t width = static_cast<std::size_t>(kOnlineLogWidths[c]);
        if (cells[c].size() < width)
            line.append(width - cells[c].size(), ' ');
        line += cells[c];
    }
    return line;
}

} // namespace Diagnostics
