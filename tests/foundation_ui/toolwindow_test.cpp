#include "foundation/general.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/toolwindow.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A small tool window: one text box with a design-time text, a response timer, and a record
// of the events it saw.
class SampleWindow final : public ToolWindow {
public:
    SampleWindow()
    {
        setObjectName("formSample");
        textName = new QLineEdit(this);
        textName->setObjectName("textName");
        timerResponse = new QTimer(this);
        timerResponse->setInterval(1500);
        RegisterTimer(timerResponse);
        resize(200, 100);
    }

    void Form_Load() override
    {
        ++loads;
        textName->setText("design");
    }
    void Form_Activate() override { events.push_back("activate"); }
    void Form_Deactivate() override { events.push_back("deactivate"); }
    bool Form_QueryUnload(UnloadMode mode) override
    {
        modes.push_back(mode);
        if (mode == UnloadMode::ControlMenu && closeBoxQuestion)
            std::exchange(closeBoxQuestion, nullptr)();
        return !(refuseCloseBox && mode == UnloadMode::ControlMenu);
    }
    bool Form_Unload() override
    {
        ++unloads;
        return true;
    }
    void Form_KeyDown(int& keyCode, int shift) override
    {
        keys.push_back(keyCode);
        if (keyCode == KeyCodes::KeyF9 && shift == 0)
            keyCode = 0;
    }

    QLineEdit* textName = nullptr;
    QTimer* timerResponse = nullptr;
    int loads = 0;
    int unloads = 0;
    bool refuseCloseBox = false;
    // Runs once inside the next close box's query, as a question whose box runs the event loop.
    std::function<void()> closeBoxQuestion;
    std::vector<std::string> events;
    std::vector<UnloadMode> modes;
    std::vector<int> keys;
};

class ToolWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area.resize(800, 600);
        area.show();
        ToolWindow::SetMdiArea(&area);
    }
    void TearDown() override { ToolWindow::SetMdiArea(nullptr); }

    std::string Ini() const { return dir.filePath("settings.ini").toStdString(); }

    QTemporaryDir dir;
    QMdiArea area;
};

TEST_F(ToolWindowTest, ShowUnloadShowAgainPutsControlsBackAndKeepsTheObject)
{
    SampleWindow window;
    window.Show();
    ASSERT_TRUE(window.loaded);
    EXPECT_TRUE(window.wasLoaded);
    ASSERT_NE(window.SubWindow(), nullptr);
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(window.textName->text(), "design");

    window.textName->setText("typed");
    window.timerResponse->start();
    EXPECT_TRUE(window.Unload());
    EXPECT_FALSE(window.loaded);
    EXPECT_TRUE(window.wasLoaded);
    EXPECT_FALSE(window.timerResponse->isActive());
    EXPECT_EQ(window.SubWindow(), nullptr);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(window.textName->text(), "typed"); // the object and its controls live on
    EXPECT_FALSE(window.Unload());               // not loaded: nothing to do

    window.Show();
    EXPECT_TRUE(window.loaded);
    EXPECT_EQ(window.loads, 2);
    EXPECT_EQ(window.unloads, 1);
    EXPECT_EQ(window.textName->text(), "design");
    EXPECT_EQ(area.subWindowList().size(), 1);

    // Show on a loaded window only brings it to the front.
    window.Show();
    EXPECT_EQ(window.loads, 2);
}

// A window whose run greys its settings: Start, a frame of settings with a field inside it and
// Stop (greyed as built). Its load greys the field when a kept member says so, and adds a
// control of its own at the first load.
class RunWindow final : public ToolWindow {
public:
    RunWindow()
    {
        buttonStart = new QPushButton("&Start", this);
        frameSettings = new QGroupBox("Settings", this);
        textCount = new QLineEdit(frameSettings);
        buttonStop = new QPushButton("St&op", this);
        buttonStop->setEnabled(false);
    }
    void Form_Load() override
    {
        if (fieldLockedBySetting)
            textCount->setEnabled(false);
        if (labelAdded == nullptr) {
            labelAdded = new QLabel("added", this);
            labelAdded->setEnabled(false);
        }
    }
    // What a start does to the controls.
    void Start()
    {
        buttonStart->setEnabled(false);
        frameSettings->setEnabled(false);
        buttonStop->setEnabled(true);
    }

    QPushButton* buttonStart = nullptr;
    QGroupBox* frameSettings = nullptr;
    QLineEdit* textCount = nullptr;
    QPushButton* buttonStop = nullptr;
    QLabel* labelAdded = nullptr;
    bool fieldLockedBySetting = false;
};

