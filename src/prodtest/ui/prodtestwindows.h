// Entry points of the production test windows for the main window (menus, the test file
// commands) and for the windows of other subsystems that open them.
#pragma once

#include <string>

namespace ProdTestWindows {

// "&Engineer Test" (Engineer menu), "Production &Test" and "&Edit Production Parameters"
// (Production Test menu): show the window, or give it the focus when it is loaded.
void OpenEngTest();
void OpenProdTest();
void OpenProdFreqs();
// The DAC values editor, as the tuning wizard opens it.
void OpenDacVals();

// The production parameters editor takes TestRadSpecs again / writes its values back into it
// (each does nothing while the editor is not loaded).
void ProdFreqsUpdateChanges();
void ProdFreqsSaveChanges();

} // namespace ProdTestWindows
