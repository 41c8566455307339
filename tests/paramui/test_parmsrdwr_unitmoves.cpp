// The parameter job dialog when the unit on the cable changes under a job: a read or a write
// stops at once, a read keeps nothing of what it read, and nothing of a write reaches the
// unit that comes next; a job that writes a unit's own
// values back writes them only into the unit they came from; the unit's own restart at the
// end of a job is no lost unit.
#include "parmui_fixture.h"

#include "foundation/general.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/parmwindows.h"
#include "platform/profile.h"
#include "platform/serialcontrol.h"

#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>

namespace {

constexpr const char* LostUnitText = "Unit disconnected: the Parameters were not all Programmed!";
constexpr const char* LostReadText = "Unit disconnected: the Parameters were not Read!";
// The first write the jobs below make into the device lists: TX time-out 60.
constexpr const char* TxTimeoutPair = "DEV00NOVSET 031:060";
// A request in the middle of a read: the first unit's device 0 list is in by then.
constexpr const char* Dev1Request = "DEV01NOVPARD";

// A unit behind a device path of its own, so that it can go away and another come there.
struct PluggedUnit {
    std::string path;
    std::unique_ptr<PtyPair> device;
    std::unique_ptr<SimModem> modem;
    // What it held when it was plugged in.
    std::map<int, std::vector<std::pair<int, int>>> lists;
    std::string comment;
};

class UnitMoves : public ParmWindowTest {
protected:
    void SetUp() override
    {
        ParmWindowTest::SetUp();
        other = UnitImage();
        other.Dev0.TxTimeout = 45;
        other.Dev1.DataForwardTimer = 9;
        ASSERT_NO_FATAL_FAILURE(Plug(unitA, Path("com1-device"), unit, "BCD"));
        ASSERT_TRUE(Platform::WritePrivateProfileString("Serial Devices", "Com1", unitA.path, ini));
        UserParms = unit;
        UserParms.Dev0.TxTimeout = 60;
        UserParms.Dev1.DataForwardTimer = 15;
        UserParms.Identity.comment = "Pump station";
        TransferParms = UserParms;
    }

    void TearDown() override
    {
        Platform::SetLinelessDsr(Path("com1-device"), std::nullopt);
        ParmWindowTest::TearDown();
        Unplug(unitA);
        Unplug(unitB);
    }

    void Plug(PluggedUnit& u, const std::string& path, const ModemParmImage& image, const std::string& serial)
    {
        u.path = path;
        u.device = std::make_unique<PtyPair>();
        ASSERT_TRUE(u.device->Ok());
        std::remove(path.c_str());
        ASSERT_EQ(::symlink(u.device->SlavePath().c_str(), path.c_str()), 0);
        u.modem = std::make_unique<SimModem>(*u.device);
        Load(*u.modem, image, serial);
        u.lists = SimModemImage::DeviceLists(image);
        u.comment = u.modem->Comment();
    }

    // The unit's set, the parameter format this program writes, and its serial number.
    static void Load(SimModem& modem, const ModemParmImage& image, const std::string& serial)
    {
        SimModemImage::Load(modem, image);
        modem.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 "
                               "SM=02 T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
        modem.SetSerialLetters(serial);
    }

    // The path goes with the device: pseudo-terminal numbers are shared by every process, and
    // a path left leading to a closed one could lead to another process's terminal.
    static void Unplug(PluggedUnit& u)
    {
        if (!u.path.empty())
            std::remove(u.path.c_str());
        u.modem.reset();
        u.device.reset();
    }

    // The unit holds, value by value, what it held when it was plugged in, and heard nothing.
    static void ExpectUntouched(const PluggedUnit& u)
    {
        EXPECT_EQ(u.modem->Commands(), std::vector<std::string>{});
        for (const auto& [device, pairs] : u.lists)
            EXPECT_EQ(u.modem->DeviceList(device), pairs) << "device " << device;
        EXPECT_EQ(u.modem->Comment(), u.comment);
        EXPECT_EQ(u.modem->ResetsDone(), 0);
    }

