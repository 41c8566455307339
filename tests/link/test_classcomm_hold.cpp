// The hold of a link where bytes leave it: while a window holds the link for its job alone,
// only that window and the windows it admits send over it. What any other window sends (the
// window whose code runs: ComGen::ActingWindow) is refused at the link with one box and
// nothing of it is written; the link's own acknowledgements and sends no window makes go.
#include "link_test_util.h"

#include "link/linkhold.h"
#include "sim_modem.h"

#include <QCoreApplication>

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

enum class Acting { Holder, Admitted, Other, WindowOnNoLink, NoWindow, OtherAfterTheHold };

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
        case Acting::WindowOnNoLink:
            return ComGen::Actor{true, nullptr};
        case Acting::NoWindow:
            break;
        }
        return std::nullopt;
    }

    HoldingWindow holder;
    RecordingWindow admitted;
    RecordingWindow other;
};

TEST_P(LinkHold, EverySendMethodIsJudgedByTheWindowThatActs)
{
    const HoldRow& row = GetParam();
    holder.holding = row.acting != Acting::OtherAfterTheHold;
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
        ASSERT_EQ(boxes.Boxes().size(), 1U);
        EXPECT_EQ(boxes.LastBox().text, kRefusal);
        EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Critical);
    }
}

INSTANTIATE_TEST_SUITE_P(Senders, LinkHold,
                         ::testing::Values(HoldRow{"Holder", Acting::Holder, true},
                                           HoldRow{"AdmittedWindow", Acting::Admitted, true},
                                           HoldRow{"OtherWindow", Acting::Other, false},
                                           HoldRow{"WindowOnNoLink", Acting::WindowOnNoLink, false},
                                           HoldRow{"NoWindow", Acting::NoWindow, true},
                                           HoldRow{"OtherWindowOnceTheHoldEnded", Acting::OtherAfterTheHold,
                                                   true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The link acknowledges a frame as it arrives whoever's code is running, and a window's
// callback acts as that window: the holder answers from its callback, a refused window's
// answer from its own callback does not leave.
TEST_F(LinkHold, AcknowledgementsGoAndCallbacksActAsTheirWindow)
{
    link.OverrideQspSettings();
    holder.onQsp = [&](std::int16_t) { link.SendString("H", TxModeQsp); };
    ASSERT_TRUE(link.RegisterForQspData(&other, false));
    other.onQsp = [&](std::int16_t) { link.SendString("O", TxModeQsp); };
    {
        const ComGen::ActingAs acting(&other);
        port->Receive(SimModem::Frame("P", 0, 's', "001:Ok", true));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(port->TakeWritten(), "\x06H");
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, kRefusal);
}

} // namespace
