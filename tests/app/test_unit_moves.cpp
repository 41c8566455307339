// Windows that hold a unit's values, reached through the real main window's menus, when the
// cable moves from unit A to unit B (another serial number, the same short ID): the device
// goes away and B appears at the same path, or the Primary link is swapped to the port where
// B is. Whatever the operator does next, B keeps its own values and nothing of A reaches it.
#include "calibration/ui/formmicroscada.h"
#include "diagnostics/stationfilter.h"
#include "diagnostics/ui/formoffline.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "link/swapports.h"
#include "main_window_fixture.h"
#include "modem/ui/formprogcommentid.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "platform/profile.h"
#include "unit_on_path.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace {

enum class Move { SamePath, OtherPort };

class UnitMoves : public MainWindowFixture, public ::testing::WithParamInterface<Move> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        Diagnostics::ResetStationFilter(Diagnostics::StationFilter);
        ASSERT_NO_FATAL_FAILURE(PlugUnit(unitA, Path("com1-unit"), "BCD", "Unit A"));
        ASSERT_TRUE(Platform::WritePrivateProfileString("Serial Devices", "Com1", Path("com1-unit"), ini));
        classComm& link = ComGen::PrimaryComm();
        link.CloseCommPort();
        ASSERT_TRUE(link.OpenCommPort(true));
    }

    void TearDown() override
    {
        StopMainWindow();
        unitA.Unplug();
        unitB.Unplug();
    }

    // A unit with short ID 7 and both external lines set up as outputs.
    void PlugUnit(UnitOnPath& unit, const std::string& path, const char* serialLetters, const char* comment)
    {
        ASSERT_TRUE(unit.Plug(path));
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 10, 2.10);
        image.Dev0.OriginAddress = 7;
        image.Dev0.ExternalIo = 0x30;
        SimModemImage::Load(unit.Modem(), image);
        unit.Modem().SetShortId(7);
        unit.Modem().SetReply("", UnitOnPath::Banner(7, serialLetters, comment));
    }

    // The cable moves from A to B.
    void MoveToUnitB()
    {
        classComm& link = ComGen::PrimaryComm();
        if (GetParam() == Move::SamePath) {
            unitA.Unplug();
            ASSERT_TRUE(Pump([&] { return !link.GetCommPortOpen(); }));
            ASSERT_NO_FATAL_FAILURE(PlugUnit(unitB, Path("com1-unit"), "BCE", "Unit B"));
            // A line query (the status bar's, any window's) opens the device there afresh.
            EXPECT_TRUE(link.GetDSR());
        } else {
            ASSERT_NO_FATAL_FAILURE(PlugUnit(unitB, Path("com2-unit"), "BCE", "Unit B"));
            ASSERT_TRUE(Platform::WritePrivateProfileString("Serial Devices", "Com2", Path("com2-unit"), ini));
            ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsSwapPorts"));
            ASSERT_EQ(link.portNumber, 2);
        }
        // The windows hear of the change on the next event turns.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // Runs the read-current-parameters window once it is up, to its end.
    bool ReadsToItsEnd()
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        return Pump([&] { return !service.loaded; }, 15000);
    }

    // Nothing unit B was sent holds A's comment or grounds its line 2.
    void ExpectNothingOfAInB()
    {
        for (const std::string& command : unitB.Modem().Commands()) {
            EXPECT_EQ(command.find("Unit A"), std::string::npos) << command;
            EXPECT_NE(command, "EXT2S");
        }
    }

    UnitOnPath unitA;
    UnitOnPath unitB;
};

