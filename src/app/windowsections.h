// The tool windows' sections of the settings file, in the order of the section table: the
// main window restores them at start-up and saves them at shut-down in this order, so that a
// new settings file holds its sections in that order too.
#pragma once

#include <string>

namespace WindowSections {

// Every tool window's RestoreFormParameters with its section (the main window's own section
// "Main Window" comes first and is the main window's business).
void RestoreAll(const std::string& fileName);
// Every tool window's SaveFormParameters with its section, in the same order.
void SaveAll(const std::string& fileName);

} // namespace WindowSections
