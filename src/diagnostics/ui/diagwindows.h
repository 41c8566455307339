// The diagnostics windows as the main window keeps them: the menu commands that open them
// and their settings sections, read at start-up and written at shut-down.
//
//   Utilities menu: "Offline &Diagnostics" (menuUtilsOffLineDiags)  -> ShowOfflineDiagnostics
//                   "Online D&iagnostics"  (menuUtilsOnLineDiags)   -> ShowOnlineDiagnostics
//                   "Dia&gnostic IDs and Alarms" (menuUtilsDiagFilter) -> ShowDiagFilter
//   Engineer menu:  "&Diag Test" (menuEngDiagTest, engineering mode only) -> ShowDiagTest
#pragma once

#include <string>

namespace DiagWindows {

// Each command gives its window the focus when it is loaded, else shows it modeless.
void ShowOfflineDiagnostics();
void ShowOnlineDiagnostics();
void ShowDiagFilter();
void ShowDiagTest();

// Reads every diagnostics window's section ("Offline Diagnostics Window", "Online
// Diagnostics Window", "Diagnostics Filter Window", "Test Diags Window"). The filter
// window's section also names the alarm and filter file, which is loaded into AlarmLimits
// and StationFilter here, whether or not that window is ever shown.
void RestoreFormParameters(const std::string& fileName);
// Writes the sections of the windows shown during the run (and, when the filter window was
// shown, the alarm and filter file).
void SaveFormParameters(const std::string& fileName);

} // namespace DiagWindows
