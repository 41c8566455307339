// The services the main window gives the tool windows of the test, diagnostics and
// calibration parts of the program, and their settings sections at start-up and shut-down.
#pragma once

#include <string>

namespace ToolHookups {

// Installs the services (status bar, parameter reads, terminal output) the tool windows call.
void Install();
// Removes them again (the main window is going).
void Remove();

// Every such window's RestoreFormParameters / SaveFormParameters with its own section.
void RestoreWindowSettings(const std::string& iniFileName);
void SaveWindowSettings(const std::string& iniFileName);

} // namespace ToolHookups
