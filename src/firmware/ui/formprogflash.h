// "Program Flash": the window that runs one programming job against the modem on the Primary
// link's serial port, through the modem's serial bootloader: boot code and firmware, firmware
// alone (optionally followed by the channel table), the channel table alone, an erase of the
// parameter area, or a read of the bootloader's version.
//
// Around every flashing job the modem's parameters are kept: they are read first, a
// factory-defaults job runs before the first bootloader stage, and afterwards the parameters
// are programmed back and read again to verify them (the main window's parameter services,
// mainwindowseam.h, do the reading and programming; without a main window, the program's own
// parameter windows do).
//
// The job is a state machine (FlashJobState) driven by the OK and Cancel buttons, the link's
// raw-data, DSR and QSP callbacks, the parameter services' call-backs, the window's
// activation and its response timer, whose ticks act while the window is the main window's
// active child, and whichever window is in front while the job holds the line. One global
// instance: ProgFlashWindow() (progflashcommands.h).
#pragma once

#include "firmware/bootloader.h"
#include "firmware/bootversion.h"
#include "firmware/flashtypes.h"
#include "firmware/images.h"
#include "firmware/sectors.h"
#include "foundation/ui/toolwindow.h"
#include "link/commsubscriber.h"
#include "link/expectedunit.h"
#include "link/swapports.h"
#include "paramui/parmservices.h"
#include "params/modemparmimage.h"
#include "platform/busypointer.h"
#include "platform/dialogs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class Panel3D;
class QLabel;
class QPushButton;
class QTimer;

// The window's private variables. A load starts from a fresh record: every value zero,
// False or empty (so nothing carries over from an earlier job in an earlier load).
struct ProgFlashJobVars {
    FlashJobState jobState = FlashJobState::Idle;
    FlashStage flashStage = FlashStage::None;
    std::string savedProgramCaption;
    std::string savedBootInfoCaption;
    std::int32_t responseInterval = 0;  // timerResponse's interval at load (ms)
    std::int16_t retryCount = 0;         // resends or ticks counted in the current state
    std::int16_t failureCount = 0;       // failures reported since load
    std::int16_t stagesStarted = 0;      // stages started in the current job
    std::int32_t modemModel = 0;         // ModelCode of the parameters kept
    std::int32_t fileModel = 0;          // ModelCode the job needs
    bool tableOnly = false;              // channel-table-only job
    bool doFactoryDefaults = false;
    bool restoreParms = false;
    bool restoreAfterDefaults = false;   // the factory-defaults job under way leads to the restore
    bool parmsVerified = false;
    std::int16_t verifyAttempts = 0;     // verify reads that found differences
    std::int16_t missedVerifyReads = 0;  // verify reads in a row that found no parameters
    bool flashingDone = false;           // the channel-table stage has run: no flashing follows
    // The last flashing stage's end statistics matched the images (or held nothing to judge):
    // the flash holds the new images.
    bool flashProgrammed = false;
    // A boot-code stage's end statistics matched its image: the flash holds the new boot code.
    bool bootCodeProgrammed = false;
    // The banks the operator let run although the end statistics reported another CRC than
    // the image's ("Bank 1: CRC = ..., expected ..."); empty when every bank matched.
    std::string flashMismatch;
    // The last factory-defaults job went unanswered: what the modem holds is not known (kept
    // across retries, cleared when a factory-defaults job is answered).
    bool defaultsUnanswered = false;
    bool firstStageChecked = false;      // the first stage's checks passed before the factory defaults
    std::string unrestoredReport;        // device parameters the modem no longer holds after the restore
    std::string writtenReport;           // values the restore wrote other than kept (before / written)
    std::string restoreRefused;          // values the modem refused in the last restore
    std::string refusedVerified;         // refused values that read back as kept all the same
    // From the first factory-defaults job on, until the kept set is verified back in the modem
    // (or the operator was offered to restore and save it), the modem's parameters may be lost.
    bool parmsAtRisk = false;
    bool restoreFailed = false;          // a restore found no modem: it is not offered again
    bool flashAbandoned = false;         // the flashing was given up; the restore runs on its own
    // From the first sector frame of a stage until its end statistics show every bank of the
    // image in flash: the modem would not run an application from it.
    bool flashIncomplete = false;
    bool closePending = false;           // closed during a parameter job: its end runs the close
    bool closeAsked = false;             // the operator closed the window: the job ends now
    bool eraseSent = false;              // "EnVR" has gone out: the erase runs to its end
    bool closeAfterRestart = false;      // closed before "EnVR": the restart frame ends the close
    // Closed while the modem restarted after a stage whose load ended complete: the flash holds
    // that stage's images once the restart has come.
    bool stageLoadedAtClose = false;
    std::int16_t framesSent = 0;         // copies sent of the outstanding sector's frame
    std::int16_t lateAcks = 0;           // acknowledgements still due to earlier copies
    ModemParmImage savedParms;           // the set to program back after flashing
    // savedParms was read from the unit on the cable (not the program's own set), and the
    // Primary link's counts of line events since which that unit is known to be there: taken
    // when the read started and again at the end of each of the job's own power cycles (the
    // load's restart, the resets of its own parameter jobs), whose events are the job's own.
    // The restore expects that unit (link/expectedunit.h).
    bool savedFromUnit = false;
    LinkEventCounts unitCounts;
    BootloaderStatistics statistics;
    BootloaderVersion modemBootVersion;  // the attached bootloader's version (from its banner)
    FlashImages images;                  // the images and the boot file's version
    ProgFlash::SectorTable sectorTable;
    std::int32_t currentSector = 0;      // sector whose write is outstanding (-1 none)
    std::int32_t lastSector = 0;         // last sector of the stage's range
    std::int32_t sectorsWritten = 0;
    std::int32_t sectorsToWrite = 0;
    std::int32_t helpContextId = 0;
};

