// Number conversions with the program's rounding rules and text forms.
#include "foundation/convert.h"

#include "foundation/general.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace Convert {

namespace {

// The separators used for output: the locale's, or "." and "-" when it could not tell.
std::string OutputDecimalSeparator()
{
    const std::string& separator = General::DecimalSeparator();
    return separator.empty() ? std::string(".") : separator;
}

std::string OutputNegativeSign()
{
    const std::string& sign = General::NegativeSign();
    return sign.empty() ? std::string("-") : sign;
}

// A finite, positive value as `count` significant decimal digits d0 d1 ... with
// value ~ d0.d1d2... x 10^exponent (correctly rounded, locale independent).
struct Digits {
    std::string digits;
    int exponent = 0;
};

// Relies on to_chars in scientific form, which has one digit before the point and count - 1 after
// it, so the text splits at 'e' into digits and exponent. With count 15, 2.675 is written
// 2.67500000000000e+00 and gives digits "267500000000000" and exponent 0.
Digits SignificantDigits(double positiveValue, int count)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), positiveValue,
                                      std::chars_format::scientific, count - 1);
    const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    Digits out;
    const std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e && i < text.size(); ++i)
        if (text[i] >= '0' && text[i] <= '9')
            out.digits.push_back(text[i]);
    if (e != std::string_view::npos) {
        int exponent = 0;
        std::string_view exponentText = text.substr(e + 1);
        // from_chars accepts a leading '-' but not a '+', and to_chars writes "e+05" for
        // non-negative exponents, so the plus has to go before parsing.
        if (!exponentText.empty() && exponentText.front() == '+')
            exponentText.remove_prefix(1);
        std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
        out.exponent = exponent;
    }
    return out;
}

// Adds one to a string of decimal digits ("" counts as 0).
std::string IncrementDigits(std::string digits)
{
    // Walks from the last digit and carries while it meets nines. Testing i-- > 0 lets the
    // unsigned index reach 0 without wrapping inside the body.
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    // Reached when every digit was a nine or there were none: "99" becomes "100" and "" becomes
    // "1". The result can thus be one digit longer than the input.
    digits.insert(digits.begin(), '1');
    return digits;
}

// At least one digit stays, so a zero result is exactly "0"; FormatSection compares against that
// text to detect a value that rounded to zero.
std::string StripLeadingZeros(std::string digits)
{
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return "0";
    digits.erase(0, first);
    return digits;
}

// |value| x 10^decimals rounded to a whole number, as decimal digits without leading zeros.
// The value is taken as its 15 significant digits (so 2.675 counts as written); halves go away
// from zero or to the even neighbour.
std::string ScaledDigits(double absValue, int decimals, bool halvesToEven)
{
    if (!(absValue > 0.0))
        return "0";
    constexpr int Significant = 15;
    const Digits d = SignificantDigits(absValue, Significant);
    // How many leading digits lie at or above the last wanted decimal. For 2.675 with 2 decimals
    // the exponent is 0, so keep is 3: "267" stays, the next digit is '5' and the rest is zero.
    // Halves to even then rounds the odd 7 up, giving "268".
    const long long keep = static_cast<long long>(d.exponent) + decimals + 1;
    // The last wanted place is at or below the 15th digit, so nothing is rounded and the number is
    // only filled up with zeros.
    if (keep >= Significant)
        return d.digits + std::string(static_cast<std::size_t>(keep - Significant), '0');
    // The first digit lies at least two places below the last wanted one, so the value is under a
    // tenth of a unit and cannot round up. When keep is exactly 0 the first digit still decides:
    // 0.005 with 2 decimals gives "1" with halves away from zero.
    if (keep < 0)
        return "0";
    std::string kept = d.digits.substr(0, static_cast<std::size_t>(keep));
    const char roundDigit = d.digits[static_cast<std::size_t>(keep)];
    // Any nonzero digit after the 5 puts the value above the half, so it goes up in both modes.
    const bool restNonZero =
        d.digits.find_first_not_of('0', static_cast<std::size_t>(keep) + 1) != std::string::npos;
    bool up = false;
    if (roundDigit > '5') {
        up = true;
    } else if (roundDigit == '5') {
        if (!halvesToEven || restNonZero)
            up = true;
        else
            up = !kept.empty() && ((kept.back() - '0') % 2 == 1);
    }
    if (up)
        kept = IncrementDigits(kept);
    return kept.empty() ? std::string("0") : StripLeadingZeros(kept);
}

