// Cutting images into the flash sectors the bootloader writes, with the CRC-32 every bank
// of an image carries at the start of its code area.
//
// The flash is modelled as four banks of SectorsPerBank sectors of BytesPerSector bytes, the
// figures the bootloader reports in its statistics; the code area of every bank starts at
// StartAddress. Sector t of the table is sector t % SectorsPerBank of bank t / SectorsPerBank.
#pragma once

#include "firmware/bootloader.h"
#include "firmware/flashtypes.h"
#include "firmware/images.h"
#include "foundation/general.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One sector of flash: whether it is to be written, and its bytes (BytesPerSector of them
// once it is marked; empty while it is not).
struct FlashSector {
    bool used = false;
    General::ByteBuffer data;
};

// The first and last sector of an image and the number of sectors it marks. An image not
// formatted has the empty range: first = the table's sector count, last = 0, count 0.
struct SectorRange {
    std::int32_t firstSector = 0;
    std::int32_t lastSector = 0;
    std::int32_t sectorCount = 0;

    bool operator==(const SectorRange&) const = default;
};

namespace ProgFlash {

// The most sectors a bank may have: four banks then use every 16-bit sector number a write
// frame can carry, and no more.
inline constexpr std::int32_t kMaxSectorsPerBank = 16384;

// The flash layout the programming works with, taken from the bootloader's statistics.
struct FlashGeometry {
    std::int32_t SectorsPerBank = 256;
    std::int32_t BytesPerSector = 128;
    std::int32_t StartAddress = 3072;

    std::int64_t BankBytes() const { return std::int64_t{SectorsPerBank} * BytesPerSector; }

    // The layout of the statistics; none when a write frame cannot carry it: a sector of 0
    // or more than 254 bytes, or 0 or more than 16384 sectors per bank.
    static std::optional<FlashGeometry> FromStatistics(const BootloaderStatistics& stats);

    bool operator==(const FlashGeometry&) const = default;
};

enum class FormatResult {
    Ok,
    NotLoaded,         // the image was never loaded
    BanksOutsideFlash, // the header's banks reach past the image's own banks
    AreaOutsideBank,   // the code area (StartAddress, CRC and CodeLength bytes) overruns a bank
    AreaOutsideImage,  // the image's banks reach past the end of its buffer
};

class SectorTable {
public:
    // Empties the table for a layout: SectorsPerBank * 4 sectors, none marked, every
    // image's range empty.
    void ResetSectorTable(const FlashGeometry& geometry);

    // Cuts an image into sectors: the CRC of each of its banks is computed over CodeLength
    // bytes from StartAddress + 4 and stored at StartAddress (least significant byte first)
    // in the image buffer, and the sectors from the one holding StartAddress up to the one
    // holding the last covered byte are marked with their bytes. On any result but Ok
    // nothing changes.
    FormatResult FormatImage(FlashImageKind kind, FlashImage& image);

    const FlashGeometry& Geometry() const { return geometry_; }
    std::int32_t SectorCount() const { return static_cast<std::int32_t>(sectors_.size()); }
    // The sector at an index, or nullptr outside the table.
    const FlashSector* Sector(std::int32_t index) const;
    // The range an image was given by FormatImage.
    const SectorRange& Range(FlashImageKind kind) const;
    // The first marked sector from `from` to `last` (both included), or -1.
    std::int32_t NextUsedSector(std::int32_t from, std::int32_t last) const;
    // The write frame for a marked sector; none for a sector not marked or outside the table.
    std::optional<std::string> SectorFrame(std::int32_t index) const;

private:
    SectorRange& RangeOf(FlashImageKind kind);

    FlashGeometry geometry_;
    std::vector<FlashSector> sectors_;
    std::array<SectorRange, 3> ranges_{}; // table, firmware, boot code
};

enum class PrepareResult {
    Ok,
    NotAFlashStage,    // a stage that writes no image
    UnusableGeometry,  // the statistics describe a layout the frames cannot carry
    ImageNotFormatted, // the stage's image does not fit the layout (see FormatImage)
};

// Rebuilds the table for a flashing stage from its start statistics and formats the stage's
// image; with debugMode the other loaded images are formatted as well (the firmware in a
// boot-code stage, and the channel table when withTable), for the sector dump. The result is
// that of the stage's own image.
PrepareResult PrepareSectors(SectorTable& table, FlashStage stage, const BootloaderStatistics& stats,
                             FlashImages& images, bool debugMode, bool withTable);

// A bank of an image whose CRC, as the bootloader computed it over its flash, is not the
// one written into the image.
struct BankCrcMismatch {
    std::int32_t bank = 0;
    std::uint32_t flashCrc = 0; // the statistics' CrcBootCalc
    std::uint32_t imageCrc = 0; // the CRC register stored at the bank's code area

    bool operator==(const BankCrcMismatch&) const = default;
};

// Compares every bank an image formatted into the table occupies with the statistics read
// after its sectors were written; empty when each bank the statistics report holds the image's
// CRC. Only bank records read from the reply (with its header) are judged, and only those
// whose code length is the one the image's CRC covers: banks beyond those the statistics
// report, records the reply did not hold in the expected form, and banks whose code length,
// in the image or in the reply, is another (the bootloader's CRC then covers other bytes) are
// not judged.
std::vector<BankCrcMismatch> CompareBankCrcs(const SectorTable& table, FlashImageKind kind,
                                             const FlashImage& image, const BootloaderStatistics& stats);

// The progress bar's percentage: written / toWrite * 100, rounded halves to even, at most
// 100 (and 100 when there is nothing to write).
std::int16_t ProgressPercent(std::int32_t written, std::int32_t toWrite);

} // namespace ProgFlash
