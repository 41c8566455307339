/*
 * Reaches the tuning windows through GlobalWindow, so callers need not know the window types.
 */
#include "tuning/ui/tuningwindows.h"

#include "tuning/ui/formtune.h"
#include "tuning/ui/formusertest.h"

namespace TuningWindows {

void OpenTuneRadio()
{
    GlobalWindow<formTune>().Show();
}

void OpenUserTest()
{
    GlobalWindow<formUserTest>().Show();
}

void TuneUpdateDacValues(const DacValuesEntries& entries)
{
    formTune& wizard = GlobalWindow<formTune>();
    // While the wizard is not loaded the entries are dropped, not kept for later.
    if (wizard.loaded)
        wizard.UpdateDacValues(entries);
}

} // namespace TuningWindows
