// Boxes of the program's own take none of the operator's keys. A window keyed its unit through the
// real main window's menus and the operator's key; he types into the terminal in front; then the
// program raises a word or a question on its own: the word at a swap (the cable moved to another
// unit without a switch-off), "Same Modem?" at the return of a unit without a serial number. The
// real widget boxes are shown: the box stands over the terminal without becoming the window that
// gets the keys, every letter typed arrives in the terminal, his Return answers nothing, the box is
// recorded as the program's own, and only his click on it answers it.
//
// The windows' response ticks, the keeper's ticks and the reads are driven by their handlers (as
// the program's own work); every window's own timers are detached.
#include "keyed_frame_fixture.h"

#include "foundation/ui/textnum.h"
#include "foundation/ui/windowservices.h"
#include "modem/ui/commandretryrule.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitwatch.h"
#include "paramui/ui/ownreads.h"
#include "platform/widgetdialogs.h"
#include "terminal/ui/formhextext.h"
#include "terminal/ui/terminalcontrols.h"
#include "terminal/ui/terminalwindows.h"
#include "tuning/ui/formusertest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The operator at the screen: every message box asked for is recorded with its origin; a box of
// the program's own is shown as the program shows it (the widget boxes), while the test acts at
// the screen from the event loop (OperatorAtScreen). A box of the operator's own act is answered by
// its default without being shown (none is expected here: it would stand modal over the test).
class ScreenBoxes final : public Platform::DialogService {
public:
    struct Asked {
        std::string text;
        std::string title;
        Platform::Origin origin;
        Platform::MsgResult answer;
    };

    ScreenBoxes() : previous_(Platform::SetDialogService(this)) {}
    ~ScreenBoxes() override { Platform::SetDialogService(previous_); }
    ScreenBoxes(const ScreenBoxes&) = delete;
    ScreenBoxes& operator=(const ScreenBoxes&) = delete;

    Platform::MsgResult MsgBox(const Platform::MsgBoxRequest& request) override
    {
        const std::size_t at = asked.size();
        asked.push_back({request.text, request.title, request.origin, Platform::MsgResult::OK});
        const Platform::MsgResult answer = request.origin == Platform::Origin::OwnWork
                                               ? widgets_.MsgBox(request)
                                               : Platform::DefaultAnswer(request.buttons, request.defaultButton);
        asked[at].answer = answer;
        return answer;
    }
    std::optional<std::string> InputBox(const Platform::InputBoxRequest&) override { return std::nullopt; }
    std::optional<std::string> FileDialog(const Platform::FileDialogRequest&) override { return std::nullopt; }

    std::vector<Asked> asked;

private:
    Platform::WidgetDialogService widgets_;
    Platform::DialogService* previous_;
};

// What the operator at the screen sees and does while a box of the program's own is open: once it
// shows over the window in front (shown on the screen, the main window still the active one), he
// types the letters and a Return into the window that has the keys, then clicks the button named.
// Should no such box show, or should it take the keys, it is closed so that a fault cannot hang the
// run, and the test fails.
class OperatorAtScreen {
public:
    struct Seen {
        bool shown = false;
        bool modal = false;
        bool openAfterReturn = false; // the Return typed did not answer it
        std::string title;
        std::string typedInto;        // the text of the field typed into, before the Return
    };

    OperatorAtScreen(QWidget& mainWindow, QMessageBox::StandardButton click)
        : main_(mainWindow), click_(click)
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }

    Seen seen;

private:
    void Look()
    {
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<QMessageBox*>(widget); shown != nullptr && shown->isVisible())
                box = shown;
        if (box == nullptr || done_)
            return;
        const bool onScreen = box->windowHandle() != nullptr && box->windowHandle()->isExposed();
        if (!onScreen || QApplication::activeWindow() != &main_) {
            if (++waited_ > 3000) {
                ADD_FAILURE() << "the box of the program's own did not show over the window in front";
                done_ = true;
                box->reject();
            }
            return;
        }
        done_ = true;
        seen.shown = true;
        seen.modal = QApplication::activeModalWidget() != nullptr;
        seen.title = box->windowTitle().toStdString();
        QWidget* keys = QApplication::focusWidget();
        if (keys == nullptr || box->isAncestorOf(keys)) {
            ADD_FAILURE() << "the box has the keys";
            box->reject();
            return;
        }
        QTest::keyClicks(keys, QString::fromLatin1(Letters));
        if (auto* field = qobject_cast<QLineEdit*>(keys))
            seen.typedInto = field->text().toStdString();
        QTest::keyClick(keys, Qt::Key_Return);
        QApplication::processEvents();
        seen.openAfterReturn = box->isVisible();
        if (QAbstractButton* button = box->button(click_))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            box->reject();
    }

    QWidget& main_;
    QMessageBox::StandardButton click_;
    QTimer timer_;
    bool done_ = false;
    int waited_ = 0;
};

