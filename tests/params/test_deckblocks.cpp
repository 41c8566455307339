/*
 * Radio deck settings are turned into the hex text of a modem reply and parsed back, and a block
 * of calibration tables is encoded, damaged and decoded. Data runs from an image through
 * GetChannelRadioParms and the two block builders into hex lines, then through ParseRadioDeckText
 * into a second image for comparison. The parser returns an empty string once a complete reply is
 * stored; until then it returns text and leaves the image alone. SetUp loads the radio data first,
 * because the defaults draw on it.
 */
#include "params/deckblocks.h"

#include "params/factorydefaults.h"
#include "params/radiostartup.h"
#include "paramstest.h"
#include "foundation/convert.h"
#include "radio/channelparms.h"
#include "radio/synthesizer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

using namespace DidararIVParms;
using General::ByteBuffer;

namespace {

class ParamsDeckBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory is deleted when SetUp returns, so whatever the tests need from the file
        // has to be in memory by then.
        QTemporaryDir dir;
        DidararIVSpecial::InitRadioData(paramstest::PathIn(dir, "radspecs.cfg"));
        // Type and range go in before DefaultParmImage, which picks the tune points by them. The
        // values set after the call are there so that the defaults can't replace them.
        source.Tune.RadioType = 0;
        source.Tune.RadioRange = 5;
        DidararIVSpecial::DefaultParmImage(source, true);
        source.Tune.RssiCalAdj = -5;
        source.Tune.SpecialChanFreqWarp = 0;
        // Each channel gets its own frequencies and power, so swapped channels show up. Channel 15
        // receives at 451 + 15 * 0.5 = 458.5 MHz, and its power of 215 still fits in a byte.
        for (int c = 0; c < ChannelCount; ++c) {
            ChannelFreqEntry& e = source.Freq[static_cast<std::size_t>(c)];
            e.RxFreq = 451000000 + c * 500000;
            e.TxFreq = 456000000 + c * 250000;
            e.UserPwrSet = static_cast<std::int16_t>(200 + c);
        }
    }

    // The hex text of one 40-byte block.
    static std::string Hex(const ByteBuffer& block) { return General::BytesToHex(block, 40); }

    // The reply a modem sends for the image: header, radio section, then `lines` channels.
    std::string Reply(const ModemParmImage& image, int lines, const char* header = "001:Radio Deck 0") const
    {
        // Label 000 holds the radio section and label k holds channel index k - 1, so 016 is
        // channel 15. A block line has 4 + 80 + 2 = 86 characters.
        std::string text = std::string(header) + "\r\n";
        ChannelRadioParms r;
        DidararIVSynthesizer::GetChannelRadioParms(r, image.Tune, image.Freq, 0);
        ByteBuffer block(40, 0);
        BuildRadioInfoBytes(block, r);
        text += "000:" + Hex(block) + "\r\n";
        for (int k = 1; k <= lines; ++k) {
            DidararIVSynthesizer::GetChannelRadioParms(r, image.Tune, image.Freq, static_cast<std::int16_t>(k - 1));
            block.assign(40, 0);
            BuildChannelSynthBytes(block, r, false);
            text += Convert::FormatNumber(k, "000") + ":" + Hex(block) + "\r\n";
        }
        return text;
    }

    // What a read-back of channel c gives: the settings as unpacked for the synthesizer.
    ChannelFreqEntry Unpacked(int c) const
    {
        // The expected entry passes through the same unpacking as the reply, so whatever
        // GetChannelRadioParms adjusts is on both sides of the comparison.
        ChannelRadioParms r;
        DidararIVSynthesizer::GetChannelRadioParms(r, source.Tune, source.Freq, static_cast<std::int16_t>(c));
        ChannelFreqEntry e;
        e.RxFreq = r.RxFreq; e.TxFreq = r.TxFreq; e.FrontSet = r.FrontSet; e.GainSet = r.GainSet;
        e.ModSet = r.ModSet; e.UserPwrSet = r.UserPwrSet; e.PwrSet = r.PwrSet; e.PwrMeter = r.PwrMeter;
        e.FreqWarpAdj = r.FreqWarpAdj; e.DevSet = r.DevSet; e.DevAdj = r.DevAdj; e.GainAdj = r.GainAdj;
        return e;
    }

    ModemParmImage source;
};

} // namespace

