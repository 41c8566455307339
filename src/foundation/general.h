// The shared routines of the program: start-up tables, CRC-32, settings-file access,
// byte buffers and hex text, lists, paths, unit-address letters, IPv4 text and the timed wait.
//
// Text is bytes: std::string holds one char per byte (0..255). Unsigned 32-bit values
// (CRC registers, serial numbers, unit and IP addresses) are std::uint32_t.
// Index arguments are signed: an index outside a buffer or array is never read or written;
// the routine skips that element and goes on, and the returned "next index" still advances.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace General {

// A buffer of byte values; 16- and 32-bit fields inside it are big-endian.
using ByteBuffer = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------
// Start-up and shared tables
// ---------------------------------------------------------------------------------------

// Entry n holds 2 to the power n (1 .. 32768).
inline constexpr std::array<std::int32_t, 16> Pow2L = {
    1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};

// Entry n holds 2 to the power 7 - n (128 down to 1).
inline constexpr std::array<std::int16_t, 8> BitI = {128, 64, 32, 16, 8, 4, 2, 1};

// The reflected CRC-32 polynomial of IEEE 802.3 / zip.
inline constexpr std::uint32_t Crc32Polynomial = 0xEDB88320u;

using Crc32TableType = std::array<std::uint32_t, 256>;

// The table of a reflected CRC-32 for the given polynomial: entry n is n shifted right
// eight times, exclusive-or'ed with the polynomial whenever a 1 bit is shifted out.
constexpr Crc32TableType BuildCrc32Table(std::uint32_t polynomial)
{
    Crc32TableType table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t reg = n;
        for (int bit = 0; bit < 8; ++bit) {
            const bool low = (reg & 1u) != 0;
            reg >>= 1;
            if (low)
                reg ^= polynomial;
        }
        table[n] = reg;
    }
    return table;
}

// The CRC-32 table used by Crc32Block (constant data, ready before anything runs).
inline constexpr Crc32TableType Crc32Table = BuildCrc32Table(Crc32Polynomial);

// Locale information codes.
inline constexpr std::int32_t LocaleItemDecimalSeparator = 14;
inline constexpr std::int32_t LocaleItemNegativeSign = 81;
// The identifier that names the program's own locale (the only one it knows) in
// GetLocaleString; any other identifier is unknown.
inline constexpr std::int32_t ProgramLocaleId = 0x0400;

// The value of a locale information item for the program's locale; "" when unknown.
std::string GetLocaleItem(std::int32_t item);
// The same for the given locale identifier; "" for an identifier other than ProgramLocaleId
// or an item that is not known.
std::string GetLocaleString(std::int32_t localeId, std::int32_t item);

// The start-up work that needs no window: reads DecimalSeparator and NegativeSign from the
// locale. (The bit and CRC tables above are constant data.) Run once, before any window.
void InitFoundation();

// The locale's decimal separator and negative sign as read by InitFoundation ("" when the
// locale could not tell). Before InitFoundation they hold "." and "-".
const std::string& DecimalSeparator();
const std::string& NegativeSign();

// Replaces the two locale strings (tests; the program reads them once at start-up).
void SetLocaleSeparators(std::string decimalSeparator, std::string negativeSign);

// Sets the two locale strings for the lifetime of the object and restores them after (tests).
class ScopedLocaleSeparators {
public:
    ScopedLocaleSeparators(std::string decimalSeparator, std::string negativeSign);
    ~ScopedLocaleSeparators();
    ScopedLocaleSeparators(const ScopedLocaleSeparators&) = delete;
    ScopedLocaleSeparators& operator=(const ScopedLocaleSeparators&) = delete;

private:
    std::string savedDecimal_;
    std::string savedNegative_;
};

// ---------------------------------------------------------------------------------------
// CRC-32
// ---------------------------------------------------------------------------------------

// Bitwise exclusive-or of two 32-bit values.
std::uint32_t Xor32(std::uint32_t a, std::uint32_t b);

