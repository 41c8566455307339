// The packet test's engine on both links over fake serial controls: timing, the data-size
// list, packets and their checks in the topologies, sweeps and the results file.
#include "linktests/packettestengine.h"

#include "linktests_util.h"

#include "foundation/modes.h"

#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Takes the window's place. The engine asks it on each need whether it is active, so a test can
// switch active in mid-run. Focus requests are kept in order, so focus.back() is the latest;
// reading it before a request has come is undefined.
class FakePacketHost : public PacketTestHost {
public:
    bool active = true;
    std::vector<PacketTestFocus> focus;
    bool IsActive() override { return active; }
    void ShowControls() override {}
    void FocusControl(PacketTestFocus target) override { focus.push_back(target); }
};

// Drives the engine by hand: a test calls the button and timer handlers itself and passes frames
// to the serial fakes, so countdowns run out without real waiting.
class PacketTestEngineTest : public LinksOnFakes {
protected:
    // The engine is unloaded before the base class takes the links down, and only if it is still
    // loaded. EngineerMode and DebugMode are globals that outlive the fixture; EngineerMode left
    // on would give the next test a different size list.
    void TearDown() override
    {
        if (engine.Loaded())
            engine.Unload();
        EngineerMode = false;
        DebugMode = false;
        LinksOnFakes::TearDown();
    }

    // Settings a run is to begin with, such as singleSizeIndex or topologySetting, are set before
    // this call, because loading builds the controls from them.
    void LoadAndActivate()
    {
        engine.Load();
        engine.Form_Activate();
    }

    std::int32_t IndexOfSize(std::int32_t size) const
    {
        const auto& sizes = engine.controls.dataSizes;
        for (std::size_t i = 0; i < sizes.size(); ++i)
            if (sizes[i] == size)
                return static_cast<std::int32_t>(i);
        return -1;
    }

    // The reply countdown runs out.
    void ExpireReply()
    {
        // The count is read once, before the loop. The last tick may send another packet and load
        // replyCountdown anew, so a loop on the live value could run on through packet after
        // packet. A countdown of 0 does nothing.
        for (std::int32_t ticks = engine.replyCountdown; ticks > 0; --ticks)
            engine.timerResponse_Timer();
    }

    // Hands what a link wrote back to the link's own receiver (a Y-cable or a crossed pair).
    static void Loop(FakeSerialControl* from, FakeSerialControl* to)
    {
        // TakeWritten empties the fake, so a packet is handed on once. What the engine sends in
        // answer stays in the fake for the next call.
        const std::string bytes = from->TakeWritten();
        if (!bytes.empty())
            to->Receive(bytes);
        Tick(2);
    }

    // The binary frame of opcode and data as the Primary link frames it.
    static std::string Frame(std::int16_t opcode, const General::ByteBuffer& data)
    {
        // Sized once and filled in place: growing a one-byte vector by insert draws a false
        // -Warray-bounds report from g++ 12 at -O2.
        General::ByteBuffer message(data.size() + 1);
        // The opcode takes one byte at the front, so it has to lie between 0 and 255. With empty
        // data the message is the opcode alone.
        message[0] = static_cast<std::uint8_t>(opcode);
        std::copy(data.begin(), data.end(), message.begin() + 1);
        // Room for the worst case, an escape before every byte, plus 16 for the framing.
        // MessSyncEsc returns the length it used, and only that part is kept.
        General::ByteBuffer frame(message.size() * 2 + 16);
        const auto length = ComGen::PrimaryComm().MessSyncEsc(
            frame, message, static_cast<std::int16_t>(message.size()));
        return std::string(frame.begin(), frame.begin() + length);
    }

    // Members are built in the order they are declared, so host has to stand before the engine
    // that is given it; it also outlives the engine.
    FakePacketHost host;
    PacketTestEngine engine{host};
};

