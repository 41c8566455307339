// Byte buffers: big-endian fields, byte order, text to bytes and hex text.
#include "foundation/general.h"

#include <algorithm>
#include <limits>

namespace General {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// index + n without overflowing.
std::int32_t Advance(std::int32_t index, std::int64_t n)
{
    // The sum is made in 64 bits and then clamped, so an index near the 32-bit limit stays at the
    // limit instead of wrapping to a negative one.
    const std::int64_t next = static_cast<std::int64_t>(index) + n;
    if (next > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (next < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(next);
}

void StoreAt(ByteBuffer& buffer, std::int64_t index, std::uint8_t value)
{
    // A write outside the buffer is dropped and the buffer never grows, so callers must size it
    // first. The Put functions still advance their index past dropped bytes.
    if (index >= 0 && index < static_cast<std::int64_t>(buffer.size()))
        buffer[static_cast<std::size_t>(index)] = value;
}

std::uint32_t ElementAt(const ByteBuffer& buffer, std::int64_t index)
{
    if (index >= 0 && index < static_cast<std::int64_t>(buffer.size()))
        return buffer[static_cast<std::size_t>(index)];
    // Bytes outside the buffer read as zero, so a field cut off by the end keeps its high bytes: a
    // lone last byte 12 hex reads as the word 1200 hex.
    return 0;
}

char ToUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The value of one hex digit (either case), or -1.
int DigitOf(char c)
{
    c = ToUpperAscii(c);
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Digits of value / 16^k (truncating toward zero), low 4 bits, for k = digits-1 .. 0.
std::string TruncatingHex(std::int64_t value, int digits)
{
    std::string text(static_cast<std::size_t>(digits), '0');
    std::int64_t divisor = 1;
    for (int k = digits - 1; k >= 0; --k) {
        // Division rather than a shift matters for negative values: for -1 with two digits, -1 / 1
        // gives F but -1 / 16 is 0, so the text is "0F". Larger values lose their upper digits:
        // 1234 hex in two digits is "34".
        text[static_cast<std::size_t>(k)] = HexDigits[(value / divisor) & 0xF];
        divisor *= 16;
    }
    return text;
}

// The first `width` characters of text, padded on the left with "0" to `width`.
std::string FixedWidth(std::string_view text, std::size_t width)
{
    // Text that is too long keeps its leftmost characters, so "ABC" at width 2 becomes "AB", while
    // "5" becomes "05".
    std::string kept(text.substr(0, width));
    if (kept.size() < width)
        kept.insert(0, width - kept.size(), '0');
    return kept;
}

} // namespace

std::int32_t PutWord(ByteBuffer& buffer, std::int32_t value, std::int32_t index)
{
    StoreAt(buffer, index, static_cast<std::uint8_t>((value >> 8) & 0xFF));
    StoreAt(buffer, static_cast<std::int64_t>(index) + 1, static_cast<std::uint8_t>(value & 0xFF));
    return Advance(index, 2);
}

std::int32_t GetWord(const ByteBuffer& buffer, std::int32_t index)
{
    // The result is 0 to 65535, never negative: bytes FF FE give 65534, so a signed field needs
    // converting by the caller.
    return static_cast<std::int32_t>(ElementAt(buffer, index) * 256u +
                                     ElementAt(buffer, static_cast<std::int64_t>(index) + 1));
}

std::int32_t PutDword(ByteBuffer& buffer, std::uint32_t value, std::int32_t index)
{
    // The shift runs 24, 16, 8, 0, which puts the most significant byte first.
    for (int k = 0; k < 4; ++k)
        StoreAt(buffer, static_cast<std::int64_t>(index) + k,
                static_cast<std::uint8_t>((value >> (24 - 8 * k)) & 0xFFu));
    return Advance(index, 4);
}

std::uint32_t GetDword(const ByteBuffer& buffer, std::int32_t index)
{
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k)
        value = (value << 8) | ElementAt(buffer, static_cast<std::int64_t>(index) + k);
    return value;
}

std::int32_t SwapBytes16(std::int32_t value)
{
    // Only the low 16 bits take part: 1234 hex becomes 3412 hex, and anything above them is
    // discarded.
    return ((value & 0xFF) << 8) | ((value >> 8) & 0xFF);
}

std::uint32_t ByteSwap32(std::uint32_t value)
{
    return ((value & 0xFFu) << 24) | ((value & 0xFF00u) << 8) | ((value >> 8) & 0xFF00u) |
           (value >> 24);
}

std::int32_t StringToBytes(ByteBuffer& buffer, std::string_view text, std::int32_t firstIndex)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        StoreAt(buffer, static_cast<std::int64_t>(firstIndex) + static_cast<std::int64_t>(i),
                static_cast<std::uint8_t>(text[i]));
    // Returns the number of characters, not the next index as PutWord does; characters that did
    // not fit are counted too.
    return Advance(0, static_cast<std::int64_t>(text.size()));
}

std::string BytesToHex(const ByteBuffer& buffer, std::int32_t count)
{
    std::string text;
    if (count <= 0)
        return text;
    // A count larger than the buffer is cut to its size. The cast to size_t relies on the check
    // above, since a negative count would become huge.
    const std::size_t n = std::min(buffer.size(), static_cast<std::size_t>(count));
    text.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        text.push_back(HexDigits[buffer[i] >> 4]);
        text.push_back(HexDigits[buffer[i] & 0xF]);
    }
    return text;
}

