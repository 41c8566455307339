// A process started by the start-up benchmark: it shows a main window on the offscreen platform,
// writes one line to standard output once the window system has it on the screen, and ends.
// Built twice: the program's main window (the steps of main() and Main(), with the settings
// file named by the first argument), and with STARTUP_CHILD_BARE a bare QMainWindow with a
// QMdiArea.
#include <QApplication>
#include <QMainWindow>
#include <QWindow>

#ifdef STARTUP_CHILD_BARE
#include <QMdiArea>
#else
#include "app/appstate.h"
#include "app/mdimain.h"
#include "foundation/general.h"
#include "link/ui/formsocketdialog.h"
#include "platform/dialogs.h"
#include "platform/widgetbusypointer.h"
#include "platform/widgetdialogs.h"
#endif

#include "show_window.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
#ifdef STARTUP_CHILD_BARE
    auto window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new QMdiArea(window.get()));
    window->resize(1024, 768);
#else
    if (argc < 2)
        return 2;
    ConfigureApplication();
    Platform::InstallWidgetDialogs();
    Platform::InstallWidgetBusyPointer();
    LinkUi::InstallSocketDialog();
    General::InitFoundation();
    Platform::SetApplicationTitle(AppState::ProgramTitle);
    auto window = std::make_unique<MDIMain>(std::string(argv[1]));
    window->MDIForm_Load("");
    window->activatedOnce = true; // the splash and the Primary link come after the window
#endif
    if (!ShowAndWaitExposed(*window))
        return 1;
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    // The measurement ends at the line above; leave without tearing the windows down.
    std::_Exit(0);
}