TEST(PacketTestRules, ReplyTimeoutFollowsTheHostInterval)
{
    // The pairs show four ranges: up to 4 ticks the timeout is a fixed 12, from 5 to 16 it is
    // twice the interval, and from 17 on it is a quarter more, rounded down (17 x 1.25 = 21.25
    // gives 21). 60000 would give 75000 and is held at 65535.
    const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {
        {1, 12}, {4, 12}, {5, 10}, {10, 20}, {16, 32}, {17, 21}, {40, 50}, {60000, 65535}};
    for (const auto& [interval, reply] : cases)
        EXPECT_EQ(PacketTestEngine::ComputeReplyTimeout(interval), reply) << interval;
    // One less for 5 and 3 but 0 for 8, so the mapping is not a plain subtraction.
    EXPECT_EQ(PacketTestEngine::TestTxModeOf(5), 4);
    EXPECT_EQ(PacketTestEngine::TestTxModeOf(3), 2);
    EXPECT_EQ(PacketTestEngine::TestTxModeOf(8), 0);
    // With nothing sent the divisor is 0; the text must still be a plain zero.
    EXPECT_EQ(PacketTestEngine::PercentText(0, 0), "0.000 %");
    EXPECT_EQ(PacketTestEngine::PercentText(98, 100), "98.000 %");
}

TEST_F(PacketTestEngineTest, DataSizeListFollowsDataBitsAndMode)
{
    struct Case {
        std::int16_t bits;
        bool engineer;
        bool multiple;
        std::size_t count;
        std::int32_t first;
        std::int32_t last;
    };
    // The normal list doubles from 4 up to 2 to the power of the data bits: 32 for 5 bits, 128 for
    // 7, 256 for 8. The engineering list for a single test has 3 small sizes and 200 steps of 50
    // up to 10000, 203 in all; for a sweep it doubles from 8 to 8192, which makes 11.
    const std::vector<Case> cases = {{8, false, false, 7, 4, 256},  {7, false, false, 6, 4, 128},
                                     {5, false, false, 4, 4, 32},   {8, true, false, 203, 8, 10000},
                                     {8, true, true, 11, 8, 8192}};
    for (const Case& c : cases) {
        EngineerMode = c.engineer;
        ComGen::SecondaryComm().dataBits = c.bits;
        LoadAndActivate();
        engine.SelectTestType(c.multiple);
        const auto& sizes = engine.controls.dataSizes;
        ASSERT_EQ(sizes.size(), c.count) << c.bits << c.engineer << c.multiple;
        EXPECT_EQ(sizes.front(), c.first);
        EXPECT_EQ(sizes.back(), c.last);
        if (c.count == 203) {
            EXPECT_EQ(sizes[3], 50); // 8, 16, 32, then steps of 50
        }
        // Each case loads afresh, so the engine is unloaded before the next one changes the mode
        // and the data bits.
        engine.Unload();
    }
}

TEST_F(PacketTestEngineTest, AStoredSizeBeyondTheListTakesTheLastEntryAndStoresIt)
{
    // The list for 8 data bits has 7 entries, so index 9 is pulled back to 6.
    engine.singleSizeIndex = 9;
    LoadAndActivate();
    EXPECT_EQ(engine.controls.dataSizeIndex, 6);
    EXPECT_EQ(engine.bytesPerPacket, 256);
    EXPECT_EQ(engine.singleSizeIndex, 6);
}

TEST_F(PacketTestEngineTest, RunTimingFromBaudRatePacketSizeDelayAndRatio)
{
    engine.singleSizeIndex = 4; // 64 bytes
    engine.singleDelay = 4;     // 1.00 s
    LoadAndActivate();
    ASSERT_EQ(engine.bytesPerPacket, 64);
    EXPECT_EQ(engine.labels.packetDelay, "1.00 S");
    engine.buttonStart_Click();
    EXPECT_EQ(engine.labels.testCalculatedTicks, "1");
    // 1.00 s makes 8 ticks, and the reply countdown follows by the doubling rule of
    // ComputeReplyTimeout: 2 x 8 = 16.
    EXPECT_EQ(engine.hostIntervalTicks, 8);
    EXPECT_FALSE(engine.sendOnReply);
    EXPECT_EQ(engine.echoDelayTicks, 3);
    EXPECT_EQ(engine.sendCountdown, 8);
    EXPECT_EQ(engine.replyCountdown, 16);
    EXPECT_EQ(engine.testState, PacketTestState::HostSending);
    EXPECT_EQ(host.focus.back(), PacketTestFocus::Pause);

    // Pause still allows the packet on its way an answer, so the run reaches Idle only when the
    // reply countdown is used up. That is why a pause of the host side is followed by ExpireReply
    // before the next start.
    engine.buttonPause_Click();
    ExpireReply();
    EXPECT_EQ(engine.testState, PacketTestState::Idle);
    engine.SelectRateRatio(2); // "4": 3.6 x 8 ticks
    engine.buttonStart_Click();
    // 28.8 is rounded up to 29. The echo delay stays at 3, so the ratio stretches the sending
    // interval and not the echo.
    EXPECT_EQ(engine.hostIntervalTicks, 29);
    EXPECT_EQ(engine.echoDelayTicks, 3);
    engine.buttonPause_Click();
    ExpireReply();

    engine.SelectRateRatio(0);
    // Without a delay the arrival of a reply sends the next packet, and the echo is not held back
    // either.
    engine.SetPacketDelay(0);
    engine.buttonStart_Click();
    EXPECT_EQ(engine.hostIntervalTicks, 2);
    EXPECT_TRUE(engine.sendOnReply);
    EXPECT_EQ(engine.echoDelayTicks, 0);
    EXPECT_EQ(engine.singleDelay, 0);
}

