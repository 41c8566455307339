// "Micro SCADA": tests the two external I/O lines of the modem on the cable or of a remote
// station chosen by its short ID. For the chosen unit it reads the "DIAG" status line and
// shows each line: an input as its voltage, an output as "ON (Grounded)" / "OFF (Open)" with
// a check box that switches it ("EXT1S" / "EXT1C", "EXT2S" / "EXT2C"). Which lines are
// outputs comes from the unit's Device 0 parameter 219, read with "DEV00NOVPARD" before the
// first command to a unit. The window reads the local unit's parameters when it opens.
//
// One global instance, a modeless child of the main window ("Micro &SCADA Test").
#pragma once

#include "diagnostics/diagrecords.h"
#include "foundation/ui/toolwindow.h"
#include "link/commsubscriber.h"
#include "link/swapports.h"
#include "modem/records.h"
#include "modem/ui/commandretryrule.h"
#include "modem/ui/modemwindowkit.h"
#include "paramui/parmservices.h"
#include "params/modemparmimage.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TextNum;

enum MicroScadaState : std::int32_t {
    ScadaIdle = 0,
    ScadaReadingParms = 1,   // the read-current-parameters service reads the local unit
    ScadaParmsRead = 2,      // the local parameters were taken; the activation follows
    ScadaDev0List = 3,       // "DEV00NOVPARD": the device 0 list
    ScadaDiagAck = 4,        // "DIAG": its acknowledgement
    ScadaDiagReply = 5,      // the status line
    ScadaExt1Ack = 6,        // line 1 command: its acknowledgement
    ScadaExt1Reply = 7,      // line 1 reply
    ScadaExt2Ack = 8,        // line 2 command: its acknowledgement
    ScadaExt2Reply = 9,      // line 2 reply
    ScadaDsrLow = 10,        // the DSR line dropped
    ScadaDsrHigh = 11,       // the DSR line returned; active ticks are counted
};

class formMicroScada final : public ToolWindow,
                             public CommSubscriber,
                             public ComGen::LinkCheckingWindow,
                             public ParmsSubscriber {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Micro Scada Window";
    static constexpr std::int16_t DsrReturnTicks = 5;

    // One unit of the test: its status and whether a status line was read for it since
    // the last request.
    struct UnitEntry {
        RemoteStatus status;
        bool statusRead = false;
    };

    formMicroScada();
    ~formMicroScada() override;

    // Controls.
    QGroupBox* frameRadioModemSource = nullptr;
    QRadioButton* optionLocal = nullptr;
    TextNum* textLocalId = nullptr;
    QRadioButton* optionRemote = nullptr;
    QComboBox* comboRemoteIDs = nullptr;
    QGroupBox* frameDiags = nullptr;
    std::array<QLabel*, 3> labelDiagnostics{};
    QLabel* labelUnitId = nullptr;
    QLabel* labelExt1 = nullptr;
    QLabel* labelExt2 = nullptr;
    QCheckBox* checkExt1OutputOn = nullptr;
    QCheckBox* checkExt2OutputOn = nullptr;
    QPushButton* buttonDiagsRead = nullptr;
    QPushButton* buttonClose = nullptr;
    QTimer* timerResponse =
        ModemWindowKit::MakeTimer(*this, "timerResponse", CommandRetryRule::StandardInterval);

    // Fields.
    CommandRetryRule rule{*timerResponse};
    UnitAddress linkDstId = 0;
    std::int32_t& testState = rule.cmdStep;
    std::int16_t& retryCount = rule.retryCount;
    bool parmsRead = false;
    bool listReady = false;
    bool displayReady = false;
    bool pendingDiags = false;
    bool pendingExt1 = false;
    bool pendingExt2 = false;
    std::string replyText;
    ParmList dev0Parms;
    std::vector<UnitEntry> unitStatus;
    std::int16_t unitIndex = 0;
    std::int32_t dstUnitId = 0;
    ModemParmImage modemParms;
    // Kept from one opening to the next.
    std::int16_t lastLocalId = 0;
    std::int16_t lastPortNumber = 0;

    // Window events.
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_Unload() override;

    // Control events.
    void optionLocal_Click();
    void optionRemote_Click();
    void comboRemoteIDs_Click();
    void buttonDiagsRead_Click();
    void checkExt1OutputOn_Click();
    void checkExt2OutputOn_Click();
    void buttonClose_Click();
    void timerResponse_Timer();

    // Link and parameter-service callbacks.
    void RxQspData(std::int16_t rxQspIndex) override;
    // A command outstanding is the job: the window asks one thing at a time and re-checks
    // its link when it is activated.
    std::string LinkJob() const override { return rule.CommandOutstanding() ? CaptionText() : std::string(); }
    void RxDsrChange(bool& dsrFlag) override;
    // The unit on the cable may be another one: what the window holds of the units is
    // forgotten as on a DSR drop, and the unit there is waited for as for a returning DSR.
    void LinkDeviceChanged(bool present) override;
    void RxSRecordData(std::int16_t rxSRecordIndex) override;
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override;
    bool SubscriberLoaded() const override { return loaded; }
    void SubscriberTakeFocus() override { SetFocusToWindow(); }

    // Requests.
    void RequestDiagnostics(bool clearDisplay);
    void SendExt1Output();
    void SendExt2Output();

private:
    void ReadModemParms(UnitAddress dstId);
    void RunPendingCommand();
    void FillRemoteIdList();
    void SendParmRead();
    // Every command goes out through the step rule, so that a reply counts only from the
    // unit addressed and a resend owes nothing to the send before it; the reply text starts
    // empty at each send.
    void SendToUnit(const std::string& text, std::int16_t function);
    // Set while a time-out sends its command again.
    bool resending = false;
    // The unitStatus index of the unit chosen in the window (0 the local unit).
    std::int16_t SelectedIndex() const;
    void SendExtOutput(int line);
    void ShowSelectedUnit();
    void ShowUnitStatus(const UnitEntry& entry);
    void ClearStatusDisplay();
    // Forgets what was read of the units (the local parameters, each unit's I/O set-up and
    // line states) and the requests waiting to be sent: the unit on the cable may be
    // another one.
    void ForgetUnits();
    // Takes the chosen unit (unitIndex, dstUnitId, the function); false when a remote unit is
    // chosen but the list has none selected.
    bool TakeChosenUnit(std::int16_t& function);
    UnitEntry& Entry(std::int16_t index);
    UnitAddress SendAddress() const;
    void SetBusy(bool busy);
    void OutputReplyDone(int line);
};
