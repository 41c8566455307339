// The parameter editor as the operator reaches it: the real main window's Edit menu reads the
// simulated modem, opens the editor, and programs the set back.
#include "modem_window_fixture.h"

#include "app/appstate.h"
#include "app/mdimain.h"
#include "paramui/parmjobs.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/formradioparms.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <tuple>

namespace {

class EditorMenuTest : public ModemWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrepareSettings("modemprog.ini"));
        ResetModes();
        // DTR raised: the pseudo-terminal loops it back as DSR, so a modem counts as attached.
        General::WriteIni(ini, "Primary Port Settings", "DTR Enabled", true);
        window = std::make_unique<MDIMain>(ini);
        window->showSplash = [] {};
        window->MDIForm_Load("");
        LoadTestRadio();
        window->resize(1200, 900);
        window->show();
        window->MDIForm_Activate(); // the first activation opens the Primary link
    }

    void TearDown() override
    {
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
        window.reset();
        ComGen::ReleaseCommObjects();
    }

    // Runs an Edit menu job: the item, then the dialog's OK button, to the dialog's end.
    void RunMenuJob(const char* item, ParmJobMode job)
    {
        window->MenuItem(item)->trigger();
        formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
        ASSERT_TRUE(dialog.loaded);
        ASSERT_EQ(dialog.parmMode, job);
        ASSERT_TRUE(dialog.buttonOK->isVisible());
        QTest::mouseClick(dialog.buttonOK, Qt::LeftButton);
        ASSERT_TRUE(Pump([&] { return !dialog.loaded || dialog.state() == formParmsRdWr::StateIdle; }, 20000));
    }

    std::unique_ptr<MDIMain> window;
};

