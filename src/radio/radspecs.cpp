/*
 * Holds the process-wide radio tables and the checked ways into them. The records start out
 * zeroed, the vectors empty and the flags false, so until start-up fills them no deck type or
 * range is reported as available and no splinter frequency is found. The built-in tables are
 * separate constants from which the live ones can be filled. Look-ups test each index before using
 * it.
 */
#include "radio/radspecs.h"

RadSpecs DefaultRadSpecs;
RadSpecs WorkingRadSpecs;
RadSpecs TestRadSpecs;
std::vector<SplinterFreqEntry> SplinterFreqs;
std::vector<RestrictedBand> RestrictedBands;
std::array<std::int16_t, 5> PowerCalDacSteps{};
std::array<bool, DeckTypeCount> DeckTypePresent{};
std::array<std::array<bool, RangeCount>, DeckTypeCount> RangeAvailable{};

namespace {

// The six splinter frequencies: M620 range 6, quarter channels, auxiliary ratio 2.
SplinterFreqEntry Splinter(std::int32_t freq, std::int32_t auxDivider, std::int16_t warp,
                           std::int32_t txMain, std::int32_t txFraction, std::int32_t txRef,
                           std::int16_t txModulus, std::int32_t rxMain,
                           std::int32_t rxFraction, std::int32_t rxRef,
                           std::int16_t rxModulus)
{
    SplinterFreqEntry e;
    e.RadioType = DeckM620;
    e.RadioRange = 6;
    e.ChanBW = 2;
    e.Freq = freq;
    e.AuxDivider = auxDivider;
    e.AuxRatio = 2;
    e.FreqWarpCorrection = warp;
    e.TxMainDivider = txMain;
    e.TxFraction = txFraction;
    e.TxRefDivider = txRef;
    e.TxModulus = txModulus;
    e.RxMainDivider = rxMain;
    e.RxFraction = rxFraction;
    e.RxRefDivider = rxRef;
    e.RxModulus = rxModulus;
    return e;
}

} // namespace

const std::vector<SplinterFreqEntry>& BuiltInSplinterFreqs()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each frequency leaves 1250 when divided by 2500 and is no multiple of 4000, so
    // neither raster of M620 range 6 fits it.
    static const std::vector<SplinterFreqEntry> table{
        Splinter(154456250, 2185, -53, 7705, 1, 873, 5, 8775, 2, 873, 8),
        Splinter(154463750, 2175, -31, 7670, 2, 869, 8, 8735, 2, 869, 5),
        Splinter(154471250, 2175, -2, 7670, 3, 869, 5, 8735, 6, 869, 8),
        Splinter(154478750, 2200, 63, 7759, 1, 879, 5, 8836, 3, 879, 5),
        Splinter(173203750, 2180, -4, 8620, 3, 871, 5, 9688, 1, 871, 5),
        Splinter(173396250, 2180, -26, 8630, 1, 871, 5, 9697, 4, 871, 5),
    };
    return table;
}

const std::vector<RestrictedBand>& BuiltInRestrictedBands()
{
    // One band, 406.0 to 406.1 MHz, with a step of 50 kHz.
    static const std::vector<RestrictedBand> bands{{406000000, 406100000, 50000}};
    return bands;
}

const RadSpecsPoint* TunePoint(const RadSpecs& specs, std::int32_t radioType,
                               std::int32_t radioRange, std::int32_t point)
{
    // The test must come before the casts below: a negative index turned into size_t would become
    // a huge one. The pointer returned leads into specs itself and lives only as long as that
    // record.
    if (!IsValidDeckType(radioType) || !IsValidRange(radioRange) || point < 0 ||
        point >= TunePointCount)
        return nullptr;
    return &specs.BandTable[static_cast<std::size_t>(radioType)]
                           [static_cast<std::size_t>(radioRange)]
                           [static_cast<std::size_t>(point)];
}

RadSpecsPoint* TunePoint(RadSpecs& specs, std::int32_t radioType, std::int32_t radioRange,
                         std::int32_t point)
{
    // The cast to const selects the other overload; without it this function would call itself
    // forever. Removing const afterwards is allowed because specs arrived as a non-const
    // reference.
    return const_cast<RadSpecsPoint*>(
        TunePoint(static_cast<const RadSpecs&>(specs), radioType, radioRange, point));
}

bool IsDeckTypePresent(std::int32_t radioType)
{
    // The validity test stands first so that && skips the array access for a bad type.
    return IsValidDeckType(radioType) && DeckTypePresent[static_cast<std::size_t>(radioType)];
}

bool IsRangeAvailable(std::int32_t radioType, std::int32_t radioRange)
{
    return IsValidDeckType(radioType) && IsValidRange(radioRange) &&
           RangeAvailable[static_cast<std::size_t>(radioType)]
                         [static_cast<std::size_t>(radioRange)];
}

namespace DidararIVSpecial {

void CopyRadSpecs(RadSpecs& dst)
{
    // RadSpecs holds only plain values and arrays, so dst becomes independent and later edits to
    // it leave WorkingRadSpecs unchanged.
    dst = WorkingRadSpecs;
}

} // namespace DidararIVSpecial
