// What a save and the next load did not keep: the first member (by name) in which the record
// a load filled differs from the record loaded back from the saved file, "" when they agree.
// The file tests and the file fuzz targets share it, so a failure names the field that was
// lost or cut.
#pragma once

#include "params/modemparmimage.h"
#include "radio/radspecs.h"

#include <string>

namespace KeptFields {

#define KEPT_FIELDS_SAME(member)          \
    do {                                  \
        if (!(a.member == b.member))      \
            return #member;               \
    } while (false)

// A parameter set. Calibration tables not marked valid are not saved (a set without a
// complete set of tables keeps none in the file); the tables' CRC is the modem's and is not
// saved either, nor are the radio's band edges (nothing reads them).
inline std::string ParmImageDifference(const ModemParmImage& a, const ModemParmImage& b)
{
    KEPT_FIELDS_SAME(Identity.shortId);
    KEPT_FIELDS_SAME(Identity.modelWord);
    KEPT_FIELDS_SAME(Identity.modelCode);
    KEPT_FIELDS_SAME(Identity.major);
    KEPT_FIELDS_SAME(Identity.minor);
    KEPT_FIELDS_SAME(Identity.revision);
    KEPT_FIELDS_SAME(Identity.revisionFound);
    KEPT_FIELDS_SAME(Identity.versionNumber);
    KEPT_FIELDS_SAME(Identity.versionText);
    KEPT_FIELDS_SAME(Identity.serialNumber);
    KEPT_FIELDS_SAME(Identity.comment);
    KEPT_FIELDS_SAME(Identity.boardRev);
    KEPT_FIELDS_SAME(ListParms);
    KEPT_FIELDS_SAME(Cwid.interval);
    KEPT_FIELDS_SAME(Cwid.idText);
    KEPT_FIELDS_SAME(Tune.ChanBW);
    KEPT_FIELDS_SAME(Tune.HiBand);
    KEPT_FIELDS_SAME(Tune.Sa7026Synth);
    KEPT_FIELDS_SAME(Tune.RadioType);
    KEPT_FIELDS_SAME(Tune.RadioRange);
    KEPT_FIELDS_SAME(Tune.RssiCalAdj);
    KEPT_FIELDS_SAME(Tune.PwrCalAdj);
    KEPT_FIELDS_SAME(Tune.FrontAdj);
    KEPT_FIELDS_SAME(Tune.ModAdj);
    KEPT_FIELDS_SAME(Tune.PwrAdj);
    KEPT_FIELDS_SAME(Tune.RssiThresh);
    KEPT_FIELDS_SAME(Tune.SpecialChanFreqWarp);
    KEPT_FIELDS_SAME(Tune.RxMod8);
    KEPT_FIELDS_SAME(Tune.RxMod5);
    KEPT_FIELDS_SAME(Tune.TxMod8);
    KEPT_FIELDS_SAME(Tune.TxMod5);
    for (std::size_t n = 0; n < a.Freq.size(); ++n) {
        if (!(a.Freq[n] == b.Freq[n]))
            return "Freq[" + std::to_string(n) + "]";
    }
    KEPT_FIELDS_SAME(Dev0);
    KEPT_FIELDS_SAME(Dev1);
    KEPT_FIELDS_SAME(Dev2);
    KEPT_FIELDS_SAME(Table.TablesValid);
    if (a.Table.TablesValid) {
        KEPT_FIELDS_SAME(Table.NumTablesPresent);
        KEPT_FIELDS_SAME(Table.RssiTableID);
        KEPT_FIELDS_SAME(Table.RssiTempTableID);
        KEPT_FIELDS_SAME(Table.PwrTableID);
        KEPT_FIELDS_SAME(Table.RssiTable);
        KEPT_FIELDS_SAME(Table.RssiTempTable);
        KEPT_FIELDS_SAME(Table.PwrTable);
    }
    return "";
}

// A radio specifications record (the test file).
inline std::string RadSpecsDifference(const RadSpecs& a, const RadSpecs& b)
{
    KEPT_FIELDS_SAME(RadioType);
    KEPT_FIELDS_SAME(RadioRange);
    KEPT_FIELDS_SAME(Sa7026Synthesizer);
    KEPT_FIELDS_SAME(BandTable);
    KEPT_FIELDS_SAME(RxOffset);
    KEPT_FIELDS_SAME(TxOffset);
    KEPT_FIELDS_SAME(FrontEndDacAdj);
    KEPT_FIELDS_SAME(ModDacAdj);
    KEPT_FIELDS_SAME(PowerDacAdj);
    KEPT_FIELDS_SAME(RxFc8Adj);
    KEPT_FIELDS_SAME(RxFc5Adj);
    KEPT_FIELDS_SAME(TxFc8Adj);
    KEPT_FIELDS_SAME(TxFc5Adj);
    KEPT_FIELDS_SAME(RxGain);
    KEPT_FIELDS_SAME(TxDev);
    KEPT_FIELDS_SAME(RssiCal);
    KEPT_FIELDS_SAME(PowerCal);
    KEPT_FIELDS_SAME(FrequencyWarp);
    KEPT_FIELDS_SAME(RxGainVpp);
    KEPT_FIELDS_SAME(RssiThreshold);
    KEPT_FIELDS_SAME(PowerCalPoints);
    KEPT_FIELDS_SAME(RssiCalPoints);
    KEPT_FIELDS_SAME(RssiTempComp);
    return "";
}

#undef KEPT_FIELDS_SAME

} // namespace KeptFields