class OwnBoxes : public KeyedFrameFixture {
protected:
    // The terminal opened in front through its menu, the operator's focus in its typing field.
    QLineEdit* OpenTerminalInFront()
    {
        Trigger("menuUtilsTextPrimary");
        formHexText& w = TerminalWindows::Terminal(TerminalKind::PrimaryAscii);
        if (!Pump([&] { return w.IsActiveChild(); }))
            return nullptr;
        w.textTxData->setFocus();
        w.textTxData->clear();
        QApplication::setActiveWindow(main.get());
        if (!Pump([&] { return QApplication::focusWidget() == w.textTxData; }))
            return nullptr;
        return w.textTxData;
    }

    // The window's response ticks, as its timer gives them (the program's own work), until the
    // read service is loaded: the window's own read of its unit at the unit's return.
    bool ResponseTicksUntilRead(ToolWindow& window)
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        for (int tick = 0; tick < 40 && !service.loaded; ++tick) {
            const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
            if (auto* frame = dynamic_cast<CommandWindowFrame*>(&window))
                frame->timerResponse_Timer();
            else if (auto* offline = dynamic_cast<formOffLine*>(&window))
                offline->timerResponse_Timer();
            Pump([&] { return service.loaded; }, 20);
        }
        return service.loaded;
    }

    // The window has no step under way.
    static bool WindowIdle(const ToolWindow& window)
    {
        if (const auto* frame = dynamic_cast<const CommandWindowFrame*>(&window))
            return FrameIdle(*frame);
        const auto* offline = dynamic_cast<const formOffLine*>(&window);
        return offline != nullptr && offline->step() == formOffLine::StepIdle;
    }

    // The window has taken the set of the unit on the cable, read since the link's last line
    // event, and has no step under way.
    static bool UnitTaken(const ToolWindow& window)
    {
        if (const auto* frame = dynamic_cast<const CommandWindowFrame*>(&window))
            return frame->parmsTaken && FrameIdle(*frame);
        const auto* offline = dynamic_cast<const formOffLine*>(&window);
        return offline != nullptr && offline->step() == formOffLine::StepIdle &&
               offline->unitReadAt == EventCountsOf(ComGen::PrimaryComm()) &&
               offline->unitParms.Identity.serialNumber == 564;
    }

    // The keeper's and the keying window's ticks, and the reads they start, as their timers give
    // them: the program's own work.
    bool TicksUntil(ToolWindow& keying, const std::function<bool()>& done)
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        for (int tick = 0; tick < 40 && !done(); ++tick) {
            const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
            if (service.loaded) {
                if (!RunParameterRead())
                    return false;
            } else {
                if (auto* frame = dynamic_cast<CommandWindowFrame*>(&keying))
                    frame->timerResponse_Timer();
                KeyedUnitWatch::Instance().timerWatch_Timer();
                Pump([&] { return service.loaded || done(); }, 100);
            }
        }
        return done();
    }
};

TEST_F(OwnBoxes, TheWordAtASwapTakesNoKeysOfTheTerminalAndIsAnsweredByTheClickOnIt)
{
    SimModem unitB(pty);
    LoadSecondLabUnit(unitB);
    ToolWindow* keying = OpenKeyedFrame(FrameKeyer::UserTest);
    ASSERT_NE(keying, nullptr);
    QLineEdit* field = OpenTerminalInFront();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(sim.Keyed());

    ScreenBoxes screen;
    OperatorAtScreen operatorAt(*main, QMessageBox::Ok);
    // The cable moves from A to B without a switch-off.
    ASSERT_TRUE(SetSimDsr(false));
    sim.SetListening(false);
    unitB.SetListening(true);
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(TicksUntil(*keying, [&] { return !screen.asked.empty() && !GlobalWindow<formParmsGetCurrent>().loaded; }));
    Pump([] { return false; }, 100);

    ASSERT_EQ(screen.asked.size(), 1u);
    EXPECT_NE(screen.asked[0].text.find("may still be transmitting"), std::string::npos) << screen.asked[0].text;
    EXPECT_EQ(screen.asked[0].origin, Platform::Origin::OwnWork);
    EXPECT_TRUE(operatorAt.seen.shown);
    EXPECT_FALSE(operatorAt.seen.modal);
    EXPECT_EQ(operatorAt.seen.typedInto, Letters) << "letters typed into the terminal were lost";
    EXPECT_TRUE(operatorAt.seen.openAfterReturn) << "the terminal's Return answered the word";
    EXPECT_TRUE(Pump([&] { return QApplication::focusWidget() == field; })) << "the terminal did not get its keys back";
    EXPECT_FALSE(unitB.Keyed());
}