class formProgFlash final : public ToolWindow,
                            public CommSubscriber,
                            public ComGen::LinkCheckingWindow,
                            public ParmsSubscriber,
                            public ProgCompleteSubscriber {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Program Code Window";
    static constexpr const char* ProgramCaptionAtLoad =
        "Make sure Serial Cable is Connected to SETUP Port of Modem and Power is Available...";
    static constexpr const char* BootInfoCaptionAtLoad =
        "Disconnect Any Cable From the Modem's COM Port and Disconnect the Antenna!!!";
    // The parameter reader's modes and the parameter job dialog's jobs used here.
    static constexpr std::int32_t ReadModeParms = 1;
    static constexpr std::int32_t ReadModeParmsAndTable = 2;
    static constexpr std::int32_t JobFactoryDefaults = 2;
    static constexpr std::int32_t JobRestoreParms = 8;
    // Help topics of the boot-version and boot-upgrade jobs (the others have none).
    static constexpr std::int32_t HelpBootVersion = 401;
    static constexpr std::int32_t HelpBootUpgrade = 402;
    // Ticks waited after the run command (14 ticks: 21 s at 1500 ms).
    static constexpr std::int16_t RestartTickLimit = 13;
    // Verify reads in a row that may find no parameters before the job gives up.
    static constexpr std::int16_t MaxMissedVerifyReads = 5;

    formProgFlash();
    ~formProgFlash() override;

    // Controls.
    QLabel* labelProgram = nullptr;
    QLabel* labelBootInfo = nullptr;
    Panel3D* panelPercent = nullptr;
    QPushButton* buttonOK = nullptr;
    QPushButton* buttonCancel = nullptr;
    QTimer* timerAutoStart = nullptr;
    QTimer* timerResponse = nullptr;

    // Public variables: the opener sets them before it shows the window.
    bool autoStart = false;
    bool progBootCode = false;
    bool progAppCode = false;
    bool progChanTable = false;
    bool progEraseParms = false;
    bool checkExtTurnOn = false;
    bool upgradeBootCode = false;
    bool readBootCodeVerOnly = false;

    // The job's variables, for reading.
    const ProgFlashJobVars& Vars() const { return vars_; }
    FlashJobState jobState() const { return vars_.jobState; }
    FlashStage flashStage() const { return vars_.flashStage; }
    // The captions as the operator sees them (program text: lines end CR LF).
    std::string ProgramText() const;
    std::string BootInfoText() const;
    int PercentShown() const;

    // Persistence of "Left" and "Top"; the save writes them in every run.
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

    // Window events.
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_QueryUnload(UnloadMode unloadMode) override;
    bool Form_Unload() override;

    // Controls' events.
    void buttonOK_Click();
    void buttonCancel_Click();
    void timerAutoStart_Timer();
    void timerResponse_Timer();

    // Link callbacks (the others keep their empty defaults).
    void RxRawData(std::string& rxStr) override;
    // The power prompts, and a unit back on the cable while the restore waits for it.
    void RxDsrChange(bool& dsrFlag) override;
    // The unit on the cable may be another one. During the job's own power cycle and while
    // the bootloader runs the device may go and come back with the modem's power: that is
    // the same unit. At any other time the set read from the unit is no longer known to be
    // the unit's there, and the restore refuses it (unless the set names its unit by serial
    // number, which the restore checks itself once a device came back during its wait).
    void LinkDeviceChanged(bool present) override;
    void RxQspData(std::int16_t rxQspIndex) override;
    // The whole run is the job, from the first read through the bootloader, the restart and
    // the parameter jobs to the verify read: its parts must all reach the one modem.
    std::string LinkJob() const override
    {
        return vars_.jobState != FlashJobState::Idle ? CaptionText() : std::string();
    }
    // From the job's first step (OK) to its end, in every state (JobUnderWay): before the
    // power prompt the link carries nothing but the parameter windows' read and
    // factory-defaults write for this job; from the power prompt until the bootloader's run
    // command has gone out, nothing but this job's frames; after it, nothing but the job's
    // own frames and the parameter windows' that bring the modem's values back. Another
    // window's job is refused meanwhile.
    std::string ExclusiveLinkJob() const override;
    // A job runs: from OK until the window unloads, or until a job that leaves the window
    // open (the boot-version read) has ended; its retries and questions included.
    bool JobUnderWay() const;
    // The parameter windows, after the flashing.
    bool HoldAdmits(const CommSubscriber& other) const override;
    // The hold of the line for the bootloader (from the power prompt to the run command).
    bool HoldsForBootloader() const;

    // Call-backs of the parameter reader and of the parameter job dialog.
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override;
    void ProgrammingComplete(bool& programCompleted) override;
    bool SubscriberLoaded() const override { return loaded; }
    void SubscriberTakeFocus() override { SetFocusToWindow(); }
    // The parameter windows work for the job as for a window in front while it holds the line.
    bool SubscriberIsActiveChild() const override { return loaded && StepsOn(); }

    // Another firmware command asked for while a job runs, to be carried out once the window
    // has unloaded; the window's close that follows may be put off until the job's step under
    // way has ended. An answer that keeps the job going (a retry, loading on) drops it; a new
    // load forgets it.
    void RequestAfterJob(std::function<void()> request) { afterJob_ = std::move(request); }
    // Leaving the program, asked for while a job runs, waits for the job's end
    // (KeyedUnitsAtQuit::WaitsForLineJob): through later closes, commands and retries, until
    // the job has ended whichever way.
    bool QuitPending() const;

private:
    // Whether the job's steps (its ticks, the next frame, the erase, the run command) act now:
    // while the window is in front, and whichever window or dialog is in front while the job
    // holds the line (the hold keeps every other job off it meanwhile).
    bool StepsOn() const { return IsActiveChild() || !ExclusiveLinkJob().empty(); }

    // Job steps.
    void StopRun();
    // The main window's parameter services, or the parameter windows without one.
    void ReadCurrentParms(std::int32_t parmMode);
    void RunParmJob(std::int32_t parmMode);
    FlashStage FirstFlashingStage() const;
    bool LoadImages(FlashStage stage);
    bool LoadImageFile(FlashImageKind kind, const std::string& displayName);
    bool EnsureImagesLoaded(FlashStage stage);
    bool FirstStageChecks();
    bool ReadyToFlash(FlashStage first);
    void StartStage(FlashStage stage);
    void PrepareSectors(FlashStage stage);
    void StartSectorWrite(FlashStage stage);
    void SendSectorFrame(std::int32_t sector);
    void SectorAcknowledged();
    void LateAckReceived();
    void SendAfterAck();
    std::string FlashMismatchReport() const;
    bool IsLastFlashingStage(FlashStage stage) const;
    // The channel table is programmed in a stage of its own after the firmware.
    bool ChanTableFollowsFirmware() const { return progChanTable && vars_.restoreParms; }
    bool AskProgramAgain(const std::string& mismatch);
    void SendErase();
    void SendRun();
    void RunNow();
    void SendRunCommand();
    void CloseAfterRestart();
    void EndCloseAfterRestart();
    void StartFactoryDefaults();
    void StartParmRestore();
    // A set read from a unit that may no longer be the one on the cable: the operator is
    // told, nothing is written, and the job ends with the save of the set offered.
    // The unit on the cable is the one savedParms came from as far as the job knows: the
    // job's own power cycle or reset is over (unitCounts taken now).
    void NoteUnitHere();
    void StartVerifyRead();
    void StartAttempt();
    void FinishRun();
    void HandleFailure(const std::string& message, bool parmsMayBeLost);
    void ParmJobCancelled(const std::string& message);
    // Ends the run without the restore of the kept set (it belongs to another unit than the
    // one on the cable): its save is offered, then the window unloads.
    void EndWithoutRestore();
    // Ends the run: the kept set's save is offered (after lead, where given), then the window
    // unloads.
    void EndWithSaveOffer(const std::string& lead = {});
    // What the flash holds now, in the words of the final messages.
    std::string FlashOutcome() const;
    void AskRetry(bool parmsMayBeLost);
    void StartRetry();
    // The first line of the restore offer: the modem's parameters as they are now.
    static constexpr const char* AtFactoryValuesLine = "The Modem's Parameters are at their Factory Defaults.";
    static constexpr const char* RefusedValuesLine = "The Modem did NOT take all of the saved Parameters.";
    // A factory-defaults job that went unanswered: what the modem holds is not known.
    static constexpr const char* MayBeLostLine = "The Programmable Parameters may be lost in the Modem.";
    // With sayOutcome the offer first says what became of the flash, where something was
    // programmed.
    bool OfferRestore(const char* situation = AtFactoryValuesLine, bool sayOutcome = true);
    void RestoreRefused(const std::string& report);
    // The restore stopped because its unit went away: the wait for it, and the restore offered
    // again once it is back.
    void AwaitUnitBack();
    bool UnitOnCable() const;
    void UnitBack();
    void EndUnitWait();
    void CloseDuringJob();
    bool ParmJobUnderWay() const;
    bool RunsParameterWindows() const;
    void ContinueAfterParmJob();
    // The job's next step after a parameter job: at this window's activation, or, with another
    // window in front while the job holds the line, once the parameter windows have gone.
    void StepOnAfterParmJob();
    // With a lead, the offer starts with it (what became of the flash).
    void OfferSave(const std::string& lead = {});
    bool BootloaderMayBeRunning() const;
    bool TalksToBootloader() const;
    void LeaveBootloader();
    void RestartMissed();
    void AfterRestart();
    // The version read's end, after the modem's restart or its missed restart.
    void EndBootVersionJob();
    void AfterFactoryDefaults();

    // Reply handling.
    void BannerReceived();
    void StartStatisticsReceived();
    void EndStatisticsReceived();
    void FirstReadDone(bool parmsWereFound, bool typeMismatch);
    void VerifyReadDone(bool parmsWereFound);

    // Sending and small helpers.
    void Send(std::string_view text);
    void SendStatisticsRequest();
    void CountResend();
    void ApplyBootloaderSettings();
    void SetProgramCaption(const std::string& text);
    void SetBootInfoCaption(const std::string& text);
    void SetPercent(int percent);
    void StartResponseTimer();
    void LogStatistics(bool start);
    void SetBusyPointer(bool busy);

    // A close put off until the step under way has ended, and what the window says meanwhile.
    void PutOffClose(const char* notice);
    bool EraseUnderWay() const;
    bool RunBeforeClose() const;
    // A job with the modem's parameters at stake, closed while the modem will restart into its
    // application (it is in its bootloader with whole images, or restarts after a load): the
    // close waits for that restart, then offers the retry, the restore and the save.
    bool RestartFollowsClose() const;
    void DropRequest();

    ProgFlashJobVars vars_;
    std::function<void()> afterJob_; // carried out once the window has unloaded
    bool jobOpen_ = false;           // OK started a job that has not ended (JobUnderWay)
    // The stop question while it is open: the job's end closes it unanswered.
    Platform::MsgBoxCloser* stopQuestion_ = nullptr;
    std::string programCaption_;     // labelProgram's text without the close notice
    std::string closeNotice_;        // shown below it while a close is put off
    ProgFlash::BootloaderReplyDecoder rx_;  // the bootloader text received and not yet complete
    ProgFlash::PrepareResult prepareResult_ = ProgFlash::PrepareResult::Ok;
    std::optional<Platform::ScopedBusyPointer> busyPointer_; // shown while it holds one
};
