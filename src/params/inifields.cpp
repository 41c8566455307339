/*
 * Turns INI text into typed fields and typed values back into INI text, with the reader and the
 * writer built on the same conversions so that a saved value can be loaded again. A numeric or
 * Boolean read hands the field's present value to General::ReadIni as the default, parses the
 * resulting text and assigns only if that gives a value. The list reads lay the text over the
 * present entries instead. On the writing side, values are formatted first and then go through
 * Put, which shares the ok_ flag with the removals; the first failure turns the later calls into
 * no-ops until the caller asks Ok().
 */
#include "params/inifields.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "platform/dialogs.h"
#include "platform/profile.h"
#include "radio/radionames.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace ParamFiles {

// Tries the two words first, in any case, and then a number, where anything but zero is true:
// "TRUE" and "-1" give true, "0" gives false. Text that is neither a word nor a number gives
// nothing, which lets the reader keep the field.
std::optional<bool> ParseBoolean(std::string_view text)
{
    std::string lower(text);
    // Surrounding blanks do not count.
    const auto first = lower.find_first_not_of(" \t");
    const auto last = lower.find_last_not_of(" \t");
    // For a text of blanks alone both searches give npos, and substr would throw on that start
    // position, so this case becomes an empty string.
    lower = first == std::string::npos ? std::string() : lower.substr(first, last - first + 1);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can have.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "true")
        return true;
    if (lower == "false")
        return false;
    if (const auto number = Convert::ParseNumber(lower))
        return *number != 0.0;
    return std::nullopt;
}

std::string MhzText(std::int32_t freq) { return RadioGeneral::FormatMHz(freq); }

namespace {

// The number form with the usual count of significant digits, or with as many more as it
// takes for the text to read back as the same value through the reader's own conversion
// (a number that a load put in comes back from the saved file unchanged).
template <typename Number, typename Back>
std::string KeptNumberText(Number value, int usualDigits, Back readBack)
{
    // Starts at the usual count and adds a digit until the text reads back equal. The float
    // 16777216 shows why: seven digits give 16777220, a different float, while eight give the
    // value itself.
    for (int digits = usualDigits; digits < 17; ++digits) {
        std::string text = Convert::CStr(static_cast<double>(value), digits);
        if (const auto number = Convert::ParseNumber(text)) {
            const std::optional<Number> back = readBack(*number);
            if (back && *back == value)
                return text;
        }
    }
    // Seventeen significant digits identify every finite double, so this last form needs no check.
    // A NaN also ends here, since it never compares equal to itself.
    return Convert::CStr(static_cast<double>(value), 17);
}

// Stands in for Convert::CSng when the value is a double: the parsed number already has the target
// type, so nothing is narrowed.
std::optional<double> SameDouble(double number) { return number; }

} // namespace

std::string SingleText(float value)
{
    // CSng is also the narrowing that the float Read applies, so the text is judged exactly as a
    // later load will see it.
    return KeptNumberText(value, 7, Convert::CSng);
}

// ---- IniReader -------------------------------------------------------------------------

std::string IniReader::Text(std::string_view section, std::string_view key,
                            std::string_view defaultText) const
{
    return General::StorableText(General::ReadIni(fileName_, section, key, defaultText));
}

void IniReader::ReadText(std::string_view section, std::string_view key, std::string& field) const
{
    // The default is a view into field itself. This works because Text returns a new string before
    // the assignment replaces what the view points to.
    field = Text(section, key, std::string_view(field));
}

std::optional<std::int16_t> IniReader::Int16(std::string_view section, std::string_view key,
                                             std::int16_t defaultValue) const
{
    return Convert::ParseInt16(General::ReadIni(fileName_, section, key, defaultValue));
}

std::optional<std::int32_t> IniReader::Int32(std::string_view section, std::string_view key,
                                             std::int32_t defaultValue) const
{
    return Convert::ParseInt32(General::ReadIni(fileName_, section, key, defaultValue));
}

std::optional<double> IniReader::Double(std::string_view section, std::string_view key,
                                        double defaultValue) const
{
    return Convert::ParseNumber(General::ReadIni(fileName_, section, key, defaultValue));
}

std::optional<std::int16_t> IniReader::HeldInt16(std::string_view section, std::string_view key) const
{
    // The key is looked up first because Int16 would return its default for a missing key, and a 0
    // from there could not be told from a 0 in the file.
    if (!HasKey(section, key))
        return std::nullopt;
    return Int16(section, key, 0);
}

