// The "Version Request" window: reads the identity of the modem on the Primary link (the
// banner, then the board revision where the firmware has "GETRev") and shows it as five
// lines of text. One global instance (GlobalWindow<formVerReqst>()), a modeless child of
// the main window, opened with autoStart set so that it reads by itself.
#pragma once

#include "foundation/ui/toolwindow.h"
#include "link/commsubscriber.h"
#include "link/swapports.h"
#include "modem/records.h"
#include "modem/ui/commandretryrule.h"
#include "modem/ui/modemwindowkit.h"

#include <cstdint>
#include <string>

class QLabel;
class QPushButton;
class QTimer;

class formVerReqst final : public ToolWindow,
                           public CommSubscriber,
                           public ComGen::LinkCheckingWindow {
    Q_OBJECT

public:
    // Steps of the read.
    static constexpr std::int32_t StepIdle = 0;
    static constexpr std::int32_t StepBanner = 1;
    static constexpr std::int32_t StepBoardRev = 2;

    static constexpr const char* SectionName = "Version Window";

    formVerReqst();
    ~formVerReqst() override;

    // Controls.
    QLabel* labelRead = nullptr;
    QPushButton* buttonOK = nullptr;
    QPushButton* buttonClose = nullptr;
    QTimer* timerAutoStart = ModemWindowKit::MakeTimer(*this, "timerAutoStart", 100);
    QTimer* timerResponse =
        ModemWindowKit::MakeTimer(*this, "timerResponse", CommandRetryRule::StandardInterval);

    // Set by the main window before it shows the window: start reading by itself.
    bool autoStart = false;

    // The command convention's state (cmdStep, retryCount, replyText, dstID, saved rate).
    CommandRetryRule rule{*timerResponse};
    // What this window has read; nothing else reads it.
    ModemIdentity identity;
    // The link's DeviceChangeCount when the banner request of the present read went out.
    std::uint32_t readDeviceChanges = 0;
    // The link's ShortIdWrites then: another job that gives the unit a new short ID after
    // its banner was read leaves it answering under that number.
    std::uint32_t readShortIdWrites = 0;

    // Window events.
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_Unload() override;

    // Controls' events.
    void buttonOK_Click();
    void buttonClose_Click();
    void timerAutoStart_Timer();
    void timerResponse_Timer();

    // Link callbacks.
    void RxQspData(std::int16_t rxQspIndex) override;
    // Every step, from the first command to the last reply, is the job; a resend that waits
    // for the window to come forward is not.
    std::string LinkJob() const override { return rule.StepUnderWay() ? CaptionText() : std::string(); }
    void RxSRecordData(std::int16_t rxSRecordIndex) override;

    // The banner request to the window's unit.
    void SendBannerRequest();
    // Shows the identity in labelRead.
    void ShowVersion();
    // The five lines ShowVersion shows, separated by CR LF.
    static std::string VersionText(const ModemIdentity& identity);

    // The design-time caption of labelRead.
    static std::string InstructionsText();
};
