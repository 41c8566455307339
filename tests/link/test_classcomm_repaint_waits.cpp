// The waits that hold the link while its output leaves the line (the drain at the end of a
// keyed transmission and before a change of line settings) and while RTS is held up a little
// longer (the RTS hold-offs). They go through the platform's repainting wait: the windows
// repaint, the thread does not spin, and what reaches the link meanwhile runs after the
// operation, in order. The link or a window going away during such a wait is safe. Driven by
// the test clock: no wall time passes.
#include "link_test_util.h"

#include "platform/clock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

// A shown top-level widget that reports its paint events.
struct PaintProbe : QWidget {
    std::function<void()> onPaint;

    PaintProbe()
    {
        resize(120, 80);
        show();
        for (int round = 0; round < 1000 && !(windowHandle() && windowHandle()->isExposed());
             ++round)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    bool Exposed() const { return windowHandle() && windowHandle()->isExposed(); }
    void paintEvent(QPaintEvent*) override
    {
        if (onPaint)
            onPaint();
    }
};

// In the n-th repainting wait from now: runs inWait (if any) and posts work to the event loop
// through context, as an event arriving during that wait would come.
void PostInWait(Platform::TestClock& clock, int n, QObject& context, std::function<void()> work,
                std::function<void()> inWait = {})
{
    const int start = clock.RepaintCalls();
    clock.SetRepaintHook([start, n, &context, work = std::move(work),
                          inWait = std::move(inWait)](Platform::TestClock& c) {
        if (c.RepaintCalls() - start != n)
            return;
        if (inWait)
            inWait();
        QMetaObject::invokeMethod(&context, work, Qt::QueuedConnection);
    });
}

// The link's waits go through the platform's repainting wait, on a test clock that runs the
// real repaint rounds.
class RepaintingWaits : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        link.SetWaitFunction(nullptr);
        clock.SetRunQtEvents(true);
    }

    Platform::TestClock clock;
    Platform::ScopedClock useClock{clock};
};

// 500 characters that never leave at 300 baud (flow control holding them): 4217 looks, each
// followed by one wait of 5 ms, about 21 s by the clock. A drain that spun would read the time
// over and over; this one sleeps once per look and never reads it.
TEST_F(RepaintingWaits, EachLookOfADrainIsOneWaitAndTheClockIsNeverRead)
{
    link.baudRate = 300;
    ASSERT_TRUE(Open(2));
    port->SetLoopBack(true);
    ASSERT_EQ(link.SendString("x", 2), 1);
    int waitsWithRtsDown = 0;
    clock.SetRepaintHook([&](Platform::TestClock&) {
        if (!port->Rts())
            ++waitsWithRtsDown;
    });
    port->SetDriverQueueCounts(std::deque<int>(5000, 500));
    const int pollsBefore = port->DriverQueuePolls();
    const int readsBefore = clock.Reads();

    port->RaiseEvent(Platform::comEvSend);

    EXPECT_EQ(port->DriverQueuePolls() - pollsBefore, 4217);
    EXPECT_EQ(clock.RepaintCalls(), 4217);
    EXPECT_NEAR(clock.RepaintSeconds(), 4217 * 0.005, 1e-6);
    EXPECT_EQ(clock.Reads(), readsBefore);
    EXPECT_EQ(waitsWithRtsDown, 0);
    EXPECT_FALSE(port->Rts());
}

