// Reads the desktop's font configuration on a thread of its own while the application object
// and the main window are built.
//
// Reading the font configuration (a few dozen configuration files and the font caches) is the
// largest single step of start-up, and nothing needs it until the first text is measured (the
// status bar's panels, after the toolbar's pictures are loaded). Started first thing in main(),
// it runs beside the application object's construction; when Qt lists the fonts it finds the
// configuration read. Font configuration loading is thread-safe: should Qt get there first it
// simply reads its own. What the operator sees does not change.
#pragma once

#include <thread>

class FontWarmUp {
public:
    // Starts the reading. Without a thread (the system refuses one) the configuration is read
    // when the fonts are first listed, as without this object.
    FontWarmUp();
    // Waits for the reading to end.
    ~FontWarmUp();

    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    std::thread thread_;
};
