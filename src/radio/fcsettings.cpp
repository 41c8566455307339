/*
 * Turns a channel's two frequencies into what FC adjustment needs, and finds frequencies for
 * testing it. UpdateFcAdjust gets both moduli from FractionalModulus first, because the caption
 * and the choice between mod-8 and mod-5 arrays depend on them. FractionalTestFreq picks modulus
 * and step together instead, from raster lists that repeat those in freqplan.cpp, so a change to
 * one set must be made in the other.
 */
#include "radio/fcsettings.h"

#include "foundation/convert.h"
#include "foundation/modes.h"
#include "radio/freqplan.h"
#include "radio/radspecs.h"
#include "radio/synthesizer.h"

#include <cstddef>
#include <initializer_list>

namespace DidararIVSynthesizer {

void UpdateFcAdjust(ChannelRadioParms& r, CaptionControl* control, bool setCaption,
                    bool setFc, bool fromTunePoint, std::int16_t point)
{
    r.TxModulus = FractionalModulus(r.TxFreq, r.RadioType, r.RadioRange, true);
    r.RxModulus = FractionalModulus(r.RxFreq, r.RadioType, r.RadioRange, false);
    const bool captionWanted = setCaption && control != nullptr;

    if (r.Sa7026Synth) {
        if (captionWanted) {
            if (r.TxSelect)
                control->SetCaption(r.TxModulus == 8 ? "Tx FC 8 Ad&j" : "Tx FC 5 Ad&j");
            else
                control->SetCaption(r.RxModulus == 8 ? "Rx FC 8 Ad&j" : "Rx FC 5 Ad&j");
        }
        if (!setFc)
            return;
        if (fromTunePoint) {
            // An out-of-range point leaves the old FC settings in place, although the moduli and
            // caption have already been updated.
            if (point < 0 || point >= TunePointCount)
                return;
            const auto p = static_cast<std::size_t>(point);
            r.TxFcSet = r.TxModulus == 8 ? r.TxMod8[p] : r.TxMod5[p];
            r.RxFcSet = r.RxModulus == 8 ? r.RxMod8[p] : r.RxMod5[p];
        } else {
            const FcAdjustSet fc = r.FcAdjust();
            r.TxFcSet = DidararIVParms::InterpolateFcSetting(r.TxFreq, r.RadioType,
                                                             r.RadioRange, true, fc);
            r.RxFcSet = DidararIVParms::InterpolateFcSetting(r.RxFreq, r.RadioType,
                                                             r.RadioRange, false, fc);
        }
        return;
    }

    if (captionWanted)
        control->SetCaption(r.TxSelect ? "Tx CN Ad&j" : "Rx CN Ad&j");
    if (setFc) {
        r.TxFcSet = -1;
        r.RxFcSet = -1;
    }
}

std::int32_t FractionalTestFreq(const ChannelRadioParms& r, std::int32_t freq,
                                std::int16_t& modulus)
{
    std::int64_t offset = 0;
    // IfOffset would give 0 for an unknown deck type, so such a type gets the M610 offset here.
    if (!r.TxSelect)
        offset = IsValidDeckType(r.RadioType) ? IfOffset(r.RadioType) : 52950000;
    // Kept in 64 bits, since a large freq plus the offset can pass the 32-bit limit.
    const std::int64_t g = static_cast<std::int64_t>(freq) + offset;

    struct Choice {
        std::int64_t raster;
        std::int16_t modulus;
        std::int64_t step;
    };
    // The first raster that divides g wins, so list order matters: in M620 range 4, g = 150015000
    // misses 6250 and 10000, then takes 7500 before 5000 is tried. The raster of 0 in none is
    // never used as a divisor.
    const auto choose = [&](std::initializer_list<Choice> rasters, Choice none) {
        for (const Choice& c : rasters) {
            if (g % c.raster == 0)
                return c;
        }
        return none;
    };

    std::int64_t step = 6250;
    const bool chooseModulus = modulus == -1;
    switch (r.RadioType) {
    case DeckM610:
    case DeckM690:
        if (!chooseModulus) {
            step = modulus == 5 ? 10000 : 6250;
        } else {
            // Engineer mode allows a finer step: g = 450002500 fits none of the three rasters but
            // is a multiple of 2500.
            const Choice none = (g % 2500 == 0 && EngineerMode) ? Choice{0, 8, 2500}
                                                                  : Choice{0, 8, 6250};
            const Choice c = choose({{6250, 8, 6250}, {10000, 5, 10000}, {5000, 5, 5000}}, none);
            modulus = c.modulus;
            step = c.step;
        }
        break;
    case DeckM620:
        if (r.RadioRange == 4 || r.RadioRange == 5 || r.RadioRange == 9) {
            if (!chooseModulus) {
                step = modulus == 5 ? 7500 : 6250;
            } else {
                const Choice c =
                    r.RadioRange == 9
                        ? choose({{6250, 8, 6250}, {10000, 5, 10000}, {5000, 5, 5000}},
                                 {0, 8, 6250})
                        : choose({{6250, 8, 6250}, {10000, 5, 10000}, {7500, 5, 7500},
                                  {5000, 5, 5000}},
                                 {0, 8, 6250});
                modulus = c.modulus;
                step = c.step;
            }
        } else if (!chooseModulus) {
            step = modulus == 5 ? 4000 : 2500;
        } else {
            const Choice c = choose({{2500, 8, 2500}, {4000, 5, 4000}}, {0, 8, 2500});
            modulus = c.modulus;
            step = c.step;
        }
        break;
    default:
        modulus = 8;
        step = 6250;
        break;
    }

    const std::int64_t period = step * modulus;
    std::int64_t q = 0;
    // A caller's modulus of 0 makes the period 0; q then stays 0 and nothing is divided.
    if (period != 0) {
        // The quotient is kept in 32 bits.
        q = Convert::CLng(static_cast<double>(g) / static_cast<double>(period)).value_or(0);
    }
    // One step past a whole number of periods leaves a fraction of one step. M610 transmit at
    // 450012500 with modulus -1: step 6250, period 50000, q 9000, result 450006250. A result that
    // cannot be converted becomes 0.
    return Convert::ToInt32(q * period + step - offset).value_or(0);
}

} // namespace DidararIVSynthesizer
