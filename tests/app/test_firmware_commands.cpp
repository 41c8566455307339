// The firmware commands as the operator chooses them from the real main window's menus while a
// job runs, with the real parameter windows and the simulated modem and its bootloader on a
// pseudo-terminal. A message box runs the event loop while it is open, as a modal box does.
#include "app/appstate.h"
#include "app/mdimain.h"
#include "firmware/ui/formprogflash.h"
#include "firmware/ui/progflashcommands.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "link/linkhold.h"
#include "main_window_fixture.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/keyedunitsatquit.h"

#include "../firmware/fwtest.h"
#include "sim_bootloader.h"
#include "sim_modem_image.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class FirmwareCommands : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(false));
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 10, 2.10);
        LoadSim(image);
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 16));
        sim.SetSplitReply("DECK00NOVPARD", 3); // longer than one frame holds
        const QString code = dir.filePath("zoruvurm.bin");
        ASSERT_TRUE(fwtest::WriteFile(code, fwtest::FirmwareBytes(32768, 1, 2000, "Zoruvur-MX")));
        AppState::CodeFileName = code.toStdString();
        // A modal box: events go on while it is open.
        boxes.SetWhileOpen([](const ScriptedResponder::Box&) {
            for (int i = 0; i < 20; ++i)
                QApplication::processEvents();
        });
        // The read's time-outs come from the test.
        QObject::disconnect(Reader().timerResponse, &QTimer::timeout, nullptr, nullptr);
    }
    void TearDown() override
    {
        boxes.SetWhileOpen(nullptr);
        StopMainWindow();
    }

    static formParmsGetCurrent& Reader() { return GlobalWindow<formParmsGetCurrent>(); }
    static formProgFlash& Flash() { return ProgFlashCommands::ProgFlashWindow(); }

    // "Program Firmware", then OK in the window it opens; the read under way is its own. The
    // job asks for its read after the present event, and the read starts on its own timer: an
    // earlier job's read may still run until then, so the wait is for a read loaded since.
    void ProgramFirmwareOk()
    {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuProgramFirmware"));
        ASSERT_TRUE(Flash().loaded);
        ASSERT_EQ(Flash().jobState(), FlashJobState::Idle);
        const std::uint64_t earlierRead = Reader().LoadSerial();
        QTest::mouseClick(Flash().buttonOK, Qt::LeftButton);
        ASSERT_TRUE(Pump([earlierRead] {
            return Reader().loaded && Reader().LoadSerial() != earlierRead && Reader().state() != 0;
        })) << "the read did not start";
    }

    // A tick of the read's response timer, delivered as the timer's own event is: the work of
    // the read's window, which the job's hold of the line admits.
    static void ReadTimerTick()
    {
        const ComGen::ActingAs tick(ComGen::Actor::OwnWorkOf(ComGen::SubscriberOf(Reader())));
        Reader().timerResponse_Timer();
    }

};