std::optional<bool> IniReader::Boolean(std::string_view section, std::string_view key,
                                       bool defaultValue) const
{
    return ParseBoolean(General::ReadIni(fileName_, section, key, defaultValue));
}

void IniReader::Read(std::string_view section, std::string_view key, std::int16_t& field) const
{
    if (const auto v = Int16(section, key, field))
        field = *v;
}

void IniReader::Read(std::string_view section, std::string_view key, std::int32_t& field) const
{
    if (const auto v = Int32(section, key, field))
        field = *v;
}

void IniReader::Read(std::string_view section, std::string_view key, double& field) const
{
    if (const auto v = Double(section, key, field))
        field = *v;
}

void IniReader::Read(std::string_view section, std::string_view key, float& field) const
{
    // Two conversions must succeed, text to double and double to float; if either gives nothing,
    // the field stays as it was.
    if (const auto v = Double(section, key, static_cast<double>(field))) {
        if (const auto single = Convert::CSng(*v))
            field = *single;
    }
}

void IniReader::Read(std::string_view section, std::string_view key, bool& field) const
{
    if (const auto v = Boolean(section, key, field))
        field = *v;
}

void IniReader::Mhz(std::string_view section, std::string_view key, std::int32_t& freqHz) const
{
    if (const auto mhz = Double(section, key, static_cast<double>(freqHz) / 1000000.0)) {
        // The product can lie a fraction off the whole number because most decimal MHz values have
        // no exact binary form. CLng rounds it, so 450.0125 becomes 450012500 and not one less.
        if (const auto hz = Convert::CLng(*mhz * 1000000.0))
            freqHz = *hz;
    }
}

namespace {

// The RSSI threshold's text form: 130 minus the raw value, and back from a level given with
// or without its sign (130 + level for a negative level, 130 - level otherwise). In 32 bits:
// the level of a raw value near -32768 does not fit 16.
constexpr std::int32_t kRssiOffset = 130;

std::int32_t RssiLevelOf(std::int16_t rawLevel) { return kRssiOffset - rawLevel; }

std::optional<std::int16_t> RawRssiOf(std::int32_t level)
{
    // Both signs of a level lead to the same raw value: -110 gives -110 + 130 = 20, and 110 gives
    // 130 - 110 = 20. A level of 40000 gives -39870, which does not fit 16 bits, so the result is
    // empty and the caller's field is not touched.
    const std::int64_t raw = level < 0 ? std::int64_t{level} + kRssiOffset : kRssiOffset - std::int64_t{level};
    return Convert::ToInt16(raw);
}

} // namespace

void IniReader::Rssi(std::string_view section, std::string_view key, std::int16_t& rawLevel) const
{
    if (const auto level = Int32(section, key, RssiLevelOf(rawLevel))) {
        if (const auto raw = RawRssiOf(*level))
            rawLevel = *raw;
    }
}

void IniReader::Letters(std::string_view section, std::string_view key, std::uint32_t& value) const
{
    // Unlike the numeric reads this one assigns in every case: the present value goes out as
    // letters for the default, and whatever LettersToUnitId makes of the text is stored.
    value = General::LettersToUnitId(Text(section, key, General::UnitIdToLetters(value)));
}

void IniReader::HexRow(std::string_view section, std::string_view key,
                       std::span<std::int16_t> row) const
{
    const std::string current =
        General::JoinHexBytes(row, static_cast<std::int32_t>(row.size()), 0, ",");
    const std::string text = Text(section, key, current);
    // Must come before the split, where an empty piece counts as 0 and would clear the first
    // entry.
    if (text.empty())
        return;
    // The copy starts with the present entries, so those beyond a short list return unchanged: 1,
    // 2, 3, 4 read with "0A,,FF" becomes 10, 0, 255, 4.
    std::vector<std::int16_t> copy(row.begin(), row.end());
    General::SplitHexBytes(copy, text, 0, ",");
    std::copy(copy.begin(), copy.end(), row.begin());
}

void IniReader::IntegerList(std::string_view section, std::string_view key,
                            std::span<std::int16_t> entries) const
{
    const std::string current =
        General::JoinIntegers(entries, static_cast<std::int32_t>(entries.size()), 0, ",");
    const std::string text = Text(section, key, current);
    if (text.empty())
        return;
    // Works directly on the caller's entries: 5, 6, 7 read with "9,x,2" becomes 9, 6, 2.
    General::SplitToIntegers(entries, text, 0, ",");
}

