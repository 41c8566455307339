// The programming window against a bootloader behind a 38400-baud line: the simulated
// bootloader takes each byte only when the line has carried it, answers a frame after its last
// byte, and writes its replies whole or one byte a write; the operator's power switch reaches
// the job as DSR through the link's polling.
#include "test_fwjob_fixture.h"

#include <algorithm>

namespace {

// Records every chunk the link delivers as raw data.
class ChunkSpy final : public CommSubscriber {
public:
    ~ChunkSpy() override { classComm::ForgetSubscriber(this); }
    void RxRawData(std::string& rxStr) override
    {
        chunks.push_back(rxStr);
        bytes += rxStr.size();
    }
    std::vector<std::string> chunks;
    std::size_t bytes = 0;
};

struct LineCase {
    const char* name;
    std::size_t writeSize; // reply bytes a write (0: each reply in one write)
    int droppedAcks;       // acknowledgements the bootloader leaves out, from the first frame
};

void PrintTo(const LineCase& line, std::ostream* out)
{
    *out << line.name;
}

class ProgFlashLineTest : public ProgFlashTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ProgFlashLineTest, LoadCompletesWithOneResendPerDroppedAcknowledgement)
{
    const LineCase& line = GetParam();
    boot.SetLineRate(BootloaderCommandSet::BaudRate);
    boot.SetChunkSize(line.writeSize);
    boot.Core().SetDropAcks(line.droppedAcks);
    ChunkSpy spy;
    ComGen::PrimaryComm().RegisterForRawData(&spy, false);
    // Every write of the bootloader reaches the link in a read of its own, however slow the
    // machine: the next waits until the link has delivered the last.
    boot.SetWriteGate([&spy](std::size_t answered) { return spy.bytes == answered; });

    ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
    Window().buttonOK_Click();
    AnswerRead(true);
    AnswerJob(true);
    ASSERT_EQ(State(), FlashJobState::WaitPowerOff);
    EXPECT_TRUE(ComGen::PrimaryComm().GetImmediateReceive());

    // The operator switches the modem off and on; the link's polling sees DSR follow.
    boot.SetPower(false);
    ASSERT_TRUE(UntilState(FlashJobState::WaitPowerOn));
    boot.SetPower(true);
    ASSERT_TRUE(UntilState(FlashJobState::BootRequest));
    ASSERT_NO_FATAL_FAILURE(StartSectorWriting());
    for (int dropped = 1; dropped <= line.droppedAcks; ++dropped) {
        // The frame has landed and its acknowledgement will not come: the time-out resends it.
        ASSERT_TRUE(Until([&] { return boot.Core().SectorsWritten().size() == std::size_t(dropped); }));
        EXPECT_EQ(Window().Vars().sectorsWritten, 0);
        Window().timerResponse_Timer();
    }
    ASSERT_TRUE(UntilState(FlashJobState::DefaultsJob)) << "state " << static_cast<int>(State());

    // Every sector landed once more than its dropped acknowledgements, and nothing else was
    // resent.
    EXPECT_EQ(mainWindow.counted, line.droppedAcks);
    const auto& written = boot.Core().SectorsWritten();
    EXPECT_EQ(written.size(), std::size_t(kSectorsPerImage + line.droppedAcks));
    EXPECT_TRUE(std::all_of(written.begin(), written.begin() + line.droppedAcks + 1,
                            [&](int sector) { return sector == written.front(); }));
    EXPECT_EQ(boot.Core().BadFrames(), 0);
    EXPECT_TRUE(BankHolds(1, firmware));
    EXPECT_EQ(Window().PercentShown(), 100);
    if (line.writeSize == 1) {
        // The acknowledgements did come apart: each mark's ">" arrived in a read of its own
        // (so did the prompts of the banner and the statistics).
        EXPECT_GE(std::count(spy.chunks.begin(), spy.chunks.end(), ">"), kSectorsPerImage);
    }

    // The bootloader was left with "R": the link paces its receiving again.
    EXPECT_EQ(boot.Core().RunCommands(), 1);
    EXPECT_FALSE(ComGen::PrimaryComm().GetImmediateReceive());
    AnswerJob(true);
    AnswerJob(true);
    AnswerRead(true);
    EXPECT_FALSE(Window().loaded);
    EXPECT_EQ(boxes.LastBox().text, "Flash Programming Complete.");
    EXPECT_FALSE(ComGen::PrimaryComm().GetImmediateReceive());
}

