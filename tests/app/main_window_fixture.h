// The real main window as the operator starts it, over the simulated modem on a pseudo-terminal:
// its menu items are the way into the tool windows.
#pragma once

#include "app/mdimain.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "modem_window_fixture.h"
#include "modem/ui/commandretryrule.h"
#include "modem/ui/formprogcommentid.h"
#include "platform/clock.h"
#include "platform/serialcontrol.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A key pressed on a window, where its focus is.
inline void PressKey(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = window.focusWidget() != nullptr ? window.focusWidget() : &window;
    QTest::keyClick(focus, key, modifiers);
}

// A button clicked by its access key is drawn pressed first and clicks when Qt's timer on the
// button ends the press: that timer's event, delivered now instead of waiting for it.
inline void EndPressAnimation(QAbstractButton& button)
{
    const auto timers = QAbstractEventDispatcher::instance(button.thread())->registeredTimers(&button);
    for (const QAbstractEventDispatcher::TimerInfo& timer : timers) {
        QTimerEvent event(timer.timerId);
        QCoreApplication::sendEvent(&button, &event);
    }
}

class MainWindowFixture : public ModemWindowFixture {
protected:
    // The main window loaded, shown and activated with the test radio; `engineer` shows every
    // tool item of the Edit, Utilities and Engineer menus.
    void StartMainWindow(bool engineer)
    {
        ResetModes(engineer);
        ASSERT_NO_FATAL_FAILURE(PrepareSettings("modemprog.ini"));
        main = std::make_unique<MDIMain>(ini);
        main->showSplash = nullptr;
        main->MDIForm_Load("");
        main->resize(1280, 900);
        ComGen::PrimaryComm().dtrEnabled = true;
        main->show();
        main->MDIForm_Activate(); // the first activation forces the Primary link open
        LoadTestRadio();
    }

    void StopMainWindow()
    {
        ReleaseTestClock();
        resendTicks.clear();
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
        ToolWindows::DestroyAll();
        main.reset();
        ComGen::ReleaseCommObjects();
        ResetModes();
        Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
        // The next test starts a new run of the program: no quit of this one goes on into it.
        KeyedUnitsAtQuit::EndQuit();
    }

