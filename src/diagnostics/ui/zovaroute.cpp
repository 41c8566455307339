/*
 * Turns a unit id into an IPv4 address: a station filter value within 0..0xFFFFFFFF wins,
 * otherwise the Primary link's remote host text is parsed.
 */
#include "diagnostics/ui/zovaroute.h"

#include "diagnostics/stationfilter.h"
#include "foundation/general.h"
#include "link/classcomm.h"
#include "modem/globalx.h"

namespace ZovaRoute {

std::uint32_t UnitIpAddress(std::int32_t unitId)
{
    const std::int64_t address = GlobalX::LookupTableValue(Diagnostics::StationFilter, unitId);
    if (address >= 0 && address <= 0xFFFFFFFFLL)
        return static_cast<std::uint32_t>(address);
    return General::ParseIpAddress(ComGen::PrimaryComm().tcpRemoteHost, 4);
}

} // namespace ZovaRoute
