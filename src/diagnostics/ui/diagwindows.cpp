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

void RestoreFormParameters(const std::string& fileName)
{
    GlobalWindow<formOffLine>().RestoreFormParameters(fileName, formOffLine::SectionName);
    GlobalWindow<formOnLine>().RestoreFormParameters(fileName, formOnLine::SectionName);
    GlobalWindow<formDiagFilt>().RestoreFormParameters(fileName, formDiagFilt::SectionName);
    GlobalWindow<formDiagTst>().RestoreFormParameters(fileName, formDiagTst::SectionName);
}

void SaveFormParameters(const std::string& fileName)
{
    GlobalWindow<formOffLine>().SaveFormParameters(fileName, formOffLine::SectionName);
    GlobalWindow<formOnLine>().SaveFormParameters(fileName, formOnLine::SectionName);
    GlobalWindow<formDiagFilt>().SaveFormParameters(fileName, formDiagFilt::SectionName);
    GlobalWindow<formDiagTst>().SaveFormParameters(fileName, formDiagTst::SectionName);
}

} // namespace DiagWindows
