// The main window's menus and toolbar, the splash screen and the about box.
#include "app/appstate.h"
#include "app/formabout.h"
#include "app/formdbmconv.h"
#include "app/formsplash.h"
#include "app/mdimain.h"
#include "app/versioninfo.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/textnum.h"
#include "link/classcomm.h"
#include "platform/widgetdialogs.h"
#include "scripted_responder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Menu tests share the mode flags and the comm links, which are global, so both are reset around
// each test. The settings file starts out missing, which makes a plain load a first run.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath("modemprog.ini").toStdString();
        EngineerMode = false;
        ProductionMode = false;
        DebugMode = false;
    }
    // Runs even when a test stops at a fatal assertion, so a mode set halfway through does not
    // leak into the next test, and neither do the links that ComGen holds.
    void TearDown() override
    {
        EngineerMode = false;
        ProductionMode = false;
        DebugMode = false;
        ComGen::ReleaseCommObjects();
    }
    QTemporaryDir dir;
    std::string ini;
    ScriptedResponder responder;
};

// Looks an item up by object name and reports a missing one as a failure of its own, then returns
// false. The state is read from the action itself, so the main window need not be on screen.
// ASSERT cannot be used here because the function returns a value.
bool Shown(MDIMain& w, const char* name)
{
    QAction* item = w.MenuItem(name);
    EXPECT_NE(item, nullptr) << name;
    return item != nullptr && item->isVisible() && item->isEnabled();
}

// Each case builds a window of its own, since the menus are settled by the build flag and the
// command line together. The switches count only in an engineering build: the field case with
// /ProductionTest shows the same menus as the one without it.
TEST_F(MenuTest, ModeDecidesWhichMenusAndItemsAreShown)
{
    struct Case {
        const char* label;
        bool engineerBuild;
        const char* commandLine;
        bool engineerMenu;
        bool productionMenu;
    };
    const Case cases[] = {
        {"field", false, "", false, false},
        {"field, switches ignored", false, "/ProductionTest", false, false},
        {"engineering", true, "", true, false},
        {"production", true, "/ProductionTest", false, true},
        {"engineering build forced to field", true, "/FieldTest", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Set anew in each round, because loading with a switch changes the flags: /ProductionTest
        // turns EngineerMode off.
        EngineerMode = c.engineerBuild;
        ProductionMode = false;
        MDIMain w(ini);
        w.MDIForm_Load(c.commandLine);
        EXPECT_EQ(Shown(w, "menuEng"), c.engineerMenu);
        EXPECT_EQ(Shown(w, "menuTest"), c.productionMenu);
        EXPECT_EQ(Shown(w, "menuProgramSelectBoot"), c.productionMenu);
        // Items of every mode.
        for (const char* always : {"menuFile", "menuFileOpen", "menuEdit", "menuUtils",
                                   "menuProgram", "menuProgramSelectFirmware", "menuWindow",
                                   "menuHelp", "menuHelpAbout"})
            EXPECT_TRUE(Shown(w, always)) << always;
        // Items whose windows are built later follow the same rules when they are there.
        for (const char* prodItem : {"menuEditReadAll", "menuEditCopyAll", "menuProgramBootCode"}) {
            // A missing item is passed over here, whereas Shown would report it as a failure.
            if (QAction* item = w.MenuItem(prodItem)) {
                EXPECT_EQ(item->isVisible(), c.productionMenu) << prodItem;
            }
        }
        if (QAction* zova = w.MenuItem("menuEditCopyZovaParms")) {
            EXPECT_EQ(zova->isVisible(), c.engineerMenu);
        }
        // TearDown runs only once, after the last case, so the links are dropped here to give the
        // next window new ones.
        ComGen::ReleaseCommObjects();
    }
}

TEST_F(MenuTest, MenuBarCarriesTheCaptionsKeysAndOrder)
{
    // The window is never loaded, so the captions and keys must already be in place after
    // construction.
    MDIMain w(ini);
    QStringList topLevel;
    for (QAction* menu : w.menuBar()->actions())
        topLevel << menu->text();
    // The lists are compared whole, so order matters as well as text. Menus that the mode would
    // hide are listed too, because the actions are read whether visible or not.
    EXPECT_EQ(topLevel, (QStringList{"&File", "&Edit", "&Utilities", "Progra&m Code",
                                     "&Production Test", "E&ngineer", "&Window", "&Help"}));

    // An empty shortcut is a check as well: it says that the item must have no key.
    struct Item {
        const char* name;
        const char* caption;
        const char* shortcut;
    };
    const Item items[] = {
        {"menuFileOpen", "&Open Data File", ""},
        {"menuFileSaveAs", "Save Data File &As", ""},
        {"menuFileOpenZoruvur", "Open &Zoruvur Data File", ""},
        {"menuFileExit", "E&xit", ""},
        {"menuEditCut", "Cut (&X)", "Ctrl+X"},
        {"menuEditPaste", "Paste (&V)", "Ctrl+V"},
        {"menuUtilsToolBar", "Tool &Bar Enable", ""},
        {"menuUtilsSwapPorts", "S&wap Comm Ports", ""},
        {"menuProgramSelectBoot", "Select Boot C&ode File", ""},
        {"menuTestSaveAs", "Save Test File &As", ""},
        {"menuEngUtils", "Engineer &Utils", ""},
        {"menuHelpContents", "Help &Contents", "F1"},
    };
    for (const Item& item : items) {
        QAction* action = w.MenuItem(item.name);
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->text(), item.caption);
        EXPECT_EQ(action->shortcut().toString(), item.shortcut) << item.name;
    }
    // Found by its object name, so the menu keeps working for this test even if its caption or
    // place changes.
    QMenu* window = w.menuBar()->findChild<QMenu*>("menuWindow");
    ASSERT_NE(window, nullptr);
    QStringList arrange;
    for (QAction* a : window->actions())
        arrange << a->text();
    EXPECT_EQ(arrange,
              (QStringList{"&Cascade", "Tile &Horizontally", "&Tile Vertically", "Arrange &Icons"}));
}

