// The link object's receive side on the fake serial control: dispatch to subscribed windows
// with the automatic ACK, delivery while lists change, received data held back behind a
// message box, receive pacing, line and error events, and the subscription rules.
#include "link_test_util.h"

#include "platform/clock.h"
#include "sim_modem.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

std::string Qsp(const std::string& text, char function = 's')
{
    return SimModem::Frame("P", 0, function, text, function != 'r');
}

using Receive = LinkFixture;

TEST_F(Receive, EachAcknowledgedFrameIsAnsweredBeforeItIsAnnounced)
{
    RecordingWindow first;
    RecordingWindow second;
    std::vector<std::size_t> acksSeen;
    first.onQsp = [&](std::int16_t) { acksSeen.push_back(port->Written().size()); };
    ASSERT_TRUE(link.RegisterForQspData(&first, false));
    ASSERT_TRUE(link.RegisterForQspData(&second, false));
    link.OverrideQspSettings();

    port->Receive(Qsp("001:3") + Qsp("001:4"));
    EXPECT_EQ(port->Written(), "\x06\x06");
    EXPECT_EQ(acksSeen, (std::vector<std::size_t>{1, 2}));
    ASSERT_EQ(first.log.size(), 2U);
    EXPECT_EQ(second.log, first.log);
    const auto* entry = FindQspRxEntry(std::stoi(first.log[0].substr(4)));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->func, QspFuncText);
    EXPECT_EQ(entry->data, "001:3\r");
    EXPECT_EQ(entry->id, 0);

    // Restart frames and lone control characters are delivered, never acknowledged.
    port->TakeWritten();
    port->Receive(Qsp("", 'r') + "\x06\x15");
    EXPECT_EQ(first.log.size(), 5U);
    EXPECT_EQ(port->Written(), "");

    // Simulated QSP: one entry per chunk, no ACK.
    link.OverrideHandshaking(1, true, QspFuncText);
    port->Receive("GETRev reply\r\n");
    EXPECT_EQ(port->Written(), "");
    ASSERT_EQ(first.log.size(), 6U);
    EXPECT_EQ(FindQspRxEntry(std::stoi(first.log[5].substr(4)))->data, "GETRev reply\r\n");
}

// The unit's restart frame, whoever awaits it, tells every window of the link once that what
// was keyed before it came is off, before the frame itself is announced; a window in no QSP
// list (one that follows the DSR line only) hears it too.
TEST_F(Receive, ARestartFrameEndsEveryKeyingSentBeforeIt)
{
    struct KeyingWindow final : RecordingWindow {
        void LinkTransmitterOff(std::uint64_t commandOrder) override
        {
            log.push_back("off " + std::to_string(commandOrder));
        }
    };
    KeyingWindow keyer;
    KeyingWindow watcher;
    ASSERT_TRUE(link.RegisterForQspData(&keyer, false));
    ASSERT_TRUE(link.RegisterForRawData(&keyer, false)); // in two lists, told once
    ASSERT_TRUE(link.RegisterForDsrChange(&watcher, false));
    link.OverrideQspSettings();

    const std::uint64_t keying = ComGen::NextSendOrder();
    port->Receive(Qsp("001:Ok"));
    port->Receive(Qsp("", 'r'));
    const std::string off = "off " + std::to_string(keying);
    ASSERT_EQ(keyer.log.size(), 5U) << ::testing::PrintToString(keyer.log);
    EXPECT_EQ(keyer.log[3], off);
    EXPECT_EQ(keyer.log[4].substr(0, 4), "qsp ");
    EXPECT_EQ(watcher.log, std::vector<std::string>{off});
}

