// The link object's transmit path on the fake serial control: the output window and pending
// text, failed writes, the carrier and CTS waits with their time-outs, RTS keying and the end
// of a keyed transmission, RTS/DTR pulses, break and the binary frame senders.
#include "link_test_util.h"

#include "platform/clock.h"
#include "pty_pair.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr const char* kCtsTimeout = "CTS Timeout.  Make sure RTS and CTS are connected.";
constexpr const char* kDcdTimeout =
    "DCD Timeout.  Can Not Transmit Data while Receiving Data (DCD is active).";

using Transmit = LinkFixture;

TEST_F(Transmit, EmptyAndClosedSends)
{
    EXPECT_EQ(link.SendString("abc", 1), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, "Com Port 1 Not Open!!");
    EXPECT_EQ(boxes.LastBox().title, "Com Port Error");
    ASSERT_TRUE(Open());
    EXPECT_EQ(link.SendString("", 1), 0);
    EXPECT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(port->Written(), "");
}

TEST_F(Transmit, TextBeyondTheWindowWaitsAndLeavesFirst)
{
    ASSERT_TRUE(Open());
    const std::string big(10000, 'a');
    EXPECT_EQ(link.SendString(big, 1), 8750);
    EXPECT_EQ(link.PendingTxText().size(), 1250U);
    port->SetOutBufferCount(8750); // the control's buffer is full
    EXPECT_EQ(link.SendString("XYZ", 1), 0); // waits behind the parked text
    EXPECT_EQ(port->Written().size(), 8750U);
    port->SetOutBufferCount(0);
    port->RaiseEvent(Platform::comEvSend);
    EXPECT_EQ(port->Written(), big + "XYZ");
    EXPECT_EQ(link.GetTxBytes(), 10003U);
}

TEST_F(Transmit, StalledAndFailedWritesAreNotCounted)
{
    ASSERT_TRUE(Open());
    port->StallWrites(3);
    EXPECT_EQ(link.SendString("abcdef", 1), 3);
    EXPECT_EQ(link.PendingTxText(), "def");
    EXPECT_EQ(link.GetTxBytes(), 3U);

    port->StallWrites(std::nullopt);
    port->FailOperation(FakeSerialControl::Op::Write, "Output buffer overflow");
    EXPECT_EQ(link.SendString("gh", 1), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, "Could Not Send Data For Com Port 1\r\nOutput buffer overflow");
    EXPECT_EQ(link.GetTxBytes(), 3U);
    EXPECT_EQ(link.PendingTxText(), "defgh");

    port->FailOperation(FakeSerialControl::Op::Write, std::nullopt);
    port->RaiseEvent(Platform::comEvSend);
    EXPECT_EQ(port->Written(), "abcdefgh");
    EXPECT_EQ(link.GetTxBytes(), 8U);
}

TEST_F(Transmit, CarrierWaitTimesOutAfterItsTicks)
{
    link.ignoreDCD = false;
    ASSERT_TRUE(Open(1));
    port->SetCd(true);
    Tick();
    EXPECT_EQ(link.SendString("hello", 1), 0);
    EXPECT_EQ(link.DcdWaitTicks(), 30);
    Tick(29);
    EXPECT_TRUE(boxes.Boxes().empty());
    Tick();
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, kDcdTimeout);
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Exclamation);
    EXPECT_EQ(link.PendingTxText(), "");
    port->SetCd(false);
    Tick(3);
    EXPECT_EQ(port->Written(), "");
    EXPECT_EQ(boxes.Boxes().size(), 1U);
}

