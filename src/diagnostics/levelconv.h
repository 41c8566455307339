// Level conversions of the diagnostics module: tenths of a volt or watt, the raw RSSI scale
// and dB, the temperature byte, the level meter's percent, the texts the windows show, and
// the age stamp that dates a calibration table. None of them changes its argument or fails.
// The power table built from calibration points is in diagnostics/levelcurve.h.
#pragma once

#include <cstdint>
#include <string>

namespace Diagnostics {

// A temperature byte as degrees: the value when at most 170, else value - 256.
float SignedTemperature(std::int16_t value);
// Tenths as units (value x 0.1): external-line and peak volts, supply volts, watts.
float TenthsToVolts(std::int16_t tenths);
float TenthsToWatts(std::int16_t tenths);
float TenthsToValue(std::int16_t tenths);
// "0.0 V" of TenthsToVolts, "0.0 V" of TenthsToWatts, "0.0 W" of TenthsToValue.
std::string FormatVolts(std::int16_t tenths);
std::string FormatVoltsB(std::int16_t tenths);
std::string FormatWatts(std::int16_t tenths);
// Tenths of a watt as dBm, the power raised to 0.001 W first (so 0 gives 0 dBm).
float WattsToDbm(std::int16_t tenths);
// WattsToDbm as "0.0 dBm".
std::string FormatDbm(std::int16_t tenths);
// An external line reads as grounded below 1.1 V.
bool IsLineGrounded(std::int16_t tenths);
// "ON (Grounded)" or "OFF (Open)".
std::string LineStateText(std::int16_t tenths);
// An RSSI count (130 + dBm) as dBm, "##0" and "##0 dBm"; "" when the count is so negative
// that the level leaves 16 bits.
std::string FormatRssi(std::int16_t count);
std::string FormatRssiDbm(std::int16_t count);
// The level meter's percent 0..100 of an RSSI in dBm (-130 .. -50), of watts (0 .. 6.3) and
// of volts (0 .. 5); 0 when the unlimited percent leaves 16 bits.
std::int16_t PercentOfInteger(std::int16_t dbm);
std::int16_t PercentOfSingle(float watts);
std::int16_t PercentOfSingleB(float volts);
// A temperature count (degrees + 60), limited to 0..255, as degrees: "0 C".
std::string FormatTemperature(std::int16_t count);

// 130 minus value (a raw RSSI level as positive dB); 0 when the result leaves 16 bits.
std::int16_t RawRssiToDbm(std::int16_t value);
// The raw RSSI level of a level in dB given with or without its minus sign: level + 130 for
// a negative level, 130 - level otherwise.
std::int16_t DbmToRawRssi(std::int16_t level);
// Degrees Celsius to the raw temperature byte: value + 60 limited to 0..255.
std::int16_t ClampByte(std::int16_t value);

// Whole days from 1 January 2000 to the given calendar date (negative before it).
std::int32_t DaysSince2000(int year, unsigned month, unsigned day);
// The age stamp of a table built today: DaysSince2000 of the local calendar date.
std::int32_t TodayAgeStamp();

} // namespace Diagnostics
