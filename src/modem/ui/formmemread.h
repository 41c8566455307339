// The "Memory Read" window: reads one byte of the local modem's memory by address ("MEM "
// and four hex digits) and shows it in two hex digits. Stepping the address with the cursor
// and page keys reads the new address at once. One read at a time, no resend: one time-out
// ends the read. Opened from the Engineer menu.
#pragma once

#include "foundation/ui/textnum.h"
#include "foundation/ui/toolwindow.h"
#include "link/commsubscriber.h"
#include "link/swapports.h"
#include "modem/ui/commandretryrule.h"
#include "modem/ui/modemwindowkit.h"

#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QPushButton;
class QTimer;

class formMemRead final : public ToolWindow,
                          public CommSubscriber,
                          public ComGen::LinkCheckingWindow {
    Q_OBJECT

public:
    static constexpr std::int32_t StepIdle = 0;
    static constexpr std::int32_t StepAck = 1;   // waiting for the modem's acknowledgement
    static constexpr std::int32_t StepValue = 2; // waiting for the value

    static constexpr const char* SectionName = "Memory Read Window";
    static constexpr const char* FailedMessage = "Unable to Complete Reading of Memory!";

    formMemRead();
    ~formMemRead() override;

    TextNum* textAddress = nullptr;
    TextNum* textValue = nullptr;
    std::array<QLabel*, 2> labelMisc{};  // "A&ddress:", "D&ata:"
    std::array<QLabel*, 2> labelExtra{}; // "0x", "0x"
    std::array<QLabel*, 9> labelHelp{};  // the key legend
    QPushButton* buttonRead = nullptr;
    QPushButton* buttonClose = nullptr;
    QTimer* timerResponse =
        ModemWindowKit::MakeTimer(*this, "timerResponse", CommandRetryRule::StandardInterval);

    CommandRetryRule rule{*timerResponse};
    // A stepping key was pressed in the address field: its next change reads.
    bool readOnChange = false;
    // The address of the read outstanding (or of the last read): only a reply that echoes
    // it is taken, so a late reply to an earlier address is never taken for this one.
    std::int32_t requestedAddress = -1;
    // The address whose byte the Data field shows (-1: it shows none). Data never shows a
    // byte beside another address.
    std::int32_t shownAddress = -1;
    // A stepping key changed the address while a read was outstanding: the address then
    // shown is read as soon as that read ends.
    bool readPending = false;

    void Form_Load() override;
    void Form_Activate() override;
    bool Form_Unload() override;
    void Form_KeyDown(int& keyCode, int shift) override;

    void buttonRead_Click();
    void buttonClose_Click();
    void timerResponse_Timer();
    void textAddress_KeyDown(int& keyCode, int shift);
    void textAddress_Change();

    void RxQspData(std::int16_t rxQspIndex) override;
    // Every step, from the first command to the last reply, is the job.
    std::string LinkJob() const override { return rule.cmdStep != StepIdle ? CaptionText() : std::string(); }
    void RxSRecordData(std::int16_t rxSRecordIndex) override;
    void RxDecodedData(std::int16_t& rxOpCode, std::int16_t& rxLength,
                       RxDataArray& rxData) override;

    // Sends "MEM <address>" unless a read is outstanding; the Data field is emptied until the
    // value comes.
    void SendMemoryRead();

private:
    // The address field's value, or -1 when it holds none.
    std::int32_t AddressShown() const;
    // The read outstanding has ended (value or time-out): a step made meanwhile reads the
    // address now shown, unless that is the address just read.
    void ReadEnded();
};
