// Offline Diagnostics opened from the Utilities menu of the real main window over the simulated
// modem, its unit keyed with the operator's F5: whichever way the window goes (its Close button
// by its access key, its close box, File > Exit), the unit hears "TXOFF" while the window waits
// for its answer, and the window opened again shows receive with the unit not transmitting. A
// unit keyed and pulled is left to the link: the read that finds it again switches it off,
// whatever unit came between and whatever that unit's restart said.
#include "main_window_fixture.h"

#include "diagnostics/ui/formoffline.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "sim_modem_image.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace {

class OfflineKeyed : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(false));
        LoadLabUnit();
    }

    void TearDown() override { StopMainWindow(); }

    // The window opened through its menu item (its timers detached) and its read of the unit
    // run; nullptr when it did not get there.
    formOffLine* OpenAndRead()
    {
        Trigger("menuUtilsOffLineDiags");
        formOffLine& w = GlobalWindow<formOffLine>();
        if (::testing::Test::HasFatalFailure() || !w.loaded)
            return nullptr;
        DetachTimers(w);
        if (!RunParameterRead() ||
            !Pump([&] {
                return w.step() == formOffLine::StepIdle && w.unitParms.Identity.serialNumber != 0 &&
                       w.IsActiveChild();
            }))
            return nullptr;
        return &w;
    }

    bool KeyedByF5(formOffLine& w)
    {
        PressKey(w, Qt::Key_F5);
        return Pump([&] { return sim.Keyed() && w.step() == formOffLine::StepIdle; });
    }

    std::size_t Count(const SimModem& unit, const std::string& command) const
    {
        return static_cast<std::size_t>(std::count(unit.Commands().begin(), unit.Commands().end(), command));
    }

    static std::string XcvrStatus(const formOffLine& w) { return w.labelXcvrStatus->text().toStdString(); }

    // `from` goes off the cable and `to` comes on it.
    bool Move(SimModem& from, SimModem& to)
    {
        if (!SetSimDsr(false))
            return false;
        from.SetListening(false);
        to.SetListening(true);
        return SetSimDsr(true);
    }
};

enum class CloseBy { CloseButton, CloseBox, Exit };

