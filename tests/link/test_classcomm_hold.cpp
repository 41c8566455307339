// The hold of a link where bytes leave it and where its settings change: while a window holds
// the link for its job alone, only that window, the windows it admits and the link's own work
// (its acknowledgements) send over it or change its rate, framing, transmit mode or open
// state. Whatever else asks (another window, whose code runs: ComGen::ActingWindow, or no
// window at all: a partner program's request, a timer or a queued call of no window) is
// refused at the link and nothing of it is written or changed; the operator is told with one
// box, unless what was refused is another window's own work (its timer, its link callback).
#include "link_test_util.h"

#include "link/linkhold.h"
#include "sim_modem.h"

#include <QCoreApplication>

#include <functional>
#include <optional>

namespace {

const std::string kRefusal = ComGen::HoldRefusalText("Program Flash");

class HoldingWindow : public RecordingWindow {
public:
    std::string ExclusiveLinkJob() const override { return holding ? "Program Flash" : ""; }
    bool HoldAdmits(const CommSubscriber& other) const override { return &other == admitted; }

    bool holding = true;
    const CommSubscriber* admitted = nullptr;
};

// A change of the line asked for, and whether the line is as asked.
struct Change {
    const char* name;
    std::function<void()> ask;
    std::function<bool()> changed;
};

enum class Acting {
    Holder,
    Admitted,
    Other,
    // Another window's own work (its timer's tick, its link callback): refused, and nobody told.
    OtherOwnWork,
    WindowOnNoLink,
    NoWindow,
    LinkOwn,
    OtherAfterTheHold,
    NoWindowAfterTheHold
};

struct HoldRow {
    const char* name;
    Acting acting;
    bool leaves; // what is sent reaches the line
};

void PrintTo(const HoldRow& row, std::ostream* out)
{
    *out << row.name;
}

class LinkHold : public LinkFixture, public ::testing::WithParamInterface<HoldRow> {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        ASSERT_TRUE(Open());
        holder.admitted = &admitted;
        ASSERT_TRUE(link.RegisterForQspData(&holder, false));
        ASSERT_TRUE(link.RegisterForQspData(&admitted, false));
        ASSERT_TRUE(link.RegisterForRawData(&other, false));
    }
    void TearDown() override
    {
        // A refusal's box is shown from the event loop.
        QCoreApplication::processEvents();
        LinkFixture::TearDown();
    }

    std::optional<ComGen::Actor> ActorOf(Acting acting)
    {
        switch (acting) {
        case Acting::Holder:
            return ComGen::Actor{true, &holder};
        case Acting::Admitted:
            return ComGen::Actor{true, &admitted};
        case Acting::Other:
        case Acting::OtherAfterTheHold:
            return ComGen::Actor{true, &other};
        case Acting::OtherOwnWork:
            return ComGen::Actor::OwnWorkOf(&other);
        case Acting::WindowOnNoLink:
            return ComGen::Actor{true, nullptr};
        case Acting::LinkOwn:
            return ComGen::Actor::LinkOwn();
        case Acting::NoWindow:
        case Acting::NoWindowAfterTheHold:
            break;
        }
        return std::nullopt;
    }
    // Asks as the actor (none: no window acts), and lets a refusal's box come.
    static void AskAs(const std::optional<ComGen::Actor>& actor, const std::function<void()>& ask)
    {
        {
            std::optional<ComGen::ActingAs> acting;
            if (actor)
                acting.emplace(*actor);
            ask();
        }
        QCoreApplication::processEvents();
    }
    static bool EndsTheHold(Acting acting)
    {
        return acting == Acting::OtherAfterTheHold || acting == Acting::NoWindowAfterTheHold;
    }
    // A refusal is told to the operator unless what was refused is a window's own work.
    static bool Told(const HoldRow& row) { return !row.leaves && row.acting != Acting::OtherOwnWork; }

    HoldingWindow holder;
    RecordingWindow admitted;
    RecordingWindow other;
};

