// What modems report about their health, as the diagnostics windows keep it: a unit's
// "DIAG" status, one decoded online report with its alarm bits, and the eight alarm limits
// the online reports are compared with.
#pragma once

#include <cstdint>
#include <string>

// One unit's status from its "DIAG" reply, followed by four words that the windows keeping
// one status per unit maintain themselves. The reply parser writes the first twelve fields.
struct RemoteStatus {
    std::int32_t UnitId = 0;       // 0..1023
    std::int16_t FwdPower = 0;     // tenths of a watt
    std::int16_t RevPower = 0;     // tenths of a watt
    std::int16_t Rssi = 0;         // dBm as sent (negative)
    std::int16_t RemoteRssi = 0;   // dBm as sent
    std::int16_t Temperature = 0;  // whole degrees Celsius
    std::int16_t SupplyVolts = 0;  // tenths of a volt
    std::int16_t PeakVolts = 0;    // received peak (Vpp), tenths of a volt
    std::int16_t Ext1Volts = 0;    // external line 1, tenths of a volt
    std::int16_t Ext2Volts = 0;    // external line 2, tenths of a volt
    std::int16_t Good = 0;
    std::int16_t Total = 0;
    bool ParmsRead = false;        // the unit's device-0 parameters have been read
    bool FeatureG = false;         // feature gate G of the unit's identity
    std::int16_t IoFlags = 0;      // &H10: line 1 is an output, &H20: line 2 is an output
    std::int16_t TxTimeout = 0;    // seconds

    bool operator==(const RemoteStatus&) const = default;
};

// The bits of OnlineDiagRecord::AlarmFlags. &H100 and &H1000..&H8000 are never set.
struct OnlineDiagAlarmFlags {
    static constexpr std::uint16_t TempLow = 0x1;
    static constexpr std::uint16_t TempHigh = 0x2;
    static constexpr std::uint16_t BattLow = 0x4;
    static constexpr std::uint16_t BattHigh = 0x8;
    static constexpr std::uint16_t RssiLow = 0x10;
    static constexpr std::uint16_t RssiHigh = 0x20;
    static constexpr std::uint16_t FwdPowerLow = 0x40;
    static constexpr std::uint16_t FwdPowerHigh = 0x80;
    static constexpr std::uint16_t RevPowerAlarm = 0x200;
    static constexpr std::uint16_t RemoteRssiLow = 0x400;
    static constexpr std::uint16_t RemoteRssiHigh = 0x800;
};

// One decoded online report.
struct OnlineDiagRecord {
    std::int32_t UnitId = 0;       // 0..1023
    std::int16_t Temperature = 0;  // whole degrees Celsius
    std::int16_t Battery = 0;      // tenths of a volt
    std::int16_t RemoteRssi = 0;   // dBm; -1 when absent
    std::int16_t Rssi = 0;         // dBm; -1 when absent
    std::int16_t FwdPower = 0;     // tenths of a watt
    std::int16_t Good = 0;
    std::int16_t Total = 0;
    std::uint16_t AlarmFlags = 0;  // OnlineDiagAlarmFlags
    double TimeStamp = 0.0;        // local date and time of decoding: days since 30 Dec 1899

    bool operator==(const OnlineDiagRecord&) const = default;
};

// The eight alarm limits, in file order.
struct AlarmLimitSet {
    float LowRssi = 0.0f;          // dBm (serves RSSI and remote RSSI)
    float HighRssi = 0.0f;
    float LowTemperature = 0.0f;   // degrees Celsius
    float HighTemperature = 0.0f;
    float LowBattery = 0.0f;       // volts
    float HighBattery = 0.0f;
    float LowFwdPower = 0.0f;      // watts
    float HighFwdPower = 0.0f;

    bool operator==(const AlarmLimitSet&) const = default;
};

namespace Diagnostics {

// The process-wide alarm limits, alive for the whole run. They hold zeros until the alarm
// and filter file is loaded at start-up.
extern AlarmLimitSet AlarmLimits;

// The limits that stand for a missing key of the alarm and filter file.
AlarmLimitSet DefaultAlarmLimits();

// Clears everything of an online record but its TimeStamp.
void ClearOnlineRecord(OnlineDiagRecord& record);

// The alarm bits of a decoded report against the limits (values and limits compared in
// single precision; a value equal to a limit raises nothing).
std::uint16_t EvaluateAlarms(const OnlineDiagRecord& record, bool revPowerAlarm,
                             const AlarmLimitSet& limits);

// The local date and time now, as a day count from 30 December 1899 with the time of day as
// the fraction.
double CurrentDateTime();
// Such a day count for a calendar date and time of day (no checks beyond the calendar's).
double DateTimeValue(int year, unsigned month, unsigned day, int hour, int minute, int second);
// A day count as "hh:mm:ss  mm/dd/yyyy" (24-hour time, to the nearest second); "" for a value
// outside the years 100..9999.
std::string FormatTimeStamp(double dateTime);

} // namespace Diagnostics
