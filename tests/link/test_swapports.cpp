// The swap of the two link objects' settings: what moves, what stays, and which link
// reopens afterwards.
#include "link_test_util.h"

#include "link/swapports.h"

namespace {

// Swaps the settings of two links and checks which values change sides and which stay with their
// object. The fixture tests swap two local links, each owning a fake serial control that the test
// watches through a raw pointer. The later tests go through the shared PrimaryComm and
// SecondaryComm objects, so they must release them at the end. A swap moves settings, not controls
// or subscriptions: a link in use closes, takes the other port number and reopens on its own
// control. A registered window that reports a running job blocks SwapCommPorts before anything
// moves.
class SwapPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto fakeA = std::make_unique<FakeSerialControl>();
        auto fakeB = std::make_unique<FakeSerialControl>();
        // The raw pointers must be taken before the moves below, which leave fakeA and fakeB null.
        // The links then own the fakes.
        portA = fakeA.get();
        portB = fakeB.get();
        primary.InitCommCtrl(std::move(fakeA), 0, 1, nullptr);
        secondary.InitCommCtrl(std::move(fakeB), 1, 2, nullptr);
        // An empty wait function returns at once, so a wait made through it costs the tests no
        // real time.
        for (classComm* link : {&primary, &secondary})
            link->SetWaitFunction([](float, bool) {});
    }

    // Declared ahead of the links, so it is built before them and outlives them.
    ScriptedResponder boxes;
    classComm primary;
    classComm secondary;
    FakeSerialControl* portA = nullptr;
    FakeSerialControl* portB = nullptr;
};

