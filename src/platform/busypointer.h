// The busy pointer (an arrow with an hourglass) while a step that takes a moment runs on the
// user-interface thread: over every window of the program, or over one window only.
//
// Whoever is installed with SetBusyPointerService shows it: main() installs the widget
// implementation (platform/widgetbusypointer.h, library platform_ui), tests may install a
// recorder. With nothing installed nothing is shown.
#pragma once

#include <QPointer>

class QObject;

namespace Platform {

class BusyPointerService {
public:
    virtual ~BusyPointerService() = default;
    // True: show the busy pointer over every window; false: the normal pointer again.
    virtual void ShowBusyPointer(bool busy) = 0;
    // The same over one window (and what it holds) only; window is the window's widget.
    virtual void ShowBusyPointerOver(QObject& window, bool busy) = 0;
};

// Installs a service (the caller keeps ownership); nullptr removes it. Returns the one that
// was installed before.
BusyPointerService* SetBusyPointerService(BusyPointerService* service);

// Shows the busy pointer for its lifetime, so the normal pointer is back on every way out
// (an error, a message box after it, the window closing). Scopes nest: the pointer changes
// only at the outermost one over every window, or over the same window. A step that spans
// several events keeps one in a std::optional: emplace to show, reset to take it back.
class ScopedBusyPointer {
public:
    // Over every window.
    ScopedBusyPointer();
    // Over this window only; a window that goes first simply takes its pointer with it.
    explicit ScopedBusyPointer(QObject& window);
    ~ScopedBusyPointer();
    ScopedBusyPointer(const ScopedBusyPointer&) = delete;
    ScopedBusyPointer& operator=(const ScopedBusyPointer&) = delete;

private:
    const QObject* key_ = nullptr; // the window it was shown over; nullptr: every window
    QPointer<QObject> window_;     // the same window while it lives
};

} // namespace Platform
