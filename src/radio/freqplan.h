// The frequency plan of the synthesizers: the receive IF offset, the channel rasters and
// fractional moduli, and the splinter-frequency look-ups.
#pragma once

#include <cstdint>

namespace DidararIVSynthesizer {

// Receive IF offset of a deck type in Hz: +52.95 MHz M610, +21.45 MHz M620, -87.85 MHz
// M690; 0 for any other type.
std::int32_t IfOffset(std::int32_t radioType);

// The fractional modulus (5 or 8) of a channel frequency.
std::int16_t FractionalModulus(std::int32_t freq, std::int32_t radioType,
                               std::int32_t radioRange, bool txSelect);
// Index of the first SplinterFreqs entry for this frequency, type, range and bandwidth code
// (3 matches any bandwidth), or -1.
std::int16_t FindSplinterFreq(std::int32_t freq, std::int32_t radioType,
                              std::int32_t radioRange, std::int32_t chanBW);
// Index of the first SplinterFreqs entry with exactly these decoded synthesizer values, or
// -1. direction 1 compares the transmit members, anything else the receive members.
std::int16_t FindSplinterSynth(std::int16_t direction, std::int32_t radioType,
                               std::int32_t radioRange, double auxDivider,
                               std::int16_t auxRatio, double mainDivider, double fraction,
                               double refDivider, std::int16_t modulus);

} // namespace DidararIVSynthesizer
