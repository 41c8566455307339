// Every tool window of every mode, opened through its menu item on a main window that fills a
// 1280 x 800 screen, at the default font: the window's frame fits the MDI area, no label,
// button, tab, column header or grid cell shows its text cut off, and the keyboard focus is on
// a button or an edit field of the window (never on an option button that is not selected).
#include "app/appstate.h"
#include "app/mdimain.h"
#include "diagnostics/diagrecords.h"
#include "diagnostics/ui/formonline.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "main_window_fixture.h"
#include "modem_window_fixture.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/formradioparms.h"
#include "foundation/ui/textnum.h"
#include "tuning/ui/commandwindowframe.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// A main window maximized on a 1280 x 800 screen: the whole width, the height less the title
// bar that a desktop's window manager draws around it.
constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 800;
constexpr int TitleBarHeight = 30;

// Menu items that open no tool window: file commands, edit commands, switches, the modal about
// box, the help and the Window menu's own items.
const std::set<QString> NotWindowItems = {
    "menuFileOpen", "menuFileSave", "menuFileSaveAs", "menuFileOpenZoruvur", "menuFileExit",
    "menuEditCut", "menuEditCopy", "menuEditPaste", "menuUtilsToolBar", "menuUtilsSwapPorts",
    "menuProgramSelectFirmware", "menuProgramSelectBoot", "menuTestOpen", "menuTestSave",
    "menuTestSaveAs", "menuHelpContents", "menuHelpAbout", "menuEngUtils",
};

// The text as it shows: without the "&" that marks an access key.
QString Shown(QString text)
{
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    return text;
}

int TextWidth(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The controls of the window that show a text cut off, as "name: text" lines.
std::vector<std::string> ClippedTexts(QWidget& window)
{
    std::vector<std::string> clipped;
    auto report = [&clipped](const QWidget* widget, const QString& text) {
        clipped.push_back(widget->objectName().toStdString() + " (" + widget->metaObject()->className()
                          + "): \"" + text.toStdString() + "\"");
    };
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || widget->width() <= 0)
            continue;
        const QFontMetrics metrics = widget->fontMetrics();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty() || label->textFormat() == Qt::RichText || !label->pixmap().isNull())
                continue;
            const QString text = label->buddy() != nullptr ? Shown(label->text()) : label->text();
            const QRect room = label->contentsRect();
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height())
                    report(label, text);
            } else if (TextWidth(metrics, text) > room.width() - 2 * label->margin()
                       || metrics.height() * static_cast<int>(text.count('\n') + 1) > room.height()) {
                report(label, text);
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (button->text().isEmpty())
                continue;
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            QStyle::SubElement contents = QStyle::SE_PushButtonContents;
            if (qobject_cast<QCheckBox*>(button) != nullptr)
                contents = QStyle::SE_CheckBoxContents;
            else if (qobject_cast<QRadioButton*>(button) != nullptr)
                contents = QStyle::SE_RadioButtonContents;
            const QRect room = button->style()->subElementRect(contents, &option, button);
            if (TextWidth(metrics, Shown(button->text())) > room.width())
                report(button, button->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            if (TextWidth(metrics, Shown(group->title())) > group->width())
                report(group, group->title());
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            // Every tab inside the bar, wide enough for its caption, and no scroll arrows.
            const int space = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect tab = tabs->tabRect(i);
                if (!tabs->rect().contains(tab)
                    || TextWidth(metrics, Shown(tabs->tabText(i))) + space / 2 > tab.width())
                    report(tabs, tabs->tabText(i));
            }
            for (const QWidget* arrow : tabs->findChildren<QWidget*>())
                if (arrow->isVisibleTo(tabs))
                    report(tabs, "scroll arrow " + arrow->objectName());
        } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            if (header->orientation() != Qt::Horizontal)
                continue;
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i))
                    continue;
                const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                if (TextWidth(header->fontMetrics(), text) + 2 * margin > header->sectionSize(i))
                    report(header, text);
            }
        } else if (auto* table = qobject_cast<QTableView*>(widget)) {
            // As the view draws a cell: at the view's font (unless the cell has its own),
            // inside the style's text margin on either side, left of the grid line.
            const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
            const int gridLine = table->showGrid() ? 1 : 0;
            const QAbstractItemModel* model = table->model();
            for (int row = 0; model != nullptr && row < model->rowCount(); ++row)
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex index = model->index(row, column);
                    const QString text = model->data(index).toString();
                    if (text.isEmpty() || table->isColumnHidden(column))
                        continue;
                    const QVariant own = model->data(index, Qt::FontRole);
                    const QFont font = own.isValid() ? own.value<QFont>() : table->font();
                    const QFontMetricsF cell(font, table);
                    double widest = 0;
                    for (const QString& line : text.split(QLatin1Char('\n')))
                        widest = std::max(widest, cell.horizontalAdvance(line));
                    if (widest > table->columnWidth(column) - gridLine - 2 * margin
                        || cell.height() > table->rowHeight(row))
                        report(table, text);
                }
        }
    }
    return clipped;
}

