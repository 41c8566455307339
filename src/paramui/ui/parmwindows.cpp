#include "paramui/ui/parmwindows.h"

#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/formradioparms.h"
#include "params/modemparmimage.h"
#include "platform/dialogs.h"

namespace ParmWindows {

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
    dialog.Show();
    return true;
}

void StartParmJob(std::int32_t parmMode, bool allSettings, std::int32_t zovaShortID,
                  ProgCompleteSubscriber* client, const ExpectedUnit& expected)
{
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
    if (client != nullptr)
        dialog.RegisterForProgComplete(client);
    dialog.Show();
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

bool OpenRadioParms()
{
    formRadioParms& editor = GlobalWindow<formRadioParms>();
    const bool wasLoaded = editor.loaded;
    editor.Show();
    return wasLoaded;
}

void ReadCurrentParameters(std::int32_t parmMode, ParmsSubscriber* client)
{
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    if (service.loaded)
        service.Unload();
    service.parmMode = parmMode;
    service.dstID = 0;
    if (client != nullptr)
        service.RegisterForParms(client);
    service.Show();
}

void GetCurrentSettings()
{
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    if (service.loaded) {
        service.SetFocusToWindow();
        return;
    }
    service.parmMode = formParmsGetCurrent::ModeParmsAndTable;
    service.dstID = 0;
    service.Show();
}

} // namespace ParmWindows
