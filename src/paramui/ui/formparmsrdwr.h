// The parameter job dialog: runs one job (ParmJobMode, set in parmMode before the window is
// shown) against the modem on the cable or behind the Primary link's socket: a station
// reset, the factory-defaults command, a read of the modem's whole parameter set into the
// program, or a copy or program job that reads the modem first and then writes only what
// differs, saves it in the modem and resets it.
//
// States: 0 idle; 3..11 the read (ParmReadSteps); 12..26 the write; 27 factory defaults;
// 28..30 the station reset. One global instance: GlobalWindow<formParmsRdWr>().
#pragma once

#include "foundation/ui/toolwindow.h"
#include "link/commsubscriber.h"
#include "link/heldunit.h"
#include "link/swapports.h"
#include "modem/records.h"
#include "modem/ui/commandretryrule.h"
#include "modem/ui/modemwindowkit.h"
#include "modem/ui/stationreset.h"
#include "paramui/parmjobs.h"
#include "paramui/parmservices.h"
#include "paramui/ui/parmreadsteps.h"
#include "params/modemparmimage.h"

#include <QPointer>

#include <cstdint>
#include <optional>
#include <string>

class Panel3D;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class TextNum;

class formParmsRdWr final : public ToolWindow,
                            public CommSubscriber,
                            public ComGen::LinkCheckingWindow,
                            private ParmReadSteps::Host {
    Q_OBJECT

public:
    // Steps of the write, factory-defaults and reset phases.
    enum State : std::int32_t {
        StateIdle = 0,
        StateFirstRead = 3,     // 3..11: the read
        StateComment = 12,
        StateCommentSave = 13,
        StateCwid = 14,
        StateDev0 = 15,
        StateDev1 = 17,
        StateDev2 = 19,
        StateTune = 21,
        StateFreq = 22,
        StateDeckSave = 23,
        StateTable = 24,
        StateTableSave = 25,
        StateNovSave = 26,
        StateFactoryDefaults = 27,
        StateResetSent = 28,
        StateWaitRestart = 29,
        StateWaitEnq = 30,
    };

    static constexpr const char* SectionName = "Parms Read/Write Window";
    static constexpr const char* IdleCaption = "Connect Serial Cable to Setup Port and Supply Power";

    formParmsRdWr();
    ~formParmsRdWr() override;

    // Controls.
    Panel3D* panelPercent = nullptr;
    QLabel* labelRdWr = nullptr;
    QGroupBox* frameUnitType = nullptr;
    QRadioButton* optionMaster = nullptr;
    QRadioButton* optionRemote = nullptr;
    QLabel* labelShortID = nullptr;
    TextNum* textShortID = nullptr;
    QLabel* labelComment = nullptr;
    QLineEdit* textComment = nullptr;
    QPushButton* buttonOK = nullptr;
    QPushButton* buttonCancel = nullptr;
    QTimer* timerAutoStart = ModemWindowKit::MakeTimer(*this, "timerAutoStart", 100);
    QTimer* timerResponse =
        ModemWindowKit::MakeTimer(*this, "timerResponse", CommandRetryRule::StandardInterval);

    // Public variables, set by the opening window before it shows the dialog.
    bool autoStart = false;
    bool autoReset = false;
    bool promptProgChans = false;
    bool check4ParmChanges = false;
    ParmJobMode parmMode = ParmJob::None;
    UnitAddress dstID = 0;
    std::int32_t zovaShortID = 0;
    // The window whose job this run is (the window that asked for it), null for none (the main
    // window's menus). Set with the public variables before the window is shown; a window that
    // holds the link for itself alone admits this service for its own job only.
    QPointer<ToolWindow> servedWindow;
    // The name of the job for the other windows' words while it writes to the unit (the
    // requester's own, for a save it runs here); empty: the dialog's caption.
    std::string jobName;
    // For a job that writes a unit's own values back to it: the unit they were read from
    // (link/expectedunit.h; by default any unit). The job writes only into that unit: another
    // serial number is refused, and a unit the serial numbers cannot tell from it is written
    // only when the operator says it is the same (one question at the banner, default No).
    // Cleared at unload.
    ExpectedUnit expectedUnit;

    // The command convention (cmdStep is the job's state) and the read.
    CommandRetryRule rule{*timerResponse};
    ParmReadSteps read{rule, *this, StateFirstRead};
    StationResetSequence reset{rule,
                               {StateResetSent, StateWaitRestart, StateWaitEnq},
                               StationResetSequence::ZovaOkSource::GatheredText};

    // The job's record (read.parms holds it while the read runs, jobParms afterwards).
    ModemParmImage& jobParms = read.parms;
    bool parmsWereFound = false;
    bool typeMismatch = false;
    bool programCompleted = false;
    // The unit acknowledged the job's last save of the values it wrote (its reset may still be
    // missing); cleared at load.
    bool valuesSaved = false;
    // A save command of the job went to the unit: the values written before it may be saved
    // there, whether or not its acknowledgement came; cleared at load.
    bool saveSent = false;

    // What the write sends.
    bool cwidChanged = false;
    bool radioChanged = false;
    bool commentChanged = false;
    ParmList& dev0List = read.dev0List;
    ParmList& dev1List = read.dev1List;
    ParmList& dev2List = read.dev2List;
    std::int16_t dev0Last = 0;
    std::int16_t dev1Last = 0;
    std::int16_t dev2Last = 0;
    std::int16_t lastFreqBlock = 0;
    // The deck table a table job writes (read.tableNeeded says whether it does).
    DeckTable writeTable{};
    std::int16_t itemIndex = 0;
    std::int32_t stepsPlanned = 0;
    std::int32_t stepsDone = 0;
    // The CWID as it went out (interval, text as sent): the echo must carry it.
    CwidParameters cwidSent;
    // A reply came for the write step under way (since its first send).
    bool stepAnswered = false;
    // The values the unit answered but did not take in the last write of the restore after
    // firmware programming, one line each ("CWID = 30,\"LAB3\"", "DEV0:022 = 007"); empty
    // when it took every value.
    std::string refusedReport;
    // The operator ended the job with Cancel (its callers tell a cancelled job from a unit
    // that did not answer); cleared at load.
    bool cancelled = false;
    // The job found another unit than expectedUnit names (another serial number) and wrote
    // nothing (the operator was told); cleared at load.
    bool foundOtherUnit = false;
    // The job found a unit it cannot tell from the one expectedUnit names, asked the operator
    // whether it is the same one, and the operator said No: nothing was written, and the
    // window that asked for the job keeps its window and its values; cleared at load.
    bool declined = false;
    // The job was refused before its first write: another window's job that writes to the
    // unit had it (UnitWriter; the operator was told); cleared at load.
    bool refused = false;
    // The job stopped because its unit went away (DSR fell, the device was lost, another port
    // opened) before it had ended; cleared at load.
    bool unitLost = false;

    std::int32_t state() const { return rule.cmdStep; }
    std::string idleCaption;

    // Subscribers.
    bool RegisterForParms(ParmsSubscriber* Frm);
    bool DeRegisterForParms(ParmsSubscriber* Frm);
    bool RegisterForProgComplete(ProgCompleteSubscriber* Frm);
    bool DeRegisterForProgComplete(ProgCompleteSubscriber* Frm);
    bool IsRegistered(const ProgCompleteSubscriber* Frm) const { return progCompleteSubscribers.Holds(Frm); }

    // The dialog keeps no settings: both do nothing.
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

    // The caption the window shows now.
    std::string Caption() const;

    // Window events.
    void Form_Load() override;
    void Form_Activate() override;
    // The close box while the production tune settings job (F10) writes: refused, the job's
    // end closes the dialog (CloseWaitsForWrite). At any other time it ends the job as Cancel.
    bool Form_QueryUnload(UnloadMode unloadMode) override;
    bool Form_Unload() override;

    // Controls' events.
    void buttonOK_Click();
    void buttonCancel_Click();
    void timerAutoStart_Timer();
    void timerResponse_Timer();
    void textComment_GotFocus();
    void textShortID_DragDrop(QWidget* source);

    // Link callbacks.
    void RxQspData(std::int16_t rxQspIndex) override;
    void RxSRecordData(std::int16_t rxSRecordIndex) override;
    // The unit on the cable went away (DSR fell, the device was lost, another port opened):
    // a job that reads or writes stops at once (the restart it asked for excepted), and a
    // read keeps nothing of what it read.
    void RxDsrChange(bool& dsrFlag) override;
    void LinkDeviceChanged(bool present) override;
    // Every step from the read's first command to the reset's last reply is the job.
    std::string LinkJob() const override { return state() != StateIdle ? Caption() : std::string(); }
    // A job that writes to the unit (a write with its read first, the factory defaults, a
    // station reset), from its start to its end, the questions between its steps included:
    // the program's quit waits for it (KeyedUnitsAtQuit::WaitForLineJob).
    // It is named by jobName where its requester gave one (a window whose save it is), by the
    // dialog's caption otherwise.
    std::string UnitWriteJob() const override
    {
        return loaded && writeJobOpen_ ? (jobName.empty() ? Caption() : jobName) : std::string();
    }
    // The job of `mode` writes to the unit (a station reset and the factory defaults count).
    static bool WritesUnit(ParmJobMode mode);

    // The user's set no longer holds what the last Read put into it (a data file was loaded
    // over it): a later Program writes it whole, as a set from a file.
    void ForgetUserSetReading() { userSetReading_.reset(); }

    // Steps of a job (private in spirit; tests drive them through the handlers).
    void ValidateBeforeProgram();
    void StartRead();
    void EndOfRead();
    void FinishRead();
    void ProgramUnit();
    void SendFactoryDefaults();
    void AskForReset(bool skip);
    void ResetUnit();
    void CloseJob();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ParmReadSteps::Host
    void ReadProgress(int percent) override;
    void ReadModelRefused() override;
    void ReadNotAnswered() override;
    void ReadComplete() override;
    bool ReadHostIsActiveChild() const override;
    bool ReadBannerTaken() override;

    bool TimersMayAct() const;
    // The production tune settings job is writing, saving or resetting the unit: a close
    // waits for the job's end, which closes the dialog, so that the unit is never left with
    // part of its new settings unsaved.
    bool CloseWaitsForWrite() const;
    // The operator ended the job (Cancel, Escape or the close box): nothing more is sent.
    void StopForCancel();
    void SetProgress(int percent);
    void CountStep();
    void InvalidMode();
    void SetActivity(const std::string& text);
    // The merges of the job into jobParms; false when the job ends here.
    bool MergeForJob(const ModemParmImage& unitParms);
    // Takes the short ID of jobs 11..13 into jobParms; false when it is refused.
    bool TakeShortId();
    // Sends the command of a write state (first send or resend).
    void TransmitWrite(std::int32_t writeState);
    void SendWrite(std::int32_t writeState);
    // The Device 0 step under way sends the unit its new short ID: the link notes it, so that
    // requests of other windows follow the unit to its new number.
    void NoteShortIdIfSent();
    // "Next section from X on".
    void NextSection(std::int32_t from);
    void WriteStepDone();
    // Skips a value step the unit refused (restore job only); false when the step is no value.
    bool SkipRefusedStep(std::int32_t state);
    void EndOfReset();
    void ResetTimeout();

    // The unit a job talks to, as the link's counts of unit changes and DSR falls stood when
    // the job started talking to it (none for the reset alone).
    struct UnitMark {
        std::uint32_t unitChanges = 0;
        std::uint32_t dsrDrops = 0;
    };
    std::optional<UnitMark> jobUnit;
    void NoteJobUnit();
    // Whether the unit may have changed since the job started (a DSR fall counts only while
    // the job is not waiting for the restart of the reset it asked for).
    bool UnitWentAway(bool dsrCounts) const;
    // Stops a job whose unit went away before its reset; true when it did.
    bool StopIfUnitWentAway();
    // Ends the job with nothing more sent to the unit, telling the operator why.
    void StopForLostUnit(const std::string& text);
    // The reset the job asked for, unless the unit went away meanwhile.
    void ResetUnitIfStillThere();

    // What the last Read (or Read All) put into the user's set: the unit's values as read and
    // the link's count of writes to a unit as the read started (UnitWriter::WritesBeforeRead),
    // with the unit they came from. While the unit on the cable is that unit and has been
    // written since, Program writes over what it holds now only what the operator changed in
    // the set (DidararIVSpecial::OperatorChangesOver): what another window wrote meanwhile is
    // never put back to its value at the read.
    struct UserSetReading {
        ModemParmImage asRead;
        std::uint32_t writesAtRead = 0;
    };
    std::optional<UserSetReading> userSetReading_;
    // UnitWriter::WritesBeforeRead as the job's read started.
    std::uint32_t writesBeforeRead_ = 0;
    HeldUnit userSetUnit_;
    // For the Program job under way: the reading its write goes over (see above), else none.
    std::optional<ModemParmImage> programOverReading_;
    // The reading applies to the Program job whose read found `unitParms`.
    bool ProgramsOverReading(const ModemParmImage& unitParms) const;

    // A job that writes to the unit has started and not ended yet (UnitWriteJob).
    bool writeJobOpen_ = false;
    // The job has ended (CloseJob, the unload): a quit that waited for it goes on.
    void EndWriteJob();

    ParmSubscriberList<ParmsSubscriber> parmsSubscribers;
    ParmSubscriberList<ProgCompleteSubscriber> progCompleteSubscribers;
};
