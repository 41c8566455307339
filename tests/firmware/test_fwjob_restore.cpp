// The modem's parameters around a firmware job: a job that ends after the factory defaults
// and short of a verified restore (Cancel at the power prompt, a silent bootloader, a file that
// does not fit the reported flash) offers the retry, the restore and the save of the kept set;
// and, with the program's own parameter windows against the simulated modem, a whole job
// leaves the modem with every value it had before.
#include "test_fwjob_fixture.h"

#include "foundation/ui/toolwindowhook.h"

#include "foundation/general.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "link/heldunit.h"
#include "paramui/ui/parmwindows.h"
#include "params/factorydefaults.h"
#include "params/radiostartup.h"
#include "radio/radspecs.h"

#include "sim_modem.h"
#include "sim_modem_image.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <limits>
#include <memory>
#include <cstdio>
#include <map>

namespace {

using Platform::MsgResult;

constexpr const char* kRetry = "Do you want to try to Program the Flash Again? (Recommended)?";
constexpr const char* kRestore = "The Modem's Parameters are at their Factory Defaults.\r\n"
                                 "Do you want to Program the saved Parameters back into the Modem now?";
constexpr const char* kSave = "The Programmable Parameters may be lost in the Modem.\r\n"
                              "Do you want to save the Parameters for a later attempt?";

TEST_F(ProgFlashTest, JobEndingAfterTheFactoryDefaultsOffersRetryRestoreAndSave)
{
    struct Case {
        const char* label;
        SimBootloaderCore::Layout layout;
        bool silent;
        bool cancelAtPowerPrompt;
        const char* error; // the failure's message, none for a Cancel
        bool runCommand;   // the bootloader was running: it is sent "R"
    };
    SimBootloaderCore::Layout small; // 32 sectors of 128 bytes: a 4 KiB bank
    small.sectorsPerBank = 32;
    const std::vector<Case> cases = {
        {"Cancel at the power prompt", {}, false, true, nullptr, false},
        {"silent bootloader", {}, true, false, "Modem not responding with Boot Information!", true},
        {"code outside the reported bank", small, false, false,
         "No Data to Send!  \r\nzoruvurm.bin does NOT fit the Modem's Flash!", true},
    };
    TransferParms.Dev2.DataForwardTimer = 7;
    TransferParms.Identity.comment = "Pump 7";
    const ModemParmImage kept = TransferParms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        boxes.Clear();
        mainWindow.parmRequests.clear();
        mainWindow.saveFileAs = 0;
        TransferParms = kept;
        UserParms = ModemParmImage{};
        boot.SetListening(false);
        SimBootloader bootloader(pty, c.layout);
        bootloader.Core().SetSilent(c.silent);

        ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
        Window().buttonOK_Click();
        AnswerRead(true);
        AnswerJob(true); // the factory defaults: from here on the parameters may be lost
        ASSERT_EQ(State(), FlashJobState::WaitPowerOff);
        if (c.error != nullptr)
            boxes.Answer(MsgResult::OK);
        boxes.Answer(MsgResult::Cancel); // no retry
        boxes.Answer(MsgResult::No);     // no restore now
        boxes.Answer(MsgResult::Yes);    // save the parameters
        if (c.cancelAtPowerPrompt) {
            QTest::mouseClick(Window().buttonCancel, Qt::LeftButton);
        } else {
            PowerCycle(&bootloader.Core());
            Window().timerResponse_Timer(); // boot request
            if (c.silent) {
                for (int tick = 0; tick < 4; ++tick)
                    Window().timerResponse_Timer();
            } else {
                ASSERT_TRUE(UntilState(FlashJobState::StatsRequest));
                Window().timerResponse_Timer();
                ASSERT_TRUE(UntilState(FlashJobState::Formatting));
                Window().timerResponse_Timer(); // cutting the image into sectors
            }
        }

        EXPECT_FALSE(Window().loaded);
        std::vector<std::string> offered;
        for (const auto& box : boxes.Boxes())
            offered.push_back(box.text);
        std::vector<std::string> expected;
        if (c.error != nullptr)
            expected.emplace_back(c.error);
        expected.insert(expected.end(), {kRetry, kRestore, kSave});
        EXPECT_EQ(offered, expected);
        // What was kept is what the save writes; the modem is not left in its bootloader.
        EXPECT_EQ(mainWindow.saveFileAs, 1);
        EXPECT_EQ(UserParms, kept);
        ASSERT_EQ(mainWindow.parmRequests.size(), 2u); // the read and the factory defaults only
        if (c.runCommand) {
            EXPECT_TRUE(Until([&] { return bootloader.Core().RunCommands() == 1; }));
        }
        EXPECT_EQ(bootloader.Core().RunCommands(), c.runCommand ? 1 : 0);
        EXPECT_NE(bootloader.Core().CurrentMode(), SimBootloaderCore::Mode::Command);
        EXPECT_TRUE(bootloader.Core().SectorsWritten().empty());
    }
}

// The Primary link is opened on another port and back: the unit on the cable may have changed.
void ReopenOnAnotherPortAndBack(const std::string& ini, PtyPair& otherDevice)
{
    ASSERT_TRUE(otherDevice.PublishAsPort(ini, 2));
    // The link itself finds its device elsewhere and back (no window asks for it: a job's
    // hold of the line does not stand in the way of what happens to the device).
    const ComGen::ActingAs linkOwn(ComGen::Actor::LinkOwn());
    classComm& link = ComGen::PrimaryComm();
    const std::int16_t port = link.portNumber;
    for (const std::int16_t next : {std::int16_t{2}, port}) {
        link.CloseCommPort();
        link.portNumber = next;
        ASSERT_TRUE(link.OpenCommPort(false));
    }
}

// The cable may move to another unit while the kept set waits to be restored: the restore
// job is given the unit the set came from with the line events since its read, so that a unit
// without a serial number is the operator's call at the job's banner. During the job's own
// power cycle the device may go and come back with the modem's power: those events are the
// job's own, and the unit is expected as it is.
TEST_F(ProgFlashTest, RestoreExpectsTheUnitWithTheEventsOutsideThePowerCycle)
{
    ASSERT_EQ(TransferParms.Identity.serialNumber, 0u); // the set the reads answer: no serial number
    const auto restoreJob = [&]() -> const FakeMainWindow::ParmRequest& { return mainWindow.parmRequests.back(); };
    {
        SCOPED_TRACE("moved before the restore question is answered");
        PtyPair otherDevice;
        ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
        Window().buttonOK_Click();
        AnswerRead(true);
        AnswerJob(true); // the factory defaults
        ASSERT_EQ(State(), FlashJobState::WaitPowerOff);
        boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
            if (box.text == kRestore)
                ReopenOnAnotherPortAndBack(ini, otherDevice);
        });
        boxes.Answer(MsgResult::Cancel); // no retry
        boxes.Answer(MsgResult::Yes);    // restore now
        QTest::mouseClick(Window().buttonCancel, Qt::LeftButton);
        boxes.SetWhileOpen({});
        ASSERT_EQ(State(), FlashJobState::RestoreJob);
        ASSERT_EQ(mainWindow.parmRequests.size(), 3u);
        EXPECT_EQ(restoreJob().mode, formProgFlash::JobRestoreParms);
        // Neither serial number can tell, and the device changed since the set was read.
        const LinkEventCounts now = EventCountsOf(ComGen::PrimaryComm());
        EXPECT_EQ(restoreJob().expected.Check(0, now), ExpectedUnit::Verdict::MayBeOther);
        EXPECT_TRUE(restoreJob().expected.EventSince(now));
        // The operator's No (told by the job) ends it with the save offered.
        boxes.Answer(MsgResult::No); // no save
        GlobalWindow<formParmsRdWr>().declined = true;
        AnswerJob(false);
        GlobalWindow<formParmsRdWr>().declined = false;
        EXPECT_FALSE(Window().loaded);
        std::vector<std::string> offered;
        for (const auto& box : boxes.Boxes())
            offered.push_back(box.text);
        EXPECT_EQ(offered, (std::vector<std::string>{kRetry, kRestore,
                                                     std::string("The Flash was NOT Programmed.\r\n") + kSave}));
    }
    {
        SCOPED_TRACE("the device goes and comes back during the power cycle");
        boxes.Clear();
        mainWindow.parmRequests.clear();
        PtyPair otherDevice;
        ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
        Window().buttonOK_Click();
        AnswerRead(true);
        AnswerJob(true);
        ASSERT_EQ(State(), FlashJobState::WaitPowerOff);
        ASSERT_NO_FATAL_FAILURE(ReopenOnAnotherPortAndBack(ini, otherDevice));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        RunBootloaderStage();
        ASSERT_EQ(State(), FlashJobState::DefaultsJob);
        AnswerJob(true);
        EXPECT_EQ(State(), FlashJobState::RestoreJob);
        EXPECT_TRUE(boxes.Boxes().empty());
        ASSERT_EQ(restoreJob().mode, formProgFlash::JobRestoreParms);
        EXPECT_EQ(restoreJob().expected.Check(0, EventCountsOf(ComGen::PrimaryComm())), ExpectedUnit::Verdict::Same);
    }
}

// A close or a Cancel while a parameter job runs in its own window waits for that job: the
// window stays and says so, and the end of the factory defaults brings the end of the job
// instead of the next step (the flash holds the new firmware: no retry is offered).
TEST_F(ProgFlashTest, CloseDuringAParameterJobWaitsForItsEnd)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel" : "close box");
        boxes.Clear();
        mainWindow.parmRequests.clear();
        ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
        Window().buttonOK_Click();
        AnswerRead(true);
        AnswerJob(true);
        RunBootloaderStage();
        ASSERT_EQ(State(), FlashJobState::DefaultsJob);
        if (cancel)
            QTest::mouseClick(Window().buttonCancel, Qt::LeftButton);
        else
            Window().SubWindow()->close();
        EXPECT_TRUE(Window().loaded);
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_NE(Window().ProgramText().find("Closing when the Parameter Job has ended."), std::string::npos)
            << Window().ProgramText();

        boxes.Answer(MsgResult::No); // no restore now
        boxes.Answer(MsgResult::No); // no save
        AnswerJob(true);
        EXPECT_FALSE(Window().loaded);
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_NE(boxes.Boxes()[0].text.find("Do you want to Program the saved Parameters back"),
                  std::string::npos)
            << boxes.Boxes()[0].text;
        EXPECT_EQ(boxes.Boxes()[1].text, kSave);
        // No restore followed the factory defaults.
        EXPECT_EQ(mainWindow.parmRequests.size(), 3u);
    }
}

