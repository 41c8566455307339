// The programming window's bootloader job against the simulated bootloader on a
// pseudo-terminal: whole firmware and boot-code jobs, a lost acknowledgement, time-outs,
// the setup-port prompt, refused files and models, the erase and boot-version jobs.
#include "test_fwjob_fixture.h"

#include "fake_serial.h"

#include "link/swapports.h"
#include "platform/widgetbusypointer.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <set>
#include <string>
#include <vector>

namespace {

using Platform::MsgResult;

TEST_F(ProgFlashTest, FirmwareJobProgramsTheFlashAndRestoresTheParameters)
{
    ProgramFirmwareToRestore();
    EXPECT_EQ(boot.Core().SectorsWritten().size(), std::size_t{kSectorsPerImage});
    EXPECT_EQ(boot.Core().BadFrames(), 0);
    EXPECT_TRUE(BankHolds(1, firmware));
    EXPECT_EQ(Window().PercentShown(), 100);

    // Requests in order: read with the deck table, factory defaults, factory defaults again
    // (the restore follows them), then the restore of the kept set for its short ID.
    ASSERT_EQ(mainWindow.parmRequests.size(), 4u);
    EXPECT_TRUE(mainWindow.parmRequests[0].read);
    EXPECT_EQ(mainWindow.parmRequests[0].mode, formProgFlash::ReadModeParmsAndTable);
    EXPECT_EQ(mainWindow.parmRequests[1].mode, formProgFlash::JobFactoryDefaults);
    EXPECT_EQ(mainWindow.parmRequests[2].mode, formProgFlash::JobFactoryDefaults);
    EXPECT_EQ(mainWindow.parmRequests[3].mode, formProgFlash::JobRestoreParms);
    EXPECT_EQ(mainWindow.parmRequests[3].zovaShortID, 17);
    // The modem's set is now the user's; the data file is marked, not written.
    EXPECT_EQ(UserParms, TransferParms);
    EXPECT_EQ(AppState::DataFileName, dir.filePath("prgflash.dat").toStdString());
    EXPECT_FALSE(QFile::exists(dir.filePath("prgflash.dat")));

    AnswerJob(true);
    ASSERT_EQ(State(), FlashJobState::VerifyRead);
    EXPECT_TRUE(LastRequest().read);
    AnswerRead(true);
    EXPECT_FALSE(Window().loaded);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Flash Programming Complete.");
    EXPECT_EQ(boxes.LastBox().title, "Complete");
    EXPECT_EQ(mainWindow.counted, 0);
}

TEST_F(ProgFlashTest, LostAcknowledgementIsRecoveredByResendingTheSector)
{
    ASSERT_NO_FATAL_FAILURE(ProgramFirmwareToFormatting());

    boot.Core().SetDropAcks(1);
    Window().timerResponse_Timer();
    ASSERT_TRUE(Until([&] { return boot.Core().SectorsWritten().size() == 1; }));
    EXPECT_EQ(State(), FlashJobState::WritingSectors);
    EXPECT_EQ(Window().Vars().sectorsWritten, 0);

    Window().timerResponse_Timer(); // the time-out
    EXPECT_EQ(Window().Vars().retryCount, 1);
    EXPECT_EQ(mainWindow.counted, 1);
    ASSERT_TRUE(UntilState(FlashJobState::DefaultsJob));

    const auto& written = boot.Core().SectorsWritten();
    ASSERT_EQ(written.size(), std::size_t{kSectorsPerImage + 1});
    EXPECT_EQ(written[0], written[1]);
    EXPECT_TRUE(BankHolds(1, firmware));
}

TEST_F(ProgFlashTest, BootUpgradeWithOlderBootloaderProgramsBootCodeThenFirmware)
{
    // The attached bootloader (2.10.05) is older than the file's (3.00).
    fwtest::ByteBuffer bootCode = fwtest::BootBytes(32768, 0x7800, "Bootloader v3.00 Mar 1 2004");
    fwtest::PutHeader(bootCode, 0, kCodeLength, 1);
    AppState::BootFileName = WriteFile("zoruvurboot.bin", bootCode);

    ProgFlashCommands::Run(ProgFlashCommand::UpgradeBootCode);
    Window().buttonOK_Click();
    AnswerRead(true);
    AnswerJob(true);
    RunBootloaderStage();
    EXPECT_EQ(Window().flashStage(), FlashStage::StageBootCode);
    ASSERT_EQ(State(), FlashJobState::RunSent);
    EXPECT_TRUE(BankHolds(3, bootCode));

    // No restart frame is awaited after new boot code: the 14th tick starts the firmware.
    for (int tick = 0; tick < formProgFlash::RestartTickLimit; ++tick)
        Window().timerResponse_Timer();
    EXPECT_EQ(State(), FlashJobState::RunSent);
    Window().timerResponse_Timer();
    EXPECT_EQ(Window().flashStage(), FlashStage::StageFirmware);
    // The modem on the cable shows DSR: the power cycle starts with switching it off.
    EXPECT_EQ(Window().ProgramText(), "Please Power OFF the Modem....");

    RunBootloaderStage();
    EXPECT_EQ(State(), FlashJobState::DefaultsJob);
    EXPECT_TRUE(BankHolds(1, firmware));
    EXPECT_EQ(boot.Core().BadFrames(), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ProgFlashTest, ChannelTableAfterFirmwareLeadsToTheRestoreNotAnotherRound)
{
    // A caller that asks for the channel table after the firmware.
    formProgFlash& window = Window();
    window.progAppCode = true;
    window.progChanTable = true;
    window.checkExtTurnOn = true;
    window.Show();
    window.buttonOK_Click();
    AnswerRead(true);
    AnswerJob(true);
    RunBootloaderStage(); // firmware; the restart starts the table stage
    ASSERT_EQ(window.flashStage(), FlashStage::StageChanTable);
    RunBootloaderStage(); // the table (erased: the parameter set carries no table bytes)
    EXPECT_EQ(boot.Core().SectorsWritten().size(), std::size_t{kSectorsPerImage + 232});

    // Factory defaults follow the table, and then the restore, not the firmware again.
    ASSERT_EQ(State(), FlashJobState::DefaultsJob);
    AnswerJob(true);
    EXPECT_EQ(State(), FlashJobState::RestoreJob);
    EXPECT_EQ(LastRequest().mode, formProgFlash::JobRestoreParms);
}

TEST_F(ProgFlashTest, SetupPortPromptCancelledWaitsAndAsksAgain)
{
    firmware = fwtest::FirmwareBytes(32768, 1, kCodeLength, "Zoruvur-A");
    AppState::CodeFileName = WriteFile("zoruvurm.bin", firmware);
    TransferParms.Identity.modelCode = 4;

    // Asked before the factory-defaults job: Cancel leaves the modem's parameters untouched.
    ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
    Window().buttonOK_Click();
    boxes.Answer(MsgResult::Cancel);
    AnswerRead(true);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text,
              "Make sure the Serial Cable is Connected to the Setup Port!\r\nHit OK when ready...");
    EXPECT_EQ(boxes.LastBox().buttons, Platform::MsgButtons::OKCancel);
    EXPECT_EQ(State(), FlashJobState::ParmsRead);
    EXPECT_EQ(mainWindow.parmRequests.size(), 1u); // the read only
    EXPECT_FALSE(Window().timerResponse->isActive());

    // The next activation asks again; OK goes on, and the first stage does not ask a third time.
    boxes.Answer(MsgResult::OK);
    Window().Form_Activate();
    ASSERT_EQ(State(), FlashJobState::DefaultsJob);
    AnswerJob(true);
    EXPECT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(State(), FlashJobState::WaitPowerOff);
    EXPECT_EQ(Window().ProgramText(), "Please Power OFF the Modem....");
    RunBootloaderStage();
    EXPECT_TRUE(BankHolds(1, firmware));
}

// A job that is refused ends before the factory-defaults job (the first command that changes
// the modem) and before any bootloader frame, with its message.
TEST_F(ProgFlashTest, RefusedJobsEndBeforeTheFactoryDefaults)
{
    struct Case {
        const char* label;
        fwtest::ByteBuffer file;
        std::int32_t modemModel;
        std::string message;
        Platform::MsgIcon icon;
    };
    const std::string path = dir.filePath("refused.bin").toStdString();
    const std::string invalid = "The File, " + path + "\r\nis NOT a Valid Zoruvur Firmware File!";
    const std::vector<Case> cases = {
        {"file too long", fwtest::FirmwareBytes(65537, 1, kCodeLength), 2, invalid, Platform::MsgIcon::Critical},
        // Banks 1 to 3: the last would overwrite the bootloader.
        {"three banks", fwtest::FirmwareBytes(65536, 3, kCodeLength, "Zoruvur-MX"), 2,
         invalid + "\r\nIts header spans 3 Flash Banks; Firmware may only use Banks 1 to 2.",
         Platform::MsgIcon::Critical},
        {"wrong model", firmware, 3,
         "Modem Types are incompatible!\r\nMake sure that the File is for the Connected Modem!",
         Platform::MsgIcon::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        boxes.Clear();
        mainWindow.parmRequests.clear();
        AppState::CodeFileName = WriteFile("refused.bin", c.file);
        TransferParms.Identity.modelCode = c.modemModel;
        ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
        Window().buttonOK_Click();
        AnswerRead(true);

        EXPECT_FALSE(Window().loaded);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().text, c.message);
        EXPECT_EQ(boxes.LastBox().icon, c.icon);
        ASSERT_EQ(mainWindow.parmRequests.size(), 1u); // the read; no factory-defaults job
        EXPECT_TRUE(mainWindow.parmRequests[0].read);
    }
    EXPECT_EQ(boot.Core().BootRequests(), 0);
    EXPECT_TRUE(boot.Core().SectorsWritten().empty());
}

TEST_F(ProgFlashTest, ModemShowingNoDsrIsAskedToPowerOnAtOnce)
{
    // A cable whose modem is switched off: DSR stays low.
    auto control = std::make_unique<FakeSerialControl>();
    control->SetDsr(false);
    ComGen::PrimaryComm().InitCommCtrl(std::move(control), 0, 1, &rig->polling);
    ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
    Window().buttonOK_Click();
    AnswerRead(true);
    AnswerJob(true);
    EXPECT_EQ(State(), FlashJobState::WaitPowerOn);
    EXPECT_EQ(Window().ProgramText(), "Please Power ON the Modem....");
}

TEST_F(ProgFlashTest, SilentBootloaderFailsAfterThreeResendsAndOffersRetry)
{
    ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
    Window().buttonOK_Click();
    AnswerRead(true);
    AnswerJob(true);
    PowerCycle();
    boot.Core().SetSilent(true);
    Window().timerResponse_Timer(); // "BOOT-ME!"
    for (int resend = 1; resend <= 3; ++resend) {
        Window().timerResponse_Timer();
        EXPECT_EQ(Window().Vars().retryCount, resend);
    }
    EXPECT_EQ(mainWindow.counted, 3);

    // The retry question is answered OK: the stage starts again from its power prompt.
    boxes.Answer(MsgResult::OK);
    boxes.Answer(MsgResult::OK);
    Window().timerResponse_Timer();
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Modem not responding with Boot Information!");
    EXPECT_EQ(boxes.Boxes()[0].title, "Error");
    EXPECT_EQ(boxes.Boxes()[1].text, "Do you want to try to Program the Flash Again? (Recommended)?");
    EXPECT_EQ(State(), FlashJobState::WaitPowerOff);
    EXPECT_EQ(Window().flashStage(), FlashStage::StageFirmware);

    // The bootloader heard the boot request: the run command starts the modem's application.
    EXPECT_TRUE(Until([&] { return boot.Core().RunCommands() == 1; }));
    EXPECT_EQ(boot.Core().CurrentMode(), SimBootloaderCore::Mode::Application);
}

TEST_F(ProgFlashTest, EraseJobErasesAndGivesUpAfterThreeResends)
{
    ProgFlashCommands::Run(ProgFlashCommand::EraseParameters);
    Window().buttonOK_Click();
    EXPECT_TRUE(mainWindow.parmRequests.empty());
    PowerCycle();
    Window().timerResponse_Timer();
    ASSERT_TRUE(UntilState(FlashJobState::StatsRequest));
    Window().timerResponse_Timer();
    ASSERT_TRUE(UntilState(FlashJobState::ErasePending));
    Window().timerResponse_Timer(); // "EnVR"
    ASSERT_TRUE(Until([&] { return !Window().loaded; }));
    EXPECT_TRUE(boot.Core().ParametersErased());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Erasing Parameters Complete.");

    // A bootloader that never answers the erase: three resends, then the failure ends the job.
    boxes.Clear();
    ProgFlashCommands::Run(ProgFlashCommand::EraseParameters);
    Window().buttonOK_Click();
    PowerCycle();
    Window().timerResponse_Timer();
    ASSERT_TRUE(UntilState(FlashJobState::StatsRequest));
    Window().timerResponse_Timer();
    ASSERT_TRUE(UntilState(FlashJobState::ErasePending));
    boot.Core().SetSilent(true);
    Window().timerResponse_Timer();
    for (int resend = 1; resend <= 3; ++resend) {
        Window().timerResponse_Timer();
        EXPECT_EQ(Window().Vars().retryCount, resend);
        EXPECT_EQ(State(), FlashJobState::AwaitEraseReply);
    }
    Window().timerResponse_Timer();
    EXPECT_FALSE(Window().loaded);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Modem not responding to Erase Parameters!");
}

TEST_F(ProgFlashTest, BootVersionJobShowsTheVersionAndCanRunAgain)
{
    // From its start to its end the job holds the links: a port swap is refused, naming it.
    const auto swapRefusal = [] {
        return ComGen::SwapRefusal(ComGen::PrimaryComm(), ComGen::SecondaryComm());
    };
    ProgFlashCommands::Run(ProgFlashCommand::ReadBootCodeVersion);
    EXPECT_EQ(swapRefusal(), "");
    Window().buttonOK_Click();
    EXPECT_NE(swapRefusal().find("\"Program Flash\""), std::string::npos) << swapRefusal();
    PowerCycle();
    Window().timerResponse_Timer();
    ASSERT_TRUE(UntilState(FlashJobState::Idle));
    EXPECT_EQ(swapRefusal(), "");
    EXPECT_EQ(Window().ProgramText(), "Bootloader V2.10.05 Jun 12 2003");
    EXPECT_EQ(Window().BootInfoText(), "Bootloader V2.10.05 Jun 12 2003");
    EXPECT_TRUE(Window().buttonOK->isEnabled());
    EXPECT_EQ(boot.Core().StatisticsRequests(), 0);
    EXPECT_EQ(boot.Core().RunCommands(), 1);

    Window().buttonOK_Click();
    EXPECT_EQ(Window().flashStage(), FlashStage::StageBootVersion);
    PowerCycle();
}

// The busy pointer (over every window while an image is read and while the flash data is
// formatted) is back to normal however the job ends: done, refused with a message, or
// cancelled while formatting; and every message box of the way out shows the normal pointer.
TEST_F(ProgFlashTest, BusyPointerIsBackToNormalHoweverTheJobEnds)
{
    struct Recorder final : Platform::BusyPointerService {
        Platform::WidgetBusyPointer widget;
        int shown = 0;
        void ShowBusyPointer(bool busy) override
        {
            widget.ShowBusyPointer(busy);
            shown += busy ? 1 : 0;
        }
        void ShowBusyPointerOver(QObject& window, bool busy) override
        {
            widget.ShowBusyPointerOver(window, busy);
        }
    } recorder;
    Platform::BusyPointerService* previous = Platform::SetBusyPointerService(&recorder);
    std::vector<bool> busyAtBox;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box&) {
        busyAtBox.push_back(QApplication::overrideCursor() != nullptr);
    });
    struct Case {
        const char* name;
        std::function<void()> run;
        int shownAtLeast;
    };
    const Case cases[] = {
        {"done",
         [&] {
             ProgramFirmwareToRestore();
             AnswerJob(true);
             AnswerRead(true);
             ASSERT_EQ(boxes.LastBox().text, "Flash Programming Complete.");
         },
         2},
        {"refused image file",
         [&] {
             AppState::CodeFileName = WriteFile("refused.bin", fwtest::FirmwareBytes(65537, 1, kCodeLength));
             ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
             Window().buttonOK_Click();
             AnswerRead(true);
             ASSERT_EQ(boxes.Boxes().size(), 1u);
         },
         1},
        {"cancelled while formatting",
         [&] {
             AppState::CodeFileName = WriteFile("zoruvurm.bin", firmware);
             ASSERT_NO_FATAL_FAILURE(ProgramFirmwareToFormatting());
             ASSERT_NE(QApplication::overrideCursor(), nullptr) << "no busy pointer while formatting";
             boxes.Answer(MsgResult::Cancel); // no second try
             boxes.Answer(MsgResult::No);     // nor the restore of the kept parameters
             Window().buttonCancel_Click();
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        busyAtBox.clear();
        recorder.shown = 0;
        c.run();
        EXPECT_FALSE(Window().loaded);
        EXPECT_GE(recorder.shown, c.shownAtLeast);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(busyAtBox, std::vector<bool>(busyAtBox.size(), false));
        Window().Unload();
    }
    boxes.SetWhileOpen(nullptr);
    Platform::SetBusyPointerService(previous);
}

// The hold of the line is the job's, not a list of held states: walked through a boot-code
// upgrade (boot code, the wait after its run command, the firmware, the restore and its
// verify) and a failed stage's questions, the link finds the job's hold in every state the
// job is seen in (between events, after each step, while each box is open), and none once the
// job has ended.
TEST_F(ProgFlashTest, TheLinkIsHeldInEveryStateOfTheLoadAndOfTheBootUpgrade)
{
    std::set<FlashJobState> seen;
    std::vector<std::string> gaps;
    const auto look = [&] {
        if (!Window().loaded || !Window().JobUnderWay())
            return;
        seen.insert(State());
        if (ComGen::PrimaryComm().ExclusiveJob(nullptr).empty())
            gaps.push_back("state " + std::to_string(static_cast<int>(State())) + ", stage " +
                           std::to_string(static_cast<int>(Window().flashStage())));
    };
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, look);
    watcher.start();
    boxes.SetWhileOpen([&](const ScriptedResponder::Box&) { look(); });

    fwtest::ByteBuffer bootCode = fwtest::BootBytes(32768, 0x7800, "Bootloader v3.00 Mar 1 2004");
    fwtest::PutHeader(bootCode, 0, kCodeLength, 1);
    AppState::BootFileName = WriteFile("zoruvurboot.bin", bootCode);
    ProgFlashCommands::Run(ProgFlashCommand::UpgradeBootCode);
    EXPECT_TRUE(ComGen::PrimaryComm().ExclusiveJob(nullptr).empty()); // no job before OK
    Window().buttonOK_Click();
    look();
    AnswerRead(true);
    look();
    AnswerJob(true);
    look();
    RunBootloaderStage();
    look();
    ASSERT_EQ(State(), FlashJobState::RunSent);
    for (int tick = 0; tick <= formProgFlash::RestartTickLimit && State() == FlashJobState::RunSent; ++tick) {
        Window().timerResponse_Timer();
        look();
    }
    ASSERT_EQ(Window().flashStage(), FlashStage::StageFirmware);
    RunBootloaderStage();
    look();
    ASSERT_EQ(State(), FlashJobState::DefaultsJob);
    AnswerJob(true);
    look();
    ASSERT_EQ(State(), FlashJobState::RestoreJob);
    AnswerJob(true);
    look();
    ASSERT_EQ(State(), FlashJobState::VerifyRead);
    AnswerRead(true);
    EXPECT_FALSE(Window().loaded);
    EXPECT_TRUE(ComGen::PrimaryComm().ExclusiveJob(nullptr).empty());

    // A stage that fails: its error box and the retry question are the job's too.
    ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
    Window().buttonOK_Click();
    AnswerRead(true);
    AnswerJob(true);
    PowerCycle();
    look();
    boot.Core().SetSilent(true);
    Window().timerResponse_Timer(); // "BOOT-ME!"
    for (int resend = 0; resend <= 3; ++resend) {
        Window().timerResponse_Timer();
        look();
    }
    EXPECT_EQ(boxes.CountBoxesContaining("Do you want to try to Program the Flash Again?"), 1U);
    watcher.stop();
    boxes.SetWhileOpen(nullptr);

    EXPECT_TRUE(gaps.empty()) << ::testing::PrintToString(gaps);
    for (const FlashJobState state :
         {FlashJobState::ReadingParms, FlashJobState::DefaultsJob, FlashJobState::WaitPowerOff,
          FlashJobState::BootRequest, FlashJobState::StatsRequest, FlashJobState::Formatting,
          FlashJobState::WritingSectors, FlashJobState::RunSent, FlashJobState::RestoreJob,
          FlashJobState::VerifyRead, FlashJobState::Idle})
        EXPECT_EQ(seen.count(state), 1U) << "state " << static_cast<int>(state) << " never seen";
}

} // namespace
