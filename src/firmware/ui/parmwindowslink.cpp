#include "firmware/ui/parmwindowslink.h"

#include "firmware/ui/formprogflash.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/parmwindows.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace ProgFlashServices {

namespace {

// Runs a request on the next turn of the event loop, while the programming window is still
// loaded.
template <typename Request>
void Later(formProgFlash& window, Request request)
{
    QPointer<formProgFlash> target(&window);
    auto run = [target, request = std::move(request)] {
        if (!target.isNull() && target->loaded)
            request(*target);
    };
    if (QCoreApplication::instance() == nullptr) {
        run();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(run), Qt::QueuedConnection);
}

} // namespace

void ParmWindowsLink::ReadCurrentParms(formProgFlash& window, std::int32_t parmMode)
{
    Later(window, [parmMode](formProgFlash& target) {
        formParmsGetCurrent& reader = GlobalWindow<formParmsGetCurrent>();
        if (reader.loaded)
            reader.Unload();
        reader.parmMode = parmMode;
        reader.dstID = 0;
        reader.RegisterForParms(&target);
        reader.Show();
    });
}

void ParmWindowsLink::RunParmJob(formProgFlash& window, std::int32_t parmMode, std::int32_t zovaShortID)
{
    Later(window, [parmMode, zovaShortID](formProgFlash& target) {
        ParmWindows::StartParmJob(parmMode, true, zovaShortID, &target);
    });
}

ParameterLink& DefaultParameterServices()
{
    static ParmWindowsLink link;
    return link;
}

} // namespace ProgFlashServices
