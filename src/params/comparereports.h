// Read-back compare reports: the device-parameter report (one line per differing device
// parameter with its coded value in both images) and the radio and channel report (one
// line per differing radio-section or channel field, as unpacked for the synthesizer).
//
// Each line ends in CR LF and is appended to the caller's report text.
#pragma once

#include "params/modemparmimage.h"

#include <cstdint>
#include <string>

namespace DidararIVParms {

// Compare a fixed set of device parameters of the two images; append one line per
// difference ("DEV0:010 = 030 / 000") and return the number of lines appended.
std::int16_t CompareDev0Parms(const ModemParmImage& first, const ModemParmImage& second,
                              std::string& report);
std::int16_t CompareDev1Parms(const ModemParmImage& first, const ModemParmImage& second,
                              std::string& report);
std::int16_t CompareDev2Parms(const ModemParmImage& first, const ModemParmImage& second,
                              std::string& report);

// True when the radio section or the compared channels differ; appends one line per
// differing field ("Tune:RssiCalAdj", "Freq:RxFreq(15)").
bool CompareRadioParms(const ModemParmImage& tmpParmsA, const ModemParmImage& tmpParmsB,
                       std::string& dstReport);

} // namespace DidararIVParms
