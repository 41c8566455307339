// The main window's menu bar and toolbar, and the handlers of the items that are not file
// commands (those are in mdifiles.cpp).
//
// The menu tree is data: one table per menu below. Each line is one item with its control
// name, caption, handler and shortcut; a caption "-" is a separator. Adding an item is one
// line in its menu's table, at its place. A handler is any callable taking the main window:
// a member function (&MDIMain::menuFileOpen_Click) or, for a single-instance tool window
// that only needs "open or bring forward", MDIMain::OpenTool<formSomething>.
//
// Every menu item of the program is in the tables. The mode rules and the toolbar look items
// up by control name and skip a name that is not there.

#include "app/formabout.h"
#include "app/formdbmconv.h"
#include "app/mdimain.h"
#include "calibration/ui/calibrationwindows.h"
#include "diagnostics/ui/diagwindows.h"
#include "foundation/modes.h"
#include "foundation/ui/contextids.h"
#include "foundation/ui/windowservices.h"
#include "link/swapports.h"
#include "linktests/ui/linktestwindows.h"
#include "modem/ui/formlistrequest.h"
#include "modem/ui/formmemread.h"
#include "modem/ui/formprogcommentid.h"
#include "modem/ui/formverreqst.h"
#include "paramui/parmjobs.h"
#include "paramui/ui/parmwindows.h"
#include "prodtest/ui/prodtestwindows.h"
#include "params/modemparmimage.h"
#include "terminal/ui/terminalwindows.h"
#include "tuning/ui/tuningwindows.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