// A Zoruvur-MX 2.21 on a half channel whose device 0 holds the factory defaults, among them
// a network speed, a fan timeout and a select voltage the editor cannot show for it: read,
// OK in the editor without an edit, and program leave the modem as it was.
TEST_F(EditorMenuTest, ReadEditorOkProgramChangesNothingInTheModem)
{
    ModemParmImage unit = DefaultImage();
    SetLabUnitIdentity(unit.Identity, 21, 221);
    unit.Tune.ChanBW = 1;
    unit.Dev0.NetBaudRate = 8;
    unit.Dev0.TxControlledFanValue = 10;
    unit.Dev0.ChannelSelectVoltageValue = 25;
    unit.Dev0.OriginAddress = 1;
    SetLabUnitTables(unit);
    sim.SetReply("", "001:LUMENWAVE v2.21 Zoruvur-MX BCD \"Lab unit 3\"");
    sim.SetReply("LIST", "001: V2.21 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    LoadSim(unit);
    sim.SetReply("DECK00NOVPARD", DeckReply(unit, 16));
    sim.SetSplitReplies(4);
    const auto lists = std::make_tuple(sim.DeviceList(0), sim.DeviceList(1), sim.DeviceList(2));
    const std::string comment = sim.Comment();
    const int shortId = sim.ShortId();

    ASSERT_NO_FATAL_FAILURE(RunMenuJob("menuEditReadParms", ParmJob::Read));
    ASSERT_EQ(UserParms.Identity.versionNumber, 221);
    ASSERT_EQ(UserParms.Dev0.NetBaudRate, 8);
    const ModemParmImage read = UserParms;

    window->MenuItem("menuEditSetup")->trigger();
    formRadioParms& editor = GlobalWindow<formRadioParms>();
    ASSERT_TRUE(editor.loaded);
    QTest::mouseClick(editor.buttonOK, Qt::LeftButton);
    EXPECT_FALSE(editor.loaded);
    EXPECT_EQ(UserParms, read);

    const std::size_t before = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(RunMenuJob("menuEditProgram", ParmJob::ProgramSeries));
    EXPECT_GT(sim.Commands().size(), before); // the unit was read again
    EXPECT_EQ(std::make_tuple(sim.DeviceList(0), sim.DeviceList(1), sim.DeviceList(2)), lists);
    EXPECT_EQ(sim.Comment(), comment);
    EXPECT_EQ(sim.ShortId(), shortId);
    for (const std::string& c : CommandsFrom(before))
        EXPECT_EQ(c.find("SET"), std::string::npos) << c;
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A read that did not include a value (no CWID step with the link set to the Zova port, or
// a modem whose lists leave parameters out), then Program Parameters to a modem that has
// them, with nothing edited: the modem keeps its own values, value by value.
struct UnreadCase {
    const char* name;
    bool zovaPort;           // the read goes without its CWID step
    bool shortLists;         // the read's device lists lack a parameter each
    bool throughFile;        // the set is saved as a data file and opened again later
};

class UnreadValuesTest : public EditorMenuTest, public ::testing::WithParamInterface<UnreadCase> {};

TEST_P(UnreadValuesTest, ProgramWithoutAnEditKeepsWhatTheReadDidNotSee)
{
    const UnreadCase c = GetParam();
    ModemParmImage unit = SimModemImage::LabUnit();
    unit.Cwid = {30, "ABC123"};
    LoadSim(unit);
    sim.SetReply("CWID", "001:CWID is 30,\"ABC123\",");
    sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                         "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    const auto lists = std::make_tuple(sim.DeviceList(0), sim.DeviceList(1), sim.DeviceList(2));
    auto without = [](std::vector<std::pair<int, int>> pairs, int number) {
        std::erase_if(pairs, [number](const auto& pair) { return pair.first == number; });
        return pairs;
    };
    if (c.shortLists) {
        // Transmit time-out and DTE rate are not reported by this read.
        sim.SetDeviceList(0, without(std::get<0>(lists), 31));
        sim.SetDeviceList(1, without(std::get<1>(lists), 11));
    }
    classComm& link = ComGen::PrimaryComm();
    link.tcpUseZovaPort = c.zovaPort;
    ASSERT_NO_FATAL_FAILURE(RunMenuJob("menuEditReadParms", ParmJob::Read));
    link.tcpUseZovaPort = false;
    const auto& readCommands = sim.Commands();
    EXPECT_EQ(std::count(readCommands.begin(), readCommands.end(), "CWID"), c.zovaPort ? 0 : 1);
    if (c.throughFile) {
        // Save Data File As, then, in a later run that starts from the factory set, Open
        // Data File: what the read did not include is still not the modem's.
        const std::string file = Path("read.dat");
        boxes.AnswerFile(file);
        window->MenuItem("menuFileSaveAs")->trigger();
        ModemParmImage later = DefaultImage();
        later.Unread = {};
        UserParms = later;
        boxes.AnswerFile(file);
        window->MenuItem("menuFileOpen")->trigger();
        ASSERT_EQ(boxes.Files().size(), 2u);
    }

    // The modem now reports everything.
    sim.SetDeviceList(0, std::get<0>(lists));
    sim.SetDeviceList(1, std::get<1>(lists));
    const std::size_t before = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(RunMenuJob("menuEditProgram", ParmJob::ProgramSeries));
    for (const std::string& command : CommandsFrom(before)) {
        EXPECT_NE(command.rfind("CWID ", 0), 0u) << command;
        EXPECT_EQ(command.find("NOVSET"), std::string::npos) << command;
    }
    EXPECT_EQ(sim.DeviceList(0), std::get<0>(lists));
    EXPECT_EQ(sim.DeviceList(1), std::get<1>(lists));
    // The series dialog waits for the next unit.
    QTest::mouseClick(GlobalWindow<formParmsRdWr>().buttonCancel, Qt::LeftButton);

    // Read back: the station identification is the modem's own, interval and text.
    ASSERT_NO_FATAL_FAILURE(RunMenuJob("menuEditReadParms", ParmJob::Read));
    EXPECT_EQ(UserParms.Cwid.interval, 30);
    EXPECT_EQ(UserParms.Cwid.idText, "ABC123");
    EXPECT_EQ(UserParms.Dev0.TxTimeout, unit.Dev0.TxTimeout);
    EXPECT_EQ(UserParms.Dev1.DteBaudRate, unit.Dev1.DteBaudRate);
    for (const auto& box : boxes.Boxes())
        ADD_FAILURE() << box.title << ": " << box.text;
}

INSTANTIATE_TEST_SUITE_P(Reads, UnreadValuesTest,
                         ::testing::Values(UnreadCase{"ZovaPort", true, false, false},
                                           UnreadCase{"ShortLists", false, true, false},
                                           UnreadCase{"ZovaPortThroughFile", true, false, true},
                                           UnreadCase{"ShortListsThroughFile", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
