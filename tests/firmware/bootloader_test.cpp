// The bootloader conversation: write frames against an independent decoder, the statistics
// reply, and reply collection over any chunking.
#include "firmware/bootloader.h"

#include "fwtest.h"
#include "sim_bootloader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace ProgFlash;

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string text;
    for (const int v : values)
        text += static_cast<char>(v);
    return text;
}

// A statistics reply around a given statistics line, padded to 200 characters or more.
std::string ReplyAround(const std::string& line)
{
    std::string reply = line + "\r\nBootloader v2.10.05 Jun 12 2003";
    while (reply.size() < 210)
        reply += ' ';
    return reply + "\r\n>";
}

const std::string kHeader = "800304010000800C0000"; // 128, 3, 4 banks, 256 x 128, start 3072, bank 0

// A bank's groups: boot CRC 12345678 (sent byte-reversed), CRC valid 1, load CRC, code length
// 0x73FB (sent low byte first), revisions 1..4, EXE 0x0E00, NMI 0x0C4C, 2 banks, logical n.
std::string BankGroups(int logical)
{
    return "78563412/01AABBCCDDFB7301020304000E4C0C020" + std::to_string(logical) + "80/";
}

TEST(WriteFrame, WorkedExamples)
{
    // The CRC field rule on "abc": register 0xCADBBE3D, sent 3D BE DB CA.
    const std::string abc = "abc";
    EXPECT_EQ(WriteFrameCrc(std::span(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size())),
              0xCADBBE3Du);
    const auto frame = EncodeWriteFrame(BootloaderWriteFrame{0x6261, {'c'}});
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, "Wabc" + Bytes({0x3D, 0xBE, 0xDB, 0xCA, 0x03}));

    // Sector 272: the low byte 16 is escaped, the high byte 1 is not.
    const auto sector272 = EncodeWriteFrame(BootloaderWriteFrame{272, General::ByteBuffer(128, 0x55)});
    ASSERT_TRUE(sector272);
    EXPECT_EQ(sector272->substr(0, 4), Bytes({'W', 16, 16, 1}));
    EXPECT_EQ(sector272->back(), '\x03');
}

TEST(WriteFrame, EscapesEveryMarkByteButTheFinalEtx)
{
    // Data with every special byte; search sector numbers until the CRC field holds one too.
    const General::ByteBuffer data = {3, 16, 24, 'W', 0, 255, 3, 3};
    for (std::uint16_t sector = 0; sector < 2000; ++sector) {
        const auto frame = EncodeWriteFrame(BootloaderWriteFrame{sector, data});
        ASSERT_TRUE(frame);
        std::string unescaped;
        std::size_t escapes = 0;
        ASSERT_EQ(frame->front(), 'W');
        ASSERT_EQ(frame->back(), '\x03');
        for (std::size_t i = 1; i + 1 < frame->size(); ++i) {
            const auto b = static_cast<std::uint8_t>((*frame)[i]);
            if (b == 16) {
                ++i;
                ASSERT_LT(i + 1, frame->size());
                const auto next = static_cast<std::uint8_t>((*frame)[i]);
                ASSERT_TRUE(NeedsEscape(next)) << "sector " << sector;
                ++escapes;
                unescaped += static_cast<char>(next);
            } else {
                ASSERT_FALSE(NeedsEscape(b)) << "unescaped " << int(b) << " in sector " << sector;
                unescaped += static_cast<char>(b);
            }
        }
        ASSERT_EQ(unescaped.size(), 2 + data.size() + 4);
        std::size_t marks = 0;
        for (const char c : unescaped)
            marks += NeedsEscape(static_cast<std::uint8_t>(c)) ? 1 : 0;
        EXPECT_EQ(escapes, marks);
        const std::string crcField = unescaped.substr(2 + data.size());
        bool crcHasMark = false;
        for (const char c : crcField)
            crcHasMark = crcHasMark || NeedsEscape(static_cast<std::uint8_t>(c));
        if (crcHasMark)
            return; // seen a CRC field that needed escaping, and it was escaped
    }
    FAIL() << "no CRC field with a byte to escape among 2000 sectors";
}

TEST(WriteFrame, DataLimitIs254Bytes)
{
    EXPECT_TRUE(EncodeWriteFrame(BootloaderWriteFrame{0, General::ByteBuffer(254, 1)}));
    EXPECT_FALSE(EncodeWriteFrame(BootloaderWriteFrame{0, General::ByteBuffer(255, 1)}));
}