struct CloseCase {
    const char* name;
    CloseBy by;
    bool f6First; // the control: the unit switched off by F6 before the close
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class OfflineKeyedClose : public OfflineKeyed, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(OfflineKeyedClose, TheUnitKeyedHearsTxOffBeforeTheWindowGoes)
{
    const CloseCase& c = GetParam();
    formOffLine* opened = OpenAndRead();
    ASSERT_NE(opened, nullptr);
    formOffLine& w = *opened;
    ASSERT_TRUE(KeyedByF5(w));
    EXPECT_EQ(XcvrStatus(w), "Tx'ing");
    if (c.f6First) {
        PressKey(w, Qt::Key_F6);
        ASSERT_TRUE(Pump([&] { return !sim.Keyed() && w.step() == formOffLine::StepIdle; }));
    }
    const std::size_t txOffs = Count(sim, "TXOFF");

    switch (c.by) {
    case CloseBy::CloseButton:
        ASSERT_TRUE(PressAccessKey(w, Qt::Key_C)); // Alt+C: "&Close"
        break;
    case CloseBy::CloseBox:
        w.SubWindow()->close();
        break;
    case CloseBy::Exit: {
        // File > Exit, looked at before the unit's answer can have come in.
        QAction* exit = main->MenuItem("menuFileExit");
        ASSERT_NE(exit, nullptr);
        exit->trigger();
        break;
    }
    }
    if (c.f6First) {
        EXPECT_FALSE(w.loaded);
    } else {
        // The window waits for the unit's answer, and goes once it has come.
        EXPECT_TRUE(w.loaded);
        EXPECT_TRUE(main->isVisible());
        ASSERT_TRUE(Pump([&] { return !w.loaded; }));
        EXPECT_EQ(sim.Commands().back(), "TXOFF");
    }
    EXPECT_EQ(Count(sim, "TXOFF"), txOffs + (c.f6First ? 0u : 1u));
    EXPECT_FALSE(sim.Keyed());
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    if (c.by == CloseBy::Exit) {
        // The quit followed the window's close.
        EXPECT_TRUE(Pump([&] { return !main->isVisible(); }));
        return;
    }

    // Opened again: receive shown, the unit not transmitting, nothing keyed.
    const std::size_t seen = sim.Commands().size();
    opened = OpenAndRead();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(XcvrStatus(w), "Rx'ing");
    EXPECT_FALSE(sim.Keyed());
    for (std::size_t i = seen; i < sim.Commands().size(); ++i)
        EXPECT_NE(sim.Commands()[i].rfind("TX", 0), 0u) << sim.Commands()[i];
}

const CloseCase kCloseCases[] = {
    {"CloseButton", CloseBy::CloseButton, false},
    {"CloseBox", CloseBy::CloseBox, false},
    {"Exit", CloseBy::Exit, false},
    {"F6ThenCloseButton", CloseBy::CloseButton, true},
};

INSTANTIATE_TEST_SUITE_P(Closes, OfflineKeyedClose, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The unit keyed (A) is pulled and the window closed: nothing is sent, the link remembers A.
// With B between (another serial number, powered up on the cable: its restart frame comes
// before any read of it, and the window reads it), B hears no switch-off and the mark stays.
// A back: the link's read finds it and switches it off.
class OfflineKeyedPulled : public OfflineKeyed, public ::testing::WithParamInterface<bool> {};

TEST_P(OfflineKeyedPulled, TheUnitKeyedIsSwitchedOffAtItsReturn)
{
    const bool otherBetween = GetParam();
    SimModem unitB(pty);
    {
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 10, 2.10);
        unitB.SetListening(false);
        SimModemImage::Load(unitB, image);
        unitB.SetSerialLetters("BCE");
    }
    formOffLine* opened = OpenAndRead();
    ASSERT_NE(opened, nullptr);
    formOffLine& w = *opened;
    ASSERT_TRUE(KeyedByF5(w));
    const std::size_t heardByA = sim.Commands().size();

    if (otherBetween) {
        ASSERT_TRUE(Move(sim, unitB));
        unitB.SendRestart();
        ASSERT_TRUE(RunParameterRead()); // the restart frame makes the window read B
        ASSERT_TRUE(Pump([&] { return w.step() == formOffLine::StepIdle && w.unitParms.Identity.serialNumber == 565; }));
    } else {
        sim.SetSilent(true); // pulled: nothing reaches A
        ASSERT_TRUE(SetSimDsr(false));
        ASSERT_TRUE(Pump([&] { return w.step() == formOffLine::StepModemGone; }));
    }
    EXPECT_EQ(XcvrStatus(w), "Rx'ing");
    ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft()[0].unit.Serial(), 564u);

    const std::size_t heardByB = unitB.Commands().size();
    ASSERT_TRUE(PressAccessKey(w, Qt::Key_C)); // Alt+C: "&Close"
    EXPECT_FALSE(w.loaded);
    EXPECT_EQ(sim.Commands().size(), heardByA);
    EXPECT_EQ(unitB.Commands().size(), heardByB);
    for (const std::string& command : unitB.Commands())
        EXPECT_NE(command.rfind("TX", 0), 0u) << command;
    EXPECT_TRUE(sim.Keyed());
    ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);

    // A back, with no window open: the link's watch reads it and switches it off.
    sim.SetSilent(false);
    if (otherBetween) {
        ASSERT_TRUE(Move(unitB, sim));
    } else {
        ASSERT_TRUE(SetSimDsr(true));
    }
    ASSERT_TRUE(RunParameterRead());
    EXPECT_TRUE(Pump([&] { return ComGen::PrimaryComm().KeyedUnitsLeft().empty() && !sim.Keyed(); }));
    const std::vector<std::string> heard = CommandsFrom(heardByA);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 1);
    for (const std::string& command : heard)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

INSTANTIATE_TEST_SUITE_P(Returns, OfflineKeyedPulled, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OtherUnitWithItsRestartBetween" : "SameUnitBack");
                         });

} // namespace