// The carrier wait's time-out box opens inside a tick the polling timer made. The ticks go on
// under it: input gathered for the tick (receive events came close together) is taken and
// reaches the line windows while the box is open, and no second box comes.
TEST_F(Transmit, TicksGoOnUnderTheCarrierTimeOutBox)
{
    QTimer polling;
    polling.setInterval(50);
    auto fake = std::make_unique<FakeSerialControl>();
    port = fake.get();
    link.InitCommCtrl(std::move(fake), 0, 1, &polling);
    Platform::TestClock clock(100.0);
    const Platform::ScopedClock useClock(clock);
    link.ignoreDCD = false;
    link.dcdTimeoutTime = 0.05; // one tick
    port->SetCd(true);
    ASSERT_TRUE(Open(1));
    RecordingWindow lines;
    ASSERT_TRUE(link.RegisterForRxCrLf(&lines, false));

    port->Receive("a\r\n");
    port->Receive("b\r\n");
    ASSERT_EQ(ClassCommTestAccess::RxHoldOffTicks(link), 2);
    port->FeedInput("c\r\n"); // waits for the tick
    EXPECT_EQ(link.SendString("hello", 1), 0);
    ASSERT_EQ(link.DcdWaitTicks(), 1);

    bool takenUnderTheBox = false;
    bool answered = false;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box&) {
        takenUnderTheBox = PumpEventsUntil([&] { return lines.log.size() == 3; }, 2000);
        answered = true;
    });
    polling.start();
    ASSERT_TRUE(PumpEventsUntil([&] { return answered; }));
    EXPECT_TRUE(takenUnderTheBox);
    EXPECT_EQ(lines.log, (std::vector<std::string>{"line a\r\n", "line b\r\n", "line c\r\n"}));
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, kDcdTimeout);
    EXPECT_EQ(port->Written(), "");
    polling.stop();
}

TEST_F(Transmit, CarrierDropReleasesTheTextInTheLastMode)
{
    link.ignoreDCD = false;
    ASSERT_TRUE(Open(1));
    port->SetCd(true);
    Tick();
    link.SendString("one", 1);
    Tick(5);
    link.SendString("two", 2); // appended; the wait restarts and mode 2 is used at release
    EXPECT_EQ(link.DcdWaitTicks(), 30);
    Tick(9);
    port->SetCd(false);
    port->RaiseEvent(Platform::comEvCD);
    EXPECT_EQ(link.DcdWaitTicks(), 0);
    // Mode 2 keys RTS and waits for CTS before the text goes.
    EXPECT_TRUE(port->Rts());
    EXPECT_EQ(port->Written(), "");
    port->SetCts(true);
    port->RaiseEvent(Platform::comEvCTS);
    EXPECT_EQ(port->Written(), "onetwo");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Transmit, ClosingDiscardsParkedText)
{
    link.ignoreDCD = false;
    ASSERT_TRUE(Open(1));
    port->SetCd(true);
    Tick();
    link.SendString("stale", 1);
    link.CloseCommPort();
    EXPECT_EQ(link.PendingTxText(), "");
    EXPECT_EQ(link.DcdWaitTicks(), 0);
    ASSERT_TRUE(Open(1));
    port->SetCd(false);
    Tick(2);
    link.SendString("fresh", 1);
    EXPECT_EQ(port->Written(), "fresh");
}

TEST_F(Transmit, CtsWaitTimeoutResetsThePortAndCallsBack)
{
    RecordingWindow window;
    link.RegisterForCtsTimeout(&window, false);
    ASSERT_TRUE(Open(2));
    EXPECT_EQ(link.SendString("keyed", 2), 0);
    EXPECT_TRUE(port->Rts());
    EXPECT_EQ(port->Handshaking(), Platform::comRTS);
    EXPECT_EQ(link.CtsWaitTicks(), 20);
    Tick(19);
    EXPECT_TRUE(boxes.Boxes().empty());
    const int opens = port->OpenCount();
    Tick();
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, kCtsTimeout);
    EXPECT_FALSE(port->Rts());
    EXPECT_EQ(link.PendingTxText(), "");
    EXPECT_EQ(port->OpenCount(), opens + 1);
    EXPECT_EQ(port->CloseCount(), 1);
    EXPECT_EQ(window.log, std::vector<std::string>{"ctsTimeout"});
    EXPECT_EQ(port->Written(), "");
}

