// The packet test: a host side sends binary SYNC/ESC test packets on the Primary link, a
// remote side echoes every host packet it receives with another opcode, and the host compares
// what comes back with what it sent. Five topologies decide which link echoes and which
// received packets are judged. A single test is one run; a multiple test sweeps packet sizes
// and delays, one run per cell, keeping each cell's counts for the results file.
//
// The engine holds the window's run state, its timers (125 ms countdowns), the values of its
// controls (PacketTestControls) and the texts of its labels; the window (formPacketTst) shows
// them, passes the operator's changes in through the Select... calls and the button handlers,
// and registers nothing itself: the engine is the link subscriber.
#pragma once

#include "foundation/general.h"
#include "link/commsubscriber.h"

#include <QTimer>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

// The run state.
enum class PacketTestState : std::int32_t {
    Idle = 0,
    Preparing = 1,
    RemoteOnly = 2,
    HostSending = 3,
    HostStopping = 4,
    YCableSending = 5,
    YCableStopping = 6,
    TwoPortSending = 7,
    TwoPortStopping = 8,
    OneWaySending = 9,
    OneWayStopping = 10,
};

// The topology options, each by the number of its sending state.
enum class PacketTopology : std::int16_t {
    Remote = 2,     // optionRemote: echo host packets on the Primary link
    Host = 3,       // optionHost: host on the Primary link, remote elsewhere
    YCable = 5,     // optionHostRemote1Port: own packets back on the same port
    TwoPorts = 7,   // optionHostRemote2Ports: echo on the Secondary link
    OneWay = 9,     // optionHostRemote1Way: own packets received on the Secondary link
};

// What the data-size list and the delay bar edit in a multiple test.
enum class SweepEdit { Start, Stop, Testing };

// The counts of one run (one cell of a sweep).
struct PacketTestResult {
    std::int32_t packetDelay = 0;    // delay position, steps of 0.25 s
    std::int32_t bytesPerPacket = 0; // 0 in a cell never stored
    std::int64_t hostTx = 0;
    std::int64_t hostRx = 0;
    std::int64_t remoteTx = 0;
    std::int64_t remoteRx = 0;
    std::int64_t ctsFailures = 0;

    bool operator==(const PacketTestResult&) const = default;
};

// The values the window's controls hold.
struct PacketTestControls {
    double numOfPackets = 0;                   // textNumOfPackets
    std::vector<std::int32_t> dataSizes;       // comboNumDataBytes entries (text = ItemData)
    std::int32_t dataSizeIndex = -1;           // its ListIndex
    std::int32_t packetDelay = 0;              // scrollPacketDelay, 0 .. 40
    std::int32_t rateRatioIndex = 0;           // comboRateRatio ListIndex
    PacketTopology topology = PacketTopology::Host;
    bool multipleTest = false;                 // optionMultipleTest (else optionSingleTest)
    SweepEdit sweepEdit = SweepEdit::Start;    // optionStart / optionStop / optionTesting
    bool asciiMode = false;                    // checkAsciiMode
    bool turnAroundTest = false;               // checkTurnAroundTest
    bool running = false;                      // controls locked: Start off, Pause on
    bool resumeEnabled = false;                // buttonResume
};

// The texts of the window's labels and the colours of its receive indicators.
struct PacketTestLabels {
    std::string hostPacketsTxed = "0";
    std::string remotePacketsRxed = "0";
    std::string hostToRemotePercent = "0.000 %";
    std::string remotePacketsTxed = "0";
    std::string hostPacketsRxed = "0";
    std::string remoteToHostPercent = "0.000 %";
    std::string overallPercent = "0.000 %";
    std::string ctsFailures = "0";
    std::string testCalculatedTicks = "0";
    std::string testHostTicks = "0";
    std::string testTotalTime = "0";
    std::string testTotalTicks = "0";
    std::string packetDelay = "0.00 S";
    bool shapeHostRxGreen = false;
    bool shapeRemoteRxGreen = false;
};