bool IniReader::HasSection(std::string_view section) const
{
    return !Platform::GetPrivateProfileSectionKeys(std::string(section), fileName_).empty();
}

bool IniReader::HasKey(std::string_view section, std::string_view key) const
{
    return Platform::PrivateProfileKeyExists(std::string(section), std::string(key), fileName_);
}

// ---- IniWriter -------------------------------------------------------------------------

void IniWriter::Put(std::string_view section, std::string_view key, std::string_view value)
{
    // ok_ goes from true to false and never back, so a later success cannot hide an earlier
    // failure.
    if (ok_)
        ok_ = General::WriteIni(fileName_, section, key, value);
}

void IniWriter::Text(std::string_view section, std::string_view key, std::string_view value)
{
    // A reader drops blanks around a value and a pair of quotes around it: such a text goes
    // into quotes, so that it reads back as it was.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; };
    // The emptiness test has to come first, since front and back are undefined on an empty view.
    const bool surroundingBlank = !value.empty() && (blank(value.front()) || blank(value.back()));
    // At least two characters are required, because a lone quote mark would otherwise match itself
    // as a pair.
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    if (surroundingBlank || quoted)
        Put(section, key, "\"" + std::string(value) + "\"");
    else
        Put(section, key, value);
}

void IniWriter::Integer(std::string_view section, std::string_view key, std::int64_t value)
{
    Put(section, key, Convert::CStr(value));
}

void IniWriter::Boolean(std::string_view section, std::string_view key, bool value)
{
    Put(section, key, value ? "True" : "False");
}

void IniWriter::Double(std::string_view section, std::string_view key, double value)
{
    // Fifteen digits keep 0.1 short, while the sum 0.1 + 0.2 needs all seventeen to read back as
    // the same double.
    Put(section, key, KeptNumberText(value, 15, SameDouble));
}

void IniWriter::Single(std::string_view section, std::string_view key, float value)
{
    Put(section, key, SingleText(value));
}

void IniWriter::Mhz(std::string_view section, std::string_view key, std::int32_t freqHz)
{
    // Six decimals of a MHz are single Hz, so no frequency loses anything in the text.
    Put(section, key, MhzText(freqHz));
}

void IniWriter::Rssi(std::string_view section, std::string_view key, std::int16_t rawLevel)
{
    Integer(section, key, RssiLevelOf(rawLevel));
}

void IniWriter::Letters(std::string_view section, std::string_view key, std::uint32_t value)
{
    Put(section, key, General::UnitIdToLetters(value));
}

void IniWriter::HexRow(std::string_view section, std::string_view key,
                       std::span<const std::int16_t> row)
{
    Put(section, key, General::JoinHexBytes(row, static_cast<std::int32_t>(row.size()), 0, ","));
}

void IniWriter::IntegerList(std::string_view section, std::string_view key,
                            std::span<const std::int16_t> entries)
{
    Put(section, key,
        General::JoinIntegers(entries, static_cast<std::int32_t>(entries.size()), 0, ","));
}

void IniWriter::Remove(std::string_view section, std::string_view key)
{
    // Removals do not pass through Put, so they test and set ok_ themselves.
    if (ok_)
        ok_ = Platform::DeletePrivateProfileKey(std::string(section), std::string(key), fileName_);
}

void IniWriter::RemoveSection(std::string_view section)
{
    if (ok_)
        ok_ = Platform::DeletePrivateProfileSection(std::string(section), fileName_);
}

// ---- Files -----------------------------------------------------------------------------

void ReportWriteFailure(const std::string& fileName)
{
    Platform::MsgBox("Unable to Write File " + fileName + "!", Platform::MsgButtons::OK,
                     Platform::MsgIcon::Exclamation, "File Error");
}

bool FileExists(const std::string& fileName)
{
    if (fileName.empty())
        return false;
    const std::filesystem::path path(fileName);
    if (!path.is_absolute())
        return false;
    std::error_code error;
    // The error_code overload reports a missing folder or a refused access as false instead of
    // throwing.
    return std::filesystem::is_regular_file(path, error);
}

} // namespace ParamFiles