// A firmware command chosen while a job is under way after the factory defaults ends that job
// as a close does: the retry keeps it running, else the restore and the save are offered
// before the new command starts.
TEST_F(ProgFlashTest, AFirmwareCommandDuringAJobEndsItThroughTheFailureDialogue)
{
    ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
    Window().buttonOK_Click();
    AnswerRead(true);
    AnswerJob(true); // the factory defaults
    ASSERT_EQ(State(), FlashJobState::WaitPowerOff);

    boxes.Answer(MsgResult::OK); // try again
    ProgFlashCommands::Run(ProgFlashCommand::ReadBootCodeVersion);
    EXPECT_TRUE(Window().loaded);
    EXPECT_FALSE(Window().readBootCodeVerOnly);
    EXPECT_EQ(State(), FlashJobState::WaitPowerOff);

    boxes.Answer(MsgResult::Cancel); // no retry
    boxes.Answer(MsgResult::No);     // no restore
    boxes.Answer(MsgResult::Yes);    // save the parameters
    ProgFlashCommands::Run(ProgFlashCommand::ReadBootCodeVersion);
    EXPECT_TRUE(Window().loaded);
    EXPECT_TRUE(Window().readBootCodeVerOnly);
    EXPECT_EQ(State(), FlashJobState::Idle);
    EXPECT_EQ(mainWindow.saveFileAs, 1);
    std::vector<std::string> shown;
    for (const auto& box : boxes.Boxes())
        shown.push_back(box.text);
    EXPECT_EQ(shown, (std::vector<std::string>{kRetry, kRetry, kRestore, kSave}));
}

// The factory defaults after the flashing go unanswered and the operator takes the restore
// instead of a retry: the flash holds the new firmware, so the job ends complete, not with
// the note that the flash was not programmed.
TEST_F(ProgFlashTest, RestoreAfterTheFlashingEndsCompleteWhenTheSecondFactoryDefaultsFail)
{
    ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
    Window().buttonOK_Click();
    AnswerRead(true);
    AnswerJob(true);
    RunBootloaderStage();
    ASSERT_EQ(State(), FlashJobState::DefaultsJob);
    EXPECT_TRUE(BankHolds(1, firmware));

    boxes.Answer(MsgResult::OK);     // the failure
    boxes.Answer(MsgResult::Cancel); // no retry
    boxes.Answer(MsgResult::Yes);    // the restore
    AnswerJob(false);
    ASSERT_EQ(State(), FlashJobState::RestoreJob);
    AnswerJob(true);
    ASSERT_EQ(State(), FlashJobState::VerifyRead);
    AnswerRead(true);

    EXPECT_FALSE(Window().loaded);
    ASSERT_EQ(boxes.Boxes().size(), 4u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Modem not responding to Factory Defaults Command!");
    // The unanswered factory defaults leave the modem's values unknown: the offer says so,
    // after what became of the flash.
    EXPECT_EQ(boxes.Boxes()[2].text, "The Flash was Programmed.\r\n"
                                     "The Programmable Parameters may be lost in the Modem.\r\n"
                                     "Do you want to Program the saved Parameters back into the Modem now?");
    EXPECT_EQ(boxes.LastBox().text, "Flash Programming Complete.");
}

// The modem's application and its bootloader on one line: the simulated modem answers the
// program's own parameter windows, the simulated bootloader takes over from power-on to the
// run command.
class ProgFlashModemTest : public ProgFlashTest {
protected:
    void SetUp() override
    {
        ProgFlashTest::SetUp();
        General::SetLocaleSeparators(".", "-");
        DidararIVSpecial::InitRadioData(dir.filePath("radspecs.cfg").toStdString());
        DidararIVSpecial::CopyRadSpecs(TestRadSpecs);

        factory.Tune.RadioType = WorkingRadSpecs.RadioType;
        factory.Tune.RadioRange = WorkingRadSpecs.RadioRange;
        DidararIVSpecial::DefaultParmImage(factory, true);
        modem.emplace(pty);
        // Parameter and radio table formats this program writes.
        modem->SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                                "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
        ASSERT_NO_FATAL_FAILURE(LoadUnit(LabUnit()));

        // Parameter requests run the program's windows, with the line on the modem.
        onPowerOn = [this] { LineTo(false); };
        mainWindow.answerRead = [this](const FakeMainWindow::ParmRequest& request, MainWindowSeam::ParmsReadDone) {
            LineTo(true);
            MainWindowSeam::StartRequest(request.start, *request.requester, [this, mode = request.mode] {
                ParmWindows::ReadCurrentParameters(mode, &Window(), &Window());
            });
        };
        mainWindow.answerJob = [this](const FakeMainWindow::ParmRequest& request, MainWindowSeam::ParmJobDone) {
            LineTo(true);
            MainWindowSeam::StartRequest(
                request.start, *request.requester,
                [this, mode = request.mode, id = request.zovaShortID, expected = request.expected] {
                    ParmWindows::StartParmJob(mode, true, id, &Window(), &Window(), expected);
                });
        };
        LineTo(true);
    }

    // While `unheard()` holds, a parameter read (job) that the window asks for reaches no
    // modem: the window is told that nothing was read (the job did not complete). Otherwise
    // the request runs as before.
    void ReadsUnheardWhile(std::function<bool()> unheard)
    {
        mainWindow.answerRead = [this, unheard = std::move(unheard), real = mainWindow.answerRead](
                                    const FakeMainWindow::ParmRequest& request, MainWindowSeam::ParmsReadDone done) {
            if (!unheard()) {
                real(request, std::move(done));
                return;
            }
            MainWindowSeam::StartRequest(request.start, *request.requester, [this] { AnswerRead(false); });
        };
    }
    void JobsUnheardWhile(std::function<bool()> unheard)
    {
        mainWindow.answerJob = [this, unheard = std::move(unheard), real = mainWindow.answerJob](
                                   const FakeMainWindow::ParmRequest& request, MainWindowSeam::ParmJobDone done) {
            if (!unheard()) {
                real(request, std::move(done));
                return;
            }
            MainWindowSeam::StartRequest(request.start, *request.requester, [this] { AnswerJob(false); });
        };
    }

    // The lab unit (comment "Lab unit 3", CWID 30,"LAB3", own device settings), with
    // further settings of all three devices that no copy merge carries.
    ModemParmImage LabUnit() const
    {
        ModemParmImage unit = SimModemImage::LabUnit();
        unit.Dev0.CsmaTimerMin = static_cast<std::int16_t>(factory.Dev0.CsmaTimerMin + 3);
        unit.Dev0.ErrorAlertDuration = static_cast<std::int16_t>(factory.Dev0.ErrorAlertDuration + 2);
        unit.Dev1.EchoInput = !factory.Dev1.EchoInput;
        unit.Dev2.DataForwardTimer = static_cast<std::int16_t>(factory.Dev2.DataForwardTimer + 4);
        return unit;
    }

    // The simulated modem holds `unit`, and the factory set for its factory-defaults command.
    void LoadUnit(const ModemParmImage& unit)
    {
        SimModemImage::Load(*modem, unit);
        SimModemImage::LoadFactoryState(*modem, factory);
        auto factoryLists = SimModemImage::DeviceLists(factory);
        for (int device = 0; device <= 2; ++device) {
            before[device] = Values(modem->DeviceList(device));
            ASSERT_NE(before[device], Values(factoryLists[device])) << "device " << device;
        }
        beforeTable = modem->DeckTable();
        ASSERT_NE(factory.Identity.comment, unit.Identity.comment);
        ASSERT_NE(factory.Cwid, unit.Cwid);
    }

    // The programming window for a firmware job, its response timer left to the test (no
    // time-out here depends on the wall clock; the bootloader stage ticks it by hand).
    void OpenFirmwareJob(ProgFlashCommand command = ProgFlashCommand::ProgramFirmware)
    {
        ProgFlashCommands::Run(command);
        QObject::disconnect(Window().timerResponse, &QTimer::timeout, nullptr, nullptr);
        Window().buttonOK_Click();
        ASSERT_TRUE(PumpEventsUntil([&] { return State() == FlashJobState::WaitPowerOff; }, 30000))
            << "state " << static_cast<int>(State());
        // The factory defaults reached the modem before the bootloader was asked for.
        ASSERT_EQ(modem->Comment(), factory.Identity.comment);
    }

    void LineTo(bool application)
    {
        boot.SetListening(!application);
        modem->SetListening(application);
    }

    static std::map<int, int> Values(const std::vector<std::pair<int, int>>& pairs)
    {
        return {pairs.begin(), pairs.end()};
    }

    // Every device parameter the modem reported before the job, value by value; `written`
    // (device, number) -> value: what the write set instead.
    void ExpectDeviceListsAsBefore(const std::map<std::pair<int, int>, int>& written = {})
    {
        for (int device = 0; device <= 2; ++device) {
            const std::map<int, int> now = Values(modem->DeviceList(device));
            for (auto [number, value] : before[device]) {
                if (const auto set = written.find({device, number}); set != written.end())
                    value = set->second;
                const auto held = now.find(number);
                ASSERT_NE(held, now.end()) << "device " << device << " parameter " << number;
                EXPECT_EQ(held->second, value) << "device " << device << " parameter " << number;
            }
        }
    }

    // Every value the modem reported before the job, value by value.
    void ExpectModemAsBefore(const std::map<std::pair<int, int>, int>& written = {})
    {
        ExpectDeviceListsAsBefore(written);
        EXPECT_EQ(modem->Comment(), "Lab unit 3");
        EXPECT_EQ(modem->ReplyTo("CWID"), "001:CWID is 30,\"LAB3\",");
        EXPECT_EQ(modem->ShortId(), 1);
        EXPECT_EQ(modem->DeckTable(), beforeTable);
    }

    bool UntilUnloaded() { return PumpEventsUntil([&] { return !Window().loaded; }, 60000); }

    // Runs the restore until it has gone past its CWID step, calling the parameter job
    // dialog's time-outs (its timer is the test's) while that step waits for an echo that
    // does not carry what was sent.
    void TickThroughTheCwidStep()
    {
        formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
        auto cwidSends = [&] {
            const auto& sent = modem->Commands();
            return std::count_if(sent.begin(), sent.end(),
                                 [](const std::string& t) { return t.rfind("CWID ", 0) == 0; });
        };
        const auto restoring = [&] { return dialog.loaded && dialog.parmMode == ParmJob::CopyAllRestore; };
        for (int timeouts = 0;; ++timeouts) {
            ASSERT_LT(timeouts, 10);
            const auto seen = cwidSends();
            ASSERT_TRUE(PumpEventsUntil([&] {
                return !Window().loaded ||
                       (restoring() && dialog.state() == formParmsRdWr::StateCwid && dialog.stepAnswered &&
                        cwidSends() > seen) ||
                       (restoring() && dialog.state() > formParmsRdWr::StateCwid);
            }, 30000)) << "state " << static_cast<int>(State());
            if (!restoring() || dialog.state() != formParmsRdWr::StateCwid)
                break;
            // The dialog's timer event: its act, as the program delivers it.
            ToolWindows::RunAsWindow(dialog, [&] { dialog.timerResponse_Timer(); });
        }
    }

    ModemParmImage factory;
    std::optional<SimModem> modem;
    std::map<int, int> before[3];
    std::vector<int> beforeTable;
};

// With or without a serial number: the job's own power cycles are no line events of another
// unit's, and the restore asks nothing.
TEST_F(ProgFlashModemTest, WholeJobLeavesTheModemWithEveryValueItHadBefore)
{
    for (const char* serial : {"BCD", "P"}) {
        SCOPED_TRACE(serial);
        boxes.Clear();
        modem->SetSerialLetters(serial);
        ASSERT_NO_FATAL_FAILURE(LoadUnit(LabUnit()));
        ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
        RunBootloaderStage();
        EXPECT_TRUE(BankHolds(1, firmware));
        ASSERT_TRUE(UntilUnloaded()) << "state " << static_cast<int>(State());

        ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.Boxes().front().text;
        EXPECT_EQ(boxes.LastBox().text, "Flash Programming Complete.");
        ExpectModemAsBefore();
    }
}

TEST_F(ProgFlashModemTest, CancelAtThePowerPromptRestoresTheKeptSetWithoutFlashing)
{
    ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());

    boxes.Answer(MsgResult::Cancel); // no retry
    boxes.Answer(MsgResult::Yes);    // the parameters back into the modem now
    QTest::mouseClick(Window().buttonCancel, Qt::LeftButton);
    ASSERT_TRUE(UntilUnloaded()) << "state " << static_cast<int>(State());

    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[1].text, kRestore);
    EXPECT_EQ(boxes.LastBox().text, "The Parameters were Programmed back into the Modem.\r\n"
                                    "The Flash was NOT Programmed.");
    // A report of what was done, under the application's title.
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Information);
    EXPECT_EQ(boxes.LastBox().title, Platform::ApplicationTitle());
    EXPECT_EQ(boot.Core().BootRequests(), 0);
    ExpectModemAsBefore();
}

