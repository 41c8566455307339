// The forward-power table of a modem's calibration tables, built from its power calibration
// points. Apart from the other level conversions (diagnostics/levelconv.h) because it works
// on the radio model's calibration records, while the radio model itself uses those.
#pragma once

#include "radio/calibration.h"
#include "radio/radspecs.h"

namespace Diagnostics {

// Builds PwrTable (tenths of a watt per raw forward-power count) from five power
// calibration points and stamps PwrTableID with today; nothing else of tables changes.
void BuildLevelCurve(CalibrationTables& tables, const PowerCalPoints& points);

} // namespace Diagnostics