// The switch is flipped three times after the first load, by the handler once and by the action
// twice: on, off, on, off. The run thus ends with the toolbar off, the opposite of the first-run
// state, so the second window can only get it from the file.
TEST_F(MenuTest, ToolBarEnableSwitchesTheToolbarAndIsRemembered)
{
    {
        MDIMain w(ini);
        w.MDIForm_Load("");
        QAction* item = w.MenuItem("menuUtilsToolBar");
        ASSERT_NE(item, nullptr);
        // First run: checked as designed, toolbar shown.
        EXPECT_TRUE(item->isChecked());
        // isHidden is used because the main window is not shown: isVisible would be false for the
        // toolbar in either state.
        EXPECT_FALSE(w.toolbarTest()->isHidden());

        w.menuUtilsToolBar_Click();
        EXPECT_FALSE(item->isChecked());
        EXPECT_TRUE(w.toolbarTest()->isHidden());
        EXPECT_FALSE(w.toolbarTest()->isEnabled());
        // Chosen from the menu: the same switch.
        item->trigger();
        EXPECT_TRUE(item->isChecked());
        EXPECT_FALSE(w.toolbarTest()->isHidden());
        item->trigger();
        w.MDIForm_Unload();
    }
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Tool Bar Enable", ""), "False");
    // The first window's links are released before a second window is built in the same test.
    ComGen::ReleaseCommObjects();

    MDIMain again(ini);
    again.MDIForm_Load("");
    EXPECT_FALSE(again.MenuItem("menuUtilsToolBar")->isChecked());
    EXPECT_TRUE(again.toolbarTest()->isHidden());
}