// What the operator types into after the window opened: a push button or an edit field.
bool TakesTheKeyboard(const QWidget* focus)
{
    if (focus == nullptr)
        return false;
    if (auto* radio = qobject_cast<const QRadioButton*>(focus))
        return radio->isChecked();
    return qobject_cast<const QPushButton*>(focus) != nullptr
           || qobject_cast<const QLineEdit*>(focus) != nullptr
           || qobject_cast<const QAbstractSpinBox*>(focus) != nullptr
           || qobject_cast<const QPlainTextEdit*>(focus) != nullptr
           || qobject_cast<const QTextEdit*>(focus) != nullptr
           || qobject_cast<const QComboBox*>(focus) != nullptr
           || qobject_cast<const QAbstractItemView*>(focus) != nullptr;
}

struct Mode {
    const char* label;
    bool engineerBuild;
    const char* commandLine;
};

class WindowFit : public ModemWindowFixture {
protected:
    void Start(const Mode& mode)
    {
        ResetModes(mode.engineerBuild);
        ASSERT_NO_FATAL_FAILURE(PrepareSettings("modemprog.ini"));
        main = std::make_unique<MDIMain>(ini);
        main->showSplash = nullptr;
        main->MDIForm_Load(mode.commandLine);
        // Program files present, so that the programming commands open their window.
        for (std::string* file : {&AppState::CodeFileName, &AppState::BootFileName}) {
            *file = Path(file == &AppState::CodeFileName ? "code.bin" : "boot.bin");
            QFile written(QString::fromStdString(*file));
            ASSERT_TRUE(written.open(QIODevice::WriteOnly));
            written.write(QByteArray(256, '\xff'));
        }
        main->setGeometry(0, 0, ScreenWidth, ScreenHeight - TitleBarHeight);
        ComGen::PrimaryComm().dtrEnabled = true;
        main->show();
        QApplication::processEvents();
        QApplication::setActiveWindow(main.get());
        main->MDIForm_Activate();
        LoadTestRadio();
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 10, 2.10);
        LoadSim(image);
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 16));
        sim.SetShortId(1);
    }
    void TearDown() override
    {
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
        ToolWindows::DestroyAll();
        main.reset();
        ComGen::ReleaseCommObjects();
        AppState::CodeFileName.clear();
        AppState::BootFileName.clear();
        ResetModes();
    }

    // The items of the menus shown in this mode that open a tool window.
    std::vector<QAction*> WindowItems() const
    {
        std::vector<QAction*> items;
        std::vector<QMenu*> menus;
        for (QAction* top : main->menuBar()->actions())
            if (top->isVisible() && top->menu() != nullptr && top->menu()->objectName() != "menuWindow")
                menus.push_back(top->menu());
        while (!menus.empty()) {
            QMenu* menu = menus.back();
            menus.pop_back();
            for (QAction* item : menu->actions()) {
                if (item->isSeparator() || !item->isVisible())
                    continue;
                if (item->menu() != nullptr)
                    menus.push_back(item->menu());
                else if (NotWindowItems.count(item->objectName()) == 0)
                    items.push_back(item);
            }
        }
        return items;
    }

    void CheckEveryWindow()
    {
        QMdiArea* area = main->mdiArea();
        const std::vector<QAction*> items = WindowItems();
        ASSERT_FALSE(items.empty());
        for (QAction* item : items) {
            SCOPED_TRACE(item->objectName().toStdString());
            // The boot code upgrade asks first, with Cancel as its default answer.
            if (item->objectName() == "menuProgramUpgradeBootcode")
                boxes.Answer(Platform::MsgResult::OK);
            item->trigger();
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            // The main window is the active window of the desktop, as when the operator clicks
            // its menu.
            QApplication::setActiveWindow(main.get());
            QMdiSubWindow* active = area->currentSubWindow();
            if (active == nullptr) {
                std::string shown;
                for (const auto& box : boxes.Boxes())
                    shown += " [" + box.text + "]";
                ADD_FAILURE() << "no window opened;" << shown;
                continue;
            }
            const QRect room = area->viewport()->rect();
            for (ToolWindow* window : ToolWindow::AllWindows()) {
                if (!window->loaded || window->SubWindow() == nullptr)
                    continue;
                SCOPED_TRACE(window->objectName().toStdString());
                const QRect frame = window->SubWindow()->geometry();
                EXPECT_TRUE(room.contains(frame))
                    << "frame " << frame.width() << "x" << frame.height() << " at " << frame.x()
                    << "," << frame.y() << " in " << room.width() << "x" << room.height();
                for (const std::string& clipped : ClippedTexts(*window))
                    ADD_FAILURE() << "cut off: " << clipped;
            }
            QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(focus != nullptr && active->isAncestorOf(focus)) << "focus outside the window";
            EXPECT_TRUE(TakesTheKeyboard(focus))
                << "focus on " << (focus ? focus->objectName().toStdString() + " ("
                                             + focus->metaObject()->className() + ")"
                                         : std::string("nothing"));
            ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
            QApplication::processEvents();
            boxes.Clear();
        }
    }

    std::unique_ptr<MDIMain> main;
};

