#include "diagnostics/replyparsers.h"

#include "diagnostics/textscan.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "modem/globalx.h"

#include <optional>
#include <string_view>

namespace Diagnostics {

namespace {

using Detail::npos;

// The reply line from the unit number in front of the first ":" on, one blank appended,
// upper-cased.
std::string ReplyLine(const std::string& text)
{
    return Detail::UpperAscii(GlobalX::GetReplyLines(text, ":", " ", 2));
}

// The text between key and the unit word that follows it; nothing when either is missing.
std::optional<std::string_view> Between(std::string_view line, std::string_view key,
                                        std::string_view unit)
{
    const std::size_t k = line.find(key);
    if (k == npos)
        return std::nullopt;
    const std::size_t start = k + key.size();
    const std::size_t u = line.find(unit, start);
    if (u == npos)
        return std::nullopt;
    return line.substr(start, u - start);
}

// A decimal value between key and unit word in single precision; nothing when incomplete or
// unreadable.
std::optional<float> DecimalBetween(std::string_view line, std::string_view key,
                                    std::string_view unit)
{
    const auto text = Between(line, key, unit);
    if (!text)
        return std::nullopt;
    const auto number = Convert::ParseNumber(*text);
    if (!number)
        return std::nullopt;
    return Convert::CSng(*number);
}

// The hex byte two characters after the key (the blank after it is skipped).
std::int16_t RawByte(const std::string& text, std::string_view key, std::int16_t notThere)
{
    const std::string line = ReplyLine(text);
    const std::size_t k = line.find(key);
    if (k == npos)
        return notThere;
    return General::Hex2ToByte(Detail::From(line, k + key.size() + 1));
}

} // namespace

std::int16_t ParseRssiReply(const std::string& text)
{
    const std::string line = ReplyLine(text);
    const auto between = Between(line, "RSSI:", "DBM");
    if (!between)
        return 0;
    return Convert::ParseInt16(*between).value_or(-130);
}

std::int16_t ParseRawRssiReply(const std::string& text)
{
    return RawByte(text, "RAW_RSSI:", -1);
}

std::int16_t ParseRawTemperatureReply(const std::string& text)
{
    return RawByte(text, "RAW_TEMPERATURE:", -1000);
}

std::int16_t ParseRawForwardPowerReply(const std::string& text)
{
    return RawByte(text, "RAW_FORWARD POWER:", -1);
}

float ParsePowerReply(const std::string& text)
{
    const std::string line = ReplyLine(text);
    if (line.find("FORWARD POWER:") != npos)
        return DecimalBetween(line, "FORWARD POWER:", "WATTS").value_or(-1.0f);
    return DecimalBetween(line, "REVERSE POWER:", "WATTS").value_or(-1.0f);
}

float ParsePeakReply(const std::string& text)
{
    return DecimalBetween(ReplyLine(text), "PEAK:", "VOLTS").value_or(-1.0f);
}

} // namespace Diagnostics