TEST_F(MenuTest, ToolItemsOpenOneWindowAndEditCopyActsOnTheActiveChild)
{
    MDIMain w(ini);
    w.MenuItem("menuUtilsDbmConv")->trigger();
    formDbmConv& conv = GlobalWindow<formDbmConv>();
    ASSERT_TRUE(conv.loaded);
    // The window is already open, so the second call must bring back the same one and not add a
    // subwindow.
    w.menuUtilsDbmConv_Click();
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);

    // The edit commands work on the control that has the focus, and copying needs a selection, so
    // both are set first.
    conv.textDbm->setFocus();
    conv.textDbm->selectAll();
    // A known text on the clipboard proves that the copy replaced it, whatever was there before
    // the test.
    QApplication::clipboard()->setText("before");
    w.menuEditCopy_Click();
    EXPECT_EQ(QApplication::clipboard()->text(), "30.0");
    EXPECT_EQ(conv.textDbm->text(), "30.0");
    // The copy left the selection in place, so the cut removes the whole text.
    w.menuEditCut_Click();
    EXPECT_EQ(conv.textDbm->text(), "");

    w.menuWindowArrange_Click(1);
    // With only one subwindow the arrangement gives it the full width of the area.
    EXPECT_EQ(conv.SubWindow()->geometry().width(), w.mdiArea()->viewport()->width());
    // The converter is the shared GlobalWindow instance, so it is closed here and not left open
    // for a later test.
    conv.Unload();
}

TEST_F(MenuTest, HelpContentsSaysHelpIsNotAvailable)
{
    MDIMain w(ini);
    w.menuHelpContents_Click();
    ASSERT_EQ(responder.Boxes().size(), 1u);
    // Only part of the wording is matched, so the rest of the message can change freely.
    EXPECT_NE(responder.LastBox().text.find("not available"), std::string::npos);
}

// ---- Splash screen -----------------------------------------------------------------------

TEST_F(MenuTest, SplashShowsTheIdentityAndClosesOnItsTimer)
{
    AppState::PartNumberText = "DIV-PRG-1000";
    formSplash splash;
    QString title, revision, part;
    bool wasLoaded = false;
    // Queued before ShowModal, which does not return until the splash closes; the modal event loop
    // is what runs it. The texts are copied out while the window is up and compared afterwards.
    QTimer::singleShot(0, &splash, [&] {
        wasLoaded = splash.loaded && splash.isVisible();
        title = splash.labels.labelTitle->text();
        revision = splash.labels.labelRevision->text();
        part = splash.labels.labelPartNumber->text();
        EXPECT_EQ(splash.timerSplash->interval(), 3000);
        EXPECT_TRUE(splash.timerSplash->isActive());
        // Calling the handler directly closes the splash at once, without waiting for the 3000 ms
        // that the timer is set to.
        splash.timerSplash_Timer();
    });
    splash.ShowModal(); // returns once the timer's handler has closed it
    EXPECT_TRUE(wasLoaded);
    EXPECT_FALSE(splash.loaded);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.timerSplash->isActive());
    EXPECT_EQ(splash.windowTitle(), "Splash Screen");
    EXPECT_EQ(title, "DidararIV Programmer");
    EXPECT_EQ(revision, QString::fromStdString(VersionInfo::RevisionText()));
    EXPECT_EQ(part, "DIV-PRG-1000");
}

// Any of Shift, Ctrl or Alt held with the key keeps the splash open. A plain key or a click closes
// it.
TEST_F(MenuTest, SplashClosesOnAClickOrAPlainKeyOnly)
{
    formSplash splash;
    struct Case {
        const char* label;
        int shift;
        bool closes;
    };
    const Case keys[] = {{"plain", 0, true},
                         {"shift", KeyCodes::ShiftMask, false},
                         {"ctrl", KeyCodes::CtrlMask, false},
                         {"alt", KeyCodes::AltMask, false}};
    for (const Case& c : keys) {
        SCOPED_TRACE(c.label);
        splash.Form_Load();
        int key = 'A';
        splash.Form_KeyDown(key, c.shift);
        EXPECT_EQ(splash.loaded, !c.closes);
        // Cases that leave the splash open are unloaded by hand, so that each round starts from a
        // closed window.
        if (splash.loaded)
            splash.Form_Unload();
    }
    splash.Form_Load();
    splash.Form_Click();
    EXPECT_FALSE(splash.loaded);
}