namespace {

using Handler = std::function<void(MDIMain&)>;

// One entry of a menu table. A non-empty submenu makes it a nested menu, and AddItems then uses
// neither its handler nor its shortcut; otherwise the caption decides between a separator and a
// command.
struct MenuItemDef {
    // Becomes the Qt object name that MenuItem searches for, so it should be unique in the menu
    // bar: of two entries sharing a name, the search returns one.
    const char* objectName;
    const char* caption; // "-": a separator
    Handler handler;     // empty: choosing the item does nothing
    // Text that QKeySequence parses, such as Ctrl+X; null leaves the item without a key.
    const char* shortcut = nullptr;
    // A submenu's items (the item is then a submenu with this control name and caption).
    std::vector<MenuItemDef> submenu = {};
};

// One top-level menu. Its place in MenuTables is its place on the bar, except that BuildMenus
// slips the Window menu in ahead of the menuHelp entry.
struct MenuDef {
    const char* objectName;
    const char* caption;
    // Stored as a property on the QMenu. With 0 no property is set, and HelpContextOf reports a
    // missing property as 0 as well, so both forms mean that there is no topic.
    int helpContextId; // 0: none
    std::vector<MenuItemDef> items;
};

// The property that carries a control's or window's help context number.
constexpr const char* HelpContextProperty = "HelpContextID";

// The separator gets a name of its own, so MenuItem can find it like a command. The empty braces
// give it an empty handler.
MenuItemDef Separator(const char* objectName)
{
    return {objectName, "-", {}};
}

// A command that needs nothing of the main window.
Handler Call(void (*command)())
{
    // The function pointer is captured by value and the window argument dropped, which fits a
    // plain function to the Handler signature.
    return [command](MDIMain&) { command(); };
}

// Opens or brings forward the terminal window of a kind.
Handler Terminal(TerminalKind kind)
{
    return [kind](MDIMain&) { TerminalWindows::OpenTerminal(kind); };
}

// Builds the whole tree anew at each call and returns it by value. The names and captions are
// string literals and outlive the table, but the handlers belong to it, so whoever connects one
// must copy it.
std::vector<MenuDef> MenuTables()
{
    // Member function pointers convert to Handler because std::function calls them on its MDIMain
    // argument. An entry with {} as handler gets no connection from AddItems: menuUtilsToolBar is
    // connected in BuildMenus, and for the two terminal submenus {} and nullptr merely fill the
    // places before the submenu list.
    return {
        {"menuFile", "&File", 810, {
            {"menuFileOpen", "&Open Data File", &MDIMain::menuFileOpen_Click},
            {"menuFileSave", "&Save Data File", &MDIMain::menuFileSave_Click},
            {"menuFileSaveAs", "Save Data File &As", &MDIMain::menuFileSaveAs_Click},
            Separator("menuFileBar0"),
            {"menuFileOpenZoruvur", "Open &Zoruvur Data File", &MDIMain::menuFileOpenZoruvur_Click},
            Separator("menuFileBar1"),
            {"menuFileExit", "E&xit", &MDIMain::menuFileExit_Click},
        }},
        {"menuEdit", "&Edit", 820, {
            {"menuEditSetup", "&Setup Modem/Radio Parameters", &MDIMain::menuEditSetup_Click},
            Separator("menuEditBar0"),
            {"menuEditVersion", "Version Re&quest", &MDIMain::menuEditVersion_Click},
            {"menuEditListInfo", "Lis&t Information", &MDIMain::menuEditListInfo_Click},
            {"menuEditZoruvurReset", "&Apply Zoruvur Reset", &MDIMain::menuEditZoruvurReset_Click},
            Separator("menuEditBar1"),
            {"menuEditProgCommentID", "Program Comment / &ID", &MDIMain::menuEditProgCommentID_Click},
            Separator("menuEditBar2"),
            {"menuEditProgram", "&Program Parameters", &MDIMain::menuEditProgram_Click},
            Separator("menuEditBar3"),
            {"menuEditReadParms", "&Read Parameters", &MDIMain::menuEditReadParms_Click},
            {"menuEditCopyParms", "Cop&y Parameters", &MDIMain::menuEditCopyParms_Click},
            {"menuEditReadAll", "Rea&d All Parameters", &MDIMain::menuEditReadAll_Click},
            {"menuEditCopyAll", "Copy A&ll Parameters", &MDIMain::menuEditCopyAll_Click},
            {"menuEditCopyZovaParms", "Copy &Zova Parameters", &MDIMain::menuEditCopyZovaParms_Click},
            Separator("menuEditBar4"),
            {"menuEditCut", "Cut (&X)", &MDIMain::menuEditCut_Click, "Ctrl+X"},
            {"menuEditCopy", "Copy (&C)", &MDIMain::menuEditCopy_Click, "Ctrl+C"},
            {"menuEditPaste", "Paste (&V)", &MDIMain::menuEditPaste_Click, "Ctrl+V"},
        }},
        {"menuUtils", "&Utilities", 830, {
            {"menuUtilsToolBar", "Tool &Bar Enable", {}},
            Separator("menuUtilsBar0"),
            {"menuUtilsPort", "&Port Settings", &MDIMain::menuUtilsPort_Click},
            {"menuUtilsSwapPorts", "S&wap Comm Ports", &MDIMain::menuUtilsSwapPorts_Click},
            {"menuUtilsPortStats", "Port S&tatistics", &MDIMain::menuUtilsPortStats_Click},
            Separator("menuUtilsBar1"),
            {"menuUtilsLinkTst", "Offline &Link Test", Call(LinkTestWindows::ShowLinkTest)},
            {"menuUtilsOffLineDiags", "Offline &Diagnostics", Call(DiagWindows::ShowOfflineDiagnostics)},
            {"menuUtilsOnLineDiags", "Online D&iagnostics", Call(DiagWindows::ShowOnlineDiagnostics)},
            {"menuUtilsDiagFilter", "Dia&gnostic IDs and Alarms", Call(DiagWindows::ShowDiagFilter)},
            Separator("menuUtilsBar2"),
            {"menuUtilsUserTest", "&User Test", Call(TuningWindows::OpenUserTest)},
            {"menuUtilsPacketTest", "Pac&ket Test", Call(LinkTestWindows::ShowPacketTest)},
            {"menuUtilsArrayTest", "Arra&y Test", Call(LinkTestWindows::ShowArrayTest)},
            {"menuUtilsPingTest", "Pin&g Test", Call(LinkTestWindows::ShowPingTest)},
            Separator("menuUtilsBar3"),
            {"menuUtilsText", "&ASCII Terminal", {}, nullptr, {
                {"menuUtilsTextPrimary", "&Primary", Terminal(TerminalKind::PrimaryAscii)},
                {"menuUtilsTextSecondary", "&Secondary", Terminal(TerminalKind::SecondaryAscii)},
                {"menuUtilsTextTcp", "&TCP Socket", Terminal(TerminalKind::TcpAscii)},
                {"menuUtilsTextUdp", "&UDP Socket", Terminal(TerminalKind::UdpAscii)},
            }},
            {"menuUtilsHex", "&Hex Terminal", {}, nullptr, {
                {"menuUtilsHexPrimary", "&Primary", Terminal(TerminalKind::PrimaryHex)},
                {"menuUtilsHexSecondary", "&Secondary", Terminal(TerminalKind::SecondaryHex)},
                {"menuUtilsHexTcp", "&TCP Socket", Terminal(TerminalKind::TcpHex)},
                {"menuUtilsHexUdp", "&UDP Socket", Terminal(TerminalKind::UdpHex)},
            }},
            // The dBm/watt converter.
            {"menuUtilsDbmConv", "dBm &Converter", &MDIMain::menuUtilsDbmConv_Click},
        }},
        {"menuProgram", "Progra&m Code", 0, {
            {"menuProgramFirmware", "Program &Firmware", &MDIMain::menuProgramFirmware_Click},
            {"menuProgramBootCode", "Program &Boot Code / Firmware", &MDIMain::menuProgramBootCode_Click},
            Separator("menuProgramBar0"),
            {"menuProgramReadBootCodeVer", "Read Boot Code &Version", &MDIMain::menuProgramReadBootCodeVer_Click},
            Separator("menuProgramBar1"),
            {"menuProgramSelectFirmware", "Select Fi&rmware File", &MDIMain::menuProgramSelectFirmware_Click},
            {"menuProgramSelectBoot", "Select Boot C&ode File", &MDIMain::menuProgramSelectBoot_Click},
            Separator("menuProgramBar2"),
            {"menuProgramUpgradeBootcode", "Upgrade Boot &Code", &MDIMain::menuProgramUpgradeBootcode_Click},
        }},
        {"menuTest", "&Production Test", 850, {
            {"menuTestSelect", "Production &Test", Call(ProdTestWindows::OpenProdTest)},
            {"menuTestEdit", "&Edit Production Parameters", Call(ProdTestWindows::OpenProdFreqs)},
            Separator("menuTestBar0"),
            {"menuTestTune", "Tune &Radio", Call(TuningWindows::OpenTuneRadio)},
            Separator("menuTestBar1"),
            {"menuTestReadParms", "Re&ad Production Parameters", &MDIMain::menuTestReadParms_Click},
            {"menuTestWriteParms", "Wr&ite Production Parameters", &MDIMain::menuTestWriteParms_Click},
            Separator("menuTestBar2"),
            {"menuTestPacketTest", "&Packet Test", Call(LinkTestWindows::ShowPacketTest)},
            Separator("menuTestBar3"),
            {"menuTestOpen", "&Open Test File", &MDIMain::menuTestOpen_Click},
            {"menuTestSave", "&Save Test File", &MDIMain::menuTestSave_Click},
            {"menuTestSaveAs", "Save Test File &As", &MDIMain::menuTestSaveAs_Click},
            Separator("menuTestBar4"),
            {"menuTestLEDs", "Test &LEDs", Call(CalibrationWindows::OpenTestLeds)},
            {"menuTestProgSN", "Pro&gram SN", Call(CalibrationWindows::OpenProgramSerialNumber)},
        }},
        {"menuEng", "E&ngineer", 860, {
            {"menuEngTest", "&Engineer Test", Call(ProdTestWindows::OpenEngTest)},
            {"menuEngTempComp", "RSSI Temp &Comp", Call(CalibrationWindows::OpenTempComp)},
            Separator("menuEngBar0"),
            {"menuEngUtils", "Engineer &Utils", {}},
            Separator("menuEngBar1"),
            {"menuEngReadMem", "&Read Memory", &MDIMain::menuEngReadMem_Click},
            {"menuEngGetCurrent", "&Get Current Settings", &MDIMain::menuEngGetCurrent_Click},
            {"menuEngEraseParameters", "&Erase Parameters", &MDIMain::menuEngEraseParameters_Click},
            Separator("menuEngBar2"),
            {"menuEngPacketTest", "&Packet Test", Call(LinkTestWindows::ShowPacketTest)},
            {"menuEngArrayTest", "&Array Test", Call(LinkTestWindows::ShowArrayTest)},
            {"menuEngDiagTest", "&Diag Test", Call(DiagWindows::ShowDiagTest)},
            Separator("menuEngBar3"),
            {"menuEngPortTest", "Port &Test", Call(LinkTestWindows::ShowPortTest)},
            Separator("menuEngBar4"),
            {"menuEngMicroScada", "Micro &SCADA Test", Call(CalibrationWindows::OpenMicroScada)},
        }},
        // The Window menu is built by BuildMenus (its arrangement items and window list).
        {"menuHelp", "&Help", 880, {
            {"menuHelpContents", "Help &Contents", &MDIMain::menuHelpContents_Click, "F1"},
            Separator("menuHelpBar0"),
            {"menuHelpAbout", "&About", &MDIMain::menuHelpAbout_Click},
        }},
    };
}

// The toolbar's buttons: key, tool tip, picture and handler.
struct ToolbarButtonDef {
    // Serves both as the action's object name and as the text toolbarTest_ButtonClick compares, so
    // a key changed here must be changed there too.
    const char* key;
    const char* toolTip;
    QStyle::StandardPixmap picture;
};

std::vector<ToolbarButtonDef> ToolbarButtons()
{
    return {
        {"Parms", "Setup Modem/Radio Parameters", QStyle::SP_FileDialogDetailedView},
        {"Read", "Read Programmable Parameters", QStyle::SP_ArrowDown},
        {"Program", "Program Parameters", QStyle::SP_ArrowUp},
    };
}

// Items shown and enabled only in a mode; every other item is always shown and enabled.
struct ModeRule {
    const char* objectName;
    // A function and not a stored value: the mode is read when ApplyMenuModes runs, not when this
    // table is initialised.
    bool (*shown)();
};

bool InEngineerMode()
{
    return EngineerMode;
}

bool InProductionMode()
{
    return ProductionMode;
}

// Names of whole menus and of single items may be mixed, since MenuItem resolves both. With
// EngineerMode false, for example, the Engineer menu and the Copy Zova Parameters item disappear
// while the rest of the Edit menu stays.
const ModeRule ModeRules[] = {
    {"menuEng", InEngineerMode},
    {"menuEditCopyZovaParms", InEngineerMode},
    {"menuTest", InProductionMode},
    {"menuEditReadAll", InProductionMode},
    {"menuEditCopyAll", InProductionMode},
    {"menuProgramBootCode", InProductionMode},
    {"menuProgramSelectBoot", InProductionMode},
};

// Appends the entries to the menu in table order and calls itself for a submenu. The window must
// outlive the handlers' use of it; it is also the context object of the connections, so they end
// with it.
void AddItems(MDIMain& window, QMenu* menu, const std::vector<MenuItemDef>& items)
{
    for (const MenuItemDef& def : items) {
        const QString name = QString::fromLatin1(def.objectName);
        // Tested before the caption, so an entry with a submenu never reaches the separator or
        // command code. The name goes on the QMenu and not on its action, which is why MenuItem
        // looks for menus separately.
        if (!def.submenu.empty()) {
            QMenu* sub = menu->addMenu(QString::fromLatin1(def.caption));
            sub->setObjectName(name);
            AddItems(window, sub, def.submenu);
            continue;
        }
        QAction* item = nullptr;
        // The string_view makes this a comparison of text; comparing the bare char pointers would
        // compare addresses.
        if (std::string_view(def.caption) == "-") {
            item = menu->addSeparator();
        } else {
            item = menu->addAction(QString::fromLatin1(def.caption));
            if (def.shortcut != nullptr)
                item->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
            // Calling an empty std::function throws, so an entry without a handler is left
            // unconnected and choosing it does nothing here.
            if (def.handler) {
                // The handler is copied into the lambda because def belongs to the table
                // BuildMenus holds as a local, which is gone by the time an item is chosen.
                QObject::connect(item, &QAction::triggered, &window,
                                 [&window, handler = def.handler] { handler(window); });
            }
        }
        item->setObjectName(name);
    }
}

// The active child window (nullptr when none).
QWidget* ActiveChild(QMdiArea* area)
{
    // currentSubWindow still names the child when the application itself is not the active one,
    // where activeSubWindow would give null. The result is the widget inside the MDI frame, not
    // the frame.
    QMdiSubWindow* sub = area != nullptr ? area->currentSubWindow() : nullptr;
    return sub != nullptr ? sub->widget() : nullptr;
}

// Reads the help number from the object's dynamic property. A null object, a missing property and
// a value that is no number all give 0, so callers can pass on a focus widget that may be null and
// need test only for 0.
int HelpContextOf(const QObject* object)
{
    if (object == nullptr)
        return 0;
    bool ok = false;
    const int id = object->property(HelpContextProperty).toInt(&ok);
    return ok ? id : 0;
}

} // namespace

