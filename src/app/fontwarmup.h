// Fills the font database on a thread of its own while the main window is built.
//
// Reading the desktop's font configuration and listing its fonts is the largest single step of
// start-up, and nothing needs it until the first text is measured (the status bar's panels,
// after the toolbar's pictures are loaded). Started right after the application object, the
// listing runs beside the window's construction; the first text measured then waits only for
// what is left of it. The font database's functions are thread-safe, so the main thread simply
// waits on it if it gets there first. What the operator sees does not change.
#pragma once

#include <thread>

class FontDatabaseWarmUp {
public:
    // Starts the listing; needs the application object. Without a thread (the system refuses
    // one) the fonts are listed on first use, as without this object.
    FontDatabaseWarmUp();
    // Waits for the listing to end: the object must go before the application object.
    ~FontDatabaseWarmUp();

    FontDatabaseWarmUp(const FontDatabaseWarmUp&) = delete;
    FontDatabaseWarmUp& operator=(const FontDatabaseWarmUp&) = delete;

private:
    std::thread thread_;
};
