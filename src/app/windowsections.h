// The tool windows' sections of the settings file, in the order of the section table: the
// main window restores them at start-up and saves them at shut-down in this order, so that a
// new settings file holds its sections in that order too.
#pragma once

#include <string>

namespace WindowSections {

// Every tool window's RestoreFormParameters with its section (the main window's own section
// "Main Window" comes first and is the main window's business). A window object that does
// not exist yet reads its section from that file when it is first made; what other windows
// need from a section at once (the alarm and filter file that the diagnostics filter
// window's section names) is read now all the same.
void RestoreAll(const std::string& fileName);
// Every tool window's SaveFormParameters with its section, in the same order (a window that
// was never made is made first and reads its section).
void SaveAll(const std::string& fileName);
// Drops the reads left for later (the main window is going away).
void Forget();

} // namespace WindowSections
