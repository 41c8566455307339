// Parsers of the modem's single-value level and status replies. Each takes the reply text
// gathered so far and returns the value, or its "not there" value while the reply is
// incomplete; the caller keeps gathering and calls again. Keys are matched on the upper-cased
// reply, so the modem may answer in any case.
#pragma once

#include <cstdint>
#include <string>

namespace Diagnostics {

// "RSSI: <whole number> DBM": the number; 0 while key or unit word is missing, -130 when the
// text between them is no number.
std::int16_t ParseRssiReply(const std::string& text);
// "RAW_RSSI: <2 hex digits>": 0..255; -1 without the key.
std::int16_t ParseRawRssiReply(const std::string& text);
// "RAW_TEMPERATURE: <2 hex digits>": 0..255; -1000 without the key.
std::int16_t ParseRawTemperatureReply(const std::string& text);
// "FORWARD POWER: <watts> WATTS", else "REVERSE POWER: <watts> WATTS": the watts; -1 while
// incomplete or unreadable (a forward key without its unit word does not try the reverse).
float ParsePowerReply(const std::string& text);
// "RAW_FORWARD POWER: <2 hex digits>": 0..255; -1 without the key.
std::int16_t ParseRawForwardPowerReply(const std::string& text);
// "PEAK: <volts> VOLTS": the volts; -1 while incomplete or unreadable.
float ParsePeakReply(const std::string& text);

} // namespace Diagnostics
