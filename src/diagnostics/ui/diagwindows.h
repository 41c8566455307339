// The menu commands of the main window that open the diagnostics windows.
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

} // namespace DiagWindows
