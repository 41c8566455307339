// The images written into a modem's flash: boot code and application firmware read from
// their files, and the channel table built from the parameter set; their header at 0xC00,
// the bootloader version text inside a boot-code file, and the model named by a firmware file.
#pragma once

#include "firmware/bootversion.h"
#include "firmware/flashtypes.h"
#include "foundation/general.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The header an image carries at 0xC00 (multi-byte fields little-endian in the file). Only
// CodeLength and BanksForProgram shape the programming; the rest is kept as read.
struct ImageHeader {
    std::uint32_t Crc = 0;             // the bank CRC as the file holds it
    std::int32_t CodeLength = 0;       // bytes covered by the bank CRC (0..65535)
    std::array<std::int16_t, 4> BankRev{};
    std::int32_t ExeStartAddress = 0;
    std::int32_t NmiVectorAddress = 0;
    std::int16_t BanksForProgram = 0;  // flash banks the image spans
    std::int16_t LogicalBankNumber = 0;
    std::int16_t ProductCode = 0;

    bool operator==(const ImageHeader&) const = default;
};

// One image as loaded: a 131072-byte buffer (255 where the image has no bytes), its header,
// and the number of bytes the image brought.
struct FlashImage {
    General::ByteBuffer buffer;
    ImageHeader header;
    std::int32_t byteCount = 0;
    bool loaded = false;
};

// The three images of a job and the version text found in the boot-code file.
struct FlashImages {
    FlashImage bootImage;
    FlashImage firmwareImage;
    FlashImage tableImage;
    BootloaderVersion fileBootVersion;

    FlashImage& Of(FlashImageKind kind);
    const FlashImage& Of(FlashImageKind kind) const;
};

namespace ProgFlash {

inline constexpr std::size_t kImageBufferSize = 131072;
inline constexpr std::size_t kImageHeaderOffset = 0xC00;
inline constexpr std::size_t kImageHeaderEnd = 0xC11; // one past the header's last byte
inline constexpr std::size_t kMaxBootFileBytes = 32768;
inline constexpr std::size_t kMaxFirmwareFileBytes = 65536;
inline constexpr std::size_t kMaxTableBytes = 32768;
// The boot-code file carries its version text starting in this range.
inline constexpr std::size_t kBootVersionFirst = 0x7000;
inline constexpr std::size_t kBootVersionLimit = 0x8000;
inline constexpr std::size_t kBootVersionTextLength = 41;
// The model search reads the file in blocks of this size; a name split over two blocks is
// not found.
inline constexpr std::size_t kModelBlockSize = 4096;
// The model search gives up after this much of a file (a firmware file is far smaller).
inline constexpr std::size_t kModelSearchLimit = 16u * 1024u * 1024u;
// The model code ReadFileModel gives when the file names no model it knows.
inline constexpr std::int32_t kUnknownFileModel = 6;
// The number of flash banks the programming models.
inline constexpr std::int32_t kFlashBanks = 4;

// The flash banks each kind of image owns: the channel table bank 0, the firmware banks 1
// and 2, the boot code bank 3. An image never reaches into another kind's banks (a firmware
// image spilling into bank 3 would overwrite the bootloader).
std::int32_t FirstBankOf(FlashImageKind kind);
std::int32_t LastBankOf(FlashImageKind kind);
// True when a header's bank count keeps the image within its own banks.
bool BanksFitKind(FlashImageKind kind, std::int32_t banksForProgram);

// The header at 0xC00 of an image buffer (fields past the buffer's end read as 0).
ImageHeader ReadImageHeader(const General::ByteBuffer& buffer);
// The fixed header of the channel table, which carries none in its bytes.
ImageHeader ChanTableHeader();

enum class ImageLoadStatus {
    Ok,
    NotAnImageStage, // LoadImages for a stage that programs no image
    Unreadable,      // the file could not be opened or read, or is no regular file
    TooLarge,        // over 32768 bytes (boot code, channel table) or 65536 (firmware)
    NoHeader,        // too short to hold the header at 0xC00..0xC10
    NoBootVersion,   // no bootloader version text from 0x7000 to 0x7FFF
    BadBankCount,    // the header's bank count reaches past the image's own banks
};

struct ImageLoadResult {
    ImageLoadStatus status = ImageLoadStatus::Ok;
    FlashImageKind kind = FlashImageKind::Firmware;
    std::string path; // the file's full name; empty for the channel table
    std::int32_t banksForProgram = 0; // the header's bank count (named by BadBankCount's message)

    bool Ok() const { return status == ImageLoadStatus::Ok; }
};

// Loads a boot-code or firmware image from bytes already read: the kind's buffer is
// re-created (all 255) and filled, then checked; a boot-code image also fills
// images.fileBootVersion. The image counts as loaded only when the check passes.
ImageLoadStatus LoadImageBytes(FlashImages& images, FlashImageKind kind,
                               std::span<const std::uint8_t> bytes);
// The same from a file, read whole (never more than one byte past the kind's limit); boot
// code and firmware only (the channel table comes from LoadTableImage).
ImageLoadStatus LoadImageFile(FlashImages& images, FlashImageKind kind, const std::string& path);
// The channel table from the parameter set's table bytes (an empty list gives an erased
// table: every byte 255).
ImageLoadStatus LoadTableImage(FlashImages& images, std::span<const std::uint8_t> tableBytes);

// What a stage's images come from.
struct ImageSources {
    std::string bootFileName;
    std::string codeFileName;
    General::ByteBuffer tableBytes;
    bool withTable = false; // the channel table follows the firmware (progChanTable and restoreParms)
};

// Loads every image a flashing stage needs, stopping at the first that fails: boot code,
// firmware and (withTable) the channel table for the boot-code stages; the firmware and
// (withTable) the channel table for the firmware stage; the table alone for its own stage.
ImageLoadResult LoadImages(FlashImages& images, FlashStage stage, const ImageSources& sources);

// The message box text for a failed file load; "" when no message is shown (a load that
// succeeded, or the channel table). A header whose banks reach past the image's own gets a
// second line naming the banks the image may use.
std::string ImageLoadMessage(const ImageLoadResult& result);

// The name an image is shown under while it loads: the file-name part, or "Table Information".
std::string ImageDisplayName(FlashImageKind kind, std::string_view path);

// The model a firmware file is built for, from the first "Zoruvur-" in it: the next letter
// (either case) "M" gives 2, "K" 3, "A" 4; anything else, no letter within the same 4096-byte
// block, no such text, or a file that cannot be read gives 6.
std::int32_t ReadFileModel(const std::string& path);
// The same over bytes already in memory, cut into the same blocks.
std::int32_t ModelFromBytes(std::span<const std::uint8_t> bytes);

} // namespace ProgFlash
