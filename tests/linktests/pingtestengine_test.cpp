// The ping test's engine: echo requests as built, replies as judged, statistics, pacing and
// the report; one run against 127.0.0.1 over the real ICMP socket where the system allows it.
#include "linktests/pingtestengine.h"

#include "link/classcomm.h"
#include "platform/clock.h"
#include "platform/socketcontrol.h"

#include "pty_pair.h"
#include "scripted_responder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace {

// Supplies the fields the engine reads when a test starts. settingsIdle stays empty until the
// engine calls EnableSettings, so a test can tell "never called" from false. A blocksField of 0
// does not stop a test after its first block.
class FakePingHost : public PingTestHost {
public:
    bool active = true;
    std::string address = "127.0.0.1";
    double blocksField = 0;
    std::optional<bool> settingsIdle;
    bool IsActive() override { return active; }
    void ShowLabels() override {}
    void EnableSettings(bool idle) override { settingsIdle = idle; }
    std::string RemoteAddressField() override { return address; }
    double BlocksToSendField() override { return blocksField; }
};

// Each test gets fresh link objects with a real ICMP socket control, while time comes from a clock
// that stands at 36000 seconds after midnight until a test sets it. Most cases pass handmade
// datagrams to CheckEchoReply or call the timer handler, so they need no network.
class PingTestEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ComGen::ReleaseCommObjects();
        ComGen::PrimaryComm().InitIcmpCtrl(Platform::CreateRealSocketControl());
    }

    // The engine has to be unloaded while the link objects it uses still exist.
    void TearDown() override
    {
        if (engine.Loaded())
            engine.Unload();
        ComGen::ReleaseCommObjects();
    }

    // Load as the window does: the data type and the two bars.
    void Load(PingDataType type = PingDataType::BinaryPattern, std::int32_t delayValue = 0)
    {
        engine.Load();
        engine.scrollBlockDelay_Change(delayValue);
        // The size counts in units of 16 bytes, so 1 asks for 16 bytes and 1024 for 16384.
        engine.comboArrayType_Click(type, 1);
    }

    // An IPv4 datagram from source holding an ICMP message; optionWords lengthen the header.
    static std::string Datagram(const std::string& source, int type, int code, int identifier,
                                int sequence, std::size_t dataBytes, int optionWords = 0)
    {
        // The low half of the first byte gives the header length in 4-byte words. With two option
        // words it is 7, so the ICMP message starts at byte 28 instead of 20.
        std::string datagram(20 + 4 * optionWords, '\0');
        datagram[0] = static_cast<char>(0x40 | (5 + optionWords));
        const auto address = General::ParseIpAddress(source, 4);
        // The source address goes into bytes 12 to 15, highest byte first. The identifier and the
        // sequence number below use the same byte order.
        for (int i = 0; i < 4; ++i)
            datagram[12 + i] = static_cast<char>((address >> (24 - 8 * i)) & 0xFF);
        datagram += static_cast<char>(type);
        datagram += static_cast<char>(code);
        // The checksum stays zero; the cases differ in type, code, identifier, sequence, source
        // and length.
        datagram += std::string(2, '\0');
        datagram += static_cast<char>(identifier >> 8);
        datagram += static_cast<char>(identifier & 0xFF);
        datagram += static_cast<char>(sequence >> 8);
        datagram += static_cast<char>(sequence & 0xFF);
        datagram += std::string(dataBytes, 'x');
        return datagram;
    }

    ScriptedResponder boxes;
    Platform::TestClock clock{36000.0};
    // The scope installs the clock before the engine is built and removes it after the engine is
    // gone, because of the order of these members.
    Platform::ScopedClock useClock{clock};
    FakePingHost host;
    PingTestEngine engine{host};
};

TEST(PingChecksum, IsTheInternetChecksum)
{
    // A fixed seed gives the same bytes in each run. The odd lengths 9 and 63 matter most: their
    // last byte has no partner to form a 16-bit word. Bytes 2 and 3 stay random, so the sum has to
    // take in the checksum field as it stands.
    std::mt19937 random(7);
    for (std::size_t length : {8u, 9u, 16u, 63u, 1000u}) {
        General::ByteBuffer message(length);
        for (auto& byte : message)
            byte = static_cast<std::uint8_t>(random());
        message[0] = 8;
        EXPECT_EQ(PingTestEngine::ComputeChecksum(message, static_cast<std::int32_t>(length)),
                  Platform::InternetChecksum(std::string(message.begin(), message.end())))
            << length;
    }
}