// A keyed transmission whose bytes take long to leave (300 baud, CTS held back by the radio):
// the windows repaint between the looks while RTS stays up, and what reaches the link from the
// event loop meanwhile (another send, received data) waits until the transmission has ended.
TEST_F(RepaintingWaits, WindowsRepaintWhileAKeyedTransmissionDrains)
{
    PaintProbe probe;
    ASSERT_TRUE(probe.Exposed());
    RecordingWindow window;
    link.RegisterForTxComplete(&window, false);
    link.RegisterForRawData(&window, false);
    link.baudRate = 300;
    ASSERT_TRUE(Open(2));
    port->SetLoopBack(true);
    ASSERT_EQ(link.SendString("frame", 2), 5);
    port->ClearLineLog();

    struct Paint {
        bool rts;
        int polls;
    };
    std::vector<Paint> paints;
    probe.onPaint = [&] { paints.push_back({port->Rts(), port->DriverQueuePolls()}); };
    PostInWait(
        clock, 10, probe,
        [&] {
            link.SendString("next", 2);
            port->Receive("abc");
        },
        [&] { probe.update(); });
    port->SetDriverQueueCounts(std::deque<int>(40, 500));
    port->RaiseEvent(Platform::comEvSend);

    ASSERT_FALSE(paints.empty()) << "no repaint during the drain";
    EXPECT_TRUE(paints.front().rts);
    EXPECT_LT(paints.front().polls, port->DriverQueuePolls());
    // The transmission ended first; then the send and the received data, in their order.
    EXPECT_EQ(window.log, (std::vector<std::string>{"txComplete", "raw abc"}));
    EXPECT_EQ(port->Written(), "framenext");
    const auto& lines = port->LineLog();
    const auto rtsDown = std::find(lines.begin(), lines.end(), "rts 0");
    ASSERT_NE(rtsDown, lines.end());
    EXPECT_NE(std::find(rtsDown, lines.end(), "rts 1"), lines.end()) << "the next send keys again";
}