// CRC-32 over count elements of data starting at firstIndex, register starting at
// startRegister. Unless startRegister is 0xFFFFFFFF the final register is complemented.
// The result is the register with its four bytes reversed, so that PutDword (big-endian)
// lays the register down least significant byte first.
// Elements outside the buffer (a negative index, or past its end) are not read and do not
// advance the register: the sum covers only the part of the range inside the buffer.
// A count of 0 or less reads nothing.
std::uint32_t Crc32Block(const ByteBuffer& data, std::int32_t count, std::uint32_t startRegister,
                         std::int32_t firstIndex);

// ---------------------------------------------------------------------------------------
// Settings file and locale-safe numbers
// ---------------------------------------------------------------------------------------

// The folder of the running executable (no trailing "/"), the executable's file name without
// its extension, and the user's configuration folder (production mode's settings place).
// File-system names are returned as the file system's bytes.
std::string ExecutableFolder();
std::string ProgramName();
std::string UserConfigFolder();

// The full name of the program's settings file: <executable's folder>/<program name>.ini,
// or, in production mode (ProductionMode set, EngineerMode clear), the same name in the
// user's configuration folder. Never a bare name.
std::string GetIniFileName();

// Rewrites a number read from a file into the locale's form: digits, ASCII letters and the
// locale's separator and negative sign stay; any other character becomes the negative sign
// in the first position and the decimal separator elsewhere. A leading "+" is dropped, and a
// sign right after an exponent letter (E/e) keeps its meaning ("-" becomes the negative
// sign, "+" stays "+").
std::string NormaliseNumber(std::string_view text);

// Reads a value (at most 1023 characters) from an INI file; a missing file, section or key
// gives the default's text. A text or boolean default returns the text as read; a numeric
// default passes it through NormaliseNumber.
std::string ReadIni(std::string_view fileName, std::string_view section, std::string_view key,
                    std::string_view defaultText);
std::string ReadIni(std::string_view fileName, std::string_view section, std::string_view key,
                    const char* defaultText);
std::string ReadIni(std::string_view fileName, std::string_view section, std::string_view key,
                    bool defaultValue);
std::string ReadIni(std::string_view fileName, std::string_view section, std::string_view key,
                    double defaultValue);
// A numeric read whose default is already text ("0", "12.5"): the value comes back through
// NormaliseNumber.
std::string ReadIniNumber(std::string_view fileName, std::string_view section,
                          std::string_view key, std::string_view defaultNumberText);
std::string ReadIniInteger(std::string_view fileName, std::string_view section,
                           std::string_view key, std::int64_t defaultValue);
template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
std::string ReadIni(std::string_view fileName, std::string_view section, std::string_view key,
                    T defaultValue)
{
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
        return ReadIniNumber(fileName, section, key, std::to_string(defaultValue));
    } else {
        return ReadIniInteger(fileName, section, key, static_cast<std::int64_t>(defaultValue));
    }
}

// Writes key=value (an empty value leaves "key=", never deletes the key). Numbers are
// written in the locale's form (DecimalSeparator, NegativeSign); booleans as "True"/"False".
// Returns false when the file could not be written.
bool WriteIni(std::string_view fileName, std::string_view section, std::string_view key,
              std::string_view value);
bool WriteIni(std::string_view fileName, std::string_view section, std::string_view key,
              const char* value);
bool WriteIni(std::string_view fileName, std::string_view section, std::string_view key,
              bool value);
bool WriteIni(std::string_view fileName, std::string_view section, std::string_view key,
              double value);
bool WriteIniInteger(std::string_view fileName, std::string_view section, std::string_view key,
                     std::int64_t value);
template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
bool WriteIni(std::string_view fileName, std::string_view section, std::string_view key,
              T value)
{
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
        // Values beyond int64 do not occur in settings; write them digit for digit.
        return WriteIni(fileName, section, key, std::string_view(std::to_string(value)));
    } else {
        return WriteIniInteger(fileName, section, key, static_cast<std::int64_t>(value));
    }
}

