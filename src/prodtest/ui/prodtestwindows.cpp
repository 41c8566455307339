#include "prodtest/ui/prodtestwindows.h"

#include "prodtest/ui/formdacvals.h"
#include "prodtest/ui/formengtest.h"
#include "prodtest/ui/formprodfreqs.h"
#include "prodtest/ui/formprodtest.h"

namespace ProdTestWindows {

namespace {

// Opens the window, or brings it to the front (opened again after a close under way).
template <class Window>
void ShowOrFocus()
{
    GlobalWindow<Window>().Show();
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

} // namespace ProdTestWindows
