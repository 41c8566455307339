// A firmware load through the real main window's menus, with the program's own parameter
// windows: the simulated modem answers them, and from the power cycle to the run command the
// simulated bootloader has the line (both on one pseudo-terminal). What the operator chooses
// from the menus meanwhile must not reach the bootloader, and a click on the programming window
// gives the line the settings of the job under way.
#include "app/appstate.h"
#include "app/mdimain.h"
#include "firmware/ui/formprogflash.h"
#include "firmware/ui/progflashcommands.h"
#include "modem/ui/formverreqst.h"
#include "paramui/ui/formparmsrdwr.h"
#include "main_window_fixture.h"

#include "../firmware/fwtest.h"
#include "sim_bootloader.h"

#include <QPushButton>
#include <QTest>

#include <map>

namespace {

using Platform::MsgResult;

constexpr const char* kRefusal = "Must close Program Flash before performing this operation.";

class FirmwareLoadOnMenus : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(false));
        factory = DefaultImage();
        // Parameter and radio table formats this program writes.
        sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                             "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
        const ModemParmImage unit = SimModemImage::LabUnit();
        SimModemImage::Load(sim, unit);
        SimModemImage::LoadFactoryState(sim, factory);
        for (int device = 0; device <= 2; ++device)
            before[device] = Values(sim.DeviceList(device));
        beforeTable = sim.DeckTable();

        firmware = fwtest::FirmwareBytes(32768, 1, 2000, "Zoruvur-MX");
        const QString code = dir.filePath("zoruvurm.bin");
        ASSERT_TRUE(fwtest::WriteFile(code, firmware));
        AppState::CodeFileName = code.toStdString();
        LineTo(true);
    }
    void TearDown() override { StopMainWindow(); }

    static formProgFlash& Flash() { return ProgFlashCommands::ProgFlashWindow(); }
    static FlashJobState State() { return Flash().jobState(); }

    void LineTo(bool application)
    {
        boot.SetListening(!application);
        sim.SetListening(application);
    }

    // Runs events until done() holds; once the bootloader has taken its run command the
    // modem's application has the line again.
    bool Until(const std::function<bool()>& done, int maxMs = 30000)
    {
        return Pump([&] {
            if (boot.Core().RunCommands() > 0)
                LineTo(true);
            return done();
        }, maxMs);
    }

    // Program Firmware, OK: the read and the factory defaults through the parameter windows,
    // the power cycle, banner and statistics, and the first frames of the load. The window's
    // time-outs are the test's.
    void LoadUnderWay()
    {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuProgramFirmware"));
        QObject::disconnect(Flash().timerResponse, &QTimer::timeout, nullptr, nullptr);
        QTest::mouseClick(Flash().buttonOK, Qt::LeftButton);
        ASSERT_TRUE(Until([] { return State() == FlashJobState::WaitPowerOff; }))
            << "state " << static_cast<int>(State());
        ASSERT_EQ(sim.Comment(), factory.Identity.comment); // the factory defaults came first
        boot.SetPower(false);
        ASSERT_TRUE(Until([] { return State() == FlashJobState::WaitPowerOn; }));
        LineTo(false);
        boot.SetPower(true);
        ASSERT_TRUE(Until([] { return State() == FlashJobState::BootRequest; }));
        ASSERT_TRUE(Flash().IsActiveChild());
        Flash().timerResponse_Timer(); // boot request
        ASSERT_TRUE(Until([] { return State() == FlashJobState::StatsRequest; }));
        Flash().timerResponse_Timer(); // statistics
        ASSERT_TRUE(Until([] { return State() == FlashJobState::Formatting; }));
        Flash().timerResponse_Timer(); // the first frame
        ASSERT_EQ(State(), FlashJobState::WritingSectors);
        ASSERT_TRUE(Until([&] { return boot.Core().GoodFrames() >= 3; }));
    }

    static std::map<int, int> Values(const std::vector<std::pair<int, int>>& pairs)
    {
        return {pairs.begin(), pairs.end()};
    }

    // The load is in the flash and the modem holds every value it had before the job.
    void ExpectLoadedAndModemWhole()
    {
        const auto& flash = boot.Core().Flash();
        const std::size_t base = 32768 + 3072 + 4;
        EXPECT_TRUE(boot.Core().BankCrcValid(1));
        EXPECT_TRUE(std::equal(firmware.begin() + 3072 + 4, firmware.begin() + 3072 + 4 + 2000,
                               flash.begin() + static_cast<std::ptrdiff_t>(base)));
        for (int device = 0; device <= 2; ++device) {
            const std::map<int, int> now = Values(sim.DeviceList(device));
            for (const auto& [number, value] : before[device]) {
                const auto held = now.find(number);
                ASSERT_NE(held, now.end()) << "device " << device << " parameter " << number;
                EXPECT_EQ(held->second, value) << "device " << device << " parameter " << number;
            }
        }
        EXPECT_EQ(sim.Comment(), "Lab unit 3");
        EXPECT_EQ(sim.ReplyTo("CWID"), "001:CWID is 30,\"LAB3\",");
        EXPECT_EQ(sim.DeckTable(), beforeTable);
    }

    bool holdAck = false; // read by the bootloader's write gate: outlives it
    SimBootloader boot{pty};
    ModemParmImage factory;
    std::map<int, int> before[3];
    std::vector<int> beforeTable;
    fwtest::ByteBuffer firmware;
};

