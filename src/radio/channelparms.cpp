/*
 * Turns the stored radio section and channel table into the full parameter set of one channel and
 * back, and converts deck reply codes to type, bandwidth and range. Unpacking copies the radio
 * section first, because the DAC settings are then interpolated from the copied values; packing
 * repeats that interpolation for each channel entry. Both directions share the helpers for DAC,
 * power and splinter warp, so changing one alters what is read and what is stored. A deck's type
 * must be decoded before its range, since tune.RadioType picks the range table.
 */
#include "radio/channelparms.h"

#include "foundation/convert.h"
#include "radio/freqplan.h"
#include "radio/radspecs.h"
#include "radio/synthesizer.h"
#include "radio/tuneinterp.h"

#include <cstddef>
#include <optional>

namespace {

// UserPwrSet / 255 x the interpolated power, halves to even; std::nullopt when it does not
// fit 16 bits.
std::optional<std::int16_t> PowerSetting(std::int16_t userPwrSet, std::int16_t interpolated)
{
    // Level 255 passes the power through unchanged; level 128 with a power of 200 gives 100.39,
    // which is stored as 100.
    return Convert::CInt(static_cast<double>(userPwrSet) / 255.0 *
                         static_cast<double>(interpolated));
}

// The FreqWarpCorrection of the splinter entry an Rx (else Tx) frequency uses, if any.
std::optional<std::int16_t> SplinterWarp(std::int32_t rxFreq, std::int32_t txFreq,
                                         std::int32_t radioType, std::int32_t radioRange,
                                         std::int32_t chanBW)
{
    // The receive frequency wins when both are splinter frequencies; the transmit frequency is
    // tried only after a negative index.
    std::int16_t index =
        DidararIVSynthesizer::FindSplinterFreq(rxFreq, radioType, radioRange, chanBW);
    if (index < 0)
        index = DidararIVSynthesizer::FindSplinterFreq(txFreq, radioType, radioRange, chanBW);
    if (index < 0)
        return std::nullopt;
    return SplinterFreqs[static_cast<std::size_t>(index)].FreqWarpCorrection;
}

} // namespace