// A unit without a serial number keyed by User Test; the unit is pulled and User Test closed (its
// close waits for the unit); the operator types in the terminal in front. At the unit's return the
// closing window asks whether it is the same unit: his Return in the terminal does not answer the
// question with its default No; his click on Yes does, and the unit is switched off.
TEST_F(OwnBoxes, SameModemAtTheReturnTakesNoKeysAndIsAnsweredByTheClickOnIt)
{
    sim.SetSerialLetters("P"); // no serial number
    ToolWindow* keying = OpenKeyedFrame(FrameKeyer::UserTest);
    ASSERT_NE(keying, nullptr);
    formUserTest& w = GlobalWindow<formUserTest>();
    QLineEdit* field = OpenTerminalInFront();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
    w.Unload(ToolWindow::UnloadMode::ControlMenu); // the close waits for the unit
    ASSERT_TRUE(w.closeWhenUnitBack);
    field->setFocus();

    ScreenBoxes screen;
    OperatorAtScreen operatorAt(*main, QMessageBox::Yes);
    ASSERT_TRUE(SetSimDsr(true));
    const auto asked = [&] {
        return std::find_if(screen.asked.begin(), screen.asked.end(),
                            [](const ScreenBoxes::Asked& box) { return box.title == General::SameUnitTitle; });
    };
    ASSERT_TRUE(TicksUntil(w, [&] { return asked() != screen.asked.end() && !w.loaded; }));

    EXPECT_EQ(asked()->origin, Platform::Origin::OwnWork);
    EXPECT_EQ(asked()->answer, Platform::MsgResult::Yes) << "answered by a key meant for the terminal";
    EXPECT_TRUE(operatorAt.seen.shown);
    EXPECT_FALSE(operatorAt.seen.modal);
    EXPECT_EQ(operatorAt.seen.typedInto, Letters) << "letters typed into the terminal were lost";
    EXPECT_TRUE(operatorAt.seen.openAfterReturn) << "the terminal's Return answered the question";
    EXPECT_TRUE(Pump([&] { return QApplication::focusWidget() == field; })) << "the terminal did not get its keys back";
    // Yes: the unit keyed is the one on the cable, switched off; nothing is left remembered.
    EXPECT_FALSE(sim.Keyed());
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
}

