// The array test's engine on fake serial links: patterns, packet numbers, pacing by transmit
// completion and delay, the packet limit, pause and the link chosen.
#include "linktests/arraytestengine.h"

#include "linktests_util.h"

#include "foundation/modes.h"

#include <algorithm>
#include <vector>

namespace {

// Runs the array test engine with no window and no real port. The fake host answers the engine's
// questions from plain fields and records what it is told, while the base fixture supplies fake
// links whose sent bytes the tests collect. A test loads the engine, picks a pattern and starts
// it, then plays the events by calling TxComplete and the timer methods by hand. TakeWritten also
// empties the record, so each call shows only what was sent since the one before.
class FakeArrayHost : public ArrayTestHost {
public:
    bool active = true;
    bool pause = false;
    bool dribble = false;
    std::vector<std::string> marks;
    // Empty until the engine first calls EnableSettings, so "not called" can be told from false.
    std::optional<bool> settingsIdle;
    bool IsActive() override { return active; }
    bool PauseChecked() override { return pause; }
    bool DribbleBitChecked() override { return dribble; }
    void MarkDribbleBit(const std::string& text) override { marks.push_back(text); }
    void ShowLabels() override {}
    void EnableSettings(bool idle) override { settingsIdle = idle; }
};

class ArrayTestEngineTest : public LinksOnFakes {
protected:
    void TearDown() override
    {
        // A test may already have unloaded the engine itself, hence the check. Unloading comes
        // before the base fixture takes down the links.
        if (engine.Loaded())
            engine.Unload();
        // EngineerMode outlives the fixture, so it is put back for the tests that follow.
        EngineerMode = false;
        LinksOnFakes::TearDown();
    }

    void Load(ArrayDataType type, std::int32_t packets)
    {
        engine.Load();
        engine.comboArrayType_Click(type, packets);
        // Drops anything written while loading, so that later checks see array data only.
        primary->TakeWritten();
    }

