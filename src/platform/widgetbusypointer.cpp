#include "platform/widgetbusypointer.h"

#include <QApplication>
#include <QCursor>

namespace Platform {

void WidgetBusyPointer::ShowBusyPointer(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else
        QApplication::restoreOverrideCursor();
}

void InstallWidgetBusyPointer()
{
    static WidgetBusyPointer pointer;
    SetBusyPointerService(&pointer);
}

} // namespace Platform