TEST_P(LinkHold, EverySendMethodIsJudgedByTheWindowThatActs)
{
    const HoldRow& row = GetParam();
    holder.holding = !EndsTheHold(row.acting);
    const auto actor = ActorOf(row.acting);
    {
        std::optional<ComGen::ActingAs> acting;
        if (actor)
            acting.emplace(*actor);
        link.SendString("abc", 1);
        link.SendBuffer({'d', 'e'}, 2, 1);
        link.SendCharacter('f', 1);
        link.SendOpcodeOnlyMessage(65, 1, -1);
        link.SendBreak(1);
    }
    QCoreApplication::processEvents();

    if (row.leaves) {
        EXPECT_EQ(port->TakeWritten().substr(0, 6), "abcdef");
        EXPECT_TRUE(port->BreakOn());
        EXPECT_TRUE(boxes.Boxes().empty());
    } else {
        EXPECT_EQ(port->TakeWritten(), "");
        EXPECT_FALSE(port->BreakOn());
        EXPECT_EQ(link.GetTxBytes(), 0U);
        // Told once, however many sends were refused.
        ASSERT_EQ(boxes.Boxes().size(), Told(row) ? 1U : 0U);
        if (Told(row)) {
            EXPECT_EQ(boxes.LastBox().text, kRefusal);
            EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Critical);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Senders, LinkHold,
                         ::testing::Values(HoldRow{"Holder", Acting::Holder, true},
                                           HoldRow{"AdmittedWindow", Acting::Admitted, true},
                                           HoldRow{"OtherWindow", Acting::Other, false},
                                           HoldRow{"OtherWindowsOwnWork", Acting::OtherOwnWork, false},
                                           HoldRow{"WindowOnNoLink", Acting::WindowOnNoLink, false},
                                           HoldRow{"NoWindow", Acting::NoWindow, false},
                                           HoldRow{"TheLinksOwnWork", Acting::LinkOwn, true},
                                           HoldRow{"OtherWindowOnceTheHoldEnded", Acting::OtherAfterTheHold,
                                                   true},
                                           HoldRow{"NoWindowOnceTheHoldEnded", Acting::NoWindowAfterTheHold,
                                                   true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every way to change the line's settings, asked by each actor: a refused one changes
// nothing (rate, framing, transmit mode, open state, the QSP rate, the control lines) and is
// told once; an admitted one changes what it asks for.
TEST_P(LinkHold, EverySettingsChangeIsJudgedByTheWindowThatActs)
{
    const HoldRow& row = GetParam();
    holder.holding = !EndsTheHold(row.acting);
    const std::int32_t qspRate = link.qspBaudRate;
    const Change changes[] = {
        {"OverrideSettings", [&] { link.OverrideSettings(38400, false, 7, 2, "e"); },
         [&] { return link.GetWorkingBaudRate() == 38400 && port->Settings() == "38400,e,7,2"; }},
        {"RestoreSettings", [&] { link.RestoreSettings(false); },
         [&] { return link.GetWorkingBaudRate() == link.baudRate; }},
        {"OverrideHandshaking", [&] { link.OverrideHandshaking(7, false, 0); },
         [&] { return link.GetWorkingTxMode() == 7; }},
        {"RestoreHandshaking", [&] { link.RestoreHandshaking(); },
         [&] { return link.GetWorkingTxMode() == link.txModeValue; }},
        {"OverrideQspSettings", [&] { link.OverrideQspSettings(); },
         [&] { return link.GetWorkingTxMode() == TxModeQsp && link.GetWorkingBaudRate() == qspRate; }},
        {"SetQspBaudRate", [&] { link.SetQspBaudRate(19200); },
         [&] { return link.qspBaudRate == 19200 && link.GetWorkingBaudRate() == 19200; }},
        {"SetDtrSignal", [&] { link.SetDtrSignal(!port->DTREnable().value_or(false)); },
         [&, dtr = port->DTREnable().value_or(false)] { return port->DTREnable().value_or(false) != dtr; }},
        {"CloseCommPort", [&] { link.CloseCommPort(); }, [&] { return !link.GetCommPortOpen() && !port->PortOpen(); }},
        // Opening applies the configured settings (again, on an open port).
        {"OpenCommPort", [&] { link.OpenCommPort(true); },
         [&] { return link.GetCommPortOpen() && link.GetWorkingBaudRate() == link.baudRate; }},
    };
    {
        // The holder's own settings, other than the configured ones and the QSP ones.
        const ComGen::ActingAs acting(&holder);
        link.OverrideSettings(4800, false, 8, 1, "n");
        link.OverrideHandshaking(0, false, 0);
    }
    ASSERT_EQ(link.GetWorkingBaudRate(), 4800);
    ASSERT_EQ(link.GetWorkingTxMode(), 0);
    ASSERT_TRUE(boxes.Boxes().empty());
    const auto actor = ActorOf(row.acting);
    const std::string settings = port->Settings();
    const std::int32_t mode = link.GetWorkingTxMode();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        AskAs(actor, change.ask);
        if (row.leaves) {
            EXPECT_TRUE(change.changed());
            continue;
        }
        EXPECT_FALSE(change.changed());
        EXPECT_EQ(port->Settings(), settings);
        EXPECT_EQ(link.GetWorkingTxMode(), mode);
        EXPECT_EQ(link.qspBaudRate, qspRate);
        EXPECT_TRUE(link.GetCommPortOpen());
        EXPECT_TRUE(port->PortOpen());
    }
    if (Told(row)) {
        // One box for each refused change (each its own click), the hold's.
        ASSERT_EQ(boxes.Boxes().size(), std::size(changes));
        for (const auto& box : boxes.Boxes())
            EXPECT_EQ(box.text, kRefusal);
    } else {
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

// Every setter of where the link leads (the routings through the IP and Zova ports, the
// socket routes' hosts and ports) and of its frames' length field, asked by each actor: a
// refused one leaves the line on its serial port, open, with its settings, and every value of
// the routes as it was, and is told once for each; an admitted one changes what it asks for.
TEST_P(LinkHold, EveryRouteChangeIsJudgedByTheWindowThatActs)
{
    const HoldRow& row = GetParam();
    holder.holding = !EndsTheHold(row.acting);
    using Access = ClassCommTestAccess;
    // The configured routings differ from the working ones: a restore would change the line.
    link.tcpUseIpPort = true;
    link.udpUseIpPort = true;
    const Change changes[] = {
        {"RestoreTcpUseIpPort", [&] { link.RestoreTcpUseIpPort(); }, [&] { return link.GetWorkingTcpUseIpPort(); }},
        {"RestoreUdpUseIpPort", [&] { link.RestoreUdpUseIpPort(); }, [&] { return link.GetWorkingUdpUseIpPort(); }},
        {"OverrideTcpUseIpPort", [&] { link.OverrideTcpUseIpPort("10.0.0.7", 4001, 4002, true, 1); },
         [&] { return Access::WorkingTcpRemoteHost(link) == "10.0.0.7"; }},
        {"OverrideTcpUseZovaPort", [&] { link.OverrideTcpUseZovaPort("10.0.0.8", 4001, 4002, true, 1); },
         [&] { return link.GetWorkingTcpUseZovaPort(); }},
        {"OverrideUdpUseIpPort", [&] { link.OverrideUdpUseIpPort("10.0.0.9", 4003, 4004, true, 1); },
         [&] { return Access::WorkingUdpRemoteHost(link) == "10.0.0.9"; }},
        {"SetTcpHostName", [&] { link.SetTcpHostName("10.0.1.1"); },
         [&] { return Access::WorkingTcpRemoteHost(link) == "10.0.1.1"; }},
        {"SetTcpHostAddr", [&] { link.SetTcpHostAddr("10.0.1.2"); },
         [&] { return Access::WorkingTcpRemoteHost(link) == "10.0.1.2"; }},
        {"SetTcpRemotePort", [&] { link.SetTcpRemotePort(5001); },
         [&] { return Access::WorkingTcpRemotePort(link) == 5001; }},
        {"SetUdpHostName", [&] { link.SetUdpHostName("10.0.1.3"); },
         [&] { return Access::WorkingUdpRemoteHost(link) == "10.0.1.3"; }},
        {"SetUdpHostAddr", [&] { link.SetUdpHostAddr("10.0.1.4"); },
         [&] { return Access::WorkingUdpRemoteHost(link) == "10.0.1.4"; }},
        {"SetIcmpHostName", [&] { link.SetIcmpHostName("10.0.1.5"); },
         [&] { return Access::WorkingIcmpRemoteHost(link) == "10.0.1.5"; }},
        {"SetExtendedLengthMode", [&] { link.SetExtendedLengthMode(!link.ExtendedLengthMode()); },
         [&, was = link.ExtendedLengthMode()] { return link.ExtendedLengthMode() != was; }},
    };
    const auto actor = ActorOf(row.acting);
    const std::string settings = port->Settings();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const std::size_t boxesBefore = boxes.Boxes().size();
        AskAs(actor, change.ask);
        if (row.leaves) {
            EXPECT_TRUE(change.changed());
            continue;
        }
        EXPECT_FALSE(change.changed());
        EXPECT_EQ(link.LinkKind(), CommLinkKind::Serial);
        EXPECT_FALSE(link.GetWorkingTcpUseIpPort());
        EXPECT_FALSE(link.GetWorkingTcpUseZovaPort());
        EXPECT_FALSE(link.GetWorkingUdpUseIpPort());
        EXPECT_TRUE(link.GetCommPortOpen());
        EXPECT_TRUE(port->PortOpen());
        EXPECT_EQ(port->Settings(), settings);
        ASSERT_EQ(boxes.Boxes().size(), boxesBefore + (Told(row) ? 1 : 0));
        if (Told(row)) {
            EXPECT_EQ(boxes.LastBox().text, kRefusal);
        }
    }
}

// The link acknowledges a frame as it arrives whoever's code is running, and a window's
// callback acts as that window: the holder answers from its callback, a refused window's
// answer from its own callback does not leave. The callback is the window's own work, not the
// operator's act: nobody is told of its refusal.
TEST_F(LinkHold, AcknowledgementsGoAndCallbacksActAsTheirWindow)
{
    {
        const ComGen::ActingAs acting(&holder);
        link.OverrideQspSettings();
    }
    holder.onQsp = [&](std::int16_t) { link.SendString("H", TxModeQsp); };
    ASSERT_TRUE(link.RegisterForQspData(&other, false));
    other.onQsp = [&](std::int16_t) { link.SendString("O", TxModeQsp); };
    {
        const ComGen::ActingAs acting(&other);
        port->Receive(SimModem::Frame("P", 0, 's', "001:Ok", true));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(port->TakeWritten(), "\x06H");
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace

namespace {

// The refusal's box comes from the event loop, after the act it answers: it is the operator's
// box when he asked for what was refused, and one of the program's own (shown without taking
// his keys) when the program's own work asked for it.
TEST_F(LinkHold, TheRefusalsBoxKeepsTheOriginOfTheActRefused)
{
    for (const Platform::Origin origin : {Platform::Origin::OperatorAct, Platform::Origin::OwnWork}) {
        boxes.Clear();
        {
            const Platform::OriginNote asked(origin);
            const ComGen::ActingAs acting(&other);
            link.SendString("abc", 1);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(port->TakeWritten(), "");
        ASSERT_EQ(boxes.Boxes().size(), 1U);
        EXPECT_EQ(boxes.LastBox().text, kRefusal);
        EXPECT_EQ(boxes.LastBox().origin, origin);
    }
}

} // namespace