    // Must stay above the engine, whose initialiser takes the host: members are built in
    // declaration order.
    FakeArrayHost host;
    ArrayTestEngine engine{host};
};

TEST_F(ArrayTestEngineTest, PatternsAndPacketsPerArray)
{
    Load(ArrayDataType::AsciiPattern, 256);
    // A line is 4 characters of number and space, 52 letters and CR LF: 58. The number pattern has
    // 4 + 16 * 3 + 2 = 54.
    EXPECT_EQ(engine.asciiLineLength, 58);
    EXPECT_EQ(engine.numberLineLength, 54);
    // 256 packets were asked for, but only whole lines that fit are kept: 70 * 58 = 4060 bytes, 75
    // * 54 = 4050, and 256 binary packets of 16 bytes make 4096.
    EXPECT_EQ(engine.packetsPerArray, 70);
    EXPECT_EQ(engine.labels.packetSize, "58");
    engine.comboArrayType_Click(ArrayDataType::AsciiNumberPattern, 256);
    EXPECT_EQ(engine.packetsPerArray, 75);
    engine.comboArrayType_Click(ArrayDataType::BinaryPattern, 256);
    EXPECT_EQ(engine.packetsPerArray, 256);
    engine.comboArrayType_Click(ArrayDataType::AsciiPattern, 256);
    // The limit is 1 packet, yet the whole array of 70 goes out: an array is not cut short to meet
    // the limit.
    engine.buttonStart_Click(1, 0);
    EXPECT_EQ(engine.ArrayLength(), 4060);
    const std::string sent = primary->TakeWritten();
    ASSERT_EQ(sent.size(), 4060u);
    EXPECT_EQ(sent.substr(0, 58),
              "000 ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\r\n");
    EXPECT_EQ(sent.substr(58 * 69, 4), "069 ");
    engine.comboArrayType_Click(ArrayDataType::AsciiNumberPattern, 1);
    engine.buttonStop_Click();
    // A new start numbers its packets from 000 again.
    engine.buttonStart_Click(1, 0);
    EXPECT_EQ(primary->TakeWritten(), "000 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF \r\n");
}

TEST_F(ArrayTestEngineTest, ArraysFollowTransmitCompletionUntilTheLimit)
{
    Load(ArrayDataType::BinaryPattern, 4);
    engine.buttonStart_Click(10, 0);
    EXPECT_EQ(host.settingsIdle, std::optional<bool>(false));
    std::vector<std::string> arrays{primary->TakeWritten()};
    // The start sends packets 0 to 3 and two completions send 4 to 7 and 8 to 11. After 8 packets
    // the limit of 10 is not reached, so a full array follows; the third completion finds 12 and
    // stops the run.
    for (int i = 0; i < 3; ++i) {
        engine.TxComplete();
        arrays.push_back(primary->TakeWritten());
    }
    ASSERT_EQ(arrays.size(), 4u);
    EXPECT_EQ(arrays[0].size(), 64u);
    EXPECT_EQ(arrays[2][0], 8);
    // Offset 48 is the fourth 16-byte packet of the third array, number 8 + 3 = 11. The pattern
    // data follows the number byte.
    EXPECT_EQ(arrays[2][48], 11);
    EXPECT_EQ(arrays[2][49], 0x11);
    EXPECT_TRUE(arrays[3].empty()); // stopped before a fourth array
    EXPECT_EQ(engine.packetsSent, 12);
    EXPECT_EQ(engine.labels.packetsTxed, "12");
    EXPECT_FALSE(engine.running);
    EXPECT_EQ(host.settingsIdle, std::optional<bool>(true));
}

TEST_F(ArrayTestEngineTest, PacketNumbersWrapAfter999)
{
    Load(ArrayDataType::AsciiPattern, 70);
    // A limit of 0 lets the run go on without end.
    engine.buttonStart_Click(0, 0);
    for (int i = 0; i < 14; ++i)
        engine.TxComplete();
    // The 15th array holds packets 980 to 1049.
    const auto& buffer = engine.Buffer();
    // Slot 19 holds packet 980 + 19 = 999, and slot 20 starts over at 000.
    EXPECT_EQ(std::string(buffer.begin() + 19 * 58, buffer.begin() + 19 * 58 + 3), "999");
    EXPECT_EQ(std::string(buffer.begin() + 20 * 58, buffer.begin() + 20 * 58 + 3), "000");
}

TEST_F(ArrayTestEngineTest, RandomDataNeverHoldsZero)
{
    Load(ArrayDataType::RandomBinary, 256);
    engine.buttonStart_Click(1, 0);
    const std::string sent = primary->TakeWritten();
    ASSERT_EQ(sent.size(), 4096u);
    // Evenly random bytes would hold about 4096 / 256 = 16 zeros, so a generator that let zero
    // through would almost surely fail here.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\0'), 0);
}

TEST_F(ArrayTestEngineTest, DelayWaitsForBothTheTimerAndTheCompletion)
{
    Load(ArrayDataType::BinaryPattern, 1);
    engine.scrollPacketDelay_Change(4);
    EXPECT_EQ(engine.labels.packetDelay, "1.00 S");
    engine.buttonStart_Click(0, 4);
    EXPECT_EQ(engine.timerTx.interval(), 1000);
    EXPECT_TRUE(engine.timerTx.isActive());
    primary->TakeWritten();
    // First order: the completion comes before the timer, and nothing may go out until the timer
    // has fired too.
    engine.TxComplete();
    EXPECT_TRUE(primary->TakeWritten().empty());
    engine.timerTx_Timer();
    EXPECT_EQ(primary->TakeWritten().size(), 16u);
    // Second order: the timer fires first, and the next array waits for the completion.
    engine.timerTx_Timer();
    EXPECT_TRUE(primary->TakeWritten().empty());
    engine.TxComplete();
    EXPECT_EQ(primary->TakeWritten().size(), 16u);
}

TEST_F(ArrayTestEngineTest, PauseAndInactivityPollUntilSendingMayGoOn)
{
    Load(ArrayDataType::BinaryPattern, 1);
    host.pause = true;
    engine.buttonStart_Click(0, 0);
    EXPECT_TRUE(primary->TakeWritten().empty());
    EXPECT_TRUE(engine.timerActive.isActive());
    host.pause = false;
    host.active = false;
    // The pause is lifted but the host is now inactive, and either one alone holds sending back.
    engine.timerActive_Timer();
    EXPECT_TRUE(primary->TakeWritten().empty());
    host.active = true;
    engine.timerActive_Timer();
    EXPECT_EQ(primary->TakeWritten().size(), 16u);
    // Polling ends once an array has gone out; from then on completions set the pace.
    EXPECT_FALSE(engine.timerActive.isActive());
    engine.TxCtsTimeout();
    EXPECT_FALSE(engine.running);
}

TEST_F(ArrayTestEngineTest, SecondaryLinkAndDribbleMarks)
{
    EngineerMode = true;
    host.dribble = true;
    engine.secondaryPort = true;
    Load(ArrayDataType::BinaryPattern, 2);
    engine.buttonStart_Click(0, 0);
    EXPECT_TRUE(primary->TakeWritten().empty());
    // Two binary packets of 16 bytes, sent on the secondary link only.
    EXPECT_EQ(secondary->TakeWritten().size(), 32u);
    EXPECT_EQ(host.marks, std::vector<std::string>{"\r\n\r\n"});
    engine.Unload();
    // The choice of link survives unloading.
    EXPECT_TRUE(engine.secondaryPort);
}

} // namespace
