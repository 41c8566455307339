// The array test: test data streamed out of one serial link without any answer expected.
// The data go out in arrays of equal packets cut from a pattern, each packet of the three
// pattern types starting with a running packet number (random data carry none). The next
// array is handed to the link when the previous one has been transmitted and, with a packet
// delay, when the delay timer has also ticked.
//
// The window (formTstArray) owns the engine, shows its label texts and passes in the
// operator's choices; the engine subscribes to transmit-complete notices and CTS time-outs on
// the selected link.
#pragma once

#include "foundation/general.h"
#include "link/commsubscriber.h"

#include <QTimer>

#include <cstdint>
#include <random>
#include <string>

class classComm;

enum class ArrayDataType : std::int32_t {
    AsciiPattern = 0,
    AsciiNumberPattern = 1,
    BinaryPattern = 2,
    RandomBinary = 3,
};

struct ArrayTestLabels {
    std::string packetsTxed = "0";
    std::string numPackets = "1";
    std::string packetSize = "16";
    std::string packetDelay = "0.00 S";
};

// What the engine asks of its window.
class ArrayTestHost {
public:
    virtual ~ArrayTestHost() = default;
    virtual bool IsActive() = 0;
    // "Pause" is checked.
    virtual bool PauseChecked() = 0;
    // "Dribble Bit Test" is checked (offered with the engineering flag only).
    virtual bool DribbleBitChecked() = 0;
    // Marks the array in the open serial terminal windows (Primary hex, Primary ASCII,
    // Secondary hex, Secondary ASCII).
    virtual void MarkDribbleBit(const std::string& text) = 0;
    virtual void ShowLabels() = 0;
    // Settings controls enabled (idle) or the Stop button (running).
    virtual void EnableSettings(bool idle) = 0;
};

class ArrayTestEngine : public CommSubscriber {
public:
    static constexpr std::size_t BufferSize = 4096;
    static constexpr std::int32_t CounterLimit = 2147483647;
    static constexpr int ActivePollMs = 250;
    static constexpr std::int32_t MaxPacketDelay = 120;

    explicit ArrayTestEngine(ArrayTestHost& host);
    ~ArrayTestEngine() override;

    // ---- Life of the window ----------------------------------------------------------------
    // Load: subscriptions on the link the settings choose, the buffer, the two line lengths.
    void Load();
    void Unload();
    void Form_Activate();
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName);
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName);

    // ---- Controls ----------------------------------------------------------------------------
    void comboArrayType_Click(ArrayDataType type, std::int32_t packetsValue);
    void scrollNumPackets_Change(std::int32_t value);
    void scrollPacketDelay_Change(std::int32_t value);
    void optionPrimaryCom_Click();
    void optionSecondaryCom_Click();
    // Start with the number of packets to send and the delay bar's value.
    void buttonStart_Click(double numberField, std::int32_t delayValue);
    void buttonStop_Click() { StopArrayTest(); }

    // ---- The test ----------------------------------------------------------------------------
    void SendNextArray();
    void StopArrayTest();
    void BuildArrayPattern(ArrayDataType type);
    void timerTx_Timer();
    void timerActive_Timer() { SendNextArray(); }

    // ---- Link callbacks -----------------------------------------------------------------------
    void TxComplete() override;
    void TxCtsTimeout() override { StopArrayTest(); }
    // A test from its start to its stop is the job.
    std::string LinkJob() const override { return running ? Caption : std::string(); }

    // The window's caption, and the name of the test as a job on the link.
    static constexpr const char* Caption = "Array Test";

    // ---- State ----------------------------------------------------------------------------------
    bool running = false;
    ArrayDataType arrayType = ArrayDataType::AsciiPattern;
    std::int32_t packetSize = 16;
    std::int32_t maxPacketsPerArray = 256;
    std::int32_t packetsPerArray = 1;
    std::int32_t packetsSent = 0;
    std::int32_t numberToSend = 0;
    std::int32_t delay = 0;
    bool arraySent = false;
    bool delayElapsed = false;
    bool useSecondary = false;
    std::int32_t asciiLineLength = 0;
    std::int32_t numberLineLength = 0;
    ArrayTestLabels labels;
    // Settings kept between runs.
    std::int16_t dataTypeIndex = 0;
    std::int32_t packetsSetting = 0;
    std::int16_t numberOfPackets = 0;
    std::int16_t packetDelay = 0;
    bool secondaryPort = false;

    bool Loaded() const { return loaded_; }
    const General::ByteBuffer& Buffer() const { return buffer_; }
    // The length of the array last handed to the link.
    std::int32_t ArrayLength() const { return arrayLength_; }
    std::mt19937& Random() { return random_; }

    QTimer timerTx;
    QTimer timerActive;

private:
    classComm& SelectedLink() const;
    void Refresh() { host_.ShowLabels(); }

    ArrayTestHost& host_;
    bool loaded_ = false;
    std::int32_t arrayLength_ = 0;
    General::ByteBuffer buffer_;
    std::mt19937 random_;
};
