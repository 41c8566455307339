// User Test, opened through the real main window's menu, keyed its unit with F5; the cable
// blips (DSR falls and rises) and the operator presses F6 before the window has read the unit
// again. The switch-off goes to the unit on the cable at once, and the window's status line says
// what was done and that the unit keyed is not known to be off until the read tells it is the
// unit on the cable. With DSR low nothing is sent and the line says no Modem is on the cable. The
// window's read afterwards keys nothing.
#include "main_window_fixture.h"

#include "foundation/general.h"
#include "foundation/ui/windowservices.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "tuning/ui/formusertest.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct TxOffCase {
    const char* name;
    bool serialled;
};

void PrintTo(const TxOffCase& row, std::ostream* out) { *out << row.name; }

class UserTestTxOffBeforeRead : public MainWindowFixture, public ::testing::WithParamInterface<TxOffCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(false));
        const ModemParmImage image = LoadLabUnit();
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
        if (!GetParam().serialled)
            sim.SetSerialLetters("P"); // no serial number
    }

    void TearDown() override { StopMainWindow(); }

    // The window opened by its menu item, its unit read and keyed by the operator's F5.
    formUserTest* OpenKeyed()
    {
        Trigger("menuUtilsUserTest");
        formUserTest& w = GlobalWindow<formUserTest>();
        if (!w.loaded)
            return nullptr;
        DetachTimers(w);
        if (!RunParameterRead() || !Pump([&] { return w.parmsTaken && w.stepState == StepIdle; }))
            return nullptr;
        PressKey(w, Qt::Key_F5);
        if (!Pump([&] { return sim.Keyed() && w.stepState == StepIdle; }))
            return nullptr;
        return &w;
    }

    // The window's ticks after the unit's return, then its read; true once it is idle with the
    // unit's set.
    static bool ReadsUnitBack(formUserTest& w)
    {
        for (int step = 0; step < 4 * CommandWindowFrame::DsrReturnTicks; ++step) {
            if (w.stepState == StepIdle && w.parmsTaken)
                return true;
            if (GlobalWindow<formParmsGetCurrent>().loaded) {
                if (!RunParameterRead())
                    return false;
            } else if (w.stepState == StepModemBack) {
                w.timerResponse_Timer();
            }
            Pump([&] { return GlobalWindow<formParmsGetCurrent>().loaded || (w.stepState == StepIdle && w.parmsTaken); },
                 100);
        }
        return false;
    }

    static std::string StatusLine(const formUserTest& w)
    {
        return w.labelTxOffStatus->isVisible() ? w.labelTxOffStatus->text().toStdString() : std::string();
    }

    long Count(const std::string& command, std::size_t from) const
    {
        const std::vector<std::string> heard = CommandsFrom(from);
        return std::count(heard.begin(), heard.end(), command);
    }
};