// A unit a window left keyed stays remembered, once per serial number, until a read has found
// it on the cable and it is off there: a restart (or a confirmed "TXOFF") of a unit not found
// since may be another unit's and ends nothing, but settles the unit on the cable for it.
TEST_F(Receive, AUnitLeftKeyedEndsOnlyWhenTheUnitFoundOnTheCableIsOff)
{
    RecordingWindow window;
    ASSERT_TRUE(link.RegisterForQspData(&window, false));
    link.OverrideQspSettings();
    const LinkEventCounts now{link.DeviceChangeCount(), link.DsrDrops()};
    link.RememberKeyedUnit(ExpectedUnit(564, now));
    link.RememberKeyedUnit(ExpectedUnit(0, now));
    link.RememberKeyedUnit(ExpectedUnit(564, now));
    ASSERT_EQ(link.KeyedUnitsLeft().size(), 2U);

    port->Receive(Qsp("", 'r'));
    link.TellTransmitterOff(nullptr, ComGen::NextSendOrder());
    ASSERT_EQ(link.KeyedUnitsLeft().size(), 2U);
    // Whichever unit it is, the unit on the cable is off: nothing is owed to either mark by it
    // until the next line event.
    for (const auto& mark : link.KeyedUnitsLeft()) {
        EXPECT_TRUE(mark.Known(now));
        EXPECT_FALSE(mark.foundAt.has_value());
    }
    EXPECT_FALSE(link.KeyedUnitsLeft().front().Known(LinkEventCounts{now.deviceChanges + 1, now.dsrFalls}));

    const auto& left = link.KeyedUnitsLeft();
    const auto found = std::find_if(left.begin(), left.end(), [](const auto& l) { return l.unit.Serial() == 564; });
    ASSERT_NE(found, left.end());
    link.NoteKeyedUnitFound(static_cast<std::size_t>(found - left.begin()), now);
    port->Receive(Qsp("", 'r'));
    ASSERT_EQ(link.KeyedUnitsLeft().size(), 1U);
    EXPECT_EQ(link.KeyedUnitsLeft().front().unit.Serial(), 0U);
}

TEST_F(Receive, DataArrivingBehindAMessageBoxWaitsForTheDelivery)
{
    RecordingWindow window;
    window.onQsp = [&](std::int16_t index) {
        window.log.push_back("show " + std::to_string(index));
        Platform::MsgBox("Unit not responding", Platform::MsgButtons::OK);
        window.log.push_back("closed " + std::to_string(index));
    };
    bool fed = false;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box&) {
        if (!fed) {
            fed = true;
            port->Receive(Qsp("second"));
        }
    });
    link.RegisterForQspData(&window, false);
    port->Receive(Qsp("first"));
    ASSERT_EQ(window.log.size(), 6U);
    EXPECT_EQ(window.log[1].substr(0, 5), "show ");
    EXPECT_EQ(window.log[2].substr(0, 7), "closed ");
    EXPECT_EQ(window.log[3].substr(0, 4), "qsp ");
    EXPECT_NE(window.log[0], window.log[3]);
}

// A window that shows a box while it handles a frame: every frame that arrives meanwhile is
// acknowledged at once and reaches the other windows at once; the busy window gets them after
// its box, in order and each with its own text, also once the ring has gone round.
TEST_F(Receive, FramesBehindABoxAreAcknowledgedAtOnceAndWaitOnlyForTheBusyWindow)
{
    struct TextWindow final : CommSubscriber {
        std::vector<std::string> texts;
        std::function<void()> onFirst;
        void RxQspData(std::int16_t rxQspIndex) override
        {
            const QspRxEntry* entry = FindQspRxEntry(rxQspIndex);
            texts.push_back(entry != nullptr ? entry->data : "?");
            if (texts.size() == 1 && onFirst)
                onFirst();
        }
    };
    TextWindow busy;
    TextWindow other;
    busy.onFirst = [&] {
        EXPECT_TRUE(busy.InLinkCallback());
        Platform::MsgBox("A solution could NOT be found!", Platform::MsgButtons::OK);
    };
    ASSERT_TRUE(link.RegisterForQspData(&busy, false));
    ASSERT_TRUE(link.RegisterForQspData(&other, false));
    link.OverrideQspSettings();

    std::vector<std::string> sent;
    auto text = [&](int n) {
        sent.push_back("frame " + std::to_string(n) + "\r");
        return Qsp("frame " + std::to_string(n));
    };
    std::string firstChunk = text(0);
    firstChunk += text(1);
    firstChunk += text(2);
    boxes.SetWhileOpen([&](const ScriptedResponder::Box&) {
        // The box runs the event loop: the frames that came with the first one go on.
        QCoreApplication::processEvents();
        EXPECT_EQ(port->TakeWritten(), "\x06\x06\x06");
        EXPECT_EQ(other.texts, sent);
        // More frames than the ring holds, one chunk each.
        for (int n = 3; n < 3 + kRxRingLinkEntries + 8; ++n) {
            port->Receive(text(n));
            EXPECT_EQ(port->TakeWritten(), "\x06") << n;
            EXPECT_EQ(other.texts.size(), sent.size()) << n;
        }
        EXPECT_EQ(busy.texts.size(), 1U);
    });
    port->Receive(firstChunk);
    EXPECT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(busy.texts, sent);
    EXPECT_EQ(other.texts, sent);
    EXPECT_FALSE(busy.InLinkCallback());
    EXPECT_EQ(port->Written(), "");
}

