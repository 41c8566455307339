// Level conversions of the diagnostics module that the calibration tables use: the raw
// RSSI scale and dB, the temperature byte, the power table from five calibration points,
// and the age stamp that dates a calibration table.
#pragma once

#include "radio/calibration.h"
#include "radio/radspecs.h"

#include <cstdint>

namespace Diagnostics {

// 130 minus value (a raw RSSI level as positive dB); 0 when the result leaves 16 bits.
std::int16_t RawRssiToDbm(std::int16_t value);
// The raw RSSI level of a level in dB given with or without its minus sign: level + 130 for
// a negative level, 130 - level otherwise.
std::int16_t DbmToRawRssi(std::int16_t level);
// Degrees Celsius to the raw temperature byte: value + 60 limited to 0..255.
std::int16_t ClampByte(std::int16_t value);
// Builds PwrTable (tenths of a watt per raw forward-power count) from five power
// calibration points and stamps PwrTableID with today; nothing else of tables changes.
void BuildLevelCurve(CalibrationTables& tables, const PowerCalPoints& points);

// Whole days from 1 January 2000 to the given calendar date (negative before it).
std::int32_t DaysSince2000(int year, unsigned month, unsigned day);
// The age stamp of a table built today: DaysSince2000 of the local calendar date.
std::int32_t TodayAgeStamp();

} // namespace Diagnostics
