// The debug-mode files of firmware programming: dumps of the images and of the sectors to
// be written, and the bootloader statistics appended to the image dumps. They go to the
// system's temporary folder.
#pragma once

#include "firmware/flashtypes.h"
#include "firmware/images.h"
#include "firmware/sectors.h"

#include <optional>
#include <string>
#include <string_view>

namespace ProgFlash {

// The folder the debug files go to, ending in "/".
std::string DebugFolder();

// The dump of an image: "[Code File]", then BanksForProgram * 256 lines, line n being the
// offset n * 128 as four hex digits, " = " and the 128 bytes from there as two hex digits and
// a blank each; then an empty line. Lines end with CR LF.
std::string ImageDumpText(const FlashImage& image);
// The dump of the marked sectors: "[Code Sectors]", then for every marked sector its number
// as four hex digits, " = " and its bytes as above; then an empty line.
std::string SectorDumpText(const SectorTable& table);

// The file an image's dump goes to: the boot-code or firmware file's name with its extension
// changed to "txt", or "ChanTable.txt" for the channel table, in DebugFolder().
std::string ImageDumpFileName(FlashImageKind kind, std::string_view bootFileName,
                              std::string_view codeFileName);
// The file the sector dump goes to.
std::string SectorDumpFileName();
// The file a stage's statistics are appended to (that stage's image dump); none for the
// erase and boot-version stages and stages that do not talk to the bootloader.
std::optional<std::string> StatisticsLogFileName(FlashStage stage, std::string_view bootFileName,
                                                 std::string_view codeFileName);

// Writes (replacing the file, or appending to it) a debug file. The file is created for the
// user alone; an existing link or a file that is not the user's own is not written through.
// Returns false when the file could not be written.
bool WriteDebugFile(const std::string& path, std::string_view text, bool append);

} // namespace ProgFlash
