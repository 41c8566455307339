/*
 * Checks the CRC-32 table and Crc32Block against published values and a second, table-free
 * calculation. Crc32Block returns its register byte-swapped, and complements it first unless the
 * start value is all ones, so the expectations undo or repeat those two steps. The last tests
 * cover empty counts and ranges that reach outside the buffer.
 */
#include "foundation/general.h"

#include <gtest/gtest.h>

#include <string_view>

using General::ByteBuffer;

namespace {

ByteBuffer BytesOf(std::string_view text)
{
    return ByteBuffer(text.begin(), text.end());
}

// Bit-at-a-time reflected CRC-32 register (no final complement), independent of the table.
std::uint32_t BitwiseRegister(const ByteBuffer& data, std::uint32_t reg)
{
    for (std::uint8_t byte : data) {
        // The reflected form consumes the lowest bit first, so the byte is folded into the low end
        // of the register and eight right shifts use it up.
        reg ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1u) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    }
    return reg;
}

TEST(Crc32Table, HoldsThePublishedTable)
{
    EXPECT_EQ(General::Crc32Table[0], 0u);
    EXPECT_EQ(General::Crc32Table[1], 0x77073096u);
    // Entry 128 is the polynomial itself: 0x80 needs seven plain shifts to become 1, and the
    // eighth step then leaves only the XOR.
    EXPECT_EQ(General::Crc32Table[128], 0xEDB88320u);
    EXPECT_EQ(General::Crc32Table[255], 0x2D02EF8Du);
    EXPECT_EQ(General::BuildCrc32Table(0xEDB88320u), General::Crc32Table);
}

TEST(Crc32Block, AllOnesStartGivesTheComplementOfThePublishedCrcByteSwapped)
{
    const ByteBuffer abc = BytesOf("abc");
    const std::uint32_t crc = General::Crc32Block(abc, 3, 0xFFFFFFFFu, 0);
    // Register CA DB BE 3D, laid down least significant byte first.
    ByteBuffer stored(4);
    General::PutDword(stored, crc, 0);
    EXPECT_EQ(stored, (ByteBuffer{0x3D, 0xBE, 0xDB, 0xCA}));

    const ByteBuffer check = BytesOf("123456789");
    // 0xCBF43926 is the published check value for these nine digits and includes the final
    // complement. Inverting it gives 340BC6D9, and the swap gives D9C60B34.
    EXPECT_EQ(General::Crc32Block(check, 9, 0xFFFFFFFFu, 0), General::ByteSwap32(~0xCBF43926u));
}

TEST(Crc32Block, OtherStartValuesGetTheFinalComplement)
{
    const ByteBuffer check = BytesOf("123456789");
    // 0xFFFFFFFE differs from all ones in a single bit, which shows that only the exact all-ones
    // start skips the complement.
    for (std::uint32_t start : {0x00000000u, 0x12345678u, 0xFFFFFFFEu, 0x5A5A0001u}) {
        SCOPED_TRACE(start);
        EXPECT_EQ(General::Crc32Block(check, 9, start, 0),
                  General::ByteSwap32(~BitwiseRegister(check, start)));
    }
}

TEST(Crc32Block, CountZeroOrLessReadsNothing)
{
    const ByteBuffer data = BytesOf("abc");
    EXPECT_EQ(General::Crc32Block(data, 0, 0xFFFFFFFFu, 0), 0xFFFFFFFFu);
    EXPECT_EQ(General::Crc32Block(data, -5, 0xFFFFFFFFu, 0), 0xFFFFFFFFu);
    // With no data the complement and swap still apply: 12345678 becomes EDCBA987, then 87A9CBED.
    EXPECT_EQ(General::Crc32Block(data, 0, 0x12345678u, 0), General::ByteSwap32(0xEDCBA987u));
    EXPECT_EQ(General::Crc32Block({}, 0, 0xFFFFFFFFu, 0), 0xFFFFFFFFu);
}

TEST(Crc32Block, RangeIsTakenFromTheFirstIndexAndClippedToTheBuffer)
{
    const ByteBuffer plain = BytesOf("123456789");
    const std::uint32_t expected = General::Crc32Block(plain, 9, 0xFFFFFFFFu, 0);
    const ByteBuffer framed = BytesOf("xx123456789yy");
    EXPECT_EQ(General::Crc32Block(framed, 9, 0xFFFFFFFFu, 2), expected);
    // Elements outside the buffer are not read.
    const ByteBuffer tail = BytesOf("yy123456789");
    EXPECT_EQ(General::Crc32Block(tail, 50, 0xFFFFFFFFu, 2), expected);
    // Eleven elements from index -2 end at index 8. The two before the buffer are skipped but
    // still use up the count, leaving exactly the nine digits.
    EXPECT_EQ(General::Crc32Block(plain, 11, 0xFFFFFFFFu, -2), expected);
    EXPECT_EQ(General::Crc32Block(plain, 3, 0xFFFFFFFFu, 100), 0xFFFFFFFFu);
    // First index plus count would pass the 32-bit maximum here, and the call must still read
    // nothing.
    EXPECT_EQ(General::Crc32Block(plain, 0x7FFFFFFF, 0xFFFFFFFFu, 0x7FFFFFFF), 0xFFFFFFFFu);
}

} // namespace
