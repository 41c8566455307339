// The alarm and filter file ("*.dia", by default "filter.dia" beside the program): the eight
// alarm limits, the station filter's IDs and IPv4 addresses and its default entry, in INI
// form:
//
//   [Alarms]    "Low RSSI", "High RSSI", "Low Temperature", "High Temperature",
//               "Low Battery", "High Battery", "Low Forward Power", "High Forward Power"
//   [Filters]   "Filter IDs 00", "Filter IDs 01", ...: up to 32 station IDs joined by ","
//   [IP Addrs]  "IP Addr 00", ...: the addresses as unsigned 32-bit numbers, paired with the
//               IDs by position
//   [Defaults]  "Index": the default entry's index
//
// and the operations on station filter tables and limit sets that go with it.
#pragma once

#include "diagnostics/diagrecords.h"
#include "diagnostics/stationfilter.h"

#include <string>

namespace Diagnostics {

inline constexpr const char* AlarmFilterDefaultFileName = "filter.dia";
// Station IDs (and addresses) per key of the file.
inline constexpr int AlarmFilterItemsPerKey = 32;
// Key numbers the reader looks at (00 .. 99; missing and empty keys are skipped).
inline constexpr int AlarmFilterReadKeys = 100;

// Loads the file into limits and filter. Missing keys give the default limits, an empty
// filter and the default index 0. Station IDs are read up to the first one that is missing
// or unreadable, addresses likewise (never more addresses than stations); the table comes
// out in ascending station order with its default following its station.
void ReadAlarmFilterFile(const std::string& fileName, AlarmLimitSet& limits,
                         StationFilterTable& filter);

// Writes limits and filter into the file; other sections of an existing file are kept, the
// "Filters" and "IP Addrs" sections are rewritten whole, the stations that have an address
// ahead of those without (addresses pair with stations by position), so that every address
// is kept. All or nothing: the file on disk is either the old one or the complete new one.
// Returns false when it could not be written.
bool WriteAlarmFilterFile(const std::string& fileName, const AlarmLimitSet& limits,
                          const StationFilterTable& filter);

// Sorts the entries in use (the table's Count) by ascending StationId, each address with its
// station, the default index following its entry.
void SortStationFilter(StationFilterTable& table);

// Makes entry index the default (a negative index, or one past the table, means 0) and
// copies it into DefaultEntry.
void SetDefaultEntry(StationFilterTable& table, int index);

// Moves each limit lying outside its range one step inside it (RSSI -140..-30 to -139/-31,
// temperature -70..180 to -65/175, battery 0..24 to 1/23, forward power 0..8 to 0.1/7.9).
// A low limit above its high limit is left as it is.
void ClampAlarmLimits(AlarmLimitSet& limits);

} // namespace Diagnostics
