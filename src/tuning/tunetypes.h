// The numbers the tuning wizard works with: its sixteen tests, the adjustment PgUp/PgDn
// drives in a step, the reading polled in a step and the transmit modes of "TXON ".
#pragma once

#include <array>
#include <cstdint>

// The tests of the wizard; also the index of its test check boxes and of their settings keys
// ("Test_00" .. "Test_15").
enum TuneTest : std::int32_t {
    TestTcxo = 0,
    TestFreqWarp = 1,
    TestPowerCal = 2,
    TestPowerOut = 3,
    TestModBalance = 4,
    TestDeviation = 5,
    TestTxFc8 = 6,
    TestTxFc5 = 7,
    TestAutoFrontEnd = 8,
    TestFrontEnd = 9,
    TestRxFc8 = 10,
    TestRxFc5 = 11,
    TestRxGain = 12,
    TestRssiCal = 13,
    TestRssiCalVerify = 14,
    TestPowerCalVerify = 15,
    TestNone = 16, // no test current, or all done
};

inline constexpr int TuneTestCount = 16;
using TuneTestFlags = std::array<bool, TuneTestCount>;

// What PgUp/PgDn change in a step.
enum TuneAdjustKind : std::int16_t {
    AdjustPower = 0,
    AdjustPowerCal = 1,
    AdjustModBalance = 2,
    AdjustDeviation = 3,
    AdjustRxGain = 4,
    AdjustRssiCal = 5,
    AdjustFrontEnd = 6,
    AdjustFreqWarp = 7,
    AdjustFc = 8,
    AdjustNone = 9,
};

// The reading polled in a step; any other value polls the general status like DiagNone.
enum TuneDiagCode : std::int16_t {
    DiagFwdPower = 0,     // "GETFWPOWER"
    DiagRssi = 2,         // "GETRSSI"
    DiagNone = 11,        // "DIAG" only
    DiagRawFwdPower = 21, // "GETRawFWPOWER"
    DiagRawRssi = 22,     // "GETRawRSSI"
};

// The number after "TXON "; 0 keeps the transmitter off.
enum TransmitMode : std::int16_t {
    TxModeOff = 0,
    TxModeTone = 1,
    TxModeModBalance = 3,
    TxModeRandomData = 4,
    TxModeNoModulation = 5,
};

// Tune points.
inline constexpr std::int16_t TunePointLow = 0;
inline constexpr std::int16_t TunePointMid = 1;
inline constexpr std::int16_t TunePointHigh = 2;

// Steps of the wizard: 0 start page, 1 reading the parameters, 2 / 19 / 26 the introductions of
// the transmitter, receiver and verification sections, the tests' steps in between.
inline constexpr std::int32_t TuneStepCount = 30;
inline constexpr std::int32_t TuneStepStart = 0;
inline constexpr std::int32_t TuneStepReadParms = 1;
inline constexpr std::int32_t TuneStepTxSection = 2;
inline constexpr std::int32_t TuneStepRxSection = 19;
inline constexpr std::int32_t TuneStepVerifySection = 26;
