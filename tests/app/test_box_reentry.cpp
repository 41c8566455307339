// The operator acts in a window whose own work waits on a box of the program's own. User Test,
// opened through the real main window, stays in front; its own work raises a box (a question
// about the unit at its return, the word that a read or a step of it was not answered);
// with the box unanswered, the operator presses the window's keys, which its handlers take
// beneath the handler waiting on the box. Then the box is answered. What the window started
// beneath must not be undone by the handler that resumes, nothing is keyed that the window does
// not know of, and no second box opens over the first.
//
// The windows' response ticks and the reads are driven by their handlers (as the program's own
// work); every window's own timers are detached, and the keeper's ticks are not given.
#include "keyed_frame_fixture.h"

#include "foundation/ui/windowservices.h"
#include "modem/ui/commandretryrule.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitwatch.h"
#include "radio/radiotune.h"
#include "tuning/ui/formusertest.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

namespace {

class BoxReentry : public KeyedFrameFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(KeyedFrameFixture::SetUp());
        // The reads here are the window's own.
        QObject::disconnect(KeyedUnitWatch::Instance().timerWatch, &QTimer::timeout, nullptr, nullptr);
    }

    // User Test keyed in front, its unit blipped, its own read at the return started by its
    // response tick (the program's own work).
    // `away` runs while the cable is out (a swap moves it to another unit).
    formUserTest* KeyedThenOwnReadAtReturn(const std::function<void()>& away = {})
    {
        if (OpenKeyedFrame(FrameKeyer::UserTest) == nullptr)
            return nullptr;
        formUserTest& w = GlobalWindow<formUserTest>();
        if (!SetSimDsr(false) || !Pump([&] { return w.stepState == w.Options().dsrLowState; }))
            return nullptr;
        if (away)
            away();
        if (!SetSimDsr(true) || !Pump([&] { return w.stepState == w.Options().dsrHighState; }))
            return nullptr;
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        boxes.Clear();
        for (int tick = 0; tick < 40 && !service.loaded; ++tick) {
            const Platform::OriginNote ownWork(Platform::Origin::OwnWork); // the window's response tick
            w.timerResponse_Timer();
            Pump([&] { return service.loaded; }, 20);
        }
        return service.loaded && service.IsRegistered(&w) ? &w : nullptr;
    }

    // No box was shown while another was open.
    void ExpectOneBoxAtATime() const
    {
        for (const ScriptedResponder::Box& box : boxes.Boxes())
            EXPECT_EQ(box.openBeneath, 0u) << box.text;
    }
};

} // namespace

// At User Test's unit's return its own read raises a box of the window's own work: the question
// whether a unit without a serial number is the unit keyed (answered Yes), or the word that the
// unit on the cable is not the unit keyed (the cable moved to another unit). With the box open the
// operator presses one of User Test's keys or its Close. Whatever he started goes on to its end:
// the window ends idle, holding the unit read, and the unit on the cable is keyed exactly when
// the window says it keyed it; Close closes the window and leaves nothing keyed.
enum class OwnBox { SameModem, SwapWord };
enum class Act { F5, F6, F9, Close };

class OwnBoxReentry : public BoxReentry, public ::testing::WithParamInterface<std::tuple<OwnBox, Act>> {};

TEST_P(OwnBoxReentry, AKeyPressedUnderTheBoxIsCarriedOutAndTheAnswerDoesNotUndoIt)
{
    const bool swap = std::get<0>(GetParam()) == OwnBox::SwapWord;
    const Act act = std::get<1>(GetParam());
    std::optional<SimModem> unitB;
    if (swap) {
        unitB.emplace(pty);
        LoadSecondLabUnit(*unitB);
    } else {
        sim.SetSerialLetters("P"); // no serial number
    }
    SimModem& onCable = swap ? *unitB : sim;
    formUserTest* keying = KeyedThenOwnReadAtReturn([&] {
        if (swap) {
            sim.SetListening(false);
            unitB->SetListening(true);
        }
    });
    ASSERT_NE(keying, nullptr);
    formUserTest& w = *keying;
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    const auto isTheBox = [swap](const ScriptedResponder::Box& box) {
        return swap ? box.text.find("may still be transmitting") != std::string::npos
                    : box.title == General::SameUnitTitle;
    };

    bool pressed = false;
    if (!swap)
        boxes.Answer(Platform::MsgResult::Yes);
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (pressed || !isTheBox(box))
            return;
        pressed = true;
        EXPECT_EQ(box.origin, Platform::Origin::OwnWork);
        switch (act) {
        case Act::F5:
            PressKey(w, Qt::Key_F5);
            break;
        case Act::F6:
            PressKey(w, Qt::Key_F6);
            break;
        case Act::F9:
            PressKey(w, Qt::Key_F9);
            break;
        case Act::Close:
            QTest::mouseClick(w.buttonClose, Qt::LeftButton);
            break;
        }
        // What the key sent is answered while the box stays open.
        Pump([] { return false; }, 300);
        if (service.loaded)
            service.timerAutoStart_Timer();
        Pump([&] { return !service.loaded; }, 3000);
    });
    {
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
        service.timerAutoStart_Timer();
    }
    ASSERT_TRUE(Pump([&] { return pressed && !service.loaded; }, 15000)) << AllBoxes();
    boxes.SetWhileOpen({});
    // A read started beneath the box and still owed runs to its end.
    for (int read = 0; read < 3 && Pump([&] { return service.loaded; }, 300); ++read)
        ASSERT_TRUE(RunParameterRead());
    const auto settled = [&] { return !w.loaded || (FrameIdle(w) && w.parmsTaken); };
    Pump(settled, 3000);
    for (int tick = 0; tick < 10 && !settled(); ++tick) {
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
        w.timerResponse_Timer();
        Pump(settled, 300);
    }

    EXPECT_EQ(std::count_if(boxes.Boxes().begin(), boxes.Boxes().end(), isTheBox), 1) << AllBoxes();
    ExpectOneBoxAtATime();
    EXPECT_FALSE(service.loaded);
    if (act == Act::Close) {
        // Closed: its unit is switched off and nothing is left keyed.
        EXPECT_FALSE(w.loaded);
        EXPECT_FALSE(onCable.Keyed());
        if (!swap) {
            EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
        }
        return;
    }
    ASSERT_TRUE(w.loaded);
    EXPECT_TRUE(FrameIdle(w)) << w.stepState;
    EXPECT_TRUE(w.parmsTaken);
    EXPECT_EQ(onCable.Keyed(), w.transmitterKeyed) << AllBoxes();
    if (act == Act::F6) {
        EXPECT_FALSE(onCable.Keyed());
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, OwnBoxReentry,
                         ::testing::Combine(::testing::Values(OwnBox::SameModem, OwnBox::SwapWord),
                                            ::testing::Values(Act::F5, Act::F6, Act::F9, Act::Close)));

