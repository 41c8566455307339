// Whole bootloader exchanges against the simulated bootloader: banner, statistics, every
// sector of an image, end statistics with the bank CRCs checked by the bootloader, erase and
// run; replies arrive in random chunks. One exchange runs over a pseudo-terminal.
#include "firmware/bootloader.h"
#include "firmware/images.h"
#include "firmware/sectors.h"

#include "fwtest.h"
#include "pty_pair.h"
#include "sim_bootloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

using namespace ProgFlash;
using fwtest::ByteBuffer;

namespace {

// The program's side of the conversation, as the programming job holds it.
class Programmer {
public:
    // The reference is kept, so the simulator must outlive this object. The seed fixes how replies
    // are cut, so a failing run repeats exactly.
    Programmer(SimBootloaderCore& boot, std::uint32_t seed) : boot_(boot), rng_(seed) {}

    // Sends a request; the reply reaches the decoder in random chunks. True when it completes.
    bool Ask(std::string_view request, BootloaderReply awaited)
    {
        // The awaited kind is set before the request goes out, because Receive returns the reply
        // in the same call and its chunks are fed at once.
        decoder_.Expect(awaited);
        bool complete = false;
        // Feed stands left of the || so that each chunk is fed even after the reply is complete;
        // the other way round, short-circuiting would skip the rest. When the bootloader stays
        // silent the result remains false.
        for (const auto& chunk : fwtest::RandomChunks(boot_.Receive(request), rng_, 20))
            complete = decoder_.Feed(chunk) || complete;
        return complete;
    }

    // Writes every marked sector of a range, stop-and-wait, each frame sent at most four
    // times. Returns the number acknowledged, or -1 when a sector was never acknowledged.
    int WriteRange(const SectorTable& table, const SectorRange& range)
    {
        int written = 0;
        // NextUsedSector looks from its first argument onwards, that sector included, so the step
        // passes t + 1; passing t would find the same sector for ever. It gives -1 when no marked
        // sector is left, which ends the loop.
        for (int t = table.NextUsedSector(range.firstSector, range.lastSector); t >= 0;
             t = table.NextUsedSector(t + 1, range.lastSector)) {
            const auto frame = table.SectorFrame(t);
            if (!frame)
                return -1;
            bool acked = false;
            // MaxResends counts the repeats, not the first send, hence <=: with three resends the
            // frame goes out for send = 0, 1, 2 and 3. An acknowledgement ends the loop early.
            for (int send = 0; send <= BootloaderCommandSet::MaxResends && !acked; ++send) {
                decoder_.Expect(BootloaderReply::SectorAck);
                acked = decoder_.Feed(boot_.Receive(*frame));
            }
            // Stop-and-wait gives up here: later sectors are not sent once one has failed, and the
            // count so far is dropped in favour of -1.
            if (!acked)
                return -1;
            ++written;
        }
        return written;
    }

