/*
 * Opens the four diagnostics windows for the menu, each command taking its window from
 * GlobalWindow by type and calling Show on it.
 */
#include "diagnostics/ui/diagwindows.h"

#include "diagnostics/ui/formdiagfilt.h"
#include "diagnostics/ui/formdiagtst.h"
#include "diagnostics/ui/formoffline.h"
#include "diagnostics/ui/formonline.h"

namespace DiagWindows {

void ShowOfflineDiagnostics()
{
    GlobalWindow<formOffLine>().Show();
}

void ShowOnlineDiagnostics()
{
    GlobalWindow<formOnLine>().Show();
}

void ShowDiagFilter()
{
    GlobalWindow<formDiagFilt>().Show();
}

void ShowDiagTest()
{
    GlobalWindow<formDiagTst>().Show();
}

} // namespace DiagWindows