// A command chosen again while the read of an earlier job runs ends that job; the read that
// job asked for tells nobody, and the new job gets the read it asked for.
TEST_F(FirmwareCommands, CommandRepeatedDuringAFailingReadStartsTheNewJobCleanly)
{
    sim.SetSilent(true);
    ASSERT_NO_FATAL_FAILURE(ProgramFirmwareOk());
    ASSERT_NO_FATAL_FAILURE(ProgramFirmwareOk());
    boxes.Answer(Platform::MsgResult::No); // "continue Flash Programming?", wherever it comes
    // The second job's read fails part of the way ...
    for (int tick = 0; tick < 5 && Reader().loaded; ++tick) {
        ReadTimerTick();
        QApplication::processEvents();
    }
    ASSERT_TRUE(Reader().loaded);
    // The job's own read goes on under the job's hold of the line: nothing of it is refused.
    EXPECT_EQ(boxes.CountBoxesContaining("is under way"), 0u);
    // ... when the operator chooses the command once more; this time the modem answers.
    sim.SetSilent(false);
    ASSERT_NO_FATAL_FAILURE(ProgramFirmwareOk());
    ASSERT_TRUE(Pump([] { return !Reader().loaded; }, 15000)) << [&] {
        std::string t = "reader state " + std::to_string(Reader().state()) + " flash " +
                        std::to_string(static_cast<int>(Flash().jobState())) + " cmds:";
        for (const auto& c : sim.Commands()) t += "[" + c + "]";
        for (const auto& b : boxes.Boxes()) t += " BOX " + b.text;
        return t;
    }();
    ASSERT_TRUE(Pump([] { return Flash().jobState() == FlashJobState::DefaultsJob; }, 5000))
        << "state " << static_cast<int>(Flash().jobState());

    EXPECT_EQ(boxes.CountBoxesContaining("could NOT be read"), 0u);
    EXPECT_EQ(UserParms.Identity.modelCode, 2);
    EXPECT_NE(AppState::DataFileName.find("prgflash.dat"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Closes, quits and commands at chosen moments of whole jobs
// ---------------------------------------------------------------------------------------

using Platform::MsgResult;

enum class Job { Load, Erase, BootVersion };
enum class Moment {
    MidLoad,            // about half of the image's sector frames acknowledged
    LoadEnding,         // the last sector frames on their way
    BeforeEraseCommand, // the erase waits for its command: "EnVR" not sent
    AfterEraseCommand,  // "EnVR" sent, the bootloader's answer not come yet
    EraseEnding,        // the erase's final message open
    BeforeBanner,       // "BOOT-ME!" sent, the bootloader's banner not come yet
    RunBehind,          // the banner came while another window was in front: "R" went out all the same
    AwaitingRestart,    // "R" sent, the modem's restart frame not come yet
    RestartMissed,      // the version read's restart never came (no request: its end)
};
enum class Request { CloseBox, Quit, EraseAgain, None };

struct MomentCase {
    const char* name;
    Job job;
    Moment moment;
    Request request;
    std::optional<MsgResult> stopAnswer; // the answer to the stop question, where it is asked
    bool holdQuestion;                   // the stop question stays open while the job runs on
    std::vector<std::string> shown;      // each box's text, in order
    bool erased;                         // an erase job: the modem's parameters were erased
    bool restartFrame;                   // the modem's application announces its start
};

void PrintTo(const MomentCase& moment, std::ostream* out)
{
    *out << moment.name;
}

const char* const kStop = "The Flash is being Programmed.\r\nDo you want to stop Programming the Flash?";
const char* const kFlashComplete = "Flash Programming Complete.";
const char* const kEraseComplete = "Erasing Parameters Complete.";
const char* const kNoRestart =
    "Modem did NOT Respond with Restart.\r\nMake sure Serial Cable is Connected to Correct Port.";
const char* const kRestoreOffer =
    "The Flash was Programmed.\r\nThe Modem's Parameters are at their Factory Defaults.\r\n"
    "Do you want to Program the saved Parameters back into the Modem now?";
// Told at the program's quit while the job holds the line.
const std::string kQuitWaits = std::string("Program Flash") + KeyedUnitsAtQuit::WaitsForLineJobTail;

// The modem's application (the simulated modem) and its bootloader share the line: whichever
// runs hears it. The modem holds the lab unit's values and answers every parameter window.
class FirmwareJobMoments : public MainWindowFixture, public ::testing::WithParamInterface<MomentCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true)); // the Engineer menu holds Erase Parameters
        factory = DefaultImage();
        const ModemParmImage unit = SimModemImage::LabUnit();
        SimModemImage::Load(sim, unit);
        SimModemImage::LoadFactoryState(sim, factory);
        sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                             "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
        for (int device = 0; device <= 2; ++device)
            before[device] = sim.DeviceList(device);
        // An image of more than a hundred sectors.
        firmware = fwtest::FirmwareBytes(32768, 1, kCodeLength, "Zoruvur-MX");
        const QString code = dir.filePath("zoruvurm.bin");
        ASSERT_TRUE(fwtest::WriteFile(code, firmware));
        AppState::CodeFileName = code.toStdString();
        boot.emplace(pty);
        lineFollowsModem.setInterval(1);
        QObject::connect(&lineFollowsModem, &QTimer::timeout, [this] { FollowModem(); });
        lineFollowsModem.start();
        FollowModem();
        boxes.SetWhileOpen([this](const ScriptedResponder::Box& box) { WhileOpen(box); });
    }
    void TearDown() override
    {
        boxes.SetWhileOpen(nullptr);
        lineFollowsModem.stop();
        if (boot)
            boot->SetWriteGate(nullptr);
        StopMainWindow();
        boot.reset();
    }

    static formProgFlash& Flash() { return ProgFlashCommands::ProgFlashWindow(); }
    FlashJobState State() const { return Flash().jobState(); }
    SimBootloaderCore& Core() { return boot->Core(); }

    // The bootloader hears the line from power-on until "R"; the modem's application otherwise.
    void FollowModem()
    {
        const auto mode = Core().CurrentMode();
        const bool bootloader =
            mode == SimBootloaderCore::Mode::BootWindow || mode == SimBootloaderCore::Mode::Command;
        boot->SetListening(bootloader);
        sim.SetListening(!bootloader);
    }

    // A box that runs the event loop while it is open; the stop question, when the case holds
    // it, stays open until the program closes it.
    void WhileOpen(const ScriptedResponder::Box& box)
    {
        const std::size_t index = boxes.Boxes().size() - 1;
        if (box.text == kStop)
            holdFrames = false; // the load goes on under the question
        if (box.text == kStop && GetParam().holdQuestion) {
            EXPECT_TRUE(Pump([&] { return boxes.Boxes()[index].closed; }, 60000))
                << "the question outlived the job; state " << static_cast<int>(State());
            return;
        }
        if (box.text == kEraseComplete && GetParam().moment == Moment::EraseEnding && !requestMade) {
            // Chosen while the erase's final message is on its way.
            MakeRequest();
        }
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }

    // The operator's request of the case, as the operator makes it.
    void MakeRequest()
    {
        requestMade = true;
        switch (GetParam().request) {
        case Request::CloseBox:
            ClickCloseBox();
            break;
        case Request::Quit:
            main->close(); // Alt+F4 on the main window
            break;
        case Request::EraseAgain:
            Trigger("menuEngEraseParameters");
            break;
        case Request::None:
            break;
        }
    }

    // A click on the programming window's close box, in its title bar.
    void ClickCloseBox()
    {
        QMdiSubWindow* sub = Flash().SubWindow();
        ASSERT_NE(sub, nullptr);
        QStyleOptionTitleBar option;
        option.initFrom(sub);
        option.subControls = QStyle::SC_All;
        option.titleBarFlags = sub->windowFlags();
        option.titleBarState = static_cast<int>(sub->windowState());
        option.text = sub->windowTitle();
        option.rect = QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub));
        const QPoint button =
            sub->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, sub).center();
        // The pointer comes to rest on the button, then presses and releases it.
        const QPointF at(button);
        const QPointF global(sub->mapToGlobal(button));
        QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(sub, &move);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(sub, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(sub, &release);
    }

    // Chooses the job's command and OK; the response timer's ticks come from the test.
    void StartJob(const char* item)
    {
        ASSERT_NO_FATAL_FAILURE(Trigger(item));
        ASSERT_TRUE(Flash().loaded);
        QObject::disconnect(Flash().timerResponse, &QTimer::timeout, nullptr, nullptr);
        QTest::mouseClick(Flash().buttonOK, Qt::LeftButton);
        ASSERT_TRUE(Pump([&] { return State() == FlashJobState::WaitPowerOff; }, 30000))
            << "state " << static_cast<int>(State());
    }

    // The operator switches the modem off and on when asked.
    void PowerCycle()
    {
        boot->SetPower(false);
        ASSERT_TRUE(Pump([&] { return State() == FlashJobState::WaitPowerOn; }));
        boot->SetPower(true);
        ASSERT_TRUE(Pump([&] { return State() == FlashJobState::BootRequest; }));
    }

    // The power cycle, then the banner and statistics.
    void PowerCycleToStatistics(FlashJobState after)
    {
        ASSERT_NO_FATAL_FAILURE(PowerCycle());
        Flash().timerResponse_Timer(); // "BOOT-ME!"
        ASSERT_TRUE(Pump([&] { return State() == FlashJobState::StatsRequest; }));
        Flash().timerResponse_Timer(); // "I"
        ASSERT_TRUE(Pump([&] { return State() == after; }));
    }

    // The program has left or the main window is still there, whatever the case asked.
    bool MainWindowClosed() const { return !main->isVisible(); }

    void ExpectModemAsBefore()
    {
        for (int device = 0; device <= 2; ++device)
            EXPECT_EQ(sim.DeviceList(device), before[device]) << "device " << device;
        EXPECT_EQ(sim.Comment(), "Lab unit 3");
    }

    bool BankHoldsImage()
    {
        const auto& flash = Core().Flash();
        const std::size_t base = 32768 + 3072;
        return Core().BankCrcValid(1) &&
               std::equal(firmware.begin() + 3072 + 4, firmware.begin() + 3072 + 4 + kCodeLength,
                          flash.begin() + static_cast<std::ptrdiff_t>(base + 4));
    }

    static constexpr std::uint16_t kCodeLength = 20000;
    ModemParmImage factory;
    std::vector<std::pair<int, int>> before[3];
    fwtest::ByteBuffer firmware;
    std::optional<SimBootloader> boot;
    QTimer lineFollowsModem;
    bool requestMade = false;
    // The answer to the frame numbered heldFrame waits while holdFrames is set: the load is
    // under way when the request comes.
    bool holdFrames = false;
    int heldFrame = 0;
};