    const BootloaderReplyDecoder& Decoder() const { return decoder_; }

private:
    SimBootloaderCore& boot_;
    std::mt19937 rng_;
    BootloaderReplyDecoder decoder_;
};

// Compares count bytes from the code area's start, where the bank's CRC sits. A bank is 256
// sectors of 128 bytes, 32768 in all, and the area starts 3072 bytes in. For bank 2 with
// imageOffset 32768, image bytes from 35840 are held against flash bytes from 68608. Neither range
// is bounds-checked, so the caller must keep 3072 + count within the bank.
bool FlashHolds(const SimBootloaderCore& boot, int bank, const ByteBuffer& image, std::size_t imageOffset,
                std::size_t count)
{
    const auto at = boot.Flash().begin() + static_cast<std::ptrdiff_t>(bank * 32768 + 3072);
    return std::equal(image.begin() + static_cast<std::ptrdiff_t>(imageOffset + 3072),
                      image.begin() + static_cast<std::ptrdiff_t>(imageOffset + 3072 + count), at);
}

TEST(BootloaderExchange, FirmwareStageLandsInFlashWithValidBankCrcs)
{
    // A code length whose last covered bytes share the bank's last sector.
    for (const std::uint16_t codeLength : {std::uint16_t{29691}, std::uint16_t{29690}, std::uint16_t{20000}}) {
        SCOPED_TRACE(codeLength);
        FlashImages images;
        ASSERT_EQ(LoadImageBytes(images, FlashImageKind::Firmware, fwtest::FirmwareBytes(65536, 2, codeLength)),
                  ImageLoadStatus::Ok);
        // A new simulator for each code length, so that the CRCs of the previous round cannot make
        // this one pass.
        SimBootloaderCore boot;
        Programmer program(boot, codeLength);
        boot.PowerOn();

        ASSERT_TRUE(program.Ask(BootloaderCommandSet::BootRequest, BootloaderReply::Banner));
        EXPECT_EQ(BootloaderVersionText(program.Decoder().Version()), "Bootloader V2.10.05 Jun 12 2003");
        ASSERT_TRUE(program.Ask(BootloaderCommandSet::Statistics, BootloaderReply::Statistics));
        // Copied, because the same decoder takes the end statistics further down.
        const BootloaderStatistics start = program.Decoder().Statistics();
        EXPECT_EQ(start.Banks[1].CrcValid, 0);

        SectorTable table;
        // Formatting also writes each bank's CRC into images.firmwareImage.buffer. The comparison
        // with the flash below relies on that, since it starts at the CRC bytes.
        ASSERT_EQ(PrepareSectors(table, FlashStage::StageFirmware, start, images, false, false), PrepareResult::Ok);
        const SectorRange range = table.Range(FlashImageKind::Firmware);
        EXPECT_EQ(program.WriteRange(table, range), range.sectorCount);
        // The simulator lists repeated writes too, so equality here means that no sector was sent
        // twice.
        EXPECT_EQ(static_cast<int>(boot.SectorsWritten().size()), range.sectorCount);

        ASSERT_TRUE(program.Ask(BootloaderCommandSet::Statistics, BootloaderReply::Statistics));
        const BootloaderStatistics end = program.Decoder().Statistics();
        for (const int bank : {1, 2}) {
            EXPECT_EQ(end.Banks[static_cast<std::size_t>(bank)].CrcValid, 1) << "bank " << bank;
            EXPECT_EQ(end.Banks[static_cast<std::size_t>(bank)].CodeLength, codeLength);
            // The image starts at bank 1 of the flash, so bank 1 is image offset 0 and bank 2 is
            // 32768. The count is the four CRC bytes plus the code: for 29691 that is 29695 bytes,
            // ending at bank byte 32766.
            EXPECT_TRUE(FlashHolds(boot, bank, images.firmwareImage.buffer, static_cast<std::size_t>(bank - 1) * 32768,
                                   4u + codeLength));
        }
        // Banks 0 and 3 lie outside the firmware's range and must stay as they were.
        EXPECT_EQ(end.Banks[0].CrcValid, 0);
        EXPECT_EQ(end.Banks[3].CrcValid, 0);

        // Run: the application announces itself with a restart frame (function "r").
        const std::string restart = boot.Receive(BootloaderCommandSet::Run);
        ASSERT_GE(restart.size(), 4u);
        EXPECT_NE(restart.find('r'), std::string::npos);
        EXPECT_EQ(boot.CurrentMode(), SimBootloaderCore::Mode::Application);
    }
}

TEST(BootloaderExchange, BootCodeInTheLastBank)
{
    // Just the boot code is loaded; the stage can be prepared without the firmware or the channel
    // table.
    FlashImages images;
    ASSERT_EQ(LoadImageBytes(images, FlashImageKind::BootCode, fwtest::BootBytes(32768, 0x7A00)), ImageLoadStatus::Ok);
    SimBootloaderCore boot;
    Programmer program(boot, 5);
    boot.PowerOn();
    ASSERT_TRUE(program.Ask(BootloaderCommandSet::BootRequest, BootloaderReply::Banner));
    ASSERT_TRUE(program.Ask(BootloaderCommandSet::Statistics, BootloaderReply::Statistics));
    SectorTable table;
    ASSERT_EQ(PrepareSectors(table, FlashStage::StageBootUpgrade, program.Decoder().Statistics(), images, false, false),
              PrepareResult::Ok);
    const SectorRange range = table.Range(FlashImageKind::BootCode);
    // Bank 3 starts at sector 768, and the code area 24 sectors later (3072 / 128), which gives
    // 792.
    EXPECT_EQ(range.firstSector, 3 * 256 + 24);
    EXPECT_EQ(program.WriteRange(table, range), range.sectorCount);
    EXPECT_TRUE(boot.BankCrcValid(3));
    EXPECT_FALSE(boot.BankCrcValid(1));
}

TEST(BootloaderExchange, LostAcknowledgementIsRecoveredByResending)
{
    FlashImages images;
    ASSERT_EQ(LoadImageBytes(images, FlashImageKind::Firmware, fwtest::FirmwareBytes(65536, 1, 29691)),
              ImageLoadStatus::Ok);
    SimBootloaderCore boot;
    Programmer program(boot, 9);
    boot.PowerOn();
    ASSERT_TRUE(program.Ask(BootloaderCommandSet::BootRequest, BootloaderReply::Banner));
    ASSERT_TRUE(program.Ask(BootloaderCommandSet::Statistics, BootloaderReply::Statistics));
    SectorTable table;
    ASSERT_EQ(PrepareSectors(table, FlashStage::StageFirmware, program.Decoder().Statistics(), images, false, false),
              PrepareResult::Ok);
    boot.SetDropAcks(3); // three sends of the first sector go unanswered; the fourth is acknowledged
    const SectorRange range = table.Range(FlashImageKind::Firmware);
    EXPECT_EQ(program.WriteRange(table, range), range.sectorCount);
    // A dropped acknowledgement does not undo the write: the simulator records all four sends of
    // the first sector. One bank has 232 sectors from 24 to 255, so 235 writes are listed.
    EXPECT_EQ(static_cast<int>(boot.SectorsWritten().size()), range.sectorCount + 3);
    EXPECT_TRUE(boot.BankCrcValid(1));

    boot.SetDropAcks(4); // one send and three resends unanswered: the sector fails
    // The range is written again from its first sector, which uses up all four sends, so nothing
    // after it is tried.
    EXPECT_EQ(program.WriteRange(table, range), -1);
}

TEST(BootloaderExchange, EraseAndVersionOnly)
{
    SimBootloaderCore boot;
    Programmer program(boot, 13);
    // Before power-on the bootloader hears nothing.
    EXPECT_FALSE(program.Ask(BootloaderCommandSet::BootRequest, BootloaderReply::Banner));
    boot.PowerOn();
    ASSERT_TRUE(program.Ask(BootloaderCommandSet::BootRequest, BootloaderReply::Banner));
    ASSERT_TRUE(program.Ask(BootloaderCommandSet::Statistics, BootloaderReply::Statistics));
    // The erase is answered by a banner without a prompt, so it is awaited as a reply kind of its
    // own.
    ASSERT_TRUE(program.Ask(BootloaderCommandSet::EraseParameters, BootloaderReply::BannerNoPrompt));
    EXPECT_TRUE(boot.ParametersErased());
    // A second boot request while in the bootloader is answered again.
    EXPECT_TRUE(program.Ask(BootloaderCommandSet::BootRequest, BootloaderReply::Banner));
    // Three boot requests were sent, but the one before power-on does not count.
    EXPECT_EQ(boot.BootRequests(), 2);
}

TEST(BootloaderExchange, OverAPseudoTerminal)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    SimBootloader sim(pty);
    // Pieces of seven bytes mean a reply has to be put together from several parts, as on a real
    // line.
    sim.SetChunkSize(7);
    sim.Core().PowerOn();
    // O_NONBLOCK makes a read with nothing to fetch return at once, so the events that let the
    // simulator answer keep running. O_NOCTTY keeps the terminal from becoming the test's
    // controlling terminal.
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);

    BootloaderReplyDecoder decoder;
    auto ask = [&](std::string_view request, BootloaderReply awaited) {
        decoder.Expect(awaited);
        EXPECT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        bool complete = false;
        // The condition does the reading itself: each call takes what has arrived, feeds it and
        // tells whether the reply is complete.
        PumpEventsUntil([&] {
            char buffer[512];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // Zero or -1 means there is nothing to feed yet; the next call tries again.
            if (n > 0)
                complete = decoder.Feed(std::string_view(buffer, static_cast<std::size_t>(n))) || complete;
            return complete;
        });
        return complete;
    };
    // EXPECT does not leave the function on a failure, so the descriptor is still closed at the
    // end.
    EXPECT_TRUE(ask(BootloaderCommandSet::BootRequest, BootloaderReply::Banner));
    EXPECT_TRUE(ask(BootloaderCommandSet::Statistics, BootloaderReply::Statistics));
    EXPECT_EQ(decoder.Statistics().SectorsPerBank, 256);
    ::close(fd);
}

} // namespace
