// The tuning wizard's arithmetic: the adjustments PgUp/PgDn turn, the value of a calibration
// point from its four readings, the tuned values written back into the parameter set at the
// end of tuning, and the search for a radio's default tuning files.
#pragma once

#include "params/modemparmimage.h"
#include "radio/radiotune.h"
#include "tuning/tunetypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace TuneCalc {

// An unsigned DAC value 0..255 stepped with wrap-around (255 + 1 = 0, 0 - 1 = 255).
std::int16_t WrapUnsigned(std::int32_t value, std::int32_t increment);
// A signed value -128..127 stepped with wrap-around (127 + 1 = -128, -128 - 1 = 127).
std::int16_t WrapSigned(std::int32_t value, std::int32_t increment);

// Applies increment to the value of the adjust kind at the tune point; false for AdjustNone,
// any other kind, or a tune point outside 0..2 where the kind needs one.
bool ApplyAdjust(ChannelRadioParms& channel, std::int16_t adjustKind, std::int16_t tunePoint,
                 std::int32_t increment);

// The value an adjust kind shows (ShowAdjustValue); nullopt for AdjustNone and other kinds.
std::optional<std::int16_t> AdjustValue(const ChannelRadioParms& channel, std::int16_t adjustKind);

// The four readings of a calibration point: their 16-bit sum / 4 to the nearest whole number,
// halves to even. previous: the raw point before this one (none for the first point); a value
// not above it becomes previous + 1, so the points rise strictly.
std::int16_t CalibrationPointValue(const std::array<std::int16_t, 4>& readings,
                                   std::optional<std::int16_t> previous);

// Writes the tuned values of the completed tests from the working channel into the parameter
// set: deck type and range always; the adjust arrays of Front-End, Mod Balance, Power Out and
// the four FC tests; Rx Gain, Freq Warp and Deviation into all 16 channels; full user power
// and no power meter in every channel. The calibration adjusts and tables are not touched.
void WriteTunedValues(ModemParmImage& parms, const ChannelRadioParms& channel,
                      const TuneTestFlags& done);

// The first name of the candidates that is not empty and names an existing file; fallback
// when none does.
std::string FirstExistingFile(const std::vector<std::string>& candidates,
                              const std::string& fallback);

// The three folders searched for a default tuning file, in order: the folder of the current
// file, then <program folder>/<subFolder>/, then <program folder>/ (each ending in "/").
std::vector<std::string> DefaultFileFolders(const std::string& currentFile,
                                            const std::string& programFolder,
                                            const std::string& subFolder);

} // namespace TuneCalc
