#include "foundation/ui/mainwindowseam.h"

#include "foundation/ui/toolwindow.h"
#include "foundation/ui/toolwindowhook.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace {

MainWindowSeam* installed = nullptr;

} // namespace

MainWindowSeam& MainWindowSeam::Current()
{
    static MainWindowSeam none;
    return installed != nullptr ? *installed : none;
}

MainWindowSeam* MainWindowSeam::Install(MainWindowSeam* seam)
{
    return std::exchange(installed, seam);
}

void MainWindowSeam::StartRequest(Start start, ToolWindow& requester, std::function<void()> request)
{
    if (start == Start::Now) {
        request();
        return;
    }
    if (QCoreApplication::instance() == nullptr) {
        if (requester.loaded)
            request();
        return;
    }
    // Carried out for the load that asked: a window unloaded and shown again meanwhile runs
    // another job, which has not asked.
    QPointer<ToolWindow> target(&requester);
    const std::uint64_t load = requester.LoadSerial();
    // Whose the request is (the operator's act, the program's own work) stays as it was asked.
    const Platform::Origin origin = Platform::CurrentOrigin();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, load, origin, request = std::move(request)] {
            // Carried out as the requester's act: the queued call belongs to no window else.
            const Platform::OriginNote asAsked(origin);
            if (!target.isNull() && target->LoadedAs(load))
                ToolWindows::RunAsWindow(*target, request);
        },
        Qt::QueuedConnection);
}