TEST_F(Receive, WindowsLeavingOrJoiningDuringDelivery)
{
    RecordingWindow a;
    RecordingWindow b;
    RecordingWindow c;
    RecordingWindow late;
    a.onQsp = [&](std::int16_t) {
        link.DeRegisterForQspData(&b);
        link.RegisterForQspData(&late, false);
    };
    for (auto* window : {&a, &b, &c})
        link.RegisterForQspData(window, false);
    port->Receive(Qsp("x") + Qsp("y"));
    EXPECT_EQ(a.log.size(), 2U);
    EXPECT_TRUE(b.log.empty());
    EXPECT_EQ(c.log.size(), 2U);   // nobody misses an entry because another left
    EXPECT_EQ(late.log.size(), 1U); // joined during the first entry: called from the next
}

TEST_F(Receive, RawLinesAndSRecordsGoToTheirLists)
{
    classComm secondary;
    auto fake = std::make_unique<FakeSerialControl>();
    FakeSerialControl* secondaryPort = fake.get();
    secondary.InitCommCtrl(std::move(fake), 1, 2, nullptr);
    RecordingWindow raw;
    RecordingWindow lines;
    RecordingWindow records;
    secondary.RegisterForRawData(&raw, false);
    secondary.RegisterForRxCrLf(&lines, false);
    secondary.RegisterForSRecord(&records, false);
    secondaryPort->Receive("AB\r\nS1061000010203E3\n");
    EXPECT_EQ(raw.log, std::vector<std::string>{"raw AB\r\nS1061000010203E3\n"});
    EXPECT_EQ(lines.log, (std::vector<std::string>{"line AB\r\n", "line S1061000010203E3\r\n"}));
    ASSERT_EQ(records.log.size(), 1U);
    const int index = std::stoi(records.log[0].substr(5));
    EXPECT_GE(index, 32);
    EXPECT_EQ(FindSRecordLine(index)->address, 4096);
}

// A link whose clock the test moves, with a window on CR/LF lines that notes when each line
// reached it, and a reply frame that lost its EOT and block check.
class QuietLine : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        ASSERT_TRUE(link.RegisterForRxCrLf(&lines, false));
    }

    // Receives a chunk after the clock moved on by the given seconds, ticking every 50 ms on the
    // way as the polling timer does.
    void ReceiveAfter(double seconds, const std::string& chunk)
    {
        Pass(seconds);
        port->Receive(chunk);
        Note();
    }
    void Pass(double seconds)
    {
        for (; seconds > 1e-9; seconds -= 0.05) {
            clock.Advance(std::min(seconds, 0.05));
            Tick();
            Note();
        }
    }
    // The time each line reached the window.
    void Note()
    {
        while (arrivals.size() < lines.log.size())
            arrivals.push_back(clock.SecondsSinceMidnight());
    }

    const std::string report = "0012,+025,13.8,-080,-085,02.5,0,010,010";
    const std::string reply = "001:Unit ID=001,TEMP=+025";
    const std::string frame = Qsp(reply);
    const std::string cut = frame.substr(0, frame.size() - 2);
    Platform::TestClock clock{100.0};
    Platform::ScopedClock useClock{clock};
    RecordingWindow lines;
    std::vector<double> arrivals;
};

