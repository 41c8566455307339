// Channel frequency validation: restricted bands, working range, splinter pairs and
// channel rasters.
#pragma once

#include "radio/radiotune.h"

#include <cstdint>

// Frequency index of a finding: 0..15 the transmit frequency of channel 0..15, 16..31 the
// receive frequency; -1 none.
inline constexpr std::int16_t NoFrequencyInError = -1;

namespace DidararIVSynthesizer {

// Tests channels 0..channelsInUse-1 (16 on a sixteen-channel modem, else 1).
// Interactive (showMessages true): explains each finding in a message box and returns the
// index of the frequency in error, or -1. Silent: moves bad frequencies to acceptable ones
// and returns -1, or 0 after a range or raster correction.
std::int16_t ValidateChannelFreqs(const RadioTuneParms& tune, ChannelFreqTable& freq,
                                  int channelsInUse, bool showMessages);

} // namespace DidararIVSynthesizer