    static bool Holds(SimModem& modem, int device, int number, int value)
    {
        const auto& list = modem.DeviceList(device);
        return std::find(list.begin(), list.end(), std::make_pair(number, value)) != list.end();
    }

    static formParmsRdWr& Dialog() { return GlobalWindow<formParmsRdWr>(); }

    // The DSR line of the cable on Com1, as the link polls it while its port is open
    // (std::nullopt: asserted again).
    void SetCom1Dsr(std::optional<bool> level)
    {
        Platform::SetLinelessDsr(Path("com1-device"), level);
        const bool on = level.value_or(true);
        ASSERT_TRUE(Pump([on] {
            const classComm& link = ComGen::PrimaryComm();
            return !link.GetCommPortOpen() || ComGen::PrimaryComm().GetDSR() == on;
        }));
    }

    // Starts a job as a window of another subsystem does, the tests ticking its timers.
    static void StartForWindow(ParmJobMode job, ProgCompleteSubscriber* client, const ExpectedUnit& expected)
    {
        ParmWindows::StartParmJob(job, true, 1, client, nullptr, expected);
        formParmsRdWr& dialog = Dialog();
        QObject::disconnect(dialog.timerAutoStart, &QTimer::timeout, nullptr, nullptr);
        QObject::disconnect(dialog.timerResponse, &QTimer::timeout, nullptr, nullptr);
        dialog.timerAutoStart_Timer();
    }

    PluggedUnit unitA;
    PluggedUnit unitB;
    ModemParmImage other;
    RecordingProgSubscriber programmer;
};

// ---- A read or a write whose unit goes away ------------------------------------------------

// How the job is started: from the Edit menu (Read, Copy, Program) or for another window
// (job 14).
enum class Started { Read, Copy, Program, ForWindow };
// How the unit goes away while the job writes.
enum class Move { DeviceReplaced, OtherPort, DsrDropped };

struct MoveCase {
    Started started;
    Move move;
};

class JobInterrupted : public UnitMoves, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(JobInterrupted, StopsAtOnceAndTheNextUnitGetsNothing)
{
    const MoveCase c = GetParam();
    const bool reading = c.started == Started::Read;
    // Unit A loses the frame of the read's device 1 request, or of the first device-list
    // write: the job waits in that step.
    const std::string waitsOn = reading ? Dev1Request : TxTimeoutPair;
    unitA.modem->SetHearOnlySend(waitsOn, 2);
    const ModemParmImage userBefore = UserParms;
    const ModemParmImage transferBefore = TransferParms;
    const std::string dataFileBefore = AppState::DataFileName;
    RecordingParmsSubscriber reader;
    formParmsRdWr& dialog = Dialog();
    switch (c.started) {
    case Started::Read:
        ASSERT_TRUE(ParmWindows::OpenParmsRdWr(ParmJob::Read, false, true));
        dialog.RegisterForParms(&reader);
        QObject::disconnect(dialog.timerResponse, &QTimer::timeout, nullptr, nullptr);
        dialog.buttonOK_Click();
        break;
    case Started::Copy:
    case Started::Program:
        ASSERT_TRUE(ParmWindows::OpenParmsRdWr(c.started == Started::Copy ? ParmJob::Copy : ParmJob::ProgramSeries,
                                               false, true));
        dialog.RegisterForProgComplete(&programmer);
        QObject::disconnect(dialog.timerResponse, &QTimer::timeout, nullptr, nullptr);
        dialog.buttonOK_Click();
        break;
    case Started::ForWindow:
        StartForWindow(ParmJob::WriteTuneSettings, &programmer, General::LettersToUnitId("BCD"));
        break;
    }
    ASSERT_TRUE(Pump(
        [&] {
            const auto& heard = unitA.modem->Commands();
            const bool inStep = reading ? dialog.state() != formParmsRdWr::StateIdle
                                        : dialog.state() == formParmsRdWr::StateDev0;
            return inStep && !heard.empty() && heard.back() == waitsOn;
        },
        15000));
    EXPECT_TRUE(boxes.Boxes().empty());

