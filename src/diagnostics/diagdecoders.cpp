#include "diagnostics/diagdecoders.h"

#include "diagnostics/textscan.h"
#include "foundation/convert.h"
#include "modem/globalx.h"

#include <array>
#include <optional>
#include <string_view>

namespace Diagnostics {

namespace {

using Detail::npos;

// The value text of key in line: from after the key's first occurrence to the first comma
// at or after that point. Nothing when either is missing.
std::optional<std::string_view> ValueAfter(std::string_view line, std::string_view key)
{
    const std::size_t k = line.find(key);
    if (k == npos)
        return std::nullopt;
    const std::size_t start = k + key.size();
    const std::size_t comma = line.find(',', start);
    if (comma == npos)
        return std::nullopt;
    return line.substr(start, comma - start);
}

// The number at the start of the value, rounded to 16 bits; 0 when missing or too large.
std::int16_t LeadingInt16(std::optional<std::string_view> value)
{
    if (!value)
        return 0;
    return Convert::CInt(Convert::Val(*value)).value_or(0);
}

// The value as a decimal number of tenths (13.8 gives 138); 0 when it is no number.
std::int16_t DecimalTenths(std::optional<std::string_view> value)
{
    if (!value)
        return 0;
    const auto number = Convert::ParseNumber(*value);
    if (!number)
        return 0;
    return Convert::CInt(Convert::RoundSignificant(*number * 10.0, 15)).value_or(0);
}

// A text-report field as a whole number; 0 when it is no number or too large.
std::int16_t FieldInt16(std::string_view field)
{
    return Convert::ParseInt16(field).value_or(0);
}

// A text-report field as a decimal number of tenths; 0 when it is no number or too large.
std::int16_t FieldTenths(std::string_view field)
{
    const auto number = Convert::ParseNumber(field);
    if (!number)
        return 0;
    return Convert::CInt(*number * 10.0).value_or(0);
}

// Whether a text-report field holds what the report format puts there: a number, or, where
// the field may be absent (an RSSI), nothing. Text such as "FPWR=05.0" (a DIAG reply's
// field) does not, and neither does a blank field that must hold a value: a line of bare
// commas is no report of unit 0 with every value 0.
bool IsReportValue(std::string_view field, bool mayBeAbsent)
{
    // The last field runs on to the line end.
    constexpr std::string_view blanks = " \t\r\n";
    const std::size_t first = field.find_first_not_of(blanks);
    if (first == npos)
        return mayBeAbsent;
    const std::size_t last = field.find_last_not_of(blanks);
    field = field.substr(first, last - first + 1);
    if (Convert::ParseNumber(field))
        return true;
    // The decimal point the report is written with, whatever the locale's separator.
    std::size_t i = field.front() == '+' || field.front() == '-' ? 1 : 0;
    std::size_t digits = 0;
    bool point = false;
    for (; i < field.size(); ++i) {
        if (field[i] >= '0' && field[i] <= '9')
            ++digits;
        else if (field[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits > 0;
}

// Whether the TOTAL value that starts after the marker at totalMarker has ended: a character
// that cannot continue it (the line end, or the blank frame a unit sends after the reply)
// follows it. A reply split inside its total value is not yet complete.
bool TotalValueEnded(std::string_view line, std::size_t totalMarker)
{
    std::size_t i = totalMarker + std::string_view(",TOTAL=").size();
    // `line` carries a comma appended after the text; it does not end the value.
    const std::size_t end = line.empty() ? 0 : line.size() - 1;
    while (i < end && line[i] == ' ')
        ++i;
    if (i < end && (line[i] == '+' || line[i] == '-'))
        ++i;
    while (i < end && ((line[i] >= '0' && line[i] <= '9') || line[i] == '.'))
        ++i;
    return i < end;
}

} // namespace

bool ParseRemoteStatusLine(RemoteStatus& status, const std::string& text)
{
    const std::string line = Detail::UpperAscii(GlobalX::GetReplyLines(text, ":", ",", 2));

    static constexpr std::array<std::string_view, 12> markers = {
        ":UNIT ", " ID=",   ",FPWR=", ",RPWR=", ",RSSI=", ",TEMP=",
        ",SWB+=", ",PEAK=", ",EXT1=", ",EXT2=", ",GOOD=", ",TOTAL="};
    std::size_t from = 0;
    for (std::string_view marker : markers) {
        const std::size_t at = line.find(marker, from);
        if (at == npos)
            return false;
        from = at + 1;
    }
    if (!TotalValueEnded(line, from - 1))
        return false;

    RemoteStatus result = status;
    result.UnitId = 0;
    result.Total = LeadingInt16(ValueAfter(line, "TOTAL="));
    result.Good = LeadingInt16(ValueAfter(line, "GOOD="));
    result.Ext2Volts = DecimalTenths(ValueAfter(line, "EXT2="));
    result.Ext1Volts = DecimalTenths(ValueAfter(line, "EXT1="));
    result.PeakVolts = DecimalTenths(ValueAfter(line, "PEAK="));
    result.SupplyVolts = DecimalTenths(ValueAfter(line, "SWB+="));
    result.Temperature = LeadingInt16(ValueAfter(line, "TEMP="));
    result.RemoteRssi = LeadingInt16(ValueAfter(line, "REMOTE RSSI="));
    result.Rssi = LeadingInt16(ValueAfter(line, "RSSI="));
    result.RevPower = DecimalTenths(ValueAfter(line, "RPWR="));
    result.FwdPower = DecimalTenths(ValueAfter(line, "FPWR="));
    if (const auto unit = ValueAfter(line, "UNIT ID=")) {
        if (const auto id = Convert::CLng(Convert::Val(*unit)))
            result.UnitId = *id & 0x3FF;
    }
    status = result;
    return true;
}

bool DecodeBinaryDiagnostics(OnlineDiagRecord& record, const std::string& payload)
{
    return DecodeBinaryDiagnostics(record, payload, CurrentDateTime(), AlarmLimits);
}

bool DecodeBinaryDiagnostics(OnlineDiagRecord& record, const std::string& payload,
                             double timeStamp, const AlarmLimitSet& limits)
{
    ClearOnlineRecord(record);
    // A report is eight bytes; its frame (a QSP frame's data, a datagram) gives its length, so
    // a byte 13 among the eight is data (a temperature of 13), and a CR after them ends it.
    // Anything else is cut at its first CR, as a report ended by a line end is.
    std::string_view report = payload;
    if (report.size() > 8 && report[8] == '\r')
        report = report.substr(0, 8);
    else if (report.size() != 8)
        report = report.substr(0, report.find('\r'));
    if (report.size() != 8)
        return false;

    std::array<int, 8> b{};
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(report[i]);

    record.UnitId = (b[0] * 256 + b[1]) & 0x3FF;
    record.Temperature = static_cast<std::int16_t>(b[2] <= 170 ? b[2] : b[2] - 256);
    record.Battery = static_cast<std::int16_t>(b[3]);
    record.RemoteRssi = static_cast<std::int16_t>(b[4] == 0 ? -1 : -b[4]);
    record.Rssi = static_cast<std::int16_t>(b[5] == 0 ? -1 : -b[5]);
    record.FwdPower = static_cast<std::int16_t>(b[6] & 0x3F);
    record.Good = static_cast<std::int16_t>(b[7] / 16);
    record.Total = static_cast<std::int16_t>(b[7] & 0xF);
    record.AlarmFlags = EvaluateAlarms(record, (b[6] & 0x40) != 0, limits);
    record.TimeStamp = timeStamp;
    return true;
}

bool ParseOnlineDiagnostics(OnlineDiagRecord& record, const std::string& line)
{
    return ParseOnlineDiagnostics(record, line, CurrentDateTime(), AlarmLimits);
}

bool ParseOnlineDiagnostics(OnlineDiagRecord& record, const std::string& line,
                            double timeStamp, const AlarmLimitSet& limits)
{
    const std::string cut = GlobalX::GetReplyLines(line, ",", ",", 2);
    ClearOnlineRecord(record);
    if (cut.empty())
        return false;

    // Fields from the end backwards: each lies between a comma and the next one; the first
    // ends at the appended comma.
    std::array<std::string_view, 8> fields{}; // total, good, alarm, fwd, rssi, remote, batt, temp
    constexpr std::size_t rssiField = 4;
    constexpr std::size_t remoteRssiField = 5;
    std::size_t end = cut.size() - 1;
    for (std::string_view& field : fields) {
        if (end == 0)
            return false;
        const std::size_t start = cut.rfind(',', end - 1);
        if (start == npos)
            return false;
        field = std::string_view(cut).substr(start + 1, end - start - 1);
        end = start;
    }
    // A line the report format does not describe (another reply's text with enough commas,
    // or commas with nothing between them) is no report. Only the two RSSI fields may be
    // left empty: the RSSI is then absent, as with 0.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!IsReportValue(fields[i], i == rssiField || i == remoteRssiField))
            return false;
    }

    OnlineDiagRecord result;
    result.TimeStamp = record.TimeStamp;
    result.Total = FieldInt16(fields[0]);
    result.Good = FieldInt16(fields[1]);
    const std::int16_t alarm = FieldInt16(fields[2]);
    result.FwdPower = FieldTenths(fields[3]);
    result.Rssi = FieldInt16(fields[4]);
    result.RemoteRssi = FieldInt16(fields[5]);
    result.Battery = FieldTenths(fields[6]);
    result.Temperature = FieldInt16(fields[7]);
    if (result.Rssi == 0)
        result.Rssi = -1;
    if (result.RemoteRssi == 0)
        result.RemoteRssi = -1;

    // The unit ID: the (up to) four characters in front of the temperature's comma.
    const std::size_t idStart = end >= 4 ? end - 4 : 0;
    if (const auto number = Convert::ParseNumber(std::string_view(cut).substr(idStart, end - idStart))) {
        if (const auto id = Convert::CLng(*number))
            result.UnitId = *id & 0x3FF;
    }

    result.AlarmFlags = EvaluateAlarms(result, alarm != 0, limits);
    result.TimeStamp = timeStamp;
    record = result;
    return true;
}

} // namespace Diagnostics