TEST_P(FirmwareJobMoments, RequestIsCarriedOutWithoutLosingTheJobOrTheModem)
{
    const MomentCase& c = GetParam();
    if (c.stopAnswer)
        boxes.Answer(*c.stopAnswer);
    Core().SetRestartFrame(c.restartFrame);
    bool holdEraseReply = false;
    if (c.job == Job::BootVersion) {
        // The bootloader's answers wait while holdBanner is set, and its application's restart
        // frame while holdRestart is.
        bool holdBanner = true;
        bool holdRestart = c.moment == Moment::AwaitingRestart || c.moment == Moment::RunBehind;
        boot->SetWriteGate([&](std::size_t) { return !holdBanner && (!holdRestart || Core().RunCommands() == 0); });
        ASSERT_NO_FATAL_FAILURE(StartJob("menuProgramReadBootCodeVer"));
        ASSERT_NO_FATAL_FAILURE(PowerCycle());
        Flash().timerResponse_Timer(); // "BOOT-ME!"
        ASSERT_EQ(State(), FlashJobState::AwaitBanner);
        ASSERT_TRUE(Pump([&] { return Core().BootRequests() == 1; }));
        switch (c.moment) {
        case Moment::BeforeBanner:
            MakeRequest();
            holdBanner = false;
            break;
        case Moment::RunBehind:
            // The operator brings a window forward that works over no link: the job holds the
            // line and goes on behind it.
            ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsDbmConv"));
            ASSERT_FALSE(Flash().IsActiveChild());
            holdBanner = false;
            ASSERT_TRUE(Pump([&] { return State() == FlashJobState::AwaitRestart && Core().RunCommands() == 1; }));
            ASSERT_FALSE(Flash().IsActiveChild());
            MakeRequest();
            holdRestart = false;
            break;
        default:
            holdBanner = false;
            ASSERT_TRUE(Pump([&] { return State() == FlashJobState::AwaitRestart && Core().RunCommands() == 1; }));
            MakeRequest();
            holdRestart = false;
            break;
        }
        // A restart that does not come: the response timer's fourteen ticks.
        ASSERT_TRUE(Pump([&] {
            if (Flash().loaded && State() == FlashJobState::AwaitRestart && !c.restartFrame)
                Flash().timerResponse_Timer();
            return !Flash().loaded || State() != FlashJobState::AwaitRestart;
        }, 60000)) << "state " << static_cast<int>(State());
        boot->SetWriteGate(nullptr);
    } else if (c.job == Job::Load && c.moment == Moment::AwaitingRestart) {
        // The load ends whole and "R" goes out; the modem's restart frame waits.
        bool holdRestart = true;
        boot->SetWriteGate([&](std::size_t) { return !holdRestart || Core().RunCommands() == 0; });
        ASSERT_NO_FATAL_FAILURE(StartJob("menuProgramFirmware"));
        ASSERT_NO_FATAL_FAILURE(PowerCycleToStatistics(FlashJobState::Formatting));
        Flash().timerResponse_Timer(); // the sectors cut, the first frame out
        ASSERT_TRUE(Pump([&] { return State() == FlashJobState::AwaitRestart && Core().RunCommands() == 1; }, 60000))
            << "state " << static_cast<int>(State());
        MakeRequest();
        // The close waits for the restart, and says so; nothing is asked of the operator
        // while the modem is on its way into its application. The quit only says that it
        // waits for the job.
        EXPECT_TRUE(Flash().loaded);
        EXPECT_EQ(State(), FlashJobState::AwaitRestart);
        if (c.request == Request::Quit) {
            EXPECT_EQ(Flash().ProgramText().find("Closing"), std::string::npos) << Flash().ProgramText();
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.LastBox().text, kQuitWaits);
        } else {
            EXPECT_NE(Flash().ProgramText().find("Closing when the Modem has restarted."), std::string::npos)
                << Flash().ProgramText();
            EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
        }
        // Its ticks count whichever window is in front; the restart ends the wait.
        Flash().timerResponse_Timer();
        EXPECT_TRUE(Flash().loaded);
        holdRestart = false;
        ASSERT_TRUE(Pump([&] { return State() != FlashJobState::AwaitRestart || !Flash().loaded; }, 15000));
        boot->SetWriteGate(nullptr);
    } else if (c.job == Job::Load) {
        ASSERT_NO_FATAL_FAILURE(StartJob("menuProgramFirmware"));
        ASSERT_NO_FATAL_FAILURE(PowerCycleToStatistics(FlashJobState::Formatting));
        Flash().timerResponse_Timer(); // the sectors cut, the first frame out
        ASSERT_EQ(State(), FlashJobState::WritingSectors);
        const int frames = Flash().Vars().sectorsToWrite;
        heldFrame = c.moment == Moment::MidLoad ? frames / 2 : frames - 1;
        holdFrames = true;
        boot->SetWriteGate([&](std::size_t) { return !holdFrames || Core().GoodFrames() < heldFrame; });
        ASSERT_TRUE(Pump([&] { return Core().GoodFrames() >= heldFrame; }, 60000));
        ASSERT_EQ(State(), FlashJobState::WritingSectors);
        MakeRequest();
        holdFrames = false;
    } else {
        boot->SetWriteGate([&](std::size_t) { return !holdEraseReply; });
        ASSERT_NO_FATAL_FAILURE(StartJob("menuEngEraseParameters"));
        ASSERT_NO_FATAL_FAILURE(PowerCycleToStatistics(FlashJobState::ErasePending));
        if (c.moment == Moment::BeforeEraseCommand) {
            MakeRequest();
        } else {
            holdEraseReply = c.moment == Moment::AfterEraseCommand;
            Flash().timerResponse_Timer(); // "EnVR"
            ASSERT_EQ(State(), FlashJobState::AwaitEraseReply);
            if (c.moment == Moment::AfterEraseCommand) {
                ASSERT_TRUE(Pump([&] { return Core().ParametersErased(); }));
                MakeRequest();
                holdEraseReply = false;
            }
        }
    }
    // The job, and what was asked, to their ends.
    const bool quits = c.request == Request::Quit;
    const bool newJob = c.request == Request::EraseAgain;
    const bool stays = c.request == Request::None;
    ASSERT_TRUE(Pump([&] {
        if (quits) {
            // The job goes on to its end: an erase the quit found waiting for its command sends
            // it at the job's next tick.
            if (Flash().loaded && State() == FlashJobState::ErasePending)
                Flash().timerResponse_Timer();
            return MainWindowClosed();
        }
        if (stays)
            return State() == FlashJobState::Idle;
        return newJob ? Flash().loaded && State() == FlashJobState::Idle && requestMade && Core().RunCommands() > 0
                      : !Flash().loaded;
    }, 60000)) << "state " << static_cast<int>(State());
    ASSERT_TRUE(Pump([&] { return Core().CurrentMode() != SimBootloaderCore::Mode::Command; }))
        << "the modem was left in its bootloader";
    Pump([] { return false; }, 50);

    std::vector<std::string> shown;
    for (const auto& box : boxes.Boxes())
        shown.push_back(box.text);
    EXPECT_EQ(shown, c.shown);
    for (const auto& box : boxes.Boxes()) {
        // The question the job outlived was closed; no box stood beneath another.
        EXPECT_EQ(box.closed, c.holdQuestion && box.text == kStop) << box.text;
        EXPECT_EQ(box.openBeneath, 0u) << box.text;
    }
    EXPECT_EQ(MainWindowClosed(), quits);
    EXPECT_EQ(Core().RunCommands(), 1);
    if (c.job == Job::Load) {
        EXPECT_TRUE(BankHoldsImage());
        ExpectModemAsBefore();
    } else {
        EXPECT_EQ(Core().ParametersErased(), c.erased);
        if (newJob) {
            EXPECT_TRUE(Flash().progEraseParms);
            EXPECT_TRUE(Flash().buttonOK->isEnabled());
        }
    }
    if (stays) {
        // The version read has ended, whatever became of the restart: the window shows the
        // version, OK runs it again, and it holds the line no more.
        ASSERT_TRUE(Flash().loaded);
        EXPECT_TRUE(Flash().buttonOK->isEnabled());
        EXPECT_EQ(Flash().ProgramText(), "Bootloader V2.10.05 Jun 12 2003");
        EXPECT_EQ(Flash().LinkJob(), "");
        EXPECT_EQ(Flash().ExclusiveLinkJob(), "");
    }
    if (quits)
        return;
    // The modem runs its application again: the next read through the menus reads it.
    UserParms = ModemParmImage{};
    const std::size_t shownBefore = boxes.Boxes().size();
    ASSERT_NO_FATAL_FAILURE(Trigger("menuEditReadParms"));
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(dialog.loaded);
    QTest::mouseClick(dialog.buttonOK, Qt::LeftButton);
    ASSERT_TRUE(Pump([&] { return !dialog.loaded || dialog.state() == formParmsRdWr::StateIdle; }, 30000));
    EXPECT_EQ(boxes.Boxes().size(), shownBefore) << boxes.LastBox().text;
    EXPECT_EQ(UserParms.Identity.comment, "Lab unit 3");
}

