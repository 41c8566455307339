// Lists kept in one text, paths, unit-address letters, IPv4 text, line ends, character tests
// and the timed wait.
#include "foundation/convert.h"
#include "foundation/general.h"

#include "platform/clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace General {

namespace {

// The index is signed and 64 bits wide, so a negative one fails the first test instead of turning
// into a huge unsigned number.
template <typename T>
bool InRange(std::span<T> array, std::int64_t index)
{
    return index >= 0 && index < static_cast<std::int64_t>(array.size());
}

// Only the upper end is clamped: callers start from a 32-bit index and count up, so the value
// cannot fall below the 32-bit range.
std::int32_t ToIndex(std::int64_t value)
{
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// The walk shared by the split routines: `store(index, field)` is called for each field whose
// index lies inside the array.
template <typename T, typename Store>
std::int32_t SplitWalk(std::span<T> array, std::string_view text, std::int32_t firstIndex,
                       std::string_view delimiter, Store store)
{
    // Empty text counts as no field at all, not as one empty field, so no element is touched and
    // the index comes back unchanged.
    if (text.empty())
        return firstIndex;
    std::int64_t index = firstIndex;
    // The index moves on even for a field that has no element. With firstIndex -1 the text "A,B"
    // drops A, stores B in element 0 and returns 1.
    auto take = [&](std::string_view field) {
        if (InRange(array, index))
            store(array[static_cast<std::size_t>(index)], field);
        ++index;
    };
    // An empty delimiter would match at every position without moving start forward, so it is
    // treated as not found and the whole text becomes one field.
    const std::size_t firstDelimiter =
        delimiter.empty() ? std::string_view::npos : text.find(delimiter);
    if (firstDelimiter == std::string_view::npos) {
        take(text);
        return ToIndex(index);
    }
    const std::int64_t upperBound = static_cast<std::int64_t>(array.size()) - 1;
    std::size_t start = 0;
    for (;;) {
        const std::size_t next = text.find(delimiter, start);
        if (next == std::string_view::npos) {
            // The rest after the last delimiter is a field too, even when empty: "1,2," has three
            // fields if the array has room for them.
            take(text.substr(start));
            break;
        }
        take(text.substr(start, next - start));
        start = next + delimiter.size();
        // Tested after the store, so at least one field is always taken. With two elements and
        // "1,2,3,4" from index 0 the walk stops after "2" and returns 2; the later fields are not
        // counted.
        if (index > upperBound)
            break;
    }
    return ToIndex(index);
}

// Builds the text from count elements starting at firstIndex. Positions outside the array use up
// count but add neither text nor delimiter: firstIndex -1 with count 3 joins elements 0 and 1
// only.
template <typename T, typename Format>
std::string JoinWalk(std::span<const T> array, std::int32_t count, std::int32_t firstIndex,
                     std::string_view delimiter, Format format)
{
    std::string text;
    if (count <= 0)
        return text;
    // Worked out in 64 bits, because firstIndex plus count can exceed the 32-bit range.
    const std::int64_t last = static_cast<std::int64_t>(firstIndex) + count - 1;
    // A flag is needed because the walk may begin at 0 rather than at firstIndex, so comparing i
    // with firstIndex would not find the first element written.
    bool first = true;
    for (std::int64_t i = std::max<std::int64_t>(firstIndex, 0);
         i <= last && i < static_cast<std::int64_t>(array.size()); ++i) {
        if (!first)
            text += delimiter;
        text += format(array[static_cast<std::size_t>(i)]);
        first = false;
    }
    return text;
}

std::size_t LastSeparator(std::string_view path)
{
    return path.find_last_of("/\\");
}

// Looks at the first character only; whatever follows it is ignored, and empty text gives false.
bool FirstCharIn(std::string_view text, char lo, char hi)
{
    return !text.empty() && text.front() >= lo && text.front() <= hi;
}

} // namespace

std::int32_t SplitHexBytes(std::span<std::int16_t> array, std::string_view text,
                           std::int32_t firstIndex, std::string_view delimiter)
{
    return SplitWalk(array, text, firstIndex, delimiter,
                     [](std::int16_t& element, std::string_view field) {
                         // Every field that has an element overwrites it, whereas the integer and
                         // number splits leave an element alone when its field does not parse.
                         element = Hex2ToByte(field);
                     });
}

std::int32_t SplitToIntegers(std::span<std::int16_t> array, std::string_view text,
                             std::int32_t firstIndex, std::string_view delimiter)
{
    return SplitWalk(array, text, firstIndex, delimiter,
                     [](std::int16_t& element, std::string_view field) {
                         // A field that gives no value keeps the element's earlier content but
                         // still uses up its index, so later fields stay in their places.
                         if (const auto value = Convert::ParseInt16(field))
                             element = *value;
                     });
}

std::int32_t SplitToNumbers(std::span<double> array, std::string_view text,
                            std::int32_t firstIndex, std::string_view delimiter)
{
    return SplitWalk(array, text, firstIndex, delimiter,
                     [](double& element, std::string_view field) {
                         if (const auto value = Convert::ParseNumber(field))
                             element = *value;
                     });
}

std::string JoinHexBytes(std::span<const std::int16_t> array, std::int32_t count,
                         std::int32_t firstIndex, std::string_view delimiter)
{
    return JoinWalk(array, count, firstIndex, delimiter,
                    [](std::int16_t value) { return Hex2(value); });
}

std::string JoinIntegers(std::span<const std::int16_t> array, std::int32_t count,
                         std::int32_t firstIndex, std::string_view delimiter)
{
    return JoinWalk(array, count, firstIndex, delimiter,
                    [](std::int16_t value) { return Convert::FormatNumber(value, "0"); });
}

std::string JoinNumbers(std::span<const double> array, std::int32_t count,
                        std::int32_t firstIndex, std::string_view delimiter)
{
    return JoinWalk(array, count, firstIndex, delimiter,
                    [](double value) { return Convert::FormatNumber(value, "0"); });
}

std::string GetPathPart(std::string_view path)
{
    const std::size_t separator = LastSeparator(path);
    // A bare file name has no folder of its own and is taken to lie beside the program. Otherwise
    // the result ends before the separator: "data/a.txt" gives "data".
    if (separator == std::string_view::npos)
        return ExecutableFolder();
    return std::string(path.substr(0, separator));
}

std::string GetFileNamePart(std::string_view path)
{
    const std::size_t separator = LastSeparator(path);
    if (separator == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(separator + 1));
}

// Returns a file name without its folder; a caller that needs the folder must add it again. The
// cut is after the first dot, which stays, so newExtension comes without one: "run.1.dat" with
// "txt" gives "run.txt".
std::string ChangeExtension(std::string_view path, std::string_view newExtension)
{
    std::string name = GetFileNamePart(path);
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.resize(dot + 1);
    name += newExtension;
    return name;
}

std::string StripAfterBar(std::string_view text)
{
    // Without a bar, find returns npos and substr then takes the whole text.
    return std::string(text.substr(0, text.find('|')));
}

// Strips spaces from both ends first and then at most one NUL from the end. Spaces standing before
// that NUL therefore stay: "ab", a space and a NUL give "ab" and the space.
std::string TrimTrailingNul(std::string_view text)
{
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos)
        return {};
    const std::size_t end = text.find_last_not_of(' ');
    std::string trimmed(text.substr(begin, end - begin + 1));
    if (!trimmed.empty() && trimmed.back() == '\0')
        trimmed.pop_back();
    return trimmed;
}