// Replaces the whole content of a section with the key lines of text
// (lines separated by NUL, CR LF or LF). Returns false when the file could not be written.
bool WriteIniSection(std::string_view fileName, std::string_view section, std::string_view text);

// ---------------------------------------------------------------------------------------
// Byte buffers and byte order (big-endian fields)
// ---------------------------------------------------------------------------------------

// Stores the value's 16-bit pattern (-32768 .. 65535; -1 gives FF FF) at index, index + 1.
// Returns index + 2.
std::int32_t PutWord(ByteBuffer& buffer, std::int32_t value, std::int32_t index);
// e0 * 256 + e1 (0 .. 65535); an element outside the buffer counts as 0.
std::int32_t GetWord(const ByteBuffer& buffer, std::int32_t index);
// Stores the four bytes of value, most significant first. Returns index + 4.
std::int32_t PutDword(ByteBuffer& buffer, std::uint32_t value, std::int32_t index);
// The 32-bit big-endian value at index; an element outside the buffer counts as 0.
std::uint32_t GetDword(const ByteBuffer& buffer, std::int32_t index);
// The low 16 bits with their two bytes exchanged (0 .. 65535): 0x1357 gives 0x5713.
std::int32_t SwapBytes16(std::int32_t value);
// The four bytes in reverse order: 0x12345678 gives 0x78563412.
std::uint32_t ByteSwap32(std::uint32_t value);

// Each character's byte into consecutive elements from firstIndex; returns the text's length.
std::int32_t StringToBytes(ByteBuffer& buffer, std::string_view text, std::int32_t firstIndex);
// Elements 0 .. count - 1 as two hex digits each, no separator ("" for count <= 0); stops at
// the end of the buffer.
std::string BytesToHex(const ByteBuffer& buffer, std::int32_t count);
// Each character as two hex digits and a space: "AB" gives "41 42 ".
std::string StringToHexText(std::string_view text);
// Reads free-form hex text ("01 02 A0", "01,02,a0", "0102A0") into the buffer from
// firstIndex; a lone digit before a space/comma or at the end is a byte of its own; other
// characters are skipped. Returns firstIndex + the number of bytes read.
std::int32_t HexTextToBytes(ByteBuffer& buffer, std::string_view text, std::int32_t firstIndex);

// Upper-case hex digits, most significant first. Hex2, Hex4 and Hex6 take each digit as the
// value divided by 16^k (truncating toward zero), low 4 bits: 10 gives "0A", 4660 "1234";
// a negative value keeps that rule (Hex2(-1) is "0F", Hex2(-17) is "FF").
// Hex8 gives the 32-bit value's eight digits (0xFFFFFFFF is "FFFFFFFF").
std::string Hex2(std::int32_t value);
std::string Hex4(std::int32_t value);
std::string Hex6(std::int32_t value);
std::string Hex8(std::uint32_t value);

// Readers: upper-case the text, never fail; a character that is no hex digit counts as 0.
// The first character's value (0 .. 15).
std::int16_t HexDigitValue(std::string_view text);
// The first 2 characters, padded on the left with "0" to 2 (0 .. 255).
std::int16_t Hex2ToByte(std::string_view text);
// The first 4 characters, padded on the left to 4 (0 .. 65535).
std::int32_t Hex4ToWord(std::string_view text);
// The first 8 characters, padded on the left to 8.
std::uint32_t Hex8ToDword(std::string_view text);

// ---------------------------------------------------------------------------------------
// Delimited lists
// ---------------------------------------------------------------------------------------
// The split routines store one element per field from firstIndex on and return firstIndex +
// the number of fields taken; fields past the end of the array are dropped. A field that does
// not convert leaves its element as it was (its index still counts). The text without any
// delimiter is one field; the empty text stores nothing. An empty delimiter never matches.

// Fields read as hex bytes (Hex2ToByte: "0A" and "A" give 10, "" gives 0).
std::int32_t SplitHexBytes(std::span<std::int16_t> array, std::string_view text,
                           std::int32_t firstIndex, std::string_view delimiter);