TEST_F(ProgFlashModemTest, SavedSetIsNotRestoredIntoAnotherUnitFoundOnTheCable)
{
    ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
    // While the operator decides, the cable goes to another unit with values of its own.
    ModemParmImage other = LabUnit();
    other.Dev0.TxTimeout = 45;
    other.Dev1.DataForwardTimer = 9;
    const auto otherLists = SimModemImage::DeviceLists(other);
    int resets = -1;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.text != kRestore)
            return;
        resets = modem->ResetsDone();
        modem->SetSerialLetters("BCE");
        SimModemImage::LoadDeviceLists(*modem, other);
    });
    boxes.Answer(MsgResult::Cancel); // no retry
    boxes.Answer(MsgResult::Yes);    // the parameters back into the modem now
    QTest::mouseClick(Window().buttonCancel, Qt::LeftButton);
    const std::string refusal = "The Modem on the cable (Serial Number BCE - " +
                                std::to_string(General::LettersToUnitId("BCE")) +
                                ") is not the Modem the Parameters were read from (Serial Number BCD - " +
                                std::to_string(General::LettersToUnitId("BCD")) + ")!\r\nNothing was Programmed.";
    // The kept set is not the unit's: the window offers its save and ends, with no word of a
    // modem that did not answer and no retry.
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return boxes.CountBoxesContaining(refusal) == 1 && !GlobalWindow<formParmsRdWr>().loaded; }, 30000));
    ASSERT_TRUE(PumpEventsUntil([&] { return !Window().loaded; }, 30000));
    EXPECT_EQ(boxes.CountBoxesContaining("not responding"), 0U);
    EXPECT_EQ(boxes.CountBoxesContaining("Do you want to save the Parameters for a later attempt?"), 1U);
    for (int device = 0; device <= 2; ++device)
        EXPECT_EQ(modem->DeviceList(device), otherLists.at(device)) << "device " << device;
    EXPECT_EQ(modem->Comment(), factory.Identity.comment);
    EXPECT_EQ(modem->DeckTable(), beforeTable);
    EXPECT_EQ(modem->ResetsDone(), resets);
}

// The programming window activated while the parameter windows serve its job, once or every
// time one of them comes up: each parameter job goes on behind it, and the job ends complete
// with every value back in the modem.
TEST_F(ProgFlashModemTest, ParameterJobsGoOnWhileTheProgrammingWindowIsActive)
{
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    enum class Click { AtTheRestart, AsTheSecondDefaultsJobOpens, WheneverAParameterWindowComesUp };
    struct Case {
        const char* label;
        Click click;
    };
    const std::vector<Case> cases = {
        {"at the restart", Click::AtTheRestart},
        {"as the second factory-defaults job opens", Click::AsTheSecondDefaultsJobOpens},
        {"whenever a parameter window comes up", Click::WheneverAParameterWindowComesUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        boxes.Clear();
        ASSERT_NO_FATAL_FAILURE(LoadUnit(LabUnit()));
        QMetaObject::Connection keepActive;
        if (c.click == Click::WheneverAParameterWindowComesUp) {
            keepActive = QObject::connect(&rig->area, &QMdiArea::subWindowActivated, [this](QMdiSubWindow* sub) {
                if (sub != nullptr && sub->widget() != &Window())
                    QTimer::singleShot(0, [this] { Window().SetFocusToWindow(); });
            });
        }
        ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
        ASSERT_NO_FATAL_FAILURE(PowerCycle());
        ASSERT_NO_FATAL_FAILURE(StartSectorWriting());
        if (c.click == Click::AtTheRestart) {
            ASSERT_TRUE(PumpEventsUntil([&] { return State() == FlashJobState::AwaitRestart; }, 30000));
            Window().SetFocusToWindow();
        } else if (c.click == Click::AsTheSecondDefaultsJobOpens) {
            ASSERT_TRUE(PumpEventsUntil(
                [&] { return State() == FlashJobState::DefaultsJob && dialog.loaded && dialog.IsActiveChild(); },
                30000));
            Window().SetFocusToWindow();
            ASSERT_TRUE(Window().IsActiveChild());
        }
        ASSERT_TRUE(UntilUnloaded()) << "state " << static_cast<int>(State()) << ", dialog at "
                                     << dialog.state();
        QObject::disconnect(keepActive);

        EXPECT_TRUE(BankHolds(1, firmware));
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.LastBox().text, "Flash Programming Complete.");
        ExpectModemAsBefore();
    }
}

