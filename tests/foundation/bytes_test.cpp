/*
 * Exercises the General helpers that move numbers, text and hex digits in and out of a ByteBuffer.
 * The field tests write a value, compare the raw bytes and read it back, so byte order and sign
 * handling are pinned from both sides. The hex tests cover writers, forgiving readers and the
 * free-form parser, with emphasis on bad digits and on ranges that run past the buffer. Each test
 * builds its own data, so the order of the tests does not matter.
 */
#include "foundation/general.h"

#include <gtest/gtest.h>

#include <string>

using General::ByteBuffer;

namespace {

TEST(ByteFields, WordsAndDwordsAreBigEndian)
{
    ByteBuffer b(4, 0);
    EXPECT_EQ(General::PutWord(b, 513, 0), 2);
    EXPECT_EQ(b, (ByteBuffer{0x02, 0x01, 0, 0}));
    EXPECT_EQ(General::GetWord(b, 0), 513);
    // A negative word is stored as its 16-bit pattern and read back unsigned: -1 becomes FF FF,
    // which GetWord returns as 65535.
    General::PutWord(b, -1, 2);
    EXPECT_EQ(General::GetWord(b, 2), 65535);
    General::PutWord(b, -32768, 0);
    EXPECT_EQ(General::GetWord(b, 0), 0x8000);

    EXPECT_EQ(General::PutDword(b, 305419896u, 0), 4);
    EXPECT_EQ(b, (ByteBuffer{0x12, 0x34, 0x56, 0x78}));
    General::PutDword(b, 4294967295u, 0);
    EXPECT_EQ(b, (ByteBuffer{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(General::GetDword(b, 0), 4294967295u);
}

TEST(ByteFields, IndexesOutsideTheBufferAreSkippedAndStillAdvance)
{
    ByteBuffer b(3, 0xAA);
    // The four bytes aim at indexes 1 to 4 of a three-byte buffer. Only 0x01 and 0x02 land, yet
    // the result is still 1 + 4 = 5.
    EXPECT_EQ(General::PutDword(b, 0x01020304u, 1), 5);
    EXPECT_EQ(b, (ByteBuffer{0xAA, 0x01, 0x02}));
    // The high byte falls at index -1 and is dropped, while the low byte 0x02 lands at index 0.
    // The result is -1 + 2 = 1.
    EXPECT_EQ(General::PutWord(b, 0x0102, -1), 1);
    EXPECT_EQ(b, (ByteBuffer{0x02, 0x01, 0x02}));
    // Bytes outside the buffer read as zero. Index 2 holds the high byte 0x02, and the absent low
    // byte makes 0x0200.
    EXPECT_EQ(General::GetWord(b, 2), 0x0200);
    EXPECT_EQ(General::GetDword(b, -2), 0x0201u);
    EXPECT_EQ(General::GetDword(b, 1000), 0u);
    // The next index stays at the 32-bit maximum instead of wrapping to a negative number.
    EXPECT_EQ(General::PutWord(b, 1, 0x7FFFFFFF), 0x7FFFFFFF);
}

TEST(ByteFields, ByteOrderSwaps)
{
    EXPECT_EQ(General::ByteSwap32(305419896u), 2018915346u);
    EXPECT_EQ(General::SwapBytes16(0x1357), 0x5713);
    EXPECT_EQ(General::SwapBytes16(0x7F1357), 0x5713);
    EXPECT_EQ(General::SwapBytes16(-1), 0xFFFF);
}

TEST(HexText, Writers)
{
    struct Case {
        std::string got;
        const char* expected;
    };
    // Negative input to Hex2 does not give the two's complement byte: -1 yields "0F", and -17
    // yields "FF" although its low byte is EF.
    const Case cases[] = {
        {General::Hex2(10), "0A"},        {General::Hex2(255), "FF"},
        {General::Hex2(-1), "0F"},        {General::Hex2(-17), "FF"},
        {General::Hex4(4660), "1234"},    {General::Hex4(65535), "FFFF"},
        {General::Hex6(0xABCDEF), "ABCDEF"}, {General::Hex8(0), "00000000"},
        {General::Hex8(4294967295u), "FFFFFFFF"},
        {General::Hex8(static_cast<std::uint32_t>(-1)), "FFFFFFFF"},
        {General::Hex8(0x0012AB34u), "0012AB34"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(HexText, ReadersNeverFail)
{
    EXPECT_EQ(General::HexDigitValue(""), 0);
    EXPECT_EQ(General::HexDigitValue("c"), 12);
    EXPECT_EQ(General::HexDigitValue("g"), 0);
    EXPECT_EQ(General::Hex2ToByte(""), 0);
    EXPECT_EQ(General::Hex2ToByte("f"), 15);
    EXPECT_EQ(General::Hex2ToByte("fF"), 255);
    EXPECT_EQ(General::Hex2ToByte("A"), 10);
    // A character that is no hex digit counts as zero in its place, so "G1" is 0 * 16 + 1.
    EXPECT_EQ(General::Hex2ToByte("G1"), 1);
    EXPECT_EQ(General::Hex4ToWord("1234"), 4660);
    // Extra characters on the right are ignored, while a short text such as "ABC" is read as if
    // zeros stood on its left.
    EXPECT_EQ(General::Hex4ToWord("12345"), 4660);
    EXPECT_EQ(General::Hex4ToWord("ABC"), 2748);
    EXPECT_EQ(General::Hex8ToDword("ffffffff"), 4294967295u);
    EXPECT_EQ(General::Hex8ToDword("A"), 10u);
    EXPECT_EQ(General::Hex8ToDword("123456789"), 0x12345678u);
}

TEST(HexText, HexTextToBytesReadsFreeFormText)
{
    struct Case {
        const char* text;
        ByteBuffer bytes;
    };
    // Digits pair up from the left and a blank or comma closes a byte early, so "ABC" gives AB,
    // 0C. A hyphen is skipped without closing the byte, which is why "1-2" gives the single byte
    // 12.
    const Case cases[] = {
        {"A,B,C", {0x0A, 0x0B, 0x0C}},
        {"ABC", {0xAB, 0x0C}},
        {"zz", {}},
        {"", {}},
        {"01 02 A0", {0x01, 0x02, 0xA0}},
        {"01,02,a0", {0x01, 0x02, 0xA0}},
        {"0102A0", {0x01, 0x02, 0xA0}},
        {"1 2", {0x01, 0x02}},
        {"1-2", {0x12}},
        {" ,  ,1", {0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ByteBuffer b(8, 0x55);
        const auto next = General::HexTextToBytes(b, c.text, 2);
        EXPECT_EQ(next, 2 + static_cast<std::int32_t>(c.bytes.size()));
        EXPECT_EQ(ByteBuffer(b.begin() + 2, b.begin() + next), c.bytes);
        EXPECT_EQ(b[0], 0x55);
    }
    // Bytes past the end are counted but not stored.
    ByteBuffer small(2, 0);
    EXPECT_EQ(General::HexTextToBytes(small, "11 22 33 44", 0), 4);
    EXPECT_EQ(small, (ByteBuffer{0x11, 0x22}));
}

TEST(HexText, TextAndBytes)
{
    ByteBuffer b(4, 0);
    // The literal is split after \xFF because C is itself a hex digit and would be drawn into the
    // escape.
    EXPECT_EQ(General::StringToBytes(b, std::string("A\xFF" "C", 3), 1), 3);
    EXPECT_EQ(b, (ByteBuffer{0, 0x41, 0xFF, 0x43}));
    // The result is the length of the text, not the next index: 7 here, although only "to" fits at
    // indexes 2 and 3.
    EXPECT_EQ(General::StringToBytes(b, "toolong", 2), 7);
    EXPECT_EQ(General::StringToBytes(b, "", 0), 0);
    EXPECT_EQ(General::BytesToHex(b, 2), "0041");
    EXPECT_EQ(General::BytesToHex(b, 0), "");
    EXPECT_EQ(General::BytesToHex(b, 99), "0041746F");
    EXPECT_EQ(General::StringToHexText("AB"), "41 42 ");
    EXPECT_EQ(General::StringToHexText(""), "");
    EXPECT_EQ(General::StringToHexText(std::string("\0\xFE", 2)), "00 FE ");
}

} // namespace