enum class PacketTestFocus { Start, Pause, Resume };

// What the engine asks of its window.
class PacketTestHost {
public:
    virtual ~PacketTestHost() = default;
    // The window is the main window's active child.
    virtual bool IsActive() = 0;
    // Controls, labels or indicators changed: show them.
    virtual void ShowControls() = 0;
    virtual void FocusControl(PacketTestFocus target) = 0;
};

class PacketTestEngine : public CommSubscriber {
public:
    static constexpr std::int64_t CounterLimit = 2147483647;
    static constexpr std::size_t BufferSize = 10240;
    static constexpr int TickMs = 125;
    static constexpr std::int32_t MaxDelay = 40;
    static constexpr double SweepDefaultPackets = 100000;
    // The ratios of comboRateRatio, by position.
    static constexpr std::int32_t RateRatios[5] = {1, 2, 4, 8, 16};

    explicit PacketTestEngine(PacketTestHost& host);
    ~PacketTestEngine() override;

    // Reply time-out in ticks from the host interval.
    static std::int32_t ComputeReplyTimeout(std::int32_t intervalTicks);
    // The transmit mode forced on a link for the test: 4 (flow control), 2 (RTS/CTS) or 0.
    static std::int32_t TestTxModeOf(std::int32_t configuredMode);
    // A ratio as the per-cent labels show it ("0.000 %" when the divisor is 0).
    static std::string PercentText(std::int64_t count, std::int64_t divisor);

