// Entry points of the tuning windows for the main window (menus) and for the DAC values
// editor.
#pragma once

#include "tuning/dacvalues.h"

#include <string>

namespace TuningWindows {

// "Tune &Radio" (Production Test menu) and "&User Test" (utilities menu): show the window,
// or give it the focus when it is loaded.
void OpenTuneRadio();
void OpenUserTest();
// Hands what the operator entered in the DAC values editor to the wizard when it is loaded.
void TuneUpdateDacValues(const DacValuesEntries& entries);

} // namespace TuningWindows
