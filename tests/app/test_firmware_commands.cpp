// The firmware commands as the operator chooses them from the real main window's menus while a
// job's parameter read is under way, with the real read-current-parameters window and the
// simulated modem on a pseudo-terminal. A message box runs the event loop while it is open, as
// a modal box does.
#include "app/appstate.h"
#include "app/mdimain.h"
#include "firmware/ui/formprogflash.h"
#include "firmware/ui/progflashcommands.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "main_window_fixture.h"
#include "paramui/ui/formparmsgetcurrent.h"

#include "../firmware/fwtest.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <memory>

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

    // "Program Firmware", then OK in the window it opens; the read under way is its own.
    void ProgramFirmwareOk()
    {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuProgramFirmware"));
        ASSERT_TRUE(Flash().loaded);
        ASSERT_EQ(Flash().jobState(), FlashJobState::Idle);
        QTest::mouseClick(Flash().buttonOK, Qt::LeftButton);
        ASSERT_TRUE(Pump([] { return Reader().loaded && Reader().state() != 0; }))
            << "the read did not start";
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
        Reader().timerResponse_Timer();
        QApplication::processEvents();
    }
    ASSERT_TRUE(Reader().loaded);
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

} // namespace
