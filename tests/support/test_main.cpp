// Test entry point: every test binary gets a QApplication, so windows, timers and sockets work
// under Qt's offscreen platform.
#include "platform/widgetapplication.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A runtime folder of this process's own (private, as the IPC bridge asks): a test that sets
    // no IPC folder of its own then never meets the running copies of another test process.
    const QTemporaryDir runtime;
    if (runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    Platform::WidgetApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