// Closed in the middle of its run: opened again, every control is as built, then as the load
// sets it (the load's own settings stand).
TEST_F(ToolWindowTest, ALoadAfterACloseMidRunPutsBackTheControlsAsBuilt)
{
    RunWindow window;
    window.Show();
    ASSERT_TRUE(window.loaded);
    EXPECT_TRUE(window.buttonStart->isEnabled());
    EXPECT_FALSE(window.buttonStop->isEnabled());

    window.Start();
    window.labelAdded->setEnabled(true);
    ASSERT_FALSE(window.textCount->isEnabled()); // greyed with its frame
    ASSERT_TRUE(window.Unload());

    window.Show();
    EXPECT_TRUE(window.buttonStart->isEnabled());
    EXPECT_TRUE(window.frameSettings->isEnabled());
    EXPECT_TRUE(window.textCount->isEnabled());
    EXPECT_FALSE(window.buttonStop->isEnabled());
    EXPECT_TRUE(window.labelAdded->isEnabled()); // not built with the window: as it was left

    // What the load sets from a kept member stands; the next load without it frees the field.
    window.Start();
    window.fieldLockedBySetting = true;
    ASSERT_TRUE(window.Unload());
    window.Show();
    EXPECT_TRUE(window.frameSettings->isEnabled());
    EXPECT_FALSE(window.textCount->isEnabled());
    window.fieldLockedBySetting = false;
    ASSERT_TRUE(window.Unload());
    window.Show();
    EXPECT_TRUE(window.textCount->isEnabled());
    EXPECT_TRUE(window.buttonStart->isEnabled());
}

TEST_F(ToolWindowTest, PositionIsRestoredAppliedRememberedAndSavedOnlyWhenLoaded)
{
    {
        QFile file(QString::fromStdString(Ini()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Sample Window]\r\nLeft=1500\r\nTop=750\r\n"
                   "[Bad Window]\r\nLeft=abc\r\nTop=40000\r\n");
    }
    SampleWindow never;
    never.savedLeft = 30;
    never.savedTop = 45;
    never.RestoreFormParameters(Ini(), "Bad Window");
    EXPECT_EQ(never.savedLeft, 30); // not a number: skipped
    EXPECT_EQ(never.savedTop, 45);  // beyond 16 bits: skipped
    never.SaveFormParameters(Ini(), "Never Window");
    EXPECT_EQ(General::ReadIni(Ini(), "Never Window", "Left", "missing"), "missing");

    SampleWindow window;
    window.RestoreFormParameters(Ini(), "Sample Window");
    EXPECT_EQ(window.savedLeft, 1500);
    EXPECT_EQ(window.savedTop, 750);
    window.Show();
    EXPECT_EQ(window.SubWindow()->pos(), QPoint(100, 50));
    EXPECT_EQ(window.LeftTwips(), 1500);

    window.SubWindow()->move(20, 40);
    window.Unload();
    EXPECT_EQ(window.savedLeft, 300);
    EXPECT_EQ(window.savedTop, 600);
    window.SaveFormParameters(Ini(), "Sample Window");
    EXPECT_EQ(General::ReadIni(Ini(), "Sample Window", "Left", ""), "300");
    EXPECT_EQ(General::ReadIni(Ini(), "Sample Window", "Top", ""), "600");

    // Pixel positions beyond the 16-bit twips range are limited to it.
    EXPECT_EQ(ToolWindow::PixelsToTwips(3000), 32767);
    EXPECT_EQ(ToolWindow::PixelsToTwips(-3000), -32768);
}

TEST_F(ToolWindowTest, ActivateFollowsTheCurrentSubWindow)
{
    SampleWindow first;
    SampleWindow second;
    first.Show();
    EXPECT_EQ(first.events, (std::vector<std::string>{"activate"}));
    EXPECT_TRUE(first.IsActiveChild());

    second.Show();
    EXPECT_EQ(first.events, (std::vector<std::string>{"activate", "deactivate"}));
    EXPECT_EQ(second.events, (std::vector<std::string>{"activate"}));
    EXPECT_TRUE(second.IsActiveChild());
    EXPECT_FALSE(first.IsActiveChild());

    first.SetFocusToWindow();
    EXPECT_EQ(first.events.back(), "activate");
    EXPECT_EQ(second.events.back(), "deactivate");
    EXPECT_TRUE(first.IsActiveChild());

    // The same window made current again raises nothing.
    area.setActiveSubWindow(first.SubWindow());
    EXPECT_EQ(first.events.size(), 3u);

    // Unloading the active window makes the other one current: it is activated.
    first.Unload();
    EXPECT_EQ(second.events.back(), "activate");
    EXPECT_TRUE(second.IsActiveChild());
}

// How a window is closed: by the program, by its close box, or by its close box while the
// window's job unloads it beneath the box's question.
enum class CloseWay { Unload, CloseBox, UnloadBeneathCloseBox };

