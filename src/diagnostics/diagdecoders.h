// Decoders of what units report about their health: the "DIAG" reply, the 8-byte binary
// online report (a QSP frame of function "g" or a UDP datagram) and the nine-field text
// online report. None of them raises an error or shows a message.
#pragma once

#include "diagnostics/diagrecords.h"

#include <string>

namespace Diagnostics {

// The "DIAG" reply gathered so far. True when the text holds a complete reply, the first
// twelve fields of status then filled; false (status untouched) while markers are missing or
// the line holding TOTAL has not ended yet.
bool ParseRemoteStatusLine(RemoteStatus& status, const std::string& text);

// A binary report: each character one byte. A payload of exactly 8 bytes, or 8 bytes followed
// by a CR, is the report (a byte 13 among them is data); any other payload counts up to its
// first CR and must then be exactly 8 bytes. On success the record is filled, its alarm bits evaluated against
// AlarmLimits and TimeStamp set to now; on failure everything but TimeStamp is cleared.
bool DecodeBinaryDiagnostics(OnlineDiagRecord& record, const std::string& payload);
// The same with the time stamp and the limits given.
bool DecodeBinaryDiagnostics(OnlineDiagRecord& record, const std::string& payload,
                             double timeStamp, const AlarmLimitSet& limits);

// A text report line: unit ID, temperature, battery volts, remote RSSI, RSSI, forward watts,
// reverse-power alarm, good and total, comma-separated. Same outcome rules as above.
bool ParseOnlineDiagnostics(OnlineDiagRecord& record, const std::string& line);
bool ParseOnlineDiagnostics(OnlineDiagRecord& record, const std::string& line,
                            double timeStamp, const AlarmLimitSet& limits);

} // namespace Diagnostics