TEST_F(PingTestEngineTest, DataTypesGiveWholePatternsPerBlock)
{
    Load();
    EXPECT_EQ(engine.asciiPatternLength, 52);
    EXPECT_EQ(engine.numberPatternLength, 48);
    // The block is cut to whole patterns: 16384 / 52 gives 315, and 315 x 52 = 16380, so the last
    // byte is the 'z' that ends a pattern. With 48 characters it is 341 x 48 = 16368.
    engine.comboArrayType_Click(PingDataType::AsciiPattern, 1024);
    EXPECT_EQ(engine.labels.numPackets, "315");
    EXPECT_EQ(engine.labels.blockSize, "16380");
    EXPECT_EQ(engine.patternData[16379], 'z');
    engine.comboArrayType_Click(PingDataType::AsciiNumberPattern, 1024);
    EXPECT_EQ(engine.labels.numPackets, "341");
    EXPECT_EQ(engine.labels.blockSize, "16368");
    engine.comboArrayType_Click(PingDataType::BinaryPattern, 1024);
    EXPECT_EQ(engine.labels.blockSize, "16384");
    // A step of the bar is 0.125 s: 3 steps make 0.375 s and 80 make 10 s.
    engine.scrollBlockDelay_Change(3);
    EXPECT_EQ(engine.labels.blockDelay, "0.375 S");
    engine.scrollBlockDelay_Change(80);
    EXPECT_EQ(engine.labels.blockDelay, "10.000 S");
}

TEST_F(PingTestEngineTest, RequestsCarryIdentifierSequenceAndChecksumAndUnansweredOnesTimeOut)
{
    // The delay of 80 steps, 10 s, also becomes the reply timeout of 10000 ms. The size of 16
    // bytes is less than one pattern, so the block still holds a full 48 characters.
    Load(PingDataType::AsciiNumberPattern, 80);
    host.address = "192.0.2.1"; // nothing answers (and without a socket nothing is sent)
    host.blocksField = 5;
    engine.StartTest();
    EXPECT_EQ(engine.replyTimeoutMs, 10000);
    EXPECT_EQ(engine.labels.minTime, "0.00");
    EXPECT_EQ(host.settingsIdle, std::optional<bool>(false));
    const auto& message = engine.Message();
    EXPECT_EQ(message[0], 8);
    EXPECT_EQ(General::GetWord(message, 4), 3502);
    EXPECT_EQ(General::GetWord(message, 6), 1);
    EXPECT_EQ(message[8], '0');
    // Summing a message that already contains its correct checksum gives 0. The length is 8 header
    // bytes plus the 48 of data.
    EXPECT_EQ(Platform::InternetChecksum(std::string(message.begin(), message.begin() + 8 + 48)), 0);
    // Each call stands for a reply that never came. The first four send the next block and the
    // fifth ends the test, as the start had sent block one.
    for (int i = 0; i < 5; ++i)
        engine.timerResponse_Timer();
    EXPECT_EQ(engine.testState, PingTestState::Idle);
    EXPECT_EQ(engine.labels.blocksTxed, "5");
    EXPECT_EQ(engine.labels.blocksRxed, "0");
    EXPECT_EQ(engine.labels.pingQuality, "0.000 %");
    EXPECT_EQ(host.settingsIdle, std::optional<bool>(true));
    // The next test goes on with the numbering; after 65535 comes 0.
    engine.StartTest();
    EXPECT_EQ(General::GetWord(engine.Message(), 6), 6);
    // With false the test ends at once, without waiting for the block on its way, so it can be
    // started again directly.
    engine.StopTest(false);
    // The number is raised before it is sent, and it has to fit the 16-bit field, so 65535 is
    // followed by 0.
    engine.sequenceNumber = 65535;
    engine.StartTest();
    EXPECT_EQ(General::GetWord(engine.Message(), 6), 0);
}