    classComm& link = ComGen::PrimaryComm();
    switch (c.move) {
    case Move::DeviceReplaced:
        Unplug(unitA);
        ASSERT_TRUE(Pump([&] { return dialog.state() == formParmsRdWr::StateIdle; }));
        ASSERT_NO_FATAL_FAILURE(Plug(unitB, Path("com1-device"), other, "BCE"));
        break;
    case Move::OtherPort:
        // The link opened on the port where unit B is.
        ASSERT_NO_FATAL_FAILURE(Plug(unitB, Path("com2-device"), other, "BCE"));
        ASSERT_TRUE(Platform::WritePrivateProfileString("Serial Devices", "Com2", unitB.path, ini));
        link.CloseCommPort();
        link.portNumber = 2;
        ASSERT_TRUE(link.OpenCommPort(false));
        ASSERT_TRUE(Pump([&] { return dialog.state() == formParmsRdWr::StateIdle; }));
        break;
    case Move::DsrDropped: {
        // The cable moves from unit A to unit B on the same serial port: DSR falls, and the
        // same device leads to unit B.
        ASSERT_NO_FATAL_FAILURE(SetCom1Dsr(false));
        ASSERT_EQ(dialog.state(), formParmsRdWr::StateIdle);
        unitA.modem.reset();
        unitB.device = std::move(unitA.device);
        unitB.path = std::exchange(unitA.path, std::string());
        unitB.modem = std::make_unique<SimModem>(*unitB.device);
        Load(*unitB.modem, other, "BCE");
        unitB.lists = SimModemImage::DeviceLists(other);
        unitB.comment = unitB.modem->Comment();
        ASSERT_NO_FATAL_FAILURE(SetCom1Dsr(std::nullopt));
        break;
    }
    }
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, reading ? LostReadText : LostUnitText);
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Critical);
    // Program stays open for the next unit; the others end, not completed.
    const bool endsUncompleted = c.started == Started::Copy || c.started == Started::ForWindow;
    EXPECT_EQ(programmer.calls, endsUncompleted ? std::vector<bool>{false} : std::vector<bool>{});
    // A read keeps nothing: neither unit's values reach the program's sets or its file name.
    using ReadCalls = std::vector<std::pair<bool, bool>>;
    EXPECT_EQ(reader.calls, reading ? ReadCalls(1, {false, false}) : ReadCalls());
    EXPECT_EQ(UserParms, userBefore);
    EXPECT_EQ(UserParms.Identity.comment, userBefore.Identity.comment);
    EXPECT_EQ(TransferParms, transferBefore);
    EXPECT_EQ(AppState::DataFileName, dataFileBefore);

    // The time-outs of the abandoned step come and go; a job left open (Program waits for
    // the next unit) stays idle until the operator starts it.
    for (int tick = 0; tick < 5; ++tick)
        dialog.timerResponse_Timer();
    Pump([&] { return !unitB.modem->Commands().empty(); }, 300);
    EXPECT_EQ(dialog.loaded, c.started == Started::Program);
    ExpectUntouched(unitB);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

const MoveCase kMoveCases[] = {
    {Started::Read, Move::DeviceReplaced},    {Started::Read, Move::OtherPort},
    {Started::Read, Move::DsrDropped},
    {Started::Copy, Move::DeviceReplaced},    {Started::Copy, Move::OtherPort},
    {Started::Copy, Move::DsrDropped},        {Started::Program, Move::DeviceReplaced},
    {Started::Program, Move::DsrDropped},     {Started::ForWindow, Move::DeviceReplaced},
    {Started::ForWindow, Move::OtherPort},    {Started::ForWindow, Move::DsrDropped},
};