// User Test keyed its unit; the unit is pulled and User Test closed (its close waits for the unit
// to switch it off); the operator types in the terminal in front. The unit put back is read by the
// closing window out of sight: the read shows no window and takes no key, every letter typed
// across it arrives in the terminal, and the unit is switched off.
TEST_F(OwnBoxes, AClosedKeyingWindowsReadAtItsUnitsReturnRunsBehindTheTerminal)
{
    ToolWindow* keying = OpenKeyedFrame(FrameKeyer::UserTest);
    ASSERT_NE(keying, nullptr);
    formUserTest& w = GlobalWindow<formUserTest>();
    QLineEdit* field = OpenTerminalInFront();
    ASSERT_NE(field, nullptr);
    formHexText& terminal = TerminalWindows::Terminal(TerminalKind::PrimaryAscii);
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
    w.Unload(ToolWindow::UnloadMode::ControlMenu); // the close waits for the unit
    ASSERT_TRUE(w.loaded);
    ASSERT_TRUE(w.closeWhenUnitBack);
    ASSERT_TRUE(terminal.IsActiveChild());
    field->setFocus();

    ASSERT_TRUE(SetSimDsr(true));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    bool everInSight = false;
    const auto look = [&] {
        everInSight = everInSight || (service.loaded && (!service.LoadedBehind() || service.IsActiveChild() ||
                                                         (service.SubWindow() != nullptr && !service.SubWindow()->isHidden())));
    };
    for (int tick = 0; tick < 20 && !service.loaded; ++tick) {
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
        w.timerResponse_Timer();
        Pump([&] { return service.loaded; }, 50);
    }
    ASSERT_TRUE(service.loaded);
    look();
    const std::string letters = Letters;
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(letters.substr(0, 13)));
    {
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
        service.timerAutoStart_Timer();
    }
    Pump([&] { look(); return service.state() != 0; }, 200);
    look();
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(letters.substr(13)));
    ASSERT_TRUE(Pump([&] { look(); return !service.loaded && !sim.Keyed(); }, 15000));
    ASSERT_TRUE(Pump([&] { return !w.loaded; }));

    EXPECT_FALSE(everInSight) << "the read came into sight";
    EXPECT_EQ(field->text().toStdString(), letters);
    EXPECT_TRUE(terminal.IsActiveChild());
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// The keeper's read of a returning unit starts out of sight behind the terminal, and DSR drops
// again before its first command: "Make sure Modem is Connected ..." is said as the program's own
// (shown without the keys), with the read's start tick given by its timer.
TEST_F(OwnBoxes, ADsrDropAtTheStartOfAReadBehindIsSaidAsTheProgramsOwn)
{
    ASSERT_NE(OpenKeyedFrame(FrameKeyer::UserTest), nullptr);
    ASSERT_NE(OpenTerminalInFront(), nullptr);
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(SetSimDsr(true));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    {
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
        KeyedUnitWatch::Instance().timerWatch_Timer();
    }
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    ASSERT_TRUE(service.LoadedBehind());
    boxes.Clear();
    ASSERT_TRUE(SetSimDsr(false));
    {
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
        service.timerAutoStart_Timer();
    }
    ASSERT_EQ(boxes.CountBoxesContaining(CommandRetryRule::NoModemMessage), 1u);
    for (const ScriptedResponder::Box& box : boxes.Boxes())
        EXPECT_EQ(box.origin, Platform::Origin::OwnWork) << box.text;
    EXPECT_TRUE(TerminalWindows::Terminal(TerminalKind::PrimaryAscii).IsActiveChild());
}

} // namespace

namespace {

// The text of the keys pressed that reach a field.
class KeysReaching final : public QObject {
public:
    explicit KeysReaching(QWidget& field) : field_(field) { field_.installEventFilter(this); }
    ~KeysReaching() override { field_.removeEventFilter(this); }
    KeysReaching(const KeysReaching&) = delete;
    KeysReaching& operator=(const KeysReaching&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &field_ && event->type() == QEvent::KeyPress)
            keys += static_cast<QKeyEvent*>(event)->text().toStdString();
        return false;
    }

    std::string keys;

private:
    QWidget& field_;
};

} // namespace

// User Test keyed its unit and stays in front, the operator typing a frequency into it. DSR blips:
// the window's own read at its unit's return, asked by its response tick, runs out of sight
// although the window it reads for is in front: every digit typed across the read stays in the
// field, which keeps the focus, no key ends the read, and the read ends with the unit's set taken.
TEST_F(OwnBoxes, AKeyingWindowsOwnReadAtItsUnitsReturnRunsOutOfSightWhileItIsInFront)
{
    ASSERT_NE(OpenKeyedFrame(FrameKeyer::UserTest), nullptr);
    formUserTest& w = GlobalWindow<formUserTest>();
    ASSERT_TRUE(w.IsActiveChild());
    QApplication::setActiveWindow(main.get());
    w.textRxFreq->setFocus();
    w.textRxFreq->clear();
    ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() == w.textRxFreq; }));
    KeysReaching keysReached(*w.textRxFreq);

    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrHighState; }));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    bool everInSight = false;
    const auto look = [&] {
        everInSight = everInSight || (service.loaded && (!service.LoadedBehind() || service.IsActiveChild() ||
                                                         (service.SubWindow() != nullptr && !service.SubWindow()->isHidden())));
    };
    for (int tick = 0; tick < 40 && !service.loaded; ++tick) {
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork); // the window's response tick
        w.timerResponse_Timer();
        Pump([&] { return service.loaded; }, 20);
    }
    ASSERT_TRUE(service.loaded);
    look();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("451"));
    {
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
        service.timerAutoStart_Timer();
    }
    Pump([&] { look(); return service.state() != 0; }, 200);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("025"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(Pump([&] { look(); return !service.loaded; }, 15000));
    ASSERT_TRUE(Pump([&] { return w.parmsTaken && FrameIdle(w); }));

    EXPECT_FALSE(everInSight) << "the read came into sight";
    EXPECT_FALSE(service.CancelledAt().has_value()) << "a key ended the read";
    EXPECT_EQ(keysReached.keys, "451025 "); // the read's set then shows in the field
    EXPECT_TRUE(w.IsActiveChild());
    EXPECT_EQ(QApplication::focusWidget(), w.textRxFreq);
}