TEST_F(PingTestEngineTest, OnlyTheMatchingReplyFromThePeerIsTaken)
{
    Load();
    // The running state is set up by hand, so no request goes out and sequence 7 is the one number
    // awaited.
    engine.testState = PingTestState::Running;
    engine.sequenceNumber = 7;
    engine.pingStats.peerAddr = General::ParseIpAddress("10.1.2.3", 4);
    engine.pingStats.blocksSent = 1;
    // Without this delay an accepted reply could send the next block, which would raise
    // sequenceNumber and spoil the cases that follow.
    engine.pingStats.blockDelaySeconds = 100; // replies leave the next block to the timer
    engine.sendTime = 36000.0F;
    clock.Set(36000.25);
    struct Case {
        std::string datagram;
        std::string peer;
        bool taken;
    };
    const std::vector<Case> cases = {
        {Datagram("10.1.2.3", 0, 0, 3502, 7, 0), "10.1.2.3", false},  // no data
        {Datagram("10.1.2.3", 8, 0, 3502, 7, 16), "10.1.2.3", false}, // our own request
        {Datagram("10.1.2.3", 0, 1, 3502, 7, 16), "10.1.2.3", false},
        {Datagram("10.1.2.3", 0, 0, 3503, 7, 16), "10.1.2.3", false},
        {Datagram("10.1.2.3", 0, 0, 3502, 6, 16), "10.1.2.3", false}, // a late one
        {Datagram("10.1.2.4", 0, 0, 3502, 7, 16), "10.1.2.4", false},
        {Datagram("10.1.2.3", 0, 0, 3502, 7, 16), "10.1.2.3", true},
        {Datagram("10.1.2.3", 0, 0, 3502, 7, 16, 2), "10.1.2.3", true}, // header with options
        {std::string(), "10.1.2.3", false},
    };
    std::int64_t received = 0;
    for (const Case& c : cases) {
        engine.CheckEchoReply(c.datagram, c.peer);
        received += c.taken ? 1 : 0;
        EXPECT_EQ(engine.pingStats.blocksReceived, received) << c.datagram.size();
    }
    // The reply came 0.25 s after sendTime; the label shows milliseconds.
    EXPECT_EQ(engine.labels.minTime, "250.00");
    // Two replies were accepted for one block sent, since the table holds two good datagrams.
    EXPECT_EQ(engine.labels.pingQuality, "200.000 %");
}

TEST_F(PingTestEngineTest, AReplyAfterMidnightTakesLessThanADay)
{
    Load();
    engine.testState = PingTestState::Running;
    engine.pingStats.peerAddr = General::ParseIpAddress("10.1.2.3", 4);
    engine.pingStats.blocksSent = 1;
    engine.pingStats.blockDelaySeconds = 100;
    engine.sequenceNumber = 1;
    // The clock counts seconds within the day, so the plain difference is 0.5 - 86399.5 = -86399.
    // Adding a day of 86400 gives the 1 second expected.
    engine.sendTime = 86399.5F;
    clock.Set(0.5);
    engine.CheckEchoReply(Datagram("10.1.2.3", 0, 0, 3502, 1, 8), "10.1.2.3");
    EXPECT_NEAR(engine.pingStats.maxTime, 1.0, 1e-3);
}

TEST_F(PingTestEngineTest, StopLetsTheOutstandingBlockFinish)
{
    Load();
    engine.StartTest();
    // The start takes the peer from the host's address field, so the address for the handmade
    // reply has to be set after it.
    engine.pingStats.peerAddr = General::ParseIpAddress("10.1.2.3", 4);
    // With true the test goes to Stopping and still counts the reply to the block it has sent;
    // only then is it Idle.
    engine.StopTest(true);
    EXPECT_EQ(engine.testState, PingTestState::Stopping);
    engine.CheckEchoReply(Datagram("10.1.2.3", 0, 0, 3502, engine.sequenceNumber, 16), "10.1.2.3");
    EXPECT_EQ(engine.testState, PingTestState::Idle);
    EXPECT_EQ(engine.pingStats.blocksReceived, 1);
}

