// The "List Request" window: sends "LIST" to the modem on the Primary link and shows its
// counters and settings. One global instance, a modeless child of the main window.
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

class formListRequest final : public ToolWindow,
                              public CommSubscriber,
                              public ComGen::LinkCheckingWindow {
    Q_OBJECT

public:
    static constexpr std::int32_t StepIdle = 0;
    static constexpr std::int32_t StepList = 1;

    static constexpr const char* SectionName = "List Info Window";

    formListRequest();
    ~formListRequest() override;

    QLabel* labelRead = nullptr;
    QPushButton* buttonOK = nullptr;
    QPushButton* buttonClose = nullptr;
    QTimer* timerResponse =
        ModemWindowKit::MakeTimer(*this, "timerResponse", CommandRetryRule::StandardInterval);

    CommandRetryRule rule{*timerResponse};
    // The counters read; nothing else reads them.
    UnitListParameters listParms;

    void Form_Load() override;
    void Form_Activate() override;
    bool Form_Unload() override;

    void buttonOK_Click();
    void buttonClose_Click();
    void timerResponse_Timer();

    void RxQspData(std::int16_t rxQspIndex) override;
    // The read, from its command to its last reply, is the job; a resend that waits for the
    // window to come forward is not.
    std::string LinkJob() const override { return rule.StepUnderWay() ? CaptionText() : std::string(); }
    void RxSRecordData(std::int16_t rxSRecordIndex) override;

    // Shows the counters in labelRead.
    void ShowListInfo();
    // The lines ShowListInfo shows, each ending CR LF.
    static std::string ListInfoText(const UnitListParameters& record);

    static std::string InstructionsText();
};
