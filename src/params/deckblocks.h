// The radio deck as it travels as hex text: the reply to "DECK00NOVPARD" (a header, the
// 40-byte radio section and 1 or 16 channel blocks of 40 bytes), the builders of the radio
// section and channel block sent behind the deck write commands, and the 779-byte deck
// table block that carries the calibration tables and ends in a CRC-32.
#pragma once

#include "foundation/general.h"
#include "params/modemparmimage.h"
#include "radio/radiotune.h"

#include <cstdint>
#include <string>

namespace DidararIVParms {

// Sizes of the blocks.
inline constexpr std::int16_t RadioInfoByteCount = 40;
inline constexpr std::int16_t ChannelBlockByteCount = 40;
inline constexpr std::int16_t TableBlockByteCount = 779;
// Bytes the table block's CRC covers (everything before the CRC itself).
inline constexpr std::int32_t TableBlockCrcSpan = 775;
// The start value of the table block's CRC-32, the same for every sender and checker of a
// deck table block.
inline constexpr std::uint32_t TableBlockCrcStart = 0xFFFFFFFFu;

// Parses the accumulated reply to "DECK00NOVPARD". Returns "" when the reply was complete
// and has been stored in dstParms.Tune and dstParms.Freq; otherwise the text the caller
// keeps and extends with the next frame, and the image is unchanged. A line counts as
// complete only when it yields exactly its 40 bytes. dstLinesDone gets the number of the
// last complete channel line found.
std::string ParseRadioDeckText(std::int16_t& dstLinesDone, ModemParmImage& dstParms,
                               const std::string& rxText, std::int16_t tmpDeckNumber,
                               std::int16_t tmpMinBytes, bool tmpSixteenChannels);

// The 40-byte radio section of a channel record (bytes 31..39 are left as they are).
std::int16_t BuildRadioInfoBytes(General::ByteBuffer& dstBuf, const ChannelRadioParms& tmpChannel);
// The 40-byte channel block of a channel record (bytes 36..39 are left as they are);
// tmpFullUserPower sends 255 as the user power.
std::int16_t BuildChannelSynthBytes(General::ByteBuffer& dstBuf, const ChannelRadioParms& tmpChannel,
                                    bool tmpFullUserPower);

// The deck table block of the image's calibration tables, CRC included. Returns 779.
std::int16_t EncodeRssiTempTable(General::ByteBuffer& dstBuf, const ModemParmImage& tmpParms);
// Reads a deck table block into dstParms.Table; a block whose CRC does not match leaves
// empty tables (TablesValid false) with the received CRC in TablesCrc.
void DecodeRssiTempTable(ModemParmImage& dstParms, const General::ByteBuffer& srcBuf);

} // namespace DidararIVParms
