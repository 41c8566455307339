// The test file ("*.tst"): one radio specifications record between runs (deck type and
// range of the radio under test, tune-point frequencies, default DAC and FC settings,
// tuning adjusts, calibration points and RSSI temperature compensation).
#pragma once

#include "radio/radspecs.h"

#include <string>

namespace DidararIVSpecial {

// Reads fileName into specs. False, with specs untouched, when fileName is empty, not
// absolute or names no existing file; otherwise true.
bool LoadTransceiverFile(RadSpecs& specs, const std::string& fileName);

// Writes specs to fileName, creating the file when needed; other keys in it stay. False
// after telling the operator when the file cannot be written.
bool SaveTransceiverFile(const std::string& fileName, const RadSpecs& specs);

} // namespace DidararIVSpecial
