/*
 * Parses a memory reply in one forward scan, each search starting just after the delimiter found
 * before it, so the address is stored even while the value is still incomplete.
 */
#include "diagnostics/memoryreply.h"

#include "foundation/general.h"
#include "modem/globalx.h"

#include <algorithm>
#include <cctype>

namespace Diagnostics {

std::int16_t ParseMemoryReadReply(std::int32_t& address, const std::string& text)
{
    std::string line = GlobalX::GetReplyLines(text, ":", " ", 2);
    std::transform(line.begin(), line.end(), line.begin(), [](char c) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });

    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return 0;
    const std::size_t blank1 = line.find(' ', colon + 1);
    if (blank1 == std::string::npos)
        return 0;
    address = General::Hex4ToWord(std::string_view(line).substr(colon + 1, blank1 - colon - 1));
    const std::size_t blank2 = line.find(' ', blank1 + 1);
    if (blank2 == std::string::npos)
        return 0;
    // For "012:1A2B 3F " the address becomes 6699 and the result is 63.
    return General::Hex2ToByte(std::string_view(line).substr(blank1 + 1, blank2 - blank1 - 1));
}

} // namespace Diagnostics
