// The station filter of diagnostics: which stations the diagnostics windows show, with the
// IPv4 address kept for each.
#pragma once

#include <array>
#include <cstdint>

// One station of the filter.
struct StationFilterEntry {
    std::int16_t StationId = -1; // -1 marks an empty entry
    std::int64_t IpAddr = -1;    // IPv4 address (most significant byte first), -1 for none

    bool operator==(const StationFilterEntry&) const = default;
};

inline constexpr std::size_t kStationFilterEntries = 1024;

// The filter: the entries in use run from index 0 up to the first empty one.
struct StationFilterTable {
    std::array<StationFilterEntry, kStationFilterEntries> Entries{};
    std::int16_t DefaultIndex = 0;   // index of the default entry, never negative
    StationFilterEntry DefaultEntry; // copy of that entry when the default was last chosen;
                                     // its address serves the unit on the cable (unit 0)
    std::int16_t Count = 0;          // entries in use

    bool operator==(const StationFilterTable&) const = default;
};

namespace Diagnostics {

// The process-wide station filter, alive for the whole run. It starts empty; the alarm and
// filter file fills it at start-up.
extern StationFilterTable StationFilter;

// Empties a table: every entry without station and address, no entries in use, the default
// at index 0 (itself empty).
void ResetStationFilter(StationFilterTable& table);

} // namespace Diagnostics
