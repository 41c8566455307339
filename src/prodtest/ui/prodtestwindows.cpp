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

} // namespace ProdTestWindows
