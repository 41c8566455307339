// Loading and checking the images, and the model named by a firmware file.
#include "firmware/images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

// Both boot-code kinds share one image, so loading either replaces the other. The table image is
// the answer for every remaining value.
FlashImage& FlashImages::Of(FlashImageKind kind)
{
    switch (kind) {
    case FlashImageKind::BootCode:
    case FlashImageKind::BootUpgrade: return bootImage;
    case FlashImageKind::Firmware: return firmwareImage;
    case FlashImageKind::ChanTable: break;
    }
    return tableImage;
}

const FlashImage& FlashImages::Of(FlashImageKind kind) const
{
    // The cast is sound because the other overload only selects a member and changes nothing.
    return const_cast<FlashImages*>(this)->Of(kind);
}

namespace ProgFlash {

namespace {

constexpr std::string_view kModelMark = "Zoruvur-";

// An open file descriptor, closed when it goes.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle()
    {
        // A negative descriptor is skipped, so the result of a failed open can be wrapped without
        // a check beforehand.
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copying is barred because two handles on one descriptor would close it twice, the second
    // time perhaps hitting a file opened since.
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Opens a regular file for reading; -1 when it cannot be opened or is something else.
int OpenRegularFile(const std::string& path)
{
    if (path.empty())
        return -1;
    // Non-blocking, so that naming a pipe or a device cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info {};
    // The type is checked on the open descriptor, not on the path, so it describes the very file
    // that will be read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads up to count bytes into out (appending); false on a read error. Fewer bytes than
// asked for mean the end of the file.
bool ReadUpTo(int fd, std::size_t count, General::ByteBuffer& out)
{
    const std::size_t start = out.size();
    // The buffer grows to the full count first and is trimmed afterwards to what arrived. On an
    // error it shrinks back to start, so bytes the caller already had are kept.
    out.resize(start + count);
    std::size_t done = 0;
    while (done < count) {
        // One read may deliver less than asked, so only a result of 0 is taken as the end of the
        // file. A read interrupted by a signal matches no branch and is simply repeated.
        const ssize_t n = ::read(fd, out.data() + start + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            out.resize(start);
            return false;
        }
    }
    out.resize(start + done);
    return true;
}

// Builds a number from width bytes, lowest byte first, by walking from the last byte to the first:
// FB 73 gives 0x73FB, 29691. Bytes beyond the buffer count as 0. The result holds at most four
// bytes.
std::uint32_t LittleEndian(const General::ByteBuffer& buffer, std::size_t offset, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        const std::size_t at = offset + static_cast<std::size_t>(i);
        value = (value << 8) | (at < buffer.size() ? buffer[at] : 0u);
    }
    return value;
}

std::size_t FileLimitOf(FlashImageKind kind)
{
    return IsBootKind(kind) ? kMaxBootFileBytes : kMaxFirmwareFileBytes;
}

// A fresh buffer for the kind, every byte 255, with the bytes placed from index 0.
void Refill(FlashImage& image, std::span<const std::uint8_t> bytes)
{
    // Starting from a fresh image drops the header and state of an earlier load, so a load that
    // fails later cannot leave them behind.
    image = FlashImage{};
    image.buffer.assign(kImageBufferSize, 0xFF);
    // Input longer than the buffer is cut here without an error; callers compare the original size
    // with their limit afterwards. byteCount tells how many bytes were copied, not how many were
    // given.
    const std::size_t count = std::min(bytes.size(), kImageBufferSize);
    std::copy_n(bytes.begin(), count, image.buffer.begin());
    image.byteCount = static_cast<std::int32_t>(count);
}

// Looks for the bootloader version text in a boot-code buffer.
bool FindBootVersion(const General::ByteBuffer& buffer, BootloaderVersion& version)
{
    for (std::size_t k = kBootVersionFirst; k < kBootVersionLimit; ++k) {
        // Later positions would overrun the buffer too, so the search ends instead of skipping on.
        if (k + kBootVersionTextLength > buffer.size())
            break;
        // A cheap test that avoids building a string at every position. The window may begin at
        // the "B" of some other word, as ParseBanner finds "Bootloader" inside it by itself.
        if (buffer[k] != 'B')
            continue;
        const std::string text(buffer.begin() + static_cast<std::ptrdiff_t>(k),
                               buffer.begin() + static_cast<std::ptrdiff_t>(k + kBootVersionTextLength));
        // No prompt is required, so a version text in a file counts even without a ">" after it.
        if (IsBannerComplete(text, false)) {
            ParseBanner(version, text, false);
            return true;
        }
    }
    return false;
}

// The model named in one block, or none when the block does not hold the mark.
std::optional<std::int32_t> ModelInBlock(std::span<const std::uint8_t> block)
{
    const std::string_view text(reinterpret_cast<const char*>(block.data()), block.size());
    const std::size_t at = text.find(kModelMark);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::size_t next = at + kModelMark.size();
    if (next >= text.size())
        return kUnknownFileModel;
    // The single character after the mark decides, in either case: "K" or "k" gives 3.
    switch (text[next]) {
    case 'M': case 'm': return 2;
    case 'K': case 'k': return 3;
    case 'A': case 'a': return 4;
    default: return kUnknownFileModel;
    }
}

} // namespace

// Together with LastBankOf this divides the flash: the table has bank 0, firmware banks 1 and 2,
// boot code bank 3. The ranges must not overlap, or one image would claim another's bank.
std::int32_t FirstBankOf(FlashImageKind kind)
{
    switch (kind) {
    case FlashImageKind::BootCode:
    case FlashImageKind::BootUpgrade: return 3;
    case FlashImageKind::Firmware: return 1;
    case FlashImageKind::ChanTable: break;
    }
    return 0;
}

std::int32_t LastBankOf(FlashImageKind kind)
{
    switch (kind) {
    case FlashImageKind::BootCode:
    case FlashImageKind::BootUpgrade: return 3;
    case FlashImageKind::Firmware: return 2;
    case FlashImageKind::ChanTable: break;
    }
    return 0;
}

bool BanksFitKind(FlashImageKind kind, std::int32_t banksForProgram)
{
    // Firmware may span 2 - 1 + 1 = 2 banks, boot code and table just one. A count of 0 is refused
    // as well.
    return banksForProgram >= 1 && banksForProgram <= LastBankOf(kind) - FirstBankOf(kind) + 1;
}

ImageHeader ReadImageHeader(const General::ByteBuffer& buffer)
{
    constexpr std::size_t h = kImageHeaderOffset;
    ImageHeader header;
    header.Crc = LittleEndian(buffer, h, 4);
    // The two-byte fields can reach 65535, which is why they are kept in 32-bit members; the
    // one-byte fields fit a 16-bit member without turning negative.
    header.CodeLength = static_cast<std::int32_t>(LittleEndian(buffer, h + 4, 2));
    for (std::size_t i = 0; i < header.BankRev.size(); ++i)
        header.BankRev[i] = static_cast<std::int16_t>(LittleEndian(buffer, h + 6 + i, 1));
    header.ExeStartAddress = static_cast<std::int32_t>(LittleEndian(buffer, h + 0x0A, 2));
    header.NmiVectorAddress = static_cast<std::int32_t>(LittleEndian(buffer, h + 0x0C, 2));
    header.BanksForProgram = static_cast<std::int16_t>(LittleEndian(buffer, h + 0x0E, 1));
    header.LogicalBankNumber = static_cast<std::int16_t>(LittleEndian(buffer, h + 0x0F, 1));
    header.ProductCode = static_cast<std::int16_t>(LittleEndian(buffer, h + 0x10, 1));
    return header;
}

// Supplies fixed values because the table's bytes are not searched for a header. The count of one
// bank matches the single bank the table kind may use.
ImageHeader ChanTableHeader()
{
    ImageHeader header;
    header.Crc = 0;
    header.CodeLength = 29691;
    header.ExeStartAddress = 3584;
    header.NmiVectorAddress = 3148;
    header.BanksForProgram = 1;
    header.LogicalBankNumber = 0;
    header.ProductCode = 128;
    return header;
}

// The image is refilled before any check, and loaded is set only after the last one. A refused
// file therefore replaces the earlier image but is not marked as loaded.
ImageLoadStatus LoadImageBytes(FlashImages& images, FlashImageKind kind,
                               std::span<const std::uint8_t> bytes)
{
    if (kind == FlashImageKind::ChanTable)
        return LoadTableImage(images, bytes);
    FlashImage& image = images.Of(kind);
    Refill(image, bytes);
    if (bytes.size() > FileLimitOf(kind))
        return ImageLoadStatus::TooLarge;
    if (IsBootKind(kind)) {
        BootloaderVersion version;
        if (!FindBootVersion(image.buffer, version))
            return ImageLoadStatus::NoBootVersion;
        // Set only when a version text was found; loading firmware leaves it alone.
        images.fileBootVersion = version;
    }
    // The header must lie inside the file, and its banks within the kind's own banks.
    if (bytes.size() < kImageHeaderEnd)
        return ImageLoadStatus::NoHeader;
    // Stored before the bank check so that a refused count can still be shown in the error
    // message.
    image.header = ReadImageHeader(image.buffer);
    if (!BanksFitKind(kind, image.header.BanksForProgram))
        return ImageLoadStatus::BadBankCount;
    image.loaded = true;
    return ImageLoadStatus::Ok;
}

ImageLoadStatus LoadImageFile(FlashImages& images, FlashImageKind kind, const std::string& path)
{
    // The table comes from memory through LoadTableImage, never from a file.
    if (kind == FlashImageKind::ChanTable)
        return ImageLoadStatus::Unreadable;
    General::ByteBuffer bytes;
    bool read = false;
    {
        // The inner scope closes the file before its bytes are examined.
        const FileHandle file(OpenRegularFile(path));
        // One byte past the limit is enough to tell a file that is too large.
        read = file.Get() >= 0 && ReadUpTo(file.Get(), FileLimitOf(kind) + 1, bytes);
    }
    if (!read) {
        // Clears the image so that one from an earlier file cannot stand in for the file that
        // failed.
        images.Of(kind) = FlashImage{};
        return ImageLoadStatus::Unreadable;
    }
    return LoadImageBytes(images, kind, bytes);
}

ImageLoadStatus LoadTableImage(FlashImages& images, std::span<const std::uint8_t> tableBytes)
{
    FlashImage& image = images.tableImage;
    Refill(image, tableBytes);
    if (tableBytes.size() > kMaxTableBytes)
        return ImageLoadStatus::TooLarge;
    image.header = ChanTableHeader();
    image.loaded = true;
    return ImageLoadStatus::Ok;
}

ImageLoadResult LoadImages(FlashImages& images, FlashStage stage, const ImageSources& sources)
{
    ImageLoadResult result;
    auto loadFile = [&](FlashImageKind kind, const std::string& path) {
        // Braced values are evaluated from left to right, so the bank count is read after the load
        // has filled the header. Reordering the fields would break this.
        result = {LoadImageFile(images, kind, path), kind, path, images.Of(kind).header.BanksForProgram};
        return result.Ok();
    };
    auto loadTable = [&] {
        result = {LoadTableImage(images, sources.tableBytes), FlashImageKind::ChanTable, {}};
        return result.Ok();
    };
    switch (stage) {
    case FlashStage::StageBootCode:
    case FlashStage::StageBootUpgrade:
        // The chain stops at the first failure, and result then describes the file that failed;
        // after success it describes the last image loaded. The upgrade stage also loads as
        // BootCode, which uses the same image.
        if (loadFile(FlashImageKind::BootCode, sources.bootFileName) &&
            loadFile(FlashImageKind::Firmware, sources.codeFileName) && sources.withTable)
            loadTable();
        return result;
    case FlashStage::StageFirmware:
        // The table stage that follows the firmware uses the table loaded here.
        if (loadFile(FlashImageKind::Firmware, sources.codeFileName) && sources.withTable)
            loadTable();
        return result;
    case FlashStage::StageChanTable:
        // The table is this stage's only image, so withTable is not consulted.
        loadTable();
        return result;
    default:
        result.status = ImageLoadStatus::NotAnImageStage;
        return result;
    }
}

std::string ImageLoadMessage(const ImageLoadResult& result)
{
    // A failed table load gives no text, as there is no file to name; callers need the status to
    // notice it.
    if (result.Ok() || result.status == ImageLoadStatus::NotAnImageStage ||
        result.kind == FlashImageKind::ChanTable)
        return {};
    std::string text = "The File, " + result.path + "\r\n";
    if (result.status == ImageLoadStatus::Unreadable)
        return text + "could NOT be Read!";
    const bool boot = IsBootKind(result.kind);
    text += boot ? "is NOT a Valid Zoruvur Boot Code File!" : "is NOT a Valid Zoruvur Firmware File!";
    if (result.status == ImageLoadStatus::BadBankCount) {
        const std::int32_t first = FirstBankOf(result.kind);
        const std::int32_t last = LastBankOf(result.kind);
        // A firmware header with a count of 5 gives "Its header spans 5 Flash Banks; Firmware may
        // only use Banks 1 to 2."
        text += "\r\nIts header spans " + std::to_string(result.banksForProgram) + " Flash Banks; " +
                (boot ? "Boot Code" : "Firmware") + " may only use " +
                (first == last ? "Bank " + std::to_string(first)
                               : "Banks " + std::to_string(first) + " to " + std::to_string(last)) +
                ".";
    }
    return text;
}

std::string ImageDisplayName(FlashImageKind kind, std::string_view path)
{
    if (kind == FlashImageKind::ChanTable)
        return "Table Information";
    return General::GetFileNamePart(path);
}

std::int32_t ModelFromBytes(std::span<const std::uint8_t> bytes)
{
    for (std::size_t start = 0; start < bytes.size(); start += kModelBlockSize) {
        // The last block may be shorter than the others, and min keeps subspan inside the bytes.
        const auto block = bytes.subspan(start, std::min(kModelBlockSize, bytes.size() - start));
        if (const auto model = ModelInBlock(block))
            return *model;
    }
    return kUnknownFileModel;
}

// Searches block by block like ModelFromBytes, but reads no further than kModelSearchLimit, so a
// large file is not read whole.
std::int32_t ReadFileModel(const std::string& path)
{
    const FileHandle file(OpenRegularFile(path));
    if (file.Get() < 0)
        return kUnknownFileModel;
    General::ByteBuffer block;
    for (std::size_t done = 0; done < kModelSearchLimit; done += kModelBlockSize) {
        // ReadUpTo appends, so without clearing, each block would still hold the earlier ones.
        block.clear();
        if (!ReadUpTo(file.Get(), kModelBlockSize, block) || block.empty())
            break;
        if (const auto model = ModelInBlock(block))
            return *model;
        // A short block means the file has ended, which saves another read.
        if (block.size() < kModelBlockSize)
            break;
    }
    return kUnknownFileModel;
}

} // namespace ProgFlash