TEST_F(Transmit, CtsBusyWaitTimesOutWithoutCallback)
{
    RecordingWindow window;
    link.RegisterForCtsTimeout(&window, false);
    ASSERT_TRUE(Open(2));
    port->SetCts(true);
    Tick();
    EXPECT_EQ(link.SendString("busy", 2), 0);
    EXPECT_FALSE(port->Rts());
    EXPECT_EQ(link.CtsBusyTicks(), 20);
    Tick(20);
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, kCtsTimeout);
    EXPECT_EQ(port->CloseCount(), 1);
    EXPECT_TRUE(window.log.empty());
}

// Each time-out is said once while its box is open. The ticks go on under the box; text sent
// meanwhile waits as any text does, and when its wait runs out there it is dropped and the
// line handled as at the first time-out, without a box inside the first. What the time-out
// does (the port reset, the windows told) is done before the box shows. Once the box is
// answered, the next time-out has its own box.
TEST_F(Transmit, ATimeOutIsSaidOnceWhileItsBoxIsOpen)
{
    struct Case {
        const char* name;
        std::int32_t mode;
        bool carrier; // the modem receives: the carrier wait
        bool cts;     // CTS already high before keying: the wait for it to drop
        const char* text;
        std::vector<std::string> toldAtTheBox; // what the windows heard when the box showed
    };
    const Case cases[] = {
        {"carrier wait", 1, true, false, kDcdTimeout, {}},
        {"CTS after keying", 2, false, false, kCtsTimeout, {"ctsTimeout"}},
        {"CTS busy before keying", 2, false, true, kCtsTimeout, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        link.CloseCommPort();
        link.ignoreDCD = !c.carrier;
        ASSERT_TRUE(Open(c.mode));
        port->SetLoopBack(false);
        port->SetCd(c.carrier);
        port->SetCts(c.cts);
        RecordingWindow window;
        link.RegisterForCtsTimeout(&window, false);
        Tick();
        const int resetsBefore = port->CloseCount();

        std::vector<std::string> toldAtTheBox;
        int resetsAtTheBox = 0;
        bool rtsAtTheBox = true;
        boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
            if (box.openBeneath > 0)
                return; // answered at once: the test fails below
            toldAtTheBox = window.log;
            resetsAtTheBox = port->CloseCount() - resetsBefore;
            rtsAtTheBox = port->Rts();
            // A sender that keeps sending under the box, three time-outs long.
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(link.SendString("under the box", c.mode), 0);
                Tick(20 + 10 * int(c.carrier));
                EXPECT_EQ(link.PendingTxText(), "");
            }
        });
        EXPECT_EQ(link.SendString("first", c.mode), 0);
        Tick(20 + 10 * int(c.carrier));

        ASSERT_EQ(boxes.Boxes().size(), 1U);
        EXPECT_EQ(boxes.LastBox().text, c.text);
        EXPECT_EQ(toldAtTheBox, c.toldAtTheBox);
        EXPECT_FALSE(rtsAtTheBox);
        EXPECT_EQ(resetsAtTheBox, c.carrier ? 0 : 1);
        // Each time-out under the box ended its wait as the first did.
        EXPECT_EQ(window.log.size(), 4 * c.toldAtTheBox.size());
        EXPECT_EQ(port->CloseCount() - resetsBefore, c.carrier ? 0 : 4);
        EXPECT_EQ(port->Written(), "");

        // Answered, the box says the next time-out again.
        boxes.SetWhileOpen(nullptr);
        EXPECT_EQ(link.SendString("later", c.mode), 0);
        Tick(20 + 10 * int(c.carrier));
        ASSERT_EQ(boxes.Boxes().size(), 2U);
        EXPECT_EQ(boxes.LastBox().openBeneath, 0U);
        link.DeRegisterForAll(&window);
    }
}

