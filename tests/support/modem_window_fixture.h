// What the window tests on a real link share: a temporary folder with the settings file that
// names a pseudo-terminal as port 1, the simulated modem at the pseudo-terminal's far end, the
// Primary link's polling timer, an MDI area hosting the windows and scripted message boxes.
// Each suite calls the pieces it needs from its own SetUp and TearDown, in its own order, and
// adds its own extras (main-window hooks, images, command helpers) in its own fixture.
#pragma once

#include "fake_serial.h"
#include "pty_pair.h"
#include "scripted_responder.h"
#include "sim_modem.h"
#include "sim_modem_image.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "link/classcomm.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "params/deckblocks.h"
#include "params/devicelists.h"
#include "params/factorydefaults.h"
#include "params/modemparmimage.h"
#include "params/radiostartup.h"
#include "platform/serialcontrol.h"
#include "radio/imageradio.h"
#include "radio/radspecs.h"

#include <QMdiArea>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class ModemWindowFixture : public ::testing::Test {
protected:
    // The temporary folder and the settings file in it, naming the pseudo-terminal as port 1.
    // Call through ASSERT_NO_FATAL_FAILURE.
    void PrepareSettings(const char* iniName = "prog.ini")
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(pty.Ok());
        ini = Path(iniName);
        ASSERT_TRUE(pty.PublishAsPort(ini, 1));
    }

    // Point as decimal separator, minus as negative sign, operator (or engineer) mode.
    static void ResetModes(bool engineer = false)
    {
        General::SetLocaleSeparators(".", "-");
        EngineerMode = engineer;
        ProductionMode = false;
    }

    // The radio data from a file in the temporary folder, working with the test radio.
    void LoadTestRadio()
    {
        DidararIVSpecial::InitRadioData(Path("radspecs.cfg"));
        DidararIVSpecial::CopyRadSpecs(TestRadSpecs);
    }

    // The Primary link on the pseudo-terminal, polled by the fixture's 50 ms timer, with DTR
    // raised. A pseudo-terminal reads as a cable to a powered modem (DSR asserted).
    void StartPrimaryLink()
    {
        polling.setInterval(50);
        polling.start();
        classComm& link = ComGen::PrimaryComm();
        link.InitCommCtrl(Platform::CreateRealSerialControl(ini), 0, 1, &polling);
        link.dtrEnabled = true;
    }

    // As StartPrimaryLink, and the port opened in QSP mode at 9600 baud. Call through
    // ASSERT_NO_FATAL_FAILURE.
    void OpenPrimaryLink()
    {
        StartPrimaryLink();
        classComm& link = ComGen::PrimaryComm();
        link.ForceCommPortOpen(TxModeQsp, 9600, 8, 1, "n");
        ASSERT_TRUE(link.comPortOpen);
    }

    // The Primary link on a scripted control whose DSR stays low, opened in QSP mode at
    // 9600 baud: a cable with no powered modem at its end. The control stays the link's;
    // the reference shows what was written to it.
    FakeSerialControl& OpenPrimaryLinkWithoutModem()
    {
        auto control = std::make_unique<FakeSerialControl>();
        FakeSerialControl& port = *control;
        port.SetDsr(false);
        classComm& link = ComGen::PrimaryComm();
        link.InitCommCtrl(std::move(control), 0, 1, &polling);
        link.dtrEnabled = true;
        link.ForceCommPortOpen(TxModeQsp, 9600, 8, 1, "n");
        return port;
    }

    // A shown MDI area of this size that hosts the tool windows.
    void ShowMdiArea(int width, int height)
    {
        area = new QMdiArea;
        area->resize(width, height);
        area->show();
        ToolWindow::SetMdiArea(area);
    }

    // The usual start of a window test: settings file, modes of a field build, the test radio,
    // the Primary link on the simulated modem and a 1200 x 900 MDI area.
    void StartWindowsWithTestRadio()
    {
        ASSERT_NO_FATAL_FAILURE(PrepareSettings());
        ResetModes();
        LoadTestRadio();
        StartPrimaryLink();
        ShowMdiArea(1200, 900);
    }

    // Unloads and destroys every tool window, removes the MDI area and releases the links.
    void CloseWindowsAndLink(ToolWindow::UnloadMode mode = ToolWindow::UnloadMode::Code)
    {
        ToolWindow::UnloadAll(mode);
        ToolWindows::DestroyAll();
        ToolWindow::SetMdiArea(nullptr);
        delete area;
        area = nullptr;
        ComGen::ReleaseCommObjects();
    }

    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

    // Lets bytes in flight arrive (never used to wait for a time-out).
    static bool Pump(const std::function<bool()>& done, int maxMs = 5000)
    {
        return PumpEventsUntil(done, maxMs);
    }

    // The factory defaults for the radio the program works with.
    static ModemParmImage DefaultImage()
    {
        ModemParmImage image;
        image.Tune.RadioType = WorkingRadSpecs.RadioType;
        image.Tune.RadioRange = WorkingRadSpecs.RadioRange;
        DidararIVSpecial::DefaultParmImage(image, true);
        return image;
    }

    // The identity the lab unit on the cable reports: a Zoruvur-MX 2.<minor>, short ID 1.
    static void SetLabUnitIdentity(ModemIdentity& id, std::int16_t minor, double versionNumber)
    {
        SimModemImage::SetLabUnitIdentity(id, minor, versionNumber);
    }

    // The lab unit's station ID and RSSI and power tables of its own.
    static void SetLabUnitTables(ModemParmImage& image) { SimModemImage::SetLabUnitTables(image); }

    static std::vector<std::pair<int, int>> Pairs(const ParmList& list)
    {
        return SimModemImage::Pairs(list);
    }

    // The radio deck reply of an image: header, radio section and `lines` channel lines.
    static std::string DeckReply(const ModemParmImage& image, int lines)
    {
        return SimModemImage::DeckReply(image, lines);
    }

    // Gives the simulated modem the image's three device lists.
    void LoadDeviceLists(const ModemParmImage& image) { SimModemImage::LoadDeviceLists(sim, image); }

    // Gives the simulated modem the image's RSSI and power tables as its deck table.
    void LoadDeckTable(const ModemParmImage& image) { SimModemImage::LoadDeckTable(sim, image); }

    // Gives the simulated modem the image as its device lists, radio deck (one channel) and
    // deck table. Suites whose modem answers otherwise declare their own LoadSim.
    void LoadSim(const ModemParmImage& image) { SimModemImage::Load(sim, image); }

    // Runs the read-current-parameters service that a window started, to its end.
    static bool RunParameterRead()
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        if (!Pump([&service] { return service.loaded; }))
            return false;
        service.timerAutoStart_Timer();
        return Pump([&service] { return !service.loaded; }, 15000);
    }

    // The tests call the timer handlers themselves: the window's timers run but reach no
    // handler, so no time-out ever depends on the wall clock.
    template <class Window>
    static void DetachTimers(Window& window)
    {
        QObject::disconnect(window.timerResponse, &QTimer::timeout, nullptr, nullptr);
        if constexpr (requires { window.timerDiagnostics; }) {
            if (window.timerDiagnostics != nullptr)
                QObject::disconnect(window.timerDiagnostics, &QTimer::timeout, nullptr, nullptr);
        }
    }

    // The read-current-parameters service and the parameter job dialog, which the windows
    // start, resend an unanswered command when their response timer runs out. On a busy
    // machine a reply can take longer than that interval of wall time, and a resend would add
    // a command to what a test counts: their response timers run but reach no handler, and a
    // test that wants a resend ticks the handler itself.
    static void DetachServiceTimers()
    {
        for (QTimer* timer : {GlobalWindow<formParmsGetCurrent>().timerResponse,
                              GlobalWindow<formParmsRdWr>().timerResponse})
            QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
    }

    // Waits until the modem has seen n commands in all.
    bool WaitCommands(std::size_t n) { return Pump([this, n] { return sim.Commands().size() >= n; }); }

    // The commands the modem saw from index `from` on.
    std::vector<std::string> CommandsFrom(std::size_t from) const
    {
        const auto& all = sim.Commands();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }

    // The tune values the simulated modem holds now, as its radio deck reply gives them read
    // over `base`.
    RadioTuneParms TuneHeldOver(const ModemParmImage& base) const
    {
        ModemParmImage held = base;
        std::int16_t linesDone = 0;
        EXPECT_EQ(DidararIVParms::ParseRadioDeckText(linesDone, held, sim.ReplyTo("DECK00NOVPARD"), 0, 40, false), "");
        return held.Tune;
    }

    // The 23 tune values held, each against the one expected.
    static void ExpectTuneValues(const RadioTuneParms& held, const RadioTuneParms& expected)
    {
        EXPECT_EQ(held.FrontAdj, expected.FrontAdj);
        EXPECT_EQ(held.ModAdj, expected.ModAdj);
        EXPECT_EQ(held.PwrAdj, expected.PwrAdj);
        EXPECT_EQ(held.RxMod8, expected.RxMod8);
        EXPECT_EQ(held.RxMod5, expected.RxMod5);
        EXPECT_EQ(held.TxMod8, expected.TxMod8);
        EXPECT_EQ(held.TxMod5, expected.TxMod5);
        EXPECT_EQ(held.RssiCalAdj, expected.RssiCalAdj);
        EXPECT_EQ(held.PwrCalAdj, expected.PwrCalAdj);
    }

    // The unit keyed (this fixture's modem, which had heard `heardByKeyed` commands when it
    // went) comes back in place of `other` (`moveBack`) with no window open: the read for no
    // window finds it and switches it off, and nothing sets it up or keys it; `other` hears
    // nothing more, and no box is shown. With `unserialled` the serial numbers cannot tell it:
    // the read asks once whether it is the unit left keyed, and the operator says Yes.
    void ExpectSwitchedOffAtItsReturn(const SimModem& other, std::size_t heardByKeyed,
                                      const std::function<bool()>& moveBack, bool unserialled = false)
    {
        const std::size_t heardByOther = other.Commands().size();
        const std::size_t boxesBefore = boxes.Boxes().size();
        if (unserialled)
            boxes.Answer(Platform::MsgResult::Yes);
        ASSERT_TRUE(moveBack());
        ASSERT_TRUE(RunParameterRead());
        ASSERT_TRUE(Pump([&] { return !sim.Keyed(); }));
        const std::vector<std::string> heard = CommandsFrom(heardByKeyed);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.front(), ""); // read first
        EXPECT_EQ(heard.back(), "TXOFF");
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 1);
        for (const std::string& command : heard) {
            for (const char* head : {"TXON", "ONTP", "DEV00SET", "TJDECK", "DECK00SET", "XSTATIONRESET"})
                EXPECT_NE(command.rfind(head, 0), 0u) << command;
        }
        EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
        EXPECT_EQ(other.Commands().size(), heardByOther);
        if (!unserialled) {
            EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
            return;
        }
        ASSERT_EQ(boxes.Boxes().size(), boxesBefore + 1) << boxes.LastBox().text;
        EXPECT_EQ(boxes.LastBox().text.rfind(formParmsGetCurrent::KeyedUnitQuestion, 0), 0u) << boxes.LastBox().text;
        EXPECT_EQ(boxes.LastBox().defaultButton, 2);
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
    }

    // A command with its hex block cut after the block's command word.
    static std::string Head(const std::string& command)
    {
        if (command.rfind("TJDECK00SET ", 0) == 0 || command.rfind("DECK00SET ", 0) == 0)
            return command.substr(0, command.find(':') + 1);
        return command;
    }

    // What the link has written so far has reached the listening unit and been taken by it:
    // the events run once, then until nothing waits at the master.
    bool SentHeard()
    {
        Pump([] { return false; }, 50);
        return Pump([this] { return sim.Unread() == 0; });
    }

    std::vector<std::string> HeadsFrom(std::size_t from) const
    {
        std::vector<std::string> heads;
        for (const std::string& c : CommandsFrom(from))
            heads.push_back(Head(c));
        return heads;
    }

    ScriptedResponder boxes; // first: outlives everything that may show a box
    QTemporaryDir dir;
    std::string ini;
    PtyPair pty;
    SimModem sim{pty};
    QTimer polling;
    QMdiArea* area = nullptr;
};