    // The simulated modem as a lab unit (model 10, firmware 2.10) holding the default image.
    ModemParmImage LoadLabUnit()
    {
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 10, 2.10);
        LoadSim(image);
        return image;
    }

    // Another lab unit (model 10, firmware 2.10) for the same cable, holding the default image,
    // named by its serial letters, its deck answering its read; it does not listen until the
    // test moves the cable to it.
    static ModemParmImage LoadSecondLabUnit(SimModem& unit, const char* serialLetters = "BCE")
    {
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 10, 2.10);
        unit.SetListening(false);
        SimModemImage::Load(unit, image);
        unit.SetSerialLetters(serialLetters);
        unit.SetReply("DECK00NOVPARD", DeckReply(image, 1));
        return image;
    }

    // The DSR line of the simulated modem's cable as the link polls it: held low, or as the
    // device has it (StopMainWindow gives the line back to the device).
    bool SetSimDsr(bool on)
    {
        Platform::SetLinelessDsr(pty.SlavePath(), on ? std::nullopt : std::optional<bool>(false));
        return Pump([on] { return ComGen::PrimaryComm().GetDSR() == on; });
    }

    // The operator chooses the menu item; windows shown during another window's activation
    // come up on the next event turns.
    void Trigger(const char* item)
    {
        QAction* action = main->MenuItem(item);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // The test console of menu item `item` opened (its timers detached: the test gives their
    // ticks) and its read of the unit run; true once it holds the unit's parameters and is idle.
    template <class Console>
    bool OpenConsoleAndRead(const char* item, Console& console)
    {
        Trigger(item);
        if (::testing::Test::HasFatalFailure() || !console.loaded)
            return false;
        DetachTimers(console);
        return RunParameterRead() &&
               Pump([&] { return console.parmsTaken && console.testState == Console::StateIdle; }, 20000);
    }

    // An access key (Alt and the letter) pressed as the desktop delivers it, through the main
    // window's native window to its focus; the button it presses clicks at once. False when no
    // button of `window` took the key.
    bool PressAccessKey(QWidget& window, Qt::Key letter)
    {
        QApplication::setActiveWindow(main.get());
        QTest::keyClick(main->windowHandle(), letter, Qt::AltModifier);
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            if (button->isDown()) {
                EndPressAnimation(*button);
                return true;
            }
        }
        return false;
    }

    // A cable that loses a frame now and then. From UseTestClock on, the program's time moves
    // only when the test says so; RunResending lets a window whose answer was lost resend.
    void UseTestClock()
    {
        testClock.emplace(Platform::SecondsSinceMidnight());
        useTestClock.emplace(*testClock);
    }
    // The program's own clock again (StopMainWindow does it).
    void ReleaseTestClock()
    {
        useTestClock.reset();
        testClock.reset();
    }
    // `window`'s response timer (detached: its ticks are the test's) gets a tick from
    // RunResending whenever it runs and the line has gone quiet.
    template <class Window>
    void ResendsOf(Window& window)
    {
        resendTicks.push_back({window.timerResponse, [&window] { window.timerResponse_Timer(); }});
    }
    // A cable that loses frames: the program's clock is the test's from here on, and the
    // windows of a parameter job and a comment job beside it (the parameter job dialog, the
    // unit's read, Program Comment / ID) get their resends from RunResending's ticks.
    void ResendsOfParmAndCommentJobs()
    {
        UseTestClock();
        ResendsOf(GlobalWindow<formParmsRdWr>());
        ResendsOf(GlobalWindow<formParmsGetCurrent>());
        ResendsOf(GlobalWindow<formProgCommentID>());
    }
    // Runs until `done`: while the unit (`resendUnit`, else the simulated modem) hears
    // something the line is busy; once it has heard nothing for a while (and the events
    // waiting meanwhile have run), a full response interval passes on the program's clock (the
    // test clock, where in use) and each window of ResendsOf whose response timer runs gets
    // its tick. The wait is bounded by those ticks (`quietRounds`) and by the commands the unit
    // hears (`maxCommands`), never by how the commands of a long job (a save of some fifty)
    // bunch into the event loop's turns on a busy machine. False when `done` did not come.
    bool RunResending(const std::function<bool()>& done, int quietRounds = 60, std::size_t maxCommands = 2000)
    {
        const SimModem& unit = resendUnit != nullptr ? *resendUnit : sim;
        const std::size_t first = unit.Commands().size();
        int quiet = 0;
        while (!done()) {
            const std::size_t heard = unit.Commands().size();
            if (heard - first > maxCommands)
                return false;
            const auto moved = [&] { return done() || unit.Commands().size() != heard; };
            if (Pump(moved, 400))
                continue;
            // A process that got no processor for the whole while has not yet run what came.
            QCoreApplication::processEvents();
            if (moved())
                continue;
            if (quiet == quietRounds)
                return false;
            ++quiet;
            if (testClock)
                testClock->Advance(CommandRetryRule::StandardInterval / 1000.0);
            for (const auto& [timer, tick] : resendTicks)
                if (timer->isActive())
                    tick();
        }
        return true;
    }
    // Waits for `done` up to `ms`; with the test clock in use, through RunResending.
    bool Await(const std::function<bool()>& done, int ms)
    {
        return testClock ? RunResending(done) : Pump(done, ms);
    }

    std::unique_ptr<MDIMain> main;
    std::optional<Platform::TestClock> testClock;
    std::optional<Platform::ScopedClock> useTestClock;
    std::vector<std::pair<QTimer*, std::function<void()>>> resendTicks;
    const SimModem* resendUnit = nullptr;
};
