// The services the main window gives the tool windows of the test, diagnostics and
// calibration parts of the program.
#pragma once

#include <string>

namespace ToolHookups {

// Installs the services (status bar, parameter reads, terminal output) the tool windows call.
void Install();
// Removes them again (the main window is going).
void Remove();

} // namespace ToolHookups
