/*
 * Shows or clears Qt's busy cursor, either for the whole application or on one widget.
 */
#include "platform/widgetbusypointer.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace Platform {

void WidgetBusyPointer::ShowBusyPointer(bool busy)
{
    // Qt keeps override cursors on a stack, so each call with true needs one with false.
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else
        QApplication::restoreOverrideCursor();
}

void WidgetBusyPointer::ShowBusyPointerOver(QObject& window, bool busy)
{
    auto* widget = qobject_cast<QWidget*>(&window);
    if (widget == nullptr)
        return;
    if (busy)
        widget->setCursor(Qt::BusyCursor);
    else
        widget->unsetCursor();
}

void InstallWidgetBusyPointer()
{
    static WidgetBusyPointer pointer;
    SetBusyPointerService(&pointer);
}

} // namespace Platform