TEST_F(WindowFit, EveryWindowOfEveryModeFitsShowsItsTextsWholeAndTakesTheKeyboard)
{
    const Mode modes[] = {
        {"field", false, ""},
        {"engineering", true, ""},
        {"production", true, "/ProductionTest"},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.label);
        ASSERT_NO_FATAL_FAILURE(Start(mode));
        CheckEveryWindow();
        TearDown();
    }
}

TEST_F(WindowFit, AJobDialogOpensCentredEveryTimeAndTakesEnterEscapeAndAccessKeysAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(Start({"field", false, ""}));
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    auto open = [&](const char* item) {
        main->MenuItem(item)->trigger();
        dialog.timerAutoStart->stop(); // the job starts from the keys below, not by itself
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        QApplication::setActiveWindow(main.get());
    };
    struct Case {
        const char* item;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool starts; // the key starts the job; otherwise it closes the dialog
    };
    const Case cases[] = {
        {"menuEditReadParms", Qt::Key_Escape, Qt::NoModifier, false},
        {"menuEditReadParms", Qt::Key_Return, Qt::NoModifier, true},
        {"menuEditProgram", Qt::Key_Escape, Qt::NoModifier, false},
        {"menuEditCopyParms", Qt::Key_Enter, Qt::KeypadModifier, true},
        {"menuEditReadParms", Qt::Key_Escape, Qt::NoModifier, false},
        {"menuEditReadParms", Qt::Key_O, Qt::AltModifier, true}, // "&OK"
        {"menuEditProgram", Qt::Key_C, Qt::AltModifier, false},  // "&Cancel"
        {"menuEditCopyParms", Qt::Key_O, Qt::AltModifier, true},
    };
    std::optional<QPoint> compactPlace;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " key " + std::to_string(c.key));
        open(c.item);
        ASSERT_TRUE(dialog.loaded);
        QMdiSubWindow* frame = dialog.SubWindow();
        ASSERT_NE(frame, nullptr);
        // Centred across the main window at every load, whatever was loaded before.
        EXPECT_NEAR(frame->x(), (main->frameGeometry().width() - frame->frameGeometry().width()) / 2, 1);
        if (std::string(c.item) != "menuEditProgram") {
            if (compactPlace) {
                EXPECT_EQ(frame->pos(), *compactPlace);
            }
            compactPlace = frame->pos();
        }
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus != nullptr && dialog.isAncestorOf(focus));
        // Through the main window's native window, as the desktop delivers a key press.
        QTest::keyClick(main->windowHandle(), c.key, c.modifiers);
        if (c.modifiers & Qt::AltModifier) {
            // The button of the access key shows itself pressed and clicks as its press ends.
            QAbstractButton* pressed = dialog.buttonOK->isDown()       ? dialog.buttonOK
                                       : dialog.buttonCancel->isDown() ? dialog.buttonCancel
                                                                       : nullptr;
            ASSERT_NE(pressed, nullptr) << "no button took the access key";
            EndPressAnimation(*pressed);
        }
        if (c.starts) {
            EXPECT_NE(dialog.state(), 0);
            dialog.buttonCancel_Click();
        }
        EXPECT_FALSE(dialog.loaded);
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
        QApplication::processEvents();
    }
}