std::optional<double> ParseDecimal(const std::string& canonical)
{
    double value = 0.0;
    const auto result =
        std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
    // Both tests are needed: from_chars stops at the first character it cannot use and still
    // reports success, so an unread rest must be refused here.
    if (result.ec != std::errc() || result.ptr != canonical.data() + canonical.size())
        return std::nullopt;
    // from_chars also understands texts such as "inf" and "nan", which do not count as numbers
    // here.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int RadixDigit(char c, int radix)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // Letters up to f are recognised for both radixes and then cut off by the radix, so '8' or 'A'
    // ends an octal number.
    return (v >= 0 && v < radix) ? v : -1;
}

// Reads "&H..."/"&O..." digits from text at pos; returns the value as a 16-bit pattern when it
// fits 16 bits, as a 32-bit pattern when it fits 32 bits. `consumed` is set to the characters
// read after the prefix. std::nullopt when beyond 32 bits.
std::optional<double> ReadRadix(std::string_view text, int radix, std::size_t& consumed)
{
    std::uint64_t value = 0;
    consumed = 0;
    while (consumed < text.size()) {
        const int digit = RadixDigit(text[consumed], radix);
        if (digit < 0)
            break;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
        // Checked after each digit, which keeps the running value within 32 bits before the next
        // multiplication, so the 64-bit arithmetic cannot wrap however long the digit run is.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
        ++consumed;
    }
    // The width follows from the value and not from the number of digits typed: "&HFFFF" and
    // "&H0000FFFF" both give -1, while "&H10000" gives 65536. With no digits the value is 0 and
    // consumed is 0, which callers can test.
    if (value <= 0xFFFFull)
        return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
    return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

// The radix of a "&H"/"&O" prefix at the start of text, or 0.
int RadixPrefix(std::string_view text)
{
    if (text.size() < 2 || text[0] != '&')
        return 0;
    if (text[1] == 'H' || text[1] == 'h')
        return 16;
    if (text[1] == 'O' || text[1] == 'o')
        return 8;
    return 0;
}

// The exponent has a sign and at least two digits: 20 gives "E+20", -7 gives "E-07" and 308 gives
// "E+308".
std::string ExponentText(int exponent)
{
    std::string text = exponent < 0 ? "E-" : "E+";
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (digits.size() < 2)
        digits.insert(0, "0");
    return text + digits;
}

// The unsigned digits of a finite value as the program prints numbers: up to 15 significant digits
// (or as many as asked, 1..17), exponent form below 1E-5 and from 1E+15.
std::string PlainDigits(double absValue, const std::string& separator, bool leadingZero, int significant = 15)
{
    // Zero is "0" even when leadingZero is false, so Str prints " 0" and not a lone point.
    if (absValue == 0.0)
        return "0";
    Digits d = SignificantDigits(absValue, Clamp(significant, 1, 17));
    // 9.99999999999999999 rounds up to 10 at 15 digits: to_chars already handled the carry.
    const std::size_t last = d.digits.find_last_not_of('0');
    // Trailing zeros are dropped here and put back below only where the position of the point
    // needs them.
    d.digits.resize(last == std::string::npos ? 1 : last + 1);
    const int e = d.exponent;
    // The exponent is taken after rounding, so 999999999999999.9 at 15 digits has become 1E+15 and
    // uses exponent form. The limits stay the same for other digit counts: 123456 at 3 digits
    // prints "123000".
    if (e >= 15 || e < -5) {
        std::string text(1, d.digits[0]);
        if (d.digits.size() > 1)
            text += separator + d.digits.substr(1);
        return text + ExponentText(e);
    }
    if (e >= 0) {
        // An exponent of e means e + 1 digits before the point. 1200 has digits "12" and exponent
        // 3, so two zeros are appended; 123.45 has exponent 2 and splits into "123" and "45".
        const auto intCount = static_cast<std::size_t>(e) + 1;
        std::string digits = d.digits;
        if (digits.size() < intCount)
            digits.append(intCount - digits.size(), '0');
        std::string text = digits.substr(0, intCount);
        if (digits.size() > intCount)
            text += separator + digits.substr(intCount);
        return text;
    }
    std::string text = leadingZero ? "0" : "";
    text += separator;
    // The zeros between the point and the first digit: 0.05 has exponent -2 and needs one, 0.5 has
    // exponent -1 and needs none.
    text.append(static_cast<std::size_t>(-e - 1), '0');
    return text + d.digits;
}

// ---- number formats --------------------------------------------------------------------

struct FormatToken {
    // Zero, Hash and Point carry no text because their output depends on the number or the locale;
    // the other kinds carry the characters they show.
    enum class Kind { Literal, Zero, Hash, Point, Percent, Comma } kind;
    std::string text;
};

// Cuts at semicolons outside quotes and escapes, leaving the quotes and backslashes in place for
// Tokenize. The result has at least one section, possibly empty, and the views point into pattern,
// so they must not outlive its characters.
std::vector<std::string_view> SplitSections(std::string_view pattern)
{
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '\\') {
            // Steps over the escaped character, so "\;" does not split and an escaped quote does
            // not open a literal. Inside quotes a backslash is ordinary text, as it is in
            // Tokenize.
            ++i;
        } else if (!quoted && c == ';') {
            sections.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(pattern.substr(start));
    return sections;
}

std::vector<FormatToken> Tokenize(std::string_view section)
{
    using Kind = FormatToken::Kind;
    std::vector<FormatToken> tokens;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const char c = section[i];
        switch (c) {
        case '0': tokens.push_back({Kind::Zero, {}}); break;
        case '#': tokens.push_back({Kind::Hash, {}}); break;
        case '.': tokens.push_back({Kind::Point, {}}); break;
        case '%': tokens.push_back({Kind::Percent, "%"}); break;
        case ',': tokens.push_back({Kind::Comma, ","}); break;
        case '\\':
            // A backslash at the very end of a section has nothing to escape and shows nothing.
            if (i + 1 < section.size()) {
                tokens.push_back({Kind::Literal, std::string(1, section[i + 1])});
                ++i;
            }
            break;
        case '"': {
            const std::size_t end = section.find('"', i + 1);
            // A quote that is not closed takes the rest of the section as literal text.
            const std::size_t stop = end == std::string_view::npos ? section.size() : end;
            tokens.push_back({Kind::Literal, std::string(section.substr(i + 1, stop - i - 1))});
            // Leaves i on the closing quote; the loop's own increment then moves past it.
            i = stop;
            break;
        }
        default: tokens.push_back({Kind::Literal, std::string(1, c)}); break;
        }
    }
    return tokens;
}

