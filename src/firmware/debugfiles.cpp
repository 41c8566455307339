// Debug-mode dumps of images, sectors and statistics.
#include "firmware/debugfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace ProgFlash {

namespace {

constexpr std::size_t kDumpLineBytes = 128;
constexpr std::size_t kDumpLinesPerBank = 256;

// Stops at the end of the buffer as well as after count bytes, so a last line may come out
// shorter.
void AppendHexBytes(std::string& text, const General::ByteBuffer& bytes, std::size_t from, std::size_t count)
{
    for (std::size_t i = from; i < from + count && i < bytes.size(); ++i) {
        text += General::Hex2(bytes[i]);
        text += ' ';
    }
}

} // namespace

std::string DebugFolder()
{
    // The error_code form reports a missing temporary folder without throwing, and the fallback
    // below then takes over.
    std::error_code error;
    std::string folder = std::filesystem::temp_directory_path(error).string();
    if (error || folder.empty())
        folder = "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::string ImageDumpText(const FlashImage& image)
{
    std::string text = "[Code File]\r\n";
    // A negative count is raised to 0 first, since converting it to an unsigned type would give a
    // huge one.
    const std::size_t banks = static_cast<std::size_t>(std::max<std::int16_t>(image.header.BanksForProgram, 0));
    for (std::size_t n = 0; n < banks * kDumpLinesPerBank; ++n) {
        const std::size_t offset = n * kDumpLineBytes;
        if (offset >= image.buffer.size())
            break;
        // The mask keeps the offset to four hex digits, so an offset of 65536 would show as 0000
        // again.
        text += General::Hex4(static_cast<std::int32_t>(offset & 0xFFFFu));
        text += " = ";
        AppendHexBytes(text, image.buffer, offset, kDumpLineBytes);
        text += "\r\n";
    }
    text += "\r\n";
    return text;
}

std::string SectorDumpText(const SectorTable& table)
{
    std::string text = "[Code Sectors]\r\n";
    for (std::int32_t t = 0; t < table.SectorCount(); ++t) {
        const FlashSector* sector = table.Sector(t);
        // Unmarked sectors leave gaps in the numbering, as each line shows the sector's own number
        // t.
        if (sector == nullptr || !sector->used)
            continue;
        text += General::Hex4(t);
        text += " = ";
        AppendHexBytes(text, sector->data, 0, sector->data.size());
        text += "\r\n";
    }
    text += "\r\n";
    return text;
}

std::string ImageDumpFileName(FlashImageKind kind, std::string_view bootFileName,
                              std::string_view codeFileName)
{
    switch (kind) {
    case FlashImageKind::BootCode:
    case FlashImageKind::BootUpgrade: return DebugFolder() + General::ChangeExtension(bootFileName, "txt");
    case FlashImageKind::Firmware: return DebugFolder() + General::ChangeExtension(codeFileName, "txt");
    case FlashImageKind::ChanTable: break;
    }
    return DebugFolder() + "ChanTable.txt";
}

std::string SectorDumpFileName()
{
    return DebugFolder() + "SectorInfo.txt";
}

std::optional<std::string> StatisticsLogFileName(FlashStage stage, std::string_view bootFileName,
                                                 std::string_view codeFileName)
{
    const auto kind = ImageKindOfStage(stage);
    if (!kind)
        return std::nullopt;
    return ImageDumpFileName(*kind, bootFileName, codeFileName);
}

bool WriteDebugFile(const std::string& path, std::string_view text, bool append)
{
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps a named pipe from
    // hanging it. O_TRUNC is left out on purpose: emptying the file has to wait for the checks
    // below.
    const int flags =
        O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | (append ? O_APPEND : 0);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0)
        return false;
    struct stat info {};
    // The order matters: ftruncate runs only after type and owner have passed, so another user's
    // file keeps its contents.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
              (append || ::ftruncate(fd, 0) == 0);
    std::size_t done = 0;
    while (ok && done < text.size()) {
        // A write may take only part of the text, so the loop goes on from done. A signal
        // interruption is retried; a result of 0 counts as failure, which prevents an endless
        // loop.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    // close comes first in the expression so that the descriptor is released even when writing
    // failed; an error it reports also fails the call.
    return ::close(fd) == 0 && ok;
}

} // namespace ProgFlash
