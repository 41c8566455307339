// The "Program Comment / ID" window: shows the serial number, short ID and comment of the
// modem on the cable and programs a new short ID or comment into it: the value, then the
// save into the modem's non-volatile memory, then a station reset so that it takes effect.
// One global instance, a modeless child of the main window (Edit menu).
//
// The modem's current parameters come from the main window's read-current-parameters service
// (mainwindowseam.h), which calls UpdateParms when it has filled TransferParms. Without a main
// window a read ends at once as one that found nothing.
#pragma once

#include "foundation/ui/textnum.h"
#include "foundation/ui/toolwindow.h"
#include "link/commsubscriber.h"
#include "link/swapports.h"
#include "modem/ui/commandretryrule.h"
#include "modem/ui/modemwindowkit.h"
#include "modem/ui/stationreset.h"
#include "params/modemparmimage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class formProgCommentID final : public ToolWindow,
                                public CommSubscriber,
                                public ComGen::LinkCheckingWindow {
    Q_OBJECT

public:
    // Steps.
    static constexpr std::int32_t StepIdle = 0;
    static constexpr std::int32_t StepReading = 1;      // parameters being read
    static constexpr std::int32_t StepParmsShown = 2;   // parameters received and shown
    static constexpr std::int32_t StepShortIdSent = 3;  // short ID sent, waiting for ":Ok"
    static constexpr std::int32_t StepShortIdSave = 4;  // "DEV00NOVSAVE" sent
    static constexpr std::int32_t StepCommentSent = 5;  // comment sent, waiting for ":Ok"
    static constexpr std::int32_t StepCommentSave = 6;  // "DEV00SAVE" sent
    static constexpr std::int32_t StepModemAbsent = 7;  // DSR dropped
    static constexpr std::int32_t StepModemBack = 8;    // DSR raised, waiting before re-read
    static constexpr std::int32_t StepResetSent = 9;
    static constexpr std::int32_t StepWaitingRestart = 10;
    static constexpr std::int32_t StepWaitingEnq = 11;

    // Response periods after DSR returns before the parameters are read again, minus one.
    static constexpr std::int16_t ModemBackWait = 5;

    static constexpr const char* SectionName = "Comment ID Window";

    formProgCommentID();
    ~formProgCommentID() override;

    // Controls.
    QLabel* labelProgress = nullptr;
    std::array<QLabel*, 3> labelGeneral{}; // "Serial No:", "Commen&t:", "Short I&D:"
    QLineEdit* textSerNum = nullptr;
    QLineEdit* textComment = nullptr;
    TextNum* textShortID = nullptr;
    QPushButton* buttonProgShortId = nullptr;
    QPushButton* buttonProgCommentStr = nullptr;
    QPushButton* buttonClose = nullptr;
    QTimer* timerResponse =
        ModemWindowKit::MakeTimer(*this, "timerResponse", CommandRetryRule::StandardInterval);

    // State.
    CommandRetryRule rule{*timerResponse};
    StationResetSequence reset{rule, {StepResetSent, StepWaitingRestart, StepWaitingEnq}};
    bool parmsAreCurrent = false;
    bool shortIdPending = false;
    bool commentPending = false;
    std::string idleCaption;
    // The Primary link's port number at the last activation (kept for the whole run).
    std::int16_t lastPortNumber = 0;
    // The window's own copy of the modem's parameter set.
    ModemParmImage windowParms;

    // Window events.
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_Unload() override;
    void Form_KeyDown(int& keyCode, int shift) override;

    // Controls' events.
    void buttonProgShortId_Click();
    void buttonProgCommentStr_Click();
    void buttonClose_Click();
    void timerResponse_Timer();
    void textShortID_DragDrop(QWidget* source);

    // Link callbacks.
    void RxQspData(std::int16_t rxQspIndex) override;
    // Programming the short ID or the comment, with their saves, and the reset after them.
    // The parameter read is the read service's job; shown parameters and a modem away are
    // no job (an activation after a port change reads the modem again).
    std::string LinkJob() const override;
    // The same steps write to the unit: the program's quit waits for their end.
    std::string UnitWriteJob() const override { return loaded ? LinkJob() : std::string(); }
    void RxDsrChange(bool& dsrFlag) override;
    // The unit on the cable may be another one: its values are forgotten as on a DSR drop,
    // and the unit there is waited for and read as after a returning DSR.
    void LinkDeviceChanged(bool present) override;
    void RxSRecordData(std::int16_t rxSRecordIndex) override;

    // The read-current-parameters service's call back.
    void UpdateParms(bool parmsWereFound, bool typeMismatch);
    // The user's parameter set changed (a data file was opened): show it.
    void UpdateChanges();

    static std::string DesignCaption();
    // Said when a program button is pressed before the window's read has shown the unit: what
    // the fields hold is not checked against a unit not read yet, and nothing is sent.
    static constexpr const char* BeingReadMessage =
        "The Modem is being read. Press the Program button again once its Serial Number is shown: "
        "the Comment and Short ID typed are kept.";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadCurrentParms();
    void ReturnToIdle();
    // Shows windowParms. A field whose text the operator typed (it differs from what the
    // window last put there) keeps it: the unit's value goes under it, never over it.
    void DisplayParms();
    // The fields hold the unit's values now (shown, or cleared with the unit forgotten).
    void NoteFieldsShown();
    // The job just ended programmed what its field holds: that text is the unit's now.
    void NoteProgrammed();
    // Forgets the unit's values (the window's copy and the fields showing them) and the jobs
    // waiting to program them.
    void ForgetUnit();
    bool ReadEntries();
    void ProgramShortId();
    void ProgramComment();
    void SendShortId();
    void SendComment();
    // The first send of a job's step: the unit's reply is awaited from it, and the window
    // shows `progress`.
    void BeginJobStep(std::int32_t step, const std::function<void()>& send, const std::string& progress);
    // The step is one of the job that writes to the unit (programming, saving, the reset).
    bool WritingStep() const;
    void ResetStation();
    void SetProgress(const std::string& text);
    // A step that left the job (its end, a line event, a read, the unload): a quit that waits
    // for the job goes on when no job is under way now.
    void TellJobEnded() const;
    // A program button pressed before the window's read has shown the unit on the cable (the
    // read under way or awaited, or no unit there): the operator is told so, nothing is sent.
    bool RefusedBeforeRead() const;

    // The texts the window last put into the comment and short ID fields from a unit's set;
    // a field that holds anything else holds the operator's typing.
    QString shownComment_;
    std::string shownShortId_;
    // The job under way programs the comment (else the short ID).
    bool commentJob_ = false;
};