std::string MoveCaseName(const ::testing::TestParamInfo<MoveCase>& info)
{
    static const char* const started[] = {"Read", "Copy", "Program", "ForWindow"};
    static const char* const move[] = {"DeviceReplaced", "OtherPort", "DsrDropped"};
    return std::string(started[static_cast<int>(info.param.started)]) + move[static_cast<int>(info.param.move)];
}

INSTANTIATE_TEST_SUITE_P(JobsAndMoves, JobInterrupted, ::testing::ValuesIn(kMoveCases), MoveCaseName);

TEST_F(UnitMoves, UnitReplacedBehindTheResetQuestionIsNotReset)
{
    // The operator is asked before the reset; the cable moves while the box is open.
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.title != "Zoruvur Reset")
            return;
        Unplug(unitA);
        ASSERT_TRUE(Pump([] { return !ComGen::PrimaryComm().GetCommPortOpen(); }));
        ASSERT_NO_FATAL_FAILURE(Plug(unitB, Path("com1-device"), other, "BCE"));
    });
    ASSERT_TRUE(ParmWindows::OpenParmsRdWr(ParmJob::Copy, false, false));
    formParmsRdWr& dialog = Dialog();
    dialog.RegisterForProgComplete(&programmer);
    dialog.buttonOK_Click();
    ASSERT_TRUE(Pump([&] { return !dialog.loaded; }, 15000));

    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.LastBox().text, "Unit disconnected: the Zoruvur Reset was not Applied!");
    EXPECT_EQ(programmer.calls, std::vector<bool>{false});
    ExpectUntouched(unitB);
}

TEST_F(UnitMoves, DsrFallingWhileTheUnitRestartsEndsTheJobNormally)
{
    // The unit acknowledges the reset and restarts later; its DSR falls and rises meanwhile.
    unitA.modem->SetResetAnswers(false, false);
    ASSERT_TRUE(ParmWindows::OpenParmsRdWr(ParmJob::Copy, false, true));
    formParmsRdWr& dialog = Dialog();
    dialog.RegisterForProgComplete(&programmer);
    dialog.buttonOK_Click();
    ASSERT_TRUE(Pump([&] { return dialog.state() == formParmsRdWr::StateWaitRestart; }, 15000));
    ASSERT_NO_FATAL_FAILURE(SetCom1Dsr(false));
    ASSERT_NO_FATAL_FAILURE(SetCom1Dsr(std::nullopt));
    unitA.modem->SendRestart();

    ASSERT_TRUE(Pump([&] { return !dialog.loaded; }));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(programmer.calls, std::vector<bool>{true});
    EXPECT_EQ(unitA.modem->ResetsDone(), 1);
    EXPECT_TRUE(Holds(*unitA.modem, 0, 31, 60));
}

// ---- Values written back only into the unit they came from -------------------------------

// The jobs other windows start with a unit's own values (the serial number of unit A).
class WriteBack : public UnitMoves, public ::testing::WithParamInterface<ParmJobMode> {};

TEST_P(WriteBack, AnotherUnitOnThePathGetsNothing)
{
    // Unit A's values were read; then unit A goes and unit B comes on the same path.
    Unplug(unitA);
    ASSERT_NO_FATAL_FAILURE(Plug(unitB, Path("com1-device"), other, "BCE"));
    StartForWindow(GetParam(), &programmer, General::LettersToUnitId("BCD"));
    formParmsRdWr& dialog = Dialog();
    ASSERT_TRUE(Pump([&] { return !dialog.loaded; }, 15000));

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text,
              "The Modem on the cable (Serial Number BCE - " + std::to_string(General::LettersToUnitId("BCE")) +
                  ") is not the Modem the Parameters were read from (Serial Number BCD - " +
                  std::to_string(General::LettersToUnitId("BCD")) + ")!\r\nNothing was Programmed.");
    EXPECT_EQ(programmer.calls, std::vector<bool>{false});
    // The banner was all the job asked of it.
    EXPECT_EQ(unitB.modem->Commands(), std::vector<std::string>{""});
    for (const auto& [device, pairs] : unitB.lists)
        EXPECT_EQ(unitB.modem->DeviceList(device), pairs) << "device " << device;
    EXPECT_EQ(unitB.modem->ResetsDone(), 0);
}

