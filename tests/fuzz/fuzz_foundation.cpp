// The foundation's number, hex, address and list helpers: every writer's text reads back to
// the value it was made from, and the readers take any text without leaving their ranges.
#include "fuzz_support.h"

#include "foundation/convert.h"
#include "foundation/general.h"

#include <array>
#include <cmath>

namespace {

// Draws one 32-bit number and then a byte list from the input and sends them through each writer
// and its reader. The reader must return the value, or the part of it the text can hold.
void Values(Fuzz::Input& in)
{
    const std::uint32_t u = in.U32();
    FUZZ_CHECK(General::LettersToUnitId(General::UnitIdToLetters(u)) == u);
    // With fewer than four parts only the low bytes can come back: 0x01020304 written with 2 parts
    // must read as 0x0304. Four parts need a mask of their own, because shifting a 32-bit value by
    // 32 is undefined.
    for (std::int16_t parts = 1; parts <= 4; ++parts) {
        const std::uint32_t mask = parts == 4 ? 0xFFFFFFFFu : ((1u << (8 * parts)) - 1);
        for (const bool pad : {false, true})
            FUZZ_CHECK(General::ParseIpAddress(General::FormatIpAddress(u, parts, pad), parts) == (u & mask));
    }
    FUZZ_CHECK(General::Hex2ToByte(General::Hex2(static_cast<std::int32_t>(u & 0xFF))) == static_cast<std::int16_t>(u & 0xFF));
    FUZZ_CHECK(General::Hex4ToWord(General::Hex4(static_cast<std::int32_t>(u & 0xFFFF))) == static_cast<std::int32_t>(u & 0xFFFF));
    FUZZ_CHECK(General::Hex8ToDword(General::Hex8(u)) == u);
    FUZZ_CHECK(General::ByteSwap32(General::ByteSwap32(u)) == u);

    General::ByteBuffer buffer(8);
    // The put calls return the position after the last byte written: four bytes from 2 end at 6,
    // two from 6 end at 8, exactly the buffer's size.
    FUZZ_CHECK(General::PutDword(buffer, u, 2) == 6);
    FUZZ_CHECK(General::GetDword(buffer, 2) == u);
    FUZZ_CHECK(General::PutWord(buffer, static_cast<std::int32_t>(u & 0xFFFF), 6) == 8);
    FUZZ_CHECK(General::GetWord(buffer, 6) == static_cast<std::int32_t>(u & 0xFFFF));

    // Whole numbers of 16 and 32 bits through their text.
    const auto i16 = static_cast<std::int16_t>(u);
    FUZZ_CHECK(Convert::ParseInt16(Convert::CStr(i16)) == i16);
    const auto i32 = static_cast<std::int32_t>(u);
    FUZZ_CHECK(Convert::ParseInt32(Convert::CStr(i32)) == i32);

    // Lists: hex bytes and integers read back as written.
    const std::string bytes = in.Bytes(64);
    std::vector<std::int16_t> hex(bytes.size());
    std::vector<std::int16_t> ints(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        hex[i] = static_cast<unsigned char>(bytes[i]);
        // The factor 257 spreads the values beyond one byte: 0x12 becomes 0x1212, 4626.
        ints[i] = static_cast<std::int16_t>(static_cast<std::int16_t>(bytes[i]) * 257);
    }
    const auto n = static_cast<std::int32_t>(bytes.size());
    // No byte value equals -1, so an entry the hex reader leaves unwritten shows in the
    // comparison.
    std::vector<std::int16_t> back(bytes.size(), -1);
    if (n > 0) {
        FUZZ_CHECK(General::SplitHexBytes(back, General::JoinHexBytes(hex, n, 0, ","), 0, ",") == n);
        FUZZ_CHECK(back == hex);
        FUZZ_CHECK(General::SplitToIntegers(back, General::JoinIntegers(ints, n, 0, ","), 0, ",") == n);
        FUZZ_CHECK(back == ints);
    }
    General::ByteBuffer raw(bytes.begin(), bytes.end());
    General::ByteBuffer read(bytes.size());
    // Runs for an empty list too, where the reader must return 0.
    FUZZ_CHECK(General::HexTextToBytes(read, General::BytesToHex(raw, n), 0) == n);
    FUZZ_CHECK(read == raw);
}

void Texts(Fuzz::Input& in)
{
    const std::string text = in.Rest();
    // A number that reads writes a text that reads to the same number.
    if (const auto number = Convert::ParseNumber(text)) {
        FUZZ_CHECK(std::isfinite(*number));
        const std::string written = Convert::CStr(*number);
        const auto again = Convert::ParseNumber(written);
        FUZZ_CHECK(again.has_value());
        // Compares texts, not doubles, so a writer that rounds still passes as long as a second
        // pass changes nothing.
        FUZZ_CHECK(Convert::CStr(*again) == written);
    }
    // The results are dropped: these calls only have to return on whatever text comes.
    Convert::Val(text);
    Convert::ParseInt16(text);
    Convert::ParseInt32(text);
    General::NormaliseNumber(text);
    // Only the first eight characters may count, so cutting the text there must not change the ID.
    FUZZ_CHECK(General::LettersToUnitId(text) == General::LettersToUnitId(text.substr(0, 8)));
    FUZZ_CHECK(General::Hex2ToByte(text) >= 0 && General::Hex2ToByte(text) <= 255);
    FUZZ_CHECK(General::Hex4ToWord(text) >= 0 && General::Hex4ToWord(text) <= 65535);
    General::ParseIpAddress(text, 4);
    std::array<std::int16_t, 16> small{};
    std::array<double, 16> numbers{};
    // Position 15 is the last slot of the 16 and 16 is one past the end, where nothing may be
    // stored.
    for (const std::int32_t first : {0, 5, 15, 16}) {
        // Clears what SplitToIntegers left in the round before, which may lie outside 0 to 255 and
        // would fail the range check below.
        small.fill(0);
        const std::int32_t a = General::SplitHexBytes(small, text, first, ",");
        FUZZ_CHECK(a >= first);
        for (std::int16_t v : small)
            FUZZ_CHECK(v >= 0 && v <= 255);
        FUZZ_CHECK(General::SplitToIntegers(small, text, first, ",") >= first);
        FUZZ_CHECK(General::SplitToNumbers(numbers, text, first, ",") >= first);
    }
    General::ByteBuffer buffer(32);
    const std::int32_t end = General::HexTextToBytes(buffer, text, 3);
    FUZZ_CHECK(end >= 3);
    // The buffer may grow for long text but must not shrink.
    FUZZ_CHECK(buffer.size() >= 32);
    General::StringToHexText(text.substr(0, 256));
    // The explicit length 3 keeps the NUL in the searched set; without it the string would end
    // after the line feed.
    FUZZ_CHECK(General::StorableText(text).find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    if (in.Byte() % 2 == 0)
        Values(in);
    else
        Texts(in);
    return 0;
}