bool IsPlaceholder(const FormatToken& token)
{
    return token.kind == FormatToken::Kind::Zero || token.kind == FormatToken::Kind::Hash;
}

// Works in two passes: the tokens first fix the grouping, the decimals and the minimum digits,
// then the rounded digits are laid over the placeholders. The value arrives without its sign, and
// negative asks for the sign to be added at the end.
std::string FormatSection(double absValue, std::string_view section, bool negative)
{
    using Kind = FormatToken::Kind;
    std::vector<FormatToken> tokens = Tokenize(section);

    // Without a point this stays at the token count, so the loops over the integer part cover
    // everything and those starting at point do nothing.
    std::size_t point = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind == Kind::Point) {
            point = i;
            break;
        }
    bool percent = false;
    for (const auto& token : tokens)
        percent = percent || token.kind == Kind::Percent;

    // A comma between integer digit placeholders asks for thousands grouping; it shows nothing
    // itself. Any other comma is text.
    bool grouping = false;
    for (std::size_t i = 0; i < point; ++i) {
        if (tokens[i].kind != Kind::Comma)
            continue;
        bool before = false;
        bool after = false;
        for (std::size_t j = 0; j < i; ++j)
            before = before || IsPlaceholder(tokens[j]);
        for (std::size_t j = i + 1; j < point; ++j)
            after = after || IsPlaceholder(tokens[j]);
        // The comma becomes an empty literal so that it prints nothing. In "#,##0" it has
        // placeholders on both sides and groups; in "0, " it has none after it and is printed.
        if (before && after) {
            grouping = true;
            tokens[i].kind = Kind::Literal;
            tokens[i].text.clear();
        } else {
            tokens[i].kind = Kind::Literal;
        }
    }
    for (std::size_t i = point; i < tokens.size(); ++i)
        if (tokens[i].kind == Kind::Comma)
            tokens[i].kind = Kind::Literal;

    int decimals = 0;
    for (std::size_t i = point; i < tokens.size(); ++i)
        if (IsPlaceholder(tokens[i]))
            ++decimals;
    std::size_t intPlaceholders = 0;
    std::size_t minDigits = 0;
    bool seenZero = false;
    for (std::size_t i = 0; i < point; ++i) {
        if (!IsPlaceholder(tokens[i]))
            continue;
        ++intPlaceholders;
        // Once a '0' has appeared, every later integer placeholder also forces a digit: "##0"
        // needs at least 1 digit, "0##" at least 3.
        seenZero = seenZero || tokens[i].kind == Kind::Zero;
        if (seenZero)
            ++minDigits;
    }

    // Scaling comes before rounding, so the decimals count in percent: 0.12345 with "0.0%" becomes
    // 12.345 and shows "12.3%".
    const double scaled = percent ? absValue * 100.0 : absValue;
    const std::string all = ScaledDigits(scaled, decimals, false);
    const bool isZero = all == "0";
    std::string fraction;
    std::string integer;
    const auto decimalCount = static_cast<std::size_t>(decimals);
    // The digits are a whole number scaled by the decimals, so the last decimalCount of them are
    // the fraction: "268" with 2 decimals splits into "2" and "68". A shorter run has no integer
    // part and is padded in front, "5" becoming "05".
    if (all.size() > decimalCount) {
        integer = all.substr(0, all.size() - decimalCount);
        fraction = all.substr(all.size() - decimalCount);
    } else {
        fraction = std::string(decimalCount - all.size(), '0') + all;
    }
    // A zero integer part is dropped so that "#" shows nothing for it; a '0' placeholder brings
    // the digit back through minDigits.
    if (integer == "0")
        integer.clear();
    if (integer.size() < minDigits)
        integer.insert(0, minDigits - integer.size(), '0');
    if (grouping && integer.size() > 3) {
        // The group separator must differ from the decimal one, so it turns into a point when the
        // locale uses a decimal comma.
        const std::string groupSeparator = OutputDecimalSeparator() == "," ? "." : ",";
        std::string grouped;
        for (std::size_t i = 0; i < integer.size(); ++i) {
            // A separator goes in wherever the digits still to come are a multiple of three, so
            // 1234567 becomes "1,234,567". Padding zeros are grouped too: 12 with "0,000" gives
            // "0,012".
            if (i > 0 && (integer.size() - i) % 3 == 0)
                grouped += groupSeparator;
            grouped.push_back(integer[i]);
        }
        integer = grouped;
        // The grouped digits fill the placeholders as one run.
        intPlaceholders = intPlaceholders > 0 ? 1 : 0;
    }

    // Trailing "#" decimals show no zeros.
    std::vector<bool> showFraction(decimalCount, true);
    {
        std::vector<Kind> kinds;
        for (std::size_t i = point; i < tokens.size(); ++i)
            if (IsPlaceholder(tokens[i]))
                kinds.push_back(tokens[i].kind);
        // Runs backwards and stops at the first decimal that must show, so only a trailing run is
        // hidden: 1.5 with "0.0##" gives "1.5". The point itself is still written, so 2 with
        // "0.###" gives "2.".
        for (std::size_t k = decimalCount; k-- > 0;) {
            if (kinds[k] == Kind::Hash && fraction[k] == '0')
                showFraction[k] = false;
            else
                break;
        }
    }

    std::string out;
    std::size_t placeholder = 0;
    const std::size_t n = integer.size();
    bool integerWritten = false;
    for (std::size_t i = 0; i < point; ++i) {
        const FormatToken& token = tokens[i];
        if (!IsPlaceholder(token)) {
            out += token.text;
            continue;
        }
        // Grouped digits no longer match placeholders one to one, so the whole run is written at
        // the first placeholder and the later ones add nothing.
        if (grouping) {
            if (!integerWritten)
                out += integer;
            integerWritten = true;
            continue;
        }
        // Digits beyond the number of placeholders go out at the first one, so a large number is
        // not cut: 1234 with "00" writes "12" here and then "3" and "4".
        if (placeholder == 0 && n > intPlaceholders)
            out += integer.substr(0, n - intPlaceholders);
        // Aligns digits and placeholders on the right. For 5 with "##0" the positions are -2, -1
        // and 0, so only the last placeholder prints. Literals between placeholders keep their
        // place: 1234 with "00-00" gives "12-34".
        const long long pos = static_cast<long long>(n) - static_cast<long long>(intPlaceholders) +
                              static_cast<long long>(placeholder);
        if (pos >= 0)
            out.push_back(integer[static_cast<std::size_t>(pos)]);
        ++placeholder;
        integerWritten = true;
    }
    // A pattern such as ".00" has no integer placeholder, yet the integer digits must not be lost:
    // 12.5 gives "12.50".
    if (!integerWritten)
        out += integer;
    std::size_t fractionIndex = 0;
    for (std::size_t i = point; i < tokens.size(); ++i) {
        const FormatToken& token = tokens[i];
        if (token.kind == Kind::Point && i == point) {
            out += OutputDecimalSeparator();
        } else if (IsPlaceholder(token)) {
            if (showFraction[fractionIndex])
                out.push_back(fraction[fractionIndex]);
            // Advances for hidden decimals too, so that the index stays in step with the
            // placeholders.
            ++fractionIndex;
        } else if (token.kind == Kind::Point) {
            // A second point is text.
            out.push_back('.');
        } else {
            out += token.text;
        }
    }
    // The sign goes before everything, leading literals included: -5 with "$0" gives "-$5".
    if (negative && !isZero)
        out.insert(0, OutputNegativeSign());
    return out;
}

} // namespace

double RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    // The distance to the whole number below decides, for negative values too: -2.5 has floor -3
    // and distance 0.5, and since -3 is odd the result is -2. fmod keeps the sign of its argument,
    // so comparing it with zero tests evenness on both sides of zero.
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5)
        return floor;
    if (diff > 0.5)
        return floor + 1.0;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

double RoundHalfAway(double value)
{
    if (!std::isfinite(value))
        return value;
    return std::round(value);
}

double RoundDecimals(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0.0)
        return value;
    if (decimals < 0)
        decimals = 0;
    if (decimals > 300)
        return value;
    const std::string digits = ScaledDigits(std::fabs(value), decimals, true);
    // The rounded digits are read back with a decimal exponent, "268e-2" for 2.68, which gives the
    // double nearest to the decimal result without the extra error of multiplying by a power of
    // ten.
    const auto parsed = ParseDecimal(digits + "e-" + std::to_string(decimals));
    if (!parsed)
        return value;
    return value < 0 ? -*parsed : *parsed;
}

double RoundSignificant(double value, int digits)
{
    if (!std::isfinite(value) || value == 0.0)
        return value;
    digits = Clamp(digits, 1, 17);
    std::array<char, 64> buffer{};
    // Rounds the exact binary value, without the 15-digit reading that RoundDecimals uses. 2.675
    // is stored slightly below that decimal, so 3 digits give 2.67 here while RoundDecimals with 2
    // decimals gives 2.68.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::scientific, digits - 1);
    // Starting from value matters when rounding up leaves the range of a double: from_chars then
    // fails without storing a result, and the input is returned.
    double rounded = value;
    std::from_chars(buffer.data(), result.ptr, rounded);
    return rounded;
}

