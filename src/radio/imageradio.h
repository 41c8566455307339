// The radio routines on a whole modem parameter image: unpacking and packing a channel,
// channel validation and the default channel plan. Header-only library radio_image, above
// the parameter library whose image it takes, so that the radio library itself needs
// neither that library nor the modem records.
#pragma once

#include "modem/globalx.h"
#include "params/modemparmimage.h"
#include "radio/channelparms.h"
#include "radio/channelvalidation.h"
#include "radio/synthesizer.h"

#include <cstdint>

namespace DidararIVSynthesizer {

// Fills r from the image's radio section and channel `channel`.
inline void GetChannelRadioParms(ChannelRadioParms& r, const ModemParmImage& image,
                                 std::int16_t channel)
{
    GetChannelRadioParms(r, image.Tune, image.Freq, channel);
}

// Stores r into the image's radio section and all sixteen channel entries.
inline void PutChannelRadioParms(ModemParmImage& image, const ChannelRadioParms& r)
{
    PutChannelRadioParms(image.Tune, image.Freq, r);
}

// Validates channels 0..15 of a sixteen-channel modem, else channel 0 alone.
inline std::int16_t ValidateChannelFreqs(ModemParmImage& image, bool showMessages)
{
    const int channels = GlobalX::SupportsSixteenChannels(image.Identity) ? ChannelCount : 1;
    return ValidateChannelFreqs(image.Tune, image.Freq, channels, showMessages);
}

} // namespace DidararIVSynthesizer

namespace DidararIVSA7025 {

// The default plan of the image's sixteen channels.
inline void DefaultChannelFreqs(ModemParmImage& image)
{
    DefaultChannelFreqs(image.Tune, image.Freq);
}

} // namespace DidararIVSA7025