TEST_F(ParamsDeckBlocks, SixteenChannelReplySplitAnywhereGivesTheSameImage)
{
    const std::string reply = Reply(source, 16);
    std::int16_t linesDone = 0;
    ModemParmImage whole;
    ASSERT_EQ(ParseRadioDeckText(linesDone, whole, reply, 0, 40, true), "");
    EXPECT_EQ(linesDone, 16);
    // The section is compared field by field because the band edges differ in units: source holds
    // 450000000 in hertz, and the parsed image holds 4500.
    EXPECT_EQ(whole.Tune.RadioType, 0);
    EXPECT_EQ(whole.Tune.RadioRange, 5);
    EXPECT_EQ(whole.Tune.ChanBW, source.Tune.ChanBW);
    EXPECT_EQ(whole.Tune.RssiCalAdj, -5);
    EXPECT_EQ(whole.Tune.RssiThresh, source.Tune.RssiThresh);
    EXPECT_EQ(whole.Tune.FrontAdj, source.Tune.FrontAdj);
    EXPECT_EQ(whole.Tune.TxMod5, source.Tune.TxMod5);
    EXPECT_EQ(whole.Tune.BandLowFreq, 4500);  // units of 100 kHz
    EXPECT_FALSE(whole.Tune.Sa7026Synth);
    for (int c = 0; c < ChannelCount; ++c)
        EXPECT_EQ(whole.Freq[static_cast<std::size_t>(c)], Unpacked(c)) << c;

    std::mt19937 random(7);
    for (int trial = 0; trial < 20; ++trial) {
        ModemParmImage image;
        const ModemParmImage untouched = image;
        std::string kept;
        std::size_t at = 0;
        std::string result = "pending";
        while (at < reply.size()) {
            // Pieces have 1 to 97 characters against 86 for a block line, so a cut can fall inside
            // a label, a byte or a line end.
            const std::size_t chunk = 1 + random() % 97;
            kept += reply.substr(at, chunk);
            at += chunk;
            // linesDone still holds the count from the parse before, 16 when the first trial
            // starts, and that must not make a new reply look finished.
            result = ParseRadioDeckText(linesDone, image, kept, 0, 40, true);
            if (result.empty())
                break;
            EXPECT_EQ(image, untouched) << "stored before the reply was complete";
            // The returned text already holds what the next call needs from earlier pieces, so it
            // replaces kept and is not added to it.
            kept = result;
        }
        ASSERT_EQ(result, "");
        EXPECT_EQ(image.Tune, whole.Tune);
        EXPECT_EQ(image.Freq, whole.Freq);
    }
}

TEST_F(ParamsDeckBlocks, OneChannelReplyNeedsOnlyTwoLines)
{
    // With the last argument false, one channel line completes the reply. The 123 in channel 7
    // shows that the remaining channels are not filled from channel 0.
    ModemParmImage image;
    image.Freq[7].RxFreq = 123;
    std::int16_t linesDone = 0;
    ASSERT_EQ(ParseRadioDeckText(linesDone, image, Reply(source, 1), 0, 40, false), "");
    EXPECT_EQ(linesDone, 1);
    EXPECT_EQ(image.Freq[0], Unpacked(0));
    EXPECT_EQ(image.Freq[7].RxFreq, 123);
}