// The online diagnostics grid with reports of the widest values in it, at the window's opened
// size and maximized: every cell shows its value whole.
TEST_F(WindowFit, TheOnlineGridShowsEveryValueWhole)
{
    using F = OnlineDiagAlarmFlags;
    OnlineDiagRecord wide;
    wide.UnitId = 1023;
    wide.Temperature = -40;
    wide.Battery = 138;
    wide.RemoteRssi = -128;
    wide.Rssi = -128;
    wide.FwdPower = 1000;
    wide.Good = 99;
    wide.Total = 100;
    wide.AlarmFlags = F::TempLow | F::BattHigh | F::RssiLow | F::FwdPowerHigh | F::RevPowerAlarm | F::RemoteRssiLow;
    wide.TimeStamp = 46000.999;
    OnlineDiagRecord high = wide;
    high.Battery = 255;
    high.Temperature = 125;
    high.AlarmFlags = F::TempHigh | F::BattLow | F::RssiHigh | F::FwdPowerLow | F::RemoteRssiHigh;
    const Mode modes[] = {{"field", false, ""}, {"engineering", true, ""}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.label);
        ASSERT_NO_FATAL_FAILURE(Start(mode));
        main->MenuItem("menuUtilsOnLineDiags")->trigger();
        QApplication::processEvents();
        formOnLine& window = GlobalWindow<formOnLine>();
        ASSERT_TRUE(window.loaded);
        window.StoreRecord(wide);
        window.StoreRecord(high);
        EXPECT_EQ(window.CellText(0, 3), "13.8");
        // The first reports after the window opened are shown as soon as their event is done.
        QApplication::processEvents();
        const QAbstractItemModel& shown = *window.gridRxData->model();
        EXPECT_EQ(shown.data(shown.index(0, 3)).toString(), "13.8");
        EXPECT_EQ(shown.data(shown.index(1, 3)).toString(), "25.5");
        for (const bool maximized : {false, true}) {
            SCOPED_TRACE(maximized ? "maximized" : "as opened");
            if (maximized)
                window.SubWindow()->showMaximized();
            QApplication::processEvents();
            for (const std::string& clipped : ClippedTexts(window))
                ADD_FAILURE() << "cut off: " << clipped;
        }
        TearDown();
    }
}

// What the operator sees of a window as it opens: its frame's size and each control's size.
struct OpenedLook {
    QSize frame;
    std::map<std::string, QSize> controls;
    bool operator==(const OpenedLook&) const = default;
};

// A control's name, or for a control without one its place under the nearest named parent.
std::string ControlName(const QWidget& control, const QWidget& window)
{
    if (!control.objectName().isEmpty() || &control == &window || control.parentWidget() == nullptr)
        return control.objectName().toStdString();
    const QObjectList& siblings = control.parentWidget()->children();
    return ControlName(*control.parentWidget(), window) + "/" + control.metaObject()->className() + "#"
           + std::to_string(siblings.indexOf(&control));
}