TEST_P(WriteBack, TheUnitTheValuesCameFromTakesThem)
{
    StartForWindow(GetParam(), &programmer, General::LettersToUnitId("BCD"));
    formParmsRdWr& dialog = Dialog();
    ASSERT_TRUE(Pump([&] { return !dialog.loaded; }, 15000));

    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    EXPECT_EQ(programmer.calls, std::vector<bool>{true});
    EXPECT_TRUE(Holds(*unitA.modem, 0, 31, 60));
    EXPECT_EQ(unitA.modem->ResetsDone(), 1);
}

// ---- Where the serial numbers cannot tell: the operator's call ----------------------------

// What happens between the read of the set (unit A, serial letters `held`) and its write-back.
enum class Between { Nothing, DsrBlipSameUnit, DsrMoveOtherUnit, DeviceChangeOtherUnit };

struct QuestionCase {
    const char* name;
    const char* held;  // serial letters of the unit the set was read from ("P": none)
    const char* found; // serial letters of the unit on the cable at the write
    Between between;
    // The start of the one box shown (the question's reason, or the refusal); none: no box.
    const char* box;
    Platform::MsgResult answer; // to the question
    bool writes;
};

constexpr const char* EventReason = "The Modem was disconnected since its Parameters were read, and Modems "
                                    "without a Serial Number cannot be told apart.";
constexpr const char* NoSerialFound = "The Modem on the cable has no Serial Number, and the Parameters were "
                                      "read from a Modem with one.";
constexpr const char* NoSerialHeld = "The Parameters were read from a Modem without a Serial Number, and the "
                                     "Modem on the cable has one.";
constexpr const char* Refusal = "The Modem on the cable (Serial Number BCE - ";

void PrintTo(const QuestionCase& c, std::ostream* os)
{
    *os << c.name;
}

class SameUnitQuestion : public UnitMoves, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(SameUnitQuestion, AskedOnceYesWritesNoWritesNothing)
{
    const QuestionCase c = GetParam();
    classComm& link = ComGen::PrimaryComm();
    Load(*unitA.modem, unit, c.held);
    if (!link.GetCommPortOpen()) {
        ASSERT_TRUE(link.OpenCommPort(false));
    }
    ASSERT_TRUE(Pump([&] { return link.GetDSR(); }));
    // The window took A's set now.
    const LinkEventCounts taken = EventCountsOf(link);
    PluggedUnit* onCable = &unitA;
    switch (c.between) {
    case Between::Nothing:
        // A unit that answers with another serial word (a silent move to another unit).
        unitA.modem->SetSerialLetters(c.found);
        break;
    case Between::DsrBlipSameUnit:
        ASSERT_NO_FATAL_FAILURE(SetCom1Dsr(false));
        ASSERT_NO_FATAL_FAILURE(SetCom1Dsr(std::nullopt));
        unitA.modem->SetSerialLetters(c.found);
        break;
    case Between::DsrMoveOtherUnit:
        ASSERT_NO_FATAL_FAILURE(SetCom1Dsr(false));
        unitA.modem.reset();
        unitB.device = std::move(unitA.device);
        unitB.path = std::exchange(unitA.path, std::string());
        unitB.modem = std::make_unique<SimModem>(*unitB.device);
        Load(*unitB.modem, other, c.found);
        unitB.lists = SimModemImage::DeviceLists(other);
        unitB.comment = unitB.modem->Comment();
        ASSERT_NO_FATAL_FAILURE(SetCom1Dsr(std::nullopt));
        onCable = &unitB;
        break;
    case Between::DeviceChangeOtherUnit:
        Unplug(unitA);
        ASSERT_TRUE(Pump([&] { return !link.GetCommPortOpen(); }));
        ASSERT_NO_FATAL_FAILURE(Plug(unitB, Path("com1-device"), other, c.found));
        onCable = &unitB;
        break;
    }
    const auto listsBefore = SimModemImage::DeviceLists(onCable == &unitA ? unit : other);
    boxes.Answer(c.answer);
    StartForWindow(ParmJob::WriteTuneSettings, &programmer,
                   ExpectedUnit(General::LettersToUnitId(c.held), taken));
    formParmsRdWr& dialog = Dialog();
    ASSERT_TRUE(Pump([&] { return !dialog.loaded; }, 15000));

