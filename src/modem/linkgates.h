// The feature gates that also depend on how the Primary link reaches the modem: they ask the
// Primary link for its Zova-port state and pass it to the gates of modem/globalx.h.
#pragma once

#include "modem/records.h"

namespace GlobalX {

// XStationReset is False while the Primary link works over the Zova port.
bool SupportsXStationReset(const ModemIdentity& identity);
// Cwid is False while the Primary link is configured for the Zova port.
bool SupportsCwid(const ModemIdentity& identity);

} // namespace GlobalX
