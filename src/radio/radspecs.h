// The radio data model: deck types, tune points, the radio specifications record and its
// three process-wide instances, the splinter-frequency table, the restricted bands, the
// power-calibration DAC steps and the availability flags of deck types and ranges.
//
// Every table index that can come from a file or a modem goes through the checked
// accessors below (TunePoint, IsRangeAvailable, ...): a type, range or point outside the
// table yields nothing instead of reading past it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The radio deck a modem carries (carried in 32-bit or 16-bit integers).
enum DeckType : std::int32_t {
    DeckM610 = 0, // UHF
    DeckM620 = 1, // VHF
    DeckM690 = 2, // 900 MHz
};

inline constexpr int DeckTypeCount = 3;
inline constexpr int RangeCount = 10;  // ranges 0..9 per deck type
inline constexpr int TunePointCount = 3; // 0 Low, 1 Mid, 2 High

// One tune point of a range.
struct RadSpecsPoint {
    std::int32_t RxFreq = 0; // Hz
    std::int16_t RxCN = 0;
    std::int16_t RxFC8 = 0;
    std::int16_t RxFC5 = 0;
    std::int32_t TxFreq = 0; // Hz
    std::int16_t TxCN = 0;
    std::int16_t TxFC8 = 0;
    std::int16_t TxFC5 = 0;

    bool operator==(const RadSpecsPoint&) const = default;
};

// The five power calibration points.
struct PowerCalPoints {
    std::array<float, 5> PowerPoint{};       // watts
    std::array<std::int16_t, 5> AdPoint{};   // raw forward-power A/D counts

    bool operator==(const PowerCalPoints&) const = default;
};

// The six RSSI calibration points.
struct RssiCalPoints {
    std::array<std::int16_t, 6> RssiPoint{}; // raw RSSI scale (dBm + 130)
    std::array<std::int16_t, 6> AdPoint{};   // raw RSSI A/D counts

    bool operator==(const RssiCalPoints&) const = default;
};

// RSSI temperature compensation: a 6 x 6 grid of readings and deltas and the 16 x 16 table
// built from it.
struct RssiTempComp {
    std::int32_t TableID = 0; // days from 2000-01-01
    std::array<std::int16_t, 6> LevelPoint{}; // raw RSSI scale
    std::array<std::int16_t, 6> TempPoint{};  // degrees C
    std::array<std::array<std::int16_t, 6>, 6> Reading{}; // [level][temperature]
    std::array<std::array<std::int16_t, 6>, 6> Delta{};   // [level][temperature]
    // [RssiBin][TempBin]; each cell a signed byte -128..127 held as 0..255.
    std::array<std::array<std::int16_t, 16>, 16> RssiTempTable{};

    bool operator==(const RssiTempComp&) const = default;
};

// Tune points of every range of every deck type: [deck type][range][point].
using BandTableArray =
    std::array<std::array<std::array<RadSpecsPoint, TunePointCount>, RangeCount>, DeckTypeCount>;

// Radio specifications and production data of one radio.
struct RadSpecs {
    std::int32_t RadioType = 0;   // DeckType
    std::int32_t RadioRange = 0;  // 0..9
    bool Sa7026Synthesizer = false;
    BandTableArray BandTable{};
    std::int16_t RxOffset = 0; // 0 none; 2k-1 is -75k kHz, 2k is +75k kHz (0..16)
    std::int16_t TxOffset = 0;
    std::array<std::int16_t, 3> FrontEndDacAdj{};
    std::array<std::int16_t, 3> ModDacAdj{};
    std::array<std::int16_t, 3> PowerDacAdj{};
    std::array<std::int16_t, 3> RxFc8Adj{};
    std::array<std::int16_t, 3> RxFc5Adj{};
    std::array<std::int16_t, 3> TxFc8Adj{};
    std::array<std::int16_t, 3> TxFc5Adj{};
    std::int16_t RxGain = 0;
    std::int16_t TxDev = 0;
    std::int16_t RssiCal = 0;
    std::int16_t PowerCal = 0;
    std::int16_t FrequencyWarp = 0;
    float RxGainVpp = 0.0f; // volts peak to peak
    std::int16_t RssiThreshold = 0; // raw RSSI scale
    ::PowerCalPoints PowerCalPoints{};
    ::RssiCalPoints RssiCalPoints{};
    ::RssiTempComp RssiTempComp{};

    bool operator==(const RadSpecs&) const = default;
};

// A channel frequency off the normal raster whose synthesizer settings are stored.
struct SplinterFreqEntry {
    std::int32_t RadioType = 0;
    std::int32_t RadioRange = 0;
    std::int32_t ChanBW = 0;
    std::int32_t Freq = 0; // Hz
    std::int32_t AuxDivider = 0;
    std::int16_t AuxRatio = 0; // 1, 2, 4 or 8
    std::int16_t FreqWarpCorrection = 0;
    std::int32_t TxMainDivider = 0;
    std::int32_t TxFraction = 0;
    std::int32_t TxRefDivider = 0;
    std::int16_t TxModulus = 0; // 5 or 8
    std::int32_t RxMainDivider = 0;
    std::int32_t RxFraction = 0;
    std::int32_t RxRefDivider = 0;
    std::int16_t RxModulus = 0; // 5 or 8

    bool operator==(const SplinterFreqEntry&) const = default;
};

// A band in which no channel may lie; Step is how far beyond an edge validation moves a
// frequency found inside it.
struct RestrictedBand {
    std::int32_t LowFreq = 0;
    std::int32_t HighFreq = 0;
    std::int32_t Step = 0;

    bool operator==(const RestrictedBand&) const = default;
};

// Process-wide records, filled once at start-up (radio data start-up) and read everywhere.
extern RadSpecs DefaultRadSpecs; // built in; not changed after start-up
extern RadSpecs WorkingRadSpecs; // built in with "radspecs.cfg" over it
extern RadSpecs TestRadSpecs;    // the test file's production record
extern std::vector<SplinterFreqEntry> SplinterFreqs;
extern std::vector<RestrictedBand> RestrictedBands;
extern std::array<std::int16_t, 5> PowerCalDacSteps;
extern std::array<bool, DeckTypeCount> DeckTypePresent;
extern std::array<std::array<bool, RangeCount>, DeckTypeCount> RangeAvailable;

// The built-in contents of the tables above, as start-up fills them.
const std::vector<SplinterFreqEntry>& BuiltInSplinterFreqs();
const std::vector<RestrictedBand>& BuiltInRestrictedBands();
inline constexpr std::array<std::int16_t, 5> BuiltInPowerCalDacSteps{40, 75, 100, 125, 140};

// Checked access. A deck type outside 0..2, a range outside 0..9 or a point outside 0..2
// gives nullptr / false.
const RadSpecsPoint* TunePoint(const RadSpecs& specs, std::int32_t radioType,
                               std::int32_t radioRange, std::int32_t point);
RadSpecsPoint* TunePoint(RadSpecs& specs, std::int32_t radioType, std::int32_t radioRange,
                         std::int32_t point);
bool IsDeckTypePresent(std::int32_t radioType);
bool IsRangeAvailable(std::int32_t radioType, std::int32_t radioRange);
constexpr bool IsValidDeckType(std::int32_t radioType)
{
    return radioType >= 0 && radioType < DeckTypeCount;
}
constexpr bool IsValidRange(std::int32_t radioRange)
{
    return radioRange >= 0 && radioRange < RangeCount;
}

namespace DidararIVSpecial {

// Copies the whole of WorkingRadSpecs into dst.
void CopyRadSpecs(RadSpecs& dst);

} // namespace DidararIVSpecial
