// Every quit of the real main window ends. A window keyed its unit through the menus and the
// operator's key; the unit then stops answering with the cable still in (DSR up, no line
// event), and the operator leaves the program (File > Exit, or Alt+F4 on the main window). The
// quit's switch-off or read of the unit gets no answer: the unit is named once, in one box, by
// its serial number and the window that keyed it, as maybe still transmitting; the operator's
// Yes there ends the program, and no "not responding" box comes before or after it. A quit
// pressed as a read of a keyed unit's return starts or ends is carried out, and once the
// operator has agreed to the quit no window starts a word or a read of its own.
//
// The windows' response ticks and the reads are driven by their handlers; every window's own
// timers are detached.
#include "keyed_frame_fixture.h"

#include "diagnostics/ui/formoffline.h"
#include "foundation/ui/windowservices.h"
#include "modem/ui/commandretryrule.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "paramui/ui/keyedunitwatch.h"

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Keyer { UserTest, OfflineDiagnostics, EngineerTest, ProductionTest, PowerCalibration };
enum class QuitBy { FileExit, AltF4 };

struct SilentQuitCase {
    std::string name;
    Keyer keyer;
    QuitBy by;
};

void PrintTo(const SilentQuitCase& row, std::ostream* out) { *out << row.name; }

class QuitEnds : public KeyedFrameFixture {
protected:
    // The window of the row opened through its menu, its unit read and keyed by the operator's
    // key; nullptr when it did not get there.
    ToolWindow* OpenKeyed(Keyer keyer)
    {
        switch (keyer) {
        case Keyer::UserTest:
            return OpenKeyedFrame(FrameKeyer::UserTest);
        case Keyer::OfflineDiagnostics:
            return OpenKeyedOffline();
        case Keyer::EngineerTest:
            return OpenKeyedFrame(FrameKeyer::EngineerTest);
        case Keyer::ProductionTest:
            return OpenKeyedFrame(FrameKeyer::ProductionTest);
        case Keyer::PowerCalibration:
            return OpenKeyedFrame(FrameKeyer::PowerCalibration);
        }
        return nullptr;
    }

    // One response tick of the keying window (its timers are the test's).
    static void Tick(ToolWindow& w)
    {
        if (!w.loaded)
            return;
        if (auto* offline = dynamic_cast<formOffLine*>(&w))
            offline->timerResponse_Timer();
        else if (auto* frame = dynamic_cast<CommandWindowFrame*>(&w))
            frame->timerResponse_Timer();
    }

    // Until the program has ended: the window's ticks and any read's ticks given.
    bool EndsWithTicks(ToolWindow& w)
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        for (int round = 0; round < 200 && main->isVisible(); ++round) {
            Tick(w);
            KeyedUnitWatch::Instance().timerWatch_Timer();
            if (service.loaded) {
                service.timerAutoStart_Timer();
                service.timerResponse_Timer();
            }
            Pump([&] { return !main->isVisible(); }, 50);
        }
        return !main->isVisible();
    }

    static bool SaysNotResponding(const std::string& text)
    {
        std::string lower = text;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower.find("not responding") != std::string::npos;
    }

    void Quit(QuitBy by)
    {
        if (by == QuitBy::FileExit) {
            ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
        } else {
            main->close(); // Alt+F4 on the main window
        }
    }
};

class SilentUnitAtQuit : public QuitEnds, public ::testing::WithParamInterface<SilentQuitCase> {};

TEST_P(SilentUnitAtQuit, TheQuitNamesTheUnitOnceAndEnds)
{
    const SilentQuitCase& row = GetParam();
    ToolWindow* opened = OpenKeyed(row.keyer);
    ASSERT_NE(opened, nullptr);
    ToolWindow& w = *opened;
    const std::string caption = w.PlainCaptionText();
    DetachServiceTimers();
    ASSERT_TRUE(sim.Keyed());
    // The unit stops answering; the cable stays in (DSR up, no line event).
    sim.SetSilent(true);
    const std::size_t heard = sim.Commands().size();

    boxes.Clear();
    boxes.Answer(Platform::MsgResult::Yes); // the quit's box: leave the unit and end
    ASSERT_NO_FATAL_FAILURE(Quit(row.by));
    EXPECT_TRUE(EndsWithTicks(w)) << AllBoxes();
    EXPECT_FALSE(w.loaded);

    // One box, naming the unit by its serial number and the window that keyed it.
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    const std::string& text = boxes.LastBox().text;
    if (row.keyer == Keyer::OfflineDiagnostics) {
        EXPECT_EQ(text.find(std::string(formOffLine::QuitNotSwitchedOffMessage) + "564)"), 0u) << text;
    } else {
        EXPECT_EQ(boxes.LastBox().title, KeyedUnitsAtQuit::Title);
        const KeyedUnitsAtQuit::UnitLeftBehind unit{ExpectedUnit(564u), caption};
        EXPECT_NE(text.find(KeyedUnitsAtQuit::UnitLine(unit)), std::string::npos) << text;
    }
    EXPECT_NE(text.find("may still be transmitting"), std::string::npos) << text;
    EXPECT_FALSE(SaysNotResponding(text)) << text;
    // The unit heard the quit's switch-off (and reads) only, and transmits on.
    for (const std::string& command : CommandsFrom(heard))
        EXPECT_TRUE(command == "TXOFF" || command.empty() || command == "GETRev") << command;
    EXPECT_TRUE(sim.Keyed());
    sim.SetSilent(false);
}

