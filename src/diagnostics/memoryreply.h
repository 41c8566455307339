// The reply to the memory read command "MEM <address>".
#pragma once

#include <cstdint>
#include <string>

namespace Diagnostics {

// Reads "<unit>:<address, 4 hex digits> <value, 2 hex digits>" from the gathered reply
// text. Returns the value (0..255), or 0 while the colon or either blank is missing.
// address receives the echoed address (0..65535) once the colon and the first blank are
// there; otherwise it is left unchanged.
std::int16_t ParseMemoryReadReply(std::int32_t& address, const std::string& text);

} // namespace Diagnostics