// On a serial link a line end in a frame's text may grow 0.06 s old before the lines in front
// of it go out, whatever the rate.
TEST_F(QuietLine, TheHeldLineAgeIsTheSameAtEveryRate)
{
    for (const std::int32_t baud : {1200, 9600, 115200, 921600}) {
        SCOPED_TRACE(baud);
        link.OverrideSettings(baud, false, 8, 1, "n");
        EXPECT_NEAR(link.GetHeldLineAge(), 0.06, 1e-9);
    }
}

// Reports sent ten, eight, four and one a second behind a reply that lost its end: each reaches
// the window within 0.3 s of its arrival, and none as a line before its line end has aged. The
// frame never ends: the QSP window gets nothing of it.
TEST_F(QuietLine, ReportsAfterACutFrameOnARunningLinkComeWithinAFractionOfASecond)
{
    RecordingWindow qsp;
    ASSERT_TRUE(link.RegisterForQspData(&qsp, false));
    for (const double period : {0.1, 0.125, 0.25, 1.0}) {
        SCOPED_TRACE(period);
        lines.log.clear();
        arrivals.clear();
        port->Receive(cut);
        std::vector<double> sent;
        for (int n = 0; n < 8; ++n) {
            ReceiveAfter(n == 0 ? 0.02 : period, report + "\r\n");
            sent.push_back(clock.SecondsSinceMidnight());
            if (n == 0) {
                EXPECT_TRUE(lines.log.empty()); // held while the frame may go on
            }
        }
        Pass(0.3);
        ASSERT_EQ(lines.log.size(), 9U);
        EXPECT_EQ(lines.log.front(), "line " + reply + "\r\n");
        for (std::size_t n = 0; n < sent.size(); ++n) {
            EXPECT_EQ(lines.log[n + 1], "line " + report + "\r\n");
            EXPECT_LE(arrivals[n + 1] - sent[n], 0.3 + 1e-6) << "report " << n;
        }
        EXPECT_TRUE(qsp.log.empty());
    }
}

// A quiet link: the reports after the cut frame show once their line ends have aged, not
// before, each once, and the QSP window gets nothing of the frame.
TEST_F(QuietLine, ReportsAfterACutFrameOnAQuietLineShowAtTheirAge)
{
    RecordingWindow qsp;
    ASSERT_TRUE(link.RegisterForQspData(&qsp, false));
    std::string five;
    for (int n = 0; n < 5; ++n)
        five += report + "\r\n";
    port->Receive(cut + five);
    Pass(link.GetHeldLineAge() - 0.01);
    EXPECT_TRUE(lines.log.empty());
    Pass(0.05);
    ASSERT_EQ(lines.log.size(), 6U);
    EXPECT_EQ(lines.log.back(), "line " + report + "\r\n");

    // Nothing is left to give: more quiet, nothing more.
    Pass(1.0);
    EXPECT_EQ(lines.log.size(), 6U);
    EXPECT_TRUE(qsp.log.empty());
}

// A reply held up for half a second in the middle of a line of its text is one frame and no
// line. One whose characters come one at a time at 50 baud is one frame too; its line end ages
// before its EOT comes, so its line also goes to the line window, once (the characters cannot
// tell a cut frame yet: deliver rather than drop).
TEST_F(QuietLine, AFrameHeldUpInItsTextStaysWhole)
{
    RecordingWindow qsp;
    ASSERT_TRUE(link.RegisterForQspData(&qsp, false));
    const std::string text = "001:Unit ID=001,FPWR=05.0,RPWR=00.3,RSSI=-080,Remote RSSI=-070,TEMP=+025,"
                             "SWB+=13.8,PEAK=01.5,EXT1=00.9,EXT2=12.0,Good=014,Total=015";
    const std::string diag = Qsp(text);
    port->Receive(diag.substr(0, 40));
    Pass(0.5);
    ReceiveAfter(0.0, diag.substr(40));
    EXPECT_TRUE(lines.log.empty());
    EXPECT_EQ(qsp.log.size(), 1U);

    link.OverrideSettings(50, false, 8, 1, "n");
    for (const char c : diag)
        ReceiveAfter(0.2, std::string(1, c));
    Pass(0.5);
    EXPECT_EQ(lines.log, std::vector<std::string>{"line " + text + "\r\n"});
    ASSERT_EQ(qsp.log.size(), 2U);
    EXPECT_EQ(QspRxRing()[static_cast<std::size_t>(std::stoi(qsp.log[1].substr(4)))].data, text + "\r");
}

