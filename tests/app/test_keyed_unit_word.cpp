// A window keyed unit A through the real main window's menus and the operator's key; the cable
// is moved to unit B (another serial number) without a switch-off, the keying window in front or
// behind Version Request or Port Statistics. The read that finds B (the window's own or the
// keeper's) makes the keying window say at once, once, that A (named by its serial number) was
// not switched off and may still be transmitting; B is not keyed, A hears nothing more, and A
// stays remembered for the quit.
//
// The windows' response ticks, the keeper's ticks and the reads are driven by their handlers;
// every window's own timers are detached.
#include "keyed_frame_fixture.h"

#include "diagnostics/ui/formoffline.h"
#include "modem/ui/formverreqst.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "paramui/ui/keyedunitwatch.h"
#include "terminal/ui/formcomstats.h"
#include "tuning/ui/formusertest.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Keyer { UserTest, OfflineDiagnostics, EngineerTest, ProductionTest, PowerCalibration };
enum class Place { InFront, BehindVersion, BehindStats };

struct WordCase {
    std::string name;
    Keyer keyer;
    Place place;
};

void PrintTo(const WordCase& row, std::ostream* out) { *out << row.name; }

constexpr const char* UnitAText = "BCD - 564";
constexpr const char* MayTransmit = "may still be transmitting";

class KeyedUnitWordTest : public KeyedFrameFixture, public ::testing::WithParamInterface<WordCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(KeyedFrameFixture::SetUp());
        LoadSecondLabUnit(unitB);
    }

    void TearDown() override { StopMainWindow(); }

    ToolWindow* OpenKeyed(Keyer keyer)
    {
        switch (keyer) {
        case Keyer::OfflineDiagnostics:
            return OpenKeyedOffline();
        case Keyer::UserTest:
            return OpenKeyedFrame(FrameKeyer::UserTest);
        case Keyer::EngineerTest:
            return OpenKeyedFrame(FrameKeyer::EngineerTest);
        case Keyer::ProductionTest:
            return OpenKeyedFrame(FrameKeyer::ProductionTest);
        case Keyer::PowerCalibration:
            return OpenKeyedFrame(FrameKeyer::PowerCalibration);
        }
        return nullptr;
    }

    ToolWindow* OpenFront(Place place)
    {
        return OpenInFront(place == Place::BehindVersion);
    }

    // One tick of the keying window's own return (its response timer), whatever it is.
    static void TickWindow(ToolWindow& w)
    {
        if (auto* frame = dynamic_cast<CommandWindowFrame*>(&w))
            frame->timerResponse_Timer();
        else if (auto* offline = dynamic_cast<formOffLine*>(&w))
            offline->timerResponse_Timer();
    }

    // The ticks after the move, until a read has found B (it heard its banner request) and no
    // read is under way; then the events that follow that read.
    bool ReadFindsB(ToolWindow& keying)
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        for (int tick = 0; tick < 40; ++tick) {
            if (service.loaded) {
                if (!RunParameterRead())
                    return false;
            } else if (std::find(unitB.Commands().begin(), unitB.Commands().end(), "") != unitB.Commands().end()) {
                Pump([] { return false; }, 100);
                return true;
            } else {
                TickWindow(keying);
                KeyedUnitWatch::Instance().timerWatch_Timer();
                Pump([&] { return service.loaded; }, 100);
            }
        }
        return false;
    }

    std::size_t WordsAboutA() const
    {
        return static_cast<std::size_t>(std::count_if(boxes.Boxes().begin(), boxes.Boxes().end(), [](const auto& box) {
            return box.text.find(UnitAText) != std::string::npos && box.text.find(MayTransmit) != std::string::npos;
        }));
    }

    SimModem unitB{pty};
};

TEST_P(KeyedUnitWordTest, TheReadThatFindsAnotherUnitNamesTheUnitKeyedOnce)
{
    const WordCase& row = GetParam();
    ToolWindow* keying = OpenKeyed(row.keyer);
    ASSERT_NE(keying, nullptr);
    if (row.place != Place::InFront) {
        ToolWindow* front = OpenFront(row.place);
        ASSERT_NE(front, nullptr);
        ASSERT_FALSE(keying->IsActiveChild());
    }
    ASSERT_TRUE(sim.Keyed());
    boxes.Clear();
    const std::size_t heardByA = sim.Commands().size();

    // The cable moves from A to B.
    ASSERT_TRUE(SetSimDsr(false));
    sim.SetListening(false);
    unitB.SetListening(true);
    ASSERT_TRUE(SetSimDsr(true));
    EXPECT_EQ(WordsAboutA(), 0u);

    ASSERT_TRUE(ReadFindsB(*keying));
    // Where the keying window in front reads the return itself, the keeper switches the unit on
    // the cable off at its return, before that read; otherwise the keeper's read comes first.
    const bool offAtReturn = row.place == Place::InFront;
    const std::vector<std::string>& heardByB = unitB.Commands();
    const auto read = std::find(heardByB.begin(), heardByB.end(), "");
    EXPECT_EQ(std::vector<std::string>(heardByB.begin(), read),
              offAtReturn ? std::vector<std::string>{"TXOFF"} : std::vector<std::string>{});
    // Said at that read, naming A; nothing else went to a box meanwhile but that word.
    ASSERT_EQ(WordsAboutA(), 1u);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
    EXPECT_EQ(keying->IsActiveChild(), row.place == Place::InFront);

    // The keying window in front reads the unit again: no second word. B is never keyed, A
    // hears nothing after the move and stays remembered as possibly transmitting.
    keying->SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return keying->IsActiveChild(); }));
    for (int tick = 0; tick < 12; ++tick) {
        if (GlobalWindow<formParmsGetCurrent>().loaded) {
            ASSERT_TRUE(RunParameterRead());
        }
        TickWindow(*keying);
        Pump([] { return false; }, 50);
    }
    EXPECT_EQ(WordsAboutA(), 1u);
    for (const std::string& command : unitB.Commands())
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_FALSE(unitB.Keyed());
    EXPECT_TRUE(sim.Keyed());
    EXPECT_EQ(sim.Commands().size(), heardByA);
    const std::vector<KeyedUnitsAtQuit::UnitLeftBehind> left = KeyedUnitsAtQuit::UnitsLeftBehind();
    EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](const auto& unit) { return unit.unit.Serial() == 564u; }));
}