    SimModem& modem = *onCable->modem;
    if (c.box == nullptr) {
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    } else {
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const auto& box = boxes.LastBox();
        EXPECT_EQ(box.text.rfind(c.box, 0), 0u) << box.text;
        if (c.box != Refusal) {
            EXPECT_NE(box.text.find("\r\nIs it the same Modem?"), std::string::npos) << box.text;
            EXPECT_EQ(box.buttons, Platform::MsgButtons::YesNo);
            EXPECT_EQ(box.defaultButton, 2); // No: nothing written
        }
    }
    EXPECT_EQ(programmer.calls, std::vector<bool>{c.writes});
    EXPECT_EQ(ParmWindows::ParmJobDeclined(), c.box != nullptr && c.box != Refusal && !c.writes);
    if (c.writes) {
        EXPECT_TRUE(Holds(modem, 0, 31, 60));
        EXPECT_EQ(modem.ResetsDone(), 1);
        return;
    }
    // Nothing of the set: the unit holds, value by value, what it held, and heard only the
    // read's requests.
    for (const auto& [device, pairs] : listsBefore)
        EXPECT_EQ(modem.DeviceList(device), pairs) << "device " << device;
    EXPECT_EQ(modem.ResetsDone(), 0);
    for (const std::string& command : modem.Commands()) {
        EXPECT_EQ(command.find("NOVSET"), std::string::npos) << command;
        EXPECT_EQ(command.find("SAVE"), std::string::npos) << command;
    }
}

using Platform::MsgResult;
const QuestionCase kQuestionCases[] = {
    // Two serial numbers decide alone: no question.
    {"SerialledSameAfterBlip", "BCD", "BCD", Between::DsrBlipSameUnit, nullptr, MsgResult::OK, true},
    {"SerialledOtherRefused", "BCD", "BCE", Between::DsrMoveOtherUnit, Refusal, MsgResult::OK, false},
    // Neither has one: no event, no question; after one, the operator decides.
    {"NoSerialNoEvent", "P", "P", Between::Nothing, nullptr, MsgResult::OK, true},
    {"NoSerialBlipYes", "P", "P", Between::DsrBlipSameUnit, EventReason, MsgResult::Yes, true},
    {"NoSerialBlipNo", "P", "P", Between::DsrBlipSameUnit, EventReason, MsgResult::No, false},
    {"NoSerialDsrMoveNo", "P", "P", Between::DsrMoveOtherUnit, EventReason, MsgResult::No, false},
    {"NoSerialDeviceChangeNo", "P", "P", Between::DeviceChangeOtherUnit, EventReason, MsgResult::No, false},
    // Exactly one has one: the operator decides, event or not.
    {"ToNeverProgrammedNo", "BCD", "P", Between::Nothing, NoSerialFound, MsgResult::No, false},
    {"ToNeverProgrammedAfterMoveNo", "BCD", "P", Between::DsrMoveOtherUnit, EventReason, MsgResult::No, false},
    {"FromUnserialledYes", "P", "BCE", Between::Nothing, NoSerialHeld, MsgResult::Yes, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, SameUnitQuestion, ::testing::ValuesIn(kQuestionCases),
                         [](const ::testing::TestParamInfo<QuestionCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Jobs, WriteBack,
                         ::testing::Values(ParmJob::CopyAllRestore, ParmJob::WriteTuneSettings,
                                           ParmJob::WriteTuneTables),
                         [](const ::testing::TestParamInfo<ParmJobMode>& info) {
                             return "Job" + std::to_string(info.param);
                         });

} // namespace