// A reply cut short in the middle of its text (no line end yet, so nothing gives it up), then
// a pause, then whole replies: each reaches the QSP window, the first one too, whose EOT closes
// the cut frame with a wrong block check; the report lines between come out as lines.
TEST_F(QuietLine, AWholeReplyAfterAPauseBehindACutFrameReachesItsWindow)
{
    RecordingWindow qsp;
    ASSERT_TRUE(link.RegisterForQspData(&qsp, false));
    for (const double pause : {0.0, 0.3, 2.0}) {
        SCOPED_TRACE(pause);
        qsp.log.clear();
        lines.log.clear();
        port->Receive(frame.substr(0, 10));
        Pass(pause);
        ReceiveAfter(0.0, frame + report + "\r\n");
        ReceiveAfter(0.01, frame);
        Pass(0.3);
        ASSERT_EQ(qsp.log.size(), 2U);
        for (const std::string& entry : qsp.log)
            EXPECT_EQ(QspRxRing()[static_cast<std::size_t>(std::stoi(entry.substr(4)))].data, reply + "\r");
        EXPECT_EQ(lines.log, std::vector<std::string>{"line " + report + "\r\n"});
    }
}

// Characters the device has delivered but the link has not read yet (held back for the tick as
// events came fast, or waiting for a receive event that has not run: the program was busy) are
// read before any line end is judged old: the frame they end is passed over whole and none of
// its lines goes out as a line, however long the wait.
TEST_F(QuietLine, CharactersWaitingUnreadAreReadBeforeAnAgeIsJudged)
{
    RecordingWindow qsp;
    ASSERT_TRUE(link.RegisterForQspData(&qsp, false));
    for (const bool heldForTheTick : {true, false}) {
        SCOPED_TRACE(heldForTheTick);
        lines.log.clear();
        qsp.log.clear();
        if (heldForTheTick) {
            port->Receive(cut.substr(0, 10));
            clock.Advance(0.01);
            port->Receive(cut.substr(10));
            ASSERT_EQ(ClassCommTestAccess::RxHoldOffTicks(link), 2);
        } else {
            clock.Advance(1.0); // events no longer come fast
            port->Receive(cut);
            ASSERT_EQ(ClassCommTestAccess::RxHoldOffTicks(link), 0);
        }
        port->FeedInput(std::string("\x04") + frame.back() + report + "\r\n");
        clock.Advance(1.0);
        Tick(2);
        if (!heldForTheTick) {
            EXPECT_TRUE(lines.log.empty());
            EXPECT_TRUE(ClassCommTestAccess::HoldsFrame(link));
            // Their receive event comes.
            port->Receive("");
        }
        EXPECT_EQ(lines.log, std::vector<std::string>{"line " + report + "\r\n"});
        EXPECT_EQ(qsp.log.size(), 1U);
        EXPECT_FALSE(ClassCommTestAccess::HoldsFrame(link));
    }
}

// The link closing and opening (or losing its device and getting it back, which the link's
// ticks find) cuts no frame by
// itself: the reading goes on across it, also after a long time closed. A frame whose rest
// comes after the opening is one entry and no line; one whose text ended a line before the
// closing was followed by idling and is given up at the first look after the opening.
class QuietLineAcrossClose : public QuietLine, public ::testing::WithParamInterface<int> {
protected:
    bool CutOff()
    {
        if (GetParam() == 0) {
            link.CloseCommPort();
            Pass(10.0);
            return link.OpenCommPort(true);
        }
        // The device away for 10 s (it cannot be opened), then back: the link's own ticks
        // open it again.
        port->Unplug("Serial device /dev/ttyUSB0 (Com1) was disconnected");
        port->FailOperation(FakeSerialControl::Op::Open, "No such file or directory");
        Pass(10.0);
        if (link.comPortOpen)
            return false;
        port->FailOperation(FakeSerialControl::Op::Open, std::nullopt);
        for (int tick = 0; tick < 20 && !link.comPortOpen; ++tick)
            Pass(0.05);
        return link.comPortOpen;
    }
};