// User Test keyed its unit with a channel chosen in its list and not programmed; the cable moves
// to another sixteen-channel unit. The window says both things at once, in one box: the unit keyed
// may still be transmitting, and the channel chosen was not kept.
class UserTestChoiceAtSwap : public KeyedUnitWordTest {
protected:
    static ModemParmImage SixteenChannelUnit(SimModem& unit, const char* letters)
    {
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 21, 221);
        SimModemImage::Load(unit, image);
        unit.SetSerialLetters(letters);
        unit.SetReply("", std::string("001:LUMENWAVE v2.21 Zoruvur-MX ") + letters + " \"Lab unit 3\"");
        unit.SetReply("DECK00NOVPARD", DeckReply(image, ChannelCount));
        unit.SetSplitReply("DECK00NOVPARD", 3);
        return image;
    }
};

TEST_P(UserTestChoiceAtSwap, OneBoxSaysTheUnitKeyedAndTheChannelNotKept)
{
    SixteenChannelUnit(sim, "BCD");
    const ModemParmImage imageB = SixteenChannelUnit(unitB, "BCE");
    unitB.SetListening(false);
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsUserTest"));
    formUserTest& w = GlobalWindow<formUserTest>();
    ASSERT_TRUE(w.loaded);
    DetachTimers(w);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return w.parmsTaken && FrameIdle(w); }));
    const int unitsOwn = w.comboSelectedChan->currentIndex();
    w.comboSelectedChan->setFocus();
    QTest::keyClick(w.comboSelectedChan, Qt::Key_Down);
    const int chosen = w.comboSelectedChan->currentIndex();
    ASSERT_NE(chosen, unitsOwn);
    ASSERT_TRUE(Pump([&] { return FrameIdle(w); }, 15000));
    PressKey(w, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && FrameIdle(w); }));
    if (GetParam().place != Place::InFront) {
        ASSERT_NE(OpenFront(GetParam().place), nullptr);
    }
    boxes.Clear();

    ASSERT_TRUE(SetSimDsr(false));
    sim.SetListening(false);
    unitB.SetListening(true);
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(ReadFindsB(w));
    const bool inFront = GetParam().place == Place::InFront;
    if (!inFront) {
        // The keeper's read found B: the word about A alone, at that read.
        ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
        EXPECT_EQ(WordsAboutA(), 1u) << AllBoxes();
        boxes.Clear();
    }
    // The window behind is brought forward and reads the unit itself.
    w.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return w.IsActiveChild(); }));
    for (int tick = 0; tick < 12; ++tick) {
        if (GlobalWindow<formParmsGetCurrent>().loaded) {
            ASSERT_TRUE(RunParameterRead());
        }
        w.timerResponse_Timer();
        Pump([] { return false; }, 50);
    }
    const int unitsOwnB = imageB.Dev0.SelectedChannelIndex;
    ASSERT_NE(chosen, unitsOwnB);
    EXPECT_EQ(w.comboSelectedChan->currentIndex(), unitsOwnB);
    // One box at the window's own read: in front, the word about A and then the channel not
    // kept; behind, the word was said at the keeper's read and only the channel is said now.
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    const std::string& text = boxes.LastBox().text;
    EXPECT_EQ(WordsAboutA(), inFront ? 1u : 0u) << text;
    const std::size_t choice = text.find(formUserTest::ChoiceNotKeptTail(chosen, unitsOwnB));
    EXPECT_NE(choice, std::string::npos) << text;
    if (inFront) {
        EXPECT_LT(text.find(MayTransmit), choice) << text;
    }
    EXPECT_FALSE(unitB.Keyed());
    EXPECT_TRUE(sim.Keyed());
}

INSTANTIATE_TEST_SUITE_P(Windows, UserTestChoiceAtSwap,
                         ::testing::Values(WordCase{"InFront", Keyer::UserTest, Place::InFront},
                                           WordCase{"BehindStats", Keyer::UserTest, Place::BehindStats}),
                         [](const ::testing::TestParamInfo<WordCase>& info) { return info.param.name; });

std::vector<WordCase> WordCases()
{
    struct KeyerName {
        Keyer keyer;
        const char* name;
    };
    const KeyerName keyers[] = {{Keyer::UserTest, "UserTest"},
                                {Keyer::OfflineDiagnostics, "OfflineDiagnostics"},
                                {Keyer::EngineerTest, "EngineerTest"},
                                {Keyer::ProductionTest, "ProductionTest"},
                                {Keyer::PowerCalibration, "PowerCalibration"}};
    struct PlaceName {
        Place place;
        const char* name;
    };
    const PlaceName places[] = {
        {Place::InFront, "InFront"}, {Place::BehindVersion, "BehindVersion"}, {Place::BehindStats, "BehindStats"}};
    std::vector<WordCase> rows;
    for (const KeyerName& k : keyers)
        for (const PlaceName& p : places)
            rows.push_back(WordCase{std::string(k.name) + p.name, k.keyer, p.place});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Windows, KeyedUnitWordTest, ::testing::ValuesIn(WordCases()),
                         [](const ::testing::TestParamInfo<WordCase>& info) { return info.param.name; });

} // namespace