QAction* MDIMain::MenuItem(const QString& objectName) const
{
    // Menus are tried first and answered with their menuAction, so hiding or disabling the result
    // acts on the whole menu. The search goes down through submenus, whose menus and actions are
    // children of the menu that holds them.
    if (auto* menu = menuBar()->findChild<QMenu*>(objectName))
        return menu->menuAction();
    // The four arrangement items of the Window menu share one object name, so this returns just
    // one of them; their index property tells them apart.
    return menuBar()->findChild<QAction*>(objectName);
}

void MDIMain::OpenOrFocus(ToolWindow& window)
{
    // Loaded: to the front, and opened again after a close under way.
    window.Show();
}

// Fills the bar in table order, then wires the toolbar item and applies the modes. Both last steps
// find their items by name, so they have to follow the loop.
void MDIMain::BuildMenus()
{
    QMenuBar* bar = menuBar();
    const std::vector<MenuDef> menus = MenuTables();
    for (const MenuDef& def : menus) {
        if (std::string_view(def.objectName) == "menuHelp") {
            // The Window menu stands before Help.
            menuWindow_ = bar->addMenu("&Window");
            menuWindow_->setObjectName("menuWindow");
            // Set by hand because this menu has no table entry to carry its help number.
            menuWindow_->setProperty(HelpContextProperty, 870);
            const char* arrangements[4] = {"&Cascade", "Tile &Horizontally", "&Tile Vertically",
                                           "Arrange &Icons"};
            // The position in the arrangements array is the index menuWindowArrange_Click switches
            // on, so the captions and the cases there must keep the same order.
            for (int index = 0; index < 4; ++index) {
                QAction* item = menuWindow_->addAction(QString::fromLatin1(arrangements[index]));
                item->setObjectName("menuWindowArrange");
                item->setProperty("index", index);
                connect(item, &QAction::triggered, this,
                        [this, index] { menuWindowArrange_Click(index); });
            }
            // The list is rebuilt just before the menu appears, so windows opened, closed or
            // renamed since the last time show correctly without any of them having to report it.
            connect(menuWindow_, &QMenu::aboutToShow, this, [this] { RefreshWindowList(); });
        }
        QMenu* menu = bar->addMenu(QString::fromLatin1(def.caption));
        menu->setObjectName(QString::fromLatin1(def.objectName));
        if (def.helpContextId != 0)
            menu->setProperty(HelpContextProperty, def.helpContextId);
        AddItems(*this, menu, def.items);
    }

    // "Tool Bar Enable" carries a check mark, set at design. Choosing the item lets the
    // action invert its check mark; the toolbar then follows it.
    if (QAction* toolBarItem = MenuItem("menuUtilsToolBar")) {
        // Only a checkable action inverts its mark when it is chosen, and ApplyToolBarEnable reads
        // that mark.
        toolBarItem->setCheckable(true);
        toolBarItem->setChecked(true);
        // Connected to triggered, which setChecked does not emit: code that changes the mark
        // itself must call ApplyToolBarEnable afterwards, as menuUtilsToolBar_Click does.
        connect(toolBarItem, &QAction::triggered, this, [this] { ApplyToolBarEnable(); });
    }
    // Reads the modes as they stand now; a mode that changes later shows in the menus only after
    // another call.
    ApplyMenuModes();
}