INSTANTIATE_TEST_SUITE_P(ClosedAndOpenedOrDeviceLostAndBack, QuietLineAcrossClose, ::testing::Values(0, 1));

TEST_P(QuietLineAcrossClose, FramesAreReadAcrossItAsTheDecoderReadsThem)
{
    RecordingWindow qsp;
    ASSERT_TRUE(link.RegisterForQspData(&qsp, false));
    // The rest of the frame after the opening.
    port->Receive(report + "\r\n" + frame.substr(0, 12));
    ASSERT_TRUE(CutOff());
    port->Receive(frame.substr(12) + report + "\r\n");
    Pass(0.5);
    EXPECT_EQ(lines.log, (std::vector<std::string>{"line " + report + "\r\n", "line " + report + "\r\n"}));
    ASSERT_EQ(qsp.log.size(), 1U);
    EXPECT_EQ(QspRxRing()[static_cast<std::size_t>(std::stoi(qsp.log[0].substr(4)))].data, reply + "\r");

    // A frame that never ends, with a line end in its text: its line ends aged all the time
    // the link was closed, so the first tick after the opening hands its lines out; the frame
    // stays open, and a report behind it goes out once its own line end has aged.
    lines.log.clear();
    port->Receive(cut + report + "\r\n");
    ASSERT_TRUE(CutOff());
    EXPECT_TRUE(lines.log.empty());
    Tick();
    EXPECT_EQ(lines.log, (std::vector<std::string>{"line " + reply + "\r\n", "line " + report + "\r\n"}));
    port->Receive(report + "\r\n");
    Pass(0.1);
    EXPECT_EQ(lines.log.size(), 3U);
    EXPECT_TRUE(qsp.log.size() == 1U && ClassCommTestAccess::HoldsFrame(link));
}

TEST_F(Receive, BinaryMessagesAndOnlyRS485FramesForThisStation)
{
    const auto bytes = [](std::initializer_list<int> values) {
        std::string text;
        for (const int v : values)
            text += static_cast<char>(v);
        return text;
    };
    RecordingWindow plain;
    RecordingWindow station;
    link.RegisterForDecodedData(&plain, false);
    link.RegisterForDecodedDataRS485(&station, false);
    port->Receive("zz" + bytes({186, 3, 65, 66, 122}));
    EXPECT_EQ(plain.log, std::vector<std::string>{"decoded 65 1"});
    EXPECT_GT(link.GetDribbleBytes(), 0U);
    port->Receive(bytes({186, 7, 65, 255, 255, 0, 5, 66, 115}) +   // from 5 to all
                  bytes({186, 7, 65, 0, 7, 0, 5, 66, 106}) +       // from 5 to 7
                  bytes({186, 7, 65, 255, 255, 255, 254, 66, 123})); // our own
    EXPECT_EQ(station.log, std::vector<std::string>{"rs485 65 1 from 5"});
}

// Receive pacing: a window on raw data, and the clock the pacing reads.
class ReceivePacing : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        link.RegisterForRawData(&window, false);
    }
    Platform::TestClock clock{100.0};
    Platform::ScopedClock useClock{clock};
    RecordingWindow window;
};

TEST_F(ReceivePacing, FastEventsRaiseTheThresholdUntilTheTickPicksUpTheTail)
{
    port->Receive("a");
    EXPECT_EQ(port->Threshold(), 1);
    clock.Advance(0.05);
    port->Receive("b");
    EXPECT_EQ(port->Threshold(), 192);
    EXPECT_EQ(ClassCommTestAccess::RxHoldOffTicks(link), 2);
    port->FeedInput("tail");
    Tick();
    EXPECT_EQ(window.log.size(), 2U);
    Tick();
    EXPECT_EQ(window.log.back(), "raw tail");
    EXPECT_EQ(port->Threshold(), 1);
    EXPECT_EQ(link.GetRxBytes(), 6U);
}

