// Features by model and firmware version, and the LIST table-version tests.
#include "modem/globalx.h"

#include <array>
#include <optional>

namespace GlobalX {

namespace {

// Lowest firmware version (major * 100 + minor + revision / 100) of each model that has
// the feature; no value: the model never has it. 9999 would take version 99.99.
struct GateRow {
    std::optional<double> mx;   // Zoruvur-MX
    std::optional<double> k;    // Zoruvur-K
    std::optional<double> zova; // Zoruvur-Zova
};

// Counts on FeatureG being the last enumerator; a feature added after it would fall outside the
// table and be refused by PassesGate.
constexpr std::size_t kFeatureCount = static_cast<std::size_t>(Feature::FeatureG) + 1;

const std::array<GateRow, kFeatureCount>& GateTable()
{
    // Rows are found by position, so they must stand in the order of the Feature enumerators. A
    // row left out at the end would still compile and hold no values, which switches that feature
    // off for every model. A threshold of 0 admits any version that is not negative.
    static const std::array<GateRow, kFeatureCount> table = {{
        {203, 0, 0},            // XStationReset
        {204, 0, 0},            // Feature204
        {204, 9999, 0},         // Cwid
        {204, 9999, 0},         // CsmaMode
        {204, 9999, 0},         // FanControl
        {204, 9999, 102},       // FeatureC
        {204, 301, 0},          // GetRev
        {210, 9999, 0},         // WideShortId
        {211, 9999, 0},         // FeatureE
        {221, 9999, 9999},      // SixteenChannels
        {std::nullopt, 9999, 9999}, // FeatureG
    }};
    return table;
}

// The minimum differs by model: table version 1 is old for a Zoruvur-MX but current for a
// Zoruvur-K.
bool TableVersionOld(const ModemIdentity& identity, std::int16_t version)
{
    switch (identity.modelCode) {
    case ModelCode::ZoruvurMX:
        return version < 2;
    case ModelCode::ZoruvurK:
    case ModelCode::ZoruvurZova:
        return version < 1;
    default:
        return false;
    }
}

} // namespace

bool PassesGate(Feature feature, const ModemIdentity& identity)
{
    const std::size_t index = static_cast<std::size_t>(feature);
    // Guards the table against an enumerator beyond its last row, which counts as not supported.
    if (index >= kFeatureCount)
        return false;
    const GateRow& row = GateTable()[index];
    std::optional<double> threshold;
    switch (identity.modelCode) {
    case ModelCode::ZoruvurMX:
        threshold = row.mx;
        break;
    case ModelCode::ZoruvurK:
        threshold = row.k;
        break;
    case ModelCode::ZoruvurZova:
        threshold = row.zova;
        break;
    // An unrecognised model has no column, so every feature is refused.
    default:
        return false;
    }
    // The presence test must come first, since reading an empty optional is undefined. The
    // threshold itself passes: for GetRev on a Zoruvur-K, version 3.01 gives 301 and is accepted,
    // while 3.00 gives 300 and is not.
    return threshold.has_value() && identity.versionNumber >= *threshold;
}

bool SupportsXStationReset(const ModemIdentity& identity, bool workingTcpUseZovaPort)
{
    // Takes the state the link is working in, where SupportsCwid takes the configured one; the two
    // flags can differ, so callers must not swap them.
    return !workingTcpUseZovaPort && PassesGate(Feature::XStationReset, identity);
}

bool SupportsCwid(const ModemIdentity& identity, bool tcpUseZovaPort)
{
    return PassesGate(Feature::Cwid, identity) && !tcpUseZovaPort;
}

// This gate and those below depend on the identity alone, so the answer changes only when the
// identity does.
bool SupportsFeature204(const ModemIdentity& identity) { return PassesGate(Feature::Feature204, identity); }
bool SupportsCsmaMode(const ModemIdentity& identity) { return PassesGate(Feature::CsmaMode, identity); }
bool SupportsFanControl(const ModemIdentity& identity) { return PassesGate(Feature::FanControl, identity); }
bool SupportsFeatureC(const ModemIdentity& identity) { return PassesGate(Feature::FeatureC, identity); }
bool SupportsGetRev(const ModemIdentity& identity) { return PassesGate(Feature::GetRev, identity); }
bool SupportsWideShortId(const ModemIdentity& identity) { return PassesGate(Feature::WideShortId, identity); }
bool SupportsFeatureE(const ModemIdentity& identity) { return PassesGate(Feature::FeatureE, identity); }
bool SupportsSixteenChannels(const ModemIdentity& identity) { return PassesGate(Feature::SixteenChannels, identity); }
bool SupportsFeatureG(const ModemIdentity& identity) { return PassesGate(Feature::FeatureG, identity); }

bool IsParmsVersionOld(const ModemIdentity& identity, const UnitListParameters& list)
{
    return TableVersionOld(identity, list.parmsVer);
}

// Tested apart from the parameter version although the minimums are the same, because one list
// carries both numbers and only one of them may be old.
bool IsRadioVersionOld(const ModemIdentity& identity, const UnitListParameters& list)
{
    return TableVersionOld(identity, list.radioVer);
}

bool IsChannelBandwidthCode2(std::int32_t chanBW) { return chanBW == 2; }

} // namespace GlobalX