double Fix(double value)
{
    return std::trunc(value);
}

double Int(double value)
{
    // Differs from Fix only for negative values with a fraction: -2.5 gives -3 here and -2 there.
    return std::floor(value);
}

std::optional<std::int16_t> CInt(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = RoundHalfEven(value);
    // The range is tested after rounding and before the cast, whose result is undefined outside
    // the type. 32767.4 fits as 32767, 32767.5 becomes 32768 and fails, and -32768.5 goes to the
    // even -32768 and fits.
    if (r < -32768.0 || r > 32767.0)
        return std::nullopt;
    return static_cast<std::int16_t>(r);
}

std::optional<std::int32_t> CLng(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = RoundHalfEven(value);
    if (r < -2147483648.0 || r > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int32_t>(r);
}

std::optional<std::int64_t> CLngLng(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = RoundHalfEven(value);
    // The upper test is >= because the largest 64-bit integer has no exact double; the nearest one
    // is 2^63, already one too large. The lower limit is exact and is accepted.
    if (r < -9223372036854775808.0 || r >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(r);
}

std::optional<std::uint32_t> ToUInt32(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = RoundHalfEven(value);
    // Small negative values can still pass, since the test sees the rounded value: -0.5 rounds to
    // 0, while -0.6 rounds to -1 and fails.
    if (r < 0.0 || r > 4294967295.0)
        return std::nullopt;
    return static_cast<std::uint32_t>(r);
}

namespace {

// The nearest single to a finite value, or nothing when the value rounds beyond the largest
// single. Values between the largest single and the midpoint to the next power of two round
// down to the largest single (as every finite single's neighbourhood does), so a text written
// with just enough digits for the largest single reads back as that single.
std::optional<float> NearestSingle(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    constexpr double largest = static_cast<double>(std::numeric_limits<float>::max());
    // Half a unit in the last place above the largest single: from there on the nearest is
    // infinity (the largest single's last digit is odd, so the midpoint itself rounds up).
    constexpr double limit = largest + 0x1p103;
    const double magnitude = std::fabs(value);
    if (magnitude >= limit)
        return std::nullopt;
    // Returned explicitly because C++ does not define the cast for a double beyond the range of
    // float.
    if (magnitude > largest)
        return value < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

} // namespace

float ToSingle(double value)
{
    // NearestSingle gives nothing for NaN as well as for values too large, so NaN is picked out
    // first; what is left after it has a sign that chooses the infinity.
    if (std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    if (const auto single = NearestSingle(value))
        return *single;
    return value < 0 ? -std::numeric_limits<float>::infinity()
                     : std::numeric_limits<float>::infinity();
}

std::optional<float> CSng(double value)
{
    return NearestSingle(value);
}

double Val(std::string_view text)
{
    // Blanks go before any parsing, so "1 2 3" reads as 123. A carriage return is kept and
    // therefore ends the number.
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n')
            s.push_back(c);

    // The prefix is looked for before the sign, so "-&H10" is not read as hexadecimal and gives 0.
    // Characters after the radix digits are ignored.
    if (const int radix = RadixPrefix(s)) {
        std::size_t consumed = 0;
        const auto value = ReadRadix(std::string_view(s).substr(2), radix, consumed);
        return value.value_or(0.0);
    }

    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    std::string canonical;
    std::size_t digitCount = 0;
    while (i < s.size() && IsDigit(s[i])) {
        canonical.push_back(s[i++]);
        ++digitCount;
    }
    if (i < s.size() && s[i] == '.') {
        canonical.push_back('.');
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            canonical.push_back(s[i++]);
            ++digitCount;
        }
    }
    if (digitCount == 0)
        return 0.0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        // The exponent is read ahead with its own index and joined on only when it has digits. "5
        // dBm" has a 'd' after the 5 but no digits behind it, so the value is still 5.
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            if (s[j] == '-')
                exponent.push_back('-');
            ++j;
        }
        const std::size_t digitsStart = j;
        while (j < s.size() && IsDigit(s[j]))
            exponent.push_back(s[j++]);
        if (j > digitsStart)
            canonical += exponent;
    }
    if (canonical.front() == '.')
        canonical.insert(0, "0");
    const auto value = ParseDecimal(canonical);
    if (!value)
        return 0.0;
    return negative ? -*value : *value;
}

std::optional<double> ParseNumber(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;

    const std::string& negativeSign = General::NegativeSign();
    const std::string& separator = General::DecimalSeparator();
    bool negative = false;
    // The locale's sign is tried first because it may be longer than one character. Blanks after
    // the sign are not skipped, so "- 5" is refused.
    if (!negativeSign.empty() && text.starts_with(negativeSign)) {
        negative = true;
        text.remove_prefix(negativeSign.size());
    } else if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    // The sign has already been taken, so "-&H10" gives -16, unlike in Val. The pattern is read as
    // signed first and negated afterwards, which makes "-&HFFFF" equal to 1.
    if (const int radix = RadixPrefix(text)) {
        std::size_t consumed = 0;
        const auto value = ReadRadix(text.substr(2), radix, consumed);
        // At least one digit is required and nothing may follow, so "&H" alone and "&HFG" are both
        // refused.
        if (!value || consumed == 0 || consumed != text.size() - 2)
            return std::nullopt;
        return negative ? -*value : *value;
    }

    std::string canonical;
    std::size_t i = 0;
    std::size_t digitCount = 0;
    while (i < text.size() && IsDigit(text[i])) {
        canonical.push_back(text[i++]);
        ++digitCount;
    }
    // The locale's separator is replaced by the point that ParseDecimal needs. No group separators
    // are skipped, and with a decimal comma "1.5" fails because ".5" is left over.
    if (!separator.empty() && text.substr(i).starts_with(separator)) {
        canonical.push_back('.');
        i += separator.size();
        while (i < text.size() && IsDigit(text[i])) {
            canonical.push_back(text[i++]);
            ++digitCount;
        }
    }
    if (digitCount == 0)
        return std::nullopt;
    if (i < text.size() &&
        (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        ++i;
        canonical.push_back('e');
        if (!negativeSign.empty() && text.substr(i).starts_with(negativeSign)) {
            canonical.push_back('-');
            i += negativeSign.size();
        } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            if (text[i] == '-')
                canonical.push_back('-');
            ++i;
        }
        const std::size_t digitsStart = i;
        while (i < text.size() && IsDigit(text[i]))
            canonical.push_back(text[i++]);
        // An exponent letter without digits makes the whole text invalid, where Val would drop it:
        // "12E" gives no number here and 12 there.
        if (i == digitsStart)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    if (canonical.front() == '.')
        canonical.insert(0, "0");
    const auto value = ParseDecimal(canonical);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

std::optional<std::int16_t> ParseInt16(std::string_view text)
{
    const auto value = ParseNumber(text);
    if (!value)
        return std::nullopt;
    // The text goes through a double first, so "2.5" is accepted and gives 2, and "1E3" gives
    // 1000.
    return CInt(*value);
}

std::optional<std::int32_t> ParseInt32(std::string_view text)
{
    const auto value = ParseNumber(text);
    if (!value)
        return std::nullopt;
    return CLng(*value);
}

std::string FormatNumber(double value, std::string_view pattern)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? OutputNegativeSign() + "Inf" : std::string("Inf");
    if (pattern.empty())
        return CStr(value);
    const std::vector<std::string_view> sections = SplitSections(pattern);
    const double absValue = std::fabs(value);
    // An empty or absent section falls back to the first one. The choice uses the value before
    // rounding, so -0.001 with "0.0;(0.0)" still takes the negative section and shows "(0.0)".
    if (value == 0.0 && sections.size() >= 3 && !sections[2].empty())
        return FormatSection(0.0, sections[2], false);
    // No sign is added here, because a negative section supplies its own marking: -5 with "0;(0)"
    // gives "(5)".
    if (value < 0.0 && sections.size() >= 2 && !sections[1].empty())
        return FormatSection(absValue, sections[1], false);
    return FormatSection(absValue, sections[0], value < 0.0);
}

std::string CStr(double value)
{
    return CStr(value, 15);
}

std::string CStr(double value, int significantDigits)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? OutputNegativeSign() + "Inf" : std::string("Inf");
    std::string digits = PlainDigits(std::fabs(value), OutputDecimalSeparator(), true, significantDigits);
    if (value < 0.0 && digits != "0")
        return OutputNegativeSign() + digits;
    return digits;
}

std::string CStr(std::int64_t value)
{
    if (value < 0) {
        // The magnitude of the most negative value does not fit; print its digits directly.
        std::string digits = std::to_string(value);
        // Removes the '-' that to_string wrote, so that the locale's sign can take its place.
        return OutputNegativeSign() + digits.substr(1);
    }
    return std::to_string(value);
}

std::string Str(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Inf" : " Inf";
    // Uses a fixed point and no leading zero whatever the locale, so Val can read the text back:
    // -0.5 gives "-.5".
    const std::string digits = PlainDigits(std::fabs(value), ".", false);
    if (value < 0.0 && digits != "0")
        return "-" + digits;
    return " " + digits;
}

std::string Str(std::int64_t value)
{
    // to_string already writes '-' for negatives, so only the other values need the leading blank.
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

} // namespace Convert