TEST_P(UnitMoves, ProgramCommentShowsAndProgramsOnlyTheUnitOnTheCable)
{
    ASSERT_NO_FATAL_FAILURE(Trigger("menuEditProgCommentID"));
    formProgCommentID& window = GlobalWindow<formProgCommentID>();
    QObject::disconnect(window.timerResponse, &QTimer::timeout, nullptr, nullptr);
    ASSERT_TRUE(Pump([&] { return window.textComment->text() == "Unit A"; }, 15000));
    EXPECT_EQ(window.textSerNum->text().toStdString(), "564 - BCD");

    ASSERT_NO_FATAL_FAILURE(MoveToUnitB());
    // A's values are gone from the window; a program button pressed now sends nothing of A.
    EXPECT_NE(window.textSerNum->text().toStdString(), "564 - BCD");
    EXPECT_NE(window.textComment->text().toStdString(), "Unit A");
    window.buttonProgCommentStr->click();
    ASSERT_TRUE(ReadsToItsEnd());
    boxes.Clear();

    // F9 reads the unit there: B's own serial number and comment.
    window.textComment->setFocus();
    QTest::keyClick(window.textComment, Qt::Key_F9);
    ASSERT_TRUE(Pump([&] { return window.textComment->text() == "Unit B"; }, 15000));
    ASSERT_TRUE(ReadsToItsEnd());
    EXPECT_EQ(window.textSerNum->text().toStdString(), "565 - BCE");
    ASSERT_TRUE(Pump([&] { return window.IsActiveChild() && window.rule.cmdStep == formProgCommentID::StepIdle; }));

    // Programming the comment now programs B's own.
    window.buttonProgCommentStr->click();
    ASSERT_TRUE(Pump([&] { return unitB.Modem().ResetsDone() == 1; }, 15000));
    EXPECT_EQ(unitB.Modem().Comment(), "Unit B");
    ExpectNothingOfAInB();
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_P(UnitMoves, MicroScadaSwitchesLineOneWithTheOtherUnitsOwnLineTwo)
{
    // A's line 2 is grounded, B's open.
    unitA.Modem().SetReply("DIAG", "007:Unit ID=007,FPWR=05.0,RPWR=00.3,RSSI=-080,Remote RSSI=-070,TEMP=+025,"
                                   "SWB+=13.8,PEAK=01.5,EXT1=12.0,EXT2=00.2,Good=014,Total=015");
    ASSERT_NO_FATAL_FAILURE(Trigger("menuEngMicroScada"));
    formMicroScada& window = GlobalWindow<formMicroScada>();
    QObject::disconnect(window.timerResponse, &QTimer::timeout, nullptr, nullptr);
    ASSERT_TRUE(ReadsToItsEnd());
    ASSERT_TRUE(Pump([&] { return window.testState == ScadaIdle; }));
    window.buttonDiagsRead->click();
    ASSERT_TRUE(Pump([&] { return window.checkExt2OutputOn->isChecked(); }));

    ASSERT_NO_FATAL_FAILURE(MoveToUnitB());
    // Nothing of A's lines is shown or can be switched.
    EXPECT_FALSE(window.checkExt1OutputOn->isEnabled());
    EXPECT_FALSE(window.checkExt2OutputOn->isChecked());
    window.checkExt1OutputOn->click();

    // The window waits for the unit there and reads it (a few ticks), or reads it at once
    // after the swap; then the operator reads B's lines and switches line 1.
    for (int tick = 0; tick <= formMicroScada::DsrReturnTicks && window.testState == ScadaDsrHigh; ++tick)
        window.timerResponse_Timer();
    ASSERT_TRUE(ReadsToItsEnd());
    ASSERT_TRUE(Pump([&] { return window.testState == ScadaIdle; }));
    window.buttonDiagsRead->click();
    ASSERT_TRUE(Pump([&] { return window.checkExt1OutputOn->isEnabled() && window.testState == ScadaIdle; }));
    EXPECT_FALSE(window.checkExt2OutputOn->isChecked());
    window.checkExt1OutputOn->click();
    ASSERT_TRUE(Pump([&] {
        const auto& commands = unitB.Modem().Commands();
        return std::count(commands.begin(), commands.end(), "DIAG") >= 2 && window.testState == ScadaIdle;
    }));
    const auto& commands = unitB.Modem().Commands();
    // B's line 1 was grounded: switched, it opens; line 2 keeps B's own state (open).
    EXPECT_NE(std::find(commands.begin(), commands.end(), "EXT1C"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "EXT2C"), commands.end());
    ExpectNothingOfAInB();
    EXPECT_EQ(window.labelExt2->text().toStdString(), "OFF (Open)");
}

TEST_P(UnitMoves, OfflineDiagnosticsSwitchesLineOneWithTheOtherUnitsOwnLineTwo)
{
    unitA.Modem().SetReply("DIAG", "007:Unit ID=007,FPWR=05.0,RPWR=00.3,RSSI=-080,Remote RSSI=-070,TEMP=+025,"
                                   "SWB+=13.8,PEAK=01.5,EXT1=12.0,EXT2=00.2,Good=014,Total=015");
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsOffLineDiags"));
    formOffLine& window = GlobalWindow<formOffLine>();
    QObject::disconnect(window.timerResponse, &QTimer::timeout, nullptr, nullptr);
    QObject::disconnect(window.timerDiagnostics, &QTimer::timeout, nullptr, nullptr);
    const auto idle = [&] { return window.rule.cmdStep == formOffLine::StepIdle; };
    ASSERT_TRUE(ReadsToItsEnd());
    ASSERT_TRUE(Pump(idle));
    window.buttonDiagsRead->click();
    ASSERT_TRUE(Pump([&] { return window.checkExt2OutputOn->isChecked() && idle(); }));

    ASSERT_NO_FATAL_FAILURE(MoveToUnitB());
    EXPECT_FALSE(window.checkExt1OutputOn->isEnabled());
    EXPECT_FALSE(window.checkExt2OutputOn->isChecked());
    window.checkExt1OutputOn->click();

    for (int tick = 0; tick <= 5 && window.rule.cmdStep == formOffLine::StepModemRestart; ++tick)
        window.timerResponse_Timer();
    ASSERT_TRUE(ReadsToItsEnd());
    ASSERT_TRUE(Pump(idle));
    window.buttonDiagsRead->click();
    ASSERT_TRUE(Pump([&] { return window.checkExt1OutputOn->isEnabled() && idle(); }));
    EXPECT_FALSE(window.checkExt2OutputOn->isChecked());
    window.checkExt1OutputOn->click();
    ASSERT_TRUE(Pump([&] {
        const auto& commands = unitB.Modem().Commands();
        return std::count(commands.begin(), commands.end(), "DIAG") >= 2 && idle();
    }));
    const auto& commands = unitB.Modem().Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "EXT1C"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "EXT2C"), commands.end());
    ExpectNothingOfAInB();
}

INSTANTIATE_TEST_SUITE_P(Moves, UnitMoves, ::testing::Values(Move::SamePath, Move::OtherPort),
                         [](const ::testing::TestParamInfo<Move>& info) {
                             return std::string(info.param == Move::SamePath ? "SamePath" : "OtherPort");
                         });

} // namespace