namespace DidararIVSynthesizer {

std::int16_t InterpolateDac(std::int32_t freq, std::int32_t radioType, std::int32_t radioRange,
                            bool txSelect, const std::array<std::int16_t, 3>& adjust)
{
    const RadioInterp::WorkingPoints points =
        RadioInterp::WorkingTunePoints(radioType, radioRange);
    const auto freqOf = [&](std::size_t p) -> std::int64_t {
        return txSelect ? points.point[p].TxFreq : points.point[p].RxFreq;
    };
    // A frequency equal to the middle point belongs to the upper segment. With points at 406, 418
    // and 430 MHz, 424 MHz uses adjust[1] and adjust[2], while 410 MHz uses adjust[0] and
    // adjust[1]. A frequency beyond the end points is handed to the nearer end segment.
    const std::size_t lo = freq >= freqOf(1) ? 1 : 0;
    const RadioInterp::Segment s{freqOf(lo), freqOf(lo + 1), adjust[lo], adjust[lo + 1]};
    return RadioInterp::InterpolateSegment(freq, s);
}

void GetChannelRadioParms(ChannelRadioParms& r, const RadioTuneParms& tune,
                          const ChannelFreqTable& freq, std::int16_t channel)
{
    if (channel < 0 || channel >= ChannelCount)
        return;
    const ChannelFreqEntry& ch = freq[static_cast<std::size_t>(channel)];
    // Radio-wide settings are read from entry 0 whichever channel is asked for;
    // PutChannelRadioParms writes them alike to all entries.
    const ChannelFreqEntry& ch0 = freq[0];

    r.RadioType = tune.RadioType;
    r.RadioRange = tune.RadioRange;
    r.ChanBW = tune.ChanBW;
    r.HiBand = tune.HiBand;
    r.Sa7026Synth = tune.Sa7026Synth;
    r.RssiCalAdj = tune.RssiCalAdj;
    r.PwrCalAdj = tune.PwrCalAdj;
    r.FrontAdj = tune.FrontAdj;
    r.ModAdj = tune.ModAdj;
    r.PwrAdj = tune.PwrAdj;
    r.SetFcAdjust(tune.FcAdjust());
    r.RssiThresh = tune.RssiThresh;
    r.SpecialChanFreqWarp = tune.SpecialChanFreqWarp;
    r.TxSelect = false;

    r.RxFreq = ch.RxFreq;
    r.FrontSet = InterpolateDac(r.RxFreq, r.RadioType, r.RadioRange, false, r.FrontAdj);
    r.GainSet = ch0.GainSet;
    r.TxFreq = ch.TxFreq;
    r.ModSet = InterpolateDac(r.TxFreq, r.RadioType, r.RadioRange, true, r.ModAdj);
    r.UserPwrSet = ch.UserPwrSet;
    const std::int16_t power = InterpolateDac(r.TxFreq, r.RadioType, r.RadioRange, true, r.PwrAdj);
    // A result that does not fit 16 bits leaves PwrSet as it was on entry.
    if (const auto pwrSet = PowerSetting(r.UserPwrSet, power))
        r.PwrSet = *pwrSet;
    r.PwrMeter = ch0.PwrMeter;

    // The special channel correction is taken out of the stored warp before this channel's own
    // splinter correction goes in. A stored 10 with a special correction of 4 gives 6; a channel
    // correction of -3 then makes it 3, and a channel without a splinter frequency stays at 6.
    int warp = ch0.FreqWarpAdj - tune.SpecialChanFreqWarp;
    if (const auto correction =
            SplinterWarp(r.RxFreq, r.TxFreq, r.RadioType, r.RadioRange, tune.ChanBW))
        warp += *correction;
    // The sum is limited as an int before narrowing, so 140 becomes 127.
    r.FreqWarpAdj = static_cast<std::int16_t>(Convert::Clamp(warp, -128, 127));

    r.DevSet = ch0.DevSet;
    r.DevAdj = ch0.DevAdj;
    r.GainAdj = ch0.GainAdj;
    const FcAdjustSet fc = tune.FcAdjust();
    r.RxFcSet = DidararIVParms::InterpolateFcSetting(r.RxFreq, r.RadioType, r.RadioRange,
                                                     false, fc);
    r.TxFcSet = DidararIVParms::InterpolateFcSetting(r.TxFreq, r.RadioType, r.RadioRange,
                                                     true, fc);
}

// The frequencies and user power level in r are not stored. Each entry is recomputed from the ones
// it already holds, so these must be in the table before the call.
void PutChannelRadioParms(RadioTuneParms& tune, ChannelFreqTable& freq,
                          const ChannelRadioParms& r)
{
    tune.RadioType = r.RadioType;
    tune.RadioRange = r.RadioRange;
    tune.ChanBW = r.ChanBW;
    tune.HiBand = r.HiBand;
    tune.Sa7026Synth = r.Sa7026Synth;
    tune.RssiCalAdj = r.RssiCalAdj;
    tune.PwrCalAdj = r.PwrCalAdj;
    tune.FrontAdj = r.FrontAdj;
    tune.ModAdj = r.ModAdj;
    tune.PwrAdj = r.PwrAdj;
    tune.SetFcAdjust(r.FcAdjust());

    // This lookup needs the type, range and bandwidth just stored in tune. Channel 0's frequencies
    // alone decide the correction, and r.SpecialChanFreqWarp is not read.
    if (const auto correction = SplinterWarp(freq[0].RxFreq, freq[0].TxFreq, tune.RadioType,
                                             tune.RadioRange, tune.ChanBW))
        tune.SpecialChanFreqWarp = *correction;

    for (ChannelFreqEntry& ch : freq) {
        ch.FrontSet = InterpolateDac(ch.RxFreq, r.RadioType, r.RadioRange, false, r.FrontAdj);
        ch.GainSet = r.GainSet;
        ch.ModSet = InterpolateDac(ch.TxFreq, r.RadioType, r.RadioRange, true, r.ModAdj);
        const std::int16_t power =
            InterpolateDac(ch.TxFreq, r.RadioType, r.RadioRange, true, r.PwrAdj);
        if (const auto pwrSet = PowerSetting(ch.UserPwrSet, power))
            ch.PwrSet = *pwrSet;
        ch.PwrMeter = r.PwrMeter;
        ch.FreqWarpAdj = r.FreqWarpAdj;
        ch.DevSet = r.DevSet;
        ch.DevAdj = r.DevAdj;
        ch.GainAdj = r.GainAdj;
    }
}

void SetChannelFromTable(ChannelRadioParms& r, std::int32_t rxFreq, std::int32_t txFreq,
                         std::int16_t point)
{
    r.RxFreq = rxFreq;
    r.TxFreq = txFreq;
    // The adjust values are taken directly, without interpolation, so r must already hold them. A
    // point outside the table keeps the old front, modulation and power settings, while the other
    // fields are still set.
    if (point >= 0 && point < TunePointCount) {
        const auto p = static_cast<std::size_t>(point);
        r.FrontSet = r.FrontAdj[p];
        r.ModSet = r.ModAdj[p];
        r.PwrSet = r.PwrAdj[p];
    }
    r.GainSet = r.GainAdj;
    r.DevSet = r.DevAdj;
    r.UserPwrSet = 255;
    r.PwrMeter = 0;
}

void DeckCodeToTypeBandwidth(RadioTuneParms& tune, std::int16_t deckCode)
{
    // An unknown code decodes like code 200.
    std::int32_t type = DeckM610;
    std::int32_t bandwidth = 1;
    switch (deckCode) {
    case 20: type = DeckM610; bandwidth = 0; break;
    case 40: type = DeckM620; bandwidth = 0; break;
    case 80: type = DeckM690; bandwidth = 0; break;
    case 200: type = DeckM610; bandwidth = 1; break;
    case 180: type = DeckM620; bandwidth = 1; break;
    case 160: type = DeckM690; bandwidth = 1; break;
    case 140: type = DeckM610; bandwidth = 2; break;
    case 120: type = DeckM620; bandwidth = 2; break;
    case 100: type = DeckM690; bandwidth = 2; break;
    default: break;
    }
    tune.RadioType = type;
    tune.ChanBW = bandwidth;
}

std::int16_t TypeBandwidthToDeckCode(std::int32_t radioType, std::int32_t chanBW)
{
    // This table must stay the inverse of the switch in DeckCodeToTypeBandwidth: code 180 decodes
    // to M620 with bandwidth 1, and codes[1][1] gives 180 back. Types and bandwidths outside 0..2
    // use index 0.
    static constexpr std::int16_t codes[3][3] = {
        {20, 200, 140}, // M610: full, half, quarter
        {40, 180, 120}, // M620
        {80, 160, 100}, // M690
    };
    const int type = (radioType == 1 || radioType == 2) ? radioType : 0;
    const int bandwidth = (chanBW == 1 || chanBW == 2) ? chanBW : 0;
    return codes[type][bandwidth];
}

void RangeCodeToIndex(RadioTuneParms& tune, std::int16_t rangeCode)
{
    // Range 5 without the high band is the result for a code not listed for the deck type, and for
    // any code on an M690.
    std::int32_t range = 5;
    bool hiBand = false;
    switch (tune.RadioType) {
    case DeckM610:
        switch (rangeCode) {
        case 14: range = 0; break;
        case 15: range = 0; hiBand = true; break;
        case 13: range = 1; break;
        case 1: range = 2; break;
        case 2: range = 3; break;
        case 3: range = 4; break;
        case 5: range = 5; break;
        case 6: range = 6; break;
        case 7: range = 7; break;
        case 8: range = 8; break;
        case 100: range = 9; break;
        default: break;
        }
        break;
    case DeckM620:
        switch (rangeCode) {
        case 10: range = 4; break;
        case 11: range = 5; break;
        case 12: range = 6; break;
        case 18: range = 7; break;
        default: break;
        }
        break;
    default: // M690 (code 16 is range 5) and any other type
        break;
    }
    tune.RadioRange = range;
    tune.HiBand = hiBand;
}

// The fallback code 5 is read back by RangeCodeToIndex as range 5 on each deck type. The high-band
// flag matters only for range 0 of the M610, where it separates codes 14 and 15.
std::int16_t RangeIndexToCode(std::int32_t radioType, std::int32_t radioRange, bool hiBand)
{
    switch (radioType) {
    case DeckM610:
        switch (radioRange) {
        case 0: return hiBand ? 15 : 14;
        case 1: return 13;
        case 2: return 1;
        case 3: return 2;
        case 4: return 3;
        case 5: return 5;
        case 6: return 6;
        case 7: return 7;
        case 8: return 8;
        case 9: return 100;
        default: return 5;
        }
    case DeckM620:
        switch (radioRange) {
        case 4: return 10;
        case 5: return 11;
        case 6: return 12;
        case 7: return 18;
        default: return 5;
        }
    case DeckM690:
        return radioRange == 5 ? 16 : 5;
    default:
        return 5;
    }
}

} // namespace DidararIVSynthesizer
