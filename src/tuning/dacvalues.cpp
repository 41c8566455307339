#include "tuning/dacvalues.h"

DacValuesRecord DacValues;

namespace DacValueCopy {

DacValuesRecord FromChannel(const ChannelRadioParms& channel)
{
    DacValuesRecord values;
    values.RssiCalAdj = channel.RssiCalAdj;
    values.PwrCalAdj = channel.PwrCalAdj;
    values.Front = channel.FrontAdj;
    values.Mod = channel.ModAdj;
    values.Pwr = channel.PwrAdj;
    values.RxFC8 = channel.RxMod8;
    values.RxFC5 = channel.RxMod5;
    values.TxFC8 = channel.TxMod8;
    values.TxFC5 = channel.TxMod5;
    values.GainAdj = channel.GainAdj;
    values.DevAdj = channel.DevAdj;
    values.FreqWarpAdj = channel.FreqWarpAdj;
    return values;
}

void ToChannel(ChannelRadioParms& channel, const DacValuesRecord& values)
{
    channel.RssiCalAdj = values.RssiCalAdj;
    channel.PwrCalAdj = values.PwrCalAdj;
    channel.FrontAdj = values.Front;
    channel.ModAdj = values.Mod;
    channel.PwrAdj = values.Pwr;
    channel.RxMod8 = values.RxFC8;
    channel.RxMod5 = values.RxFC5;
    channel.TxMod8 = values.TxFC8;
    channel.TxMod5 = values.TxFC5;
    channel.GainAdj = values.GainAdj;
    channel.DevAdj = values.DevAdj;
    channel.FreqWarpAdj = values.FreqWarpAdj;
}

} // namespace DacValueCopy
