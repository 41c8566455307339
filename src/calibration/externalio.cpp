/*
 * Turns the station filter into a list of remote short IDs, and writes output commands and reads
 * their replies. RemoteIdCandidates may return duplicates and invalid IDs; RemoteListItems drops
 * them.
 */
#include "calibration/externalio.h"

#include "modem/globalx.h"

#include <algorithm>

namespace Calibration {

std::vector<std::int16_t> RemoteIdCandidates(const StationFilterTable& filter, std::int16_t localId)
{
    std::vector<std::int16_t> ids;
    // A negative Count is taken as 0 and one beyond the table is cut to its size, so the loop
    // stays inside Entries.
    const std::size_t count =
        std::min<std::size_t>(filter.Count < 0 ? 0 : static_cast<std::size_t>(filter.Count),
                              filter.Entries.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::int16_t id = filter.Entries[i].StationId;
        if (id != localId)
            ids.push_back(id);
    }
    return ids;
}

std::vector<std::int16_t> RemoteListItems(const std::vector<std::int16_t>& candidates)
{
    std::vector<std::int16_t> items;
    for (const std::int16_t id : candidates) {
        if (GlobalX::ValidateShortId(id, 1023, false) &&
            std::find(items.begin(), items.end(), id) == items.end())
            items.push_back(id);
    }
    return items;
}

OutputReply ClassifyOutputReply(const std::string& text)
{
    OutputReply reply;
    // The two flags are searched for separately, so a reply may set both or neither.
    reply.ok = text.find(":Ok") != std::string::npos || text.find(" Ok") != std::string::npos;
    reply.notAnOutput = text.find("Not an output") != std::string::npos;
    return reply;
}

std::string OutputCommand(int line, bool on)
{
    return std::string("EXT") + (line == 2 ? "2" : "1") + (on ? "S" : "C");
}

} // namespace Calibration