TEST(WriteFrame, RoundTripThroughBootloaderOverRandomChunks)
{
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> pick(0, 5);
    std::uniform_int_distribution<int> sectorNumber(0, 65535);
    for (const int bytesPerSector : {1, 7, 128, 254}) {
        SimBootloaderCore::Layout layout;
        layout.sectorsPerBank = 16384; // every 16-bit sector number exists
        layout.bytesPerSector = bytesPerSector;
        SimBootloaderCore boot(layout);
        boot.PowerOn();
        ASSERT_NE(boot.Receive(BootloaderCommandSet::BootRequest), "");
        for (int round = 0; round < 40; ++round) {
            BootloaderWriteFrame frame;
            frame.Sector = static_cast<std::uint16_t>(sectorNumber(rng));
            for (int i = 0; i < bytesPerSector; ++i) {
                // Lean on the bytes the frame treats specially.
                static constexpr int kSpecial[] = {3, 16, 24, 'W', 'I', 'R'};
                frame.Data.push_back(static_cast<std::uint8_t>(pick(rng) < 3 ? kSpecial[pick(rng)] : anyByte(rng)));
            }
            const auto wire = EncodeWriteFrame(frame);
            ASSERT_TRUE(wire);
            std::string reply;
            for (const auto& chunk : fwtest::RandomChunks(*wire, rng))
                reply += boot.Receive(chunk);
            ASSERT_TRUE(HoldsSectorAck(reply)) << "B=" << bytesPerSector << " round " << round;
            ASSERT_EQ(boot.SectorsWritten().back(), frame.Sector);
            const auto at = boot.Flash().begin() + static_cast<std::ptrdiff_t>(frame.Sector) * bytesPerSector;
            EXPECT_TRUE(std::equal(frame.Data.begin(), frame.Data.end(), at));
        }
        EXPECT_EQ(boot.BadFrames(), 0);
    }
}

TEST(WriteFrame, CorruptedFrameIsRefused)
{
    SimBootloaderCore boot;
    boot.PowerOn();
    boot.Receive(BootloaderCommandSet::BootRequest);
    auto wire = *EncodeWriteFrame(BootloaderWriteFrame{300, General::ByteBuffer(128, 0x41)});
    wire[10] = 0x42;
    EXPECT_FALSE(HoldsSectorAck(boot.Receive(wire)));
    EXPECT_EQ(boot.BadFrames(), 1);
    EXPECT_TRUE(boot.SectorsWritten().empty());
}

TEST(Statistics, CompletenessRules)
{
    const std::string line = kHeader + "/" + BankGroups(0) + BankGroups(1) + BankGroups(2) + BankGroups(3);
    const std::string good = ReplyAround(line);
    EXPECT_TRUE(IsStatisticsComplete(good));

    // Well formed but shorter than 200 characters.
    const std::string shortReply = line.substr(0, 60) + "\r\nBootloader v2.10\r\n>";
    EXPECT_LT(shortReply.size(), 200u);
    EXPECT_FALSE(IsStatisticsComplete(shortReply));
    BootloaderStatistics stats;
    stats.BytesPerSector = 99;
    EXPECT_EQ(ParseStatistics(stats, shortReply), shortReply);
    EXPECT_EQ(stats.BytesPerSector, 99);

    // The "Bootloader" line first: no statistics line before it.
    EXPECT_FALSE(IsStatisticsComplete("Bootloader v2.10.05\r\n" + line + "\r\n>"));
    // No prompt after the Bootloader line yet.
    EXPECT_FALSE(IsStatisticsComplete(good.substr(0, good.size() - 1)));
    // Nothing at all.
    EXPECT_FALSE(IsStatisticsComplete(""));
}