TEST_F(PacketTestEngineTest, OpcodesTakeEachLinksDataBits)
{
    LoadAndActivate();
    engine.buttonStart_Click();
    EXPECT_EQ(engine.hostOpcode, 201);
    EXPECT_EQ(engine.remoteOpcode, 200);
    engine.buttonPause_Click();
    ExpireReply();
    // 201 and 200 need an eighth bit. With 7 data bits they become 201 - 128 = 73 and 200 - 128 =
    // 72. The next start picks up the new setting; no reload is needed.
    ComGen::PrimaryComm().dataBits = 7;
    ComGen::SecondaryComm().dataBits = 7;
    engine.buttonStart_Click();
    EXPECT_EQ(engine.hostOpcode, 73);
    EXPECT_EQ(engine.remoteOpcode, 72);
}

TEST_F(PacketTestEngineTest, YCablePacketsComeBackAndTheRunEndsAtItsCount)
{
    engine.singleSizeIndex = 2; // 16 bytes
    // In this topology the Primary link hears its own packets, so the host's own frame counts as
    // the reply.
    engine.topologySetting = 5;
    engine.packetsToSend = 3;
    LoadAndActivate();
    engine.buttonStart_Click();
    EXPECT_TRUE(engine.sendOnReply);
    // The start has already sent the first packet. The replies of the first two passes send
    // packets two and three, and the third ends the run.
    for (int i = 0; i < 3; ++i)
        Loop(primary, primary);
    EXPECT_EQ(engine.current.hostTx, 3);
    EXPECT_EQ(engine.current.hostRx, 3);
    EXPECT_EQ(engine.labels.overallPercent, "100.000 %");
    // All packets sent and answered: the run is over, nothing is left to wait for.
    EXPECT_EQ(engine.testState, PacketTestState::Idle);
    EXPECT_FALSE(engine.timerTestTx.isActive());
    EXPECT_FALSE(engine.timerResponse.isActive());
    EXPECT_FALSE(engine.controls.running);
    EXPECT_FALSE(engine.controls.resumeEnabled);
}

TEST_F(PacketTestEngineTest, OnlyTheWholePacketCountsAsAGoodReply)
{
    engine.singleSizeIndex = 2; // 16 bytes: 12 data bytes
    engine.singleDelay = 4;     // no send-on-reply: a bad reply sends nothing new
    LoadAndActivate();
    engine.buttonStart_Click();
    ASSERT_EQ(engine.hostDataLength, 12);
    // Only the first 12 bytes of the buffer belong to this packet. The replies below are made from
    // this copy, so each bad one is wrong in a single respect: length, content or opcode.
    const General::ByteBuffer sent(engine.HostBuffer().begin(), engine.HostBuffer().begin() + 12);
    EXPECT_EQ(primary->TakeWritten(), Frame(engine.hostOpcode, sent));
    primary->Receive(Frame(engine.remoteOpcode, General::ByteBuffer(sent.begin(), sent.begin() + 6)));
    primary->Receive(Frame(engine.remoteOpcode, {}));
    General::ByteBuffer wrong = sent;
    // This is the last data byte, so a comparison that stopped one short would accept the packet.
    wrong[11] ^= 1;
    primary->Receive(Frame(engine.remoteOpcode, wrong));
    primary->Receive(Frame(engine.hostOpcode, sent)); // not an echo
    Tick(2);
    EXPECT_EQ(engine.current.hostRx, 0);
    // A bad reply is noted as an arrival but not counted, and it does not keep the good one after
    // it from being counted.
    EXPECT_TRUE(engine.replyReceived);
    primary->Receive(Frame(engine.remoteOpcode, sent));
    Tick(2);
    EXPECT_EQ(engine.current.hostRx, 1);
}

