// What the programming-window tests share: an MDI area hosting the window, the Primary link
// on a pseudo-terminal with the simulated bootloader at the far end, scripted message boxes,
// and the stand-in for the main window, which records every parameter request; the test
// answers it through the window's call-backs, as the parameter windows do when they unload.
#pragma once

#include "app/appstate.h"
#include "firmware/ui/formprogflash.h"
#include "firmware/ui/progflashcommands.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "link/classcomm.h"
#include "params/factorydefaults.h"
#include "params/modemparmimage.h"
#include "platform/serialcontrol.h"

#include "fake_main_window.h"
#include "fwtest.h"
#include "progflash_rig.h"
#include "pty_pair.h"
#include "scripted_responder.h"
#include "sim_bootloader.h"

#include <QMdiArea>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class ProgFlashTest : public ::testing::Test {
protected:
    // The code area runs from byte 3072 to 3072 + 4 + 2000: sectors 24..39 of its bank.
    static constexpr std::uint16_t kCodeLength = 2000;
    static constexpr int kSectorsPerImage = 16;

    void SetUp() override
    {
        ASSERT_TRUE(pty.Ok());
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath("progflash.ini").toStdString();
        ASSERT_TRUE(pty.PublishAsPort(ini, 1));
        // The link's polling tick, shortened: received chunks that come close together wait
        // for it, and a whole image is hundreds of replies.
        rig.emplace(ini, 5);

        firmware = fwtest::FirmwareBytes(32768, 1, kCodeLength, "Zoruvur-MX");
        AppState::CodeFileName = WriteFile("zoruvurm.bin", firmware);
        AppState::BootFileName = dir.filePath("zoruvurboot.bin").toStdString();
        AppState::DataFileName = dir.filePath("field.dat").toStdString();
        UserParms = ModemParmImage{};
        TransferParms = ModemParmImage{};
        TransferParms.Identity.modelCode = 2;
        TransferParms.Dev0.OriginAddress = 17;
        TransferParms.Dev0.ExtendedTxTurnOn = 5; // no Extended Preamble question
        // As an earlier write left the modem: a restore of the set writes the set itself.
        DidararIVSpecial::PrepareParmImageForWrite(TransferParms);
    }

    void TearDown() override { rig.reset(); }

    std::string WriteFile(const char* name, const fwtest::ByteBuffer& bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(fwtest::WriteFile(path, bytes));
        return path.toStdString();
    }

    formProgFlash& Window() { return ProgFlashCommands::ProgFlashWindow(); }
    FlashJobState State() { return Window().jobState(); }

    // Runs events until done() holds (bytes in flight over the pseudo-terminal).
    static bool Until(const std::function<bool()>& done) { return PumpEventsUntil(done, 10000); }
    bool UntilState(FlashJobState state)
    {
        return Until([&] { return State() == state; });
    }

    const FakeMainWindow::ParmRequest& LastRequest() const { return mainWindow.parmRequests.back(); }

    // The boxes shown so far, each holding its fragment, in order; every queued answer used.
    void ExpectBoxesShowing(const std::vector<std::string>& fragments) const
    {
        std::vector<std::string> shown;
        for (const auto& box : boxes.Boxes())
            shown.push_back(box.text);
        ASSERT_EQ(shown.size(), fragments.size()) << ::testing::PrintToString(shown);
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_NE(shown[i].find(fragments[i]), std::string::npos) << shown[i];
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
    }

    // The parameter services answer the request under way.
    void AnswerRead(bool found, bool mismatch = false) { Window().UpdateParms(found, mismatch); }
    void AnswerJob(bool completed) { Window().ProgrammingComplete(completed); }

    // The operator switches the modem off (when asked) and on again; the bootloader of `core`
    // (the fixture's by default) listens for its boot request.
    void PowerCycle(SimBootloaderCore* core = nullptr)
    {
        bool off = false;
        if (State() == FlashJobState::WaitPowerOff)
            Window().RxDsrChange(off);
        ASSERT_EQ(State(), FlashJobState::WaitPowerOn);
        if (onPowerOn)
            onPowerOn();
        (core != nullptr ? *core : boot.Core()).PowerOn();
        bool on = true;
        Window().RxDsrChange(on);
        ASSERT_EQ(State(), FlashJobState::BootRequest);
    }

    // From the modem switched on through banner and statistics to the flash data being
    // formatted.
    void ReachFormatting()
    {
        Window().timerResponse_Timer(); // boot request
        ASSERT_TRUE(UntilState(FlashJobState::StatsRequest));
        Window().timerResponse_Timer(); // statistics
        ASSERT_TRUE(UntilState(FlashJobState::Formatting));
    }

    // A firmware job from OK through the read and the factory defaults to the formatting.
    void ProgramFirmwareToFormatting()
    {
        ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
        Window().buttonOK_Click();
        AnswerRead(true);
        AnswerJob(true);
        ASSERT_NO_FATAL_FAILURE(PowerCycle());
        ASSERT_NO_FATAL_FAILURE(ReachFormatting());
    }

    // From the modem switched on through banner and statistics to the first sector sent.
    void StartSectorWriting()
    {
        ASSERT_NO_FATAL_FAILURE(ReachFormatting());
        Window().timerResponse_Timer(); // first sector
        ASSERT_EQ(State(), FlashJobState::WritingSectors);
    }

    // From a power prompt through banner, statistics and every sector to the run command.
    void RunBootloaderStage()
    {
        PowerCycle();
        ASSERT_NO_FATAL_FAILURE(StartSectorWriting());
        // Then the restart frame (not after boot code, which the job does not listen to).
        ASSERT_TRUE(Until([&] {
            return State() != FlashJobState::WritingSectors && State() != FlashJobState::AwaitEndStats &&
                   State() != FlashJobState::AwaitRestart;
        })) << "state " << static_cast<int>(State());
    }

    // A firmware job from OK to the restore: read, factory defaults, the firmware stage and
    // the second factory-defaults job.
    void ProgramFirmwareToRestore()
    {
        ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
        Window().buttonOK_Click();
        ASSERT_EQ(State(), FlashJobState::ReadingParms);
        AnswerRead(true);
        ASSERT_EQ(State(), FlashJobState::DefaultsJob);
        AnswerJob(true);
        RunBootloaderStage();
        ASSERT_EQ(State(), FlashJobState::DefaultsJob);
        AnswerJob(true);
        ASSERT_EQ(State(), FlashJobState::RestoreJob);
    }

    // True when bank `bank` of the simulator's flash holds the image's code area and the
    // bank CRC the bootloader checks is valid.
    bool BankHolds(int bank, const fwtest::ByteBuffer& image, std::uint16_t codeLength = kCodeLength)
    {
        const auto& flash = boot.Core().Flash();
        const std::size_t base = static_cast<std::size_t>(bank) * 32768 + 3072;
        if (!boot.Core().BankCrcValid(bank))
            return false;
        return std::equal(image.begin() + 3072 + 4, image.begin() + 3072 + 4 + codeLength,
                          flash.begin() + static_cast<std::ptrdiff_t>(base + 4));
    }

    ScriptedResponder boxes; // first: outlives everything that may show a box
    QTemporaryDir dir;
    std::string ini;
    PtyPair pty;
    SimBootloader boot{pty};
    FakeMainWindow mainWindow;
    std::function<void()> onPowerOn; // the line goes to the bootloader
    std::optional<ProgFlashRig> rig; // last: goes first
    fwtest::ByteBuffer firmware;
};