// Removes the characters rather than replacing them, so two lines run together: "a", CR LF, "b"
// becomes "ab".
std::string StorableText(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0')
            result.push_back(c);
    return result;
}

std::string NormalizeLineEnds(std::string_view text)
{
    // NULs out, then every LF not after a CR and every CR not before an LF becomes CR LF.
    std::string noNul;
    noNul.reserve(text.size());
    for (char c : text)
        if (c != '\0')
            noNul.push_back(c);

    std::string lfDone;
    lfDone.reserve(noNul.size() + noNul.size() / 8 + 2);
    for (std::size_t i = 0; i < noNul.size(); ++i) {
        // Looking back in noNul rather than in text lets a CR and LF that had a NUL between them
        // count as a pair.
        if (noNul[i] == '\n' && (i == 0 || noNul[i - 1] != '\r'))
            lfDone.push_back('\r');
        lfDone.push_back(noNul[i]);
    }

    // The second pass reads the first one's output, where each LF already has its CR, so only lone
    // CRs are left to complete. LF CR becomes CR LF CR LF, and text that is already normal passes
    // unchanged.
    std::string result;
    result.reserve(lfDone.size() + lfDone.size() / 8 + 2);
    for (std::size_t i = 0; i < lfDone.size(); ++i) {
        result.push_back(lfDone[i]);
        if (lfDone[i] == '\r' && (i + 1 == lfDone.size() || lfDone[i + 1] != '\n'))
            result.push_back('\n');
    }
    return result;
}

bool IsPrintableChar(std::string_view text)
{
    if (text.empty())
        return false;
    const char c = text.front();
    // CR and LF count as printable here. Bytes above '~' fail whether char is signed or not, since
    // they are then either negative or too large.
    return (c >= ' ' && c <= '~') || c == '\r' || c == '\n';
}

bool IsLowerChar(std::string_view text)
{
    return FirstCharIn(text, 'a', 'z');
}

bool IsUpperChar(std::string_view text)
{
    return FirstCharIn(text, 'A', 'Z');
}

bool IsDigitChar(std::string_view text)
{
    return FirstCharIn(text, '0', '9');
}

