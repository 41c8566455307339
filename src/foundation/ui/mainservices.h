// The main window's services that tool windows call: the resend counter and the port and
// file-name panels of its status bar, and its Save Data File As command. The main window
// registers them when it is created; with none registered the calls do nothing, so windows
// work alone in tests.
#pragma once

#include <functional>

namespace MainServices {

struct Hooks {
    std::function<void(bool)> incrementTestNumber;
    std::function<void()> displayComPorts;
    std::function<void()> displayFilenames;
    std::function<void()> saveFileAs;
};

// Replaces the registered hooks (an empty Hooks removes them).
void Register(Hooks hooks);

void IncrementTestNumber(bool tmpFlag);
void DisplayComPorts();
void DisplayFilenames();
void SaveFileAs();

} // namespace MainServices
