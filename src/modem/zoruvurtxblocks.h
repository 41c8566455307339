// The senders of the radio deck blocks: the radio-information block and one channel's
// synthesizer block, built from a channel record or a whole parameter image and sent as hex
// behind their command word ("DECK00NOVSET 00:", "DECK00NOVSET 01:" ..., "TJDECK00SET 00:").
//
// Header-only: the block builders belong to the parameter library, which the command senders'
// library (modem) links; the parameter library itself needs only the modem records.
#pragma once

#include "foundation/general.h"
#include "modem/zoruvurtx.h"
#include "params/deckblocks.h"
#include "params/modemparmimage.h"
#include "radio/imageradio.h"
#include "radio/radiotune.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ZoruvurTx {

// Values of the scratch buffer a block is built in (indexes 0..128), cleared before each use.
inline constexpr std::size_t BlockBufferValues = 129;

// command & the radio-information block of the channel record.
inline void SendParameterBlock(std::string_view command, const ChannelRadioParms& channel,
                               UnitAddress unit)
{
    General::ByteBuffer block(BlockBufferValues, 0);
    const std::int16_t count = DidararIVParms::BuildRadioInfoBytes(block, channel);
    SendCommandBytes(command, block, count, unit);
}

// command & the synthesizer block of the channel record; fullUserPower sends 255 as the
// user power setting.
inline void SendParameterBlockAt(std::string_view command, const ChannelRadioParms& channel,
                                 UnitAddress unit, bool fullUserPower)
{
    General::ByteBuffer block(BlockBufferValues, 0);
    const std::int16_t count = DidararIVParms::BuildChannelSynthBytes(block, channel, fullUserPower);
    SendCommandBytes(command, block, count, unit);
}

// command & the radio-information block of the image's channel 0.
inline void SendSynthesizerBlock(std::string_view command, const ModemParmImage& image,
                                 UnitAddress unit)
{
    ChannelRadioParms channel;
    DidararIVSynthesizer::GetChannelRadioParms(channel, image, 0);
    SendParameterBlock(command, channel, unit);
}

// The text of SendSynthesizerBlockAt before its hex block: command & Hex2(channel + 1) & ":".
inline std::string SynthesizerBlockPrefix(std::string_view command, std::int16_t channel)
{
    return std::string(command) + General::Hex2(channel + 1) + ":";
}

// command & the channel number counted from 1 in two hex digits & ":" & the synthesizer
// block of that channel of the image. A channel outside 0..15 sends nothing.
inline void SendSynthesizerBlockAt(std::string_view command, const ModemParmImage& image,
                                   std::int16_t channel, UnitAddress unit, bool fullUserPower)
{
    if (channel < 0 || channel >= ChannelCount)
        return;
    ChannelRadioParms record;
    DidararIVSynthesizer::GetChannelRadioParms(record, image, channel);
    General::ByteBuffer block(BlockBufferValues, 0);
    const std::int16_t count = DidararIVParms::BuildChannelSynthBytes(block, record, fullUserPower);
    SendCommandBytes(SynthesizerBlockPrefix(command, channel), block, count, unit);
}

} // namespace ZoruvurTx
