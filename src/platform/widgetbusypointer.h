// The widget implementation of the busy pointer: Qt's busy cursor over every window of the
// program, or over one window, while shown.
#pragma once

#include "platform/busypointer.h"

namespace Platform {

class WidgetBusyPointer final : public BusyPointerService {
public:
    void ShowBusyPointer(bool busy) override;
    void ShowBusyPointerOver(QObject& window, bool busy) override;
};

// Installs one process-wide WidgetBusyPointer; main() calls it once the QApplication exists.
void InstallWidgetBusyPointer();

} // namespace Platform