void MDIMain::BuildToolbar()
{
    toolbarTest_ = new QToolBar(QStringLiteral("Toolbar"), this);
    toolbarTest_->setObjectName("toolbarTest");
    toolbarTest_->setMovable(false);
    // The main window's context menu offers each toolbar's toggle action. Hiding it keeps the
    // toolbar from being switched there, which would leave the Tool Bar Enable mark out of step.
    toolbarTest_->toggleViewAction()->setVisible(false);
    addToolBar(toolbarTest_);
    for (const ToolbarButtonDef& def : ToolbarButtons()) {
        QAction* button = toolbarTest_->addAction(style()->standardIcon(def.picture),
                                                  QString::fromLatin1(def.toolTip));
        // These names do not collide with menu lookups, because MenuItem searches the menu bar's
        // children and the toolbar is not one of them.
        button->setObjectName(QString::fromLatin1(def.key));
        button->setToolTip(QString::fromLatin1(def.toolTip));
        const std::string key = def.key;
        // The key is captured by value as the lambda outlives the loop; all buttons meet in one
        // handler that sorts them by key.
        connect(button, &QAction::triggered, this, [this, key] { toolbarTest_ButtonClick(key); });
    }
}

// Sets each ruled item both ways, shown or hidden, so it can be run again after a mode has
// changed. Items without a rule are not touched.
void MDIMain::ApplyMenuModes()
{
    for (const ModeRule& rule : ModeRules) {
        if (QAction* item = MenuItem(QString::fromLatin1(rule.objectName))) {
            const bool shown = rule.shown();
            item->setVisible(shown);
            item->setEnabled(shown);
        }
    }
}