namespace {

// A keying window (User Test, Offline Diagnostics) keyed its unit and stays in front. DSR blips
// and the unit comes back silent for the first reads of its return, then answers (or stays silent
// for all of them): the window's own read at the return, asked by its response tick, is read again
// out of sight without a box while its reads are left; the unit read then is taken (and switched
// off, as it was keyed at the return); when every read failed, the operator is told once, in one
// box, and nothing is read again.
struct ReadAgainCase {
    const char* name;
    bool offline; // Offline Diagnostics, else User Test
    int failedReads;
};

void PrintTo(const ReadAgainCase& c, std::ostream* os) { *os << c.name; }

class OwnReadAgain : public OwnBoxes, public ::testing::WithParamInterface<ReadAgainCase> {};

TEST_P(OwnReadAgain, AKeyingWindowsOwnReadThatFailsIsReadAgainOutOfSightAndToldOnceWhenUsedUp)
{
    const ReadAgainCase& c = GetParam();
    const bool readsUsedUp = c.failedReads >= OwnReads::ReadsPerReturn;
    // The keeper's ticks are not given here: the reads are the window's own.
    QObject::disconnect(KeyedUnitWatch::Instance().timerWatch, &QTimer::timeout, nullptr, nullptr);
    ToolWindow* window = nullptr;
    if (c.offline)
        window = OpenKeyedOffline();
    else
        window = OpenKeyedFrame(FrameKeyer::UserTest);
    ASSERT_NE(window, nullptr);
    ToolWindow& w = *window;
    ASSERT_TRUE(w.IsActiveChild());
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();

    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(SetSimDsr(true));
    boxes.Clear();
    ASSERT_TRUE(ResponseTicksUntilRead(w));
    ASSERT_TRUE(service.IsRegistered(dynamic_cast<ParmsSubscriber*>(&w)));

    sim.SetSilent(true);
    for (int read = 0; read < c.failedReads; ++read) {
        ASSERT_TRUE(Pump([&] { return service.loaded; })) << "read " << read << " did not start";
        EXPECT_TRUE(service.LoadedBehind()) << "read " << read << " came into sight";
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
        service.timerAutoStart_Timer();
        for (int tick = 0; tick < 60 && service.loaded; ++tick)
            service.timerResponse_Timer();
        ASSERT_TRUE(Pump([&] { return !service.loaded; }));
    }
    sim.SetSilent(false);

    if (!readsUsedUp) {
        ASSERT_TRUE(RunParameterRead()) << "the failed read was not read again";
        ASSERT_TRUE(Pump([&] { return UnitTaken(w) && !sim.Keyed(); }, 10000)) << AllBoxes();
        EXPECT_EQ(boxes.Boxes().size(), 0u) << AllBoxes();
        EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    } else {
        Pump([&] { return service.loaded; }, 600); // a read tried again would start meanwhile
        EXPECT_FALSE(service.loaded) << "read again after its reads were used up";
        EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
        EXPECT_EQ(boxes.CountBoxesContaining("Unit not responding"), 1u) << AllBoxes();
        EXPECT_FALSE(UnitTaken(w));
        EXPECT_TRUE(WindowIdle(w));
    }
    for (const ScriptedResponder::Box& box : boxes.Boxes())
        EXPECT_EQ(box.origin, Platform::Origin::OwnWork) << box.text;
    EXPECT_TRUE(w.IsActiveChild());
}

const ReadAgainCase kReadAgainCases[] = {
    {"UserTestOneFailed", false, 1},
    {"UserTestAllFailed", false, OwnReads::ReadsPerReturn},
    {"OfflineDiagnosticsOneFailed", true, 1},
    {"OfflineDiagnosticsAllFailed", true, OwnReads::ReadsPerReturn},
};

INSTANTIATE_TEST_SUITE_P(FailedReads, OwnReadAgain, ::testing::ValuesIn(kReadAgainCases),
                         [](const ::testing::TestParamInfo<ReadAgainCase>& info) { return std::string(info.param.name); });

// A read of the unit cut by the unit leaving the cable. The window's own read at its unit's return
// (User Test's or Offline Diagnostics', asked by its response tick) ends without a box and the
// unit is read again at its next return; the read the operator asked for with F9 in User Test
// says "Unit disconnected ...".
enum class CutRead { UserTestOwn, OfflineOwn, UserTestF9 };

struct CutReadCase {
    const char* name;
    CutRead read;
};

void PrintTo(const CutReadCase& c, std::ostream* os) { *os << c.name; }

class ReadCutByLeaving : public OwnBoxes, public ::testing::WithParamInterface<CutReadCase> {};

constexpr const char* UnitDisconnectedText = "Unit disconnected: the Parameters were not Read!";

TEST_P(ReadCutByLeaving, OnlyTheOperatorsReadSaysUnitDisconnected)
{
    const CutReadCase& c = GetParam();
    QObject::disconnect(KeyedUnitWatch::Instance().timerWatch, &QTimer::timeout, nullptr, nullptr);
    ToolWindow* window = nullptr;
    if (c.read == CutRead::OfflineOwn) {
        window = OpenKeyedOffline();
    } else {
        window = OpenKeyedFrame(FrameKeyer::UserTest);
    }
    ASSERT_NE(window, nullptr);
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    if (c.read == CutRead::UserTestF9) {
        PressKey(*window, Qt::Key_F9);
        ASSERT_TRUE(Pump([&] { return service.loaded; }));
        EXPECT_FALSE(service.LoadedBehind());
    } else {
        ASSERT_TRUE(SetSimDsr(false));
        ASSERT_TRUE(SetSimDsr(true));
        ASSERT_TRUE(ResponseTicksUntilRead(*window));
        EXPECT_TRUE(service.LoadedBehind());
    }
    boxes.Clear();
    // The unit is slow to answer: the read is under way when the cable is pulled.
    sim.SetSilent(true);
    {
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
        service.timerAutoStart_Timer();
    }
    ASSERT_NE(service.state(), 0);
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return !service.loaded; }));
    sim.SetSilent(false);
    Pump([] { return false; }, 100); // whatever follows the line event on the event loop
    const bool operatorsRead = c.read == CutRead::UserTestF9;
    EXPECT_EQ(boxes.CountBoxesContaining(UnitDisconnectedText), operatorsRead ? 1u : 0u) << AllBoxes();

    // The unit back: the window reads it again (its own read at the return) and takes it.
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(ResponseTicksUntilRead(*window)) << "not read again at the return";
    EXPECT_TRUE(service.LoadedBehind());
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return UnitTaken(*window); })) << AllBoxes();
    EXPECT_FALSE(sim.Keyed());
    EXPECT_EQ(boxes.CountBoxesContaining(UnitDisconnectedText), operatorsRead ? 1u : 0u) << AllBoxes();
    // The window keeps the front through its own reads (the operator's read came into sight).
    if (!operatorsRead) {
        EXPECT_TRUE(window->IsActiveChild());
    }
}

