// What the terminals make of received entries and of the entry line, without windows.
#include "terminal/terminalkinds.h"
#include "terminal/terminaltext.h"

#include "link/classcomm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TerminalText;

namespace {

// Calls the terminals' text functions directly with literal inputs and compares the exact strings,
// carets and counters they give back. What has to survive between two received chunks or lines,
// such as a running number or a count of skipped characters, is a variable that the caller owns
// and the function updates. Several tests therefore call a function repeatedly on one variable,
// and their expectations depend on the order of those calls. Entry builds the received entries for
// the monitor lines and leaves any field it does not set at its default.
QspRxEntry Entry(std::int64_t id, std::int16_t port, std::int16_t func, std::string data, bool dle = false)
{
    QspRxEntry entry;
    entry.id = id;
    entry.port = port;
    entry.func = func;
    entry.data = std::move(data);
    entry.dleMode = dle;
    return entry;
}

TEST(TerminalKinds, TableGivesLinkRouteDisplayAndTopicOfEachKind)
{
    const auto udpHex = KindInfo(3);
    ASSERT_TRUE(udpHex);
    EXPECT_EQ(udpHex->route, TerminalRoute::Udp);
    EXPECT_FALSE(udpHex->asciiMode);
    EXPECT_STREQ(udpHex->section, "UDP Socket Hex Window");
    EXPECT_EQ(TerminalTopic(*udpHex), "EngTerminalUdp");
    const auto secondaryHex = KindInfo(5);
    ASSERT_TRUE(secondaryHex);
    EXPECT_TRUE(secondaryHex->secondaryLink);
    EXPECT_STREQ(secondaryHex->title, "Secondary Hex Terminal");
    EXPECT_EQ(TerminalTopic(*secondaryHex), "EngTerminalSecondary");
    // An index without a table row gives an empty result, so a caller must test it before
    // dereferencing.
    EXPECT_FALSE(KindInfo(8));
    EXPECT_FALSE(KindInfo(-1));
}

TEST(TerminalText, QspMonitorLinesWithAndWithoutPacketNumbers)
{
    struct Case {
        QspRxEntry entry;
        bool numbers;
        std::string expected;
    };
    // The id is shown as letters, one per hex digit: 0x12345678 becomes ABCDEFGH, 5 becomes E and
    // 0 becomes P, with leading zeros left blank. An id or port of -1 leaves its column blank. The
    // bytes of a 'g' entry appear as three-digit decimals, so 0x0c reads 012; its string needs the
    // explicit length 3 because the last byte is a zero, which would otherwise end the literal.
    // With dleMode set, the numbered form drops the tab while the plain form keeps it.
    const std::vector<Case> cases{
        {Entry(0, 0, 's', "Hello\r"), true, "007 ->        P 0 s Hello\r"},
        {Entry(0, 0, 's', "Hello\r"), false, "Hello\r"},
        {Entry(-1, -1, QspAck, ""), true, "007 ->            A \r\n"},
        {Entry(-1, -1, QspAck, ""), false, "\r\n"},
        {Entry(0x12345678, 1, 'r', ""), true, "007 -> ABCDEFGH 1 !ReStart! \r\n"},
        {Entry(5, 2, 'g', std::string("\x0c\xff\x00", 3)), true, "007 ->        E 2 G 012 255 000 \r\n"},
        {Entry(5, 2, 'g', std::string("\x0c", 1)), false, "       E Online Diags = 012 \r\n"},
        {Entry(1, 0, 's', "A\tB", true), true, "007 ->        A 0 s AB\r\n"},
        {Entry(1, 0, 's', "A\tB", true), false, "A\tB"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh 7, since only the numbered form advances the counter.
        std::int16_t counter = 7;
        EXPECT_EQ(QspMonitorLine(c.entry, c.numbers, counter), c.expected) << c.expected;
        EXPECT_EQ(counter, c.numbers ? 8 : 7);
    }
    std::int16_t counter = 998;
    const QspRxEntry ack = Entry(-1, -1, QspAck, "");
    // The number is printed before it is advanced, and 999 is followed by 000, which keeps the
    // column three digits wide.
    EXPECT_EQ(QspMonitorLine(ack, true, counter).substr(0, 3), "998");
    EXPECT_EQ(QspMonitorLine(ack, true, counter).substr(0, 3), "999");
    EXPECT_EQ(QspMonitorLine(ack, true, counter).substr(0, 3), "000");
}

TEST(TerminalText, SRecordLineShowsAsManyAddressDigitsAsTheTypeCarries)
{
    SRecordLine line;
    line.typeLetter = 'S';
    line.typeDigit = 1;
    line.dataCount = 3;
    line.address = 0x1000;
    line.data[0] = 1;
    line.data[1] = 2;
    line.data[2] = 3;
    EXPECT_EQ(SRecordDisplayLine(line), "S1 03 1000  01 02 03");
    line.typeDigit = 2;
    line.address = 0x123456;
    line.dataCount = 0;
    // The blank after the address stays even when there are no data bytes.
    EXPECT_EQ(SRecordDisplayLine(line), "S2 00 123456 ");
    line.typeDigit = 8;
    line.address = 0x7F;
    EXPECT_EQ(SRecordDisplayLine(line), "S8 00 7F ");
    line.dataCount = 100000; // no more bytes than the entry holds
    EXPECT_EQ(SRecordDisplayLine(line).size(), std::string("S8 ?? 7F ").size() + 3 * kSRecordDataCapacity);
}

TEST(TerminalText, EchoOfASentQspFrame)
{
    EXPECT_EQ(QspEchoLine(0, 0, 's', "text"), "       P 0 s text");
    // Unlike the monitor line, the echo prints a port of -1 as a number.
    EXPECT_EQ(QspEchoLine(0, -1, QspEnq, ""), "       P -1 E ");
}

TEST(TerminalText, TextTerminalsSendSyncEscAndKeyedModesAsTheirPlainTwins)
{
    // Each pair holds the mode selected and the mode expected to be sent. 0, 2 and 4 go to the
    // next higher number, 9 and 11 to 7, 10 and 12 to 8; the rest stay as they are.
    const std::vector<std::pair<int, int>> modes{{0, 1}, {1, 1}, {2, 3}, {4, 5}, {6, 6}, {7, 7},
                                                 {8, 8}, {9, 7}, {10, 8}, {11, 7}, {12, 8}};
    for (const auto& [mode, sent] : modes)
        EXPECT_EQ(TextTxMode(mode), sent) << mode;
}

TEST(TerminalText, LineAndBlockNumbersWrap)
{
    std::int16_t counter = 998;
    EXPECT_EQ(NumberLine("a", counter), "998 a");
    // An empty line still uses up a number.
    EXPECT_EQ(NumberLine("", counter), "999 ");
    EXPECT_EQ(NumberLine("b", counter), "000 b");

    General::ByteBuffer bytes(20, 0xAA);
    counter = 254;
    // The first byte of each 16-byte block is overwritten, not shifted. Twenty bytes make two
    // blocks, at 0 and 16, which take 254 and 255; the counter then wraps to 0.
    NumberHexBlocks(bytes, 20, counter);
    EXPECT_EQ(bytes[0], 254);
    EXPECT_EQ(bytes[16], 255);
    EXPECT_EQ(bytes[1], 0xAA);
    EXPECT_EQ(counter, 0);
    General::ByteBuffer sixteen(16, 0xAA);
    // Exactly 16 bytes are one block, so the counter moves by one only.
    NumberHexBlocks(sixteen, 16, counter);
    EXPECT_EQ(sixteen[0], 0);
    EXPECT_EQ(counter, 1);
}

TEST(TerminalText, SRecordEntryBecomesAnS1LineOrS2PastFFFF)
{
    classComm link;
    // The first four digits are the address, the rest are data bytes in pairs.
    EXPECT_EQ(SRecordFromEntry(link, "10000A0B0C"), "S1" + link.MessSRecord(0x1000, {0x0A, 0x0B, 0x0C}, 3));
    // A single digit left at the end still makes a byte, here 00.
    EXPECT_EQ(SRecordFromEntry(link, "10000A0B0"), "S1" + link.MessSRecord(0x1000, {0x0A, 0x0B, 0x00}, 3));
    // The last byte lies at 10000: the body carries a 24-bit address, so the record is S2.
    const std::string wide = SRecordFromEntry(link, "FFFF0102");
    EXPECT_EQ(wide.substr(0, 2), "S2");
    // The count 06 covers three address bytes, two data bytes and the checksum; 00FFFF is the
    // address.
    EXPECT_EQ(wide.substr(2, 8), "0600FFFF");
}

TEST(TerminalText, HexEntryKeepsDigitsInPairs)
{
    struct Case {
        std::string typed;
        std::string shaped;
    };
    // A blank follows each completed pair. Surplus blanks go when digits follow them but stay at
    // the end, and a blank typed after a single digit is kept.
    const std::vector<Case> cases{
        {"12", "12 "},        {"123", "12 3"},       {"ABCDEF", "AB CD EF "}, {"ABCDE F", "AB CD E F"},
        {"AB  CD", "AB CD "}, {"1 ", "1 "},          {"AB  ", "AB  "},        {"", ""},
    };
    for (const Case& c : cases) {
        const EntryEdit result = HexEntryReshape(c.typed, static_cast<std::int32_t>(c.typed.size()));
        EXPECT_EQ(result.text, c.shaped) << c.typed;
        // Reshaping a shaped text must change nothing, or blanks would pile up with repeated
        // passes.
        EXPECT_EQ(HexEntryReshape(result.text, 0).text, result.text) << "stable: " << c.typed;
        if (!c.typed.empty()) {
            EXPECT_EQ(result.caret, static_cast<std::int32_t>(c.shaped.size())) << c.typed;
        }
    }
    // Typing in the middle: the caret follows the blanks inserted before it.
    EXPECT_EQ(HexEntryReshape("1234", 3), (EntryEdit{"12 34 ", 5}));
}

TEST(TerminalText, HexEntryKeys)
{
    // keyAscii is the key to pass on, with lower-case hex digits raised to capitals; 0 swallows
    // the key.
    EXPECT_EQ(HexEntryKey('a', "", 0).keyAscii, 'A');
    EXPECT_EQ(HexEntryKey('7', "", 0).keyAscii, '7');
    EXPECT_EQ(HexEntryKey(' ', "", 0).keyAscii, ' ');
    for (int refused : {int{'G'}, int{'-'}, 22 /* Ctrl+V */, int{'z'}})
        EXPECT_EQ(HexEntryKey(refused, "", 0).keyAscii, 0) << refused;

    // Backspace at the end after a complete group takes the blank and the digit before it.
    HexKeyResult atEnd = HexEntryKey(8, "AB CD ", 6);
    // The edit already holds the text after the deletion, so the key itself must not act as well.
    EXPECT_EQ(atEnd.keyAscii, 0);
    ASSERT_TRUE(atEnd.edit);
    EXPECT_EQ(*atEnd.edit, (EntryEdit{"AB C", 4}));
    // Right after a blank in the middle: the digit before the blank goes, the blank stays.
    HexKeyResult middle = HexEntryKey(8, "AB CD ", 3);
    ASSERT_TRUE(middle.edit);
    EXPECT_EQ(*middle.edit, (EntryEdit{"A CD ", 1}));
    // Nothing to cut before the start: the key is swallowed.
    EXPECT_EQ(HexEntryKey(8, " ", 1).keyAscii, 0);
    // No edit means that the text and caret stay as they are.
    EXPECT_FALSE(HexEntryKey(8, " ", 1).edit);
    EXPECT_EQ(HexEntryKey(8, " AB", 1).keyAscii, 0);
    EXPECT_FALSE(HexEntryKey(8, " AB", 1).edit);
    // Otherwise backspace does its normal work.
    EXPECT_EQ(HexEntryKey(8, "AB C", 4).keyAscii, 8);
}

TEST(TerminalText, ConnectGuardDropsNineCharactersAcrossChunks)
{
    std::int32_t skipped = 0;
    EXPECT_EQ(ApplyConnectGuard("ABCDEFGHIJKL", true, skipped), "JKL");
    EXPECT_EQ(skipped, 9);
    skipped = 0;
    EXPECT_EQ(ApplyConnectGuard("ABCD", true, skipped), "");
    EXPECT_EQ(skipped, 4);
    // Four characters were skipped before, so five more (EFGHI) go and the guard is used up; the
    // next chunk passes whole.
    EXPECT_EQ(ApplyConnectGuard("EFGHIJKL", true, skipped), "JKL");
    EXPECT_EQ(ApplyConnectGuard("MN", true, skipped), "MN");
    skipped = 0;
    EXPECT_EQ(ApplyConnectGuard("ABC", false, skipped), "ABC"); // no guard running
    EXPECT_EQ(skipped, 0);
}

TEST(TerminalText, DdeKeysAnywhereFirstOccurrenceUpToTheNextBlank)
{
    EXPECT_EQ(DdeKeyValue("App=Partner Topic=T Item=I", "Topic="), "T");
    // The key is found even inside a longer word, and the first match wins.
    EXPECT_EQ(DdeKeyValue("xyzApp=One App=Two", "App="), "One");
    // A key that is present without a value gives an empty string, which differs from the empty
    // result for a missing key.
    EXPECT_EQ(DdeKeyValue("App= Topic=T", "App="), "");
    EXPECT_EQ(DdeKeyValue("Item=last", "Item="), "last");
    // Keys are matched case-sensitively.
    EXPECT_FALSE(DdeKeyValue("app=lower", "App="));
}

} // namespace