class ToolWindowCloseOrder : public ToolWindowTest, public ::testing::WithParamInterface<CloseWay> {
protected:
    static void Close(SampleWindow& window)
    {
        switch (GetParam()) {
        case CloseWay::Unload:
            EXPECT_TRUE(window.Unload());
            break;
        case CloseWay::CloseBox:
            window.SubWindow()->close();
            break;
        case CloseWay::UnloadBeneathCloseBox:
            window.closeBoxQuestion = [&window] { EXPECT_TRUE(window.Unload()); };
            window.SubWindow()->close();
            break;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(window.loaded);
    }
};

// The active window closes: the window active before it comes back to the front and is
// activated, as on a desktop, never the first window opened (which nobody chose, and which
// would start its own work there).
TEST_P(ToolWindowCloseOrder, BringsBackTheWindowActiveBeforeIt)
{
    SampleWindow a;
    SampleWindow b;
    SampleWindow c;
    SampleWindow d;
    for (SampleWindow* window : {&a, &b, &c, &d})
        window->Show();
    ASSERT_TRUE(d.IsActiveChild());
    const std::size_t aEvents = a.events.size();

    ASSERT_NO_FATAL_FAILURE(Close(d));
    EXPECT_TRUE(c.IsActiveChild());
    EXPECT_EQ(c.events.back(), "activate");
    EXPECT_EQ(a.events.size(), aEvents) << "the first window was handed the front";

    // The first window chosen and closed: the one active before it comes back.
    a.SetFocusToWindow();
    ASSERT_TRUE(a.IsActiveChild());
    const std::size_t bEvents = b.events.size();
    ASSERT_NO_FATAL_FAILURE(Close(a));
    EXPECT_TRUE(c.IsActiveChild());
    EXPECT_EQ(c.events.back(), "activate");
    EXPECT_EQ(b.events.size(), bEvents);

    ASSERT_NO_FATAL_FAILURE(Close(c));
    EXPECT_TRUE(b.IsActiveChild());
    EXPECT_EQ(b.events.back(), "activate");
}

INSTANTIATE_TEST_SUITE_P(Ways, ToolWindowCloseOrder,
                         ::testing::Values(CloseWay::Unload, CloseWay::CloseBox, CloseWay::UnloadBeneathCloseBox),
                         [](const auto& info) {
                             switch (info.param) {
                             case CloseWay::Unload:
                                 return std::string("Unload");
                             case CloseWay::CloseBox:
                                 return std::string("CloseBox");
                             case CloseWay::UnloadBeneathCloseBox:
                                 return std::string("UnloadBeneathCloseBox");
                             }
                             return std::string("Unknown");
                         });

// While the program's quit goes on with the operator's agreement, the window handed the front
// as the active one closes starts nothing of its own: it is not activated. A window the operator
// chooses meanwhile is activated as always. A quit refused then gives the window handed the
// front, still there, its activation once; a quit that ends gives it none.
TEST_F(ToolWindowTest, AWindowHandedTheFrontWhileTheQuitGoesIsActivatedOnlyWhenTheQuitIsRefused)
{
    const auto activations = [](const SampleWindow& window) {
        return std::count(window.events.begin(), window.events.end(), "activate");
    };
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "quit refused" : "quit ends");
        SampleWindow a;
        SampleWindow b;
        SampleWindow c;
        for (SampleWindow* window : {&a, &b, &c})
            window->Show();
        ASSERT_TRUE(c.IsActiveChild());
        const auto bBefore = activations(b);

        ToolWindow::SetQuitGoes(true);
        ASSERT_TRUE(c.Unload());
        QTest::qWait(20);
        EXPECT_EQ(activations(b), bBefore);
        EXPECT_FALSE(b.IsActiveChild());

        if (refused) {
            ToolWindow::SetQuitGoes(false);
            QTest::qWait(20);
            EXPECT_EQ(activations(b), bBefore + 1);
            EXPECT_TRUE(b.IsActiveChild());
            // Chosen by the operator while a quit goes: activated.
            ToolWindow::SetQuitGoes(true);
            const auto aBefore = activations(a);
            a.SetFocusToWindow();
            QTest::qWait(20);
            EXPECT_EQ(activations(a), aBefore + 1);
            EXPECT_TRUE(a.IsActiveChild());
        } else {
            ToolWindow::EndOfProgram();
            ToolWindow::SetQuitGoes(false);
            QTest::qWait(20);
            EXPECT_EQ(activations(b), bBefore);
        }
        ToolWindow::SetQuitGoes(false);
        for (SampleWindow* window : {&a, &b})
            window->Unload();
        ToolWindow::SetMdiArea(&area); // a new run after the end
    }
}

