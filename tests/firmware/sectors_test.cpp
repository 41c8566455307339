// Cutting images into sectors: ranges, the bank CRC, layouts that do not fit, the stage
// preparation and the progress percentage.
#include "firmware/sectors.h"

#include "fwtest.h"
#include "sim_bootloader.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ProgFlash;
using fwtest::ByteBuffer;

namespace {

// Loads generated bytes through the real loader and returns a copy, which outlives the local set.
// The file is 65536 bytes, room for two banks. The image is not formatted yet: its CRCs are
// written by FormatImage. EXPECT is used because ASSERT cannot stand in a function that returns a
// value.
FlashImage FirmwareImage(std::uint8_t banks, std::uint16_t codeLength, std::uint32_t seed = 3)
{
    FlashImages images;
    const ByteBuffer bytes = fwtest::FirmwareBytes(65536, banks, codeLength, "Zoruvur-MX", 0x2000, seed);
    EXPECT_EQ(LoadImageBytes(images, FlashImageKind::Firmware, bytes), ImageLoadStatus::Ok);
    return images.firmwareImage;
}

// The four bytes at an offset, least significant first.
std::uint32_t StoredCrc(const ByteBuffer& buffer, std::size_t at)
{
    // Each byte is widened before the shift; a promoted int shifted by 24 could reach the sign
    // bit. D9 C6 0B 34 gives 0x340BC6D9.
    return static_cast<std::uint32_t>(buffer[at]) | (static_cast<std::uint32_t>(buffer[at + 1]) << 8) |
           (static_cast<std::uint32_t>(buffer[at + 2]) << 16) | (static_cast<std::uint32_t>(buffer[at + 3]) << 24);
}

// Collects the marks sector by sector, as a check on the table that does not depend on the range
// it reports.
std::vector<int> UsedSectors(const SectorTable& table)
{
    std::vector<int> used;
    for (int t = 0; t < table.SectorCount(); ++t)
        if (table.Sector(t)->used)
            used.push_back(t);
    return used;
}

TEST(FormatImage, ChannelTableWithDefaultLayout)
{
    FlashImages images;
    // An empty byte buffer still loads as a channel table, so there is an image to format.
    ASSERT_EQ(LoadTableImage(images, ByteBuffer{}), ImageLoadStatus::Ok);
    SectorTable table;
    table.ResetSectorTable(FlashGeometry{});
    // Four banks of 256 sectors.
    ASSERT_EQ(table.SectorCount(), 1024);
    ASSERT_EQ(table.FormatImage(FlashImageKind::ChanTable, images.tableImage), FormatResult::Ok);

    // First sector, last sector and count. The area starts at 3072 / 128 = 24 of bank 0 and runs
    // to the bank's end: 255 - 24 + 1 = 232.
    EXPECT_EQ(table.Range(FlashImageKind::ChanTable), (SectorRange{24, 255, 232}));
    const auto used = UsedSectors(table);
    ASSERT_EQ(used.size(), 232u);
    EXPECT_EQ(used.front(), 24);
    EXPECT_EQ(used.back(), 255);
    // The CRC covers buffer bytes 3076 .. 32766 and sits at 3072 .. 3075.
    const ByteBuffer& buffer = images.tableImage.buffer;
    // The end is exclusive: 32767 - 3076 = 29691 bytes, so the bank's last byte, 32767, is not
    // covered.
    EXPECT_EQ(StoredCrc(buffer, 3072), SimBootloaderCore::CrcRegister(buffer.data() + 3076, 32767 - 3076));
    // Sector 24 starts with the CRC, the other images keep their empty ranges.
    EXPECT_TRUE(std::equal(table.Sector(24)->data.begin(), table.Sector(24)->data.end(), buffer.begin() + 3072));
    // An empty range has its first sector one past the table and its last at 0, so a walk from
    // first to last visits nothing.
    EXPECT_EQ(table.Range(FlashImageKind::Firmware), (SectorRange{1024, 0, 0}));
}

TEST(FormatImage, BankCrcWorkedExample)
{
    // Nine ASCII digits covered: the stored bytes are D9 C6 0B 34.
    FlashImage image = FirmwareImage(1, 9);
    // Written before formatting, since the CRC is computed from the buffer as it stands then. The
    // covered bytes start right after the four CRC bytes, at 3072 + 4.
    fwtest::Put(image.buffer, 3076, "123456789");
    SectorTable table;
    table.ResetSectorTable(FlashGeometry{});
    ASSERT_EQ(table.FormatImage(FlashImageKind::Firmware, image), FormatResult::Ok);
    // The usual CRC-32 of these digits is CBF43926. What is stored is the register without the
    // final inversion, 340BC6D9, least significant byte first.
    EXPECT_EQ(ByteBuffer(image.buffer.begin() + 3072, image.buffer.begin() + 3076), (ByteBuffer{0xD9, 0xC6, 0x0B, 0x34}));
    // CRC and code lie in sector 24 of bank 1, which is written.
    EXPECT_EQ(table.Range(FlashImageKind::Firmware), (SectorRange{256 + 24, 256 + 24, 1}));
}

TEST(FormatImage, LastSectorHoldsTheLastCoveredByte)
{
    struct Case {
        std::uint16_t codeLength;
        int lastInBank;
    };
    // The last covered byte is A + 3 + L; its sector is always written, however the length
    // falls against the sector size (29690 and 29564 would otherwise lose the tail).
    for (const Case c : {Case{29690, 255}, Case{29691, 255}, Case{29692, 255}, Case{29565, 255}, Case{29564, 254},
                         Case{0, 24}}) {
        SCOPED_TRACE(c.codeLength);
        FlashImage image = FirmwareImage(2, c.codeLength);
        SectorTable table;
        table.ResetSectorTable(FlashGeometry{});
        ASSERT_EQ(table.FormatImage(FlashImageKind::Firmware, image), FormatResult::Ok);
        const int perBank = c.lastInBank - 24 + 1;
        // The count is of marked sectors, not of the span. With both banks filled to 255 the span
        // 280 to 767 is 488 sectors, but the 24 at the start of bank 2 are skipped, leaving 464.
        EXPECT_EQ(table.Range(FlashImageKind::Firmware), (SectorRange{256 + 24, 512 + c.lastInBank, 2 * perBank}));
        EXPECT_EQ(static_cast<int>(UsedSectors(table).size()), 2 * perBank);
        const int lastByte = 3072 + 3 + c.codeLength;
        // Checks the expected values of the case list against the rule itself.
        EXPECT_EQ(lastByte / 128, c.lastInBank);
        // The sector after bank 1's last one must be free. When that last one is 255, this is
        // sector 512, the first of bank 2, which lies before the code area.
        EXPECT_FALSE(table.Sector(256 + c.lastInBank + 1)->used);
    }
}

TEST(FormatImage, TwoBankFirmware)
{
    FlashImage image = FirmwareImage(2, 29691);
    // Taken before formatting; the loop below copies in just the CRC bytes, so the final
    // comparison catches a change anywhere else.
    ByteBuffer expected = image.buffer;
    SectorTable table;
    table.ResetSectorTable(FlashGeometry{});
    ASSERT_EQ(table.FormatImage(FlashImageKind::Firmware, image), FormatResult::Ok);
    // A CRC at A and at bankBytes + A, each over its own bank; nothing else changed.
    for (const std::size_t base : {std::size_t{3072}, std::size_t{32768 + 3072}}) {
        EXPECT_EQ(StoredCrc(image.buffer, base), SimBootloaderCore::CrcRegister(image.buffer.data() + base + 4, 29691));
        std::copy_n(image.buffer.begin() + static_cast<std::ptrdiff_t>(base), 4,
                    expected.begin() + static_cast<std::ptrdiff_t>(base));
    }
    EXPECT_EQ(image.buffer, expected);
    // Banks 1 and 2 of the table, from buffer offsets 0 and 32768.
    const auto used = UsedSectors(table);
    ASSERT_EQ(used.size(), 464u);
    EXPECT_EQ(used.front(), 280);
    EXPECT_EQ(used.back(), 767);
    // Sector 612 is the 100th after the start of bank 2. The image has no part for bank 0, so its
    // data comes from buffer offset 32768 + 12800 = 45568, not from 612 * 128.
    const FlashSector* s = table.Sector(512 + 100);
    ASSERT_TRUE(s && s->used);
    EXPECT_TRUE(std::equal(s->data.begin(), s->data.end(), image.buffer.begin() + 32768 + 100 * 128));
    // The bounds may lie outside the table, above it as here or below it as in the last call.
    EXPECT_EQ(table.NextUsedSector(0, 2000), 280);
    // Sectors 512 to 535 are the unmarked start of bank 2, before its code area.
    EXPECT_EQ(table.NextUsedSector(512, 535), -1);
    EXPECT_EQ(table.NextUsedSector(-5, 279), -1);
}

TEST(FormatImage, LayoutsThatDoNotFitChangeNothing)
{
    struct Case {
        const char* label;
        FlashGeometry geometry;
        std::uint8_t banks;
        std::uint16_t codeLength;
        FormatResult expected;
    };
    // The last covered byte is start + 3 + length. In the first case that is 3075 + 29693 = 32768,
    // one past the bank's last byte; in the third 0 + 3 + 253 = 256 for a bank of 256 bytes. In
    // the fourth a bank is 16384 * 128 bytes, about 2 MB, against a buffer of 64 KB. Three banks
    // of firmware would take banks 1 to 3.
    const Case cases[] = {
        {"code area one byte past the bank", {256, 128, 3072}, 1, 29693, FormatResult::AreaOutsideBank},
        {"start beyond the bank", {256, 128, 40000}, 1, 10, FormatResult::AreaOutsideBank},
        {"one-byte sectors, one byte past the bank", {256, 1, 0}, 1, 253, FormatResult::AreaOutsideBank},
        {"banks larger than the image buffer", {16384, 128, 3072}, 2, 29691, FormatResult::AreaOutsideImage},
        {"a bank count into the boot code's bank", {256, 128, 3072}, 3, 100, FormatResult::BanksOutsideFlash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The generated file has room for two banks, so it is loaded with two at most. The count
        // under test goes into the header afterwards, where FormatImage meets it directly.
        FlashImage image = FirmwareImage(std::min<std::uint8_t>(c.banks, 2), c.codeLength);
        image.header.BanksForProgram = c.banks;
        const ByteBuffer before = image.buffer;
        SectorTable table;
        table.ResetSectorTable(c.geometry);
        EXPECT_EQ(table.FormatImage(FlashImageKind::Firmware, image), c.expected);
        // The layout has to be judged before any CRC is written: a refused image keeps its buffer,
        // and no sector is marked.
        EXPECT_EQ(image.buffer, before);
        EXPECT_TRUE(UsedSectors(table).empty());
        EXPECT_EQ(table.Range(FlashImageKind::Firmware), (SectorRange{table.SectorCount(), 0, 0}));
    }
    FlashImage unloaded;
    SectorTable table;
    table.ResetSectorTable(FlashGeometry{});
    EXPECT_EQ(table.FormatImage(FlashImageKind::BootCode, unloaded), FormatResult::NotLoaded);
}

TEST(FlashGeometry, WhatAFrameCanCarry)
{
    struct Case {
        std::int32_t sectorsPerBank;
        std::int32_t bytesPerSector;
        bool usable;
    };
    // The limits are 254 bytes a sector and 16384 sectors a bank, each tried together with the
    // next value up; zero is refused for both. Four banks of 16384 give sector numbers 0 to 65535,
    // which just fit 16 bits.
    for (const Case c : {Case{256, 128, true}, Case{256, 254, true}, Case{256, 255, false}, Case{256, 0, false},
                         Case{16384, 1, true}, Case{16385, 128, false}, Case{0, 128, false}}) {
        BootloaderStatistics stats;
        stats.SectorsPerBank = c.sectorsPerBank;
        stats.BytesPerSector = c.bytesPerSector;
        EXPECT_EQ(FlashGeometry::FromStatistics(stats).has_value(), c.usable)
            << c.sectorsPerBank << " x " << c.bytesPerSector;
    }
}

TEST(PrepareSectors, StagesAndDebugFormatting)
{
    FlashImages images;
    ASSERT_EQ(LoadImageBytes(images, FlashImageKind::BootCode, fwtest::BootBytes(32768, 0x7F00)), ImageLoadStatus::Ok);
    ASSERT_EQ(LoadImageBytes(images, FlashImageKind::Firmware, fwtest::FirmwareBytes(65536, 2, 29691)),
              ImageLoadStatus::Ok);
    ASSERT_EQ(LoadTableImage(images, {}), ImageLoadStatus::Ok);
    // Default statistics describe a usable geometry, the same 256 sectors of 128 bytes.
    const BootloaderStatistics stats;
    SectorTable table;

    ASSERT_EQ(PrepareSectors(table, FlashStage::StageBootCode, stats, images, false, true), PrepareResult::Ok);
    EXPECT_EQ(table.Range(FlashImageKind::BootCode).firstSector, 3 * 256 + 24);
    // The boot code's range is found under either kind.
    EXPECT_EQ(table.Range(FlashImageKind::BootUpgrade), table.Range(FlashImageKind::BootCode));
    // The firmware is loaded but is not part of this stage, so it gets no sectors.
    EXPECT_EQ(table.Range(FlashImageKind::Firmware).sectorCount, 0);

    // With both flags set, the other two loaded images are formatted along with the stage's own.
    ASSERT_EQ(PrepareSectors(table, FlashStage::StageBootUpgrade, stats, images, true, true), PrepareResult::Ok);
    EXPECT_GT(table.Range(FlashImageKind::BootCode).sectorCount, 0);
    EXPECT_EQ(table.Range(FlashImageKind::Firmware).sectorCount, 464);
    EXPECT_EQ(table.Range(FlashImageKind::ChanTable).sectorCount, 232);

    ASSERT_EQ(PrepareSectors(table, FlashStage::StageFirmware, stats, images, true, false), PrepareResult::Ok);
    EXPECT_EQ(table.Range(FlashImageKind::ChanTable).sectorCount, 0);
    // The table still held boot code from the call before; each preparation starts from an empty
    // one.
    EXPECT_EQ(table.Range(FlashImageKind::BootCode).sectorCount, 0);

    EXPECT_EQ(PrepareSectors(table, FlashStage::StageEraseParms, stats, images, false, false),
              PrepareResult::NotAFlashStage);

    BootloaderStatistics odd;
    odd.BytesPerSector = 300;
    EXPECT_EQ(PrepareSectors(table, FlashStage::StageFirmware, odd, images, false, false),
              PrepareResult::UnusableGeometry);
    // A sector size of 300 is over the limit. The table is left with no sectors at all, so nothing
    // from the earlier stage can still be sent.
    EXPECT_EQ(table.SectorCount(), 0);
    EXPECT_FALSE(table.SectorFrame(0));

    images.firmwareImage.header.BanksForProgram = 2;
    BootloaderStatistics small;
    small.SectorsPerBank = 128; // banks of 16384 bytes: the code area overruns them
    // The code would end at byte 3072 + 3 + 29691 = 32766, while such a bank ends at 16383.
    EXPECT_EQ(PrepareSectors(table, FlashStage::StageFirmware, small, images, false, false),
              PrepareResult::ImageNotFormatted);
}

TEST(SectorTable, FramesOfMarkedSectorsOnly)
{
    FlashImage image = FirmwareImage(1, 29691);
    SectorTable table;
    table.ResetSectorTable(FlashGeometry{});
    ASSERT_EQ(table.FormatImage(FlashImageKind::Firmware, image), FormatResult::Ok);
    // An unmarked sector and numbers on either side of the table all give no frame, so the caller
    // needs no range check of its own.
    EXPECT_FALSE(table.SectorFrame(0));
    EXPECT_FALSE(table.SectorFrame(-1));
    EXPECT_FALSE(table.SectorFrame(1024));
    const auto frame = table.SectorFrame(300);
    ASSERT_TRUE(frame);
    // The frame carries the sector's number in the whole flash, 300, not its place in bank 1,
    // which is 44.
    EXPECT_EQ(*frame, *EncodeWriteFrame(BootloaderWriteFrame{300, table.Sector(300)->data}));
    EXPECT_EQ(table.Sector(300)->data.size(), 128u);
}

// The end statistics judged bank by bank: the bootloader's CRC of each bank the image fills
// against the one formatted into the image, where the reply held that bank's record with the
// image's code length.
TEST(CompareBankCrcs, EveryReportedBankOfTheImage)
{
    FlashImage image = FirmwareImage(2, 5000);
    SectorTable table;
    table.ResetSectorTable(FlashGeometry{});
    ASSERT_EQ(table.FormatImage(FlashImageKind::Firmware, image), FormatResult::Ok);
    // As a reply gives it: header and every bank read, banks 1 and 2 holding the image.
    BootloaderStatistics good;
    // These flags say which parts of the reply were really read; a bank without them is not
    // judged, whatever its fields hold.
    good.HeaderParsed = true;
    good.BankParsed.fill(true);
    for (const std::size_t bank : {1u, 2u})
        good.Banks[bank].CodeLength = 5000;
    good.Banks[1].CrcBootCalc = StoredCrc(image.buffer, 3072);
    good.Banks[2].CrcBootCalc = StoredCrc(image.buffer, 32768 + 3072);
    // One flipped bit is enough to make it differ from the right CRC for certain.
    const std::uint32_t lostCrc = good.Banks[2].CrcBootCalc ^ 0x00010000u;

    struct Case {
        const char* label;
        std::function<void(BootloaderStatistics&)> reply;
        std::vector<BankCrcMismatch> expected;
    };
    // Bank 2 has the wrong CRC in every case but the first and the last. It is reported just once;
    // the cases after that each take away one condition for judging it, and the mismatch must
    // vanish. An expected entry gives the bank, the CRC reported and the CRC in the image.
    const std::vector<Case> cases = {
        {"every bank holds its CRC", [](BootloaderStatistics&) {}, {}},
        {"bank 2 lost", [&](BootloaderStatistics& s) { s.Banks[2].CrcBootCalc = lostCrc; },
         {{2, lostCrc, good.Banks[2].CrcBootCalc}}},
        {"two banks reported", [&](BootloaderStatistics& s) {
             s.Banks[2].CrcBootCalc = lostCrc;
             // Two banks are numbers 0 and 1, so bank 2 is beyond what the reply covers.
             s.BanksOfFlash = 2;
         }, {}},
        {"header not read", [&](BootloaderStatistics& s) {
             s.Banks[2].CrcBootCalc = lostCrc;
             s.HeaderParsed = false;
         }, {}},
        {"bank 2 not read", [&](BootloaderStatistics& s) {
             s.Banks[2].CrcBootCalc = lostCrc;
             s.BankParsed[2] = false;
         }, {}},
        {"bank 2 reports another code length", [&](BootloaderStatistics& s) {
             s.Banks[2].CrcBootCalc = lostCrc;
             s.Banks[2].CodeLength = 4999;
         }, {}},
        // The defaults of a reply that held nothing look like CRC 0: not judged.
        {"nothing read", [](BootloaderStatistics& s) { s = BootloaderStatistics{}; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case changes its own copy, so no change carries over to the next.
        BootloaderStatistics stats = good;
        c.reply(stats);
        EXPECT_EQ(CompareBankCrcs(table, FlashImageKind::Firmware, image, stats), c.expected);
    }
    // Nothing formatted for the kind: nothing to judge.
    BootloaderStatistics bank2Lost = good;
    // The reply does hold a mismatch, so an empty result can come just from the boot code having
    // no sectors in the table.
    bank2Lost.Banks[2].CrcBootCalc = lostCrc;
    EXPECT_TRUE(CompareBankCrcs(table, FlashImageKind::BootCode, image, bank2Lost).empty());

    // The channel table holds no code length after its CRC: the bootloader's CRC covers
    // other bytes and is not judged.
    FlashImages images;
    ASSERT_EQ(LoadTableImage(images, ByteBuffer{}), ImageLoadStatus::Ok);
    table.ResetSectorTable(FlashGeometry{});
    ASSERT_EQ(table.FormatImage(FlashImageKind::ChanTable, images.tableImage), FormatResult::Ok);
    // The table lies in bank 0, whose record in this reply is marked as read but still holds
    // default values.
    EXPECT_TRUE(CompareBankCrcs(table, FlashImageKind::ChanTable, images.tableImage, good).empty());
}

TEST(ProgressPercent, RoundsHalvesToEvenAndStopsAt100)
{
    struct Case {
        std::int32_t written, toWrite;
        std::int16_t percent;
    };
    // 1/8 is 12.5 and goes down to 12, 3/8 is 37.5 and goes up to 38: halves go to the even
    // neighbour. 4/3 is held at 100. With nothing to write the answer is 100, and no division by
    // zero takes place.
    for (const Case c : {Case{1, 3, 33}, Case{2, 3, 67}, Case{3, 3, 100}, Case{4, 3, 100}, Case{1, 8, 12},
                         Case{3, 8, 38}, Case{0, 5, 0}, Case{0, 0, 100}}) {
        EXPECT_EQ(ProgressPercent(c.written, c.toWrite), c.percent) << c.written << "/" << c.toWrite;
    }
}

} // namespace