// What the operator asks while the job runs (leaving the program, closing the window, another
// firmware command) waits for the job: the restore under way goes on to its verify, the
// dialogue at the power prompt runs with the restore taken, and once the job has ended what
// was asked is carried out. Leaving the program ends nothing of the job: it waits (the
// operator is told once), the load at the power prompt goes on through its steps, and the
// job's end asks the main window to close.
TEST_F(ProgFlashModemTest, RequestDuringTheJobIsCarriedOutWhenTheJobEnds)
{
    enum class Request { Quit, CloseBox, ProgramFirmware };
    struct Case {
        const char* label;
        bool atRestore; // else at the power prompt, before any flashing
        Request request;
        std::vector<MsgResult> answers;
        std::vector<std::string> shown; // a fragment of each box's text, in order
    };
    const char* const kRetryQuestion = "Do you want to try to Program the Flash Again?";
    const char* const kRestoreOffer = "Parameters back into the Modem";
    const char* const kComplete = "Flash Programming Complete.";
    const char* const kNotFlashed = "The Flash was NOT Programmed.";
    const std::string quitWaits = std::string("Program Flash") + KeyedUnitsAtQuit::WaitsForLineJobTail;
    const std::vector<Case> cases = {
        {"leaving the program during the restore", true, Request::Quit, {}, {quitWaits, kComplete}},
        {"the close box during the restore", true, Request::CloseBox, {}, {kComplete}},
        {"Program Firmware during the restore", true, Request::ProgramFirmware, {}, {kComplete}},
        {"leaving the program at the power prompt", false, Request::Quit, {}, {quitWaits, kComplete}},
        {"Program Firmware at the power prompt", false, Request::ProgramFirmware,
         {MsgResult::Cancel, MsgResult::Yes}, {kRetryQuestion, kRestoreOffer, kNotFlashed}},
    };
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        boxes.Clear();
        mainWindow.mainWindowCloses = 0;
        ASSERT_NO_FATAL_FAILURE(LoadUnit(LabUnit()));
        ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
        if (c.atRestore) {
            RunBootloaderStage();
            ASSERT_TRUE(PumpEventsUntil(
                [&] { return State() == FlashJobState::RestoreJob && dialog.loaded && dialog.state() != 0; },
                30000))
                << "state " << static_cast<int>(State());
        }
        for (const MsgResult answer : c.answers)
            boxes.Answer(answer);
        const FlashJobState asked = State();
        switch (c.request) {
        case Request::Quit:
            // The main window's close: the job holds the line, so the quit waits for its end.
            // A window asked all the same keeps the job going.
            EXPECT_TRUE(KeyedUnitsAtQuit::WaitForLineJob(true));
            EXPECT_FALSE(ToolWindow::QueryUnloadAll(ToolWindow::UnloadMode::MdiForm));
            EXPECT_EQ(State(), asked);
            break;
        case Request::CloseBox:
            Window().SubWindow()->close();
            break;
        case Request::ProgramFirmware:
            ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
            break;
        }
        ASSERT_TRUE(Window().loaded);
        if (c.atRestore && c.request != Request::Quit) {
            // The window says that it closes once the parameter job has ended.
            EXPECT_NE(Window().ProgramText().find("Parameter"), std::string::npos) << Window().ProgramText();
            EXPECT_NE(Window().ProgramText().find("Clos"), std::string::npos) << Window().ProgramText();
        }
        if (c.request == Request::Quit) {
            EXPECT_EQ(Window().ProgramText().find("Clos"), std::string::npos) << Window().ProgramText();
            if (!c.atRestore) {
                // The load goes on from its power prompt.
                ASSERT_EQ(State(), FlashJobState::WaitPowerOff);
                RunBootloaderStage();
                EXPECT_TRUE(BankHolds(1, firmware));
            }
        }
        EXPECT_EQ(mainWindow.mainWindowCloses, 0);
        if (c.request == Request::ProgramFirmware) {
            // The job ends, then the command's own window opens.
            ASSERT_TRUE(PumpEventsUntil(
                [&] { return boxes.Boxes().size() == c.shown.size() && Window().loaded &&
                             State() == FlashJobState::Idle; },
                60000))
                << "state " << static_cast<int>(State());
            EXPECT_TRUE(Window().progAppCode);
            EXPECT_TRUE(Window().buttonOK->isEnabled());
        } else {
            ASSERT_TRUE(UntilUnloaded()) << "state " << static_cast<int>(State());
            PumpEventsUntil([] { return false; }, 50);
        }

        ASSERT_NO_FATAL_FAILURE(ExpectBoxesShowing(c.shown));
        EXPECT_EQ(mainWindow.mainWindowCloses, c.request == Request::Quit ? 1 : 0);
        // The quit waits until the main window's close, asked again, finds nothing under way.
        if (c.request == Request::Quit) {
            EXPECT_TRUE(KeyedUnitsAtQuit::ResumeAsked());
            EXPECT_FALSE(KeyedUnitsAtQuit::WaitForLineJob(true));
        }
        EXPECT_FALSE(KeyedUnitsAtQuit::WaitsForLineJob());
        ExpectModemAsBefore();
        Window().Unload();
        KeyedUnitsAtQuit::EndQuit();
    }
}

// Another firmware command chosen while the erase waits for its reply: the erase ends first
// (its reply, its message, and the modem sent back to its application), then the command's
// window opens, and the job it runs finds the modem answering.
TEST_F(ProgFlashModemTest, CommandChosenDuringTheEraseRunsOnceTheEraseHasEnded)
{
    fwtest::ByteBuffer bootCode = fwtest::BootBytes(32768, 0x7800, "Bootloader v3.00 Mar 1 2004");
    fwtest::PutHeader(bootCode, 0, kCodeLength, 1);
    AppState::BootFileName = WriteFile("zoruvurboot.bin", bootCode);
    // A modem in its bootloader does not answer the parameter read.
    ReadsUnheardWhile([this] { return boot.Core().CurrentMode() == SimBootloaderCore::Mode::Command; });

    ProgFlashCommands::Run(ProgFlashCommand::EraseParameters);
    QObject::disconnect(Window().timerResponse, &QTimer::timeout, nullptr, nullptr);
    Window().buttonOK_Click();
    LineTo(false);
    ASSERT_NO_FATAL_FAILURE(PowerCycle());
    Window().timerResponse_Timer(); // boot request
    ASSERT_TRUE(UntilState(FlashJobState::StatsRequest));
    Window().timerResponse_Timer(); // statistics
    ASSERT_TRUE(UntilState(FlashJobState::ErasePending));
    Window().timerResponse_Timer(); // the erase command
    ASSERT_EQ(State(), FlashJobState::AwaitEraseReply);

    // Chosen before the bootloader's answer has come.
    ProgFlashCommands::Run(ProgFlashCommand::UpgradeBootCode);
    EXPECT_TRUE(Window().progEraseParms);
    ASSERT_TRUE(PumpEventsUntil([&] { return Window().loaded && Window().upgradeBootCode; }, 10000))
        << "state " << static_cast<int>(State());
    EXPECT_EQ(State(), FlashJobState::Idle);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Erasing Parameters Complete.");
    EXPECT_TRUE(boot.Core().ParametersErased());
    ASSERT_TRUE(PumpEventsUntil([&] { return boot.Core().RunCommands() == 1; }, 5000));
    EXPECT_NE(boot.Core().CurrentMode(), SimBootloaderCore::Mode::Command);

    // The upgrade reads the modem's parameters and goes on to its factory defaults.
    Window().buttonOK_Click();
    ASSERT_TRUE(PumpEventsUntil([&] { return State() == FlashJobState::WaitPowerOff; }, 30000))
        << "state " << static_cast<int>(State());
    EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
    Window().Unload();
}

