// The sector table: images cut into sectors, bank CRCs, and the stage preparation.
#include "firmware/sectors.h"

#include "foundation/convert.h"

#include <algorithm>

namespace ProgFlash {

// Turns loaded images into a table of flash sectors and later checks the flash against them.
// PrepareSectors derives the layout from the bootloader's statistics and resets the table, after
// which FormatImage stamps a CRC into each bank of the image buffer and copies the bytes into
// sectors. The reset must come first, because FormatImage refuses a table whose size does not
// match its layout. NextUsedSector and SectorFrame then hand the marked sectors out for writing.
// CompareBankCrcs reads the stamped CRCs back from the same image buffer, so it needs the table
// and image as formatting left them.
std::optional<FlashGeometry> FlashGeometry::FromStatistics(const BootloaderStatistics& stats)
{
    if (stats.BytesPerSector < 1 || stats.BytesPerSector > static_cast<std::int32_t>(kMaxFrameData))
        return std::nullopt;
    if (stats.SectorsPerBank < 1 || stats.SectorsPerBank > kMaxSectorsPerBank)
        return std::nullopt;
    // Only the sign is checked here; a start address beyond the bank passes and is refused by
    // FormatImage as AreaOutsideBank.
    if (stats.StartAddress < 0)
        return std::nullopt;
    return FlashGeometry{stats.SectorsPerBank, stats.BytesPerSector, stats.StartAddress};
}

void SectorTable::ResetSectorTable(const FlashGeometry& geometry)
{
    geometry_ = geometry;
    // The clamp bounds the allocation for a layout that did not come from FromStatistics. With
    // 20000 sectors per bank the table gets 16384 * 4 = 65536 entries, and FormatImage then
    // refuses it because 65536 is not 80000.
    sectors_.assign(static_cast<std::size_t>(std::clamp(geometry.SectorsPerBank, 0, kMaxSectorsPerBank)) *
                        static_cast<std::size_t>(kFlashBanks),
                    FlashSector{});
    // SectorCount() already gives the new size here, so first lies past the end and a walk from
    // first to last visits nothing.
    for (SectorRange& range : ranges_)
        range = SectorRange{SectorCount(), 0, 0};
}

SectorRange& SectorTable::RangeOf(FlashImageKind kind)
{
    switch (kind) {
    case FlashImageKind::ChanTable: return ranges_[0];
    case FlashImageKind::Firmware: return ranges_[1];
    case FlashImageKind::BootCode:
    case FlashImageKind::BootUpgrade: break;
    }
    return ranges_[2];
}

const SectorRange& SectorTable::Range(FlashImageKind kind) const
{
    return const_cast<SectorTable*>(this)->RangeOf(kind);
}

const FlashSector* SectorTable::Sector(std::int32_t index) const
{
    if (index < 0 || index >= SectorCount())
        return nullptr;
    return &sectors_[static_cast<std::size_t>(index)];
}

std::int32_t SectorTable::NextUsedSector(std::int32_t from, std::int32_t last) const
{
    // An empty table gives end = -1, so the loop does not run and the result is -1.
    const std::int32_t end = std::min(last, SectorCount() - 1);
    for (std::int32_t t = std::max(from, 0); t <= end; ++t)
        if (sectors_[static_cast<std::size_t>(t)].used)
            return t;
    return -1;
}

std::optional<std::string> SectorTable::SectorFrame(std::int32_t index) const
{
    const FlashSector* sector = Sector(index);
    if (sector == nullptr || !sector->used)
        return std::nullopt;
    // The table never holds more than 65536 sectors, so the index fits the frame's number.
    return EncodeWriteFrame(BootloaderWriteFrame{static_cast<std::uint16_t>(index), sector->data});
}

FormatResult SectorTable::FormatImage(FlashImageKind kind, FlashImage& image)
{
    if (!image.loaded)
        return FormatResult::NotLoaded;
    // 64-bit arithmetic keeps sums such as A + 4 + L from overflowing when the reported start
    // address is near the 32-bit limit.
    const std::int64_t S = geometry_.SectorsPerBank;
    const std::int64_t B = geometry_.BytesPerSector;
    const std::int64_t A = geometry_.StartAddress;
    const std::int64_t F = FirstBankOf(kind);
    const std::int64_t N = image.header.BanksForProgram;
    const std::int64_t L = image.header.CodeLength;
    // A default-constructed table, as PrepareSectors leaves after an unusable geometry, stops
    // here: it has 0 sectors where its default layout calls for 1024.
    if (S < 1 || B < 1 || static_cast<std::int64_t>(sectors_.size()) != S * kFlashBanks)
        return FormatResult::BanksOutsideFlash;
    if (!BanksFitKind(kind, static_cast<std::int32_t>(N)))
        return FormatResult::BanksOutsideFlash;
    if (L < 0 || A < 0)
        return FormatResult::AreaOutsideBank;

    // With S = 256, B = 128, A = 3072 and L = 20000, a bank has 32768 bytes, the first sector is
    // 3072 / 128 = 24 and the last is 23075 / 128 = 180.
    const std::int64_t bankBytes = S * B;
    const std::int64_t firstInBank = A / B;
    // Up to the sector that holds the last covered byte (A + 3 + L), so that every byte the
    // bank CRC covers is written.
    const std::int64_t lastInBank = (A + 3 + L) / B;
    if (A + 4 + L > bankBytes || lastInBank > S - 1)
        return FormatResult::AreaOutsideBank;
    const std::int64_t extent = (N - 1) * bankBytes + std::max((lastInBank + 1) * B, A + 4 + L);
    if (extent > static_cast<std::int64_t>(image.buffer.size()))
        return FormatResult::AreaOutsideImage;

    // Every refusal is above this line; from here on the range, the buffer and the sectors are
    // changed.
    SectorRange& range = RangeOf(kind);
    range.firstSector = static_cast<std::int32_t>(F * S + firstInBank);
    range.lastSector = static_cast<std::int32_t>((F + N - 1) * S + lastInBank);
    // The count can be smaller than the span from first to last, since the sectors between two
    // banks' code areas stay unmarked. Firmware in banks 1 and 2 with the figures above runs from
    // 280 to 692, a span of 413, but marks 2 * 157 = 314.
    range.sectorCount = static_cast<std::int32_t>(std::max<std::int64_t>(0, N * (lastInBank - firstInBank + 1)));

    for (std::int64_t b = F; b < F + N; ++b) {
        // The buffer begins with the image's own first bank, so offsets count from F while sector
        // indexes count from bank 0.
        const std::int64_t bankStart = (b - F) * bankBytes;
        const std::int64_t base = bankStart + A;
        // The CRC skips its own four bytes, so formatting the same image again gives the same
        // value. It must be stored before the copy below, because the first sector contains it.
        const std::uint32_t crc = General::Crc32Block(image.buffer, static_cast<std::int32_t>(L),
                                                      0xFFFFFFFFu, static_cast<std::int32_t>(base + 4));
        General::PutDword(image.buffer, crc, static_cast<std::int32_t>(base));
        for (std::int64_t s = firstInBank; s <= lastInBank; ++s) {
            FlashSector& sector = sectors_[static_cast<std::size_t>(b * S + s)];
            // Copying starts on a sector boundary, so bytes ahead of a StartAddress that falls
            // inside a sector are written too.
            const auto from = image.buffer.begin() + static_cast<std::ptrdiff_t>(bankStart + s * B);
            sector.used = true;
            sector.data.assign(from, from + static_cast<std::ptrdiff_t>(B));
        }
    }
    return FormatResult::Ok;
}

PrepareResult PrepareSectors(SectorTable& table, FlashStage stage, const BootloaderStatistics& stats,
                             FlashImages& images, bool debugMode, bool withTable)
{
    const auto kind = ImageKindOfStage(stage);
    if (!kind)
        return PrepareResult::NotAFlashStage;
    const auto geometry = FlashGeometry::FromStatistics(stats);
    if (!geometry) {
        // Dropping the old table keeps sectors of an earlier stage from being sent under a layout
        // that no longer holds.
        table = SectorTable{};
        return PrepareResult::UnusableGeometry;
    }
    table.ResetSectorTable(*geometry);
    const FormatResult own = table.FormatImage(*kind, images.Of(*kind));
    // These results are ignored. Each kind has its own banks, so the extra sectors lie outside the
    // range of the stage's own image.
    if (debugMode) {
        if (IsBootKind(*kind))
            table.FormatImage(FlashImageKind::Firmware, images.firmwareImage);
        if (withTable && *kind != FlashImageKind::ChanTable)
            table.FormatImage(FlashImageKind::ChanTable, images.tableImage);
    }
    return own == FormatResult::Ok ? PrepareResult::Ok : PrepareResult::ImageNotFormatted;
}

std::vector<BankCrcMismatch> CompareBankCrcs(const SectorTable& table, FlashImageKind kind,
                                             const FlashImage& image, const BootloaderStatistics& stats)
{
    std::vector<BankCrcMismatch> mismatches;
    const SectorRange& range = table.Range(kind);
    const FlashGeometry& geometry = table.Geometry();
    // An empty result can therefore also mean that nothing was compared. The test also protects
    // the division below.
    if (range.sectorCount < 1 || geometry.SectorsPerBank < 1)
        return mismatches;
    const std::int64_t bankBytes = geometry.BankBytes();
    const std::int32_t firstBank = FirstBankOf(kind);
    const std::int32_t lastBank = range.lastSector / geometry.SectorsPerBank;
    // Banks count from 0, so with 3 banks reported the boot code's bank 3 is not compared.
    const std::int32_t reported = std::clamp<std::int32_t>(stats.BanksOfFlash, 0, static_cast<std::int32_t>(kBootloaderBankRecords));
    for (std::int32_t bank = firstBank; bank <= lastBank && bank < reported; ++bank) {
        const std::int64_t base = (bank - firstBank) * bankBytes + geometry.StartAddress;
        // Six bytes are read from base: the four of the CRC and the two of the code length.
        if (base < 0 || base + 6 > static_cast<std::int64_t>(image.buffer.size()))
            continue;
        const auto at = [&](std::int64_t offset) {
            // Widening to 32 unsigned bits first keeps the shift by 24 out of a signed int's sign
            // bit.
            return std::uint32_t{image.buffer[static_cast<std::size_t>(base + offset)]};
        };
        // The bootloader computes a bank's CRC over the code length the bank itself holds
        // after the CRC. A bank whose bytes there are not the length the image's CRC covers
        // (the channel table, which carries no header) is not judged by it.
        const std::uint32_t codeLength = at(4) | (at(5) << 8);
        if (codeLength != static_cast<std::uint32_t>(image.header.CodeLength))
            continue;
        // Only a bank record the reply held is the bootloader's word, and only over the code
        // length the image's CRC covers; a record kept at its defaults says nothing.
        const BootloaderBankStats* reportedBank = stats.ParsedBank(static_cast<std::size_t>(bank));
        if (!stats.HeaderParsed || reportedBank == nullptr ||
            static_cast<std::uint32_t>(reportedBank->CodeLength) != codeLength)
            continue;
        // The register is stored least significant byte first.
        const std::uint32_t imageCrc = at(0) | (at(1) << 8) | (at(2) << 16) | (at(3) << 24);
        const std::uint32_t flashCrc = reportedBank->CrcBootCalc;
        if (flashCrc != imageCrc)
            mismatches.push_back({bank, flashCrc, imageCrc});
    }
    return mismatches;
}

std::int16_t ProgressPercent(std::int32_t written, std::int32_t toWrite)
{
    if (toWrite <= 0)
        return 100;
    // Dividing as double keeps the fraction: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives
    // 38.
    const double percent = Convert::RoundHalfEven(static_cast<double>(written) / toWrite * 100.0);
    return static_cast<std::int16_t>(std::clamp(percent, 0.0, 100.0));
}

} // namespace ProgFlash
