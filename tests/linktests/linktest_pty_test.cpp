// The offline link test end to end: the Primary link on the real serial control over a
// pseudo-terminal, with a modem on the far end that relays each block to a remote station
// and brings back the station's acknowledgement, online report and LIST reply.
#include "linktests/linktestengine.h"

#include "link/classcomm.h"
#include "platform/clock.h"
#include "platform/serialcontrol.h"

#include "pty_pair.h"
#include "scripted_responder.h"
#include "sim_modem.h"

#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The modem on the cable and, behind it, remote station 12 ("L"): blocks to the station are
// answered with ACK, the station's report (good 12 of 15) and its LIST reply; station
// resets of the local modem with ACK, restart frame and ENQ. dropReplies blocks get no
// answer at all.
class RelayModem {
public:
    explicit RelayModem(PtyPair& pty)
        : pty_(pty)
        , notifier_(pty.MasterFd(), QSocketNotifier::Read)
    {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { OnReadable(); });
    }

    int dropReplies = 0;
    std::vector<std::string> blocks;
    int resets = 0;

private:
    void OnReadable()
    {
        std::array<char, 1024> buffer{};
        ssize_t n = 0;
        while ((n = ::read(pty_.MasterFd(), buffer.data(), buffer.size())) > 0) {
            for (ssize_t i = 0; i < n; ++i)
                Take(buffer[static_cast<std::size_t>(i)]);
        }
    }

    // Plain frames only: SOH letters "." port function STX text CR EOT check.
    void Take(char c)
    {
        if (awaitingCheck_) {
            awaitingCheck_ = false;
            FrameComplete();
            return;
        }
        if (c == '\x01') {
            frame_.assign(1, c);
            inFrame_ = true;
        } else if (inFrame_) {
            frame_ += c;
            if (c == '\x04') {
                inFrame_ = false;
                awaitingCheck_ = true;
            }
        }
    }

    void FrameComplete()
    {
        const auto stx = frame_.find('\x02');
        if (stx == std::string::npos || stx < 2)
            return;
        const std::string letters = frame_.substr(1, frame_.find('.') - 1);
        std::string text = frame_.substr(stx + 1, frame_.size() - stx - 2);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        std::string answer;
        if (text.rfind("LISTX ", 0) == 0 && letters == "L") {
            blocks.push_back(text);
            if (dropReplies > 0) {
                --dropReplies;
                return;
            }
            answer = std::string("\x06") +
                     SimModem::Frame("L", 0, 'g', std::string("0L2zPH5") + '\xCF', false) +
                     SimModem::Frame("L", 0, 's',
                                     "012: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 "
                                     "MT=01 SM=02 T1=03 X04 T2=05 PM=06 RM=07 DM=08 BF=0100/0200",
                                     true);
        } else if (text == "STATIONRESET" || text == "XSTATIONRESET 00") {
            ++resets;
            answer = std::string("\x06") + SimModem::Frame("P", 0, 'r', "", false) + "\x05";
        }
        if (!answer.empty())
            pty_.WriteMaster(answer);
    }

    PtyPair& pty_;
    QSocketNotifier notifier_;
    std::string frame_;
    bool inFrame_ = false;
    bool awaitingCheck_ = false;
};

class PtyHost : public LinkTestHost {
public:
    LinkTestEngine* engine = nullptr;
    bool parmsFound = true;
    std::int64_t blocksField = 0;
    int unloads = 0;

    bool IsActive() override { return true; }
    void EnableSetup(bool) override {}
    void ShowCounters() override {}
    void UnloadWindow() override
    {
        ++unloads;
        engine->Unload();
    }
    void RequestLocalParms() override
    {
        // The read-current-parameters service answers later, from the event loop.
        QTimer::singleShot(0, [this] { engine->UpdateParms(parmsFound, false); });
    }
    void ActivateAgain() override { engine->Activate(); }
    std::int64_t BlocksToSendField() override { return blocksField; }
    std::optional<UnitAddress> RemoteIdField() override { return 12; }
    void ShowLocalParms(const ModemParmImage&) override {}
    void IncrementTestNumber(bool) override {}
};

class LinkTestOverPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Ok());
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath("prog.ini").toStdString();
        ASSERT_TRUE(pty.PublishAsPort(ini, 1));
        // Every reading of the clock moves it on: each reply takes longer than the shortest
        // block spacing, so blocks follow their replies at once.
        clock.SetAdvancePerRead(0.3);
        ComGen::ReleaseCommObjects();
        timer.setInterval(50);
        timer.start();
        ComGen::PrimaryComm().InitCommCtrl(Platform::CreateRealSerialControl(ini), 0, 1, &timer);
        host.engine = &engine;
        engine.Load();
        ASSERT_TRUE(ComGen::PrimaryComm().GetCommPortOpen());
        ComGen::PrimaryComm().OverrideQspSettings();
        ASSERT_TRUE(PumpEventsUntil([] { return ComGen::PrimaryComm().GetDSR(); }));
    }

    void TearDown() override
    {
        if (engine.Loaded())
            engine.Unload();
        ComGen::ReleaseCommObjects();
    }

    ScriptedResponder boxes;
    Platform::TestClock clock{36000.0};
    Platform::ScopedClock useClock{clock};
    QTemporaryDir dir;
    std::string ini;
    PtyPair pty;
    RelayModem modem{pty};
    QTimer timer;
    PtyHost host;
    LinkTestEngine engine{host};
};

TEST_F(LinkTestOverPty, BlocksGoToTheRemoteAndEveryAnswerIsCounted)
{
    ASSERT_TRUE(engine.Activate());
    ASSERT_TRUE(PumpEventsUntil([&] { return engine.testState == LinkTestState::Idle; }));
    host.blocksField = 4;
    modem.dropReplies = 1; // the first block is lost
    engine.StartTest();
    ASSERT_TRUE(PumpEventsUntil([&] { return modem.blocks.size() == 1; }));
    engine.timerResponse_Timer(); // its reply time-out
    ASSERT_TRUE(PumpEventsUntil([&] { return engine.testState == LinkTestState::Idle; }, 5000));
    EXPECT_EQ(engine.blocksTxed, 4);
    EXPECT_EQ(engine.responsesRxed, 3);
    EXPECT_EQ(engine.blocksRxed, 3);
    EXPECT_EQ(engine.qualityFromRemoteText, "75.000 %");
    EXPECT_EQ(engine.qualityToRemoteText, "80.000 %");
    EXPECT_EQ(engine.overallQualityText, "60.000 %");
    ASSERT_EQ(modem.blocks.size(), 4u);
    for (std::size_t i = 0; i < modem.blocks.size(); ++i)
        EXPECT_EQ(modem.blocks[i], LinkTestEngine::BuildBlock(static_cast<std::int32_t>(i)));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(LinkTestOverPty, CloseWithoutParametersResetsTheLocalModem)
{
    host.parmsFound = false;
    ASSERT_TRUE(engine.Activate());
    ASSERT_TRUE(PumpEventsUntil([&] { return engine.testState == LinkTestState::Idle; }));
    engine.CloseTest();
    ASSERT_TRUE(PumpEventsUntil([&] { return host.unloads == 1; }));
    EXPECT_EQ(modem.resets, 1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