    // ---- Life of the window --------------------------------------------------------------
    void Load();
    void Unload();
    void Form_Activate();
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName);
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName);

    // ---- The operator (and the program) changing controls ------------------------------------
    // Each raises the control's handler when its value changes, as the controls do.
    void SetPacketsField(double value) { controls.numOfPackets = value; }
    void SelectDataSize(std::int32_t index);
    void SetPacketDelay(std::int32_t value);
    void SelectRateRatio(std::int32_t index);
    void SelectTopology(PacketTopology topology);
    void SelectTestType(bool multiple);
    void SelectSweepEdit(SweepEdit edit);
    void SetAsciiMode(bool on) { controls.asciiMode = on; }
    void SetTurnAroundTest(bool on) { controls.turnAroundTest = on; }

    // ---- Handlers --------------------------------------------------------------------------
    void buttonStart_Click();
    void buttonPause_Click() { StopRun(true); }
    void buttonResume_Click();
    void buttonClear_Click();
    // The results file (save dialog, overwrite or append).
    void buttonSave_Click();
    void comboNumDataBytes_Click();
    void scrollPacketDelay_Change();
    void optionSingleTest_Click();
    void optionMultipleTest_Click();
    void optionStart_Click();
    void optionStop_Click();
    void timerTestTx_Timer();
    void timerResponse_Timer();
    void timerTestRx_Timer();
    void timerLED_Timer();

    // ---- Engine ----------------------------------------------------------------------------
    void StartRun();
    void StopRun(bool allowResume);
    void FillDataSizeList();
    void SendHostPacket();
    void SendRemotePacket();
    void ShowSelectedResult();
    std::string FormatResultRow(const PacketTestResult& result) const;
    // The lines of the results file as Save writes them (header lines, rows, the closing
    // empty line).
    std::vector<std::string> ResultFileLines(const std::string& timeStamp) const;

    // ---- Link callbacks -------------------------------------------------------------------
    void RxDecodedData(std::int16_t& rxOpCode, std::int16_t& rxLength, RxDataArray& rxData) override;
    void RxCtsChange(bool& ctsFlag) override;
    void TxCtsTimeout() override { StopRun(true); }
    // A run, from its start to its stop (paused included: it resumes on the links it began
    // on), is the job.
    std::string LinkJob() const override
    {
        return controls.running || testState != PacketTestState::Idle ? Caption : std::string();
    }

    // The window's caption, and the name of the run as a job on the links.
    static constexpr const char* Caption = "Packet Test";

    // ---- State -----------------------------------------------------------------------------
    PacketTestControls controls;
    PacketTestLabels labels;
    PacketTestState testState = PacketTestState::Idle;
    std::int32_t primaryTestTxMode = 0;
    std::int32_t secondaryTestTxMode = 0;
    std::int16_t remoteOpcode = 200;
    std::int16_t hostOpcode = 201;
    double packetsToSend = 0;
    std::int32_t bytesPerPacket = 0;
    std::int32_t delaySteps = 0;
    std::int32_t hostIntervalTicks = 1;
    std::int32_t echoDelayTicks = 0;
    bool sendOnReply = false;
    std::int32_t sendCountdown = 0;
    std::int32_t replyCountdown = 0;
    std::int32_t echoCountdown = 0;
    bool replyReceived = false;
    float sendTime = 0.0F;
    std::int32_t echoLength = 0;
    float timeFactor = 1.5F;
    PacketTestResult current;
    // Settings kept between runs.
    std::int16_t topologySetting = 0;
    std::int16_t singleSizeIndex = 0;
    std::int16_t singleDelay = 0;
    std::int16_t sweepStartSize = 0;
    std::int16_t sweepStopSize = 0;
    std::int16_t sweepStartDelay = 0;
    std::int16_t sweepStopDelay = 0;
    std::int16_t ratioIndex = 0;
    std::string packetTestFile;
    // The running sweep.
    std::int32_t currentSizeIndex = 0;
    std::int32_t currentDelayIndex = 0;
    std::int32_t firstSizeIndex = 0;
    std::int32_t lastSizeIndex = 0;
    std::int32_t firstDelay = 0;
    std::int32_t lastDelay = 0;
    bool resultsValid = false;
    // The data length of the host packet last sent.
    std::int32_t hostDataLength = 0;

    // The stored cell at (delay, size index); std::nullopt outside the table.
    std::optional<PacketTestResult> Cell(std::int32_t delay, std::int32_t sizeIndex) const;
    const General::ByteBuffer& HostBuffer() const { return hostBuffer_; }
    bool Loaded() const { return loaded_; }
    // The random source of the packet data (tests seed it).
    std::mt19937& Random() { return random_; }

    QTimer timerTestTx;
    QTimer timerResponse;
    QTimer timerTestRx;
    QTimer timerLED;

private:
    bool IdleOrStopping() const;
    bool Sending() const;
    bool Stopping() const;
    bool UsesSecondary() const;
    // No other window holds a link the test runs over (the operator is told otherwise).
    bool LinksFree() const;
    void EndRun();
    void StoreStep();
    void SweepStep();
    void SweepSetup();
    bool ResumeSweep();
    void LockControls();
    void SubscribeSecondary();
    void ShowPercentages(const PacketTestResult& result);
    void ShowCounts(const PacketTestResult& result);
    std::int32_t BuildPacket();
    void CheckHostReply(const RxDataArray& rxData, std::int32_t rxLength);
    void ReceiveHostPacket(const RxDataArray& rxData, std::int32_t rxLength);
    void SendRemoteEcho();
    std::int32_t ClampListIndex(std::int32_t index) const;
    std::int32_t ItemDataAt(std::int32_t index) const;
    void Refresh() { host_.ShowControls(); }

    PacketTestHost& host_;
    bool loaded_ = false;
    bool listReady_ = false;
    bool listKeySingle_ = false;
    std::int64_t listKeyLargest_ = 0;
    std::uint32_t lastPrimaryRxBytes_ = 0;
    std::uint32_t lastSecondaryRxBytes_ = 0;
    General::ByteBuffer hostBuffer_;
    General::ByteBuffer echoBuffer_;
    std::vector<PacketTestResult> table_;
    std::mt19937 random_;
};