// Makes the toolbar follow the check mark and never changes the mark. It returns quietly when the
// item or the toolbar does not exist yet, so it does not depend on which of the two was built
// first.
void MDIMain::ApplyToolBarEnable()
{
    QAction* toolBarItem = MenuItem("menuUtilsToolBar");
    if (toolBarItem == nullptr || toolbarTest_ == nullptr)
        return;
    const bool on = toolBarItem->isChecked();
    toolbarTest_->setEnabled(on);
    toolbarTest_->setVisible(on);
}

void MDIMain::RefreshWindowList()
{
    // Deleting an action also takes it out of its menu. The QPointer reads null if the action has
    // already gone, and deleting null does nothing.
    for (const QPointer<QAction>& item : windowListItems_)
        delete item.data();
    windowListItems_.clear();
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList();
    // Leaves before the separator is added, so an empty list does not end the menu with a stray
    // line.
    if (windows.isEmpty())
        return;
    // The separator is kept in the same list as the window items, so the next rebuild removes it
    // with them.
    windowListItems_.emplace_back(menuWindow_->addSeparator());
    int number = 1;
    for (QMdiSubWindow* sub : windows) {
        // The first nine windows get their digit as access key, such as "&3 Title"; the tenth is
        // plain "10 Title", since "&10" would claim the key 1 again. The title is inserted last,
        // so a percent sign with a digit in it is not taken for a place to fill.
        const QString caption = number <= 9
                                    ? QString("&%1 %2").arg(number).arg(sub->windowTitle())
                                    : QString("%1 %2").arg(number).arg(sub->windowTitle());
        QAction* item = menuWindow_->addAction(caption);
        item->setCheckable(true);
        item->setChecked(sub == mdiArea_->currentSubWindow());
        // The item stays in the menu until the next rebuild, and its window may be destroyed
        // before then. The guarded pointer turns null in that case and the click does nothing.
        QPointer<QMdiSubWindow> target(sub);
        connect(item, &QAction::triggered, this, [this, target] {
            if (!target.isNull())
                mdiArea_->setActiveSubWindow(target.data());
        });
        windowListItems_.emplace_back(item);
        ++number;
    }
}

