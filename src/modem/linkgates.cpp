/*
 * Each gate reads the Primary link's Zova-port state, configured or working, and passes it to the
 * two-argument overload.
 */
#include "modem/linkgates.h"

#include "modem/globalx.h"

#include "link/classcomm.h"

namespace GlobalX {

bool SupportsCwid(const ModemIdentity& identity)
{
    return SupportsCwid(identity, ComGen::PrimaryComm().tcpUseZovaPort);
}

bool SupportsXStationReset(const ModemIdentity& identity)
{
    return SupportsXStationReset(identity, ComGen::PrimaryComm().GetWorkingTcpUseZovaPort());
}

} // namespace GlobalX