TEST_F(MenuTest, FirstActivationShowsTheSplashBeforeOpeningThePrimaryLink)
{
    MDIMain w(ini);
    w.MDIForm_Load("");
    // Starts at the value that fails the test, so a callback that never ran cannot pass for a
    // closed link.
    bool linkOpenWhileSplash = true;
    bool splashShown = false;
    QTimer::singleShot(0, [&] {
        splashShown = formSplash::Instance().loaded;
        linkOpenWhileSplash = ComGen::PrimaryComm().GetCommPortOpen();
        // The activation waits in the modal splash and goes on only once this handler has closed
        // it.
        formSplash::Instance().timerSplash_Timer();
    });
    w.MDIForm_Activate();
    EXPECT_TRUE(splashShown);
    EXPECT_FALSE(linkOpenWhileSplash);
    EXPECT_TRUE(w.activatedOnce);
    // Only the first activation shows it.
    w.MDIForm_Activate();
    // activatedOnce is set by now, so the second call must return without loading the splash.
    EXPECT_FALSE(formSplash::Instance().loaded);
}

// ---- About box -----------------------------------------------------------------------------

TEST(VersionInfoTest, RevisionTextPadsMinorAndRevision)
{
    // Minor and revision are padded to two digits and the major number is not: 5, 4, 0 gives
    // 5.04.00, while 12, 10, 3 gives 12.10.03.
    EXPECT_EQ(VersionInfo::RevisionText(5, 4, 0), "Revision 5.04.00");
    EXPECT_EQ(VersionInfo::RevisionText(12, 10, 3), "Revision 12.10.03");
}

TEST_F(MenuTest, AboutBoxShowsTheVersionAndItsHiddenKeyOpensTheRadioEditor)
{
    AppState::PartNumberText = "DIV-PRG-100#";
    formAbout about;
    int editorOpened = 0;
    // The hook is replaced by a counter, so the test sees each request for the editor without a
    // real one opening.
    about.showRadSpecs = [&] {
        EXPECT_TRUE(about.loaded); // the about box stays open beneath the editor
        ++editorOpened;
    };
    for (int round = 0; round < 2; ++round) { // twice in a row: the same texts
        about.Form_Load();
        EXPECT_EQ(about.windowTitle(), "DidararIV");
        EXPECT_EQ(about.labels.labelTitle->text(), "DidararIV Programmer");
        EXPECT_EQ(about.labels.labelPartNumber->text(), "DIV-PRG-100#");
        EXPECT_EQ(about.labels.labelCompanyName->text(), VersionInfo::CompanyName);
        EXPECT_EQ(about.buttonOK->text(), "&OK");
        EXPECT_EQ(about.buttonOK->toolTip(), "Close the About Box");
        about.buttonOK_Click();
        EXPECT_FALSE(about.loaded);
    }

    about.Form_Load();
    struct Case {
        int shift;
        int key;
        bool opens;
    };
    // Shift 6 is Ctrl with Alt, and 7 adds Shift. Only exactly 6 opens the editor, so 7, 2 and 4
    // are refused. Code 0xF1 is not the F1 key: KeyF1 with the same shift does nothing.
    const Case keys[] = {{6, 0xF1, true}, {7, 0xF1, false}, {2, 0xF1, false},
                         {6, KeyCodes::KeyF1, false}, {6, 'R', true}, {7, 'R', false}, {4, 'R', false}};
    for (const Case& c : keys) {
        int key = c.key;
        about.Form_KeyDown(key, c.shift);
        EXPECT_EQ(editorOpened, c.opens ? 1 : 0) << c.shift << " " << c.key;
        // Cleared after each case, so one wrong opening does not spoil the cases after it, and the
        // keyboard part below starts from zero.
        editorOpened = 0;
    }
    // Through the keyboard, with the OK button focused: Ctrl+Alt+R and Ctrl+Alt+Katakana.
    about.show();
    // A widget gets the keyboard focus only in the active window, so the about box is activated
    // before the button is focused.
    QApplication::setActiveWindow(&about);
    about.buttonOK->setFocus();
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    QTest::keyClick(about.buttonOK, Qt::Key_R, ctrlAlt);
    QKeyEvent katakana(QEvent::KeyPress, Qt::Key_Katakana, ctrlAlt); // QTest has no text for it
    QApplication::sendEvent(about.buttonOK, &katakana);
    QTest::keyClick(about.buttonOK, Qt::Key_R, ctrlAlt | Qt::ShiftModifier);
    // Three keys were sent but only two count, since the last one has Shift held as well.
    EXPECT_EQ(editorOpened, 2);
    about.hide();
    // Hiding is not unloading: loaded stays true until the OK handler runs.
    EXPECT_TRUE(about.loaded);
    about.buttonOK_Click();
    EXPECT_TRUE(responder.Boxes().empty());
}