// ---- Handlers ------------------------------------------------------------------------

void MDIMain::menuFileExit_Click()
{
    // The close prompt and the shut-down follow (closeEvent).
    close();
}

void MDIMain::CloseMainWindow()
{
    // From the event loop: the window that asks is still finishing its own unload.
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void MDIMain::OpenVersionRequest(bool autoStart)
{
    formVerReqst& window = GlobalWindow<formVerReqst>();
    // A window already loaded just gets the focus: its autoStart is left alone, so a request to
    // read by itself has no effect on it.
    if (window.loaded) {
        window.SetFocusToWindow();
        return;
    }
    // Set before Show, so that the window already has the value while it is being shown.
    window.autoStart = autoStart;
    window.Show();
}

void MDIMain::menuEditVersion_Click()
{
    OpenVersionRequest(true);
}

void MDIMain::menuEditListInfo_Click()
{
    OpenOrFocus(GlobalWindow<formListRequest>());
}

void MDIMain::menuEditProgCommentID_Click()
{
    OpenOrFocus(GlobalWindow<formProgCommentID>());
}

void MDIMain::menuEditCut_Click()
{
    // The edit commands are given the active child window as a whole, not the widget with the
    // focus. With no child window open the command does nothing; Copy and Paste work the same way.
    if (QWidget* child = ActiveChild(mdiArea_))
        General::EditCut(child);
}

void MDIMain::menuEditCopy_Click()
{
    if (QWidget* child = ActiveChild(mdiArea_))
        General::EditCopy(child);
}

void MDIMain::menuEditPaste_Click()
{
    if (QWidget* child = ActiveChild(mdiArea_))
        General::EditPaste(child);
}

void MDIMain::menuUtilsToolBar_Click()
{
    QAction* toolBarItem = MenuItem("menuUtilsToolBar");
    if (toolBarItem == nullptr)
        return;
    // Inverts the mark itself, because no click on the action has done so here. setChecked does
    // not emit triggered, so the toolbar has to be updated by the explicit call that follows.
    toolBarItem->setChecked(!toolBarItem->isChecked());
    ApplyToolBarEnable();
}

void MDIMain::menuUtilsSwapPorts_Click()
{
    // The follow-up work is handed over as a callback, so it belongs to the swap and not to the
    // click: status bar first, then the terminals, then the active window's check of its link.
    ComGen::SwapCommPorts([this] {
        DisplayComPorts();
        TerminalWindows::AfterSwap();
        // The active window re-checks its link (a modem window sees the new port).
        QMdiSubWindow* active = mdiArea_->currentSubWindow();
        if (active == nullptr)
            return;
        // Only windows that implement LinkCheckingWindow are re-checked; for another kind of
        // child, or an empty frame, the cast gives null and the step is skipped.
        if (auto* window = dynamic_cast<ComGen::LinkCheckingWindow*>(active->widget()))
            window->Form_Activate();
    });
}

void MDIMain::menuUtilsDbmConv_Click()
{
    OpenOrFocus(GlobalWindow<formDbmConv>());
}

void MDIMain::menuEngReadMem_Click()
{
    OpenOrFocus(GlobalWindow<formMemRead>());
}

// Sorts the visible child windows into open and minimised ones, since tiling places only the
// former and arranging icons only the latter. Hidden windows take no slot in either, and an index
// outside 0 to 3 changes nothing.
void MDIMain::menuWindowArrange_Click(int index)
{
    // The viewport is the visible part of the MDI area, and child window positions are relative to
    // it.
    const QRect area = mdiArea_->viewport()->rect();
    QList<QMdiSubWindow*> open;
    QList<QMdiSubWindow*> minimized;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
        if (sub->isHidden())
            continue;
        (sub->isMinimized() ? minimized : open).append(sub);
    }
    switch (index) {
    case 0:
        mdiArea_->cascadeSubWindows();
        break;
    case 1:   // one above another, each the area's full width
    case 2: { // side by side, each the area's full height
        // With no open window count is 0 and the loop body never runs, so the divisions by count
        // below are not reached.
        const int count = static_cast<int>(open.size());
        for (int i = 0; i < count; ++i) {
            QMdiSubWindow* sub = open[i];
            // A maximised window is brought back to its normal state first, so that the geometry
            // set below is the one it shows.
            if (sub->isMaximized())
                sub->showNormal();
            if (index == 1) {
                // Each edge is computed from the full height and not by adding up a rounded slot,
                // so the windows meet without gaps and the last one ends at the area's edge. A
                // height of 100 with three windows gives edges 0, 33, 66 and 100, hence heights
                // 33, 33 and 34.
                const int top = area.height() * i / count;
                const int bottom = area.height() * (i + 1) / count;
                sub->setGeometry(0, top, area.width(), bottom - top);
            } else {
                // The same division across the width: 1000 for three windows gives edges 0, 333,
                // 666 and 1000.
                const int left = area.width() * i / count;
                const int right = area.width() * (i + 1) / count;
                sub->setGeometry(left, 0, right - left, area.height());
            }
        }
        break;
    }
    case 3: { // the icons of minimised windows in a row along the bottom
        int left = 0;
        int bottom = area.height();
        for (QMdiSubWindow* sub : minimized) {
            const QSize size = sub->size();
            // Starts a new row above when the icon would pass the right edge. With an area 500
            // wide and 300 high and icons of 200 by 30, two stand at y 270 and the third goes to x
            // 0, y 240. Testing left > 0 keeps an icon wider than the area from leaving an empty
            // row.
            if (left > 0 && left + size.width() > area.width()) {
                left = 0;
                bottom -= size.height();
            }
            // When the rows outgrow the area's height, the top is held at 0, so the icons overlap
            // there instead of leaving the area.
            sub->move(left, std::max(0, bottom - size.height()));
            left += size.width();
        }
        break;
    }
    default:
        break;
    }
}