TEST_F(ReceivePacing, ImmediateReceiveDeliversEveryChunkAndAsksForLowLatencyWhileOn)
{
    port->Receive("a");
    clock.Advance(0.05);
    port->Receive("b"); // a hold-off starts
    ASSERT_EQ(port->Threshold(), 192);

    // Switched on: the hold-off ends at once and fast chunks go on as they come.
    link.SetImmediateReceive(true);
    EXPECT_TRUE(port->LowLatency());
    EXPECT_EQ(port->Threshold(), 1);
    EXPECT_EQ(ClassCommTestAccess::RxHoldOffTicks(link), 0);
    for (const char* chunk : {"\r\n", "0", ">"}) {
        clock.Advance(0.001);
        port->Receive(chunk);
        EXPECT_EQ(window.log.back(), std::string("raw ") + chunk);
        EXPECT_EQ(port->Threshold(), 1);
    }

    // Closing puts the driver back; reopening asks again; off leaves it as it was.
    link.CloseCommPort();
    EXPECT_FALSE(port->LowLatency());
    ASSERT_TRUE(link.OpenCommPort(false));
    EXPECT_TRUE(port->LowLatency());
    link.SetImmediateReceive(false);
    EXPECT_FALSE(port->LowLatency());
    clock.Advance(0.001);
    port->Receive("c");
    EXPECT_EQ(port->Threshold(), 192);

    // A driver without the setting: receiving is immediate all the same.
    port->SetLowLatencySupported(false);
    link.SetImmediateReceive(true);
    EXPECT_FALSE(port->LowLatency());
    EXPECT_EQ(port->Threshold(), 1);
}

TEST_F(Receive, LineChangesBreaksAndErrors)
{
    RecordingWindow window;
    link.RegisterForRawData(&window, false);
    link.RegisterForDsrChange(&window, false);
    link.RegisterForCtsChange(&window, false);
    link.RegisterForRxBreak(&window, false);
    port->SetDsr(true);
    Tick(2);
    port->SetCts(true);
    port->RaiseEvent(Platform::comEvCTS);
    Tick();
    port->SetCd(true); // nobody listens to carrier detect
    Tick();
    EXPECT_TRUE(link.GetDCD());
    port->RaiseEvent(Platform::comEventBreak);
    port->RaiseEvent(Platform::comEventFrame);
    port->RaiseEvent(Platform::comEventRxParity);
    EXPECT_EQ(window.log, (std::vector<std::string>{"dsr 1", "cts 1", "break"}));
    EXPECT_EQ(link.GetFramingErrors(), 2U);
}

TEST_F(Receive, DsrFallsAndLostDevicesAreCountedForTheJobsThatWatchTheirUnit)
{
    RecordingWindow window;
    link.RegisterForQspData(&window, false);
    link.RegisterForDsrChange(&window, false);
    port->SetDsr(true);
    Tick(2);
    EXPECT_EQ(link.DsrDrops(), 0U);
    // Falls found by the tick and by the line event alike; a rise is no fall.
    port->SetDsr(false);
    Tick();
    port->SetDsr(true);
    Tick();
    port->SetDsr(false);
    port->RaiseEvent(Platform::comEvDSR);
    EXPECT_EQ(window.log, (std::vector<std::string>{"dsr 1", "dsr 0", "dsr 1", "dsr 0"}));
    EXPECT_EQ(link.DsrDrops(), 2U);
    EXPECT_EQ(link.DeviceChangeCount(), 0U);

    port->SetDsr(true);
    Tick();
    port->Unplug("Serial device /dev/ttyUSB0 (Com1) was disconnected");
    EXPECT_EQ(link.DeviceChangeCount(), 1U);
    EXPECT_EQ(link.DsrDrops(), 2U);
}

