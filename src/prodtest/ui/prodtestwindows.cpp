#include "prodtest/ui/prodtestwindows.h"

#include "prodtest/ui/formdacvals.h"
#include "prodtest/ui/formengtest.h"
#include "prodtest/ui/formprodfreqs.h"
#include "prodtest/ui/formprodtest.h"

namespace ProdTestWindows {

namespace {

template <class Window>
void ShowOrFocus()
{
    Window& window = GlobalWindow<Window>();
    if (window.loaded)
        window.SetFocusToWindow();
    else
        window.Show();
}

} // namespace

void OpenEngTest()
{
    ShowOrFocus<formEngTest>();
}

void OpenProdTest()
{
    ShowOrFocus<formProdTest>();
}

void OpenProdFreqs()
{
    ShowOrFocus<formProdFreqs>();
}

void OpenDacVals()
{
    ShowOrFocus<formDacVals>();
}

void ProdFreqsUpdateChanges()
{
    GlobalWindow<formProdFreqs>().UpdateChanges();
}

void ProdFreqsSaveChanges()
{
    GlobalWindow<formProdFreqs>().SaveChanges();
}

void RestoreFormParameters(const std::string& fileName)
{
    GlobalWindow<formEngTest>().RestoreFormParameters(fileName, formEngTest::SectionName);
    GlobalWindow<formProdTest>().RestoreFormParameters(fileName, formProdTest::SectionName);
    GlobalWindow<formDacVals>().RestoreFormParameters(fileName, formDacVals::SectionName);
    GlobalWindow<formProdFreqs>().RestoreFormParameters(fileName, formProdFreqs::SectionName);
}

void SaveFormParameters(const std::string& fileName)
{
    GlobalWindow<formEngTest>().SaveFormParameters(fileName, formEngTest::SectionName);
    GlobalWindow<formProdTest>().SaveFormParameters(fileName, formProdTest::SectionName);
    GlobalWindow<formDacVals>().SaveFormParameters(fileName, formDacVals::SectionName);
    GlobalWindow<formProdFreqs>().SaveFormParameters(fileName, formProdFreqs::SectionName);
}

} // namespace ProdTestWindows