// Looks for the most specific help: the focused control's topic, then the child window's, then the
// contents page. The contents page also comes up when no tool window is loaded or no child is
// active.
void MDIMain::menuHelpContents_Click()
{
    bool anyLoaded = false;
    for (ToolWindow* window : ToolWindow::AllWindows())
        anyLoaded = anyLoaded || window->loaded;
    QWidget* child = ActiveChild(mdiArea_);
    if (!anyLoaded || child == nullptr) {
        ContextIDs::ShowHelpContents();
        return;
    }
    // focusWidget may be null, which HelpContextOf answers with 0. Only the control's own number
    // counts: containers between it and the child window are not asked.
    if (const int id = HelpContextOf(child->focusWidget()); id != 0) {
        ContextIDs::ShowHelpTopic(id);
        return;
    }
    if (const int id = HelpContextOf(child); id != 0) {
        ContextIDs::ShowHelpTopic(id);
        return;
    }
    ContextIDs::ShowHelpContents();
}

void MDIMain::menuHelpAbout_Click()
{
    formAbout::Instance().ShowModal();
}

// Parms and Program do the same as their Edit menu items, while Read differs from its menu item in
// starting by itself. An unknown key does nothing.
void MDIMain::toolbarTest_ButtonClick(const std::string& key)
{
    if (key == "Parms") {
        menuEditSetup_Click();
    } else if (key == "Read") {
        // The read starts at once, without the dialog's OK button.
        ParameterJob(ParmJob::Read, true, true);
        // Marked as soon as the job has been requested, without waiting for its result, as the
        // read commands of the Edit menu do.
        dataChanged = true;
    } else if (key == "Program") {
        ParameterJob(ParmJob::ProgramSeries, true, false);
    }
}

