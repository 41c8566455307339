// Every tool window of every mode, opened through its menu item on a main window that fills a
// 1280 x 800 screen, at the default font: the window's frame fits the MDI area, no label,
// button, tab, column header or grid cell shows its text cut off, and the keyboard focus is on
// a button or an edit field of the window (never on an option button that is not selected).
#include "app/appstate.h"
#include "app/mdimain.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "modem_window_fixture.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/formradioparms.h"
#include "foundation/ui/textnum.h"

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
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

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
        } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
            const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
            for (int row = 0; row < table->rowCount(); ++row)
                for (int column = 0; column < table->columnCount(); ++column) {
                    const QTableWidgetItem* item = table->item(row, column);
                    if (item == nullptr || item->text().isEmpty() || table->isColumnHidden(column))
                        continue;
                    const QFontMetrics cell(item->font());
                    if (TextWidth(cell, item->text()) + 2 * margin > table->columnWidth(column)
                        || cell.height() > table->rowHeight(row))
                        report(table, item->text());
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

// A button clicked by its access key is drawn pressed first and clicks when Qt's timer on the
// button ends the press: that timer's event, delivered now instead of waiting for it.
void EndPressAnimation(QAbstractButton& button)
{
    const auto timers = QAbstractEventDispatcher::instance(button.thread())->registeredTimers(&button);
    for (const QAbstractEventDispatcher::TimerInfo& timer : timers) {
        QTimerEvent event(timer.timerId);
        QCoreApplication::sendEvent(&button, &event);
    }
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

// The parameter editor's frequency page: its channel rows go down to the notes, with less
// than a row's room left below the last one; a single-channel set shows its one row in a
// frame of the row's height.
TEST_F(WindowFit, TheFrequencyPageShowsItsRowsWithoutAnEmptyBand)
{
    ASSERT_NO_FATAL_FAILURE(Start({"field", false, ""}));
    formRadioParms& editor = GlobalWindow<formRadioParms>();
    int rowPitch = 0;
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
        QApplication::processEvents();

        const int rows = editor.freqRowsShown;
        const QWidget* last = editor.textRxFreq[static_cast<std::size_t>(rows - 1)];
        ASSERT_TRUE(last->isVisible());
        EXPECT_FALSE(editor.textRxFreq[static_cast<std::size_t>(rows)]->isVisible());
        const int lastBottom = last->geometry().bottom();
        EXPECT_LE(lastBottom, editor.pictureFreq->height());
        if (sixteen) {
            EXPECT_GT(rows, formRadioParms::FreqRowsDesigned);
            rowPitch = editor.textRxFreq[1]->y() - editor.textRxFreq[0]->y();
            EXPECT_EQ(editor.scrollFreqChannels->maximum(), ChannelCount - rows);
            EXPECT_TRUE(editor.scrollFreqChannels->isVisible());
        } else {
            EXPECT_EQ(rows, 1);
            EXPECT_FALSE(editor.scrollFreqChannels->isVisible());
        }
        ASSERT_GT(rowPitch, 0);
        EXPECT_LT(editor.pictureFreq->height() - lastBottom, rowPitch)
            << rows << " rows in " << editor.pictureFreq->height() << " px";
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
        QApplication::processEvents();
    }
}

} // namespace