TEST_F(ToolWindowTest, CloseBoxGoesThroughUnloadAndCanBeRefused)
{
    SampleWindow window;
    window.Show();
    window.refuseCloseBox = true;
    window.SubWindow()->close();
    EXPECT_TRUE(window.loaded);
    EXPECT_EQ(window.modes.back(), ToolWindow::UnloadMode::ControlMenu);
    EXPECT_EQ(area.subWindowList().size(), 1);

    // The main window's shut-down is not the close box: the window goes.
    ToolWindow::UnloadAll(ToolWindow::UnloadMode::MdiForm);
    EXPECT_FALSE(window.loaded);
    EXPECT_EQ(window.modes.back(), ToolWindow::UnloadMode::MdiForm);

    window.refuseCloseBox = false;
    window.Show();
    window.timerResponse->start();
    window.SubWindow()->close();
    EXPECT_FALSE(window.loaded);
    EXPECT_FALSE(window.timerResponse->isActive());
    EXPECT_EQ(window.unloads, 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

// A service asked for a new run while it unloads starts it once the unload has finished; at
// the program's end (the main window unloaded every window and released the links) no run
// starts, and nothing loads again until a main window sets its area anew.
class RunAgainWindow final : public ToolWindow {
public:
    bool Form_Unload() override
    {
        ++unloads;
        if (askAgain)
            Show(); // a subscriber's call-back asks for the next run
        return true;
    }
    bool askAgain = true;
    int unloads = 0;
};

TEST_F(ToolWindowTest, NoWindowLoadsAfterTheProgramHasEnded)
{
    RunAgainWindow window;
    window.Show();
    ASSERT_TRUE(window.loaded);
    window.Unload(ToolWindow::UnloadMode::Code);
    EXPECT_FALSE(window.loaded);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.loaded); // the run asked for starts once the unload has finished

    ToolWindow::UnloadAll(ToolWindow::UnloadMode::MdiForm);
    ToolWindow::EndOfProgram();
    EXPECT_FALSE(window.loaded);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(window.loaded);
    window.Show();
    EXPECT_FALSE(window.loaded);

    ToolWindow::SetMdiArea(&area);
    window.askAgain = false;
    window.Show();
    EXPECT_TRUE(window.loaded);
    window.Unload(ToolWindow::UnloadMode::Code);
}

// The window's job ends and unloads it while its close box's question is open: the frame is
// not deleted beneath the close still under way (events that run meanwhile delete nothing),
// and goes once that close has returned.
TEST_F(ToolWindowTest, FrameOutlivesTheCloseUnderWayWhenTheWindowUnloadsBeneathIt)
{
    SampleWindow window;
    window.Show();
    QPointer<QMdiSubWindow> frame = window.SubWindow();
    window.closeBoxQuestion = [&] {
        EXPECT_TRUE(window.Unload(ToolWindow::UnloadMode::Code));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(frame.isNull());
        EXPECT_TRUE(frame->isHidden());
    };
    frame->close();
    EXPECT_FALSE(window.loaded);
    EXPECT_EQ(window.unloads, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());

    // Loaded again, the window has a frame of its own.
    window.Show();
    EXPECT_TRUE(window.loaded);
    EXPECT_EQ(area.subWindowList().size(), 1);
}

TEST_F(ToolWindowTest, KeyPreviewSeesKeysBeforeTheControl)
{
    SampleWindow window;
    window.SetKeyPreview(true);
    window.Show();
    window.textName->setFocus();
    window.textName->clear();

    QTest::keyClick(window.textName, Qt::Key_A);
    QTest::keyClick(window.textName, Qt::Key_F9);
    QTest::keyClick(window.textName, Qt::Key_F9, Qt::ControlModifier);
    // Ctrl+F9 arrives as the Ctrl key, then F9 with Ctrl held.
    EXPECT_EQ(window.keys,
              (std::vector<int>{'A', KeyCodes::KeyF9, KeyCodes::KeyControl, KeyCodes::KeyF9}));
    EXPECT_EQ(window.textName->text(), "a");

    window.Unload();
    QTest::keyClick(window.textName, Qt::Key_B);
    EXPECT_EQ(window.keys.size(), 4u); // an unloaded window previews nothing
}

TEST_F(ToolWindowTest, DestroyAllDeletesGlobalWindowsAndReleasesTheOthers)
{
    SampleWindow& global = GlobalWindow<SampleWindow>();
    EXPECT_EQ(&global, &GlobalWindow<SampleWindow>());
    global.Show();
    SampleWindow local;
    local.Show();
    local.timerResponse->start();

    ToolWindows::DestroyAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(ToolWindow::AllWindows(), std::vector<ToolWindow*>{&local});
    EXPECT_FALSE(local.loaded);
    EXPECT_EQ(local.unloads, 0); // released, not unloaded
    EXPECT_FALSE(local.timerResponse->isActive());

    SampleWindow& again = GlobalWindow<SampleWindow>(); // a new one on next use
    EXPECT_FALSE(again.loaded);
    ToolWindows::DestroyAll();
}

} // namespace
