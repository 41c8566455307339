// Entry points of the tuning windows for the main window (menus) and the
// seams to the windows of other subsystems that the tuning wizard opens.
#pragma once

#include <functional>
#include <string>

namespace TuningWindows {

// Windows of other subsystems the tuning wizard brings up: each hook gives its window the
// focus when it is loaded and shows it otherwise. An empty hook: the window does not exist in
// this program, and nothing is opened.
struct PeerHooks {
    // The DAC values editor (after the parameters were read); its OK calls
    // formTune::UpdateDacValues when the wizard is loaded.
    std::function<void()> showDacValues;
    // The Packet Test window (after the final station reset of a production run).
    std::function<void()> showPacketTest;
};
void SetPeerHooks(PeerHooks hooks);
void ShowDacValues();
void ShowPacketTest();

// "Tune &Radio" (Production Test menu) and "&User Test" (utilities menu): show the window,
// or give it the focus when it is loaded.
void OpenTuneRadio();
void OpenUserTest();
// Hands the DAC values editor's record to the wizard when it is loaded.
void TuneUpdateDacValues();

} // namespace TuningWindows
