/*
 * Feeds reply texts to the parsers for the unit's list, CWID, device list and radio deck replies.
 * They share one contract: an empty result means the reply was taken, any other result is text to
 * keep and put in front of the next frame. The tests therefore check both the returned text and
 * what the target structure holds afterwards, since a refused reply may leave it untouched or
 * partly filled. Small builders make the longer replies, and the pair list's lookup and add are
 * tested on their own.
 */
#include "modem/globalx.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Stops right after the free buffers so that each test can add its own ending. The counters are
// hexadecimal (P=0010 is 16), while the version V2.10 is read as decimal 2 and 10.
const std::string kListHead =
    "001: V2.10 P=0010 A=000F R=0002 N=0001 US=05 RT=000000B4 MT=03 SM=01 T1=05 X02 T2=0A "
    "PM=02 RM=02 DM=01 BF=0010";
const std::string kList = kListHead + "+0002/0020 SB=00FF\r";

TEST(ParseListParameters, FullReply)
{
    UnitListParameters r;
    EXPECT_EQ(GlobalX::ParseListParameters(r, kList), "");
    EXPECT_EQ(r.shortId, 1);
    EXPECT_EQ(r.majorVersion, 2);
    EXPECT_EQ(r.minorVersion, 10);
    EXPECT_EQ(r.packetsSent, 16);
    EXPECT_EQ(r.packetsAccepted, 15);
    EXPECT_EQ(r.retriesSent, 2);
    EXPECT_EQ(r.noAcks, 1);
    // Status 05 has bits 0 and 2 set, so two of the six error flags below come out true.
    EXPECT_EQ(r.unitStatus, 5);
    EXPECT_TRUE(r.romChecksumError);
    EXPECT_FALSE(r.ramChecksumError);
    EXPECT_TRUE(r.novRamCrcError);
    EXPECT_FALSE(r.txFuseError);
    EXPECT_FALSE(r.txSwrError);
    EXPECT_FALSE(r.novRamBatteryError);
    // RT=000000B4 is 180 and is stored divided by three.
    EXPECT_DOUBLE_EQ(r.runningTime, 60.0);
    EXPECT_EQ(r.maxTries, 3);
    EXPECT_EQ(r.stationMode, 1);
    EXPECT_EQ(r.txTurnOn, 5);
    EXPECT_EQ(r.txMultiplier, 2);
    EXPECT_EQ(r.txTurnOff, 10);
    EXPECT_EQ(r.parmsVer, 2);
    EXPECT_EQ(r.radioVer, 2);
    EXPECT_EQ(r.diagsVer, 1);
    EXPECT_EQ(r.buffersFree, 16);
    EXPECT_EQ(r.buffersFreeDelta, 2);
    EXPECT_TRUE(r.buffersFreeDeltaFound);
    EXPECT_EQ(r.buffersTotal, 32);
    EXPECT_EQ(r.subBandMask, 255);
    EXPECT_TRUE(r.subBandMaskFound);
}

TEST(ParseListParameters, OptionalPartsMissing)
{
    UnitListParameters r;
    // A leftover value shows that a missing SB part resets the mask to 0; the found flag tells
    // this from a mask sent as 0.
    r.subBandMask = 77;
    EXPECT_EQ(GlobalX::ParseListParameters(r, kListHead + "+0002/0020\r"), "");
    EXPECT_EQ(r.subBandMask, 0);
    EXPECT_FALSE(r.subBandMaskFound);
    EXPECT_EQ(r.buffersTotal, 32);

    EXPECT_EQ(GlobalX::ParseListParameters(r, kListHead + "/0020 SB=00FF\r"), "");
    EXPECT_EQ(r.buffersFreeDelta, 0);
    EXPECT_FALSE(r.buffersFreeDeltaFound);
    EXPECT_EQ(r.buffersFree, 16);
    EXPECT_EQ(r.subBandMask, 255);
}

TEST(ParseListParameters, ReplySplitInsideTheBuffers)
{
    UnitListParameters r;
    r.packetsSent = 99;
    const std::string kept = GlobalX::ParseListParameters(r, kListHead);
    EXPECT_EQ(kept, kListHead);
    EXPECT_EQ(r.packetsSent, 0); // reset before the incomplete buffers were seen
    EXPECT_EQ(GlobalX::ParseListParameters(r, kept + "+0002/0020 SB=00FF\r"), "");
    EXPECT_EQ(r.packetsSent, 16);
    EXPECT_EQ(r.buffersTotal, 32);
}

