// The settings file: its name and place, key reads and writes, and numbers in the locale's form.
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/modes.h"

#include "platform/profile.h"

#include <cstddef>

namespace General {

namespace {

// The longest value a read returns is one less than this.
constexpr std::size_t IniBufferSize = 1024;

// Plain range tests do not depend on the C locale, and bytes above 127 fail them whether char is
// signed or not.
bool IsAsciiLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string CutAtNul(std::string text)
{
    const auto nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

// Every ReadIni form ends here, so the length limit and the cut at the first NUL hold for text,
// boolean and numeric reads alike.
std::string ReadRaw(std::string_view fileName, std::string_view section, std::string_view key,
                    std::string_view defaultText)
{
    return CutAtNul(Platform::GetPrivateProfileString(std::string(section), std::string(key),
                                                      std::string(defaultText), IniBufferSize,
                                                      std::string(fileName)));
}

} // namespace

std::string GetIniFileName()
{
    const std::string name = ProgramName() + ".ini";
    // The flags are looked at on each call, so a name fetched before the command line has set them
    // can differ from a later one.
    if (ProductionMode && !EngineerMode)
        return UserConfigFolder() + "/" + name;
    return ExecutableFolder() + "/" + name;
}

// Works through the text one byte at a time. With "," as separator and "-" as sign, "+1.5E-3"
// gives "1,5E-3": the plus is dropped, the point replaced and the rest kept. Empty text stays
// empty.
std::string NormaliseNumber(std::string_view text)
{
    const std::string& decimalSeparator = DecimalSeparator();
    const std::string& negativeSign = NegativeSign();
    std::string result;
    result.reserve(text.size() + 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const std::string_view one(&text[i], 1);
        // Tested first, so a locale sign or separator is kept at any position, not just where a
        // number would have it.
        if (one == decimalSeparator || one == negativeSign || IsAsciiLetterOrDigit(c)) {
            result.push_back(c);
        } else if (i == 0) {
            // A leading "+" only says the number is positive.
            if (c != '+')
                result += negativeSign;
        } else if ((c == '+' || c == '-') && (text[i - 1] == 'E' || text[i - 1] == 'e')) {
            // The exponent's own sign: "1E+20", "1E-5".
            if (c == '-')
                result += negativeSign;
            else
                result.push_back('+');
        } else {
            // Grouping marks end up here too: with "." as separator, "1,234" becomes "1.234", so
            // numbers in the file must be written without them.
            result += decimalSeparator;
        }
    }
    return result;
}

std::string ReadIni(std::string_view fileName, std::string_view section, std::string_view key,
                    std::string_view defaultText)
{
    return ReadRaw(fileName, section, key, defaultText);
}

// Without this overload a string literal would pick the bool one, because pointer to bool is a
// built-in conversion and ranks above the one to string_view. A null default counts as empty text.
std::string ReadIni(std::string_view fileName, std::string_view section, std::string_view key,
                    const char* defaultText)
{
    return ReadRaw(fileName, section, key, defaultText == nullptr ? "" : defaultText);
}

std::string ReadIni(std::string_view fileName, std::string_view section, std::string_view key,
                    bool defaultValue)
{
    return ReadRaw(fileName, section, key, defaultValue ? "True" : "False");
}

std::string ReadIni(std::string_view fileName, std::string_view section, std::string_view key,
                    double defaultValue)
{
    return ReadIniNumber(fileName, section, key, Convert::CStr(defaultValue));
}

// The default passes through the same rewriting as a stored value, so the caller gets one number
// form whether or not the key exists.
std::string ReadIniNumber(std::string_view fileName, std::string_view section,
                          std::string_view key, std::string_view defaultNumberText)
{
    return NormaliseNumber(ReadRaw(fileName, section, key, defaultNumberText));
}

// The ReadIni template sends integers here after widening them to 64 bits. Unsigned 64-bit types
// go to ReadIniNumber instead, as the cast could turn large values negative.
std::string ReadIniInteger(std::string_view fileName, std::string_view section,
                           std::string_view key, std::int64_t defaultValue)
{
    return ReadIniNumber(fileName, section, key, Convert::CStr(defaultValue));
}

// The other WriteIni forms turn their value into text and finish here, so each returns this call's
// result.
bool WriteIni(std::string_view fileName, std::string_view section, std::string_view key,
              std::string_view value)
{
    return Platform::WritePrivateProfileString(std::string(section), std::string(key),
                                               std::string(value), std::string(fileName));
}

bool WriteIni(std::string_view fileName, std::string_view section, std::string_view key,
              const char* value)
{
    // The explicit string_view is needed: a bare const char* would select this same overload and
    // recurse without end.
    return WriteIni(fileName, section, key, std::string_view(value == nullptr ? "" : value));
}

bool WriteIni(std::string_view fileName, std::string_view section, std::string_view key,
              bool value)
{
    // Same spelling as the boolean default in ReadIni, so a stored value and a default compare
    // alike.
    return WriteIni(fileName, section, key, std::string_view(value ? "True" : "False"));
}

bool WriteIni(std::string_view fileName, std::string_view section, std::string_view key,
              double value)
{
    return WriteIni(fileName, section, key, std::string_view(Convert::CStr(value)));
}

bool WriteIniInteger(std::string_view fileName, std::string_view section, std::string_view key,
                     std::int64_t value)
{
    return WriteIni(fileName, section, key, std::string_view(Convert::CStr(value)));
}

// The text is copied by its length, not up to the first NUL, because NULs may separate the key
// lines.
bool WriteIniSection(std::string_view fileName, std::string_view section, std::string_view text)
{
    return Platform::WritePrivateProfileSection(std::string(section), std::string(text),
                                                std::string(fileName));
}

} // namespace General