const CutReadCase kCutReadCases[] = {
    {"UserTestOwnRead", CutRead::UserTestOwn},
    {"OfflineDiagnosticsOwnRead", CutRead::OfflineOwn},
    {"UserTestF9", CutRead::UserTestF9},
};

INSTANTIATE_TEST_SUITE_P(FailedReads, ReadCutByLeaving, ::testing::ValuesIn(kCutReadCases),
                         [](const ::testing::TestParamInfo<CutReadCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A keying window's close that waits for its unit, with a window of the operator's in front and
// his keys going to it: User Test's unit was pulled before the close (the close waits for its
// return), or Calibrate Power Table's unit stays on the cable and does not acknowledge the close's
// switch-off (the close then reads it, as after a line event, to switch it off). The unit on the
// cable stays silent across more of the close's reads, made at the close's own ticks and the
// keeper's, than a return is given: every read runs out of sight, every key typed across them
// (before a read's first request, while it is under way, after it ended) reaches the window in
// front, which keeps the keys, no key ends a read (each ends by its own time-out tick, the last by
// the unit's answer), and the failure is told once, in one box of the program's own, not at every
// read. When the unit answers at last, a read takes it, switches it off, and the window goes.
//
// Space and Return are the keys that would press a read's Cancel or a box's default button had
// either taken the focus. In front is the terminal, whose field keeps the words and the spaces
// typed (its Return would send the text to the unit, so none is typed there), or Port
// Statistics with the focus on its Clear button, which each Space and Return presses once:
// the counters it shows go back to zero.
enum class CloseFront { Terminal, PortStatistics };

struct CloseWaitCase {
    const char* name;
    FrameKeyer keyer;
    bool pulled; // else the unit stays on the cable, silent to the switch-off
    CloseFront front;
};

void PrintTo(const CloseWaitCase& c, std::ostream* os) { *os << c.name; }

// The keys typed across each read, '\r' for Return: while the read waits for its start, while
// its request is under way, and after it ended.
struct KeysAcrossRead {
    std::string beforeStart;
    std::string underWay;
    std::string afterEnd;
};

KeysAcrossRead KeysFor(CloseFront front)
{
    if (front == CloseFront::Terminal)
        return {"BENCH", " SEVEN ", "UNIT "};
    return {" ", " \r", "\r"};
}

class CloseWaitReads : public OwnBoxes, public ::testing::WithParamInterface<CloseWaitCase> {
protected:
    // The closing window's and the keeper's ticks, as their timers give them, until a read of
    // the unit is under way.
    static bool TicksUntilRead(CommandWindowFrame& w)
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        for (int tick = 0; tick < 40 && !service.loaded; ++tick) {
            const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
            w.timerResponse_Timer();
            if (!service.loaded)
                KeyedUnitWatch::Instance().timerWatch_Timer();
            Pump([&] { return service.loaded; }, 20);
        }
        return service.loaded;
    }

    // The window in front opened through its menu and the control that gets the operator's
    // keys: the terminal's typing field, or Port Statistics' Clear button.
    std::pair<ToolWindow*, QWidget*> OpenFront(CloseFront front)
    {
        if (front == CloseFront::Terminal) {
            QLineEdit* field = OpenTerminalInFront();
            if (field == nullptr)
                return {nullptr, nullptr};
            return {&TerminalWindows::Terminal(TerminalKind::PrimaryAscii), field};
        }
        auto* stats = dynamic_cast<formComStats*>(OpenInFront(false));
        if (stats == nullptr)
            return {nullptr, nullptr};
        return {stats, stats->primary.buttonClear};
    }
};

TEST_P(CloseWaitReads, ASilentUnitsReadsRunBehindTheWindowInFrontAndTheFailureIsToldOnce)
{
    const CloseWaitCase& c = GetParam();
    QObject::disconnect(KeyedUnitWatch::Instance().timerWatch, &QTimer::timeout, nullptr, nullptr);
    CommandWindowFrame* keying = OpenKeyedFrame(c.keyer);
    ASSERT_NE(keying, nullptr);
    CommandWindowFrame& w = *keying;
    DetachServiceTimers();
    const auto [front, keys] = OpenFront(c.front);
    ASSERT_NE(front, nullptr);
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();

    if (c.pulled) {
        ASSERT_TRUE(SetSimDsr(false));
        ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
        w.Unload(ToolWindow::UnloadMode::ControlMenu); // the close waits for the unit
        ASSERT_TRUE(w.closeWhenUnitBack);
        sim.SetSilent(true);
        ASSERT_TRUE(SetSimDsr(true));
    } else {
        sim.SetSilent(true);
        w.Unload(ToolWindow::UnloadMode::ControlMenu); // its switch-off goes unanswered
        for (int tick = 0; tick < 10 && !w.closeWhenUnitBack; ++tick) {
            const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
            w.timerResponse_Timer();
        }
        ASSERT_TRUE(w.closeWhenUnitBack) << "step " << w.stepState << "\n" << AllBoxes();
    }
    ASSERT_TRUE(w.loaded);
    ASSERT_TRUE(front->IsActiveChild());
    QApplication::setActiveWindow(main.get());
    keys->setFocus();
    ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() == keys; }));
    Pump([] { return false; }, 100); // the field's own selection on entry, before he types
    boxes.Clear();

    bool everInSight = false;
    const auto look = [&] {
        everInSight = everInSight || (service.loaded && (!service.LoadedBehind() || service.IsActiveChild() ||
                                                         (service.SubWindow() != nullptr && !service.SubWindow()->isHidden())));
    };
    KeysReaching keysReached(*keys);
    int clearPresses = 0;
    const QObject pressesCounted; // the count's connection ends with the test
    if (auto* stats = dynamic_cast<formComStats*>(front))
        QObject::connect(stats->primary.buttonClear, &QPushButton::clicked, &pressesCounted, [&] { ++clearPresses; });
    // The operator's keys go where his focus is, as at the keyboard.
    const KeysAcrossRead across = KeysFor(c.front);
    std::string typed;
    const auto type = [&](const std::string& text) {
        for (const char key : text) {
            if (key == '\r')
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else
                QTest::keyClick(QApplication::focusWidget(), key);
        }
        typed += text;
    };
    // The read's start tick, as its timer gives it; the keys typed then, with its request on
    // the line, leave it under way.
    const auto startReadAndType = [&] {
        {
            const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
            service.timerAutoStart_Timer();
        }
        look();
        type(across.underWay);
        return service.loaded && service.state() != 0;
    };
    const int silentReads = OwnReads::ReadsPerReturn + 2;
    for (int read = 0; read < silentReads; ++read) {
        ASSERT_TRUE(TicksUntilRead(w)) << "read " << read << " did not start\n" << AllBoxes();
        look();
        type(across.beforeStart);
        ASSERT_TRUE(service.loaded) << "read " << read << " ended by a key before its start";
        ASSERT_TRUE(startReadAndType()) << "read " << read << " ended by a key while under way";
        for (int tick = 0; tick < 60 && service.loaded; ++tick) {
            look();
            const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
            service.timerResponse_Timer();
        }
        ASSERT_TRUE(Pump([&] { return !service.loaded; })) << "read " << read << " did not end";
        ASSERT_FALSE(service.CancelledAt().has_value()) << "read " << read << " was cancelled";
        type(across.afterEnd);
    }
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();

    // The unit answers: the next read takes it and the close switches it off.
    sim.SetSilent(false);
    ASSERT_TRUE(TicksUntilRead(w)) << AllBoxes();
    type(across.beforeStart);
    ASSERT_TRUE(startReadAndType()) << "the answered read ended by a key";
    ASSERT_TRUE(Pump([&] { look(); return !service.loaded; }, 15000));
    ASSERT_TRUE(Pump([&] { return !w.loaded && !sim.Keyed(); }, 10000)) << AllBoxes();
    type(across.afterEnd);

    EXPECT_FALSE(everInSight) << "a read came into sight";
    EXPECT_FALSE(service.CancelledAt().has_value()) << "a key ended a read";
    EXPECT_EQ(keysReached.keys, typed) << "keys typed into the window in front were lost";
    if (c.front == CloseFront::Terminal) {
        EXPECT_EQ(TerminalWindows::Terminal(TerminalKind::PrimaryAscii).textTxData->text().toStdString(), typed)
            << "the terminal's field did not keep what was typed";
    } else {
        // Each Space and each Return pressed Clear once, the last after the close: the counters
        // read zero.
        EXPECT_EQ(clearPresses, std::count(typed.begin(), typed.end(), ' ') + std::count(typed.begin(), typed.end(), '\r'));
        const formComStats::LinkFrame& counters = static_cast<formComStats*>(front)->primary;
        EXPECT_EQ(counters.labelBytesTxed->text(), QStringLiteral("0"));
        EXPECT_EQ(counters.labelBytesRxed->text(), QStringLiteral("0"));
    }
    EXPECT_TRUE(front->IsActiveChild());
    EXPECT_EQ(QApplication::focusWidget(), keys);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    for (const ScriptedResponder::Box& box : boxes.Boxes())
        EXPECT_EQ(box.origin, Platform::Origin::OwnWork) << box.text;
}

const CloseWaitCase kCloseWaitCases[] = {
    {"UnitPulledBeforeTheClose", FrameKeyer::UserTest, true, CloseFront::Terminal},
    {"SwitchOffUnanswered", FrameKeyer::PowerCalibration, false, CloseFront::Terminal},
    {"UnitPulledBeforeTheClosePortStatistics", FrameKeyer::UserTest, true, CloseFront::PortStatistics},
    {"SwitchOffUnansweredPortStatistics", FrameKeyer::PowerCalibration, false, CloseFront::PortStatistics},
};

INSTANTIATE_TEST_SUITE_P(SilentUnit, CloseWaitReads, ::testing::ValuesIn(kCloseWaitCases),
                         [](const ::testing::TestParamInfo<CloseWaitCase>& info) { return std::string(info.param.name); });

} // namespace
