/*
 * Checks the texts of modem commands with no serial link involved: each test hands fixed arguments
 * to the text builders of ZoruvurTx and compares what comes back with a literal. Numbers go out as
 * zero-padded decimal or hex digits, and a block number whose offset cannot be sent gives
 * std::nullopt instead of a text.
 */
#include "modem/zoruvurtx.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CommandTexts, ArgumentsInTheModemsForm)
{
    EXPECT_EQ(ZoruvurTx::CommandPairText("DEV00NOVSET ", 160, 7), "DEV00NOVSET 160:007");
    EXPECT_EQ(ZoruvurTx::CommandPairText("DEV00SET ", 1023, 0), "DEV00SET 1023:000");
    EXPECT_EQ(ZoruvurTx::CommandPairText("DEV00SET ", -5, 12), "DEV00SET -005:012");
    EXPECT_EQ(ZoruvurTx::CommandByteText("LED ", 10), "LED 0A");
    // The block number is sent as the offset of its first value, 32 values to a block: 24 * 32 =
    // 768, or 0300 in hex. 1023 gives 32736 (7FE0); 1024 would give 32768, and from there on there
    // is no text.
    EXPECT_EQ(ZoruvurTx::CommandWordText("DECK00NOVTABLEGET ", 24), "DECK00NOVTABLEGET 0300");
    EXPECT_EQ(ZoruvurTx::CommandWordText("DECK00NOVTABLEGET ", 2), "DECK00NOVTABLEGET 0040");
    EXPECT_EQ(ZoruvurTx::CommandWordText("X ", 1023), "X 7FE0");
    EXPECT_EQ(ZoruvurTx::CommandWordText("X ", 1024), std::nullopt);
    EXPECT_EQ(ZoruvurTx::CommandWordText("X ", -1), std::nullopt);
}

TEST(CommandTexts, DeckTableBlocksCarryTheirOffsetAndValues)
{
    DeckTable table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>(i & 0xFF);

    const auto first = ZoruvurTx::DeckTableBlockText("DECK00NOVTABLESET ", table, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->substr(0, 22), "DECK00NOVTABLESET 0000");
    EXPECT_EQ(first->size(), 22u + 64u);
    EXPECT_EQ(first->substr(22, 6), "000102");
    EXPECT_EQ(first->substr(first->size() - 2), "1F");

    const auto block23 = ZoruvurTx::DeckTableBlockText("T ", table, 23);
    EXPECT_EQ(block23->substr(0, 6), "T 02E0");
    EXPECT_EQ(block23->size(), 6u + 64u);

    // The last block holds values 768 .. 778 only.
    const auto last = ZoruvurTx::DeckTableBlockText("T ", table, 24);
    EXPECT_EQ(*last, "T 0300000102030405060708090A");

    // Block 25 would start at value 800, past the last one at 778, so nothing follows the offset.
    EXPECT_EQ(*ZoruvurTx::DeckTableBlockText("T ", table, 25), "T 0320");
    EXPECT_EQ(ZoruvurTx::DeckTableBlockText("T ", table, 1024), std::nullopt);
}

TEST(CommandTexts, ControlCharactersNeverReachACommand)
{
    EXPECT_EQ(ZoruvurTx::RemoveControlCharacters("COMMENT:Lab\r\nSTATIONRESET\x04\x7f\x01"),
              "COMMENT:LabSTATIONRESET");
    EXPECT_EQ(ZoruvurTx::RemoveControlCharacters("CWID 30,\"K\xe9T\""), "CWID 30,\"K\xe9T\"");
}

} // namespace
