/*
 * Copies a deck's DAC values between a radio channel, the global record and the editor's entries.
 * Fill stores a snapshot together with a callback to the window it came from. HeldNow prefers what
 * the callback reports and falls back to the record. Both are process-wide, so each Fill replaces
 * the previous window's pair.
 */
#include "tuning/dacvalues.h"

#include <utility>

DacValuesRecord DacValues;

namespace DacValueCopy {

namespace {

// The window whose values filled DacValues last.
Holder& FilledBy()
{
    // Starts as an empty function, which tests false in HeldNow until Fill stores one.
    static Holder holder;
    return holder;
}

} // namespace

DacValuesRecord FromChannel(const ChannelRadioParms& channel)
{
    // Some names differ between the two sides, such as RxFC8 and RxMod8. A new member needs a line
    // here and in the reverse copy.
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

void Apply(DacValuesRecord& values, const DacValuesEntries& entries)
{
    // An entered 0 is a real value: it replaces 120, while std::nullopt keeps 120.
    ForEachDacMember(values, entries, [](std::int16_t& value, const std::optional<std::int16_t>& entry) {
        if (entry)
            value = *entry;
    });
}

void ToChannel(ChannelRadioParms& channel, const DacValuesEntries& entries)
{
    // Members not entered travel out and back unchanged, which relies on the two copies mirroring
    // each other.
    DacValuesRecord values = FromChannel(channel);
    Apply(values, entries);
    ToChannel(channel, values);
}

void Fill(const DacValuesRecord& values, Holder holder)
{
    DacValues = values;
    FilledBy() = std::move(holder);
}

DacValuesRecord HeldNow()
{
    if (const Holder& holder = FilledBy()) {
        // A holder that returns std::nullopt leads to the stored record below, not to an empty
        // result.
        if (const auto held = holder())
            return *held;
    }
    return DacValues;
}

} // namespace DacValueCopy
