/*
 * Puts a shared level meter into its zero state for the current direction: the transmit flag picks
 * the labels, the two check boxes pick quantity and unit, and nothing is kept between calls.
 */
#include "diagnostics/levelmeter.h"

#include "diagnostics/levelconv.h"
#include "foundation/convert.h"

namespace Diagnostics {

void UpdateLevelMeter(LevelMeterControls& meter, bool transmitting)
{
    const bool peakOrReverse = meter.PeakAndRevPwrValue() != 0;
    if (transmitting) {
        meter.SetXcvrStatusCaption("Tx'ing");
        meter.SetPeakAndRevPwrCaption("Re&v Pwr");
        meter.SetTitleLevelCaption(peakOrReverse ? "Rev Pwr" : "Fwd Pwr");
        meter.SetFloodPercent(PercentOfSingle(0.0f));
        // The dBm box changes the text alone; the flood bar already stands at zero watts.
        if (meter.DbmPwrValue() != 0)
            meter.SetCurrentLevelCaption(Convert::FormatNumber(WattsToDbm(0), "0.0 dBm"));
        else
            meter.SetCurrentLevelCaption(Convert::FormatNumber(0.0, "0.0 W"));
        return;
    }

    meter.SetXcvrStatusCaption("Rx'ing");
    meter.SetPeakAndRevPwrCaption("&Vpp");
    if (peakOrReverse) {
        meter.SetTitleLevelCaption("Rx Vpp");
        meter.SetCurrentLevelCaption(Convert::FormatNumber(0.0, "0.0 V"));
        meter.SetFloodPercent(PercentOfSingleB(0.0f));
    } else {
        // Received level starts at -130 dBm, in the text and on the bar alike.
        meter.SetTitleLevelCaption("RSSI");
        meter.SetCurrentLevelCaption(Convert::FormatNumber(-130.0, "0 dBm"));
        meter.SetFloodPercent(PercentOfInteger(-130));
    }
}

} // namespace Diagnostics