OpenedLook LookOf(ToolWindow& window)
{
    OpenedLook look;
    look.frame = window.SubWindow()->size();
    for (QWidget* control : window.findChildren<QWidget*>())
        if (control->isVisibleTo(&window))
            look.controls[ControlName(*control, window)] = control->size();
    return look;
}

// The boxes that show or take one value, taller than they are designed: a layout that hands a
// window's spare height to its rows.
std::vector<std::string> StretchedBoxes(ToolWindow& window)
{
    std::vector<std::string> stretched;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&window))
            continue;
        const auto* label = qobject_cast<QLabel*>(control);
        const bool valueBox = (label != nullptr && label->frameShape() != QFrame::NoFrame && !label->wordWrap())
                              || qobject_cast<QLineEdit*>(control) != nullptr
                              || qobject_cast<QComboBox*>(control) != nullptr
                              || qobject_cast<QAbstractSpinBox*>(control) != nullptr;
        auto* bar = qobject_cast<QScrollBar*>(control);
        const bool flatBar = bar != nullptr && bar->orientation() == Qt::Horizontal;
        if ((valueBox || flatBar) && control->height() > control->sizeHint().height() + 1)
            stretched.push_back(control->objectName().toStdString() + " "
                                + std::to_string(control->height()) + " px for "
                                + std::to_string(control->sizeHint().height()));
    }
    return stretched;
}

std::string Describe(const OpenedLook& first, const OpenedLook& again)
{
    std::string text = "frame " + std::to_string(first.frame.width()) + "x" + std::to_string(first.frame.height())
                       + " then " + std::to_string(again.frame.width()) + "x" + std::to_string(again.frame.height());
    for (const auto& [name, size] : first.controls) {
        const auto other = again.controls.find(name);
        if (other == again.controls.end())
            text += "; " + name + " no longer shown";
        else if (other->second != size)
            text += "; " + name + " " + std::to_string(size.width()) + "x" + std::to_string(size.height())
                    + " then " + std::to_string(other->second.width()) + "x"
                    + std::to_string(other->second.height());
    }
    for (const auto& [name, size] : again.controls) {
        if (first.controls.count(name) == 0)
            text += "; " + name + " shown now";
    }
    return text;
}

