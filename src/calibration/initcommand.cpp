/*
 * Builds the text command that carries a serial number and short ID.
 */
#include "calibration/initcommand.h"

#include "foundation/general.h"
#include "params/deckblocks.h"

namespace Calibration {

std::string BuildInitCommandText(std::uint32_t serialNumber, std::int16_t shortId,
                                 bool wideShortId)
{
    General::ByteBuffer block(33, 0);
    General::PutDword(block, General::ByteSwap32(serialNumber), 0);
    block[4] = static_cast<std::uint8_t>(shortId & 255);
    // Short ID 700 gives 2 here and 188 in byte 4.
    block[5] = wideShortId ? static_cast<std::uint8_t>((shortId & 1023) / 256) : 0;
    // The checksum covers bytes 0 to 8, so they must be filled before this step.
    const std::uint32_t crc =
        General::Crc32Block(block, 9, DidararIVParms::TableBlockCrcStart, 0);
    General::PutDword(block, crc, 9);
    return InitCommandWord + General::BytesToHex(block, static_cast<std::int32_t>(InitBlockBytes));
}

} // namespace Calibration