// Fields read as 16-bit integers (locale number, rounded halves to even).
std::int32_t SplitToIntegers(std::span<std::int16_t> array, std::string_view text,
                             std::int32_t firstIndex, std::string_view delimiter);
// Fields read as numbers (locale number).
std::int32_t SplitToNumbers(std::span<double> array, std::string_view text,
                            std::int32_t firstIndex, std::string_view delimiter);

// The elements firstIndex .. firstIndex + count - 1 (never past the array's end) joined with
// the delimiter; "" for count <= 0.
std::string JoinHexBytes(std::span<const std::int16_t> array, std::int32_t count,
                         std::int32_t firstIndex, std::string_view delimiter);
std::string JoinIntegers(std::span<const std::int16_t> array, std::int32_t count,
                         std::int32_t firstIndex, std::string_view delimiter);
// Each number rounded to a whole number (format "0").
std::string JoinNumbers(std::span<const double> array, std::int32_t count,
                        std::int32_t firstIndex, std::string_view delimiter);

// ---------------------------------------------------------------------------------------
// Text and paths ("/" and "\" both separate folders)
// ---------------------------------------------------------------------------------------

// The text before the last separator; a name without one gives the executable's folder.
std::string GetPathPart(std::string_view path);
// The text after the last separator (the whole text without one).
std::string GetFileNamePart(std::string_view path);
// The file name part cut after its first "." with newExtension appended ("unit" + "txt"
// gives "unittxt"); the folder is dropped.
std::string ChangeExtension(std::string_view path, std::string_view newExtension);
// The text before the first "|".
std::string StripAfterBar(std::string_view text);
// Leading and trailing spaces removed, then one trailing NUL.
std::string TrimTrailingNul(std::string_view text);
// NULs removed; every line end (CR, LF, CR LF, LF CR pairs counting as two) becomes CR LF.
std::string NormalizeLineEnds(std::string_view text);
// The text without CR, LF and NUL: a one-line value that a settings-style file can hold.
// Texts taken in from a file or a modem go through it before they are kept for saving.
std::string StorableText(std::string_view text);

// Tests on the first character (false for the empty text).
bool IsPrintableChar(std::string_view text); // codes 32 .. 126, CR and LF
bool IsLowerChar(std::string_view text);     // a .. z
bool IsUpperChar(std::string_view text);     // A .. Z
bool IsDigitChar(std::string_view text);     // 0 .. 9
bool IsHexDigit(std::string_view text);      // 0 .. 9, A .. F, a .. f

// ---------------------------------------------------------------------------------------
// Unit addresses and IPv4 addresses
// ---------------------------------------------------------------------------------------

// The letter form of a unit address: each hex digit without leading zeros as a letter
// (0 "P", 1 .. 15 "A" .. "O"); 0 gives "P", a negative address "".
std::string UnitIdToLetters(std::int64_t unitId);
// Back from letters: the low 4 bits of each of the first eight characters as hex digits.
std::uint32_t LettersToUnitId(std::string_view letters);

// Dotted decimal text of the address's last `parts` bytes (1 .. 4), most significant first.
// With zeroPad each part has three digits ("010.000.000.001").
std::string FormatIpAddress(std::uint32_t address, std::int16_t parts, bool zeroPad);
// Reads dotted text into the last `parts` bytes (1 .. 4); missing fields stay 0, each
// field's leading number is rounded and its low 8 bits kept.
std::uint32_t ParseIpAddress(std::string_view text, std::int16_t parts);

// ---------------------------------------------------------------------------------------
// Timed wait
// ---------------------------------------------------------------------------------------

// Waits the given seconds by the clock (platform/clock.h), across midnight as well, to the
// precision of the clock; with yieldEvents set, pending events run while it waits. The thread
// rests between its looks at the clock (Platform::Rest) rather than spinning.
void Delay(float seconds, bool yieldEvents);

} // namespace General