INSTANTIATE_TEST_SUITE_P(
    Moments, FirmwareJobMoments,
    ::testing::Values(
        MomentCase{"CloseBoxQuestionOutlivedThenYes", Job::Load, Moment::MidLoad, Request::CloseBox,
                   MsgResult::Yes, true, {kStop, kFlashComplete}, false, true},
        MomentCase{"CloseBoxQuestionOutlivedThenNo", Job::Load, Moment::MidLoad, Request::CloseBox,
                   MsgResult::No, true, {kStop, kFlashComplete}, false, true},
        // The program's quit stops nothing of the job: the operator is told that the program
        // ends once the job has ended, and it ends then.
        MomentCase{"QuitAsTheLoadEnds", Job::Load, Moment::LoadEnding, Request::Quit, std::nullopt, false,
                   {kQuitWaits, kFlashComplete}, false, true},
        MomentCase{"QuitDuringTheLoad", Job::Load, Moment::MidLoad, Request::Quit, std::nullopt, false,
                   {kQuitWaits, kFlashComplete}, false, true},
        // Closed while the modem restarts after the load: the close waits for the restart, then
        // the restore is offered (its default programs the kept values back) and the job ends.
        MomentCase{"CloseBoxAsTheLoadedModemRestarts", Job::Load, Moment::AwaitingRestart, Request::CloseBox,
                   std::nullopt, false, {kRestoreOffer, kFlashComplete}, false, true},
        MomentCase{"QuitAsTheLoadedModemRestarts", Job::Load, Moment::AwaitingRestart, Request::Quit,
                   std::nullopt, false, {kQuitWaits, kFlashComplete}, false, true},
        MomentCase{"CloseBoxBeforeTheEraseCommand", Job::Erase, Moment::BeforeEraseCommand, Request::CloseBox,
                   std::nullopt, false, {}, false, true},
        MomentCase{"QuitBeforeTheEraseCommand", Job::Erase, Moment::BeforeEraseCommand, Request::Quit,
                   std::nullopt, false, {kQuitWaits, kEraseComplete}, true, true},
        MomentCase{"EraseAgainBeforeTheEraseCommand", Job::Erase, Moment::BeforeEraseCommand,
                   Request::EraseAgain, std::nullopt, false, {}, false, true},
        MomentCase{"CloseBoxAfterTheEraseCommand", Job::Erase, Moment::AfterEraseCommand, Request::CloseBox,
                   std::nullopt, false, {kEraseComplete}, true, true},
        MomentCase{"QuitAfterTheEraseCommand", Job::Erase, Moment::AfterEraseCommand, Request::Quit,
                   std::nullopt, false, {kQuitWaits, kEraseComplete}, true, true},
        MomentCase{"EraseAgainAfterTheEraseCommand", Job::Erase, Moment::AfterEraseCommand,
                   Request::EraseAgain, std::nullopt, false, {kEraseComplete}, true, true},
        MomentCase{"EraseAgainAsTheEraseEnds", Job::Erase, Moment::EraseEnding, Request::EraseAgain,
                   std::nullopt, false, {kEraseComplete}, true, true},
        // The version read: its run command goes out whenever the job ends with the modem in
        // its bootloader (with another window in front too), and a close after the banner waits
        // for the modem's restart.
        MomentCase{"CloseBoxBeforeTheBanner", Job::BootVersion, Moment::BeforeBanner, Request::CloseBox,
                   std::nullopt, false, {}, false, true},
        MomentCase{"CloseBoxAfterTheRunCommandBehindAnotherWindow", Job::BootVersion, Moment::RunBehind, Request::CloseBox,
                   std::nullopt, false, {}, false, true},
        MomentCase{"QuitAfterTheRunCommandBehindAnotherWindow", Job::BootVersion, Moment::RunBehind, Request::Quit,
                   std::nullopt, false, {kQuitWaits}, false, true},
        MomentCase{"EraseAfterTheRunCommandBehindAnotherWindow", Job::BootVersion, Moment::RunBehind, Request::EraseAgain,
                   std::nullopt, false, {}, false, true},
        MomentCase{"QuitAfterTheRunCommandBehindAnotherWindowNoRestart", Job::BootVersion, Moment::RunBehind, Request::Quit,
                   std::nullopt, false, {kQuitWaits, kNoRestart}, false, false},
        MomentCase{"EraseAfterTheRunCommandBehindAnotherWindowNoRestart", Job::BootVersion, Moment::RunBehind,
                   Request::EraseAgain, std::nullopt, false, {kNoRestart}, false, false},
        MomentCase{"CloseBoxAwaitingTheRestart", Job::BootVersion, Moment::AwaitingRestart, Request::CloseBox,
                   std::nullopt, false, {}, false, true},
        MomentCase{"CloseBoxAwaitingTheRestartNoRestart", Job::BootVersion, Moment::AwaitingRestart,
                   Request::CloseBox, std::nullopt, false, {kNoRestart}, false, false},
        MomentCase{"VersionReadWhoseRestartWasMissed", Job::BootVersion, Moment::RestartMissed, Request::None,
                   std::nullopt, false, {kNoRestart}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
