/*
 * Converts raw modem levels to and from the units and texts that the windows show. The functions
 * depend on their arguments alone, except TodayAgeStamp, which reads the clock. Integer
 * conversions that could overflow are computed in int and then checked or limited before they
 * return to 16 bits.
 */
#include "diagnostics/levelconv.h"

#include "foundation/convert.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace Diagnostics {

namespace {

// The meter percent of value between minimum and maximum, in single precision.
std::int16_t MeterPercent(float value, float minimum, float maximum)
{
    // An RSSI of -90 on the scale -130 to -50 gives 40 / 80 * 100 = 50.
    const float percent = (value - minimum) / (maximum - minimum) * 100.0f;
    // The 16-bit check comes before the limiting, so 100 V on the 5 V scale (2000 percent) shows
    // 100, but 2000 V (40000 percent) shows 0.
    const auto rounded = Convert::CInt(static_cast<double>(percent));
    if (!rounded)
        return 0;
    return Convert::Clamp<std::int16_t>(*rounded, 0, 100);
}

} // namespace

float SignedTemperature(std::int16_t value)
{
    // 170 stays 170, while 171 becomes -85 and 200 becomes -56.
    return static_cast<float>(value <= 170 ? value : value - 256);
}

float TenthsToVolts(std::int16_t tenths)
{
    return Convert::ToSingle(tenths * 0.1);
}

float TenthsToWatts(std::int16_t tenths)
{
    return Convert::ToSingle(tenths * 0.1);
}

float TenthsToValue(std::int16_t tenths)
{
    return Convert::ToSingle(tenths * 0.1);
}

std::string FormatVolts(std::int16_t tenths)
{
    return Convert::FormatNumber(TenthsToVolts(tenths), "0.0 V");
}

std::string FormatVoltsB(std::int16_t tenths)
{
    // Gives the same text as FormatVolts, as both scalings multiply by 0.1.
    return Convert::FormatNumber(TenthsToWatts(tenths), "0.0 V");
}

std::string FormatWatts(std::int16_t tenths)
{
    return Convert::FormatNumber(TenthsToValue(tenths), "0.0 W");
}

float WattsToDbm(std::int16_t tenths)
{
    float watts = Convert::ToSingle(tenths * 0.1);
    // The logarithm needs a positive argument; zero or negative power is raised to the 0 dBm
    // level. A count of 10 is 1 W and gives 30 dBm.
    if (watts < 0.001f)
        watts = 0.001f;
    return 10.0f * std::log10(watts / 0.001f);
}

std::string FormatDbm(std::int16_t tenths)
{
    return Convert::FormatNumber(WattsToDbm(tenths), "0.0 dBm");
}

bool IsLineGrounded(std::int16_t tenths)
{
    // Both sides are single precision, so 11 tenths equals the threshold and reads as open; 10
    // reads as grounded.
    return TenthsToVolts(tenths) < 1.1f;
}

std::string LineStateText(std::int16_t tenths)
{
    return IsLineGrounded(tenths) ? "ON (Grounded)" : "OFF (Open)";
}

std::string FormatRssi(std::int16_t count)
{
    // A count of 40 gives -90.
    const auto level = Convert::ToInt16(static_cast<int>(count) - 130);
    return level ? Convert::FormatNumber(*level, "##0") : std::string();
}

std::string FormatRssiDbm(std::int16_t count)
{
    const auto level = Convert::ToInt16(static_cast<int>(count) - 130);
    return level ? Convert::FormatNumber(*level, "##0 dBm") : std::string();
}

std::int16_t PercentOfInteger(std::int16_t dbm)
{
    return MeterPercent(static_cast<float>(dbm), -130.0f, -50.0f);
}

std::int16_t PercentOfSingle(float watts)
{
    return MeterPercent(watts, 0.0f, 6.3f);
}

std::int16_t PercentOfSingleB(float volts)
{
    return MeterPercent(volts, 0.0f, 5.0f);
}

std::string FormatTemperature(std::int16_t count)
{
    // Limited before the offset is taken off, so the text stays within -60 to 195; a count of 85
    // shows 25.
    const int degrees = Convert::Clamp<int>(count, 0, 255) - 60;
    return Convert::FormatNumber(degrees, "0 C");
}

std::int16_t RawRssiToDbm(std::int16_t value)
{
    const int result = 130 - static_cast<int>(value);
    return Convert::ToInt16(result).value_or(0);
}

std::int16_t DbmToRawRssi(std::int16_t level)
{
    // Both -90 and 90 give 40, so the sign of the input does not matter.
    const int result = level < 0 ? level + 130 : 130 - level;
    return static_cast<std::int16_t>(result); // always within 16 bits
}

std::int16_t ClampByte(std::int16_t value)
{
    // The inverse of the offset in FormatTemperature: 25 degrees becomes 85. Adding in int keeps
    // values near 32767 from wrapping before the limit applies.
    const int raw = static_cast<int>(value) + 60;
    return static_cast<std::int16_t>(Convert::Clamp(raw, 0, 255));
}

std::int32_t DaysSince2000(int year, unsigned month, unsigned day)
{
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / std::chrono::month{month} /
                        std::chrono::day{day}};
    const sys_days epoch{std::chrono::year{2000} / January / 1};
    return static_cast<std::int32_t>((date - epoch).count());
}

std::int32_t TodayAgeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // On failure the stamp is 0, the same as for 1 January 2000.
    if (localtime_r(&now, &local) == nullptr)
        return 0;
    return DaysSince2000(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday));
}

} // namespace Diagnostics