// Each window opens through its menu item at the same size every time, whatever it showed
// while it was open before, and no value box is stretched beyond its designed height, the
// first time either.
TEST_F(WindowFit, AWindowOpensAtTheSameSizeEveryTimeWithItsBoxesAtTheirDesignedHeights)
{
    struct Case {
        Mode mode;
        std::vector<const char*> items;
    };
    const Case cases[] = {
        {{"field", false, ""}, {"menuEditSetup", "menuUtilsPacketTest", "menuUtilsUserTest"}},
        {{"engineering", true, ""}, {"menuEngTest", "menuEngPacketTest"}},
        {{"production", true, "/ProductionTest"}, {"menuTestSelect", "menuTestTune", "menuTestPacketTest"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.label);
        ASSERT_NO_FATAL_FAILURE(Start(c.mode));
        for (const char* item : c.items) {
            SCOPED_TRACE(item);
            std::map<std::string, OpenedLook> first;
            for (int opening = 0; opening < 3; ++opening) {
                main->MenuItem(item)->trigger();
                for (int i = 0; i < 5; ++i)
                    QApplication::processEvents();
                // A window that reads the modem's parameters first shows what it read.
                if (GlobalWindow<formParmsGetCurrent>().loaded) {
                    ASSERT_TRUE(RunParameterRead());
                    for (int i = 0; i < 5; ++i)
                        QApplication::processEvents();
                }
                std::map<std::string, OpenedLook> looks;
                for (ToolWindow* window : ToolWindow::AllWindows()) {
                    if (!window->loaded || window->SubWindow() == nullptr)
                        continue;
                    looks[window->objectName().toStdString()] = LookOf(*window);
                    if (opening == 0)
                        for (const std::string& box : StretchedBoxes(*window))
                            ADD_FAILURE() << window->objectName().toStdString() << ": stretched " << box;
                }
                ASSERT_FALSE(looks.empty()) << "no window opened";
                if (opening == 0)
                    first = looks;
                // The window at work before it closes: one that polls the modem shows its
                // readings, whole, and the next opening is not sized by what it showed.
                for (ToolWindow* window : ToolWindow::AllWindows()) {
                    auto* polling = dynamic_cast<CommandWindowFrame*>(window);
                    if (polling == nullptr || !polling->loaded || polling->timerDiagnostics == nullptr)
                        continue;
                    for (int tick = 0; tick < 2; ++tick) {
                        polling->timerDiagnostics_Timer();
                        ASSERT_TRUE(Pump([polling] { return polling->stepState == 0; }));
                    }
                    QApplication::processEvents();
                    for (const std::string& clipped : ClippedTexts(*window))
                        ADD_FAILURE() << window->objectName().toStdString() << " reading cut off: " << clipped;
                }
                for (const auto& [name, look] : looks) {
                    const auto before = first.find(name);
                    if (before != first.end()) {
                        EXPECT_TRUE(before->second == look)
                            << name << " opening " << opening + 1 << ": " << Describe(before->second, look);
                    }
                }
                ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
                QApplication::processEvents();
                boxes.Clear();
            }
        }
        TearDown();
    }
}

// The parameter editor's frequency page: four channel rows (one for a single-channel set) and
// the scale over the other channels, at the window's opened size and maximized alike; the row
// area and its frame end with the last row, whatever room the page has below them.
TEST_F(WindowFit, TheFrequencyPageShowsItsRowsWithoutAnEmptyBand)
{
    ASSERT_NO_FATAL_FAILURE(Start({"field", false, ""}));
    formRadioParms& editor = GlobalWindow<formRadioParms>();
    for (const bool sixteen : {true, false}) {
        SCOPED_TRACE(sixteen ? "sixteen channels" : "one channel");
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, sixteen ? 21 : 10, sixteen ? 221 : 210);
        UserParms = image;
        main->MenuItem("menuEditSetup")->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(editor.loaded);
        ASSERT_EQ(editor.multiChannel, sixteen);
        editor.tabModemRadioParms->setCurrentIndex(3);
        for (const bool maximized : {false, true}) {
            SCOPED_TRACE(maximized ? "maximized" : "as opened");
            if (maximized)
                editor.SubWindow()->showMaximized();
            QApplication::processEvents();
            const int rows = sixteen ? formRadioParms::FreqRows : 1;
            const QWidget* last = editor.textRxFreq[static_cast<std::size_t>(rows - 1)];
            ASSERT_TRUE(last->isVisible());
            if (rows < formRadioParms::FreqRows) {
                EXPECT_FALSE(editor.textRxFreq[static_cast<std::size_t>(rows)]->isVisible());
            }
            EXPECT_EQ(editor.scrollFreqChannels->isVisible(), sixteen);
            EXPECT_EQ(editor.scrollFreqChannels->maximum(), sixteen ? 12 : 0);
            if (sixteen) {
                EXPECT_EQ(editor.scrollFreqChannels->pageStep(), 3);
            }
            // Below the last row: the area's margin; below the area: the frame's.
            const int rowHeight = last->height();
            const int lastBottom = last->geometry().bottom();
            EXPECT_LE(lastBottom, editor.pictureFreq->height());
            EXPECT_LT(editor.pictureFreq->height() - lastBottom, rowHeight)
                << rows << " rows in " << editor.pictureFreq->height() << " px";
            const int areaBottom = editor.pictureFreq->mapTo(editor.frameMultiChan,
                                                             QPoint(0, editor.pictureFreq->height())).y();
            EXPECT_LT(editor.frameMultiChan->height() - areaBottom, rowHeight)
                << "area ends at " << areaBottom << " in a frame of " << editor.frameMultiChan->height();
        }
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
        QApplication::processEvents();
    }
}

} // namespace
