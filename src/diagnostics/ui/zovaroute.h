// How the diagnostics windows reach a unit over its Zova port: a TCP connection to port 6666
// of the unit's address, taken from the station filter (the default entry for the unit on
// the cable) or, when the filter has no address for it, from the Primary link's remote host.
#pragma once

#include <cstdint>

namespace ZovaRoute {

inline constexpr std::int32_t RemotePort = 6666;
// The connection's own port is left to the system: a program without privileges cannot bind
// port 23 on this platform, and the unit answers whichever port the connection comes from.
inline constexpr std::int32_t LocalPort = 0;
// The "overriding" argument of the link's routing overrides (True).
inline constexpr std::int32_t Overriding = -1;

// The unit's address: the station filter's address for unitId (the default entry's for 0),
// else the Primary link's configured TCP remote host read as dotted IPv4 text.
std::uint32_t UnitIpAddress(std::int32_t unitId);

} // namespace ZovaRoute