bool IsHexDigit(std::string_view text)
{
    if (text.empty())
        return false;
    char c = text.front();
    // Lower case is folded first so that one range test serves both cases; 'g' becomes 'G' and
    // still fails.
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Writes the id in hexadecimal with a letter for each digit: 0 is P, and 1 to F are A to O.
// Leading zeros are dropped, so 0x1A3 gives "AJC". A negative id gives empty text, and only the
// low 32 bits are used.
std::string UnitIdToLetters(std::int64_t unitId)
{
    static constexpr char Letters[] = "PABCDEFGHIJKLMNO";
    if (unitId < 0)
        return {};
    const std::string digits = Hex8(static_cast<std::uint32_t>(unitId & 0xFFFFFFFF));
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    // With every digit zero nothing would be left after dropping the leading ones, so zero keeps a
    // single P.
    if (firstNonZero == std::string::npos)
        return "P";
    std::string letters;
    for (std::size_t i = firstNonZero; i < digits.size(); ++i)
        letters.push_back(Letters[HexDigitValue(std::string_view(&digits[i], 1))]);
    return letters;
}

std::uint32_t LettersToUnitId(std::string_view letters)
{
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    std::string digits;
    // The low four bits of a letter's ASCII code are its digit: 'A' is 0x41 and gives 1, 'J' is
    // 0x4A and gives A, 'P' is 0x50 and gives 0. Lower case has the same low bits. Letters after
    // the eighth are ignored.
    for (std::size_t i = 0; i < letters.size() && i < 8; ++i)
        digits.push_back(HexDigits[static_cast<std::uint8_t>(letters[i]) & 0xF]);
    return Hex8ToDword(digits);
}

// Shows the last parts bytes of the address, at least one and at most four. For bytes 10, 0, 1, 5
// and parts 2 the text is "1.5", or "001.005" with zeroPad.
std::string FormatIpAddress(std::uint32_t address, std::int16_t parts, bool zeroPad)
{
    ByteBuffer bytes(4, 0);
    PutDword(bytes, address, 0);
    auto part = [&](std::uint8_t byte) {
        std::string text = std::to_string(byte);
        if (zeroPad && text.size() < 3)
            text.insert(0, 3 - text.size(), '0');
        return text;
    };
    std::string text = part(bytes[3]);
    // Each further part puts the next more significant byte in front; there are four bytes.
    for (int i = 1; i < parts && i < 4; ++i)
        text = part(bytes[static_cast<std::size_t>(3 - i)]) + "." + text;
    return text;
}

std::uint32_t ParseIpAddress(std::string_view text, std::int16_t parts)
{
    ByteBuffer bytes(4, 0);
    std::string rest(text);
    // The added dot closes the last field, so the loop needs no special case for it.
    rest.push_back('.');
    std::size_t start = 0;
    // The fields fill the last parts bytes: "1.7" with parts 2 sets bytes 2 and 3 and leaves the
    // first two zero. With parts above 4 the leading fields have a negative position and are read
    // but not stored.
    for (int position = 4 - parts; position <= 3; ++position) {
        const std::size_t dot = rest.find('.', start);
        if (dot == std::string::npos)
            break;
        const std::string_view field = std::string_view(rest).substr(start, dot - start);
        start = dot + 1;
        if (position >= 0) {
            // A field that gives no value leaves its byte 0; a larger value keeps its low eight
            // bits, so 300 becomes 44.
            if (const auto value = Convert::CLngLng(Convert::Val(field)))
                bytes[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(*value & 0xFF);
        }
    }
    return GetDword(bytes, 0);
}

void Delay(float seconds, bool yieldEvents)
{
    // Waits of a day or more, or no real number, are not waited for.
    if (!std::isfinite(seconds) || seconds <= 0.0f)
        return;
    // The times are kept in double precision: late in the day a single-precision time moves in
    // steps of several milliseconds, which would end a short wait at once.
    const double length = std::min(static_cast<double>(seconds), 86399.0);
    double previous = Platform::SecondsSinceMidnight();
    double endTime = previous + length;
    // Set when the end lies beyond midnight. The clock still reads more than the reduced endTime
    // then, so without the flag the wait would end at its first look.
    bool mustWrap = false;
    if (endTime > 86399.0) {
        endTime -= 86399.0;
        mustWrap = true;
    }
    for (;;) {
        const double now = Platform::SecondsSinceMidnight();
        // The clock only runs backwards at midnight, so a reading below the previous one marks the
        // change of day. This relies on previous being renewed on every turn.
        if (mustWrap && now < previous)
            mustWrap = false; // the clock has passed midnight
        previous = now;
        if (!mustWrap && now >= endTime)
            return;
        if (yieldEvents)
            Platform::DoEvents();
        // The thread rests between looks at the clock instead of spinning: up to the end of
        // the wait, and at most a millisecond while events are let run.
        const double restMost = yieldEvents ? 0.001 : 0.005;
        // Before midnight endTime minus now is negative and cannot serve as a rest time.
        // Afterwards it is positive, because the test above has already returned otherwise.
        Platform::Rest(mustWrap ? restMost : std::min(endTime - now, restMost));
    }
}

} // namespace General
