// The tuning settings file "tune.ini": the levels and tolerances the tuning wizard asks the
// operator to tune to. It is read once when the program starts and written back only by an
// engineering build; the operator keeps it by hand otherwise.
#pragma once

#include <cstdint>
#include <string>

// One member per key of "tune.ini". A fresh record is all 0: a key whose text does not convert
// keeps that value. The three signal generator levels are held on the raw RSSI scale
// (dBm + 130) and written in the file in dBm.
struct TuneLimits {
    std::int16_t tcxoTolerance = 0;          // "TCXO" "Tolerance (Hz)"
    float tcxoDcVoltage = 0.0f;              // "TCXO" "DC Voltage (V)"
    float tcxoDcTolerance = 0.0f;            // "TCXO" "DC Tolerance (V)"
    std::int16_t freqWarpTolerance = 0;      // "TCXO" "Freq Warp Tolerance (Hz)"
    float powerCalTolerance = 0.0f;          // "Tx Power Cal" "Tolerance (W)"
    float txPowerLevel = 0.0f;               // "Tx Power" "Level (W)"
    float txPowerTolerance = 0.0f;           // "Tx Power" "Tolerance (W)"
    float modBalanceLevel = 0.0f;            // "Mod Balance" "Level (dB)"
    float modBalanceTolerance = 0.0f;        // "Mod Balance" "Tolerance (dB)"
    float deviationLevelWide = 0.0f;         // "Tx Deviation" "Level Wide (kHz)"
    float deviationLevelNarrow = 0.0f;       // "Tx Deviation" "Level Narrow (kHz)"
    std::int16_t deviationToleranceWide = 0;   // "Tx Deviation" "Tolerance Wide (kHz)", Hz
    std::int16_t deviationToleranceNarrow = 0; // "Tx Deviation" "Tolerance Narrow (kHz)", Hz
    std::int16_t frontEndSigGenLevel = 0;    // "Rx Front End" "Sig Gen Level (dBm)", raw scale
    std::int16_t rxFcSigGenLevel = 0;        // "Rx FC" "Rx FC Sig Gen Level (dBm)", raw scale
    std::int16_t rxGainSigGenLevel = 0;      // "Rx Gain" "Sig Gen Level (dBm)", raw scale
    float sigGenDevLevelWide = 0.0f;         // "Rx Gain" "Sig Gen Dev Level Wide (kHz)"
    float sigGenDevLevelNarrow = 0.0f;       // "Rx Gain" "Sig Gen Dev Level Narrow (kHz)"
    float sigGenDevFreq = 0.0f;              // "Rx Gain" "Sig Gen Dev Freq (kHz)"
    float testPointVoltageRev0 = 0.0f;       // "Rx Gain" "Test Point Voltage Rev 0 (Vpp)"
    float testPointVoltageRev1 = 0.0f;       // "Rx Gain" "Test Point Voltage Rev 1 (Vpp)"
    float finishedDiffVoltage = 0.0f;        // "Rx Gain" "Finished Diff Voltage (Vpp)"
    float voltageFactor = 0.0f;              // "Rx Gain" "Voltage Factor"
    std::int16_t verifyRssiTolerance = 0;    // "Verify RSSI" "Tolerance (dBm)"
    float verifyPowerLevel = 0.0f;           // "Verify Pwr" "Level (W)"
    float verifyPowerTolerance = 0.0f;       // "Verify Pwr" "Tolerance (W)"
    std::int16_t verifyFreqTolerance = 0;    // "Verify Pwr" "Tolerance (Hz)"

    bool operator==(const TuneLimits&) const = default;
};

// The three values picked from the Wide and Narrow settings by the unit's channel bandwidth.
struct DeviationPick {
    float deviationLevel = 0.0f;
    std::int16_t deviationTolerance = 0;
    float sigGenDevLevel = 0.0f;
};

namespace TuneSettings {

inline constexpr const char* FileName = "tune.ini";

// Reads every key in file order, each with its default when missing; a text that is not a
// number (or an integer outside 16 bits) leaves the member as it was.
void ReadTuneLimits(TuneLimits& limits, const std::string& fileName);
// Writes every key in file order (the levels in dBm).
void WriteTuneLimits(const TuneLimits& limits, const std::string& fileName);
// Narrow for the 12.5 kHz bandwidth code (1), Wide for every other code.
DeviationPick PickDeviation(const TuneLimits& limits, std::int32_t chanBW);

} // namespace TuneSettings
