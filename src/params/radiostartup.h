// Building the radio data model once at start-up: the splinter-frequency table, the
// restricted bands, the power-calibration DAC steps, the built-in radio specifications
// DefaultRadSpecs (with its calibration defaults, temperature compensation, tune points and
// availability flags) and WorkingRadSpecs, the built-in record with "radspecs.cfg" over it.
#pragma once

#include "params/radspecsfile.h"

#include <string>

namespace DidararIVSpecial {

// Builds every record of the radio data model. radSpecsFile names the file laid over the
// built-in tune points ("radspecs.cfg" beside the program); a missing file is no failure.
void InitRadioData(const std::string& radSpecsFile = RadSpecsFileName());

} // namespace DidararIVSpecial
