// Channel FC settings, the adjust control's caption, and FC test frequencies.
#pragma once

#include "radio/listcontrol.h"
#include "radio/radiotune.h"

#include <cstdint>

namespace DidararIVSynthesizer {

// Sets r's moduli and, on request, its FC settings (from tune point `point` or
// interpolated) and the caption of control (which may be null when setCaption is false).
void UpdateFcAdjust(ChannelRadioParms& r, CaptionControl* control, bool setCaption,
                    bool setFc, bool fromTunePoint, std::int16_t point);
// The frequency near freq whose synthesizer fraction is exactly one step. modulus is 5 or 8,
// or -1 to let the routine choose; the modulus used is left in it.
std::int32_t FractionalTestFreq(const ChannelRadioParms& r, std::int32_t freq,
                                std::int16_t& modulus);

} // namespace DidararIVSynthesizer
