/*
 * Decides which fractional modulus a frequency uses and finds stored splinter entries by frequency
 * or by decoded divider values. FractionalModulus consults the SplinterFreqs table first, then the
 * rasters of the deck type and range, and falls back to 8. The table is shared process-wide state,
 * so it must be filled before these look-ups can match anything.
 */
#include "radio/freqplan.h"

#include "radio/radspecs.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <span>

namespace {

struct Raster {
    std::int64_t step;
    std::int16_t modulus;
};

// Rasters are tried from left to right. A multiple of 50000 fits both 6250 and 10000, and gets
// modulus 8 only because 6250 stands first.
constexpr std::array<Raster, 3> uhfRasters{{{6250, 8}, {10000, 5}, {5000, 5}}};
constexpr std::array<Raster, 4> vhfLowRasters{{{6250, 8}, {10000, 5}, {7500, 5}, {5000, 5}}};
constexpr std::array<Raster, 3> vhfRange9Rasters{{{6250, 8}, {10000, 5}, {5000, 5}}};
constexpr std::array<Raster, 2> vhfFineRasters{{{2500, 8}, {4000, 5}}};

std::span<const Raster> RastersOf(std::int32_t radioType, std::int32_t radioRange)
{
    switch (radioType) {
    case DeckM610:
    case DeckM690:
        return uhfRasters;
    case DeckM620:
        if (radioRange == 4 || radioRange == 5)
            return vhfLowRasters;
        if (radioRange == 9)
            return vhfRange9Rasters;
        return vhfFineRasters;
    // An unknown deck type has no rasters, which leaves FractionalModulus with its fallback of 8.
    default:
        return {};
    }
}

} // namespace

namespace DidararIVSynthesizer {

std::int32_t IfOffset(std::int32_t radioType)
{
    switch (radioType) {
    case DeckM610:
        return 52950000;
    case DeckM620:
        return 21450000;
    case DeckM690:
        return -87850000;
    default:
        return 0;
    }
}

std::int16_t FractionalModulus(std::int32_t freq, std::int32_t radioType,
                               std::int32_t radioRange, bool txSelect)
{
    // The look-up has to precede the raster test: 154456250 in M620 range 6 is a multiple of
    // neither 2500 nor 4000 and would fall through to 8, while its built-in entry holds a transmit
    // modulus of 5.
    const std::int16_t splinter = FindSplinterFreq(freq, radioType, radioRange, 3);
    if (splinter >= 0)
        return SplinterFreqs[static_cast<std::size_t>(splinter)].TxModulus;

    // The raster applies to the shifted frequency on receive. M610 at 460005000 gives 512955000,
    // which misses 6250 and 10000 but fits 5000, so the modulus is 5.
    std::int64_t g = freq;
    if (!txSelect)
        g += IfOffset(radioType);
    for (const Raster& raster : RastersOf(radioType, radioRange)) {
        if (g % raster.step == 0)
            return raster.modulus;
    }
    return 8;
}

std::int16_t FindSplinterFreq(std::int32_t freq, std::int32_t radioType,
                              std::int32_t radioRange, std::int32_t chanBW)
{
    // Capped so that every index found fits the 16-bit return value.
    const std::size_t count =
        std::min<std::size_t>(SplinterFreqs.size(), std::numeric_limits<std::int16_t>::max());
    for (std::size_t i = 0; i < count; ++i) {
        const SplinterFreqEntry& e = SplinterFreqs[i];
        if (e.Freq == freq && e.RadioType == radioType && e.RadioRange == radioRange &&
            (chanBW == 3 || e.ChanBW == chanBW))
            return static_cast<std::int16_t>(i);
    }
    return -1;
}

std::int16_t FindSplinterSynth(std::int16_t direction, std::int32_t radioType,
                               std::int32_t radioRange, double auxDivider,
                               std::int16_t auxRatio, double mainDivider, double fraction,
                               double refDivider, std::int16_t modulus)
{
    const std::size_t count =
        std::min<std::size_t>(SplinterFreqs.size(), std::numeric_limits<std::int16_t>::max());
    for (std::size_t i = 0; i < count; ++i) {
        const SplinterFreqEntry& e = SplinterFreqs[i];
        // In an entry, type 3 and range 10 lie just past the valid values and match any deck type
        // or range.
        if (!(e.RadioType == radioType || e.RadioType == 3))
            continue;
        if (!(e.RadioRange == radioRange || e.RadioRange == 10))
            continue;
        // The table's integers convert to double exactly, so these comparisons need whole,
        // unrounded matches: 2185.0 finds 2185, but 2184.999 does not.
        if (auxDivider != e.AuxDivider || auxRatio != e.AuxRatio)
            continue;
        const bool matches =
            direction == 1
                ? (mainDivider == e.TxMainDivider && fraction == e.TxFraction &&
                   refDivider == e.TxRefDivider && modulus == e.TxModulus)
                : (mainDivider == e.RxMainDivider && fraction == e.RxFraction &&
                   refDivider == e.RxRefDivider && modulus == e.RxModulus);
        if (matches)
            return static_cast<std::int16_t>(i);
    }
    return -1;
}

} // namespace DidararIVSynthesizer