INSTANTIATE_TEST_SUITE_P(Replies, ProgFlashLineTest,
                         ::testing::Values(LineCase{"OneByteAWrite", 1, 0}, LineCase{"WholeReplies", 0, 0},
                                           LineCase{"OneByteAWriteFirstAckDropped", 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A bootloader that answers a frame only after the job resent it, and later loses a frame.
// The late answer is not taken for the next frame's: a frame that went unheard is resent and
// the load completes. A frame acknowledged but never written shows in the end statistics: the
// operator is asked whether to program the flash again, without "R", and the retry programs it.
struct LostFrameCase {
    const char* name;
    SimBootloaderCore::FrameFault fault; // of the sixth good frame (the third is answered late)
    bool loadFails;
};

void PrintTo(const LostFrameCase& lost, std::ostream* out)
{
    *out << lost.name;
}

class ProgFlashLostFrameTest : public ProgFlashTest, public ::testing::WithParamInterface<LostFrameCase> {};

TEST_P(ProgFlashLostFrameTest, LoadEndsCompleteOnlyWithTheImageInFlash)
{
    using Platform::MsgResult;
    const LostFrameCase& lost = GetParam();
    boot.SetLineRate(BootloaderCommandSet::BaudRate);
    ChunkSpy spy;
    ComGen::PrimaryComm().RegisterForRawData(&spy, false);
    // The late answer and the answer to the resent copy reach the job in reads of their own.
    boot.SetWriteGate([&spy](std::size_t answered) { return spy.bytes == answered; });
    boot.Core().SetFrameFault(3, SimBootloaderCore::FrameFault::LateAck);
    boot.Core().SetFrameFault(6, lost.fault);

    ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
    Window().buttonOK_Click();
    AnswerRead(true);
    AnswerJob(true);
    ASSERT_NO_FATAL_FAILURE(PowerCycle());
    ASSERT_NO_FATAL_FAILURE(StartSectorWriting());
    ASSERT_TRUE(Until([&] { return boot.Core().GoodFrames() == 3; }));
    Window().timerResponse_Timer(); // no answer in time: the third frame goes again
    if (lost.fault == SimBootloaderCore::FrameFault::Unheard) {
        ASSERT_TRUE(Until([&] { return boot.Core().GoodFrames() == 6; }));
        Window().timerResponse_Timer(); // the unheard frame's time-out
    }
    if (lost.loadFails) {
        boxes.Answer(MsgResult::Yes); // program it again
        ASSERT_TRUE(UntilState(FlashJobState::WaitPowerOff)) << "state " << static_cast<int>(State());
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text.rfind("The Flash may NOT hold the Data Sent!\r\n(Bank 1: CRC = ", 0), 0u)
            << boxes.Boxes()[0].text;
        EXPECT_EQ(boxes.Boxes()[0].buttons, Platform::MsgButtons::YesNo);
        // An incomplete flash is not told to run.
        EXPECT_EQ(boot.Core().RunCommands(), 0);
        EXPECT_FALSE(boot.Core().BankCrcValid(1));
        ASSERT_NO_FATAL_FAILURE(PowerCycle());
        ASSERT_NO_FATAL_FAILURE(StartSectorWriting());
    }
    ASSERT_TRUE(UntilState(FlashJobState::DefaultsJob)) << "state " << static_cast<int>(State());
    EXPECT_TRUE(BankHolds(1, firmware));
    EXPECT_EQ(boot.Core().RunCommands(), 1);
    EXPECT_EQ(boot.Core().BootRequests(), lost.loadFails ? 2 : 1);
    EXPECT_EQ(boot.Core().BadFrames(), 0);
    AnswerJob(true);
    AnswerJob(true);
    AnswerRead(true);
    EXPECT_FALSE(Window().loaded);
    EXPECT_EQ(boxes.LastBox().text, "Flash Programming Complete.");
    EXPECT_EQ(boxes.Boxes().size(), lost.loadFails ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ProgFlashLostFrameTest,
    ::testing::Values(LostFrameCase{"UnheardFrameIsResent", SimBootloaderCore::FrameFault::Unheard, false},
                      LostFrameCase{"UnwrittenFrameFailsTheLoad", SimBootloaderCore::FrameFault::Unwritten, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