TEST(Statistics, ParsesHeaderAndBanks)
{
    SimBootloaderCore::Layout layout;
    layout.sectorsPerBank = 512;
    layout.bytesPerSector = 64;
    layout.startAddress = 0x0800;
    layout.productCode = 0x81;
    SimBootloaderCore boot(layout);
    BootloaderStatistics stats;
    ASSERT_EQ(ParseStatistics(stats, boot.StatisticsReply()), "");
    EXPECT_EQ(stats.ProductCode, 0x81);
    EXPECT_EQ(stats.BootInterfaceVersion, 3);
    EXPECT_EQ(stats.BanksOfFlash, 4);
    EXPECT_EQ(stats.SectorsPerBank, 512);
    EXPECT_EQ(stats.BytesPerSector, 64);
    EXPECT_EQ(stats.StartAddress, 0x0800);
    for (int bank = 0; bank < 4; ++bank) {
        const auto& b = stats.Banks[static_cast<std::size_t>(bank)];
        EXPECT_EQ(b.CrcBootCalc, boot.BankCrc(bank)) << bank; // sent byte-reversed, read back
        EXPECT_EQ(b.CrcLoadCalc, 0xFFFFFFFFu);                 // erased flash
        EXPECT_EQ(b.CodeLength, 0xFFFF);
        EXPECT_EQ(b.LogicalBankNumber, bank);
        EXPECT_EQ(b.ProductCode, 0x81);
    }

    // Handcrafted groups: the byte orders of every bank field.
    const std::string line = kHeader + "/" + BankGroups(0) + BankGroups(1) + BankGroups(2) + BankGroups(3);
    ASSERT_EQ(ParseStatistics(stats, ReplyAround(line)), "");
    const auto& b0 = stats.Banks[0];
    EXPECT_EQ(b0.CrcBootCalc, 0x12345678u);
    EXPECT_EQ(b0.CrcValid, 1);
    EXPECT_EQ(b0.CrcLoadCalc, 0xAABBCCDDu);
    EXPECT_EQ(b0.CodeLength, 0x73FB);
    EXPECT_EQ(b0.BankRev, (std::array<std::int16_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(b0.ExeStartAddress, 0x0E00);
    EXPECT_EQ(b0.NmiVectorAddress, 0x0C4C);
    EXPECT_EQ(b0.BanksForProgram, 2);
    EXPECT_EQ(stats.Banks[3].LogicalBankNumber, 3);
    EXPECT_EQ(stats.ProductCode, 128);
    EXPECT_EQ(stats.StartAddress, 3072);
}

TEST(Statistics, LineVariants)
{
    const std::string banks = BankGroups(5) + BankGroups(6) + BankGroups(7) + BankGroups(8);
    const std::string header = "800304020000400C0000"; // 512 sectors of 64 bytes
    struct Case {
        const char* label;
        std::string line;
        std::int32_t sectorsPerBank; // header read (512) or defaults kept (256)
        int banksRead;               // banks whose logical number came from the line
    };
    const Case cases[] = {
        {"plain", header + "/" + banks, 512, 4},
        {"prompt in front is dropped", "0>" + header + "/" + banks, 512, 4},
        {"> at the 15th character stays", "ABCDEFGHIJKLMN>" + header + "/" + banks, 256, 0},
        {"lower-case hex", "800304020000400c0000/" + BankGroups(5) + BankGroups(6) + BankGroups(7) + BankGroups(8), 512, 4},
        {"two banks of flash", "800302020000400C0000/" + banks, 512, 2},
        {"malformed second bank", header + "/" + BankGroups(5) + "78563412/01AABBCCDDFB7301020304000E4C0C02060/" +
                                      BankGroups(7), 512, 1},
        {"no closing slash", header + "/" + BankGroups(5) + banks.substr(0, banks.size() - 1).substr(46), 512, 4},
        {"19-character header", header.substr(1) + "/" + banks, 256, 0},
        // A product code in three hex digits: the header is 21 characters and not read.
        {"21-character header", "0" + header + "/" + banks, 256, 0},
        {"37-character first bank group", header + "/78563412/01AABBCCDDFB7301020304000E4C0C0205800/" + banks,
         512, 0},
        {"37-character third bank group", header + "/" + BankGroups(5) + BankGroups(6) +
                                              "78563412/01AABBCCDDFB7301020304000E4C0C0207800/" + BankGroups(8),
         512, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BootloaderStatistics stats;
        stats.SectorsPerBank = 1; // reset to defaults by a complete reply
        stats.HeaderParsed = true;
        stats.BankParsed.fill(true);
        ASSERT_EQ(ParseStatistics(stats, ReplyAround(c.line)), "");
        EXPECT_EQ(stats.SectorsPerBank, c.sectorsPerBank);
        // The parse says what it read: a header or bank it did not read is not taken for one.
        EXPECT_EQ(stats.HeaderParsed, c.sectorsPerBank == 512);
        for (int bank = 0; bank < 4; ++bank) {
            const auto index = static_cast<std::size_t>(bank);
            const int expected = bank < c.banksRead ? 5 + bank : bank;
            EXPECT_EQ(stats.Banks[index].LogicalBankNumber, expected) << "bank " << bank;
            EXPECT_EQ(stats.BankParsed[index], bank < c.banksRead) << "bank " << bank;
            EXPECT_EQ(stats.ParsedBank(index) != nullptr, bank < c.banksRead) << "bank " << bank;
        }
    }
    EXPECT_EQ(BootloaderStatistics{}.ParsedBank(9), nullptr);
}

TEST(Statistics, LogText)
{
    BootloaderStatistics stats;
    stats.BanksOfFlash = 9; // more than there are records: only the four are written
    const std::string log = StatisticsLogText(stats, true);
    EXPECT_TRUE(log.starts_with("[Beginning Flash Stats]\r\nProduct Code = 128\r\nBoot Interface Version = 3\r\n"
                                "Banks of Flash = 9\r\n"));
    EXPECT_NE(log.find("Sectors/Bank = 256\r\nBytes/Sector = 128\r\nStart Address = 3072\r\nFirst Bank = 0\r\n\r\n"
                       "[Beginning Bank Stats 0]\r\nCRC Boot Calc = 00000000\r\nCRC Valid = 1\r\n"
                       "CRC Load Calc = 00000000\r\nCode Length = 73FB\r\nBank 0 Rev = 0\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("EXE Start Address = 0E00\r\nNMI Vector Address = 0C4C\r\nBanks For Program = 2\r\n"
                       "Logical Bank Number = 3\r\nProduct Code = 128\r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(log.find("Bank Stats 4"), std::string::npos);
    const std::string ending = StatisticsLogText(stats, false);
    EXPECT_TRUE(ending.starts_with("[Ending Flash Stats]\r\n"));
    EXPECT_NE(ending.find("[Ending Bank Stats 3]\r\n"), std::string::npos);
}

TEST(ReplyDecoder, SameResultOverAnyChunking)
{
    std::mt19937 rng(77);
    SimBootloaderCore boot;
    boot.SetPromptBeforeStatistics(true);
    const std::string banner = boot.Banner(true);
    const std::string statistics = boot.StatisticsReply();

    BootloaderReplyDecoder whole;
    whole.Expect(BootloaderReply::Statistics);
    ASSERT_TRUE(whole.Feed(statistics));
    for (int round = 0; round < 200; ++round) {
        BootloaderReplyDecoder decoder;
        decoder.Expect(BootloaderReply::Banner);
        int completions = 0;
        for (const auto& chunk : fwtest::RandomChunks(banner, rng, 30))
            completions += decoder.Feed(chunk) ? 1 : 0;
        ASSERT_EQ(completions, 1);
        EXPECT_DOUBLE_EQ(decoder.Version().versionNumber, 210.05);

        decoder.Expect(BootloaderReply::Statistics);
        completions = 0;
        for (const auto& chunk : fwtest::RandomChunks(statistics, rng, 40))
            completions += decoder.Feed(chunk) ? 1 : 0;
        ASSERT_EQ(completions, 1);
        EXPECT_EQ(decoder.Statistics(), whole.Statistics());
        EXPECT_EQ(decoder.HeldText(), "");
        EXPECT_EQ(decoder.Awaited(), BootloaderReply::None);
    }
}

TEST(ReplyDecoder, AwaitedReplyOnly)
{
    BootloaderReplyDecoder decoder;
    EXPECT_FALSE(decoder.Feed("Bootloader v1.2 ready >"));   // nothing awaited
    decoder.Expect(BootloaderReply::BannerNoPrompt);
    EXPECT_FALSE(decoder.Feed(""));
    EXPECT_FALSE(decoder.Feed("\r\nBootloader v2.1"));
    EXPECT_TRUE(decoder.Feed("0.05 Jun 12 2003\r\n"));      // no prompt needed after "EnVR"
    EXPECT_FALSE(decoder.Feed(">"));                         // a straggler after completion

    // The acknowledgement is found in the text gathered since the frame went out, however the
    // reads cut it; a send (or resend) starts that text afresh.
    decoder.Expect(BootloaderReply::SectorAck);
    EXPECT_FALSE(decoder.Feed("\r\n0"));
    EXPECT_TRUE(decoder.Feed(">"));
    EXPECT_FALSE(decoder.Feed("0>"));                        // nothing awaited any more
    decoder.Expect(BootloaderReply::SectorAck);
    EXPECT_FALSE(decoder.Feed("\r\n0"));
    decoder.Expect(BootloaderReply::SectorAck);              // resent: the "0" before is gone
    EXPECT_FALSE(decoder.Feed(">"));
    EXPECT_TRUE(decoder.Feed("\r\n0>"));
}

TEST(ReplyDecoder, HeldTextStaysBounded)
{
    BootloaderReplyDecoder decoder;
    decoder.Expect(BootloaderReply::Banner);
    const std::string noise(4096, '#');
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(decoder.Feed(noise));
    EXPECT_LE(decoder.HeldText().size(), BootloaderReplyDecoder::kMaxHeldText);
    EXPECT_TRUE(decoder.Feed("\r\nBootloader v3.01 >"));
    EXPECT_EQ(decoder.Version().major, 3);
}

} // namespace
