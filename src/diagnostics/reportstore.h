// The online diagnostics monitor's store of accepted reports (a ring of the last 4096), its
// station ID filter, and the texts of a report as the grid and the log show them.
#pragma once

#include "diagnostics/diagrecords.h"
#include "diagnostics/stationfilter.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Diagnostics {

inline constexpr int kReportRingSize = 4096;

// The ring of the last 4096 accepted reports. It is allocated once; storing never allocates.
class OnlineReportStore {
public:
    OnlineReportStore();

    // Copies the report into the slot written next; the 4097th report overwrites the oldest.
    void StoreRecord(const OnlineDiagRecord& record);
    // Forgets every stored report.
    void Clear();

    // The i-th stored report, oldest first (i from 0 to ringCount - 1); nullptr outside.
    const OnlineDiagRecord* Oldest(int i) const;

    std::int16_t ringWriteIndex = 0;  // slot written next
    std::int16_t ringOldestIndex = 0; // slot of the oldest report
    std::int16_t ringCount = 0;       // reports stored, 0..4096

private:
    std::vector<OnlineDiagRecord> reportRing;
};

// The grid's ID filter: "Off (All IDs)", "Selected ID" or "ID List".
enum class IdFilterMode { Off, SelectedId, IdList };

// Whether the ID filter lets the unit through (the "Off" mode is the caller's to test): with
// "ID List" a station of the filter's entries in use passes; in every mode the unit given in
// the filter-ID box passes, and an empty box (or one that holds no number) lets every unit
// through.
bool PassesIdFilter(IdFilterMode mode, const StationFilterTable& filter,
                    std::string_view filterBoxText, std::int32_t unitId);
// Whether a report of the unit is shown: always with "Off", else by PassesIdFilter.
bool ShowsUnit(IdFilterMode mode, const StationFilterTable& filter, std::string_view filterBoxText,
               std::int32_t unitId);

// Columns of a grid row.
inline constexpr int kGridColumns = 14;        // 0..13
inline constexpr int kGridColumnsEngineer = 15; // with the display count in column 14

// The cells of a report's grid row: unit, temperature with its mark, battery with its mark,
// RSSI with its mark, forward power with its mark, reverse power, remote RSSI with its mark,
// receive quality and time. Fields holding -1 show "~".
std::array<std::string, kGridColumns> FormatReportCells(const OnlineDiagRecord& record);

// The log file's header line (83 characters, without its CR LF).
inline constexpr const char* kOnlineLogHeader =
    "  ID  Temp A  Batt A  RSSI A  Fwd A   Rev  RemRSSI A  Quality      Time        Date";
// Field widths of the log line, columns 0..13.
inline constexpr std::array<int, kGridColumns> kOnlineLogWidths = {4, 6, 2, 6, 2, 6, 2,
                                                                   5, 2, 6, 9, 2, 9, 22};
// One log line (without its CR LF): each cell right-aligned in its field; a cell longer than
// its field is written whole.
std::string FormatLogLine(const std::array<std::string, kGridColumns>& cells);

} // namespace Diagnostics
