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

// Every parameter of the three device lists of `before` (each image's lists encoded in full
// under its own identity's gates) against `now`: a parameter both lists hold with another value
// appends "DEV0:022 = 005 / 010" (before / now) to report and is counted; one that `now`'s
// list no longer holds appends "DEV0:022 = 005 / ---" to missing and is not counted.
std::int16_t CompareAllDeviceParms(const ModemParmImage& before, const ModemParmImage& now,
                                   std::string& report, std::string& missing);

// A read-back after a restore against the set kept before the job: every device parameter
// (as above), the comment, the CWID (when withCwid: both units carry one), the short ID, the
// radio section and channels, and the calibration tables. Appends one line per difference to
// report ("Comment = \"Lab unit 3\" / \"\"") and returns their number; device parameters the
// unit no longer holds go to missing.
std::int16_t CompareRestoredParms(const ModemParmImage& kept, const ModemParmImage& now, bool withCwid,
                                  std::string& report, std::string& missing);

// True when the radio section or the compared channels differ; appends one line per
// differing field ("Tune:RssiCalAdj", "Freq:RxFreq(15)").
bool CompareRadioParms(const ModemParmImage& tmpParmsA, const ModemParmImage& tmpParmsB,
                       std::string& dstReport);

} // namespace DidararIVParms