// Text sent under the carrier time-out's box waits for the carrier as any text does, and
// leaves when the carrier drops while the box is still open.
TEST_F(Transmit, TextSentUnderTheCarrierBoxLeavesWhenTheCarrierDrops)
{
    link.ignoreDCD = false;
    ASSERT_TRUE(Open(1));
    port->SetCd(true);
    Tick();
    boxes.SetWhileOpen([&](const ScriptedResponder::Box&) {
        EXPECT_EQ(link.SendString("after", 1), 0);
        Tick(10);
        port->SetCd(false);
        Tick();
        EXPECT_EQ(port->Written(), "after");
    });
    link.SendString("lost", 1);
    Tick(30);
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(port->Written(), "after");
}

// Text that waits for the line belongs to the window that sent it: when that window leaves
// the link (its last list, or it is destroyed) what it sent goes with it. Another window's
// text waits on and leaves when the line lets it; a wait left with nothing ends without a
// time-out, the keyed line let go. A window still in a list keeps its text.
TEST_F(Transmit, WaitingTextGoesWithTheWindowThatSentIt)
{
    struct Case {
        const char* name;
        std::int32_t mode;
        bool carrier; // the modem receives: the carrier wait
        bool cts;     // CTS already high before keying: the wait for it to drop
    };
    const Case cases[] = {
        {"carrier wait", 1, true, false},
        {"CTS after keying", 2, false, false},
        {"CTS busy before keying", 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.CloseCommPort();
        port->TakeWritten();
        boxes.Clear();
        link.ignoreDCD = !c.carrier;
        RecordingWindow stays; // holds the link open, sends nothing
        ASSERT_TRUE(link.RegisterForDecodedData(&stays, false));
        ASSERT_TRUE(Open(c.mode));
        port->SetLoopBack(false);
        port->SetCd(c.carrier);
        port->SetCts(c.cts);
        Tick();
        auto leaving = std::make_unique<RecordingWindow>();
        RecordingWindow closing;
        RecordingWindow staying;
        link.RegisterForDecodedData(leaving.get(), false);
        link.RegisterForCtsChange(leaving.get(), false);
        link.RegisterForDecodedData(&closing, false);
        link.RegisterForDecodedData(&staying, false);
        const auto sendAs = [&](const CommSubscriber* window, const char* text) {
            const ComGen::ActingAs acting(window);
            EXPECT_EQ(link.SendString(text, c.mode), 0);
        };
        sendAs(leaving.get(), "<leaving>");
        sendAs(&staying, "<staying>");
        sendAs(&closing, "<closing>");
        ASSERT_EQ(link.PendingTxText(), "<leaving><staying><closing>");

        link.DeRegisterForDecodedData(leaving.get()); // still in a list: its text stays
        EXPECT_EQ(link.PendingTxText(), "<leaving><staying><closing>");
        link.DeRegisterForAll(&closing);
        leaving.reset(); // destroyed without leaving first
        EXPECT_EQ(link.PendingTxText(), "<staying>");
        // The wait goes on for the window still here, and ends as it does.
        Tick(10);
        port->SetCd(false);
        port->SetCts(c.carrier);
        Tick(2);
        if (!c.carrier) {
            port->SetCts(true);
            Tick();
        }
        EXPECT_EQ(port->TakeWritten(), "<staying>");
        EXPECT_TRUE(boxes.Boxes().empty());

        // The only window whose text waits leaves: the wait ends, and no time-out is said.
        port->SetCd(c.carrier);
        port->SetCts(c.cts);
        link.SetRtsSignal(false);
        Tick();
        sendAs(&staying, "<staying again>");
        ASSERT_EQ(link.PendingTxText(), "<staying again>");
        link.DeRegisterForAll(&staying);
        EXPECT_EQ(link.PendingTxText(), "");
        EXPECT_EQ(link.DcdWaitTicks(), 0);
        EXPECT_EQ(link.CtsWaitTicks(), 0);
        EXPECT_EQ(link.CtsBusyTicks(), 0);
        EXPECT_FALSE(port->Rts());
        Tick(40);
        port->SetCd(false);
        port->SetCts(true);
        Tick(3);
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(port->Written(), "");
        link.DeRegisterForAll(&stays);
    }
}

// What waits only for room in the output buffer is no wait for the line: it leaves as it
// would, whoever sent it and whether or not that window is still there.
TEST_F(Transmit, TextWaitingForRoomLeavesAfterItsWindow)
{
    RecordingWindow stays;
    ASSERT_TRUE(link.RegisterForDecodedData(&stays, false));
    ASSERT_TRUE(Open());
    RecordingWindow window;
    link.RegisterForDecodedData(&window, false);
    const std::string big(10000, 'a');
    {
        const ComGen::ActingAs acting(&window);
        EXPECT_EQ(link.SendString(big, 1), 8750);
    }
    link.DeRegisterForAll(&window);
    EXPECT_EQ(link.PendingTxText().size(), 1250U);
    port->RaiseEvent(Platform::comEvSend);
    EXPECT_EQ(port->Written(), big);
    link.DeRegisterForAll(&stays);
}

TEST_F(Transmit, CtsBusyReleasesWhenCtsDrops)
{
    ASSERT_TRUE(Open(2));
    port->SetCts(true);
    Tick();
    link.SendString("busy", 2);
    Tick(3);
    port->SetCts(false);
    Tick(); // CTS low: keying starts, and then waits for CTS
    EXPECT_TRUE(port->Rts());
    EXPECT_EQ(link.CtsBusyTicks(), 0);
    EXPECT_EQ(link.CtsWaitTicks(), 20);
    port->SetCts(true);
    Tick();
    EXPECT_EQ(port->Written(), "busy");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Transmit, KeyedTransmissionDrainsHoldsAndDropsRts)
{
    RecordingWindow window;
    link.RegisterForTxComplete(&window, false);
    link.baudRate = 4800;
    ASSERT_TRUE(Open(3));
    port->SetLoopBack(true); // CTS answers RTS at once
    EXPECT_EQ(link.SendString("data", 3), 4);
    EXPECT_TRUE(port->Rts());
    EXPECT_EQ(port->Handshaking(), Platform::comRTS);

    // Queue already empty at the first look: 5 ms and the 0.1 s hold-off at 4800 baud.
    onWait = [&] { EXPECT_TRUE(port->Rts()) << "RTS dropped before the wait ended"; };
    port->RaiseEvent(Platform::comEvSend);
    ASSERT_EQ(waits.size(), 2U);
    EXPECT_FLOAT_EQ(waits[0].first, 0.005F);
    EXPECT_FLOAT_EQ(waits[1].first, 0.1F);
    EXPECT_FALSE(waits[1].second);
    EXPECT_FALSE(port->Rts());
    EXPECT_EQ(port->Handshaking(), Platform::comNone);
    EXPECT_EQ(window.log, std::vector<std::string>{"txComplete"});

    // Characters still queued: polled until empty, no hold-off; RTS drops after the last look.
    onWait = nullptr;
    waits.clear();
    link.SendString("more", 3);
    port->ClearLineLog();
    port->SetDriverQueueCounts({30, 10, 0});
    port->RaiseEvent(Platform::comEvSend);
    EXPECT_EQ(waits.size(), 3U);
    EXPECT_EQ(port->LineLog(),
              (std::vector<std::string>{"queue 30", "queue 10", "queue 0", "rts 0"}));
}

// A keyed send parked for CTS goes out ahead of an unkeyed send, so when CTS comes nothing is
// left to send, but at a low rate the characters may still be on their way: RTS stays up until
// the queue has emptied (no hold-off then), and with the queue already empty it is held up the
// hold-off and then dropped. The queue here empties at the line rate as the waits pass.
TEST_F(Transmit, CtsWithNothingLeftDropsRtsOnlyWhenTheQueueHasEmptied)
{
    struct Case {
        const char* name;
        bool tick; // the polling tick finds CTS, else the CTS event
        bool queued; // the characters are still queued when CTS comes, else they have left
        int handshakingAfter;
    };
    const Case cases[] = {
        {"CTS event, characters queued", false, true, Platform::comNone},
        {"polling tick, characters queued", true, true, Platform::comRTS},
        {"CTS event, queue empty", false, false, Platform::comNone},
        {"polling tick, queue empty", true, false, Platform::comRTS},
    };
    const std::string unkeyed(55, 'u'); // with the keyed text, half a second at 1200 baud
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.CloseCommPort();
        link.baudRate = 1200; // 120 characters a second
        ASSERT_TRUE(Open(2));
        port->SetLoopBack(false);
        port->SetCts(false);
        Tick(); // the link sees CTS low
        ASSERT_EQ(link.SendString("keyed", 2), 0);
        ASSERT_TRUE(port->Rts());
        ASSERT_EQ(link.SendString(unkeyed, 1), 60);
        EXPECT_EQ(link.PendingTxText(), "");
        EXPECT_EQ(port->TakeWritten(), "keyed" + unkeyed);

        // Characters still queued (the waits are single precision: a little slack).
        double queued = c.queued ? 60.0 : 0.0;
        const auto left = [&] { return static_cast<int>(std::ceil(queued - 1e-3)); };
        port->SetDriverQueueCounts({left()});
        int waitsWithRtsDown = 0;
        waits.clear();
        onWait = [&] {
            if (!port->Rts())
                ++waitsWithRtsDown;
            queued = std::max(0.0, queued - 120.0 * static_cast<double>(waits.back().first));
            port->SetDriverQueueCounts({left()});
        };
        port->ClearLineLog();
        port->SetCts(true);
        if (c.tick)
            Tick();
        else
            port->RaiseEvent(Platform::comEvCTS);
        onWait = nullptr;

        EXPECT_EQ(waitsWithRtsDown, 0);
        EXPECT_FALSE(port->Rts());
        EXPECT_EQ(port->Handshaking(), c.handshakingAfter);
        // No wait came after RTS dropped: what is left in the queue went out with RTS low.
        EXPECT_EQ(left(), 0) << "RTS dropped with characters queued";
        EXPECT_EQ(port->LineLog().back(), "rts 0");
        if (!c.queued) {
            ASSERT_EQ(waits.size(), 1U);
            EXPECT_FLOAT_EQ(waits[0].first, 0.1F);
        } else {
            // Half a second of 5 ms looks, and no hold-off after them.
            EXPECT_EQ(waits.size(), 100U);
            for (const auto& wait : waits)
                EXPECT_FLOAT_EQ(wait.first, 0.005F);
        }
        EXPECT_EQ(port->Written(), "");
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

TEST_F(Transmit, DrainWaitFollowsTheLineTimeOfWhatIsQueued)
{
    // A queue that never empties (flow control holding it): the looks go on for the line time
    // of the 500 characters, a quarter more and a quarter second, at least 200 looks (1 s).
    struct Case {
        std::int32_t baud;
        std::size_t looks;
    };
    for (const Case c : {Case{9600, 200}, Case{1200, 1092}, Case{300, 4217}}) {
        SCOPED_TRACE(c.baud);
        link.CloseCommPort();
        link.baudRate = c.baud;
        ASSERT_TRUE(Open(2));
        port->SetLoopBack(true);
        link.SendString("x", 2);
        waits.clear();
        port->SetDriverQueueCounts(std::deque<int>(5000, 500));
        port->RaiseEvent(Platform::comEvSend);
        EXPECT_EQ(waits.size(), c.looks);
        EXPECT_FALSE(port->Rts());
        port->SetDriverQueueCounts({}); // the queue empties before the next case closes the port
    }
}

TEST_F(Transmit, QspRateSwitchWaitsForTheResetCommandToLeave)
{
    link.OverrideQspSettings();
    ASSERT_TRUE(Open(1));
    link.OverrideQspSettings();
    const std::string reset = link.MessQsp("XSTATIONRESET 00", 0, QspFuncText, 0);
    ASSERT_EQ(link.SendString(reset, TxModeQsp), static_cast<std::int32_t>(reset.size()));
    port->ClearLineLog();
    waits.clear();
    port->SetDriverQueueCounts({static_cast<int>(reset.size()), 12, 0});
    link.qspBaudRate = 19200;
    link.OverrideQspSettings();
    EXPECT_EQ(port->LineLog(),
              (std::vector<std::string>{"queue " + std::to_string(reset.size()), "queue 12",
                                        "queue 0", "settings 19200,n,8,1"}));
    EXPECT_EQ(waits.size(), 2U);
    EXPECT_EQ(link.GetWorkingBaudRate(), 19200);

    // Nothing to change: nothing waited for.
    port->ClearLineLog();
    link.OverrideQspSettings();
    EXPECT_TRUE(port->LineLog().empty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Every change of the line's settings lets what was written leave first, at the settings it
// was sent with: the run command a bootloader is sent just before its window goes must reach it
// at the bootloader's rate, whatever changes the line next. The queue here stays full for two
// looks; what is still queued at a change is lost.
TEST_F(Transmit, EveryLineChangeWaitsUntilTheOutputHasLeft)
{
    RecordingWindow window;
    struct Case {
        const char* name;
        std::function<void()> before; // the line as the case needs it, before the command
        std::function<void()> change;
        std::function<bool()> changed; // the change was made
    };
    const auto nothing = [] {};
    const Case cases[] = {
        {"rate", nothing, [&] { link.OverrideSettings(9600, false, 8, 1, "n"); },
         [&] { return port->Settings() == "9600,n,8,1"; }},
        {"configured rate back", [&] { link.OverrideSettings(9600, false, 8, 1, "n"); },
         [&] { link.RestoreSettings(false); }, [&] { return port->Settings() == "38400,n,8,1"; }},
        {"port closed", nothing, [&] { link.CloseCommPort(); }, [&] { return !port->IsOpen(); }},
        {"port reopened", nothing, [&] { link.OpenCommPort(true); },
         [&] { return port->IsOpen() && link.GetCommPortOpen(); }},
        {"last window leaves", nothing, [&] { link.DeRegisterForRawData(&window); },
         [&] { return !port->IsOpen(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.CloseCommPort();
        link.baudRate = 38400;
        link.txModeValue = 1;
        ASSERT_TRUE(link.RegisterForRawData(&window, false));
        c.before();
        std::vector<std::pair<std::string, std::string>> left;
        port->SetOnLeave([&](const std::string& bytes, const std::string& settings) {
            left.emplace_back(bytes, settings + (port->IsOpen() ? "" : " closed"));
        });
        const std::string sentAt = port->Settings();
        port->HoldOutput(true);
        ASSERT_EQ(link.SendString("R", 1), 1);
        port->SetDriverQueueCounts({1, 1}); // the driver still holds it at two looks
        port->ClearLineLog();
        waits.clear();
        c.change();
        port->HoldOutput(false);
        port->SetOnLeave(nullptr);

        EXPECT_TRUE(c.changed());
        EXPECT_EQ(port->ChangesUnderOutput(), std::vector<std::string>{});
        EXPECT_EQ(port->LostOutput(), "");
        EXPECT_EQ(left, (std::vector<std::pair<std::string, std::string>>{{"R", sentAt}}));
        EXPECT_EQ(waits.size(), 2U);
        const auto& log = port->LineLog();
        ASSERT_GE(log.size(), 3U);
        EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3),
                  (std::vector<std::string>{"queue 1", "queue 1", "queue 0"}));
        link.DeRegisterForAll(&window);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Transmit, UnkeyedSendEventCompletesAtOnce)
{
    RecordingWindow window;
    link.RegisterForTxComplete(&window, false);
    ASSERT_TRUE(Open(1));
    const auto rtsChanges = port->RtsHistory().size();
    link.SendString("x", 1);
    port->RaiseEvent(Platform::comEvSend);
    EXPECT_EQ(window.log, std::vector<std::string>{"txComplete"});
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(port->RtsHistory().size(), rtsChanges);
}

TEST_F(Transmit, PulsesRestoreTheLevelReadAtTheStart)
{
    ASSERT_TRUE(Open(1));
    link.ToggleRtsSignal(0.5F);
    ASSERT_EQ(waits.size(), 1U);
    EXPECT_FLOAT_EQ(waits[0].first, 0.5F);
    EXPECT_TRUE(waits[0].second); // window events run during a pulse
    const auto& history = port->RtsHistory();
    ASSERT_GE(history.size(), 2U);
    EXPECT_TRUE(history[history.size() - 2]);
    EXPECT_FALSE(history.back());

    // Something raises DTR during the pulse: the pulse still ends at the starting level.
    link.SetDtrSignal(true);
    onWait = [&] { link.SetDtrSignal(false); };
    link.ToggleDtrSignal(0.2F);
    EXPECT_TRUE(port->Dtr());
    EXPECT_TRUE(link.GetDTR());

    link.SetRtsSignal(true);
    EXPECT_TRUE(link.GetRTS());
    link.CloseCommPort();
    EXPECT_FALSE(link.GetRTS());
}

TEST_F(Transmit, BreakFailureIsReported)
{
    ASSERT_TRUE(Open(1));
    link.SendBreak(1);
    EXPECT_TRUE(port->BreakOn());
    port->FailOperation(FakeSerialControl::Op::Break, "Not supported");
    link.SendBreak(0);
    EXPECT_TRUE(port->BreakOn());
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, "Could Not Send Break For Com Port 1\r\nNot supported");
}

TEST_F(Transmit, BinaryMessagesGoOutFramed)
{
    ASSERT_TRUE(Open(0));
    const auto bytes = [](std::initializer_list<int> values) {
        std::string text;
        for (const int v : values)
            text += static_cast<char>(v);
        return text;
    };
    link.SendOpcodeAndByteMessage(65, 66, 0, -1);
    EXPECT_EQ(port->TakeWritten(), bytes({186, 3, 65, 66, 122}));
    link.SendOpcodeAndByteMessage(65, 66, 0, 1);
    EXPECT_EQ(port->TakeWritten(), bytes({186, 7, 65, 0, 1, 255, 254, 66, 120}));
    link.SendOpcodeOnlyMessage(65, 0, -1);
    EXPECT_EQ(port->TakeWritten(), bytes({186, 3, 65, 0, 188}));
    link.SendCharacter(6, 0);
    EXPECT_EQ(port->TakeWritten(), bytes({6}));
}

TEST_F(Transmit, FramesAreReportedWithTheirWholeLength)
{
    General::ByteBuffer frame;
    EXPECT_EQ(link.MessSyncEsc(frame, {0x41}, 0), 3);
    EXPECT_EQ(frame, (General::ByteBuffer{0xBA, 0x01, 0xFF}));

    // Extended length, every character stuffed: the longest message would make a frame of
    // more than 32767 characters, so the message is cut until its frame fits the count.
    link.SetExtendedLengthMode(true);
    const General::ByteBuffer all186(16383, 186);
    const std::int16_t length = link.MessSyncEsc(frame, all186, 16383);
    ASSERT_EQ(static_cast<std::size_t>(length), frame.size());
    ASSERT_GE(frame.size(), 4U);
    const LinkCodec::SyncEscFraming framing{186, 218, 8, true};
    const auto frameOf = [&](std::size_t n) {
        return LinkCodec::MessSyncEscMessage(std::span(all186).first(n), framing);
    };
    std::size_t longestFitting = all186.size();
    while (frameOf(longestFitting).size() > 32767U)
        --longestFitting;
    EXPECT_EQ(frame, frameOf(longestFitting));
    EXPECT_LT(longestFitting, all186.size());

    General::ByteBuffer rs485;
    const std::int16_t rs485Length = link.MessSyncEscRS485(rs485, 1, all186, 16383);
    EXPECT_EQ(static_cast<std::size_t>(rs485Length), rs485.size());
    EXPECT_LE(rs485.size(), 32767U);
}

} // namespace