TEST(ParseListParameters, RequiredKeyMissingIsNotTaken)
{
    std::string text = kList;
    text.erase(text.find(" T2=0A"), 6);
    UnitListParameters r;
    r.packetsSent = 99;
    // Only the stray "zz" in front of the reply is cut off. Unlike a reply split inside the
    // buffers, one lacking a key leaves the fields as they were, hence the 99.
    EXPECT_EQ(GlobalX::ParseListParameters(r, "zz" + text), text);
    EXPECT_EQ(r.packetsSent, 99);
    EXPECT_EQ(GlobalX::ParseListParameters(r, "nothing"), "nothing");
}

TEST(ParseCwidReply, IntervalAndText)
{
    CwidParameters c;
    EXPECT_EQ(GlobalX::ParseCwidReply(c, "001:CWID is  030,\"ABC123\",K\r"), "");
    EXPECT_EQ(c.interval, 30);
    EXPECT_EQ(c.idText, "ABC123");
    // A CR between the quotes does not end the reply; it is left out of the text.
    EXPECT_EQ(GlobalX::ParseCwidReply(c, "001:CWID is  030,\"AB\rC\",K\r"), "");
    EXPECT_EQ(c.idText, "ABC");
}

TEST(ParseCwidReply, IncompleteReplyIsNotTaken)
{
    CwidParameters c;
    c.idText = "OLD";
    const std::string text = "001:CWID is 030,\"ABC";
    const std::string kept = GlobalX::ParseCwidReply(c, text);
    EXPECT_EQ(kept, text);
    EXPECT_EQ(c.idText, "OLD");
    // The next frame completes it without anything inserted at the seam.
    EXPECT_EQ(GlobalX::ParseCwidReply(c, kept + "123\",K\r"), "");
    EXPECT_EQ(c.idText, "ABC123");
    EXPECT_EQ(GlobalX::ParseCwidReply(c, "001:Ok\r"), "001:Ok\r");
}

// Pair i is numbered i + 1 with value i * 7, so the fifth is 005:028; the last is always 255:000.
// Four pairs go on a line, and a CR ends each line and the list.
std::string DeviceList(int device, int pairs, const std::string& blanks = " ")
{
    std::string text = "001:Device" + blanks + std::to_string(device) + "\r";
    for (int i = 0; i < pairs; ++i) {
        const int number = i == pairs - 1 ? 255 : i + 1;
        char pair[16];
        std::snprintf(pair, sizeof pair, "%03d:%03d", number, number == 255 ? 0 : (i * 7) % 1000);
        text += pair;
        text += (i % 4 == 3 || i == pairs - 1) ? "\r" : ", ";
    }
    return text;
}

TEST(ParseDeviceList, TakenOnlyWhenLongEnoughAndEndingWith255)
{
    ParmList list;
    // The last argument is a count the list must exceed: 37 pairs pass 36, while exactly 36 do
    // not.
    EXPECT_EQ(GlobalX::ParseDeviceList(list, DeviceList(0, 37), 0, 36), "");
    ASSERT_EQ(list.size(), 37u);
    EXPECT_EQ(list.front(), (ParmPair{1, 0}));
    EXPECT_EQ(list[4], (ParmPair{5, 28}));
    EXPECT_EQ(list.back(), (ParmPair{255, 0}));

    const std::string shortList = DeviceList(0, 36);
    EXPECT_EQ(GlobalX::ParseDeviceList(list, shortList, 0, 36), shortList);
    EXPECT_EQ(list.size(), 36u); // the pairs read so far stay

    std::string badPair = DeviceList(0, 37);
    badPair.replace(badPair.find("005:"), 4, "05:");
    EXPECT_EQ(GlobalX::ParseDeviceList(list, badPair, 0, 36), badPair);
}

TEST(ParseDeviceList, KeyLineBlanksAndLastReply)
{
    ParmList list;
    // No blank and four blanks before the device number are both read; five are not.
    EXPECT_EQ(GlobalX::ParseDeviceList(list, DeviceList(1, 30, ""), 1, 26), "");
    EXPECT_EQ(GlobalX::ParseDeviceList(list, DeviceList(1, 30, "    "), 1, 26), "");
    const std::string fiveBlanks = DeviceList(1, 30, "     ");
    EXPECT_EQ(GlobalX::ParseDeviceList(list, fiveBlanks, 1, 26), fiveBlanks);
    const std::string otherDevice = DeviceList(2, 30);
    EXPECT_EQ(GlobalX::ParseDeviceList(list, otherDevice, 1, 26), otherDevice);

    // Two replies gathered: the pairs after the last key line count.
    std::string twice = DeviceList(2, 30) + "002:Device 2\r100:001, 255:000\r";
    // The 30 pairs of the first reply are dropped although they too end with 255, so two pairs
    // remain, just above the limit of 1.
    EXPECT_EQ(GlobalX::ParseDeviceList(list, twice, 2, 1), "");
    EXPECT_EQ(list, (ParmList{{100, 1}, {255, 0}}));
}

