// The busy pointer (an arrow with an hourglass) over the program's windows while a step that
// takes a moment runs on the user-interface thread.
//
// Whoever is installed with SetBusyPointerService shows it: main() installs the widget
// implementation (platform/widgetbusypointer.h, library platform_ui), tests may install a
// recorder. With nothing installed nothing is shown.
#pragma once

namespace Platform {

class BusyPointerService {
public:
    virtual ~BusyPointerService() = default;
    // True: show the busy pointer; false: the normal pointer again.
    virtual void ShowBusyPointer(bool busy) = 0;
};

// Installs a service (the caller keeps ownership); nullptr removes it. Returns the one that
// was installed before.
BusyPointerService* SetBusyPointerService(BusyPointerService* service);

// Shows the busy pointer for its lifetime, so the normal pointer is back on every way out.
// Scopes nest: the pointer changes only at the outermost one.
class ScopedBusyPointer {
public:
    ScopedBusyPointer();
    ~ScopedBusyPointer();
    ScopedBusyPointer(const ScopedBusyPointer&) = delete;
    ScopedBusyPointer& operator=(const ScopedBusyPointer&) = delete;
};

} // namespace Platform
