// What the start-up benchmark and its child programs share: showing a window and letting
// events run until the window system has it on the screen.
#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

inline bool ShowAndWaitExposed(QWidget& window)
{
    constexpr int kEventRoundsLimit = 1000000;
    window.show();
    for (int round = 0; round < kEventRoundsLimit; ++round) {
        const QWindow* handle = window.windowHandle();
        if (handle != nullptr && handle->isExposed())
            return true;
        QCoreApplication::processEvents();
    }
    return false;
}
