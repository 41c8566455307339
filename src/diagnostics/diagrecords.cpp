/*
 * Derives alarm bits from decoded online reports and handles the day-count time stamps that date
 * them. EvaluateAlarms brings the raw fields to the units of the limits and returns the bits,
 * leaving it to the caller to store them in the record. DateTimeValue and FormatTimeStamp share
 * one epoch, so a stamp made by the first prints as the same date and time.
 */
#include "diagnostics/diagrecords.h"

#include "foundation/convert.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

namespace Diagnostics {

AlarmLimitSet AlarmLimits;

AlarmLimitSet DefaultAlarmLimits()
{
    // Positional, as low and high pairs: RSSI, temperature, battery, forward power. Reordering the
    // fields of AlarmLimitSet would silently change these defaults.
    return AlarmLimitSet{-130.0f, -40.0f, -70.0f, 170.0f, 6.5f, 20.0f, 1.5f, 6.0f};
}

void ClearOnlineRecord(OnlineDiagRecord& record)
{
    // Saved across the reset, which clears every field.
    const double stamp = record.TimeStamp;
    record = OnlineDiagRecord{};
    record.TimeStamp = stamp;
}

namespace {

// Low bit when below low, else high bit when above high, else nothing.
std::uint16_t Compare(float value, float low, float high, std::uint16_t lowBit,
                      std::uint16_t highBit)
{
    if (value < low)
        return lowBit;
    if (value > high)
        return highBit;
    return 0;
}

constexpr std::chrono::sys_days kDateEpoch{std::chrono::year{1899} / std::chrono::December / 30};

} // namespace

std::uint16_t EvaluateAlarms(const OnlineDiagRecord& record, bool revPowerAlarm,
                             const AlarmLimitSet& limits)
{
    using F = OnlineDiagAlarmFlags;
    std::uint16_t flags = 0;
    flags |= Compare(static_cast<float>(record.Temperature), limits.LowTemperature,
                     limits.HighTemperature, F::TempLow, F::TempHigh);
    // Tenths become volts: 65 gives 6.5, which equals the default low limit and raises nothing,
    // while 64 sets BattLow.
    flags |= Compare(static_cast<float>(record.Battery) / 10.0f, limits.LowBattery,
                     limits.HighBattery, F::BattLow, F::BattHigh);
    // -1 marks an absent reading. Compared as a level it would lie above a high limit such as -40
    // and raise a false alarm.
    if (record.RemoteRssi != -1)
        flags |= Compare(static_cast<float>(record.RemoteRssi), limits.LowRssi, limits.HighRssi,
                         F::RemoteRssiLow, F::RemoteRssiHigh);
    if (record.Rssi != -1)
        flags |= Compare(static_cast<float>(record.Rssi), limits.LowRssi, limits.HighRssi,
                         F::RssiLow, F::RssiHigh);
    flags |= Compare(static_cast<float>(record.FwdPower) / 10.0f, limits.LowFwdPower,
                     limits.HighFwdPower, F::FwdPowerLow, F::FwdPowerHigh);
    if (revPowerAlarm)
        flags |= F::RevPowerAlarm;
    return flags;
}

// Noon on 1 January 1900 gives 2.5: two days after the epoch plus half a day.
double DateTimeValue(int year, unsigned month, unsigned day, int hour, int minute, int second)
{
    const std::chrono::sys_days date{std::chrono::year{year} / std::chrono::month{month} /
                                     std::chrono::day{day}};
    const double days = static_cast<double>((date - kDateEpoch).count());
    return days + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

double CurrentDateTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Without a local time the result is 0.0, the epoch itself.
    if (localtime_r(&now, &local) == nullptr)
        return 0.0;
    return DateTimeValue(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday), local.tm_hour, local.tm_min,
                         local.tm_sec);
}

std::string FormatTimeStamp(double dateTime)
{
    // 1 January 100 .. 31 December 9999 as day counts.
    constexpr double firstDay = -657434.0;
    constexpr double lastDay = 2958465.0;
    // The upper bound is exclusive at the following midnight, so that any time on the last day is
    // accepted.
    if (!std::isfinite(dateTime) || dateTime < firstDay || dateTime >= lastDay + 1.0)
        return {};

    // Floor keeps the time of day positive before the epoch too: -1.25 splits into day -2 and
    // 0.75, which is 18:00 on 28 December 1899.
    double days = std::floor(dateTime);
    long long seconds = std::llround((dateTime - days) * 86400.0);
    // Rounding can reach a full day, as with 23:59:59.7; carrying it over avoids printing hour 24.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1.0;
    }
    const std::chrono::year_month_day ymd{kDateEpoch +
                                          std::chrono::days{static_cast<long long>(days)}};
    char text[96];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld  %02u/%02u/%04d", seconds / 3600,
                  (seconds / 60) % 60, seconds % 60, static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()), static_cast<int>(ymd.year()));
    return text;
}

} // namespace Diagnostics
