/*
 * Fills the shared radio records in a fixed order: lookup tables first, then DefaultRadSpecs from
 * literals, its temperature grid and tune points, and last WorkingRadSpecs as a copy with the
 * file's values read over it. Later stages read what earlier ones stored, so the steps can't be
 * moved freely. A second call starts again from empty records and drops changes made to
 * WorkingRadSpecs in between.
 */
#include "params/radiostartup.h"

#include "diagnostics/levelconv.h"
#include "radio/calibration.h"
#include "radio/decktables.h"
#include "radio/radspecs.h"

#include <array>

namespace DidararIVSpecial {
namespace {

// Offsets of the built-in temperature readings from the calibration count, per level
// (rows) and temperature -30, -10, 10, 30, 50, 70 degrees C (columns).
constexpr std::array<std::array<std::int16_t, 6>, 6> kReadingOffsets = {{
    {-6, -4, -2, 0, 1, 2},
    {-6, -4, -2, 0, 1, 2},
    {-6, -4, -2, 0, 1, 2},
    {-9, -6, -3, 0, 1, 2},
    {-12, -8, -4, 0, 2, 4},
    {-12, -8, -4, 0, 2, 4},
}};

void FillScalarDefaults(RadSpecs& s)
{
    s.RadioType = DeckM610;
    s.RadioRange = 5;
    s.Sa7026Synthesizer = false;
    s.RxOffset = 0;
    s.TxOffset = 0;
    s.FrontEndDacAdj = {94, 140, 180};
    s.ModDacAdj = {92, 71, 62};
    s.PowerDacAdj = {160, 166, 176};
    s.RxGain = 128;
    s.TxDev = 96;
    s.RssiCal = 0;
    s.PowerCal = 200;
    s.FrequencyWarp = 0;
    s.RxGainVpp = 2.0f;
    s.RssiThreshold = 20;

    s.PowerCalPoints.PowerPoint = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    s.PowerCalPoints.AdPoint = {55, 66, 73, 79, 83};
    s.RssiCalPoints.RssiPoint = {10, 20, 30, 40, 60, 70};
    s.RssiCalPoints.AdPoint = {87, 105, 124, 141, 176, 197};
}

// Needs FillScalarDefaults to have run, since both the level points and the base counts come from
// RssiCalPoints.
void FillTempCompGrid(RadSpecs& s)
{
    RssiTempComp& comp = s.RssiTempComp;
    comp.TableID = Diagnostics::TodayAgeStamp();
    comp.LevelPoint = s.RssiCalPoints.RssiPoint;
    // Gives -30 for j = 0 up to 70 for j = 5, the same order as the columns of kReadingOffsets.
    for (std::size_t j = 0; j < 6; ++j)
        comp.TempPoint[j] = static_cast<std::int16_t>(20 * static_cast<int>(j) - 30);
    for (std::size_t i = 0; i < 6; ++i) {
        for (std::size_t j = 0; j < 6; ++j) {
            // Level 0 has a count of 87, so its reading is 87 - 6 = 81 at -30 degrees and 87 at 30
            // degrees; level 5 at 70 degrees gives 197 + 4 = 201.
            comp.Reading[i][j] =
                static_cast<std::int16_t>(s.RssiCalPoints.AdPoint[i] + kReadingOffsets[i][j]);
        }
    }
}

} // namespace

void InitRadioData(const std::string& radSpecsFile)
{
    SplinterFreqs = BuiltInSplinterFreqs();
    RestrictedBands = BuiltInRestrictedBands();

    DefaultRadSpecs = RadSpecs{};
    DeckTypePresent.fill(false);
    for (auto& ranges : RangeAvailable)
        ranges.fill(false);

    FillScalarDefaults(DefaultRadSpecs);
    FillTempCompGrid(DefaultRadSpecs);
    PowerCalDacSteps = BuiltInPowerCalDacSteps;

    // The built-in temperature compensation, through a scratch set of tables built from the
    // built-in RSSI points (the deck modules' default RSSI tables are not filled yet).
    {
        CalibrationTables scratch;
        Tables::BuildRssiTable(scratch, DefaultRadSpecs.RssiCalPoints);
        Tables::BuildTempCompPoints(scratch, DefaultRadSpecs);
        Tables::BuildRssiTempTable(scratch, DefaultRadSpecs);
    }

    InfoM610::InitTuneTable(DefaultRadSpecs);
    InfoM620::InitTuneTable(DefaultRadSpecs);
    InfoM690::InitTuneTable(DefaultRadSpecs);

    // Copies the filter values of the default deck and range (DeckM610, range 5) into the
    // per-point arrays. This has to follow the InitTuneTable calls, which supply the points. Where
    // TunePoint gives null, the entry keeps its value from RadSpecs{}.
    for (std::int32_t p = 0; p < TunePointCount; ++p) {
        const RadSpecsPoint* point =
            TunePoint(DefaultRadSpecs, DefaultRadSpecs.RadioType, DefaultRadSpecs.RadioRange, p);
        if (point == nullptr)
            continue;
        const auto k = static_cast<std::size_t>(p);
        DefaultRadSpecs.RxFc8Adj[k] = point->RxFC8;
        DefaultRadSpecs.RxFc5Adj[k] = point->RxFC5;
        DefaultRadSpecs.TxFc8Adj[k] = point->TxFC8;
        DefaultRadSpecs.TxFc5Adj[k] = point->TxFC5;
    }

    // The copy comes after the last default is set, so WorkingRadSpecs is complete even when the
    // file is missing, which is why the load's result is not checked. The load writes tune points
    // only; calibration values stay as built.
    WorkingRadSpecs = DefaultRadSpecs;
    LoadRadSpecs(radSpecsFile);
}

} // namespace DidararIVSpecial
