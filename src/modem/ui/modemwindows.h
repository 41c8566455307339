// The modem windows as the main window keeps them: their settings sections, read at
// start-up and written at shut-down.
#pragma once

#include <string>

namespace ModemWindows {

// Reads each modem window's position from its section of the settings file.
void RestoreFormParameters(const std::string& fileName);
// Writes the positions of the modem windows that were opened during the run.
void SaveFormParameters(const std::string& fileName);

} // namespace ModemWindows