TEST_F(PacketTestEngineTest, DataValuesEqualToSyncOrEscShortenThePacket)
{
    ComGen::PrimaryComm().escChar = 'A'; // the first packet's letter
    engine.singleSizeIndex = 2;            // 16 bytes
    LoadAndActivate();
    engine.SetAsciiMode(true);
    engine.buttonStart_Click();
    // Each 'A' needs an escape and so takes two places on the line; 12 places hold 6 of them.
    EXPECT_EQ(engine.hostDataLength, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(engine.HostBuffer()[static_cast<std::size_t>(i)], 'A');
    engine.Unload();

    EngineerMode = true; // 11 data bytes: the last position becomes 0
    LoadAndActivate();
    engine.SelectDataSize(1); // 16 in the engineering list
    engine.SetAsciiMode(true);
    engine.buttonStart_Click();
    // Five escaped letters fill 10 of the 11 places. A sixth would need two more, so the single
    // place left takes the 0, giving 5 + 1 = 6 data bytes.
    ASSERT_EQ(engine.hostDataLength, 6);
    EXPECT_EQ(engine.HostBuffer()[4], 'A');
    EXPECT_EQ(engine.HostBuffer()[5], 0);
}

TEST_F(PacketTestEngineTest, CtsDropsCountOnlyWhileRunningWithoutRtsCtsMode)
{
    LoadAndActivate();
    bool dropped = false;
    engine.RxCtsChange(dropped);
    EXPECT_EQ(engine.current.ctsFailures, 0);
    engine.buttonStart_Click();
    // The fall of CTS is what counts; the rise after it adds nothing.
    engine.RxCtsChange(dropped);
    bool raised = true;
    engine.RxCtsChange(raised);
    EXPECT_EQ(engine.current.ctsFailures, 1);
    // In this mode CTS controls the flow, so its falls belong to normal running.
    engine.primaryTestTxMode = 2;
    engine.RxCtsChange(dropped);
    EXPECT_EQ(engine.current.ctsFailures, 1);
    engine.TxCtsTimeout();
    // The packet sent at the start is still unanswered, so the state is HostStopping and not yet
    // Idle.
    EXPECT_EQ(engine.testState, PacketTestState::HostStopping);
    EXPECT_TRUE(engine.controls.resumeEnabled);
    EXPECT_EQ(host.focus.back(), PacketTestFocus::Resume);
}

TEST_F(PacketTestEngineTest, RemoteEchoesHostPacketsAndPauseStopsItsTimers)
{
    // Here the engine plays the remote end alone: the start sends nothing, and packets with
    // hostOpcode have to come in from the line.
    engine.topologySetting = 2;
    engine.singleDelay = 4;
    LoadAndActivate();
    engine.buttonStart_Click();
    EXPECT_EQ(engine.testState, PacketTestState::RemoteOnly);
    EXPECT_TRUE(primary->TakeWritten().empty());
    const General::ByteBuffer data{1, 2, 3, 4};
    primary->Receive(Frame(engine.hostOpcode, data));
    Tick(2);
    EXPECT_EQ(engine.current.remoteRx, 1);
    // The echo waits for its delay (half the interval when the line is fast enough).
    ASSERT_GT(engine.echoDelayTicks, 0);
    while (engine.echoCountdown > 0)
        engine.timerTestRx_Timer();
    EXPECT_EQ(engine.current.remoteTx, 1);
    // The data goes back unchanged, but under remoteOpcode, which is how a host tells an echo from
    // its own packet.
    EXPECT_EQ(primary->TakeWritten(), Frame(engine.remoteOpcode, data));
    // No host packet is waiting for an answer, so this pause reaches Idle without ExpireReply.
    engine.buttonPause_Click();
    EXPECT_EQ(engine.testState, PacketTestState::Idle);
    EXPECT_FALSE(engine.timerTestRx.isActive());
    EXPECT_FALSE(engine.timerResponse.isActive());

    host.active = false; // counted, not echoed
    engine.buttonStart_Click();
    primary->Receive(Frame(engine.hostOpcode, data));
    Tick(2);
    // 1 and not 2, because the start cleared the counts of the run before.
    EXPECT_EQ(engine.current.remoteRx, 1);
    EXPECT_FALSE(engine.timerTestRx.isActive());
}

TEST_F(PacketTestEngineTest, ReceiveIndicatorsBlinkWhileBytesArrive)
{
    engine.topologySetting = 2;
    LoadAndActivate();
    primary->Receive("x");
    Tick();
    // A tick flips the indicator only if bytes came in since the tick before. The third tick below
    // finds none and leaves it off.
    engine.timerLED_Timer();
    EXPECT_TRUE(engine.labels.shapeRemoteRxGreen);
    EXPECT_FALSE(engine.labels.shapeHostRxGreen);
    primary->Receive("y");
    Tick();
    engine.timerLED_Timer();
    EXPECT_FALSE(engine.labels.shapeRemoteRxGreen); // toggled back
    engine.timerLED_Timer();
    EXPECT_FALSE(engine.labels.shapeRemoteRxGreen);
}

// A sweep over delay indexes 2 to 4 (0.50 to 1.00 s) and size indexes 1 to 3 (16 to 64 bytes), two
// packets in each cell. SetUp already loads the engine, so the tests must not load it again.
class PacketSweepTest : public PacketTestEngineTest {
protected:
    void SetUp() override
    {
        PacketTestEngineTest::SetUp();
        EngineerMode = true;
        LoadAndActivate();
        engine.SelectTestType(true);
        // The edit mode decides which corner of the sweep the size and delay calls after it
        // change, so it has to be chosen before them.
        engine.SelectSweepEdit(SweepEdit::Start);
        engine.SelectDataSize(1); // 16
        engine.SetPacketDelay(2);
        engine.SelectSweepEdit(SweepEdit::Stop);
        engine.SelectDataSize(3); // 64
        engine.SetPacketDelay(4);
        engine.SetPacketsField(2);
    }

    // Lets every packet of the sweep go unanswered; records the cell of each packet sent.
    std::vector<std::pair<std::int32_t, std::int32_t>> RunPackets(int packets)
    {
        std::vector<std::pair<std::int32_t, std::int32_t>> cells;
        for (int i = 0; i < packets; ++i) {
            // The cell is noted before the reply expires, since the expiry sends the next packet
            // and may move on to the next cell.
            cells.emplace_back(engine.currentDelayIndex, engine.currentSizeIndex);
            ExpireReply();
        }
        return cells;
    }
};

TEST_F(PacketSweepTest, CellsRunDelayOuterSizeInnerAndEachIsStored)
{
    EXPECT_EQ(engine.sweepStartSize, 1);
    EXPECT_EQ(engine.sweepStopDelay, 4);
    engine.buttonStart_Click();
    EXPECT_EQ(engine.controls.sweepEdit, SweepEdit::Testing);
    // 3 delays x 3 sizes x 2 packets = 18, just enough to finish the sweep.
    const auto cells = RunPackets(18);
    std::vector<std::pair<std::int32_t, std::int32_t>> expected;
    for (std::int32_t delay = 2; delay <= 4; ++delay)
        for (std::int32_t size = 1; size <= 3; ++size)
            expected.insert(expected.end(), 2, {delay, size});
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(engine.testState, PacketTestState::Idle);
    // The delay index comes first, then the size index: 3 is 0.75 s and 2 is 32 bytes.
    const auto cell = engine.Cell(3, 2);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->bytesPerPacket, 32);
    EXPECT_EQ(cell->packetDelay, 3);
    EXPECT_EQ(cell->hostTx, 2);

    // A completed sweep cannot be resumed.
    engine.buttonResume_Click();
    EXPECT_EQ(engine.testState, PacketTestState::Idle);

    const auto lines = engine.ResultFileLines("13:45:10  05/17/2024");
    // Seven heading lines, one row for each of the 9 cells, and an empty line at the end.
    ASSERT_EQ(lines.size(), 7u + 9u + 1u);
    EXPECT_EQ(lines[0], "Time       13:45:10");
    EXPECT_EQ(lines[1], "Date       05/17/2024");
    EXPECT_EQ(lines[2], "HostPort   9600/8n1");
    EXPECT_EQ(lines[4], "HostHS     1");
    EXPECT_EQ(lines[7].size(), 101u);
    EXPECT_EQ(lines[7].substr(0, 25), "          16         0.50");
    EXPECT_EQ(lines[8].substr(0, 25), "          16         0.75");
    EXPECT_EQ(lines[10].substr(0, 25), "          32         0.50");
    EXPECT_EQ(lines.back(), "\r\n");
}

