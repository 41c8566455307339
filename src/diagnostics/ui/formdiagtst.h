// "Online/Offline Diagnostics Test" (engineering): makes one of the two links, Primary or
// Secondary, answer like modems and emit online diagnostics reports. "Offline" only answers
// the modem commands reaching the link; "Online QSP" also sends binary reports in QSP frames
// of function "g"; "Online STR" sends text report lines instead. The values in the reports
// step through the operator's ranges. The answering itself, the simulated values and the
// packet step are Diagnostics::DiagSimResponder; this window owns the controls, the choice of
// link, the timers that pace the reports and the settings. One global instance:
// GlobalWindow<formDiagTst>(); its members keep their values between openings.
#pragma once

#include "diagnostics/simresponder.h"
#include "foundation/ui/toolwindow.h"
#include "link/commsubscriber.h"
#include "link/swapports.h"
#include "modem/ui/modemwindowkit.h"

#include <array>
#include <cstdint>
#include <string>

class classComm;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class TextNum;

class formDiagTst final : public ToolWindow,
                          public CommSubscriber,
                          public ComGen::LinkCheckingWindow,
                          public Diagnostics::DiagSimHost {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Test Diags Window";
    static constexpr const char* Caption = "Online/Offline Diagnostics Test";
    static constexpr int DelayEntries = 41;  // 0.000 .. 5.000 s in steps of 0.125 s
    static constexpr int ActiveInterval = 250; // ms

    formDiagTst();
    ~formDiagTst() override;

    // ---- Controls ---------------------------------------------------------------------
    QRadioButton* optionOnlineQsp = nullptr;
    QRadioButton* optionOnlineStr = nullptr;
    QRadioButton* optionOffline = nullptr;
    QRadioButton* optionPrimaryComm = nullptr;
    QRadioButton* optionSecondaryComm = nullptr;
    QCheckBox* checkPause = nullptr;
    QCheckBox* checkExt1OutputOn = nullptr;
    QCheckBox* checkExt2OutputOn = nullptr;
    QComboBox* comboPacketDelay = nullptr;
    QPushButton* buttonStart = nullptr;
    QPushButton* buttonStop = nullptr;
    QPushButton* buttonClear = nullptr;
    QPushButton* buttonClose = nullptr;
    QLabel* labelPacketsTxed = nullptr;
    TextNum* textMasterID = nullptr;
    TextNum* textNumOfPackets = nullptr;
    // Start and end fields of the ten ranges, in the responder's range order.
    std::array<TextNum*, 10> startFields{};
    std::array<TextNum*, 10> endFields{};
    QTimer* timerTestTx = ModemWindowKit::MakeTimer(*this, "timerTestTx", 125);
    QTimer* timerActive = ModemWindowKit::MakeTimer(*this, "timerActive", ActiveInterval);

    // ---- State ------------------------------------------------------------------------
    // The responder: simMode, masterId, the ranges, the counters, packetsToSend, simParms.
    Diagnostics::DiagSimResponder sim{*this};
    std::int16_t packetDelayIndex = 0;
    std::int16_t packetDelayMs = 0;
    bool useSecondaryPort = false;
    bool offlineTest = false;

    // ---- Settings ---------------------------------------------------------------------
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

    // ---- Window events ----------------------------------------------------------------
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_Unload() override;

    // ---- Controls' events -------------------------------------------------------------
    void buttonStart_Click();
    void buttonStop_Click();
    void buttonClear_Click();
    void buttonClose_Click();
    void optionPrimaryComm_Click();
    void optionSecondaryComm_Click();
    void timerTestTx_Timer();
    void timerActive_Timer();

    // ---- Link callbacks ---------------------------------------------------------------
    void RxQspData(std::int16_t rxQspIndex) override;
    void RxSRecordData(std::int16_t rxSRecordIndex) override;
    void TxComplete() override;
    // The simulation, from Start to Stop, answers and sends over the link it was started on:
    // it is the job.
    std::string LinkJob() const override
    {
        return sim.simMode != Diagnostics::SimStopped ? CaptionText() : std::string();
    }

    // ---- What the responder uses (Diagnostics::DiagSimHost) ---------------------------
    bool SecondaryLinkSelected() const override;
    std::string MessQsp(std::string_view srcStr, std::int64_t srcID, std::int16_t srcFunc,
                        std::int16_t srcPort) override;
    void SendString(std::string_view tmpStr, std::int32_t tmpTxMode) override;
    void SendCharacter(std::int16_t dataChar, std::int32_t tmpTxMode) override;
    int PauseValue() const override;
    Diagnostics::SimReportOption ReportOption() const override;
    bool IsActiveChild() const override;
    void SetExt1OutputOn(bool on) override;
    void SetExt2OutputOn(bool on) override;
    void ShowPacketsTxed(const std::string& text) override;
    void SetActiveTimerEnabled(bool enabled) override;
    void StopAction() override;

    // The link the simulator works on.
    classComm& SelectedLink() const;

private:
    void SubscribeTo(classComm& link);
    void SetSettingsEnabled(bool enabled);
    // The fields into the members (values that do not fit leave their member as it was).
    void TakeFields();
    void ShowFields();
};