TEST_F(ParamsDeckBlocks, IncompleteOrMalformedRepliesAreNeverStored)
{
    const std::string good = Reply(source, 16);
    // The expected linesDone is the last channel line accepted before the fault, or -1 where the
    // header itself is not accepted.
    struct Case {
        const char* name;
        std::string text;
        std::int16_t linesDone;
    };
    std::string shortLast = good.substr(0, good.size() - 3) + "\r\n";  // last line 79 characters
    std::string longLine = good;
    longLine.insert(longLine.find("\r\n005:"), "AB");                  // line 4 yields 41 bytes
    std::string gap = good;
    gap.replace(gap.find("007:") + 4, 2, "  ");                         // 80 characters, 39 bytes
    const Case cases[] = {
        {"no colon yet", "Radio", -1},
        {"five blanks", Reply(source, 16, "001:Radio Deck     0"), -1},
        {"last line short", shortLast, 15},
        {"last line cut inside a byte", good.substr(0, good.size() - 3), 15},
        {"line too long", longLine, 3},
        {"byte missing", gap, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemParmImage image;
        std::int16_t linesDone = -1;
        EXPECT_NE(ParseRadioDeckText(linesDone, image, c.text, 0, 40, true), "");
        // The last cases hold a readable radio section and up to 15 good channels, yet the image
        // must still equal a fresh one.
        EXPECT_EQ(image, ModemParmImage{});
        EXPECT_EQ(linesDone, c.linesDone);
    }
}

TEST_F(ParamsDeckBlocks, HeaderBlanksCaseAndSpacing)
{
    std::string spaced = Reply(source, 1, "001:Radio Deck  0");
    // Lower-case digits and blanks between the byte pairs of the channel line.
    const std::size_t data = spaced.find("001:", 5) + 4;
    // data was searched for from position 5 because the header starts with 001: as well; the + 4
    // steps over the label.
    const std::size_t end = spaced.find('\r', data);
    std::string line;
    for (std::size_t i = data; i < end; i += 2)
        line += spaced.substr(i, 2) + " ";
    for (char& ch : line)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    spaced.replace(data, end - data, line);

    ModemParmImage plain, lower;
    std::int16_t linesDone = 0;
    ASSERT_EQ(ParseRadioDeckText(linesDone, plain, Reply(source, 1), 0, 40, false), "");
    ASSERT_EQ(ParseRadioDeckText(linesDone, lower, spaced, 0, 40, false), "");
    EXPECT_EQ(lower, plain);
}

TEST_F(ParamsDeckBlocks, RadioSectionAndChannelByteRules)
{
    ChannelRadioParms r;
    DidararIVSynthesizer::GetChannelRadioParms(r, source.Tune, source.Freq, 0);
    ByteBuffer section(40, 0);
    BuildRadioInfoBytes(section, r);
    // Bytes 6 and 18 are read as signed, so 0x80 gives -128 and 0xFE gives -2. Byte 17 is
    // converted: 50 comes back as a threshold of 80.
    section[6] = 0x80;
    section[17] = 50;
    section[18] = 0xFE;
    ByteBuffer channel(40, 0);
    BuildChannelSynthBytes(channel, r, true);
    EXPECT_EQ(channel[29], 255);  // full user power
    channel[34] = 0;
    channel[35] = 0;
    ByteBuffer empty(40, 0);  // channel 1: synthesizer bytes that give no frequency
    const std::string reply = "000:Radio Deck 0\r\n000:" + Hex(section) + "\r\n001:" + Hex(channel)
        + "\r\n002:" + Hex(empty) + "\r\n";

    ModemParmImage image;
    image.Identity = paramstest::AllFeatures();
    std::int16_t linesDone = 0;
    // Only two channel lines: with sixteen channels the reply is incomplete.
    EXPECT_NE(ParseRadioDeckText(linesDone, image, reply, 0, 40, true), "");
    std::string full = reply;
    for (int k = 3; k <= 16; ++k)
        full += Convert::FormatNumber(k, "000") + ":" + Hex(empty) + "\r\n";
    ASSERT_EQ(ParseRadioDeckText(linesDone, image, full, 0, 40, true), "");
    EXPECT_EQ(image.Tune.RssiCalAdj, -128);
    EXPECT_EQ(image.Tune.RssiThresh, 80);
    EXPECT_EQ(image.Tune.SpecialChanFreqWarp, -2);
    EXPECT_EQ(image.Freq[0].DevAdj, image.Freq[0].DevSet);
    EXPECT_EQ(image.Freq[0].GainAdj, image.Freq[0].GainSet);
    EXPECT_EQ(image.Freq[0].UserPwrSet, 255);
    // A channel whose synthesizer bytes give no frequency takes over the whole entry of channel 0.
    for (int c = 1; c < ChannelCount; ++c)
        EXPECT_EQ(image.Freq[static_cast<std::size_t>(c)], image.Freq[0]) << c;
}

TEST_F(ParamsDeckBlocks, SplinterChannelsLoseChannelZerosCorrection)
{
    // Deck type 1, range 6, quarter channel: 154.45625 MHz is a splinter frequency.
    ModemParmImage image;
    image.Tune.RadioType = 1;
    image.Tune.RadioRange = 6;
    DidararIVSpecial::DefaultParmImage(image, true);
    image.Tune.ChanBW = 2;
    image.Tune.SpecialChanFreqWarp = -53;
    image.Freq[0].RxFreq = 154456250;
    image.Freq[0].TxFreq = 154456250;
    ChannelRadioParms r;
    DidararIVSynthesizer::GetChannelRadioParms(r, image.Tune, image.Freq, 0);
    ByteBuffer section(40, 0), channel(40, 0);
    BuildRadioInfoBytes(section, r);
    BuildChannelSynthBytes(channel, r, false);
    // The 13 synthesizer bytes must decode to exactly the splinter frequency. A step off it, the
    // correction might not apply and the last check would prove nothing.
    ASSERT_EQ(DidararIVSynthesizer::DecodeSynthWords(
                  ByteBuffer(channel.begin(), channel.begin() + 13), 1, 6, false), 154456250);
    // The warp byte has an offset of 128, so 0x80 means 0. Taking off the correction then gives 0
    // - (-53) = 53.
    channel[32] = 0x80;  // stored warp 0
    const std::string reply = "001:Radio Deck 0\r\n000:" + Hex(section) + "\r\n001:" + Hex(channel) + "\r\n";
    ModemParmImage read;
    std::int16_t linesDone = 0;
    ASSERT_EQ(ParseRadioDeckText(linesDone, read, reply, 0, 40, false), "");
    EXPECT_EQ(read.Freq[0].FreqWarpAdj, 53);
}

TEST_F(ParamsDeckBlocks, BandEdgesInUnitsOf100kHz)
{
    ChannelRadioParms r;
    r.RadioType = 0;
    r.RadioRange = 2;  // Low point 403 MHz
    // The 0xEE fill reveals bytes that the builder leaves alone. 403 MHz is 4030 units, or 0x0FBE,
    // stored with the high byte first.
    ByteBuffer block(40, 0xEE);
    EXPECT_EQ(BuildRadioInfoBytes(block, r), 40);
    EXPECT_EQ(block[1], 0x0F);
    EXPECT_EQ(block[2], 0xBE);
    EXPECT_EQ(block[31], 0xEE);  // spare bytes untouched

    r.RadioType = 7;  // outside the tables: no band edges
    block.assign(40, 0xEE);
    BuildRadioInfoBytes(block, r);
    EXPECT_EQ(block[1], 0xEE);
    EXPECT_EQ(block[4], 0xEE);
}

TEST_F(ParamsDeckBlocks, TableBlockRoundTripAndDamage)
{
    ModemParmImage image;
    CalibrationTables& t = image.Table;
    t.NumTablesPresent = 3;
    t.RssiTableID = 70000;  // comes back as its low 16 bits
    t.RssiTempTableID = 8001;
    t.PwrTableID = 8002;
    // The tables hold 0 to 255 in three different orders, so swapped or shifted tables fail the
    // comparison.
    for (std::size_t i = 0; i < 256; ++i) {
        t.RssiTable[i] = static_cast<std::int16_t>(i);
        t.RssiTempTable[i] = static_cast<std::int16_t>(255 - i);
        t.PwrTable[i] = static_cast<std::int16_t>((i * 5) & 0xFF);
    }
    ByteBuffer block(800, 0);
    ASSERT_EQ(EncodeRssiTempTable(block, image), 779);
    // The temperature table starts at byte 263 with 16 bytes to a row, so this is byte 263 + 16 +
    // 2 = 281.
    EXPECT_EQ(block[263 + 16 * 1 + 2], t.RssiTempTable[RssiTempCell(1, 2)]);

    ModemParmImage read;
    DecodeRssiTempTable(read, block);
    EXPECT_TRUE(read.Table.TablesValid);
    EXPECT_EQ(read.Table.RssiTableID, 70000 & 0xFFFF);
    EXPECT_EQ(read.Table.RssiTable, t.RssiTable);
    EXPECT_EQ(read.Table.RssiTempTable, t.RssiTempTable);
    EXPECT_EQ(read.Table.PwrTable, t.PwrTable);
    EXPECT_EQ(read.Table.TablesCrc, General::GetDword(block, 775));

    // One bit is flipped in the first byte, in the temperature table, in the last byte before the
    // CRC and in the CRC itself.
    for (int damaged : {0, 400, 774, 776}) {
        ByteBuffer bad = block;
        bad[static_cast<std::size_t>(damaged)] ^= 0x01;
        ModemParmImage broken;
        DecodeRssiTempTable(broken, bad);
        EXPECT_FALSE(broken.Table.TablesValid) << damaged;
        EXPECT_EQ(broken.Table.NumTablesPresent, 0);
        EXPECT_EQ(broken.Table.RssiTable, CalibrationTables{}.RssiTable);
        EXPECT_EQ(broken.Table.TablesCrc, General::GetDword(bad, 775));
    }
    // 700 bytes end before the CRC at 775, so the decoder has to check the length before it reads
    // that far.
    ModemParmImage truncated;
    DecodeRssiTempTable(truncated, ByteBuffer(block.begin(), block.begin() + 700));
    EXPECT_FALSE(truncated.Table.TablesValid);
}