// User Test's own reads at its unit's return all fail: the operator is told once. With that word
// open (the read still waiting on it) the unit answers again and the operator presses F9: his read
// is the one that runs now, to its end, and the window takes the unit it read.
TEST_F(BoxReentry, F9UnderTheWordOfAFailedOwnReadReadsTheUnit)
{
    formUserTest* keying = KeyedThenOwnReadAtReturn();
    ASSERT_NE(keying, nullptr);
    formUserTest& w = *keying;
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();

    bool pressed = false;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (pressed || box.text.find("Unit not responding") == std::string::npos)
            return;
        pressed = true;
        EXPECT_EQ(box.origin, Platform::Origin::OwnWork);
        sim.SetSilent(false);
        PressKey(w, Qt::Key_F9);
    });
    sim.SetSilent(true);
    for (int read = 0; read < CommandWindowFrame::OwnReadsPerReturn && !pressed; ++read) {
        ASSERT_TRUE(Pump([&] { return service.loaded; })) << "read " << read << " did not start";
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
        service.timerAutoStart_Timer();
        for (int tick = 0; tick < 40 && service.loaded && !pressed; ++tick)
            service.timerResponse_Timer();
        if (!pressed) {
            ASSERT_TRUE(Pump([&] { return !service.loaded; }));
        }
    }
    ASSERT_TRUE(pressed) << AllBoxes();
    boxes.SetWhileOpen({});
    sim.SetSilent(false);

    ASSERT_TRUE(Pump([&] { return service.loaded; }, 1000)) << "the operator's read did not go on";
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return w.parmsTaken && FrameIdle(w); }, 10000)) << AllBoxes();
    EXPECT_EQ(boxes.CountBoxesContaining("Unit not responding"), 1u) << AllBoxes();
    ExpectOneBoxAtATime();
    EXPECT_FALSE(sim.Keyed()); // keyed at the return: switched off at the read
    EXPECT_EQ(sim.Keyed(), w.transmitterKeyed);
}

// User Test programs its selected channel into a unit that stops answering: once the resends are
// used up the operator is told. With that word open (the program step waiting on it) the unit
// answers again and the operator presses F9: the read he asked for runs to its end and the window
// takes the unit it read, idle.
TEST_F(BoxReentry, F9UnderTheWordOfAnUnansweredChannelProgramReadsTheUnit)
{
    ModemParmImage image = DefaultImage();
    SetLabUnitIdentity(image.Identity, 21, 221); // selects one of sixteen channels
    LoadSim(image);
    sim.SetReply("", "001:LUMENWAVE v2.21 Zoruvur-MX BCD \"Lab unit 3\"");
    sim.SetReply("DECK00NOVPARD", DeckReply(image, ChannelCount));
    sim.SetSplitReply("DECK00NOVPARD", 3);
    Trigger("menuUtilsUserTest");
    formUserTest& w = GlobalWindow<formUserTest>();
    ASSERT_TRUE(w.loaded);
    DetachTimers(w);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return w.parmsTaken && FrameIdle(w); }));
    w.comboSelectedChan->setCurrentIndex(1);
    ASSERT_TRUE(Pump([&] { return FrameIdle(w); }, 15000));
    ASSERT_TRUE(w.buttonProgSelectedChan->isEnabled());
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    boxes.Clear();

    bool pressed = false;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (pressed || box.text.find("Program Selected Channel") == std::string::npos)
            return;
        pressed = true;
        EXPECT_EQ(box.origin, Platform::Origin::OwnWork);
        sim.SetSilent(false);
        PressKey(w, Qt::Key_F9);
    });
    sim.SetSilent(true);
    QTest::mouseClick(w.buttonProgSelectedChan, Qt::LeftButton);
    ASSERT_FALSE(FrameIdle(w));
    for (int tick = 0; tick < 20 && !pressed; ++tick) {
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork); // the window's response tick
        w.timerResponse_Timer();
    }
    ASSERT_TRUE(pressed) << AllBoxes();
    boxes.SetWhileOpen({});
    sim.SetSilent(false);

    if (Pump([&] { return service.loaded; }, 1000)) {
        ASSERT_TRUE(RunParameterRead());
    }
    ASSERT_TRUE(Pump([&] { return w.parmsTaken && FrameIdle(w); }, 10000)) << AllBoxes();
    EXPECT_EQ(boxes.CountBoxesContaining("Program Selected Channel"), 1u) << AllBoxes();
    ExpectOneBoxAtATime();
    EXPECT_TRUE(static_cast<const ToolWindow&>(w).UnitWriteJob().empty());
}