TEST_F(SwapPorts, ExchangesTheFourteenSettingsAndKeepsTheRest)
{
    primary.baudRate = 19200;
    primary.dataBits = 7;
    primary.parityStr = "e";
    primary.stopBits = 2;
    primary.dtrEnabled = true;
    primary.txModeValue = 8;
    primary.tcpRemoteHost = "10.0.0.1";
    primary.tcpRemotePort = 2301;
    primary.udpRemoteHost = "10.0.0.2";
    primary.udpRemotePort = 2302;
    primary.ipResponseInterval = 3000;
    primary.qspBaudRate = 38400;
    primary.syncChar = 100;
    secondary.tcpRemoteHost = "10.0.9.1";
    secondary.udpRemotePort = 4000;
    secondary.ipResponseInterval = 1600;

    // Both snapshots must be read before the swap, which overwrites the values in both objects.
    const ComGen::SwappedSettings wasPrimary = ComGen::ReadSwappedSettings(primary);
    const ComGen::SwappedSettings wasSecondary = ComGen::ReadSwappedSettings(secondary);
    ComGen::SwapLinkSettings(primary, secondary);

    // Compares the swapped settings field by field. A setting added to the swap needs a line here
    // too, or its exchange goes untested.
    auto same = [](const ComGen::SwappedSettings& a, const ComGen::SwappedSettings& b) {
        return a.portNumber == b.portNumber && a.baudRate == b.baudRate &&
               a.dataBits == b.dataBits && a.parityStr == b.parityStr &&
               a.stopBits == b.stopBits && a.dtrEnabled == b.dtrEnabled &&
               a.txModeValue == b.txModeValue && a.tcpRemoteHost == b.tcpRemoteHost &&
               a.tcpRemotePort == b.tcpRemotePort && a.tcpUseIpPort == b.tcpUseIpPort &&
               a.tcpUseZovaPort == b.tcpUseZovaPort && a.udpRemoteHost == b.udpRemoteHost &&
               a.udpRemotePort == b.udpRemotePort && a.udpUseIpPort == b.udpUseIpPort;
    };
    EXPECT_TRUE(same(ComGen::ReadSwappedSettings(primary), wasSecondary));
    EXPECT_TRUE(same(ComGen::ReadSwappedSettings(secondary), wasPrimary));
    // Literal port numbers show a real exchange. The crosswise comparison above would also pass if
    // both snapshots were equal and nothing had moved.
    EXPECT_EQ(primary.portNumber, 2);
    EXPECT_EQ(secondary.portNumber, 1);
    // Settings that stay with their object.
    EXPECT_EQ(primary.ipResponseInterval, 3000);
    // The qspBaudRate stays at 38400 although baudRate moved: the two are separate settings.
    EXPECT_EQ(primary.qspBaudRate, 38400);
    EXPECT_EQ(primary.syncChar, 100);
    EXPECT_EQ(secondary.ipResponseInterval, 1600);
    // Neither link was in use: neither opens.
    EXPECT_FALSE(portA->IsOpen());
    EXPECT_FALSE(portB->IsOpen());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SwapPorts, TheLinkInUseReopensOnTheOtherPortAndKeepsItsWindows)
{
    RecordingWindow window;
    // Registering a window puts the link in use, and the port opens as a result. The secondary
    // link gets no window, so it must stay closed through the swap.
    ASSERT_TRUE(primary.RegisterForQspData(&window, false));
    ASSERT_TRUE(portA->IsOpen());
    ASSERT_EQ(portA->CommPort(), 1);

    ComGen::SwapLinkSettings(primary, secondary);
    // The Primary object reopened on port 2; the Secondary object stayed closed.
    EXPECT_TRUE(portA->IsOpen());
    // This is still the first fake control, now on port 2: the number moved and the control did
    // not.
    EXPECT_EQ(portA->CommPort(), 2);
    EXPECT_FALSE(portB->IsOpen());
    // One close for the whole swap: port 1 is shut once before the reopening.
    EXPECT_EQ(portA->CloseCount(), 1);

    // The window is still subscribed to the same object and hears its port.
    primary.OverrideQspSettings();
    // The byte arrives at the primary's own control. No second registration was made, so the log
    // entry shows that the subscription survived the reopening.
    portA->Receive(std::string(1, '\x06'));
    ASSERT_FALSE(window.log.empty());
    EXPECT_EQ(window.log.back().substr(0, 4), "qsp ");

    // Swapping back returns everything; the Primary object reopens on port 1.
    ComGen::SwapLinkSettings(primary, secondary);
    EXPECT_EQ(primary.portNumber, 1);
    EXPECT_EQ(secondary.portNumber, 2);
    EXPECT_EQ(portA->CommPort(), 1);
    EXPECT_TRUE(portA->IsOpen());
    // The window is a local and dies before the fixture's links, so it must leave the subscriber
    // list first.
    primary.DeRegisterForAll(&window);
}

TEST_F(SwapPorts, TcpRoutingFollowsTheSettings)
{
    secondary.tcpUseZovaPort = true;
    secondary.tcpRemoteHost = "192.0.2.7";
    ComGen::SwapLinkSettings(primary, secondary);
    EXPECT_TRUE(primary.tcpUseZovaPort);
    // The working value must follow the swapped setting without a further call from the test.
    EXPECT_TRUE(primary.GetWorkingTcpUseZovaPort());
    EXPECT_FALSE(secondary.tcpUseZovaPort);
    EXPECT_FALSE(secondary.GetWorkingTcpUseZovaPort());
    EXPECT_EQ(primary.tcpRemoteHost, "192.0.2.7");
}

TEST(SwapCommPorts, SwapsTheTwoLinkObjectsThenRunsTheFollowUp)
{
    // The destructor also runs when a failed ASSERT leaves the test early, so the shared links do
    // not leak into the next test. As the first local it is destroyed last.
    struct Release {
        ~Release() { ComGen::ReleaseCommObjects(); }
    } release;
    ScriptedResponder boxes;
    ComGen::PrimaryComm().InitCommCtrl(std::make_unique<FakeSerialControl>(), 0, 1, nullptr);
    ComGen::SecondaryComm().InitCommCtrl(std::make_unique<FakeSerialControl>(), 1, 2, nullptr);
    std::string seen;
    // The follow-up reads the ports itself, so the text shows when it ran: "2/1" after the swap,
    // "1/2" had it run before, and empty had it not run at all.
    ComGen::SwapCommPorts([&] {
        seen = std::to_string(ComGen::PrimaryComm().portNumber) + "/" +
               std::to_string(ComGen::SecondaryComm().portNumber);
    });
    EXPECT_EQ(seen, "2/1");
}