std::vector<SilentQuitCase> SilentQuitCases()
{
    const std::vector<std::pair<std::string, Keyer>> keyers = {
        {"UserTest", Keyer::UserTest},
        {"OfflineDiagnostics", Keyer::OfflineDiagnostics},
        {"EngineerTest", Keyer::EngineerTest},
        {"ProductionTest", Keyer::ProductionTest},
        {"PowerCalibration", Keyer::PowerCalibration},
    };
    std::vector<SilentQuitCase> rows;
    for (const auto& [name, keyer] : keyers) {
        rows.push_back({name + "FileExit", keyer, QuitBy::FileExit});
        rows.push_back({name + "AltF4", keyer, QuitBy::AltF4});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Windows, SilentUnitAtQuit, ::testing::ValuesIn(SilentQuitCases()),
                         [](const ::testing::TestParamInfo<SilentQuitCase>& info) { return info.param.name; });

// The same with No (the default) in the quit's box: the program runs on, the keying window open
// as it was, not closing and not waiting; the operator's next quit asks afresh, names the unit
// once again, and its Yes ends the program.
class SilentUnitStay : public QuitEnds, public ::testing::WithParamInterface<FrameKeyer> {};

TEST_P(SilentUnitStay, NoKeepsTheWindowAndTheNextQuitEnds)
{
    CommandWindowFrame* opened = OpenKeyedFrame(GetParam());
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    const KeyedUnitsAtQuit::UnitLeftBehind unit{ExpectedUnit(564u), w.PlainCaptionText()};
    DetachServiceTimers();
    sim.SetSilent(true);
    boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(Quit(QuitBy::FileExit));
    for (int round = 0; round < 40 && boxes.Boxes().empty(); ++round) {
        w.timerResponse_Timer();
        Pump([&] { return !boxes.Boxes().empty(); }, 50);
    }
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    EXPECT_NE(boxes.LastBox().text.find(KeyedUnitsAtQuit::UnitLine(unit)), std::string::npos) << AllBoxes();
    Pump([] { return false; }, 100);
    EXPECT_TRUE(main->isVisible());
    ASSERT_TRUE(w.loaded);
    EXPECT_FALSE(w.Closing());
    EXPECT_EQ(w.windowTitle().toStdString().find(CommandWindowFrame::WaitCaption), std::string::npos);
    EXPECT_FALSE(KeyedUnitsAtQuit::QuitUnderWay());

    boxes.Clear();
    boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_NO_FATAL_FAILURE(Quit(QuitBy::FileExit));
    EXPECT_TRUE(EndsWithTicks(w)) << AllBoxes();
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    EXPECT_NE(boxes.LastBox().text.find(KeyedUnitsAtQuit::UnitLine(unit)), std::string::npos) << AllBoxes();
    EXPECT_TRUE(sim.Keyed());
    sim.SetSilent(false);
}

INSTANTIATE_TEST_SUITE_P(Windows, SilentUnitStay, ::testing::Values(FrameKeyer::UserTest, FrameKeyer::EngineerTest),
                         [](const ::testing::TestParamInfo<FrameKeyer>& info) {
                             return std::string(info.param == FrameKeyer::UserTest ? "UserTest" : "EngineerTest");
                         });

// User Test keyed its unit; the cable blips and the unit, the same one, is back. Its read is
// about to start or has just ended (the window's own read, the window in front; the keeper's,
// Port Statistics in front) when the operator leaves the program: the quit is carried out. It
// waits for a read under way, the unit is switched off, and the program ends, with nothing to
// ask.
enum class Reader { KeyingWindow, Keeper };
enum class Moment { ReadStarts, ReadEnds };

struct ReadMomentCase {
    std::string name;
    Reader reader;
    Moment moment;
    QuitBy by;
};

void PrintTo(const ReadMomentCase& row, std::ostream* out) { *out << row.name; }

class QuitAtARead : public QuitEnds, public ::testing::WithParamInterface<ReadMomentCase> {};

TEST_P(QuitAtARead, TheQuitIsCarriedOut)
{
    const ReadMomentCase& row = GetParam();
    CommandWindowFrame* opened = OpenKeyedFrame(FrameKeyer::UserTest);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    if (row.reader == Reader::Keeper) {
        ASSERT_NE(OpenInFront(false), nullptr);
    }
    DetachServiceTimers();
    boxes.Clear();
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(SetSimDsr(true));

    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    for (int tick = 0; tick <= 4 * CommandWindowFrame::DsrReturnTicks && !service.loaded; ++tick) {
        if (row.reader == Reader::KeyingWindow)
            w.timerResponse_Timer();
        else
            KeyedUnitWatch::Instance().timerWatch_Timer();
        Pump([&] { return service.loaded; }, 100);
    }
    ASSERT_TRUE(service.loaded);
    if (row.moment == Moment::ReadEnds) {
        service.timerAutoStart_Timer();
        ASSERT_TRUE(Pump([&] { return !service.loaded; }, 15000));
    }
    ASSERT_NO_FATAL_FAILURE(Quit(row.by));
    EXPECT_TRUE(EndsWithTicks(w)) << AllBoxes();
    EXPECT_FALSE(w.loaded);
    EXPECT_TRUE(Pump([&] { return !sim.Keyed(); }));
    EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
}

std::vector<ReadMomentCase> ReadMomentCases()
{
    std::vector<ReadMomentCase> rows;
    for (const Reader reader : {Reader::KeyingWindow, Reader::Keeper})
        for (const Moment moment : {Moment::ReadStarts, Moment::ReadEnds})
            for (const QuitBy by : {QuitBy::FileExit, QuitBy::AltF4}) {
                const std::string name = std::string(reader == Reader::KeyingWindow ? "OwnRead" : "KeepersRead") +
                                         (moment == Moment::ReadStarts ? "Starts" : "Ends") +
                                         (by == QuitBy::FileExit ? "FileExit" : "AltF4");
                rows.push_back({name, reader, moment, by});
            }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Reads, QuitAtARead, ::testing::ValuesIn(ReadMomentCases()),
                         [](const ::testing::TestParamInfo<ReadMomentCase>& info) { return info.param.name; });

// User Test keyed the unit, Offline Diagnostics was opened and read it, and User Test was
// brought back to the front; the operator leaves the program, with the unit on the cable (the
// quit switches it off) or pulled (the quit's box names it, and Yes). Once the operator has
// agreed, no window says or reads anything of its own: User Test's close hands the front to
// Offline Diagnostics, which neither says "Make sure Modem is Connected ..." nor reads the
// unit; the program ends.
enum class UnitAt { OnCable, Away };

class QuitGoes : public QuitEnds, public ::testing::WithParamInterface<UnitAt> {};

TEST_P(QuitGoes, NoWindowSpeaksOrReadsAfterTheOperatorAgreed)
{
    const bool away = GetParam() == UnitAt::Away;
    CommandWindowFrame* opened = OpenKeyedFrame(FrameKeyer::UserTest);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    Trigger("menuUtilsOffLineDiags");
    formOffLine& offline = GlobalWindow<formOffLine>();
    ASSERT_TRUE(offline.loaded);
    DetachTimers(offline);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return offline.step() == formOffLine::StepIdle; }));
    Trigger("menuUtilsUserTest");
    ASSERT_TRUE(w.IsActiveChild());
    DetachServiceTimers();
    if (away) {
        sim.SetSilent(true); // pulled
        ASSERT_TRUE(SetSimDsr(false));
        ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
    }
    const std::size_t heard = sim.Commands().size();
    boxes.Clear();
    boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_NO_FATAL_FAILURE(Quit(QuitBy::FileExit));
    EXPECT_TRUE(EndsWithTicks(w)) << AllBoxes();
    EXPECT_FALSE(offline.loaded);
    EXPECT_EQ(boxes.CountBoxesContaining(CommandRetryRule::NoModemMessage), 0u) << AllBoxes();
    if (away) {
        ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
        EXPECT_EQ(boxes.LastBox().title, KeyedUnitsAtQuit::Title);
        EXPECT_EQ(sim.Commands().size(), heard);
        sim.SetSilent(false);
    } else {
        EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
        // The quit's switch-off (resent where a tick came before its answer), and no read.
        const std::vector<std::string> commands = CommandsFrom(heard);
        ASSERT_FALSE(commands.empty());
        for (const std::string& command : commands)
            EXPECT_EQ(command, "TXOFF");
        EXPECT_FALSE(sim.Keyed());
    }
}

INSTANTIATE_TEST_SUITE_P(Units, QuitGoes, ::testing::Values(UnitAt::OnCable, UnitAt::Away),
                         [](const ::testing::TestParamInfo<UnitAt>& info) {
                             return std::string(info.param == UnitAt::OnCable ? "OnCable" : "Away");
                         });

} // namespace

