// Number conversions shared by the whole program, with the rounding and the text forms the
// program has always used:
//  - storing a floating-point value into an integer rounds to the nearest whole number with
//    halves going to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2) and fails when the
//    result does not fit;
//  - number formats ("0", "00", "0.000000", "##0 dBm", "0.000 %") round halves away from
//    zero on the decimal value and use the locale's decimal separator;
//  - reading text: Val (the number at the start of a text, always "." as separator) and
//    ParseNumber (a whole text as a number in the locale's form).
// Nothing here throws; a conversion that cannot be done gives std::nullopt.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Convert {

// ---------------------------------------------------------------------------------------
// Rounding and checked integer stores
// ---------------------------------------------------------------------------------------

// The nearest whole number, halves to the even neighbour (NaN and infinities unchanged).
double RoundHalfEven(double value);
// The nearest whole number, halves away from zero (NaN and infinities unchanged).
double RoundHalfAway(double value);
// Rounds to the given number of decimals, halves to even on the decimal value
// (RoundDecimals(2.675, 2) == 2.68 since 2.675 is read as written to 15 digits).
double RoundDecimals(double value, int decimals);
// The value rounded to the given number of significant digits (1 .. 17); 0, NaN and
// infinities unchanged.
double RoundSignificant(double value, int digits);

// Truncation toward zero (Fix), and rounding down (Int).
double Fix(double value);
double Int(double value);

// A floating-point value into a 16- or 32-bit integer: halves to even; std::nullopt for NaN,
// infinities and results outside the type's range.
std::optional<std::int16_t> CInt(double value);
std::optional<std::int32_t> CLng(double value);
// The same into a signed 64-bit integer (|value| < 2^63).
std::optional<std::int64_t> CLngLng(double value);
// An unsigned 32-bit value carried in a double (0 .. 4294967295), halves to even.
std::optional<std::uint32_t> ToUInt32(double value);

// The nearest single-precision value (for values the program keeps in single precision);
// a value whose nearest single would lie beyond the largest one gives an infinity.
float ToSingle(double value);
// The same, std::nullopt when the nearest single lies beyond the largest one (or for NaN and
// infinities). A value a little above the largest single still rounds to it, so every text
// that a single's shortest exact form gives reads back as that single.
std::optional<float> CSng(double value);

// Checked integer stores: std::nullopt when the value does not fit.
template <std::integral T>
std::optional<std::int16_t> ToInt16(T value)
{
    if (!std::in_range<std::int16_t>(value))
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}
template <std::integral T>
std::optional<std::int32_t> ToInt32(T value)
{
    if (!std::in_range<std::int32_t>(value))
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}
template <std::integral T>
std::optional<std::uint8_t> ToByte(T value)
{
    if (!std::in_range<std::uint8_t>(value))
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}
// Floating-point arguments must go through CInt/CLng (they round); refuse them here.
std::optional<std::int16_t> ToInt16(double) = delete;
std::optional<std::int32_t> ToInt32(double) = delete;
std::optional<std::uint8_t> ToByte(double) = delete;

// The value limited to lo .. hi.
template <typename T>
constexpr T Clamp(T value, T lo, T hi)
{
    return value < lo ? lo : (hi < value ? hi : value);
}

// ---------------------------------------------------------------------------------------
// Text to number
// ---------------------------------------------------------------------------------------

// The number at the start of a text: blanks, tabs and line feeds are ignored anywhere; an
// optional sign, digits, one ".", an exponent (E or D, with optional sign); "&H" hex and "&O"
// octal (up to 4 digits read as a 16-bit pattern, up to 8 as a 32-bit pattern, so "&HFFFF" is
// -1). Reading stops at the first character that cannot continue the number; no number, or
// one beyond the range of a double, gives 0. The separator is always ".".
double Val(std::string_view text);

// The whole text as a number in the locale's form (General::DecimalSeparator and
// General::NegativeSign, "-" and "+" also accepted as signs): surrounding blanks allowed,
// digits with at most one separator, an optional exponent, or "&H"/"&O" radix forms.
// std::nullopt for the empty text, anything else left over, or a value beyond a double.
std::optional<double> ParseNumber(std::string_view text);
// The same, rounded (halves to even) into a 16- or 32-bit integer; std::nullopt when not a
// number or out of range.
std::optional<std::int16_t> ParseInt16(std::string_view text);
std::optional<std::int32_t> ParseInt32(std::string_view text);

// ---------------------------------------------------------------------------------------
// Number to text
// ---------------------------------------------------------------------------------------

// A number by a format pattern: "0" digit or zero, "#" digit or nothing, "." the locale's
// decimal separator, "," between digit placeholders groups thousands, "%" multiplies by 100
// and shows "%", "\x" and "..." literal, any other character literal ("##0 dBm", "+000").
// Up to three sections separated by ";" (positive;negative;zero); with one section a
// negative value gets the negative sign in front. Halves are rounded away from zero on the
// value's decimal digits (to 15 significant digits); a value that rounds to zero shows
// without a sign. An empty pattern gives CStr(value).
std::string FormatNumber(double value, std::string_view pattern);

// A number as the program writes it into settings and labels (CStr): up to 15 significant
// digits, no trailing zeros, the locale's decimal separator and negative sign; exponent form
// ("1E+20", "1.5E-07") below 1E-5 or from 1E+15 on.
std::string CStr(double value);
// The same form with up to significantDigits (1..17) significant digits.
std::string CStr(double value, int significantDigits);
// A whole number in decimal with the locale's negative sign.
std::string CStr(std::int64_t value);
inline std::string CStr(std::int32_t value) { return CStr(static_cast<std::int64_t>(value)); }
inline std::string CStr(std::int16_t value) { return CStr(static_cast<std::int64_t>(value)); }

// A number as Str prints it: "." as separator, "-" for negatives, a leading blank for
// non-negative values, no zero before the point (0.5 gives " .5").
std::string Str(double value);
std::string Str(std::int64_t value);
inline std::string Str(std::int32_t value) { return Str(static_cast<std::int64_t>(value)); }
inline std::string Str(std::int16_t value) { return Str(static_cast<std::int64_t>(value)); }

} // namespace Convert
