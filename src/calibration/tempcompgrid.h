// The walk through the 6 x 6 points of the RSSI temperature compensation: six generator
// levels at each of six chamber temperatures, level by level within one temperature. The
// readings of one temperature rise strictly with the level index.
#pragma once

#include "radio/calibration.h"
#include "radio/radspecs.h"

#include <cstdint>
#include <optional>

namespace Calibration {

inline constexpr std::int16_t TempCompLevels = 6;
inline constexpr std::int16_t TempCompTemps = 6;

// The stored reading of the point (level 0..5, temperature 0..5); std::nullopt outside.
std::optional<std::int16_t> TempCompReading(const RssiTempComp& comp, std::int16_t level,
                                            std::int16_t temp);

// Stores the mean of a point: from the second level of a temperature on, a mean not above the
// reading of the level before becomes that reading + 1. Returns the value stored; nothing is
// stored (std::nullopt) for a point outside the grid.
std::optional<std::int16_t> StoreTempCompPoint(RssiTempComp& comp, std::int16_t level,
                                               std::int16_t temp, std::int16_t mean);

// The next point: the next level, after the sixth the first level of the next temperature.
// Returns true when the temperature index has reached 6 (every point done).
bool AdvanceTempCompPoint(std::int16_t& level, std::int16_t& temp);

// The compensation grid of the record into the calibration tables, cell by cell in the
// tables' order (temperature band x 16 + RSSI band); the table ID is not touched.
void CopyTempTableToTables(CalibrationTables& tables, const RssiTempComp& comp);

} // namespace Calibration