TEST(ParmList, LookupAndAdd)
{
    ParmList list;
    EXPECT_EQ(GlobalX::LookupPairValue(list, 5, -3), -3);
    GlobalX::AddPair(list, 5, 7);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], (ParmPair{5, 7}));
    // A second pair for number 5 does not change what the lookup finds: the first value, 7, still
    // wins.
    GlobalX::AddPair(list, 5, 9);
    EXPECT_EQ(GlobalX::LookupPairValue(list, 5, -3), 7);
    EXPECT_EQ(GlobalX::LookupPairValue(list, 6, -3), -3);
}

// Writes each value as two hex digits, counting up from the first and wrapping after 255. The
// offset is plain text, so a test can pair it with a block number that does not match.
std::string DeckReply(const std::string& marker, const std::string& offset, int values, int first)
{
    std::string text = "001:Radio Deck 0 " + marker + "\r" + offset + ":";
    static const char* digits = "0123456789ABCDEF";
    for (int i = 0; i < values; ++i) {
        const int v = (first + i) & 0xFF;
        text += digits[v >> 4];
        text += digits[v & 15];
    }
    return text + "\r";
}

TEST(ParseRadioDeckReply, StoresTheBlockAtItsOffset)
{
    DeckTable table{};
    // Block 2 starts at 2 * 32 = 64, which is offset 0040 in hex, and fills entries 64 to 95 with
    // 100 to 131.
    EXPECT_EQ(GlobalX::ParseRadioDeckReply(table, DeckReply("Table ", "0040", 32, 100), 2), "");
    EXPECT_EQ(table[63], 0);
    EXPECT_EQ(table[64], 100);
    EXPECT_EQ(table[95], 131);
    EXPECT_EQ(table[96], 0);

    const std::string other = DeckReply("Table ", "0040", 32, 1);
    // Offset 0040 belongs to block 2, so a caller waiting for block 3 gets the text back and the
    // table keeps its values.
    EXPECT_EQ(GlobalX::ParseRadioDeckReply(table, other, 3), other);
    EXPECT_EQ(table[64], 100);

    // The marker without its blank is read the same way.
    EXPECT_EQ(GlobalX::ParseRadioDeckReply(table, DeckReply("Table", "0060", 32, 5), 3), "");
    EXPECT_EQ(table[96], 5);
}

TEST(ParseRadioDeckReply, NeverStoresPastTheBlockOrTheTable)
{
    DeckTable table{};
    // 40 values for block 1: only the block's 32 are stored.
    EXPECT_EQ(GlobalX::ParseRadioDeckReply(table, DeckReply("Table ", "0020", 40, 1), 1), "");
    // Block 1 covers entries 32 to 63, so the last one stored is 1 + 31 = 32.
    EXPECT_EQ(table[63], 32);
    EXPECT_EQ(table[64], 0);

    // The last block holds 11 values; extra ones never reach past the table.
    EXPECT_EQ(GlobalX::ParseRadioDeckReply(table, DeckReply("Table ", "0300", 32, 200), 24), "");
    // Block 24 starts at 24 * 32 = 768, hex 0300; its eleventh and last value is 200 + 10 at entry
    // 778.
    EXPECT_EQ(table[768], 200);
    EXPECT_EQ(table[778], 210);

    // A block beyond the table is taken and stores nothing.
    const DeckTable before = table;
    EXPECT_EQ(GlobalX::ParseRadioDeckReply(table, DeckReply("Table ", "0320", 32, 9), 25), "");
    EXPECT_EQ(table, before);
}

TEST(ParseRadioDeckReply, IncompleteBlockIsNotTaken)
{
    DeckTable table{};
    // Too few values, a marker with no data and a reply of another kind are all handed back whole.
    for (const std::string& text : {std::string("001:Radio Deck 0 Table 0040:0102\r"),
                                    std::string("001:Radio Deck 0 Table \r"),
                                    std::string("001:Ok\r")}) {
        EXPECT_EQ(GlobalX::ParseRadioDeckReply(table, text, 2), text);
    }
    EXPECT_EQ(table, DeckTable{});
}

} // namespace