std::string StringToHexText(std::string_view text)
{
    std::string hex;
    hex.reserve(text.size() * 3);
    for (char c : text) {
        // Where char is signed, a byte of 80 hex or more would be negative and index before the
        // digit table without this cast.
        const auto byte = static_cast<std::uint8_t>(c);
        hex.push_back(HexDigits[byte >> 4]);
        hex.push_back(HexDigits[byte & 0xF]);
        // The space follows the last byte as well: "AB" gives "41 42 " with three characters for
        // each byte.
        hex.push_back(' ');
    }
    return hex;
}

std::int32_t HexTextToBytes(ByteBuffer& buffer, std::string_view text, std::int32_t firstIndex)
{
    int pendingDigits = 0;
    int accumulator = 0;
    std::int64_t stored = 0;
    // Writes the collected digits as one byte and clears them for the next. The count rises even
    // when the byte falls outside the buffer.
    auto store = [&] {
        StoreAt(buffer, static_cast<std::int64_t>(firstIndex) + stored,
                static_cast<std::uint8_t>(accumulator));
        ++stored;
        pendingDigits = 0;
        accumulator = 0;
    };
    for (char c : text) {
        const int digit = DigitOf(c);
        if (digit >= 0) {
            accumulator = accumulator * 16 + digit;
            if (++pendingDigits == 2)
                store();
        } else if ((c == ' ' || c == ',') && pendingDigits == 1) {
            // A space or comma ends a one-digit byte, so "A 1B" gives 0A and 1B. With no digit
            // pending, separators add nothing, so repeated ones do not create zero bytes.
            store();
        }
        // Anything else is skipped and leaves a pending digit pending ("1-2" reads 12).
    }
    // A single digit at the end of the text has no separator after it and would otherwise be lost.
    if (pendingDigits == 1)
        store();
    return Advance(firstIndex, stored);
}

std::string Hex2(std::int32_t value)
{
    return TruncatingHex(value, 2);
}

std::string Hex4(std::int32_t value)
{
    return TruncatingHex(value, 4);
}

std::string Hex6(std::int32_t value)
{
    return TruncatingHex(value, 6);
}

std::string Hex8(std::uint32_t value)
{
    // The unsigned value widens to a positive 64-bit one, so FFFFFFFF hex keeps all eight digits
    // instead of being truncated as a negative number.
    return TruncatingHex(value, 8);
}

std::int16_t HexDigitValue(std::string_view text)
{
    if (text.empty())
        return 0;
    // Only the first character is looked at, and one that is not a hex digit counts as 0, so bad
    // input cannot be told from "0".
    const int digit = DigitOf(text.front());
    return static_cast<std::int16_t>(digit < 0 ? 0 : digit);
}

std::int16_t Hex2ToByte(std::string_view text)
{
    // Padding first guarantees two characters to split: "5" is read as "05" and gives 5, and empty
    // text gives 0.
    const std::string two = FixedWidth(text, 2);
    return static_cast<std::int16_t>(HexDigitValue(std::string_view(two).substr(0, 1)) * 16 +
                                     HexDigitValue(std::string_view(two).substr(1, 1)));
}

std::int32_t Hex4ToWord(std::string_view text)
{
    const std::string four = FixedWidth(text, 4);
    return Hex2ToByte(std::string_view(four).substr(0, 2)) * 256 +
           Hex2ToByte(std::string_view(four).substr(2, 2));
}

std::uint32_t Hex8ToDword(std::string_view text)
{
    const std::string eight = FixedWidth(text, 8);
    // Each half is made unsigned before the multiplication, because FFFF hex times 65536 would
    // overflow a signed 32-bit integer.
    return static_cast<std::uint32_t>(Hex4ToWord(std::string_view(eight).substr(0, 4))) * 65536u +
           static_cast<std::uint32_t>(Hex4ToWord(std::string_view(eight).substr(4, 4)));
}

} // namespace General