// A window with a job on either link, in a data list or a line-event list: the swap is
// refused with a message naming the job and its link, and nothing moves; once the job has
// ended the same swap is made.
TEST(SwapCommPorts, AJobOnEitherLinkRefusesTheSwapUntilItEnds)
{
    struct Release {
        ~Release() { ComGen::ReleaseCommObjects(); }
    } release;
    class JobWindow final : public CommSubscriber {
    public:
        // An empty name means that no job is running; the window may then stay registered without
        // blocking a swap.
        std::string LinkJob() const override { return job; }
        std::string job;
    };
    struct Case {
        bool onSecondary;
        bool lineEventsOnly;
        const char* linkName;
    };
    for (const Case& c : {Case{false, false, "Primary"}, Case{true, false, "Secondary"},
                          Case{true, true, "Secondary"}}) {
        SCOPED_TRACE(c.linkName + std::string(c.lineEventsOnly ? " line events" : " data"));
        ScriptedResponder boxes;
        classComm& primary = ComGen::PrimaryComm();
        classComm& secondary = ComGen::SecondaryComm();
        primary.InitCommCtrl(std::make_unique<FakeSerialControl>(), 0, 1, nullptr);
        secondary.InitCommCtrl(std::make_unique<FakeSerialControl>(), 1, 2, nullptr);
        classComm& link = c.onSecondary ? secondary : primary;
        JobWindow window;
        // The job must be found whichever list holds its window, so one case registers for line
        // events only.
        ASSERT_TRUE(c.lineEventsOnly ? link.RegisterForDsrChange(&window, false)
                                     : link.RegisterForQspData(&window, false));
        // The name is set after registration, so the swap has to ask the window at the time of the
        // call.
        window.job = "Read Parameters";
        bool followedUp = false;

        EXPECT_FALSE(ComGen::SwapCommPorts([&] { followedUp = true; }));
        // ASSERT rather than EXPECT, because front() on an empty list would be undefined.
        ASSERT_EQ(boxes.Boxes().size(), 1U);
        const ScriptedResponder::Box& box = boxes.Boxes().front();
        EXPECT_EQ(box.text, "The Comm Ports cannot be swapped while \"Read Parameters\" is running "
                            "on the " + std::string(c.linkName) +
                                " Comm Port.\r\nSwap them when it has finished.");
        EXPECT_EQ(box.title, "Swap Comm Ports");
        EXPECT_EQ(box.icon, Platform::MsgIcon::Exclamation);
        EXPECT_FALSE(followedUp);
        EXPECT_EQ(primary.portNumber, 1);
        EXPECT_EQ(secondary.portNumber, 2);

        // Only the job ends here; the window stays registered, so the next swap shows that a
        // subscription alone is no obstacle.
        window.job.clear();
        EXPECT_TRUE(ComGen::SwapCommPorts([&] { followedUp = true; }));
        EXPECT_TRUE(followedUp);
        EXPECT_EQ(primary.portNumber, 2);
        EXPECT_EQ(secondary.portNumber, 1);
        // Still the one box from the refusal: the successful swap shows no message.
        EXPECT_EQ(boxes.Boxes().size(), 1U);
        link.DeRegisterForAll(&window);
        // Each pass fetches and initialises the shared links again, so they are released here,
        // after the window has left its list.
        ComGen::ReleaseCommObjects();
    }
}

} // namespace
