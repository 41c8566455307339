// The serial-number command, the LED codes and the external I/O rules.
#include "calibration/externalio.h"
#include "calibration/initcommand.h"
#include "calibration/ledcodes.h"
#include "params/deckblocks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

using namespace Calibration;

namespace {

// Reflected CRC-32, bit by bit, over the first nine bytes of the block in the text.
std::uint32_t ReferenceCrc(const std::string& hex, std::uint32_t start)
{
    std::uint32_t crc = start;
    for (int i = 0; i < 9; ++i) {
        // Two hex digits make one byte: for i = 2 these are characters 4 and 5. The text must hold
        // at least 18 digits.
        crc ^= static_cast<std::uint32_t>(std::stoi(hex.substr(static_cast<std::size_t>(2 * i), 2), nullptr, 16));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    // From a start of 0xFFFFFFFF the register is returned as it stands, from any other start its
    // complement.
    return start == 0xFFFFFFFFu ? crc : ~crc;
}

TEST(InitCommand, BlockCarriesSerialShortIdAndItsCrc)
{
    struct Case {
        std::uint32_t serial;
        std::int16_t shortId;
        bool wide;
        const char* first18; // the serial number and bytes 4..8
    };
    // Values go least significant byte first: 300 is 0x012C and gives 2C01 when wide, but 2C00
    // when not, as the high byte is then left zero. The last three of the nine bytes are zero in
    // every row.
    const Case cases[] = {
        {0x1A2B3C4Du, 300, true, "4D3C2B1A2C01000000"},
        {0x1A2B3C4Du, 300, false, "4D3C2B1A2C00000000"},
        {0u, 1, false, "000000000100000000"},
        {0xFFFFFFFFu, 254, false, "FFFFFFFFFE00000000"},
        {7u, 1023, true, "07000000FF03000000"},
        {7u, 256, true, "070000000001000000"},
    };
    for (const Case& c : cases) {
        const std::string text = BuildInitCommandText(c.serial, c.shortId, c.wide);
        // Fatal, because the substr calls and the reference CRC below rely on the full length.
        ASSERT_EQ(text.size(), InitCommandLength);
        EXPECT_EQ(text.substr(0, 12), "INITZORUVUR ");
        const std::string hex = text.substr(12);
        EXPECT_EQ(hex.substr(0, 18), c.first18);
        // The check value: the register from the deck table block's start value, least
        // significant byte first.
        const std::uint32_t crc = ReferenceCrc(hex, DidararIVParms::TableBlockCrcStart);
        // Eight hex digits and the terminating zero. A register of 0x0A0B0C0D gives 0D0C0B0A, with
        // the leading zeros kept.
        char expected[9];
        std::snprintf(expected, sizeof expected, "%02X%02X%02X%02X", crc & 0xFF, (crc >> 8) & 0xFF,
                      (crc >> 16) & 0xFF, crc >> 24);
        EXPECT_EQ(hex.substr(18), expected) << c.first18;
    }
}

TEST(LedCodes, ColourMixesGiveTheirCodes)
{
    struct Case {
        std::array<LedColour, 4> colours;
        std::int16_t code;
    };
    // Each pair takes two bits, the first pair the highest. Yellow is 0, red 1, green 2 and off 3,
    // except in the last pair, where yellow is 3 and off 0. The last row is therefore 2 * 64 + 3 *
    // 16 + 1 * 4 + 3 = 183.
    const Case cases[] = {
        {{LedOff, LedOff, LedOff, LedOff}, 252},
        {{LedYellow, LedYellow, LedYellow, LedYellow}, 3},
        {{LedRed, LedRed, LedRed, LedRed}, 85},
        {{LedGreen, LedGreen, LedGreen, LedGreen}, 170},
        {{LedYellow, LedRed, LedYellow, LedYellow}, 0x13}, // CS/Syn red, the rest unselected
        {{LedYellow, LedYellow, LedYellow, LedOff}, 0},    // code 0: RD/TD off
        {{LedGreen, LedOff, LedRed, LedYellow}, 128 + 48 + 4 + 3},
    };
    for (const Case& c : cases) {
        // Checked in both directions, so that a code read back gives the colours it was made from.
        EXPECT_EQ(LedCodeOf(c.colours), c.code);
        for (int pair = 0; pair < LedPairs; ++pair)
            EXPECT_EQ(LedColourFromCode(pair, c.code), c.colours[static_cast<std::size_t>(pair)]);
    }
    // In the RD/TD pair Yellow and Off are swapped.
    EXPECT_EQ(LedPairCode(3, LedYellow), 3);
    EXPECT_EQ(LedPairCode(3, LedOff), 0);
    // Pairs run from 0 to 3. Code 0 also stands for real colours, so only the decoder, with its
    // empty result, tells that a pair does not exist.
    EXPECT_EQ(LedPairCode(4, LedRed), 0);
    EXPECT_FALSE(LedColourFromCode(4, 0).has_value());
}

TEST(LedCodes, WipeTablesLightAndEmptyThePanel)
{
    // The panel starts dark at 252, lights one pair per step from the first to the last, then
    // darkens in the same order. In yellow, 60 has the first pair lit, 3 has all four, and 255 has
    // only the last.
    const std::array<std::int16_t, 8> yellow{252, 60, 12, 0, 3, 195, 243, 255};
    const std::array<std::int16_t, 8> red{252, 124, 92, 84, 85, 213, 245, 253};
    const std::array<std::int16_t, 8> green{252, 188, 172, 168, 170, 234, 250, 254};
    EXPECT_EQ(YellowWipe(), yellow);
    EXPECT_EQ(RedWipe(), red);
    EXPECT_EQ(GreenWipe(), green);
}

TEST(ExternalIo, RemoteListOffersTheFilterWithoutTheLocalUnit)
{
    StationFilterTable filter;
    const std::int16_t ids[] = {5, 1, 300, 255, 5};
    for (std::size_t i = 0; i < std::size(ids); ++i)
        filter.Entries[i].StationId = ids[i];
    // Count, not the contents of Entries, says how many entries are read.
    filter.Count = 5;
    const std::vector<std::int16_t> candidates = RemoteIdCandidates(filter, 1);
    // Only the local unit's 1 is dropped here; order, the repeated 5 and 255 are kept for
    // RemoteListItems to sort out.
    EXPECT_EQ(candidates, (std::vector<std::int16_t>{5, 300, 255, 5}));
    // Listed once each, and only valid short IDs.
    EXPECT_EQ(RemoteListItems(candidates), (std::vector<std::int16_t>{5, 300}));
    // The bounds are 1 and 1023: 0 and 1024 fall out, as 255 did above although it lies between
    // them.
    EXPECT_EQ(RemoteListItems({0, 1023, 1024, 7, 7}), (std::vector<std::int16_t>{1023, 7}));
    EXPECT_TRUE(RemoteListItems({}).empty());
    // A negative count reads as an empty table, even though the entries are still filled.
    filter.Count = -3;
    EXPECT_TRUE(RemoteIdCandidates(filter, 1).empty());
}

TEST(ExternalIo, OutputRepliesAndCommands)
{
    // Either a colon or a space may follow the ID, but the case of Ok matters.
    EXPECT_TRUE(ClassifyOutputReply("001:Ok").ok);
    EXPECT_TRUE(ClassifyOutputReply("001 Ok").ok);
    EXPECT_FALSE(ClassifyOutputReply("001:OK").ok);
    const OutputReply input = ClassifyOutputReply("001:Not an output");
    EXPECT_TRUE(input.notAnOutput);
    EXPECT_FALSE(input.ok);
    // The number selects the output; true ends the command in S, false in C.
    EXPECT_EQ(OutputCommand(1, true), "EXT1S");
    EXPECT_EQ(OutputCommand(2, false), "EXT2C");
}

} // namespace
