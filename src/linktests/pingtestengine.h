// The ping test: ICMP echo requests (RFC 792) sent one block at a time through the ICMP
// socket of the Primary link, each answered by the matching echo reply. The engine keeps the
// blocks sent and answered, the shortest, longest and average reply time and the quality
// figure; a block not answered within the reply time-out is lost and the next one goes out.
//
// The window (formPingTest) owns the engine, shows its label texts and passes in the
// operator's choices; the engine is the link's ICMP subscriber.
#pragma once

#include "foundation/general.h"
#include "link/commsubscriber.h"

#include <QTimer>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

enum class PingTestState : std::int32_t { Idle = 0, Stopping = 1, Paused = 2, Running = 3 };

// The data pattern of a block (the item data of the data-type list).
enum class PingDataType : std::int32_t {
    BinaryPattern = 0,
    RandomBinary = 1,
    AsciiPattern = 2,
    AsciiNumberPattern = 3,
};

struct PingStatistics {
    std::string peerAddrText;
    std::int64_t peerAddr = 0; // 0 not taken yet, -1 none
    double blockDelaySeconds = 0;
    std::int64_t blocksSent = 0;
    std::int64_t blocksReceived = 0;
    double minTime = 2147483647.0;
    double maxTime = 0;
    double totalTime = 0;
    double avgTime = 0;
};

// The texts of the window's labels and its caption.
struct PingTestLabels {
    std::string minTime = "0";
    std::string maxTime = "0";
    std::string avgTime = "0";
    std::string blocksTxed = "0";
    std::string blocksRxed = "0";
    std::string pingQuality = "0.000 %";
    std::string numPackets = "1";
    std::string packetSize = "16";
    std::string blockSize = "16";
    std::string blockDelay = "0.000 S";
    std::string caption = "Ping";
};

// What the engine asks of its window.
class PingTestHost {
public:
    virtual ~PingTestHost() = default;
    virtual bool IsActive() = 0;
    // Labels or caption changed.
    virtual void ShowLabels() = 0;
    // Settings controls enabled (idle) or the Stop button (running).
    virtual void EnableSettings(bool idle) = 0;
    // The text of the address field.
    virtual std::string RemoteAddressField() = 0;
    // The value of "# of Blocks to Send".
    virtual double BlocksToSendField() = 0;
};

class PingTestEngine : public CommSubscriber {
public:
    static constexpr std::int32_t EchoIdentifier = 3502;
    static constexpr std::size_t PatternEntries = 16384;
    static constexpr std::size_t MessageBufferSize = 20481;
    static constexpr std::int64_t CounterLimit = 2147483647;
    static constexpr int PausedPollMs = 250;
    static constexpr int MinReplyTimeoutMs = 6000;
    // The default target (also the address field's design text).
    static constexpr const char* DefaultRemoteAddress = "192.168.1.100";
    static constexpr const char* ReportHeader =
        "        RemoteAddr  Bytes/Block  MinTime(mS)  MaxTime(mS)  AvgTime(mS)  BlocksTx'ed"
        "  BlocksRx'ed  PingQuality%      Time        Date";

    explicit PingTestEngine(PingTestHost& host);
    ~PingTestEngine() override;

    // The Internet checksum of the first byteCount bytes, as the window computes it.
    static std::uint16_t ComputeChecksum(const General::ByteBuffer& buffer, std::int32_t byteCount);

    // ---- Life of the window ------------------------------------------------------------------
    void Load();
    void Unload();
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName);
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName);

    // ---- Controls ----------------------------------------------------------------------------
    // comboArrayType click with the data type chosen and the packet bar's value.
    void comboArrayType_Click(PingDataType type, std::int32_t packetsValue);
    // scrollNumPackets change (only the label and packetsPerBlock are limited).
    void scrollNumPackets_Change(std::int32_t value);
    // scrollBlockDelay change: steps of 0.125 s.
    void scrollBlockDelay_Change(std::int32_t value);

    // ---- The test -----------------------------------------------------------------------------
    void StartTest();
    void StopTest(bool waitForReply);
    void FinishStop();
    void SendEchoBlock();
    void CheckEchoReply(const std::string& rxStr, const std::string& tmpPeerAddrStr);
    void RecordEchoReply(double rxTime);
    void MakePattern(PingDataType type);
    void ShowStatistics(bool yieldAfter);
    void ResetStatistics();
    void ShowLinkAddresses(const std::string& localAddress, const std::string& remoteAddress);
    void timerResponse_Timer();
    void timerTestTx_Timer();
    // Save: the report line (save dialog, overwrite or append).
    void buttonSave_Click(const std::string& remoteAddressText);
    // One data line of the report.
    std::string ReportRow(const std::string& remoteAddressText, const std::string& timeStamp) const;

    // ---- Link callbacks -------------------------------------------------------------------------
    void RxIcmpData(std::string& rxStr, std::string tmpPeerAddrStr, std::int16_t tmpPeerPort) override;
    void IcmpLastError(std::int16_t& errCode, std::string& errStr) override;
    // A run, from its start to its stop (paused included), is the job.
    std::string LinkJob() const override
    {
        return testState != PingTestState::Idle ? labels.caption : std::string();
    }

    // ---- State -----------------------------------------------------------------------------------
    PingTestState testState = PingTestState::Idle;
    bool startPending = false;
    std::int32_t sequenceNumber = 0;
    float sendTime = 0.0F;
    bool replyReceived = false;
    std::int32_t blockDelayMs = 0;
    std::int32_t replyTimeoutMs = MinReplyTimeoutMs;
    std::int32_t blockDelayTimerMs = 0;
    double blocksToSend = 0;
    PingDataType dataType = PingDataType::BinaryPattern;
    std::int16_t packetSize = 0;
    std::int16_t packetsPerBlock = 0;
    std::int16_t maxPacketsPerBlock = 0;
    std::int16_t asciiPatternLength = 0;
    std::int16_t numberPatternLength = 0;
    std::vector<std::uint8_t> patternData;
    std::string baseCaption = "Ping : ";
    PingStatistics pingStats;
    PingTestLabels labels;
    // Settings kept between runs.
    std::string remoteAddress = DefaultRemoteAddress;
    std::int16_t blockDelayValue = 0;
    std::int16_t dataTypeIndex = 0;
    std::int16_t numberOfPackets = 0;
    std::string pingTestFile;

    bool Loaded() const { return loaded_; }
    // The echo request last built (bytes 0 .. its length - 1).
    const General::ByteBuffer& Message() const { return message_; }
    std::mt19937& Random() { return random_; }

    QTimer timerResponse;
    QTimer timerTestTx;

private:
    void StartBlockDelayTimer();
    void Refresh() { host_.ShowLabels(); }

    PingTestHost& host_;
    bool loaded_ = false;
    General::ByteBuffer message_;
    std::mt19937 random_;
};