// Values the write fixes from others (peak-detect time by board revision, turn-off time and
// scrambled flags by rate) are what the restore means to write: the verify takes them, and the
// final message lists them.
TEST_F(ProgFlashModemTest, ValuesTheWriteSetsItselfAreVerifiedAndListed)
{
    struct Case {
        const char* label;
        const char* boardRevReply;
        std::function<void(ModemParmImage&)> unit;
        std::map<std::pair<int, int>, int> written; // (device, number) -> value the modem holds
        const char* listed;
    };
    const std::vector<Case> cases = {
        {"board revision 0, peak-detect time 6", "001:0",
         [](ModemParmImage& u) { u.Dev0.FastPeakDetectTime = 6; },
         {{{0, 14}, 4}}, "DEV0:014 = 006 / 004\r\n"},
        {"rate code 4, turn-off 5", "001:3",
         [](ModemParmImage& u) {
             u.Dev0.NetBaudRate = 4;
             u.Dev0.TxTurnOff = 5;
         },
         {{{0, 11}, 8}}, "DEV0:011 = 005 / 008\r\n"},
        {"scrambled flags at rate code 8", "001:3",
         [](ModemParmImage& u) {
             u.Dev0.NetBaudRate = 8;
             u.Dev0.TxTurnOff = 5;
             u.Dev0.SendScrambledFlags = true;
         },
         {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        boxes.Clear();
        mainWindow.parmRequests.clear();
        ModemParmImage unit = LabUnit();
        c.unit(unit);
        ASSERT_NO_FATAL_FAILURE(LoadUnit(unit));
        modem->SetReply("GETRev", c.boardRevReply);
        std::map<std::pair<int, int>, int> written = c.written;
        std::string listed = c.listed != nullptr ? c.listed : "";
        if (listed.empty()) {
            // Parameter 19 without the scrambled-flags bit.
            const int code = before[0].at(19);
            ASSERT_NE(code & 0x10, 0);
            written[{0, 19}] = code & ~0x10;
            char line[40];
            std::snprintf(line, sizeof line, "DEV0:019 = %03d / %03d\r\n", code, code & ~0x10);
            listed = line;
        }

        ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
        RunBootloaderStage();
        ASSERT_TRUE(UntilUnloaded()) << "state " << static_cast<int>(State());

        ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.Boxes().front().text;
        EXPECT_EQ(boxes.LastBox().text, "Flash Programming Complete.\r\n\r\n"
                                        "Programming set these Parameters (Parameter = Before / Written):\r\n" +
                                            listed);
        // Read, factory defaults, factory defaults, one restore and one verify.
        EXPECT_EQ(mainWindow.parmRequests.size(), 5u);
        ExpectModemAsBefore(written);
    }
}

// A new firmware that keeps fewer CWID characters refuses the CWID; the restore still writes
// every device list, and the end lists the CWID after what became of the flash. The same
// restore would be refused the same way: only the save is offered next.
TEST_F(ProgFlashModemTest, RefusedCwidDoesNotStopTheRestore)
{
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    // The dialog's time-outs come from the test.
    QObject::disconnect(dialog.timerResponse, &QTimer::timeout, nullptr, nullptr);
    constexpr const char* kRefused = "The Modem did NOT take these Parameters:\r\n"
                                     "CWID = 30,\"LAB3\"\r\n"
                                     "\r\nParameters Failed to Verify (Parameter = Before / Now):\r\n"
                                     "CWID = 30,\"LAB3\" / 30,\"LAB\"\r\n";
    struct Case {
        const char* label;
        bool flash;                     // else Cancel at the power prompt and the restore taken
        std::vector<MsgResult> answers; // every box's, in order
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"after the load", true, {MsgResult::OK, MsgResult::No},
         {std::string("The Flash was Programmed.\r\n") + kRefused, kSave}},
        {"restore taken at the power prompt", false,
         {MsgResult::Cancel, MsgResult::Yes, MsgResult::OK, MsgResult::No},
         {kRetry, kRestore, std::string("The Flash was NOT Programmed.\r\n") + kRefused, kSave}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        boxes.Clear();
        modem->SetCwidLimit(-1);
        modem->SetReply("CWID", "001:CWID is 30,\"LAB3\",");
        ASSERT_NO_FATAL_FAILURE(LoadUnit(LabUnit()));
        ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
        modem->SetCwidLimit(3);
        for (const MsgResult answer : c.answers)
            boxes.Answer(answer);
        if (c.flash)
            RunBootloaderStage();
        else
            QTest::mouseClick(Window().buttonCancel, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(TickThroughTheCwidStep());
        ASSERT_TRUE(UntilUnloaded()) << "state " << static_cast<int>(State());

        std::vector<std::string> shown;
        for (const auto& box : boxes.Boxes())
            shown.push_back(box.text);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
        // Every device list was written, and what the modem took stays.
        ExpectDeviceListsAsBefore();
        EXPECT_EQ(modem->ReplyTo("CWID"), "001:CWID is 30,\"LAB\",");
        EXPECT_EQ(modem->Comment(), "Lab unit 3");
        EXPECT_EQ(modem->ShortId(), 1);
        EXPECT_EQ(modem->DeckTable(), beforeTable);
    }
}

// A first read that fails, answered by programming the program's own set: a set whose tables
// no read or file brought leaves the unit's calibration tables as they were.
TEST_F(ProgFlashModemTest, RestoreOfASetWithoutTablesKeepsTheUnitsTables)
{
    UserParms = factory;
    UserParms.Unread.Table = true;
    ReadsUnheardWhile([reads = 0]() mutable { return ++reads == 1; }); // the first read only
    boxes.Answer(MsgResult::Yes); // go on flashing
    boxes.Answer(MsgResult::Yes); // program the current parameters
    ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
    RunBootloaderStage();
    ASSERT_TRUE(UntilUnloaded()) << "state " << static_cast<int>(State());

    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[1].text,
              "Do you want to Program the Current Programmable Parameters into the Attached Modem?");
    EXPECT_EQ(boxes.LastBox().text.rfind("Flash Programming Complete.", 0), 0u) << boxes.LastBox().text;
    EXPECT_EQ(modem->DeckTable(), beforeTable);
    EXPECT_EQ(modem->Comment(), factory.Identity.comment);
}

// A first read that fails, answered by programming the program's own set: the set is written
// into the unit on the cable, value by value, whatever serial number it carries (another
// unit's, from a data file or an earlier read; this unit's; none). Only a set this job read
// from a unit is refused for another unit.
TEST_F(ProgFlashModemTest, OperatorsOwnSetAfterAFailedReadIsWritten)
{
    struct Case {
        const char* label;
        const char* serialLetters; // the set's serial number; none when null
    };
    const std::vector<Case> cases = {
        {"another unit's serial number", "BCE"},
        {"this unit's serial number", "BCD"},
        {"no serial number", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        boxes.Clear();
        ASSERT_NO_FATAL_FAILURE(LoadUnit(LabUnit()));
        ModemParmImage own = LabUnit();
        own.Dev0.TxTimeout = 45;
        own.Dev1.DataForwardTimer = 9;
        own.Identity.serialNumber = c.serialLetters != nullptr ? General::LettersToUnitId(c.serialLetters) : 0;
        // What the set holds other than the unit before the job.
        std::map<std::pair<int, int>, int> written;
        const auto ownLists = SimModemImage::DeviceLists(own);
        for (int device = 0; device <= 2; ++device) {
            for (const auto& [number, value] : ownLists.at(device)) {
                const auto held = before[device].find(number);
                if (held != before[device].end() && held->second != value)
                    written[{device, number}] = value;
            }
        }
        ASSERT_EQ(written.size(), 2u);
        UserParms = own;
        ReadsUnheardWhile([reads = 0]() mutable { return ++reads == 1; }); // the first read only
        boxes.Answer(MsgResult::Yes); // go on flashing
        boxes.Answer(MsgResult::Yes); // program the current parameters
        ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
        RunBootloaderStage();
        ASSERT_TRUE(UntilUnloaded()) << "state " << static_cast<int>(State());

        std::vector<std::string> shown;
        for (const auto& box : boxes.Boxes())
            shown.push_back(box.text);
        ASSERT_EQ(shown.size(), 3u) << ::testing::PrintToString(shown);
        EXPECT_EQ(shown[1], "Do you want to Program the Current Programmable Parameters into the Attached Modem?");
        EXPECT_EQ(shown[2], "Flash Programming Complete.");
        EXPECT_TRUE(BankHolds(1, firmware));
        ExpectModemAsBefore(written);
    }
}

// The cable pulled while the restore writes: the job dialog stops and says so, the programming
// window waits for the unit and offers the restore again once DSR is back, never a new load.
// The same unit takes every value; another unit (its serial number) is refused by the restore
// and the save is offered; a Cancel during the wait offers the save. Units without a serial
// number cannot be told apart: the restore asks, Yes writes, No writes nothing and offers the
// save.
TEST_F(ProgFlashModemTest, CablePulledDuringTheRestoreOffersItAgainWhenTheUnitIsBack)
{
    enum class Back { SameUnit, OtherUnit, CancelledWhileAway, ClosedBeforeThePull, RestoreDeclined };
    struct Case {
        const char* label;
        Back back;
        std::vector<MsgResult> answers;
        std::vector<std::string> shown; // a fragment of each box's text, in order
        const char* serial = "BCD";     // both units' serial letters ("P": none)
    };
    const char* const kSameUnit = "The Modem was disconnected since its Parameters were read, and Modems without "
                                  "a Serial Number cannot be told apart.";
    const char* const kLost = "Unit disconnected: the Parameters were not all Programmed!";
    const std::string kOffer = "The Flash was Programmed.\r\nThe Programmable Parameters may be lost in the Modem.\r\n"
                               "Do you want to Program the saved Parameters back into the Modem now?";
    const std::string kFlashedSave = std::string("The Flash was Programmed.\r\n") + kSave;
    const std::vector<Case> cases = {
        {"the same unit", Back::SameUnit, {MsgResult::OK, MsgResult::Yes}, {kLost, kOffer, "Flash Programming Complete."}},
        {"another unit", Back::OtherUnit, {MsgResult::OK, MsgResult::Yes, MsgResult::OK, MsgResult::No},
         {kLost, kOffer, "is not the Modem the Parameters were read from", kFlashedSave}},
        {"the same unit, no serial number", Back::SameUnit, {MsgResult::OK, MsgResult::Yes, MsgResult::Yes},
         {kLost, kOffer, kSameUnit, "Flash Programming Complete."}, "P"},
        {"another unit, no serial number", Back::OtherUnit,
         {MsgResult::OK, MsgResult::Yes, MsgResult::No, MsgResult::No},
         {kLost, kOffer, kSameUnit, kFlashedSave}, "P"},
        {"Cancel while it is away", Back::CancelledWhileAway, {MsgResult::OK, MsgResult::No}, {kLost, kFlashedSave}},
        // Declined once the unit is back: the save's offer says what became of the flash.
        {"the restore declined", Back::RestoreDeclined, {MsgResult::OK, MsgResult::No, MsgResult::No},
         {kLost, kOffer, kFlashedSave}},
        // The close waits for the restore's end; the pull ends the job with no wait.
        {"closed before the pull", Back::ClosedBeforeThePull, {MsgResult::OK, MsgResult::No}, {kLost, kFlashedSave}},
    };
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    // The dialog's time-outs come from the test (none is needed).
    QObject::disconnect(dialog.timerResponse, &QTimer::timeout, nullptr, nullptr);
    const std::string cablePath = pty.SlavePath();
    // The line's DSR as the link's poll of the pseudo-terminal reads it; asserted again
    // whatever happens below.
    struct CableBack {
        std::string path;
        ~CableBack() { Platform::SetLinelessDsr(path, std::nullopt); }
    } cableBack{cablePath};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        boxes.Clear();
        modem->SetSerialLetters(c.serial);
        ASSERT_NO_FATAL_FAILURE(LoadUnit(LabUnit()));
        const int bootRequests = boot.Core().BootRequests();
        ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
        // The restore's write of the TX time-out is lost on its way: the restore waits there.
        const std::string txTimeout = "DEV00NOVSET 031:033";
        modem->SetHearOnlySend(txTimeout, 2);
        for (const MsgResult answer : c.answers)
            boxes.Answer(answer);
        RunBootloaderStage();
        ASSERT_TRUE(PumpEventsUntil([&] {
            const auto& heard = modem->Commands();
            return dialog.loaded && dialog.parmMode == ParmJob::CopyAllRestore &&
                   dialog.state() == formParmsRdWr::StateDev0 && !heard.empty() && heard.back() == txTimeout;
        }, 30000)) << "state " << static_cast<int>(State()) << ", dialog at " << dialog.state();

        if (c.back == Back::ClosedBeforeThePull) {
            Window().SubWindow()->close();
            ASSERT_TRUE(Window().loaded);
            // The cable is pulled: DSR falls, as the link's poll of the line finds it.
            Platform::SetLinelessDsr(cablePath, false);
            ASSERT_TRUE(UntilUnloaded()) << "state " << static_cast<int>(State());
            Platform::SetLinelessDsr(cablePath, std::nullopt);
            ASSERT_NO_FATAL_FAILURE(ExpectBoxesShowing(c.shown));
            continue;
        }
        // The cable is pulled: DSR falls, as the link's poll of the line finds it.
        Platform::SetLinelessDsr(cablePath, false);
        ASSERT_TRUE(PumpEventsUntil([&] { return State() == FlashJobState::AwaitUnitBack; }, 10000))
            << "state " << static_cast<int>(State());
        EXPECT_FALSE(dialog.loaded);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_NE(Window().ProgramText().find("Disconnected"), std::string::npos) << Window().ProgramText();
        // Nothing more happens while the unit is away.
        Window().timerResponse_Timer();
        EXPECT_EQ(State(), FlashJobState::AwaitUnitBack);
        EXPECT_EQ(boxes.Boxes().size(), 1u);

        std::map<int, std::vector<std::pair<int, int>>> awayLists;
        if (c.back == Back::CancelledWhileAway) {
            QTest::mouseClick(Window().buttonCancel, Qt::LeftButton);
            EXPECT_FALSE(Window().loaded);
            Platform::SetLinelessDsr(cablePath, std::nullopt);
        } else {
            if (c.back == Back::OtherUnit) {
                if (std::string(c.serial) != "P")
                    modem->SetSerialLetters("BCE");
                // The other unit holds values of its own.
                ModemParmImage other = LabUnit();
                other.Dev0.TxTimeout = 45;
                other.Dev1.DataForwardTimer = 9;
                SimModemImage::LoadDeviceLists(*modem, other);
                for (int device = 0; device <= 2; ++device)
                    awayLists[device] = modem->DeviceList(device);
            }
            Platform::SetLinelessDsr(cablePath, std::nullopt);
        }
        ASSERT_TRUE(UntilUnloaded()) << "state " << static_cast<int>(State());

        ASSERT_NO_FATAL_FAILURE(ExpectBoxesShowing(c.shown));
        EXPECT_EQ(boxes.CountBoxesContaining("Program the Flash Again"), 0U);
        EXPECT_EQ(boxes.CountBoxesContaining("not responding"), 0U);
        // One load, whose image the flash holds.
        EXPECT_EQ(boot.Core().BootRequests(), bootRequests + 1);
        EXPECT_TRUE(BankHolds(1, firmware));
        switch (c.back) {
        case Back::SameUnit:
            ExpectModemAsBefore();
            break;
        case Back::OtherUnit:
            for (int device = 0; device <= 2; ++device)
                EXPECT_EQ(modem->DeviceList(device), awayLists.at(device)) << "device " << device;
            break;
        case Back::CancelledWhileAway:
        case Back::ClosedBeforeThePull:
        case Back::RestoreDeclined:
            break;
        }
    }
}

// Closing the window after the factory defaults, by its close box or by leaving the program:
// the job ends through the failure dialogue and the window stays until it has ended. In the
// sector loop the close first asks whether to stop (the default goes on); a stopped load
// leaves the bootloader without "R" and the retry comes first. Each way ends with the modem
// holding every value it had.
enum class CloseAt { HundredthFrame, PowerPrompt };

struct CloseCase {
    const char* name;
    CloseAt at;
    bool leaveProgram; // else the close box
    std::vector<MsgResult> answers;
    std::vector<std::string> boxesShown; // a fragment of each box's text, in order
    bool flashed;                        // the flash ends holding the image
};

void PrintTo(const CloseCase& close, std::ostream* out)
{
    *out << close.name;
}

class ProgFlashCloseTest : public ProgFlashModemTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ProgFlashCloseTest, CloseEndsTheJobWithTheModemWhole)
{
    const CloseCase& close = GetParam();
    // An image of more than a hundred sectors.
    constexpr std::uint16_t kLongCode = 20000;
    firmware = fwtest::FirmwareBytes(32768, 1, kLongCode, "Zoruvur-MX");
    AppState::CodeFileName = WriteFile("zoruvurm.bin", firmware);
    ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
    // The answer to the hundredth frame waits until the close has been made: the load is
    // certainly under way then, however fast the program runs.
    auto holdAnswer = std::make_shared<bool>(false);
    if (close.at == CloseAt::HundredthFrame) {
        ASSERT_NO_FATAL_FAILURE(PowerCycle());
        ASSERT_NO_FATAL_FAILURE(StartSectorWriting());
        *holdAnswer = true;
        boot.SetWriteGate([this, holdAnswer](std::size_t) { return !*holdAnswer || boot.Core().GoodFrames() < 100; });
        ASSERT_TRUE(PumpEventsUntil([&] { return boot.Core().GoodFrames() >= 100; }, 30000));
    }
    for (const MsgResult answer : close.answers)
        boxes.Answer(answer);
    if (close.leaveProgram) {
        // Asked by the program's quit, the window keeps the program open and its job going.
        EXPECT_FALSE(ToolWindow::QueryUnloadAll(ToolWindow::UnloadMode::MdiForm));
    } else {
        Window().SubWindow()->close();
    }
    *holdAnswer = false;
    EXPECT_TRUE(Window().loaded);
    if (State() == FlashJobState::WaitPowerOff) {
        // A stopped load (the modem was left in its bootloader, and is programmed again), or
        // one the quit left going.
        EXPECT_EQ(boot.Core().RunCommands(), 0);
        RunBootloaderStage();
    }
    ASSERT_TRUE(UntilUnloaded()) << "state " << static_cast<int>(State());

    ASSERT_NO_FATAL_FAILURE(ExpectBoxesShowing(close.boxesShown));
    if (close.at == CloseAt::HundredthFrame) {
        EXPECT_EQ(boxes.Boxes().front().defaultButton, 2) << "the default goes on";
    }
    EXPECT_EQ(BankHolds(1, firmware, kLongCode), close.flashed);
    EXPECT_EQ(boot.Core().RunCommands(), close.flashed ? 1 : 0);
    ExpectModemAsBefore();
}

const char* const kStop = "Do you want to stop Programming the Flash?";
const char* const kIncomplete = "will NOT run its Firmware until the Flash is Programmed again";
const char* const kRetryQuestion = "Do you want to try to Program the Flash Again?";
const char* const kRestoreOffer = "Parameters back into the Modem";
const char* const kComplete = "Flash Programming Complete.";
const char* const kRestored = "The Flash was NOT Programmed.";

INSTANTIATE_TEST_SUITE_P(
    Closes, ProgFlashCloseTest,
    ::testing::Values(
        CloseCase{"GoOnLoading", CloseAt::HundredthFrame, false, {MsgResult::No}, {kStop, kComplete}, true},
        CloseCase{"StopLoadingThenRetry",
                  CloseAt::HundredthFrame,
                  false,
                  {MsgResult::Yes, MsgResult::OK, MsgResult::OK},
                  {kStop, kIncomplete, kRetryQuestion, kComplete},
                  true},
        CloseCase{"CloseBoxAtThePowerPrompt",
                  CloseAt::PowerPrompt,
                  false,
                  {MsgResult::Cancel, MsgResult::Yes},
                  {kRetryQuestion, kRestoreOffer, kRestored},
                  false},
        // The program's quit ends nothing of the job: the load goes on from its power prompt.
        CloseCase{"LeavingTheProgramAtThePowerPrompt", CloseAt::PowerPrompt, true, {}, {kComplete}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Leaving the program during the load: the quit waits for the job's end (told once) and stops
// nothing; a later close or firmware command answered by loading on does not drop it, nor does
// a later close answered by stopping and a retry (the job goes on, and the quit waits on). The
// job's end asks the main window to close, once.
TEST_F(ProgFlashModemTest, QuitPutOffUntilTheJobsEndOutlivesLaterClosesAndCommands)
{
    enum class Later { CloseBox, ProgramFirmware, StopAndRetry };
    struct Case {
        const char* label;
        Later later;
        std::vector<MsgResult> answers; // the later request's
        std::vector<std::string> shown;
    };
    const char* const kStop = "Do you want to stop Programming the Flash?";
    const char* const kComplete = "Flash Programming Complete.";
    const std::string quitWaits = std::string("Program Flash") + KeyedUnitsAtQuit::WaitsForLineJobTail;
    const std::vector<Case> cases = {
        {"a close box answered No", Later::CloseBox, {MsgResult::No}, {quitWaits, kStop, kComplete}},
        {"Program Firmware answered No", Later::ProgramFirmware, {MsgResult::No}, {quitWaits, kStop, kComplete}},
        {"a close box answered by a retry", Later::StopAndRetry, {MsgResult::Yes, MsgResult::OK, MsgResult::OK},
         {quitWaits, kStop, "will NOT run its Firmware", "Do you want to try to Program the Flash Again?", kComplete}},
    };
    // An image of more than a hundred sectors.
    constexpr std::uint16_t kLongCode = 20000;
    firmware = fwtest::FirmwareBytes(32768, 1, kLongCode, "Zoruvur-MX");
    AppState::CodeFileName = WriteFile("zoruvurm.bin", firmware);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        boxes.Clear();
        mainWindow.mainWindowCloses = 0;
        ASSERT_NO_FATAL_FAILURE(LoadUnit(LabUnit()));
        ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
        ASSERT_NO_FATAL_FAILURE(PowerCycle());
        ASSERT_NO_FATAL_FAILURE(StartSectorWriting());
        // The answer to the frame a request is made at waits until the request has been
        // made: the job is certainly still writing then, however fast the program runs.
        const int frames = boot.Core().GoodFrames();
        auto heldAt = std::make_shared<int>(frames + 40);
        boot.SetWriteGate([this, heldAt](std::size_t) { return boot.Core().GoodFrames() < *heldAt; });
        ASSERT_TRUE(PumpEventsUntil([&] { return boot.Core().GoodFrames() >= frames + 40; }, 30000));
        // The main window's close: the job holds the line, so the quit waits for its end.
        EXPECT_TRUE(KeyedUnitsAtQuit::WaitForLineJob(true));
        ASSERT_EQ(State(), FlashJobState::WritingSectors);
        for (const MsgResult answer : c.answers)
            boxes.Answer(answer);
        *heldAt = frames + 60;
        ASSERT_TRUE(PumpEventsUntil([&] { return boot.Core().GoodFrames() >= frames + 60; }, 30000));
        ASSERT_EQ(State(), FlashJobState::WritingSectors);
        if (c.later == Later::ProgramFirmware)
            ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
        else
            Window().SubWindow()->close();
        *heldAt = std::numeric_limits<int>::max();
        ASSERT_TRUE(Window().loaded);
        if (c.later == Later::StopAndRetry) {
            // The load was stopped and starts again from the power prompt.
            ASSERT_EQ(State(), FlashJobState::WaitPowerOff);
            RunBootloaderStage();
        }
        ASSERT_TRUE(UntilUnloaded()) << "state " << static_cast<int>(State());
        PumpEventsUntil([] { return false; }, 50);

        ASSERT_NO_FATAL_FAILURE(ExpectBoxesShowing(c.shown));
        EXPECT_EQ(mainWindow.mainWindowCloses, 1);
        // The quit waits until the main window's close, asked again, finds nothing under way.
        EXPECT_TRUE(KeyedUnitsAtQuit::ResumeAsked());
        EXPECT_FALSE(KeyedUnitsAtQuit::WaitForLineJob(true));
        EXPECT_FALSE(KeyedUnitsAtQuit::WaitsForLineJob());
        KeyedUnitsAtQuit::EndQuit();
        // No command's window follows the quit.
        EXPECT_FALSE(Window().loaded);
        EXPECT_TRUE(BankHolds(1, firmware, kLongCode));
        ExpectModemAsBefore();
        boot.SetWriteGate(nullptr);
    }
}

// Activating the programming window while a parameter job runs leaves the line at the settings
// of the parameter window (the modem's command mode), and the job goes on.
TEST_F(ProgFlashModemTest, ActivationDuringParameterJobsLeavesTheirLineSettings)
{
    classComm& link = ComGen::PrimaryComm();
    const auto activateDuring = [&](FlashJobState state) {
        ASSERT_TRUE(PumpEventsUntil(
            [&] { return State() == state && link.GetWorkingTxMode() == TxModeQsp; }, 30000))
            << "state " << static_cast<int>(State());
        QMdiSubWindow* parmWindow = rig->area.currentSubWindow();
        const std::int32_t baud = link.GetWorkingBaudRate();
        Window().SetFocusToWindow();
        ASSERT_TRUE(Window().IsActiveChild());
        EXPECT_EQ(link.GetWorkingTxMode(), TxModeQsp) << "state " << static_cast<int>(state);
        EXPECT_EQ(link.GetWorkingBaudRate(), baud) << "state " << static_cast<int>(state);
        if (parmWindow != nullptr)
            rig->area.setActiveSubWindow(parmWindow);
    };

    ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
    QObject::disconnect(Window().timerResponse, &QTimer::timeout, nullptr, nullptr);
    Window().buttonOK_Click();
    ASSERT_NO_FATAL_FAILURE(activateDuring(FlashJobState::ReadingParms));
    ASSERT_NO_FATAL_FAILURE(activateDuring(FlashJobState::DefaultsJob));
    ASSERT_TRUE(PumpEventsUntil([&] { return State() == FlashJobState::WaitPowerOff; }, 30000))
        << "state " << static_cast<int>(State());
    RunBootloaderStage();
    EXPECT_TRUE(BankHolds(1, firmware));
    for (const FlashJobState state :
         {FlashJobState::DefaultsJob, FlashJobState::RestoreJob, FlashJobState::VerifyRead})
        ASSERT_NO_FATAL_FAILURE(activateDuring(state));
    ASSERT_TRUE(UntilUnloaded()) << "state " << static_cast<int>(State());

    EXPECT_EQ(boxes.LastBox().text, "Flash Programming Complete.");
    ExpectModemAsBefore();
}

// Statistics lines worded other than the program reads them are passed over: the load goes on
// to the run command and completes. A bank the reply does report with another CRC than the
// image's brings the question whether to program the flash again: Yes programs it again, No
// runs the new firmware ("R", its restart, the restore), and the job's end says again that the
// flash may not hold the data sent. Each way ends with the image in flash and the modem
// holding every value it had.
enum class StatsLine { ProductCodeInThreeDigits, BankGroupsOf37, Bank1CrcDiffers };

struct StatsCase {
    const char* name;
    StatsLine line;
    std::vector<MsgResult> answers;
    bool asked;       // the question whether to program the flash again
    int bootRequests; // loads: 2 when the flash was programmed again
};

void PrintTo(const StatsCase& stats, std::ostream* out)
{
    *out << stats.name;
}

class ProgFlashStatisticsTest : public ProgFlashModemTest, public ::testing::WithParamInterface<StatsCase> {};

TEST_P(ProgFlashStatisticsTest, EndStatisticsJudgeOnlyWhatTheyReport)
{
    const StatsCase& stats = GetParam();
    switch (stats.line) {
    case StatsLine::ProductCodeInThreeDigits: boot.Core().SetProductCodeDigits(3); break;
    case StatsLine::BankGroupsOf37: boot.Core().SetBankGroupLength(37); break;
    case StatsLine::Bank1CrcDiffers: boot.Core().SetReportedCrcDiffers(1, 2); break; // the first load's two
    }
    for (const MsgResult answer : stats.answers)
        boxes.Answer(answer);
    ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
    RunBootloaderStage();
    if (State() == FlashJobState::WaitPowerOff) {
        EXPECT_EQ(boot.Core().RunCommands(), 0); // programmed again without running
        RunBootloaderStage();
    }
    ASSERT_TRUE(UntilUnloaded()) << "state " << static_cast<int>(State());

    std::vector<std::string> expected;
    std::string mismatch;
    if (stats.asked) {
        const std::uint32_t imageCrc = boot.Core().BankCrc(1);
        char banks[100];
        std::snprintf(banks, sizeof banks, "The Flash may NOT hold the Data Sent!\r\n(Bank 1: CRC = %08X, expected %08X)\r\n",
                      static_cast<unsigned>(imageCrc ^ SimBootloaderCore::kWrongCrcBit), static_cast<unsigned>(imageCrc));
        mismatch = banks;
        expected.push_back(mismatch + "Do you want to Program the Flash again? (Recommended)");
    }
    // Loaded as it was: the end repeats the banks and recommends programming again.
    if (stats.asked && stats.bootRequests == 1)
        expected.push_back(mismatch + "It is Recommended that the Flash be Programmed again.");
    else
        expected.emplace_back("Flash Programming Complete.");
    std::vector<std::string> shown;
    for (const auto& box : boxes.Boxes())
        shown.push_back(box.text);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(boot.Core().BootRequests(), stats.bootRequests);
    EXPECT_EQ(boot.Core().RunCommands(), 1);
    EXPECT_TRUE(BankHolds(1, firmware));
    ExpectModemAsBefore();
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgFlashStatisticsTest,
    ::testing::Values(StatsCase{"TwentyOneCharacterHeader", StatsLine::ProductCodeInThreeDigits, {}, false, 1},
                      StatsCase{"ThirtySevenCharacterBankGroups", StatsLine::BankGroupsOf37, {}, false, 1},
                      StatsCase{"DifferingCrcProgrammedAgain", StatsLine::Bank1CrcDiffers, {MsgResult::Yes}, true, 2},
                      StatsCase{"DifferingCrcRunAsLoaded", StatsLine::Bank1CrcDiffers, {MsgResult::No}, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// How a job ends says what it did: after an unanswered factory-defaults job the modem's values
// are not known, also after a retry; a close once the flash holds the new firmware (before its
// restart frame, or a stop answered after the load ended) offers no new load, says that the
// flash was programmed and ends complete after the restore; the operator's Cancel of a
// parameter job after the load is no failure and offers the restore, not a new load; a close
// after the boot code says that the boot code was programmed; a value the modem refused but
// holds all the same ends the job verified. Each way ends with the modem holding every value it
// had, unless the operator declined the restore.
enum class Ending {
    DefaultsUnansweredThenCancel,
    CloseBeforeTheRestart,
    StopAnsweredAfterTheLoad,
    CancelInCopyAllParameters,
    CloseBoxInCopyAllParameters,
    CancelAfterTheSecondDefaultsAck,
    CloseAfterTheBootCode,
    CloseAfterTheBootCodeLoadedDespiteItsCrc,
    RefusedValueReadsBackRight,
    OtherUnitAtTheRestore,
};

struct EndingCase {
    const char* name;
    Ending ending;
    std::vector<MsgResult> answers;
    std::vector<std::string> boxesShown; // a fragment of each box's text, in order
    bool flashed;
    bool restored = true;  // the modem ends with every value it had
    bool bootCode = false; // the boot code was programmed (and run)
};

void PrintTo(const EndingCase& ending, std::ostream* out)
{
    *out << ending.name;
}

class ProgFlashEndingTest : public ProgFlashModemTest, public ::testing::WithParamInterface<EndingCase> {
protected:
    fwtest::ByteBuffer bootImage;
};

TEST_P(ProgFlashEndingTest, FinalMessagesTellWhatTheJobDid)
{
    const EndingCase& ending = GetParam();
    for (const MsgResult answer : ending.answers)
        boxes.Answer(answer);
    bool holdAnswers = true;
    switch (ending.ending) {
    case Ending::DefaultsUnansweredThenCancel: {
        // The first factory-defaults job goes unanswered (nothing reaches the modem).
        JobsUnheardWhile([jobs = 0]() mutable { return ++jobs == 1; }); // the first job only
        ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
        QObject::disconnect(Window().timerResponse, &QTimer::timeout, nullptr, nullptr);
        Window().buttonOK_Click();
        ASSERT_TRUE(PumpEventsUntil([&] { return State() == FlashJobState::WaitPowerOff; }, 30000))
            << "state " << static_cast<int>(State());
        QTest::mouseClick(Window().buttonCancel, Qt::LeftButton);
        break;
    }
    case Ending::CloseBeforeTheRestart:
        // The modem's restart frame waits until the window has been closed.
        boot.SetWriteGate([&](std::size_t) { return !holdAnswers || boot.Core().RunCommands() == 0; });
        ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
        ASSERT_NO_FATAL_FAILURE(PowerCycle());
        ASSERT_NO_FATAL_FAILURE(StartSectorWriting());
        ASSERT_TRUE(UntilState(FlashJobState::AwaitRestart));
        ASSERT_TRUE(Until([&] { return boot.Core().RunCommands() == 1; }));
        Window().SubWindow()->close();
        // The close waits for the restart, and says so: nothing is offered while the modem is
        // on its way into its application. The restart ends the wait.
        EXPECT_TRUE(Window().loaded);
        EXPECT_EQ(State(), FlashJobState::AwaitRestart);
        EXPECT_NE(Window().ProgramText().find("Closing when the Modem has restarted."), std::string::npos)
            << Window().ProgramText();
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
        holdAnswers = false;
        break;
    case Ending::StopAnsweredAfterTheLoad:
        ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
        // The answer to the middle frame waits for the close: the load is under way then.
        boot.SetWriteGate([&](std::size_t) { return !holdAnswers || boot.Core().GoodFrames() < kSectorsPerImage / 2; });
        ASSERT_NO_FATAL_FAILURE(PowerCycle());
        ASSERT_NO_FATAL_FAILURE(StartSectorWriting());
        ASSERT_TRUE(PumpEventsUntil([&] { return boot.Core().GoodFrames() == kSectorsPerImage / 2; }, 30000));
        // The question stays open while the load ends, "R" goes out, the modem restarts and
        // the factory defaults before the restore begin.
        boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
            if (box.text.find("Do you want to stop Programming the Flash?") != std::string::npos) {
                holdAnswers = false;
                EXPECT_TRUE(PumpEventsUntil([&] { return State() == FlashJobState::DefaultsJob; }, 30000))
                    << "state " << static_cast<int>(State());
            }
        });
        ASSERT_EQ(State(), FlashJobState::WritingSectors);
        Window().SubWindow()->close();
        break;
    case Ending::CancelInCopyAllParameters:
    case Ending::CloseBoxInCopyAllParameters:
    case Ending::CancelAfterTheSecondDefaultsAck: {
        formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
        ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
        const bool inRestore = ending.ending != Ending::CancelAfterTheSecondDefaultsAck;
        if (!inRestore) {
            // The reset that follows the second factory-defaults command goes unheard: the
            // dialog waits for its answer when the operator cancels.
            const auto& sent = modem->Commands();
            const auto reset = std::find_if(sent.rbegin(), sent.rend(), [](const std::string& c) {
                return c == "STATIONRESET" || c.rfind("XSTATIONRESET", 0) == 0;
            });
            ASSERT_NE(reset, sent.rend());
            modem->SetHearOnlySend(*reset, 2);
        }
        RunBootloaderStage();
        ASSERT_TRUE(PumpEventsUntil([&] {
            if (!dialog.loaded)
                return false;
            if (inRestore)
                return dialog.parmMode == ParmJob::CopyAllRestore && dialog.state() >= formParmsRdWr::StateComment &&
                       dialog.state() < formParmsRdWr::StateNovSave; // writing
            // The command was acknowledged: the reset that follows it is under way.
            return State() == FlashJobState::DefaultsJob && dialog.parmMode == ParmJob::FactoryDefaults &&
                   dialog.state() == formParmsRdWr::StateResetSent;
        }, 30000)) << "state " << static_cast<int>(State()) << ", dialog at " << dialog.state();
        if (ending.ending == Ending::CloseBoxInCopyAllParameters)
            dialog.SubWindow()->close();
        else
            QTest::mouseClick(dialog.buttonCancel, Qt::LeftButton);
        break;
    }
    case Ending::CloseAfterTheBootCode:
    case Ending::CloseAfterTheBootCodeLoadedDespiteItsCrc: {
        bootImage = fwtest::BootBytes(32768, 0x7800, "Bootloader v3.00 Mar 1 2004");
        fwtest::PutHeader(bootImage, 0, kCodeLength, 1);
        AppState::BootFileName = WriteFile("zoruvurboot.bin", bootImage);
        ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob(ProgFlashCommand::ProgramBootCodeAndFirmware));
        // The boot code's bank reported with another CRC, at the start and at the end of the
        // load; the operator runs it as loaded.
        if (ending.ending == Ending::CloseAfterTheBootCodeLoadedDespiteItsCrc)
            boot.Core().SetReportedCrcDiffers(3, 2);
        RunBootloaderStage();
        // "R" went out after the boot code: the firmware stage follows after its wait. The
        // bootloader has taken it before the line goes to the modem's application.
        ASSERT_EQ(State(), FlashJobState::RunSent);
        ASSERT_TRUE(Until([&] { return boot.Core().RunCommands() == 1; }));
        const std::size_t shownBefore = boxes.Boxes().size();
        Window().SubWindow()->close();
        // The new boot code announces no restart: the close waits the ticks of its restart.
        EXPECT_TRUE(Window().loaded);
        EXPECT_EQ(boxes.Boxes().size(), shownBefore) << boxes.LastBox().text;
        for (int tick = 0; tick <= formProgFlash::RestartTickLimit + 1 && Window().Vars().closeAfterRestart; ++tick)
            Window().timerResponse_Timer();
        break;
    }
    case Ending::RefusedValueReadsBackRight:
        QObject::disconnect(GlobalWindow<formParmsRdWr>().timerResponse, &QTimer::timeout, nullptr, nullptr);
        ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
        modem->SetCwidEchoLimit(3);
        RunBootloaderStage();
        ASSERT_NO_FATAL_FAILURE(TickThroughTheCwidStep());
        break;
    case Ending::OtherUnitAtTheRestore: {
        ASSERT_NO_FATAL_FAILURE(OpenFirmwareJob());
        // While the modem restarts, the cable goes to another unit: the restore finds it.
        mainWindow.answerJob = [this, real = mainWindow.answerJob](const FakeMainWindow::ParmRequest& request,
                                                                  MainWindowSeam::ParmJobDone done) {
            if (request.mode == ParmJob::CopyAllRestore)
                modem->SetSerialLetters("BCE");
            real(request, std::move(done));
        };
        RunBootloaderStage();
        break;
    }
    }
    ASSERT_TRUE(UntilUnloaded()) << "state " << static_cast<int>(State());
    boxes.SetWhileOpen(nullptr);
    boot.SetWriteGate(nullptr);

    ASSERT_NO_FATAL_FAILURE(ExpectBoxesShowing(ending.boxesShown));
    EXPECT_EQ(BankHolds(1, firmware), ending.flashed);
    EXPECT_EQ(boot.Core().RunCommands(), ending.flashed || ending.bootCode ? 1 : 0);
    if (ending.bootCode) {
        EXPECT_TRUE(BankHolds(3, bootImage));
    }
    if (ending.restored) {
        ExpectModemAsBefore();
    } else {
        EXPECT_EQ(modem->Comment(), factory.Identity.comment);
    }
}

const char* const kMayBeLostOffer = "The Programmable Parameters may be lost in the Modem.\r\n"
                                    "Do you want to Program the saved Parameters back into the Modem now?";
const char* const kAtFactoryOffer = "The Modem's Parameters are at their Factory Defaults.\r\n"
                                    "Do you want to Program the saved Parameters back into the Modem now?";
const char* const kProgrammedAtFactoryOffer = "The Flash was Programmed.\r\nThe Modem's Parameters are at their "
                                              "Factory Defaults.\r\nDo you want to Program the saved Parameters";
const char* const kProgrammedMayBeLostOffer = "The Flash was Programmed.\r\nThe Programmable Parameters may be lost "
                                              "in the Modem.\r\nDo you want to Program the saved Parameters";
const char* const kSaveQuestion = "Do you want to save the Parameters for a later attempt?";

INSTANTIATE_TEST_SUITE_P(
    Endings, ProgFlashEndingTest,
    ::testing::Values(
        EndingCase{"DefaultsUnansweredRetryThenCancel",
                   Ending::DefaultsUnansweredThenCancel,
                   {MsgResult::OK, MsgResult::OK, MsgResult::Cancel, MsgResult::Yes},
                   {"Modem not responding to Factory Defaults Command!", kRetryQuestion, kRetryQuestion,
                    kMayBeLostOffer, kRestored},
                   false},
        EndingCase{"CloseBeforeTheRestartFrame",
                   Ending::CloseBeforeTheRestart,
                   {MsgResult::Yes},
                   {kAtFactoryOffer, kComplete},
                   true},
        EndingCase{"StopAnsweredYesAfterTheLoadEnded",
                   Ending::StopAnsweredAfterTheLoad,
                   {MsgResult::Yes, MsgResult::Yes},
                   {kStop, kAtFactoryOffer, kComplete},
                   true},
        EndingCase{"CloseAfterTheLoadRestoreAndSaveDeclined",
                   Ending::CloseBeforeTheRestart,
                   {MsgResult::No, MsgResult::No},
                   {kProgrammedAtFactoryOffer, kSaveQuestion},
                   true,
                   false},
        EndingCase{"CancelInCopyAllParameters",
                   Ending::CancelInCopyAllParameters,
                   {MsgResult::OK, MsgResult::Yes},
                   {"Programming of Parameters was Cancelled by the Operator.", kProgrammedMayBeLostOffer, kComplete},
                   true},
        EndingCase{"CloseBoxInCopyAllParameters",
                   Ending::CloseBoxInCopyAllParameters,
                   {MsgResult::OK, MsgResult::Yes},
                   {"Programming of Parameters was Cancelled by the Operator.", kProgrammedMayBeLostOffer, kComplete},
                   true},
        EndingCase{"CancelJustAfterTheSecondFactoryDefaultsCommand",
                   Ending::CancelAfterTheSecondDefaultsAck,
                   {MsgResult::OK, MsgResult::Yes},
                   {"The Factory Defaults Command was Cancelled by the Operator.", kProgrammedMayBeLostOffer,
                    kComplete},
                   true},
        EndingCase{"CloseAfterTheBootCodeRestoreTaken",
                   Ending::CloseAfterTheBootCode,
                   {MsgResult::Cancel, MsgResult::Yes},
                   {kRetryQuestion,
                    "The Boot Code was Programmed.\r\nThe Firmware was NOT Programmed.\r\n"
                    "The Modem's Parameters are at their Factory Defaults.",
                    "The Parameters were Programmed back into the Modem.\r\n"
                    "The Boot Code was Programmed.\r\nThe Firmware was NOT Programmed."},
                   false,
                   true,
                   true},
        EndingCase{"CloseAfterABootCodeRunDespiteItsCrc",
                   Ending::CloseAfterTheBootCodeLoadedDespiteItsCrc,
                   {MsgResult::No, MsgResult::Cancel, MsgResult::Yes},
                   {"(Bank 3: CRC = ",
                    kRetryQuestion,
                    "The Boot Code was Programmed, but the Flash may NOT hold the Data Sent!\r\n(Bank 3: CRC = ",
                    "The Parameters were Programmed back into the Modem.\r\n"
                    "The Boot Code was Programmed, but the Flash may NOT hold the Data Sent!\r\n(Bank 3: CRC = "},
                   false,
                   true,
                   true},
        EndingCase{"OtherUnitFoundByTheRestoreIsToldWhatTheFlashHolds",
                   Ending::OtherUnitAtTheRestore,
                   {MsgResult::OK, MsgResult::No},
                   {"is not the Modem the Parameters were read from",
                    "The Flash was Programmed.\r\nThe Programmable Parameters may be lost in the Modem.\r\n"
                    "Do you want to save the Parameters for a later attempt?"},
                   true,
                   false},
        EndingCase{"RefusedValueThatReadsBackRightEndsVerified",
                   Ending::RefusedValueReadsBackRight,
                   {MsgResult::OK},
                   {"Flash Programming Complete.\r\n\r\nThe Modem did NOT take these Parameters, which read "
                    "back as saved:\r\nCWID = 30,\"LAB3\"\r\n"},
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