// Read Parameters (OK in its dialog) and a version request chosen while the load waits for its
// window: each is refused with the box, nothing of theirs reaches the bootloader, and a click
// on the programming window completes the load.
TEST_F(FirmwareLoadOnMenus, OtherJobsChosenDuringTheLoadAreRefused)
{
    // The answer to the third frame waits until the menu item has been chosen: the load is
    // certainly under way then, however fast the program runs.
    holdAck = true;
    boot.SetWriteGate([this](std::size_t) { return !holdAck || boot.Core().GoodFrames() < 3; });
    ASSERT_NO_FATAL_FAILURE(LoadUnderWay());

    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    ASSERT_NO_FATAL_FAILURE(Trigger("menuEditReadParms"));
    ASSERT_TRUE(dialog.loaded);
    ASSERT_EQ(State(), FlashJobState::WritingSectors);
    holdAck = false;
    // The frame on its way is answered; the next one waits for the programming window.
    ASSERT_TRUE(Until([] { return !Flash().IsActiveChild() && Flash().Vars().framesSent == 0; }));
    const std::size_t heard = boot.BytesHeard();
    const std::size_t modemHeard = sim.Commands().size();

    QTest::mouseClick(dialog.buttonOK, Qt::LeftButton);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, kRefusal);
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Critical);
    EXPECT_EQ(dialog.state(), formParmsRdWr::StateIdle);

    ASSERT_NO_FATAL_FAILURE(Trigger("menuEditVersion"));
    ASSERT_TRUE(Until([&] { return boxes.Boxes().size() == 2; }, 5000)) << "no refusal of the version request";
    EXPECT_EQ(boxes.LastBox().text, kRefusal);
    EXPECT_EQ(GlobalWindow<formVerReqst>().rule.cmdStep, 0);

    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(boot.BytesHeard(), heard);
    EXPECT_EQ(sim.Commands().size(), modemHeard);
    EXPECT_EQ(State(), FlashJobState::WritingSectors);

    Flash().SetFocusToWindow(); // the operator clicks the programming window
    ASSERT_TRUE(Until([] { return !Flash().loaded; }, 60000)) << "state " << static_cast<int>(State());
    EXPECT_EQ(boot.Core().BadFrames(), 0);
    EXPECT_EQ(boot.Core().RunCommands(), 1);
    EXPECT_EQ(boxes.LastBox().text, "Flash Programming Complete.");
    ExpectLoadedAndModemWhole();
}

// The Primary ASCII terminal runs the link at its own speed; opened during the restore and left
// for the programming window, it leaves the restore no other speed than the parameter windows'
// own: the restore completes and every value is back in the modem.
TEST_F(FirmwareLoadOnMenus, ProgrammingWindowClickedDuringTheRestoreGivesTheLineTheParameterSettings)
{
    classComm& link = ComGen::PrimaryComm();
    link.baudRate = 19200; // the terminal's speed
    sim.SetAnswerOnlyAtBaud(link.qspBaudRate);
    ASSERT_NO_FATAL_FAILURE(LoadUnderWay());

    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(Until([&] {
        return State() == FlashJobState::RestoreJob && dialog.loaded && dialog.state() >= formParmsRdWr::StateComment;
    }, 60000)) << "state " << static_cast<int>(State());
    // What the restore sends while the terminal is the active window waits in the line for
    // the modem, which judges its speed when it reads it.
    sim.SetListening(false);
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsTextPrimary"));
    ASSERT_EQ(link.GetWorkingBaudRate(), 19200);
    Flash().SetFocusToWindow();
    EXPECT_EQ(link.GetWorkingBaudRate(), link.qspBaudRate);
    sim.SetListening(true);

    ASSERT_TRUE(Until([] { return !Flash().loaded; }, 60000))
        << "state " << static_cast<int>(State()) << ", dialog at " << dialog.state();
    EXPECT_EQ(boxes.LastBox().text, "Flash Programming Complete.");
    ExpectLoadedAndModemWhole();
}

} // namespace