// ---- Parameter jobs ----------------------------------------------------------------------

void MDIMain::OpenParmsRdWr(std::int32_t parmMode, bool autoStart, bool autoReset, bool copyUserParms)
{
    // The qualifier is needed: without it the call would find this member of the same name and
    // recurse.
    ParmWindows::OpenParmsRdWr(parmMode, autoStart, autoReset, copyUserParms);
}

// The common path of the menu and toolbar jobs, with autoReset fixed to true. The two flags stand
// in the opposite order to OpenParmsRdWr, which takes autoStart before copyUserParms; as both are
// bool, a mix-up would compile without complaint.
void MDIMain::ParameterJob(std::int32_t parmMode, bool copyUserParms, bool autoStart)
{
    // The copy is made only for a job the dialog takes: a job already waiting in the dialog
    // (a calibration or tuning run's among them) keeps the set it was given.
    OpenParmsRdWr(parmMode, autoStart, true, copyUserParms);
}

void MDIMain::menuEditSetup_Click()
{
    // The return value tells whether the editor was loaded before the call. Only a fresh opening
    // marks the data as changed; bringing an open editor forward leaves the mark as it was.
    const bool wasLoaded = ParmWindows::OpenRadioParms();
    if (!wasLoaded)
        dataChanged = true;
}

void MDIMain::menuEditZoruvurReset_Click()
{
    // The reset is the one job here that asks for no copy of UserParms.
    ParameterJob(ParmJob::Reset, false, false);
}

void MDIMain::menuEditProgram_Click()
{
    ParameterJob(ParmJob::ProgramSeries, true, false);
}

void MDIMain::menuEditReadParms_Click()
{
    ParameterJob(ParmJob::Read, true, false);
    // Reading marks the data as changed, whereas the program and copy commands around it leave the
    // mark alone.
    dataChanged = true;
}

void MDIMain::menuEditCopyParms_Click()
{
    ParameterJob(ParmJob::Copy, true, false);
}

void MDIMain::menuEditReadAll_Click()
{
    ParameterJob(ParmJob::ReadAll, true, false);
    dataChanged = true;
}

void MDIMain::menuEditCopyAll_Click()
{
    ParameterJob(ParmJob::CopyAll, true, false);
}

void MDIMain::menuEditCopyZovaParms_Click()
{
    ParameterJob(ParmJob::CopyZova, true, false);
}

void MDIMain::menuTestReadParms_Click()
{
    // Unlike the other read commands, this one does not touch dataChanged; it changes the state of
    // the test file instead.
    ParameterJob(ParmJob::ReadProduction, true, false);
    // The read names the test file "upload.tst" without writing it: not to be remembered.
    testFileOpened = false;
}

void MDIMain::menuTestWriteParms_Click()
{
    ParameterJob(ParmJob::CopyProduction, true, false);
}

void MDIMain::menuEngGetCurrent_Click()
{
    ParmWindows::GetCurrentSettings();
}

// ---- Port settings, statistics ------------------------------------------------------------

void MDIMain::menuUtilsPort_Click()
{
    TerminalWindows::OpenPortSettings();
}

void MDIMain::menuUtilsPortStats_Click()
{
    TerminalWindows::OpenComStats();
}