TEST_F(PingTestEngineTest, BlocksWaitWhileTheWindowIsNotActive)
{
    Load();
    engine.StartTest();
    host.active = false;
    // The timer is stopped and the state set by hand so that SendEchoBlock can be called directly,
    // as if the next block were due.
    engine.timerResponse.stop();
    engine.testState = PingTestState::Running;
    engine.SendEchoBlock();
    EXPECT_EQ(engine.testState, PingTestState::Paused);
    // While paused the same timer asks every 250 ms whether the window is active again; the block
    // is sent on the first tick that finds it so.
    EXPECT_EQ(engine.timerResponse.interval(), 250);
    engine.timerResponse_Timer(); // still not active: nothing
    EXPECT_EQ(engine.pingStats.blocksSent, 1);
    host.active = true;
    engine.timerResponse_Timer();
    EXPECT_EQ(engine.testState, PingTestState::Running);
    EXPECT_EQ(engine.pingStats.blocksSent, 2);
}

TEST_F(PingTestEngineTest, ReportRowsAndHeader)
{
    EXPECT_EQ(std::string(PingTestEngine::ReportHeader).size(), 132u);
    Load();
    // Saving goes by the text of this label and not by the statistics, which is why the tests set
    // it directly.
    engine.labels.blocksTxed = "0";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("PingTst.txt").toStdString();
    boxes.AnswerFile(path);
    engine.buttonSave_Click("127.0.0.1");
    EXPECT_TRUE(boxes.Files().empty()); // nothing sent yet: nothing to save

    engine.labels.blocksTxed = "40";
    engine.labels.blocksRxed = "39";
    engine.labels.pingQuality = "97.500 %";
    // The name has 20 characters and its column holds 18, so the end is cut off to keep the later
    // columns in place.
    const std::string row = engine.ReportRow("abcdefghijklmnopqrst", "13:45:10  05/17/2024");
    EXPECT_EQ(row.size(), 132u);
    EXPECT_EQ(row.substr(0, 18), "abcdefghijklmnopqr");
    // The percent sign is dropped, and the number is right-aligned in 13 places.
    EXPECT_EQ(row.substr(96, 13), "       97.500");
    boxes.AnswerFile(path);
    boxes.AnswerFile(path);
    // No appends to the file that the first save made. Here the heading is written just once:
    // heading and two rows, each 132 characters plus "\r\n", make 3 x 134.
    boxes.Answer(Platform::MsgResult::No);
    engine.buttonSave_Click("127.0.0.1");
    engine.buttonSave_Click("127.0.0.1");
    std::ifstream file(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text.size(), 3u * 134u);
    EXPECT_EQ(text.find(PingTestEngine::ReportHeader), 0u);
    EXPECT_EQ(text.find(PingTestEngine::ReportHeader, 1), std::string::npos);
}

TEST_F(PingTestEngineTest, LoopbackAnswersEveryBlock)
{
    // Round trips need a moving clock, so the real one covers the fixture's fixed clock until the
    // end of this test.
    Platform::SystemClock systemClock;
    Platform::ScopedClock realTime(systemClock);
    Load(PingDataType::AsciiPattern);
    // Opening an ICMP socket may need rights that the system does not grant; the test is then
    // skipped instead of failing.
    if (!ComGen::PrimaryComm().GetIcmpOpened())
        GTEST_SKIP() << "no ICMP socket may be opened here: "
                     << (boxes.Boxes().empty() ? std::string() : boxes.LastBox().text);
    host.blocksField = 3;
    engine.StartTest();
    // Replies arrive through the event loop, so it has to be kept running. If 5 seconds are not
    // enough, the counts and the peer are printed.
    ASSERT_TRUE(PumpEventsUntil([&] { return engine.testState == PingTestState::Idle; }, 5000))
        << engine.pingStats.blocksSent << " " << engine.pingStats.blocksReceived << " "
        << engine.pingStats.peerAddrText << " " << boxes.Boxes().size();
    EXPECT_EQ(engine.pingStats.blocksSent, 3);
    EXPECT_EQ(engine.pingStats.blocksReceived, 3);
    EXPECT_EQ(engine.labels.pingQuality, "100.000 %");
    EXPECT_EQ(engine.pingStats.peerAddrText, "127.0.0.1");
    EXPECT_NE(engine.labels.caption.find("-> 127.0.0.1"), std::string::npos);
}

} // namespace
