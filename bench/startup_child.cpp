// A process started by the start-up benchmark: it shows a main window on the offscreen platform,
// writes one line to standard output once the window system has it on the screen, and ends.
// Built three times: the program's main window (the steps of main() and Main(), with the
// settings file named by the first argument); with STARTUP_CHILD_BARE a bare QMainWindow with a
// QMdiArea; with STARTUP_CHILD_CHROME the same bare window with what any main window of this
// kind shows besides (a menu bar of the program's size, a toolbar with the program's three
// standard pictures, a status bar of three panels) and no code of the program, for what Qt
// itself costs for text and pictures.
#include <QApplication>
#include <QMainWindow>
#include <QWindow>

#if defined(STARTUP_CHILD_BARE) || defined(STARTUP_CHILD_CHROME)
#include <QMdiArea>
#ifdef STARTUP_CHILD_CHROME
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#endif
#else
#include "app/appstate.h"
#include "app/fontwarmup.h"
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
#if !defined(STARTUP_CHILD_BARE) && !defined(STARTUP_CHILD_CHROME)
    // As main() does: the font configuration read while the application object is made.
    const FontWarmUp fontWarmUp;
#endif
    QApplication app(argc, argv);
#if defined(STARTUP_CHILD_BARE) || defined(STARTUP_CHILD_CHROME)
    auto window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new QMdiArea(window.get()));
    window->resize(1024, 768);
#ifdef STARTUP_CHILD_CHROME
    QToolBar* toolbar = window->addToolBar(QStringLiteral("Toolbar"));
    for (const QStyle::StandardPixmap picture :
         {QStyle::SP_FileDialogDetailedView, QStyle::SP_ArrowDown, QStyle::SP_ArrowUp})
        toolbar->addAction(window->style()->standardIcon(picture), QStringLiteral("Button"));
    for (const char* text : {"", "Com1 / Com2", "default.dat"})
        window->statusBar()->addPermanentWidget(new QLabel(QString::fromLatin1(text)));
    for (const char* caption :
         {"&File", "&Edit", "&Program", "&Utilities", "&Test", "E&ngineering", "&Window", "&Help"}) {
        QMenu* menu = window->menuBar()->addMenu(QString::fromLatin1(caption));
        for (int item = 1; item <= 10; ++item)
            menu->addAction(QStringLiteral("Menu item %1").arg(item));
    }
#endif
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
