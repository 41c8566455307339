// SYNC/ESC framing settings taken off the front of a fuzz input.
#pragma once

#include "fuzz_support.h"

#include "link/syncesc.h"

#include <optional>

namespace Fuzz {

struct Framing {
    LinkCodec::SyncEscFraming framing;
    bool rs485 = false;
    int mask = 255;
    int sync = 0; // the compensated characters
    int esc = 0;
};

// One settings byte (bit 0: sync and escape characters follow, bits 1-2: 5..8 data bits,
// bit 3: extended length, bit 4: RS485 frames). Nothing for an equal sync and escape pair
// at the ends of the range: it compensates to a value no character can take, and the port
// settings keep such pairs away from the link.
inline std::optional<Framing> TakeFraming(Input& in)
{
    Framing f;
    const std::uint8_t settings = in.Byte();
    if (settings & 1) {
        f.framing.syncChar = in.Byte();
        f.framing.escChar = in.Byte();
    }
    f.framing.dataBits = 5 + ((settings >> 1) & 3);
    f.framing.extendedLengthMode = (settings & 8) != 0;
    f.rs485 = (settings & 16) != 0;
    f.mask = LinkCodec::DataMask(f.framing.dataBits);
    f.sync = LinkCodec::CompensatedSyncChar(f.framing.syncChar, f.framing.escChar, f.framing.dataBits);
    f.esc = LinkCodec::CompensatedEscChar(f.framing.syncChar, f.framing.escChar, f.framing.dataBits);
    if (f.sync < 0 || f.sync > f.mask || f.esc < 0 || f.esc > f.mask)
        return std::nullopt;
    return f;
}

} // namespace Fuzz
