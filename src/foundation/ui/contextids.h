// The program's help file. Its help system cannot be shown on this platform, so showing a
// topic or the contents tells the operator that help is not available; opening and closing
// keep and drop the owner window and the help file's name.
#pragma once

#include <cstdint>
#include <string>

namespace ContextIDs {

// The help file beside the program.
inline constexpr const char* HelpFileName = "DidararIV.HLP";
// The text of the box that the show calls raise.
inline constexpr const char* HelpNotAvailableText =
    "Help is not available in this version of the program.";

// Keeps the owner window's handle and sets the help file (the program's folder and
// HelpFileName).
void InitHelp(std::int32_t ownerHandle);
// Context help and contents: one information box saying that help is not available.
void ShowHelpTopic(std::int32_t contextId);
void ShowHelpContents();
// Drops the kept handle and help file.
void CloseHelp();

// The help file set by InitHelp ("" when none is open).
std::string HelpFile();

} // namespace ContextIDs