// Each RTS hold-off (nothing is left to send, and RTS stays up a little before it drops) is
// one repainting wait of the hold-off time: the windows repaint with RTS still up, and a send
// that comes meanwhile goes out after RTS has dropped.
TEST_F(RepaintingWaits, RtsHoldOffsLetTheWindowsRepaint)
{
    PaintProbe probe;
    ASSERT_TRUE(probe.Exposed());
    // Keyed while CTS is absent (the text is parked), then the parked text leaves ahead of an
    // unkeyed send: when CTS comes there is nothing left to send.
    const auto ctsComesWithNothingLeft = [&] {
        port->SetLoopBack(false);
        port->SetCts(false);
        Tick(); // the link sees CTS low
        ASSERT_EQ(link.SendString("a", 2), 0);
        ASSERT_EQ(link.SendString("b", 1), 2);
        port->SetCts(true);
    };
    struct Case {
        const char* name;
        std::int32_t baud;
        double holdOff;
        int holdOffWait; // which of the operation's waits is the hold-off
        std::function<void()> run;
    };
    const Case cases[] = {
        {"queue empty at the end of a keyed transmission", 4800, 0.1, 2,
         [&] {
             port->SetLoopBack(true);
             ASSERT_EQ(link.SendString("data", 3), 4);
             port->RaiseEvent(Platform::comEvSend);
         }},
        {"CTS event with nothing left to send", 110, 0.2, 1,
         [&] {
             ctsComesWithNothingLeft();
             port->RaiseEvent(Platform::comEvCTS);
         }},
        {"polling tick with nothing left to send", 9600, 0.075, 1,
         [&] {
             ctsComesWithNothingLeft();
             Tick();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.CloseCommPort();
        link.baudRate = c.baud;
        ASSERT_TRUE(Open(2));
        const int callsBefore = clock.RepaintCalls();
        double secondsBeforeHoldOff = -1.0;
        std::vector<bool> rtsAtPaint;
        std::vector<bool> rtsAtWrite;
        probe.onPaint = [&] { rtsAtPaint.push_back(port->Rts()); };
        port->SetOnWrite([&](const std::string&) { rtsAtWrite.push_back(port->Rts()); });
        PostInWait(
            clock, c.holdOffWait, probe, [&] { link.SendString("next", 1); },
            [&] {
                secondsBeforeHoldOff = clock.RepaintSeconds();
                probe.update();
            });
        port->TakeWritten();

        c.run();

        EXPECT_EQ(clock.RepaintCalls() - callsBefore, c.holdOffWait);
        ASSERT_GE(secondsBeforeHoldOff, 0.0);
        EXPECT_NEAR(clock.RepaintSeconds() - secondsBeforeHoldOff, c.holdOff, 1e-6);
        ASSERT_FALSE(rtsAtPaint.empty()) << "no repaint during the hold-off";
        EXPECT_TRUE(rtsAtPaint.front());
        EXPECT_FALSE(port->Rts());
        // The send that came during the hold-off went out last, with RTS down.
        const std::string written = port->TakeWritten();
        EXPECT_TRUE(written.size() >= 4 && written.substr(written.size() - 4) == "next") << written;
        ASSERT_FALSE(rtsAtWrite.empty());
        EXPECT_FALSE(rtsAtWrite.back());
        clock.SetRepaintHook(nullptr);
        port->SetOnWrite(nullptr);
        probe.onPaint = nullptr;
    }
}

// A window closed during a drain: the data held for the windows reaches the others only.
TEST_F(RepaintingWaits, AWindowClosedDuringADrainGetsNothingHeldForIt)
{
    RecordingWindow stays;
    auto goes = std::make_unique<RecordingWindow>();
    link.RegisterForRawData(&stays, false);
    link.RegisterForRawData(goes.get(), false);
    link.RegisterForTxComplete(goes.get(), false);
    link.baudRate = 1200;
    ASSERT_TRUE(Open(2));
    port->SetLoopBack(true);
    ASSERT_EQ(link.SendString("frame", 2), 5);
    QObject context;
    PostInWait(clock, 3, context, [&] {
        port->Receive("abc");
        goes.reset();
    });
    port->SetDriverQueueCounts({50, 40, 30, 20, 10});
    port->RaiseEvent(Platform::comEvSend);

    EXPECT_TRUE(goes == nullptr);
    EXPECT_EQ(stays.log, std::vector<std::string>{"raw abc"});
}

// A link that a posted event ends while it waits (the program closing, say) is not touched
// again: the wait, the operation that waited and the work held for it stop there. Each case
// ends the link in the first wait, or in the work held during it; AddressSanitizer reports any
// later touch.
TEST(LinkGoneDuringAWait, NothingTouchesItAgain)
{
    struct EndsTheLink : CommSubscriber {
        std::function<void()> onData;
        void RxRawData(std::string&) override
        {
            if (onData)
                onData();
        }
    };
    struct Case {
        const char* name;
        bool endInHeldWork;
        std::function<void(classComm&, FakeSerialControl&)> run;
    };
    const auto queueThatNeverEmpties = [](FakeSerialControl& port) {
        port.SetDriverQueueCounts(std::deque<int>(100, 500));
    };
    const Case cases[] = {
        {"drain at the end of a keyed transmission", false,
         [&](classComm& link, FakeSerialControl& port) {
             port.SetLoopBack(true);
             link.SendString("frame", 2);
             queueThatNeverEmpties(port);
             port.RaiseEvent(Platform::comEvSend);
         }},
        {"drain before a change of line settings", false,
         [&](classComm& link, FakeSerialControl& port) {
             link.SendString("command", 1);
             queueThatNeverEmpties(port);
             link.OverrideSettings(19200, false, 8, 1, "n");
         }},
        {"RTS hold-off on the polling tick", false,
         [&](classComm& link, FakeSerialControl& port) {
             link.SendString("a", 2);
             link.SendString("b", 1);
             port.SetCts(true);
             link.timerCtrl_Timer();
         }},
        {"drain when CTS comes with characters still queued", false,
         [&](classComm& link, FakeSerialControl& port) {
             link.SendString("a", 2);
             link.SendString("b", 1);
             queueThatNeverEmpties(port);
             port.SetCts(true);
             port.RaiseEvent(Platform::comEvCTS);
         }},
        {"held received data whose window ends the link", true,
         [&](classComm& link, FakeSerialControl& port) {
             port.SetLoopBack(true);
             link.SendString("frame", 2);
             queueThatNeverEmpties(port);
             port.RaiseEvent(Platform::comEvSend);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedResponder boxes;
        Platform::TestClock clock;
        clock.SetRunQtEvents(true);
        Platform::ScopedClock useClock(clock);
        EndsTheLink window;
        auto link = std::make_unique<classComm>();
        auto fake = std::make_unique<FakeSerialControl>();
        FakeSerialControl* port = fake.get();
        link->InitCommCtrl(std::move(fake), 0, 1, nullptr);
        link->txModeValue = 2;
        ASSERT_TRUE(link->OpenCommPort(true));
        link->RegisterForRawData(&window, false);
        window.onData = [&] { link.reset(); };
        QObject context;
        PostInWait(clock, 1, context, [&] {
            if (c.endInHeldWork) {
                port->Receive("abc");       // held until the transmission ends
                link->SendString("next", 1); // held behind it, never run
            } else {
                link.reset();
            }
        });

        c.run(*link, *port);

        EXPECT_TRUE(link == nullptr);
        if (!c.endInHeldWork) {
            EXPECT_EQ(clock.RepaintCalls(), 1) << "a wait after the link had gone";
        }
    }
}

} // namespace
