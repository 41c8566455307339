/*
 * Loads and saves one RadSpecs set as an INI file: deck type and range, adjusts, calibration
 * points, the temperature compensation grid and table, and the receive and transmit frequency of
 * every tune point. Both directions take their section names, key builders and the point-section
 * table from the shared definitions at the top, so a name changed there changes for reading and
 * writing together. Key words spelled out inside the two functions have to be kept equal by hand.
 * Loading lays the file over the values already in the set; saving writes every value and then
 * checks once whether the writing succeeded.
 */
#include "params/testfile.h"

#include "foundation/general.h"
#include "params/inifields.h"
#include "radio/radionames.h"

#include <array>
#include <string_view>

namespace DidararIVSpecial {
namespace {

using ParamFiles::IniReader;
using ParamFiles::IniWriter;

constexpr std::string_view kRadioTypes = "Radio Types";
constexpr std::string_view kTransceiver = "Transceiver Parameters";
constexpr std::string_view kTuneAdjusts = "Tune Adjusts";
constexpr std::string_view kPowerTuning = "Power Tuning";
constexpr std::string_view kRssiCalibration = "RSSI Calibration";
constexpr std::string_view kTempComp = "RSSI Temp Comp";
constexpr std::string_view kTempTable = "RSSI Temp Table";

// Ties a section name to the RadSpecs array it holds through a pointer to member, so one loop
// serves all such arrays in both directions.
struct PointSection {
    std::string_view name;
    std::array<std::int16_t, 3> RadSpecs::*field;
};
// A new three-value adjust needs only a row here to be both loaded and saved.
constexpr std::array<PointSection, 7> kPointSections = {{
    {"Front-End DAC Adj", &RadSpecs::FrontEndDacAdj},
    {"Mod DAC Adj", &RadSpecs::ModDacAdj},
    {"Power DAC Adj", &RadSpecs::PowerDacAdj},
    {"Rx FC 8 Adj", &RadSpecs::RxFc8Adj},
    {"Rx FC 5 Adj", &RadSpecs::RxFc5Adj},
    {"Tx FC 8 Adj", &RadSpecs::TxFc8Adj},
    {"Tx FC 5 Adj", &RadSpecs::TxFc5Adj},
}};

std::string Indexed(std::string_view word, int n) { return std::string(word) + " " + std::to_string(n); }
// Serves as a whole key in the point sections and as the front part of the frequency keys, so a
// changed point name affects both.
std::string PointKey(int p) { return PointName(static_cast<std::int16_t>(p)); }
std::string RowKey(int row) { return "Row" + General::Hex2(row); }

// The remainder of a deck type or range read from the file; a negative remainder would lie
// outside the tables, so the field then keeps a valid value of its own (or the first).
std::int32_t Reduce(std::int32_t value, std::int32_t divisor, std::int32_t current)
{
    // The C++ remainder takes the sign of the dividend: with divisor 3, 7 gives 1 but -1 gives -1.
    const std::int32_t remainder = value % divisor;
    if (remainder >= 0)
        return remainder;
    // With divisor 3 and a value of -2, a current 1 stays 1, while a current 5 gives 0.
    return (current >= 0 && current < divisor) ? current : 0;
}

// Calls visit once per deck type, range and tune point, with the section name, the start of the
// key and the three table indexes. The two strings are temporaries that end with the call, so a
// visitor must not keep references to them.
template <typename Visit>
void ForEachRangePoint(Visit&& visit)
{
    for (int d = 0; d < DeckTypeCount; ++d)
        for (int r = 0; r < RangeCount; ++r)
            for (int p = 0; p < TunePointCount; ++p)
                visit(RangeName(static_cast<std::int16_t>(d), static_cast<std::int16_t>(r)),
                      PointKey(p), static_cast<std::size_t>(d), static_cast<std::size_t>(r),
                      static_cast<std::size_t>(p));
}

} // namespace

// Returns false before touching specs when the file does not exist. Otherwise it returns true,
// even if the file holds only some of the keys.
bool LoadTransceiverFile(RadSpecs& specs, const std::string& fileName)
{
    if (!ParamFiles::FileExists(fileName))
        return false;
    const IniReader r(fileName);

    // The current value is the default, so it passes through Reduce too when the key is missing:
    // an out-of-range type already in specs is also brought into the table.
    if (const auto type = r.Int32(kTransceiver, "Radio Type", specs.RadioType))
        specs.RadioType = Reduce(*type, DeckTypeCount, specs.RadioType);
    if (const auto range = r.Int32(kTransceiver, "Radio Range", specs.RadioRange))
        specs.RadioRange = Reduce(*range, RangeCount, specs.RadioRange);
    r.Read(kTransceiver, "SA7026 Synthesizer", specs.Sa7026Synthesizer);
    r.Read(kTransceiver, "Rx Offset", specs.RxOffset);
    r.Read(kTransceiver, "Tx Offset", specs.TxOffset);

    for (const PointSection& s : kPointSections) {
        // Must be a reference: a copy would take the values read and lose them.
        auto& values = specs.*(s.field);
        for (int p = 0; p < 3; ++p)
            r.Read(s.name, PointKey(p), values[static_cast<std::size_t>(p)]);
    }

    r.Read(kTuneAdjusts, "Rx Gain", specs.RxGain);
    r.Read(kTuneAdjusts, "Tx Dev", specs.TxDev);
    r.Read(kTuneAdjusts, "RSSI Cal", specs.RssiCal);
    r.Read(kTuneAdjusts, "Power Cal", specs.PowerCal);
    r.Read(kTuneAdjusts, "Frequency Warp", specs.FrequencyWarp);
    r.Read(kTuneAdjusts, "Rx Gain Vpp", specs.RxGainVpp);
    r.Rssi(kTuneAdjusts, "RSSI Threshold", specs.RssiThreshold);

    for (int n = 0; n < 5; ++n) {
        const auto k = static_cast<std::size_t>(n);
        r.Read(kPowerTuning, Indexed("Power Point", n), specs.PowerCalPoints.PowerPoint[k]);
        // "A/D Point" keys occur in three sections with different meanings; only the section name
        // keeps them apart.
        r.Read(kPowerTuning, Indexed("A/D Point", n), specs.PowerCalPoints.AdPoint[k]);
    }
    for (int n = 0; n < 6; ++n) {
        const auto k = static_cast<std::size_t>(n);
        r.Read(kRssiCalibration, Indexed("RSSI Point", n), specs.RssiCalPoints.RssiPoint[k]);
        r.Read(kRssiCalibration, Indexed("A/D Point", n), specs.RssiCalPoints.AdPoint[k]);
    }

    // This block has to follow the RSSI calibration loop, because the levels are copied from the
    // points just read. The "RSSI Point" keys that saving writes to this section are not read
    // back, so editing them in the file changes nothing.
    RssiTempComp& comp = specs.RssiTempComp;
    r.Read(kTempComp, "Table ID", comp.TableID);
    // The grid's levels are always the RSSI calibration levels.
    comp.LevelPoint = specs.RssiCalPoints.RssiPoint;
    for (int n = 0; n < 6; ++n)
        r.Read(kTempComp, Indexed("Temp Point", n), comp.TempPoint[static_cast<std::size_t>(n)]);
    for (int n = 0; n < 6; ++n)
        r.IntegerList(kTempComp, Indexed("A/D Point", n), comp.Reading[static_cast<std::size_t>(n)]);
    for (int n = 0; n < 6; ++n)
        r.IntegerList(kTempComp, Indexed("Delta Point", n), comp.Delta[static_cast<std::size_t>(n)]);

    for (int row = 0; row < 16; ++row)
        r.HexRow(kTempTable, RowKey(row), comp.RssiTempTable[static_cast<std::size_t>(row)]);

    // Only the two frequencies of each tune point come from this file; its other settings in
    // BandTable stay as they were.
    ForEachRangePoint([&](const std::string& section, const std::string& point, std::size_t d,
                          std::size_t rg, std::size_t p) {
        RadSpecsPoint& tp = specs.BandTable[d][rg][p];
        r.Mhz(section, point + "Rx Frequency", tp.RxFreq);
        r.Mhz(section, point + "Tx Frequency", tp.TxFreq);
    });
    return true;
}

bool SaveTransceiverFile(const std::string& fileName, const RadSpecs& specs)
{
    IniWriter w(fileName);
    // A fixed legend of the deck type numbers, the same numbering the setup import uses; loading
    // does not read it.
    w.Integer(kRadioTypes, "M610", 0);
    w.Integer(kRadioTypes, "M620", 1);
    w.Integer(kRadioTypes, "M690", 2);

    // Type and range are written as they stand; bringing them into range is left to loading.
    w.Integer(kTransceiver, "Radio Type", specs.RadioType);
    w.Integer(kTransceiver, "Radio Range", specs.RadioRange);
    w.Boolean(kTransceiver, "SA7026 Synthesizer", specs.Sa7026Synthesizer);
    w.Integer(kTransceiver, "Rx Offset", specs.RxOffset);
    w.Integer(kTransceiver, "Tx Offset", specs.TxOffset);

    for (const PointSection& s : kPointSections) {
        const auto& values = specs.*(s.field);
        for (int p = 0; p < 3; ++p)
            w.Integer(s.name, PointKey(p), values[static_cast<std::size_t>(p)]);
    }

    w.Integer(kTuneAdjusts, "Rx Gain", specs.RxGain);
    w.Integer(kTuneAdjusts, "Tx Dev", specs.TxDev);
    w.Integer(kTuneAdjusts, "RSSI Cal", specs.RssiCal);
    w.Integer(kTuneAdjusts, "Power Cal", specs.PowerCal);
    w.Integer(kTuneAdjusts, "Frequency Warp", specs.FrequencyWarp);
    w.Single(kTuneAdjusts, "Rx Gain Vpp", specs.RxGainVpp);
    w.Rssi(kTuneAdjusts, "RSSI Threshold", specs.RssiThreshold);

    for (int n = 0; n < 5; ++n) {
        const auto k = static_cast<std::size_t>(n);
        w.Single(kPowerTuning, Indexed("Power Point", n), specs.PowerCalPoints.PowerPoint[k]);
        w.Integer(kPowerTuning, Indexed("A/D Point", n), specs.PowerCalPoints.AdPoint[k]);
    }
    for (int n = 0; n < 6; ++n) {
        const auto k = static_cast<std::size_t>(n);
        w.Integer(kRssiCalibration, Indexed("RSSI Point", n), specs.RssiCalPoints.RssiPoint[k]);
        w.Integer(kRssiCalibration, Indexed("A/D Point", n), specs.RssiCalPoints.AdPoint[k]);
    }

    const RssiTempComp& comp = specs.RssiTempComp;
    w.Integer(kTempComp, "Table ID", comp.TableID);
    // Written from the grid's own levels, not from the calibration points above, so the two
    // sections differ if the caller changed only one.
    for (int n = 0; n < 6; ++n)
        w.Integer(kTempComp, Indexed("RSSI Point", n), comp.LevelPoint[static_cast<std::size_t>(n)]);
    for (int n = 0; n < 6; ++n)
        w.Integer(kTempComp, Indexed("Temp Point", n), comp.TempPoint[static_cast<std::size_t>(n)]);
    for (int n = 0; n < 6; ++n)
        w.IntegerList(kTempComp, Indexed("A/D Point", n), comp.Reading[static_cast<std::size_t>(n)]);
    for (int n = 0; n < 6; ++n)
        w.IntegerList(kTempComp, Indexed("Delta Point", n), comp.Delta[static_cast<std::size_t>(n)]);

    for (int row = 0; row < 16; ++row)
        w.HexRow(kTempTable, RowKey(row), comp.RssiTempTable[static_cast<std::size_t>(row)]);

    ForEachRangePoint([&](const std::string& section, const std::string& point, std::size_t d,
                          std::size_t rg, std::size_t p) {
        const RadSpecsPoint& tp = specs.BandTable[d][rg][p];
        w.Mhz(section, point + "Rx Frequency", tp.RxFreq);
        w.Mhz(section, point + "Tx Frequency", tp.TxFreq);
    });

    // One check after the last value covers the whole file, so further writes belong above it. On
    // failure the operator is told here, and the caller only needs the false result.
    if (!w.Ok()) {
        ParamFiles::ReportWriteFailure(fileName);
        return false;
    }
    return true;
}

} // namespace DidararIVSpecial
