// A hook on the making of tool window objects.
#pragma once

#include <functional>

class ToolWindow;

namespace ToolWindows {
// Runs for every tool window object when ToolWindows::Adopt takes it, that is when the
// object is first made (the main window reads a window's remembered settings then, not
// before the window is needed). An empty function removes it.
void SetCreationHook(std::function<void(ToolWindow&)> hook);
} // namespace ToolWindows