TEST_F(PacketSweepTest, PauseInACellThenResumeContinuesThatCell)
{
    engine.buttonStart_Click();
    RunPackets(2); // cell (2,1) done, one packet of (2,2) outstanding
    engine.buttonPause_Click();
    ExpireReply();
    ASSERT_EQ(engine.testState, PacketTestState::Idle);
    EXPECT_EQ(engine.Cell(2, 2)->hostTx, 1);
    // Stepping through the list shows the stored cells.
    engine.SelectDataSize(1);
    EXPECT_EQ(engine.labels.hostPacketsTxed, "2");

    engine.buttonResume_Click();
    EXPECT_EQ(engine.currentDelayIndex, 2);
    EXPECT_EQ(engine.currentSizeIndex, 2);
    EXPECT_EQ(engine.current.hostTx, 2); // the cell's count went on from where it stopped
    const auto lines = engine.ResultFileLines("13:45:10  05/17/2024");
    EXPECT_EQ(lines.size(), 7u + 2u + 1u); // cells never run give no row
}

TEST_F(PacketTestEngineTest, SingleTestRowInTheNormalModeAndAppendedBlocks)
{
    // The columns are right-aligned, 12 wide with 13 for the delay: 12 + 13 + 4 x 12 = 73. The row
    // in engineering mode is 101 wide.
    PacketTestResult result;
    result.bytesPerPacket = 64;
    result.packetDelay = 4;
    result.hostTx = result.remoteRx = result.remoteTx = 100;
    result.hostRx = 98;
    const std::string row = engine.FormatResultRow(result);
    EXPECT_EQ(row, std::string(10, ' ') + "64" + std::string(9, ' ') + "1.00" +
                       std::string(9, ' ') + "100" + std::string(9, ' ') + "100" +
                       std::string(9, ' ') + "100" + std::string(10, ' ') + "98");
    EXPECT_EQ(row.size(), 73u);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("PacktTst.txt").toStdString();
    engine.singleSizeIndex = 4;
    engine.singleDelay = 4;
    LoadAndActivate();
    engine.buttonStart_Click();
    // The one packet sent gets no answer, so the saved row shows HostTx 1 and zeros in the other
    // three counts.
    engine.buttonPause_Click();
    ExpireReply();
    boxes.AnswerFile(path);
    boxes.AnswerFile(path);
    // The first save creates the file, so this answer serves the second one, which finds it there.
    // No keeps the old content and appends a whole block, heading included.
    boxes.Answer(Platform::MsgResult::No);
    engine.buttonSave_Click();
    engine.buttonSave_Click();
    // Binary mode keeps the line ends as written, so the text can be compared with "\r\n" in it.
    std::ifstream file(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::string header = "Bytes/Packet  PacketDelay      HostTx    RemoteRx    RemoteTx      HostRx";
    const std::string block = header + "\r\n" + std::string(10, ' ') + "64" + std::string(9, ' ') +
                              "1.00" + std::string(11, ' ') + "1" + std::string(11, ' ') + "0" +
                              std::string(11, ' ') + "0" + std::string(11, ' ') + "0\r\n\r\n\r\n";
    EXPECT_EQ(text, block + block);
    EXPECT_EQ(engine.packetTestFile, path);
}

} // namespace
