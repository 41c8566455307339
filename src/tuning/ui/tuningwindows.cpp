#include "tuning/ui/tuningwindows.h"

#include "tuning/ui/formtune.h"
#include "tuning/ui/formusertest.h"

#include <utility>

namespace TuningWindows {

namespace {

PeerHooks& Hooks()
{
    static PeerHooks hooks;
    return hooks;
}

} // namespace

void SetPeerHooks(PeerHooks hooks)
{
    Hooks() = std::move(hooks);
}

void ShowDacValues()
{
    if (Hooks().showDacValues)
        Hooks().showDacValues();
}

void ShowPacketTest()
{
    if (Hooks().showPacketTest)
        Hooks().showPacketTest();
}

void OpenTuneRadio()
{
    GlobalWindow<formTune>().Show();
}

void OpenUserTest()
{
    GlobalWindow<formUserTest>().Show();
}

void TuneUpdateDacValues()
{
    formTune& wizard = GlobalWindow<formTune>();
    if (wizard.loaded)
        wizard.UpdateDacValues();
}

} // namespace TuningWindows
