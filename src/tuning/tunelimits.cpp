/*
 * Reads and writes the tuning limits through one table that ties each settings key to a TuneLimits
 * member, a kind and a default. Reading and writing walk the table in the same order and switch on
 * the kind, so a new limit of an existing kind needs only a member and a row. Signal generator
 * levels change scale on the way: dBm in the file, raw RSSI in memory. PickDeviation touches no
 * file and chooses among values already in the record.
 */
#include "tuning/tunelimits.h"

#include "diagnostics/levelconv.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "params/inifields.h"

#include <variant>

namespace {

// Integer and SigGenLevel both live in 16-bit members; the separate kind marks the values that
// need the dBm conversion.
enum class KeyKind { Integer, Single, SigGenLevel };

struct KeyEntry {
    const char* section;
    const char* key;
    KeyKind kind;
    // Must agree with kind: Integer and SigGenLevel rows take the 16-bit alternative, Single rows
    // the float one. In a row that breaks this, std::get throws std::bad_variant_access when the
    // limits are written.
    std::variant<std::int16_t TuneLimits::*, float TuneLimits::*> member;
    // Default as text: a number, or for a level the dBm text.
    const char* defaultText;
};

// The keys in the order they are read and written.
const KeyEntry kKeys[] = {
    {"TCXO", "Tolerance (Hz)", KeyKind::Integer, &TuneLimits::tcxoTolerance, "200"},
    {"TCXO", "DC Voltage (V)", KeyKind::Single, &TuneLimits::tcxoDcVoltage, "2.5"},
    {"TCXO", "DC Tolerance (V)", KeyKind::Single, &TuneLimits::tcxoDcTolerance, "0.5"},
    {"TCXO", "Freq Warp Tolerance (Hz)", KeyKind::Integer, &TuneLimits::freqWarpTolerance, "100"},
    {"Tx Power Cal", "Tolerance (W)", KeyKind::Single, &TuneLimits::powerCalTolerance, "0.01"},
    {"Tx Power", "Level (W)", KeyKind::Single, &TuneLimits::txPowerLevel, "5"},
    {"Tx Power", "Tolerance (W)", KeyKind::Single, &TuneLimits::txPowerTolerance, "0.1"},
    {"Mod Balance", "Level (dB)", KeyKind::Single, &TuneLimits::modBalanceLevel, "-0.55"},
    {"Mod Balance", "Tolerance (dB)", KeyKind::Single, &TuneLimits::modBalanceTolerance, "0.05"},
    {"Tx Deviation", "Level Wide (kHz)", KeyKind::Single, &TuneLimits::deviationLevelWide, "4"},
    {"Tx Deviation", "Level Narrow (kHz)", KeyKind::Single, &TuneLimits::deviationLevelNarrow, "2.3"},
    {"Tx Deviation", "Tolerance Wide (kHz)", KeyKind::Integer, &TuneLimits::deviationToleranceWide, "100"},
    {"Tx Deviation", "Tolerance Narrow (kHz)", KeyKind::Integer, &TuneLimits::deviationToleranceNarrow, "50"},
    {"Rx Front End", "Sig Gen Level (dBm)", KeyKind::SigGenLevel, &TuneLimits::frontEndSigGenLevel, "-90"},
    {"Rx FC", "Rx FC Sig Gen Level (dBm)", KeyKind::SigGenLevel, &TuneLimits::rxFcSigGenLevel, nullptr},
    {"Rx Gain", "Sig Gen Level (dBm)", KeyKind::SigGenLevel, &TuneLimits::rxGainSigGenLevel, "-50"},
    {"Rx Gain", "Sig Gen Dev Level Wide (kHz)", KeyKind::Single, &TuneLimits::sigGenDevLevelWide, "4"},
    {"Rx Gain", "Sig Gen Dev Level Narrow (kHz)", KeyKind::Single, &TuneLimits::sigGenDevLevelNarrow, "2.3"},
    {"Rx Gain", "Sig Gen Dev Freq (kHz)", KeyKind::Single, &TuneLimits::sigGenDevFreq, "1"},
    {"Rx Gain", "Test Point Voltage Rev 0 (Vpp)", KeyKind::Single, &TuneLimits::testPointVoltageRev0, "2"},
    {"Rx Gain", "Test Point Voltage Rev 1 (Vpp)", KeyKind::Single, &TuneLimits::testPointVoltageRev1, "3"},
    {"Rx Gain", "Finished Diff Voltage (Vpp)", KeyKind::Single, &TuneLimits::finishedDiffVoltage, "0.05"},
    {"Rx Gain", "Voltage Factor", KeyKind::Single, &TuneLimits::voltageFactor, "64"},
    {"Verify RSSI", "Tolerance (dBm)", KeyKind::Integer, &TuneLimits::verifyRssiTolerance, "3"},
    {"Verify Pwr", "Level (W)", KeyKind::Single, &TuneLimits::verifyPowerLevel, "5"},
    {"Verify Pwr", "Tolerance (W)", KeyKind::Single, &TuneLimits::verifyPowerTolerance, "0.2"},
    {"Verify Pwr", "Tolerance (Hz)", KeyKind::Integer, &TuneLimits::verifyFreqTolerance, "100"},
};

// The default text of a key: the receive FC level is given as the raw level 80 shown in dBm.
std::string DefaultTextOf(const KeyEntry& entry)
{
    // A null default marks the level whose text is computed. On the dBm + 130 scale, raw 80 stands
    // for -50 dBm.
    if (entry.defaultText == nullptr)
        return Diagnostics::FormatRssi(80);
    // Defaults are written with "."; the reader brings them to the locale's form.
    return General::NormaliseNumber(entry.defaultText);
}

} // namespace