TEST_F(Receive, EventsOfAClosedPortDoNothing)
{
    RecordingWindow window;
    link.RegisterForCtsChange(&window, false); // opens, but line lists do not keep it open
    link.DeRegisterForCtsChange(&window);
    EXPECT_FALSE(link.comPortOpen);
    port->SetCts(true);
    port->RaiseEvent(Platform::comEvCTS);
    Tick();
    EXPECT_TRUE(window.log.empty());
}

// ---- Subscriptions ------------------------------------------------------------------------

TEST_F(Receive, ListsKeepOrderAndHoldEachWindowOnce)
{
    RecordingWindow a;
    RecordingWindow b;
    std::vector<std::string> order;
    a.onQsp = [&](std::int16_t) { order.push_back("a"); };
    b.onQsp = [&](std::int16_t) { order.push_back("b"); };
    EXPECT_TRUE(link.RegisterForQspData(&a, false));
    EXPECT_TRUE(link.RegisterForQspData(&a, false));
    EXPECT_TRUE(link.RegisterForQspData(&b, false));
    port->Receive(Qsp("1"));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(link.DeRegisterForQspData(&a));
    EXPECT_FALSE(link.DeRegisterForQspData(&a));
    link.RegisterForQspData(&a, false);
    order.clear();
    port->Receive(Qsp("2"));
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
}

TEST_F(Receive, OnlyDataListsKeepTheLinkOpen)
{
    RecordingWindow data;
    RecordingWindow lines;
    link.RegisterForQspData(&data, false);
    link.RegisterForDsrChange(&lines, false);
    link.DeRegisterForAll(&data);
    EXPECT_FALSE(link.comPortOpen);
    port->SetDsr(true);
    Tick();
    EXPECT_TRUE(lines.log.empty());

    // Leaving lists one was never in still closes an idle link.
    link.OpenCommPort(true);
    link.DeRegisterForAll(&data);
    EXPECT_FALSE(link.comPortOpen);
}

TEST_F(Receive, AWindowIsLeftOutWhenItsJoinCannotOpenTheLink)
{
    RecordingWindow window;
    port->FailOperation(FakeSerialControl::Op::Open, "No such device");
    EXPECT_FALSE(link.RegisterForQspData(&window, false));
    EXPECT_EQ(boxes.CountBoxesContaining("Could Not Open Com Port 1"), 1U);
    port->FailOperation(FakeSerialControl::Op::Open, std::nullopt);
    port->Receive(Qsp("ignored"));
    EXPECT_TRUE(window.log.empty());
    EXPECT_TRUE(link.RegisterForQspData(&window, false));
}

TEST_F(Receive, ClosePortFirstReopensWithNewSettings)
{
    RecordingWindow window;
    link.RegisterForRawData(&window, false);
    link.baudRate = 19200;
    EXPECT_TRUE(link.RegisterForRawData(&window, true));
    EXPECT_EQ(port->OpenCount(), 2);
    EXPECT_EQ(port->Settings(), "19200,n,8,1");
}

TEST_F(Receive, ForcedLinkReturnsToItsSettingsInsteadOfClosing)
{
    link.ForceCommPortOpen(TxModeQsp, 9600, 8, 1, "n");
    RecordingWindow window;
    link.RegisterForQspData(&window, false);
    link.OverrideHandshaking(1, false, 0);
    link.OverrideSettings(38400, false, 8, 1, "n");
    link.DeRegisterForAll(&window);
    EXPECT_TRUE(link.comPortOpen);
    EXPECT_EQ(link.GetWorkingTxMode(), TxModeQsp);
    EXPECT_EQ(port->Settings(), "9600,n,8,1");
    EXPECT_EQ(port->CloseCount(), 0);
}

TEST_F(Receive, ADestroyedWindowLeavesEveryList)
{
    auto window = std::make_unique<RecordingWindow>();
    RecordingWindow other;
    link.RegisterForQspData(window.get(), false);
    link.RegisterForQspData(&other, false);
    window.reset();
    port->Receive(Qsp("after"));
    EXPECT_EQ(other.log.size(), 1U);
}

} // namespace
