#include "paramui/ui/parmwindows.h"

#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/formradioparms.h"
#include "paramui/ui/ownreads.h"
#include "link/linkhold.h"
#include "modem/ui/unitwriter.h"
#include "params/modemparmimage.h"
#include "platform/dialogs.h"

#include <utility>

namespace ParmWindows {

namespace {

// Whether a service may start a job for the requester (null: for no window) now; a hold of
// the link that does not admit it refuses the job with its box, and nothing of it is sent.
bool MayStartFor(ToolWindow* requester)
{
    return ComGen::ServiceJobMayStart(requester != nullptr ? ComGen::SubscriberOf(*requester) : nullptr);
}

} // namespace

void UserSetReplaced()
{
    GlobalWindow<formParmsRdWr>().ForgetUserSetReading();
}

bool OpenParmsRdWr(ParmJobMode parmMode, bool autoStart, bool autoReset, bool copyUserParms)
{
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    if (dialog.loaded) {
        if (dialog.parmMode == parmMode) {
            dialog.SetFocusToWindow();
            return true;
        }
        Platform::MsgBox("Must close " + dialog.Caption() + " before performing this operation.",
                         Platform::MsgButtons::OK, Platform::MsgIcon::Critical);
        dialog.SetFocusToWindow();
        return false;
    }
    if (copyUserParms)
        TransferParms = UserParms;
    dialog.autoStart = autoStart;
    dialog.autoReset = autoReset;
    dialog.promptProgChans = false;
    dialog.check4ParmChanges = true;
    dialog.parmMode = parmMode;
    dialog.dstID = 0;
    dialog.zovaShortID = UserParms.Dev0.OriginAddress;
    dialog.servedWindow = nullptr;
    dialog.jobName.clear();
    dialog.Show();
    return true;
}

bool StartParmJob(std::int32_t parmMode, bool allSettings, std::int32_t zovaShortID,
                  ProgCompleteSubscriber* client, ToolWindow* requester, const ExpectedUnit& expected,
                  std::string jobName)
{
    // Refused before the dialog's job under way is touched.
    if (!MayStartFor(requester))
        return false;
    // A job that writes to the unit while another window's has it (the dialog's own job for
    // another window included) is refused with a word naming that job; nothing is sent.
    if (formParmsRdWr::WritesUnit(parmMode) && !UnitWriter::JobMayStart(requester))
        return false;
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    if (dialog.loaded)
        dialog.Unload();
    dialog.autoStart = true;
    if (allSettings) {
        dialog.autoReset = true;
        dialog.promptProgChans = false;
        dialog.check4ParmChanges = false;
        dialog.dstID = 0;
        dialog.zovaShortID = zovaShortID;
    }
    dialog.parmMode = parmMode;
    dialog.expectedUnit = expected;
    dialog.servedWindow = requester;
    dialog.jobName = std::move(jobName);
    if (client != nullptr)
        dialog.RegisterForProgComplete(client);
    dialog.Show();
    return true;
}

std::string RestoreRefusals()
{
    return GlobalWindow<formParmsRdWr>().refusedReport;
}

bool ParmJobCancelled()
{
    return GlobalWindow<formParmsRdWr>().cancelled;
}

bool ParmJobFoundOtherUnit()
{
    return GlobalWindow<formParmsRdWr>().foundOtherUnit;
}

bool ParmJobDeclined()
{
    return GlobalWindow<formParmsRdWr>().declined;
}

bool ParmJobLostUnit()
{
    return GlobalWindow<formParmsRdWr>().unitLost;
}

JobWrites ParmJobWritten()
{
    const formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    if (dialog.valuesSaved)
        return JobWrites::Saved;
    return dialog.stepsDone > 0 ? JobWrites::Part : JobWrites::Nothing;
}

bool ParmJobSaveSent()
{
    return GlobalWindow<formParmsRdWr>().saveSent;
}

bool OpenRadioParms()
{
    formRadioParms& editor = GlobalWindow<formRadioParms>();
    const bool wasLoaded = editor.loaded;
    editor.Show();
    return wasLoaded;
}

bool ReadCurrentParameters(std::int32_t parmMode, ParmsSubscriber* client, ToolWindow* requester,
                           OwnReads* ownReads, bool retried)
{
    if (!MayStartFor(requester))
        return false;
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    if (service.loaded)
        service.Unload();
    service.parmMode = parmMode;
    service.dstID = 0;
    service.servedWindow = requester;
    if (client != nullptr)
        service.RegisterForParms(client);
    // The keeper's read, a read for a window that works behind others and any other read of the
    // program's own go on out of sight (formParmsGetCurrent::LoadsOutOfSight).
    if (ownReads != nullptr)
        ownReads->Show(service, retried, false);
    else
        service.Show();
    return true;
}

void GetCurrentSettings()
{
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    if (service.loaded) {
        service.SetFocusToWindow();
        return;
    }
    // A read for no window: any hold of the link refuses it.
    if (!MayStartFor(nullptr))
        return;
    service.parmMode = formParmsGetCurrent::ModeParmsAndTable;
    service.dstID = 0;
    service.servedWindow = nullptr;
    service.Show();
}

} // namespace ParmWindows