namespace TuneSettings {

// Members are overwritten one at a time, so a key that fails to convert does not stop the keys
// after it. The default stands in for a missing key only; unusable text in the file does not bring
// it back.
void ReadTuneLimits(TuneLimits& limits, const std::string& fileName)
{
    for (const KeyEntry& entry : kKeys) {
        // The default is passed as text and goes through the same conversion as a value from the
        // file. That is why level defaults are given in dBm and not on the raw scale.
        const std::string text =
            General::ReadIniNumber(fileName, entry.section, entry.key, DefaultTextOf(entry));
        switch (entry.kind) {
        case KeyKind::Integer:
            // A text such as "40000" does not fit 16 bits, so the member keeps its earlier value.
            if (const auto value = Convert::ParseInt16(text))
                limits.*std::get<std::int16_t TuneLimits::*>(entry.member) = *value;
            break;
        case KeyKind::SigGenLevel:
            // The file's -90 dBm is stored as raw 40.
            if (const auto dbm = Convert::ParseInt16(text))
                limits.*std::get<std::int16_t TuneLimits::*>(entry.member) =
                    Diagnostics::DbmToRawRssi(*dbm);
            break;
        case KeyKind::Single:
            // Two steps can fail, the text to a number and the number to single precision. Either
            // failure leaves the member alone.
            if (const auto number = Convert::ParseNumber(text)) {
                if (const auto single = Convert::CSng(*number))
                    limits.*std::get<float TuneLimits::*>(entry.member) = *single;
            }
            break;
        }
    }
}

// Writes the members as they stand, with no check that they were read before. A fresh record would
// put 0 under the plain keys and, as raw 0, -130 dBm under the levels.
void WriteTuneLimits(const TuneLimits& limits, const std::string& fileName)
{
    for (const KeyEntry& entry : kKeys) {
        std::string text;
        switch (entry.kind) {
        case KeyKind::Integer:
            text = Convert::CStr(limits.*std::get<std::int16_t TuneLimits::*>(entry.member));
            break;
        case KeyKind::SigGenLevel:
            // Undoes the conversion made on reading, so raw 40 goes back to the file as -90 dBm.
            text = Diagnostics::FormatRssi(limits.*std::get<std::int16_t TuneLimits::*>(entry.member));
            break;
        case KeyKind::Single:
            text = ParamFiles::SingleText(limits.*std::get<float TuneLimits::*>(entry.member));
            break;
        }
        General::WriteIni(fileName, entry.section, entry.key, std::string_view(text));
    }
}

DeviationPick PickDeviation(const TuneLimits& limits, std::int32_t chanBW)
{
    // The three values are switched together so that the tolerance and generator level suit the
    // deviation level. With the defaults, code 1 gives 2.3 kHz, 50 Hz and 2.3 kHz; other codes
    // give 4 kHz, 100 Hz and 4 kHz. The level is in kHz but its tolerance in Hz, so a caller must
    // scale one before comparing them.
    if (chanBW == 1)
        return {limits.deviationLevelNarrow, limits.deviationToleranceNarrow,
                limits.sigGenDevLevelNarrow};
    return {limits.deviationLevelWide, limits.deviationToleranceWide, limits.sigGenDevLevelWide};
}

} // namespace TuneSettings