TEST_F(MenuTest, HelpAboutShowsTheAboutBoxModally)
{
    MDIMain w(ini);
    bool shown = false;
    // The trigger below blocks while the box is modal, so the look at it and the click on OK must
    // be queued beforehand.
    QTimer::singleShot(0, [&] {
        shown = formAbout::Instance().loaded && formAbout::Instance().isModal();
        formAbout::Instance().buttonOK_Click();
    });
    w.MenuItem("menuHelpAbout")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(formAbout::Instance().loaded);
}

// The caption the desktop shows for a window: Qt's X11 and Wayland windows put the
// application display name after the title when one is set (applicationDisplayName() falls
// back to the application name when none is).
std::string DesktopCaption(const QWidget& window)
{
    const QString display = QGuiApplication::applicationDisplayName();
    // A title that already ends with the display name is returned as it is, so the name is not
    // counted twice.
    if (display == QCoreApplication::applicationName() || window.windowTitle().endsWith(display))
        return window.windowTitle().toStdString();
    return (window.windowTitle() + QString::fromUtf8(" \u2014 ") + display).toStdString();
}

TEST_F(MenuTest, CaptionsAreTheProgramsOwnTexts)
{
    // The names that a desktop adds to captions are application-wide, so they are set before the
    // windows are looked at.
    ConfigureApplication();
    Platform::SetApplicationTitle(AppState::ProgramTitle);

    formSplash& splash = formSplash::Instance();
    // Filled in while the splash is on screen; if the callback never ran, the empty text would
    // fail the comparison.
    std::string splashCaption;
    QTimer::singleShot(0, &splash, [&] {
        splashCaption = DesktopCaption(splash);
        splash.timerSplash_Timer();
    });
    splash.ShowModal();
    EXPECT_EQ(splashCaption, "Splash Screen");

    formAbout& about = formAbout::Instance();
    std::string aboutCaption;
    QTimer::singleShot(0, &about, [&] {
        aboutCaption = DesktopCaption(about);
        about.buttonOK_Click();
    });
    about.ShowModal();
    EXPECT_EQ(aboutCaption, "DidararIV");

    // A message box without a title of its own carries the program's title.
    Platform::WidgetDialogService widgets;
    // The caption can only be read from a real message box, so the widget service takes over here.
    // The call returns the service it replaced, which is kept to be put back.
    Platform::DialogService* scripted = Platform::SetDialogService(&widgets);
    std::string boxCaption;
    // The box may not be up at the first turn of the event loop, so the function queues itself
    // again until it finds one or the attempts run out. The counter is captured by value because
    // the timer fires after the call has returned. The function object is captured by reference
    // and lives to the end of the test.
    std::function<void(int)> answer = [&](int attemptsLeft) {
        QTimer::singleShot(0, [&, attemptsLeft] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxCaption = DesktopCaption(*box);
                // Accepting the box ends its modal loop and lets the help command return.
                box->accept();
            } else if (attemptsLeft > 0) {
                answer(attemptsLeft - 1);
            }
        });
    };
    // Must be started before the help command, which blocks for as long as its box is open.
    answer(100);
    MDIMain w(ini);
    w.menuHelpContents_Click();
    // Put back before the local service goes out of scope, so that no pointer to it stays behind.
    Platform::SetDialogService(scripted);
    EXPECT_EQ(boxCaption, AppState::ProgramTitle);
}

} // namespace
