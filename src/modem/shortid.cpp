// Short-ID rules and the station address look-up.
#include "modem/globalx.h"

#include "diagnostics/stationfilter.h"
#include "platform/dialogs.h"

#include <string>

namespace GlobalX {

// The second number is the digit count of the first: 1023 takes four digits, 254 takes three.
ShortIdEntryLimits ShortIdLimits(const ModemIdentity& identity)
{
    if (SupportsWideShortId(identity))
        return {1023, 4};
    return {254, 3};
}

bool ValidateShortId(std::int16_t id, std::int16_t maximum, bool showMessage)
{
    const std::string idText = std::to_string(id);
    if (id > maximum) {
        if (showMessage)
            Platform::MsgBox("An ID of " + idText + " is too Large of a Short ID!");
        return false;
    }
    // Under a maximum of 254, an ID of 255 already failed above as too large; this test matters
    // for 1023, where 255 is still refused.
    if (id == 0 || id == 255) {
        if (showMessage)
            Platform::MsgBox("An ID of " + idText + " is an Invalid Short ID!");
        return false;
    }
    return true;
}

std::int64_t LookupTableValue(const StationFilterTable& table, std::int32_t id)
{
    // ID 0 never reaches the search, so an entry stored under 0 is ignored.
    if (id == 0)
        return table.DefaultEntry.IpAddr;
    // With duplicate station IDs the first entry wins.
    for (const StationFilterEntry& entry : table.Entries) {
        if (entry.StationId == id)
            return entry.IpAddr;
    }
    return -1;
}

} // namespace GlobalX