// F6 after the blip, while the window waits its ticks before the read: "TXOFF" reaches the unit
// at once. Until the read the unit keyed is not known to be off (the unit on the cable may be
// another one); the read finds the unit keyed (by its serial number, or the operator's Yes when
// there is none), which ends the keying without a second "TXOFF", and keys nothing.
TEST_P(UserTestTxOffBeforeRead, GoesToTheUnitOnTheCableAtOnce)
{
    formUserTest* opened = OpenKeyed();
    ASSERT_NE(opened, nullptr);
    formUserTest& w = *opened;
    ASSERT_TRUE(w.transmitterKeyed);
    boxes.Clear();

    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == StepModemAbsent; }));
    const std::size_t blip = sim.Commands().size();
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return w.stepState == StepModemBack; }));
    // The keeper switches the unit off at its return, before the window's read; the window
    // still holds its keying and shows that the Transmitter may be on.
    ASSERT_TRUE(Pump([&] { return !sim.Keyed(); }));
    EXPECT_EQ(CommandsFrom(blip), std::vector<std::string>{"TXOFF"});
    Pump([] { return false; }, 200); // its answer is in
    EXPECT_EQ(w.stepState, StepModemBack);
    EXPECT_TRUE(w.transmitterKeyed);
    const std::size_t back = sim.Commands().size();

    PressKey(w, Qt::Key_F6);
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() > back; }));
    EXPECT_EQ(CommandsFrom(back), std::vector<std::string>{"TXOFF"});
    // Acknowledged by the unit on the cable, which the window has not read yet.
    const std::string acked = std::string(formUserTest::TxOffAckedStatus) + formUserTest::KeyedUnitNotKnownOffTail;
    EXPECT_TRUE(Pump([&] { return StatusLine(w) == acked; })) << StatusLine(w);
    EXPECT_EQ(w.stepState, StepModemBack);
    EXPECT_TRUE(w.transmitterKeyed);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;

    // The read: the unit keyed, its keying ended by the switch-off it acknowledged.
    if (!GetParam().serialled)
        boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_TRUE(ReadsUnitBack(w));
    w.Form_Activate();
    w.timerDiagnostics_Timer();
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle; }));
    Pump([] { return false; }, 300); // what was sent reaches the unit
    EXPECT_FALSE(w.transmitterKeyed);
    EXPECT_EQ(StatusLine(w), "");
    EXPECT_EQ(w.labelXcvrStatus->text().toStdString(), "Rx'ing");
    const std::vector<std::string> heard = CommandsFrom(blip);
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard[2], ""); // the read came after the keeper's switch-off and the operator's
    EXPECT_EQ(Count("TXOFF", blip), 2);
    for (const std::string& command : heard)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_FALSE(sim.Keyed());
    if (GetParam().serialled) {
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    } else {
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().title, General::SameUnitTitle);
    }
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
}

// F6 while the cable is still off: nothing goes to the line and the status line says that no
// Modem is on the cable; the unit back is read and switched off at its read, and nothing keys it.
TEST_P(UserTestTxOffBeforeRead, WithNoUnitOnTheCableSendsNothingAndSaysSo)
{
    formUserTest* opened = OpenKeyed();
    ASSERT_NE(opened, nullptr);
    formUserTest& w = *opened;
    boxes.Clear();

    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == StepModemAbsent; }));
    const std::uint32_t sent = ComGen::PrimaryComm().GetTxBytes();
    const std::size_t blip = sim.Commands().size();

    PressKey(w, Qt::Key_F6);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(ComGen::PrimaryComm().GetTxBytes(), sent);
    EXPECT_EQ(StatusLine(w), std::string(formUserTest::TxOffNoModemStatus) + formUserTest::KeyedUnitOffAtReadTail);
    EXPECT_FALSE(w.txOffPending);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    EXPECT_TRUE(sim.Keyed());

    // Back: the line goes (F6 now reaches the unit); the read switches the unit off.
    if (!GetParam().serialled)
        boxes.Answer(Platform::MsgResult::Yes);
    // The operator reads the question: the unit acknowledges the switch-off sent before it.
    boxes.SetWhileOpen([](const ScriptedResponder::Box&) { Pump([] { return false; }, 200); });
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return w.stepState == StepModemBack; }));
    EXPECT_EQ(StatusLine(w), "");
    ASSERT_TRUE(ReadsUnitBack(w));
    ASSERT_TRUE(Pump([&] { return !sim.Keyed(); }));
    w.Form_Activate();
    w.timerDiagnostics_Timer();
    ASSERT_TRUE(Pump([&] { return w.stepState == StepIdle; }));
    Pump([] { return false; }, 300); // what was sent reaches the unit
    EXPECT_FALSE(w.transmitterKeyed);
    // The keeper switched the unit off at its return; the read came after it and switched it
    // off once more.
    const std::vector<std::string> heard = CommandsFrom(blip);
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0], "TXOFF");
    EXPECT_EQ(heard[1], ""); // then the read
    EXPECT_EQ(Count("TXOFF", blip), 2);
    for (const std::string& command : heard)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_FALSE(sim.Keyed());
}

const TxOffCase kTxOffCases[] = {
    {"Serialled", true},
    {"NoSerialNumber", false},
};

INSTANTIATE_TEST_SUITE_P(Units, UserTestTxOffBeforeRead, ::testing::ValuesIn(kTxOffCases),
                         [](const ::testing::TestParamInfo<TxOffCase>& info) { return std::string(info.param.name); });

} // namespace
