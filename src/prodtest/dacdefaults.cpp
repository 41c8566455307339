/*
 * Builds a DAC values record from a specifications record, one assignment per field. A field added
 * to DacValuesRecord needs its own line here, or it takes nothing from the specifications.
 */
#include "prodtest/dacdefaults.h"

namespace TestConsole {

DacValuesRecord DacValuesFromDefaults(const RadSpecs& specs)
{
    DacValuesRecord values;
    values.Front = specs.FrontEndDacAdj;
    values.Mod = specs.ModDacAdj;
    values.Pwr = specs.PowerDacAdj;
    values.RxFC8 = specs.RxFc8Adj;
    values.RxFC5 = specs.RxFc5Adj;
    values.TxFC8 = specs.TxFc8Adj;
    values.TxFC5 = specs.TxFc5Adj;
    values.GainAdj = specs.RxGain;
    values.DevAdj = specs.TxDev;
    values.RssiCalAdj = specs.RssiCal;
    values.PwrCalAdj = specs.PowerCal;
    values.FreqWarpAdj = specs.FrequencyWarp;
    return values;
}

} // namespace TestConsole
