/*
 * Queues the two parameter requests on the main window seam, so each function returns before its
 * parameter window is asked; the programming window is passed twice in each call.
 */
#include "firmware/ui/parmwindowslink.h"

#include "firmware/ui/formprogflash.h"
#include "foundation/ui/mainwindowseam.h"
#include "paramui/ui/parmwindows.h"

namespace ParmWindowsLink {

void ReadCurrentParms(formProgFlash& window, std::int32_t parmMode)
{
    MainWindowSeam::StartRequest(MainWindowSeam::Start::AfterEvent, window, [&window, parmMode] {
        ParmWindows::ReadCurrentParameters(parmMode, &window, &window);
    });
}

void RunParmJob(formProgFlash& window, std::int32_t parmMode, std::int32_t zovaShortID,
                const ExpectedUnit& expected)
{
    // The expected unit is captured by copy because the caller's reference may be gone when the
    // job starts; the window is only referenced.
    MainWindowSeam::StartRequest(MainWindowSeam::Start::AfterEvent, window,
                                 [&window, parmMode, zovaShortID, expected] {
        ParmWindows::StartParmJob(parmMode, true, zovaShortID, &window, &window, expected);
    });
}

} // namespace ParmWindowsLink
