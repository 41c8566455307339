// The programming window's safeguard of the modem's parameters: the read before flashing and
// its questions, the factory-defaults and restore jobs, the verification read, the completion
// message and the failure dialogue with its retry and its offer to save the parameters.
#include "firmware/ui/formprogflash.h"

#include "app/appstate.h"
#include "firmware/ui/parmwindowslink.h"
#include "firmware/ui/refusedvalues.h"
#include "foundation/ui/mainwindowseam.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "link/classcomm.h"
#include "link/heldunit.h"
#include "modem/globalx.h"
#include "modem/linkgates.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/parmwindows.h"
#include "params/comparereports.h"
#include "params/merges.h"
#include "platform/dialogs.h"

#include <QPushButton>
#include <QTimer>

#include <utility>

namespace {

constexpr const char* ParameterErrorTitle = "Parameter Error";
constexpr std::int16_t RecommendedExtendedTurnOn = 5;
constexpr std::int16_t MaxVerifyAttempts = 4;
constexpr std::int16_t RecommendRetryBelow = 4;

} // namespace

void formProgFlash::ReadCurrentParms(std::int32_t parmMode)
{
    const auto done = [this](bool& parmsWereFound, bool& typeMismatch) { UpdateParms(parmsWereFound, typeMismatch); };
    if (!MainWindowSeam::Current().ReadCurrentParms(*this, parmMode, MainWindowSeam::Start::AfterEvent, done))
        ParmWindowsLink::ReadCurrentParms(*this, parmMode);
}

void formProgFlash::RunParmJob(std::int32_t parmMode)
{
    const std::int32_t zovaShortID = UserParms.Dev0.OriginAddress;
    // A set this job read from the unit is written back only into that unit; the operator's
    // own set (after a failed read) is written into whichever unit is there, whatever serial
    // number a data file or an earlier read left in it.
    const bool backToItsUnit = parmMode == JobRestoreParms && vars_.savedFromUnit;
    // The job checks the unit it finds as every write-back does: another serial number is
    // refused, and where the serial numbers cannot tell the operator is asked.
    const ExpectedUnit expected =
        backToItsUnit ? ExpectedUnit(vars_.savedParms.Identity.serialNumber, vars_.unitCounts) : ExpectedUnit();
    const auto done = [this](bool& programCompleted) { ProgrammingComplete(programCompleted); };
    if (!MainWindowSeam::Current().RunParmJob(*this, parmMode, zovaShortID, MainWindowSeam::Start::AfterEvent, done,
                                              expected))
        ParmWindowsLink::RunParmJob(*this, parmMode, zovaShortID, expected);
}

void formProgFlash::StartFactoryDefaults()
{
    vars_.parmsAtRisk = true;
    vars_.flashStage = FlashStage::StageFactoryDefaults;
    RunParmJob(JobFactoryDefaults);
    vars_.jobState = FlashJobState::DefaultsJob;
}

void formProgFlash::AfterFactoryDefaults()
{
    auto& v = vars_;
    if (v.restoreAfterDefaults) {
        v.restoreAfterDefaults = false;
        StartParmRestore();
        return;
    }
    if (v.flashingDone) {
        FinishRun();
        return;
    }
    const FlashStage stage = FirstFlashingStage();
    if (stage == FlashStage::None)
        return;
    if (EnsureImagesLoaded(stage))
        StartStage(stage);
}

void formProgFlash::NoteUnitHere()
{
    vars_.unitCounts = EventCountsOf(ComGen::PrimaryComm());
}

void formProgFlash::EndWithSaveOffer(const std::string& lead)
{
    OfferSave(lead);
    StopRun();
    Unload();
}

void formProgFlash::EndWithoutRestore()
{
    timerResponse->stop();
    SetBusyPointer(false);
    vars_.restoreParms = false;
    // The job's last word says what became of the flash, as every other ending does.
    EndWithSaveOffer(FlashOutcome());
}

void formProgFlash::StartParmRestore()
{
    auto& v = vars_;
    v.flashStage = FlashStage::StageRestoreParms;
    UserParms = v.savedParms;
    if (checkExtTurnOn && !GlobalX::IsChannelBandwidthCode2(UserParms.Tune.ChanBW) &&
        UserParms.Dev0.ExtendedTxTurnOn < RecommendedExtendedTurnOn) {
        const auto answer = Platform::MsgBox(
            "It is Recommended that the Extended Preamble be set to 5 mS for Best Performance.\r\n"
            "Do you want this to be done automatically?",
            Platform::MsgButtons::YesNo, Platform::MsgIcon::None, "Extended Preamble");
        if (answer == Platform::MsgResult::Yes) {
            UserParms.Dev0.ExtendedTxTurnOn = RecommendedExtendedTurnOn;
            v.savedParms.Dev0.ExtendedTxTurnOn = RecommendedExtendedTurnOn;
        }
    }
    RunParmJob(JobRestoreParms);
    v.jobState = FlashJobState::RestoreJob;
    SetProgramCaption("Programming Parameters.\r\n...Please Wait...");
}

void formProgFlash::StartVerifyRead()
{
    auto& v = vars_;
    v.flashStage = FlashStage::StageVerifyParms;
    v.parmsVerified = false;
    ReadCurrentParms(ReadModeParmsAndTable);
    v.jobState = FlashJobState::VerifyRead;
    SetProgramCaption("Verifying Parameters.\r\n...Please Wait...");
}

// ---------------------------------------------------------------------------------------
// Call-backs of the parameter services
// ---------------------------------------------------------------------------------------

void formProgFlash::UpdateParms(bool& parmsWereFound, bool& typeMismatch)
{
    const ComGen::ActingAs acting(this);
    if (!loaded)
        return;
    if (vars_.jobState == FlashJobState::ReadingParms && vars_.flashStage == FlashStage::StageReadParms)
        FirstReadDone(parmsWereFound, typeMismatch);
    else if (vars_.jobState == FlashJobState::VerifyRead &&
             vars_.flashStage == FlashStage::StageVerifyParms)
        VerifyReadDone(parmsWereFound);
}

void formProgFlash::FirstReadDone(bool parmsWereFound, bool typeMismatch)
{
    auto& v = vars_;
    if (parmsWereFound) {
        v.doFactoryDefaults = !v.tableOnly;
        v.restoreParms = true;
        UserParms = TransferParms;
        v.savedParms = TransferParms;
        v.savedFromUnit = true;
        // The read stopped had its unit gone away: the unit read is the one there at its start.
        v.unitCounts = GlobalWindow<formParmsGetCurrent>().ReadStartCounts().value_or(
            EventCountsOf(ComGen::PrimaryComm()));
        v.modemModel = v.savedParms.Identity.modelCode;
        // The name marks that the data in the program is now the modem's; nothing is written.
        AppState::DataFileName = General::GetPathPart(AppState::DataFileName) + "/prgflash.dat";
        MainWindowSeam::Current().DisplayFilenames();
    } else {
        v.doFactoryDefaults = false;
        v.restoreParms = false;
        const std::string firstLine = typeMismatch ? "There is a Modem Type Mismatch."
                                                   : "The Current Parameters could NOT be read.";
        if (!v.tableOnly || (EngineerMode && DebugMode)) {
            const auto goOn = Platform::MsgBox(
                firstLine + "\r\nTherefore, restoring the Parameters may NOT work.\r\n"
                            "Do you want to continue Flash Programming?",
                Platform::MsgButtons::YesNo, Platform::MsgIcon::None, ParameterErrorTitle);
            if (goOn != Platform::MsgResult::Yes) {
                StopRun();
                Unload();
                return;
            }
            if (ProductionMode) {
                v.doFactoryDefaults =
                    Platform::MsgBox("Do you want to Perform a Factory Defaults Command?",
                                     Platform::MsgButtons::YesNo, Platform::MsgIcon::None,
                                     ParameterErrorTitle) == Platform::MsgResult::Yes;
            } else {
                v.doFactoryDefaults = true;
            }
            const auto program = Platform::MsgBox(
                "Do you want to Program the Current Programmable Parameters into the Attached Modem?",
                Platform::MsgButtons::YesNo, Platform::MsgIcon::None, ParameterErrorTitle);
            if (program == Platform::MsgResult::Yes) {
                v.restoreParms = true;
                TransferParms = UserParms;
                v.savedParms = UserParms;
                v.savedFromUnit = false;
                v.modemModel = v.savedParms.Identity.modelCode;
            }
        } else {
            Platform::MsgBox(firstLine + "\r\nTherefore, building the Channel Table can NOT be performed.",
                             Platform::MsgButtons::OKCancel, Platform::MsgIcon::None, ParameterErrorTitle);
            StopRun();
            Unload();
            return;
        }
    }
    v.jobState = FlashJobState::ParmsRead;
    StepOnAfterParmJob();
}

void formProgFlash::VerifyReadDone(bool parmsWereFound)
{
    auto& v = vars_;
    if (parmsWereFound) {
        v.missedVerifyReads = 0;
        const bool withCwid =
            GlobalX::SupportsCwid(v.savedParms.Identity) && GlobalX::SupportsCwid(TransferParms.Identity);
        // The read-back is compared with what the restore meant to write: the kept set with
        // the fix-ups every write applies (turn-off, peak-detect time, scrambled flags).
        const ModemParmImage written = DidararIVSpecial::RestoreWriteImage(TransferParms, v.savedParms);
        std::string report;
        std::string ignored;
        const std::int32_t differences =
            DidararIVParms::CompareRestoredParms(written, TransferParms, withCwid, report, ignored);
        // Parameters of the kept set that the modem's new firmware no longer holds.
        std::string missing;
        DidararIVParms::CompareAllDeviceParms(v.savedParms, TransferParms, ignored, missing);
        if (!v.restoreRefused.empty() && differences >= 1) {
            // Another restore would be refused the same way.
            RestoreRefused(report);
            return;
        }
        if (differences < 1) {
            v.parmsVerified = true;
            // Refused values that read back as kept (the modem held them already): the job
            // is verified, and its end lists them.
            v.refusedVerified = std::exchange(v.restoreRefused, {});
            // Parameters the modem's new firmware no longer holds are not lost silently.
            v.unrestoredReport = missing;
            // What the write set other than the kept set; values the write took from the unit
            // (tables or CWID the kept set never read) are not the kept set's.
            ModemParmImage before = v.savedParms;
            if (before.Unread.Table)
                before.Table = written.Table;
            if (before.Unread.Cwid)
                before.Cwid = written.Cwid;
            if (before.Unread.Comment)
                before.Identity.comment = written.Identity.comment;
            v.writtenReport.clear();
            DidararIVParms::CompareRestoredParms(before, written, withCwid, v.writtenReport, ignored);
        } else {
            v.parmsVerified = false;
            ++v.verifyAttempts;
            // A close put off meanwhile ends the job with this verify.
            if (v.verifyAttempts > MaxVerifyAttempts || v.closePending) {
                Platform::MsgBox("Parameters Failed to Verify:\r\n" + report,
                                 Platform::MsgButtons::OKCancel, Platform::MsgIcon::None,
                                 ParameterErrorTitle);
                v.restoreFailed = true;
                EndWithSaveOffer();
                return;
            }
        }
    } else {
        // Not counted as a difference; but a modem that never answers the read-back does
        // not keep the job programming it for ever.
        v.parmsVerified = false;
        ++v.missedVerifyReads;
        if (v.missedVerifyReads >= MaxMissedVerifyReads || v.closePending) {
            Platform::MsgBox("Parameters Failed to Verify:\r\nThe Current Parameters could NOT be read.",
                             Platform::MsgButtons::OKCancel, Platform::MsgIcon::None,
                             ParameterErrorTitle);
            v.restoreFailed = true;
            EndWithSaveOffer();
            return;
        }
    }
    v.jobState = FlashJobState::VerifyDone;
    ContinueAfterParmJob();
}

void formProgFlash::ProgrammingComplete(bool& programCompleted)
{
    const ComGen::ActingAs acting(this);
    if (!loaded)
        return;
    auto& v = vars_;
    if (v.jobState == FlashJobState::DefaultsJob && v.flashStage == FlashStage::StageFactoryDefaults) {
        if (programCompleted) {
            v.defaultsUnanswered = false; // the modem holds its factory values now
            NoteUnitHere();               // the job's own reset is over
            v.jobState = FlashJobState::DefaultsDone;
            ContinueAfterParmJob();
        } else if (ParmWindows::ParmJobCancelled()) {
            ParmJobCancelled("The Factory Defaults Command was Cancelled by the Operator.");
        } else {
            HandleFailure("Modem not responding to Factory Defaults Command!", true);
        }
    } else if (v.jobState == FlashJobState::RestoreJob && v.flashStage == FlashStage::StageRestoreParms) {
        if (programCompleted) {
            v.restoreRefused = ParmWindows::RestoreRefusals();
            NoteUnitHere(); // the job's own reset is over
            v.jobState = FlashJobState::RestoreDone;
            ContinueAfterParmJob();
        } else if (ParmWindows::ParmJobCancelled()) {
            ParmJobCancelled("Programming of Parameters was Cancelled by the Operator.");
        } else if (ParmWindows::ParmJobFoundOtherUnit() || ParmWindows::ParmJobDeclined()) {
            // Another unit on the cable (the job said which), or the operator said the unit
            // there is not the one: nothing was written, and the kept set's save is offered.
            EndWithoutRestore();
        } else if (ParmWindows::ParmJobLostUnit()) {
            // The unit went away under the restore (the job said so): no failure of the
            // modem's, and nothing to program again in the flash.
            AwaitUnitBack();
        } else {
            HandleFailure("Modem not responding to Programming of Parameters!", true);
        }
    } else {
        StopRun();
    }
}

// ---------------------------------------------------------------------------------------
// End of a job
// ---------------------------------------------------------------------------------------

void formProgFlash::FinishRun()
{
    auto& v = vars_;
    timerResponse->stop();
    v.parmsAtRisk = false;
    // The job's closing boxes come after every box still open (another window's, asked while
    // the job ran on behind it), each answered first: a key meant for that box never answers
    // these unread.
    if (!v.unrestoredReport.empty()) {
        // Shown also in an automatic run: the operator has to set these again.
        Platform::MsgBoxAfterOpenBoxes("These Parameters are no longer held by the Modem and could NOT be "
                                       "restored (Parameter = Before / Now):\r\n" +
                                           v.unrestoredReport + "Please check the Modem's Settings.",
                                       Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation,
                                       "Parameters Changed");
    }
    // Values the write set other than the modem had them (the fix-ups of every write).
    std::string written;
    if (!v.refusedVerified.empty())
        written = "\r\n\r\nThe Modem did NOT take these Parameters, which read back as saved:\r\n" +
                  v.refusedVerified;
    if (!v.writtenReport.empty())
        written += "\r\n\r\nProgramming set these Parameters (Parameter = Before / Written):\r\n" +
                   v.writtenReport;
    // An erase that ends because the operator asked for something else, or with the program's
    // quit waiting for it (also while its final message is open): the modem leaves its
    // bootloader and runs its application again.
    bool runSent = false;
    const auto leaveAfterErase = [&] {
        if (progEraseParms && (v.closePending || QuitPending()) && !runSent) {
            SendRunCommand();
            runSent = true;
        }
    };
    leaveAfterErase();
    if (v.flashAbandoned) {
        Platform::MsgBoxAfterOpenBoxes("The Parameters were Programmed back into the Modem.\r\n" + FlashOutcome() +
                                           written,
                                       Platform::MsgButtons::OK, Platform::MsgIcon::Information);
    } else if (!v.flashMismatch.empty() && !progEraseParms) {
        // Shown also in an automatic run: the modem runs what its flash holds.
        Platform::MsgBoxAfterOpenBoxes(FlashOutcome() + "\r\nIt is Recommended that the Flash be Programmed again." +
                                           written,
                                       Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation);
    } else if (!autoStart) {
        Platform::MsgBoxAfterOpenBoxes(
            (progEraseParms ? "Erasing Parameters Complete." : "Flash Programming Complete.") + written,
            Platform::MsgButtons::OK, Platform::MsgIcon::Information, "Complete");
    }
    leaveAfterErase();
    StopRun();
    Unload();
}

std::string formProgFlash::FlashOutcome() const
{
    const auto& v = vars_;
    if (v.flashProgrammed && !v.flashMismatch.empty())
        return "The Flash may NOT hold the Data Sent!\r\n(" + v.flashMismatch + ")";
    if (v.flashProgrammed)
        return "The Flash was Programmed.";
    if (v.bootCodeProgrammed && !v.flashMismatch.empty())
        return "The Boot Code was Programmed, but the Flash may NOT hold the Data Sent!\r\n(" + v.flashMismatch +
               ")\r\nThe Firmware was NOT Programmed.";
    if (v.bootCodeProgrammed)
        return "The Boot Code was Programmed.\r\nThe Firmware was NOT Programmed.";
    return "The Flash was NOT Programmed.";
}

bool formProgFlash::BootloaderMayBeRunning() const
{
    switch (vars_.jobState) {
    case FlashJobState::RunPending:
    case FlashJobState::AwaitBanner:
    case FlashJobState::StatsRequest:
    case FlashJobState::AwaitStartStats:
    case FlashJobState::Formatting:
    case FlashJobState::WritingSectors:
    case FlashJobState::AwaitEndStats:
    case FlashJobState::ErasePending:
    case FlashJobState::AwaitEraseReply:
        return true;
    default:
        return false;
    }
}

// From the power prompts to the run command the line carries the bootloader's settings.
bool formProgFlash::TalksToBootloader() const
{
    switch (vars_.jobState) {
    case FlashJobState::WaitPowerOff:
    case FlashJobState::WaitPowerOn:
    case FlashJobState::BootRequest:
    case FlashJobState::RunSent:
        return true;
    default:
        return BootloaderMayBeRunning();
    }
}

bool formProgFlash::HoldsForBootloader() const
{
    return TalksToBootloader() && vars_.jobState != FlashJobState::RunSent;
}

std::string formProgFlash::ExclusiveLinkJob() const
{
    // The hold is the job's: from its first step (the read of the unit) to its end, whatever
    // state it is in, the waits for the modem's restart, for the operator's answers and for
    // the unit's return included. No other window reads, polls or keys the unit meanwhile.
    return loaded && JobUnderWay() ? CaptionText() : std::string();
}

bool formProgFlash::JobUnderWay() const
{
    return jobOpen_ || vars_.jobState != FlashJobState::Idle;
}

bool formProgFlash::HoldAdmits(const CommSubscriber& other) const
{
    // Once the flashing is over, the parameter windows bring the values back: they come up
    // (and are activated) before the job's state names their job. Only a run this window
    // asked for is admitted: the same windows running another window's job (a calibration
    // window's Clear, the main window's Get Current Settings) are refused.
    if (HoldsForBootloader())
        return false;
    const formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    const formParmsGetCurrent& read = GlobalWindow<formParmsGetCurrent>();
    return (&other == static_cast<const CommSubscriber*>(&dialog) && dialog.servedWindow.data() == this) ||
           (&other == static_cast<const CommSubscriber*>(&read) && read.servedWindow.data() == this);
}

// A job that stops between the boot request and the run command leaves the modem in its
// bootloader: the run command starts its application again, unless the flash holds only part
// of an image (the modem stays in its bootloader until it is programmed again). The job then
// acts on no reply or modem line while the operator is asked what to do.
void formProgFlash::LeaveBootloader()
{
    timerResponse->stop();
    vars_.lateAcks = 0;
    if (BootloaderMayBeRunning() && !vars_.flashIncomplete)
        SendRunCommand();
    StopRun();
}

void formProgFlash::HandleFailure(const std::string& message, bool parmsMayBeLost)
{
    auto& v = vars_;
    if (v.jobState == FlashJobState::RestoreJob)
        v.restoreFailed = true; // the modem did not take its parameters: only the save is offered
    if (v.jobState == FlashJobState::DefaultsJob)
        v.defaultsUnanswered = true;
    ++v.failureCount;
    timerResponse->setInterval(v.responseInterval);
    LeaveBootloader();
    Platform::MsgBox(message, Platform::MsgButtons::OK, Platform::MsgIcon::Information, "Error");
    if (progEraseParms) {
        StopRun();
        Unload();
        return;
    }
    AskRetry(parmsMayBeLost || v.parmsAtRisk);
}

// The operator cancelled a parameter job of the run: no failure, and nothing to program again
// once the flash holds the new images; the restore and the save are offered then.
void formProgFlash::ParmJobCancelled(const std::string& message)
{
    auto& v = vars_;
    if (v.jobState == FlashJobState::DefaultsJob)
        v.defaultsUnanswered = true; // whether the command was carried out is not known
    timerResponse->setInterval(v.responseInterval);
    LeaveBootloader();
    Platform::MsgBox(message, Platform::MsgButtons::OK, Platform::MsgIcon::Information);
    if (!v.flashProgrammed) {
        AskRetry(true);
        return;
    }
    SetBusyPointer(false);
    v.closePending = false;
    v.closeAsked = false;
    closeNotice_.clear();
    // The restore may have written part of the kept set: what the modem holds is not known.
    if (!OfferRestore(MayBeLostLine)) {
        EndWithSaveOffer();
    }
}

void formProgFlash::AskRetry(bool parmsMayBeLost)
{
    // The step under way has ended: the question comes with the normal pointer.
    SetBusyPointer(false);
    auto& v = vars_;
    v.closePending = false;
    closeNotice_.clear();
    // Closed once the flash holds the new images: there is nothing to program again, and the
    // job ends with the restore.
    const bool closing = v.closeAsked;
    const bool flashDone = closing && v.flashProgrammed;
    v.closeAsked = false;
    if (flashDone) {
        if (!OfferRestore(v.defaultsUnanswered ? MayBeLostLine : AtFactoryValuesLine)) {
            EndWithSaveOffer();
        }
        return;
    }
    if (v.flashIncomplete) {
        Platform::MsgBox("The Flash is NOT completely Programmed.\r\n"
                         "The Modem will NOT run its Firmware until the Flash is Programmed again.",
                         Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation);
    }
    std::string question = "Do you want to try to Program the Flash Again?";
    if (v.failureCount < RecommendRetryBelow)
        question += " (Recommended)?";
    if (Platform::MsgBox(question, Platform::MsgButtons::OKCancel) == Platform::MsgResult::OK) {
        // Asked because the operator closed: the job goes on instead (a quit that waits for
        // its end waits on).
        StartRetry();
        return;
    }
    if (parmsMayBeLost) {
        if (OfferRestore(v.defaultsUnanswered ? MayBeLostLine : AtFactoryValuesLine))
            return;
        OfferSave();
    }
    StopRun();
    Unload();
}

// The job again from its first bootloader stage, with the images and the kept parameters as
// they are (no new read, no new factory defaults).
void formProgFlash::StartRetry()
{
    DropRequest(); // the job goes on instead
    auto& v = vars_;
    classComm& link = ComGen::PrimaryComm();
    link.DeRegisterForAll(this);
    ApplyBootloaderSettings();
    SetProgramCaption(v.savedProgramCaption);
    SetBootInfoCaption(v.savedBootInfoCaption);
    StartAttempt();
    FlashStage first = FlashStage::None;
    if (readBootCodeVerOnly)
        first = FlashStage::StageBootVersion;
    else
        first = FirstFlashingStage();
    // The images stay as they were loaded.
    if (!EnsureImagesLoaded(first))
        return;
    StartStage(first);
}

// The kept set programmed back into the modem without the flashing, through the restore and
// its verify; not offered when nothing was kept, once a restore of this attempt found no
// modem or failed its verify, or while the flash holds only part of an image (the modem's
// application does not run).
bool formProgFlash::OfferRestore(const char* situation, bool sayOutcome)
{
    auto& v = vars_;
    if (!v.restoreParms || v.restoreFailed || v.flashIncomplete)
        return false;
    const std::string outcome = sayOutcome && (v.flashProgrammed || v.bootCodeProgrammed)
                                    ? FlashOutcome() + "\r\n"
                                    : std::string();
    const auto answer = Platform::MsgBox(outcome + situation +
                                             "\r\nDo you want to Program the saved Parameters back into the Modem now?",
                                         Platform::MsgButtons::YesNo);
    if (answer != Platform::MsgResult::Yes)
        return false;
    // A restore after the last flashing stage ends a job whose flash holds the new images.
    v.flashAbandoned = !v.flashProgrammed;
    v.verifyAttempts = 0;
    v.missedVerifyReads = 0;
    ComGen::PrimaryComm().OverrideQspSettings();
    StartParmRestore();
    return true;
}

// The restore stopped because its unit went away (a cable pulled, the device lost): the kept
// set waits for the unit to come back (DSR up again on an open port), and the restore is
// offered again then. The flash is not programmed again for it. A close asked for during the
// restore ends the job here, with the save offered.
void formProgFlash::AwaitUnitBack()
{
    auto& v = vars_;
    timerResponse->stop();
    timerResponse->setInterval(v.responseInterval);
    SetBusyPointer(false);
    if (std::exchange(v.closePending, false)) {
        closeNotice_.clear();
        v.closeAsked = false;
        StopRun();
        EndWithSaveOffer(FlashOutcome());
        return;
    }
    v.jobState = FlashJobState::AwaitUnitBack;
    SetProgramCaption("The Modem was Disconnected while its Parameters were Programmed.\r\n"
                      "Reconnect the Modem to Program its Parameters again...");
    // DSR rising tells; each tick looks again as well (a lost device is opened afresh, and
    // the unit may have come back while the job's own box was open). The line may not be
    // asked at once: this may run within the link's report of the fall.
    classComm& link = ComGen::PrimaryComm();
    if (link.GetCommPortOpen())
        link.RegisterForDsrChange(this, false);
    StartResponseTimer();
}

bool formProgFlash::UnitOnCable() const
{
    return ComGen::PrimaryComm().GetDSR();
}

void formProgFlash::UnitBack()
{
    timerResponse->stop();
    ComGen::PrimaryComm().DeRegisterForDsrChange(this);
    // The restore offered next checks the unit that came back against the kept set's
    // (unitCounts stay as they were: the loss is an event since).
    // Nothing of the job acts while the operator is asked.
    StopRun();
    // Declined, the save's offer says what became of the flash, as every other ending does.
    if (!OfferRestore(MayBeLostLine))
        EndWithSaveOffer(FlashOutcome());
}

// The operator gave up the wait for the unit (Cancel or a close): the save of the kept set is
// offered and the job ends.
void formProgFlash::EndUnitWait()
{
    timerResponse->stop();
    StopRun();
    EndWithSaveOffer(FlashOutcome());
}

// A restore whose modem refused values: they are listed with the read-back's differences
// (before / now), after what became of the flash; the restore is offered again while other
// values differ too (the operator may have changed the modem), else only the save of the kept
// set is offered (the same restore would be refused the same way).
void formProgFlash::RestoreRefused(const std::string& report)
{
    auto& v = vars_;
    v.parmsVerified = false;
    std::string text;
    if (v.flashProgrammed || v.flashAbandoned)
        text = FlashOutcome() + "\r\n";
    text += "The Modem did NOT take these Parameters:\r\n" + v.restoreRefused;
    if (!report.empty())
        text += "\r\nParameters Failed to Verify (Parameter = Before / Now):\r\n" + report;
    const bool onlyRefusedDiffer = ProgFlashRefusals::OnlyRefusedValuesDiffer(report, v.restoreRefused);
    v.restoreRefused.clear();
    timerResponse->stop();
    SetBusyPointer(false);
    Platform::MsgBox(text, Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation, ParameterErrorTitle);
    // The box above said what became of the flash.
    if (!onlyRefusedDiffer && OfferRestore(RefusedValuesLine, false))
        return;
    EndWithSaveOffer();
}

// A parameter job runs in its own window: a close waits for its end.
bool formProgFlash::ParmJobUnderWay() const
{
    switch (vars_.jobState) {
    case FlashJobState::DefaultsJob:
    case FlashJobState::RestoreJob:
    case FlashJobState::VerifyRead:
        return true;
    default:
        return false;
    }
}

// The parameter windows read or program the modem for the job (the read before flashing,
// the factory defaults, the restore and its verify).
bool formProgFlash::RunsParameterWindows() const
{
    return vars_.jobState == FlashJobState::ReadingParms || ParmJobUnderWay();
}

// The operator closed the window after the factory defaults: the job ends as after a Cancel,
// with the retry, the restore (where the modem's application runs) and the save offered.
// During the sector loop the close first asks whether to stop loading.
void formProgFlash::CloseDuringJob()
{
    auto& v = vars_;
    if (v.jobState == FlashJobState::AwaitUnitBack) {
        EndUnitWait();
        return;
    }
    if (v.jobState == FlashJobState::WritingSectors) {
        // The job goes on under the question; its end (or a later box of the job) closes it
        // unanswered.
        Platform::MsgBoxCloser question;
        stopQuestion_ = &question;
        const auto stop = Platform::MsgBox("The Flash is being Programmed.\r\n"
                                           "Do you want to stop Programming the Flash?",
                                           Platform::MsgButtons::YesNo, Platform::MsgIcon::Question, {}, 2,
                                           &question);
        stopQuestion_ = nullptr;
        // Closed unanswered: what was asked (leaving the program, another command) follows the
        // job's end, as at any other moment.
        if (question.Closed())
            return;
        if (stop != Platform::MsgResult::Yes) {
            // Loading goes on, and the command asked for with the close is dropped; leaving
            // the program, asked for earlier, still follows once the job has ended.
            DropRequest();
            return;
        }
    }
    // The job may have moved on, or ended, while the question was open: the answer is taken
    // for the state it is in now (once the flash holds the new images, nothing is stopped and
    // the job ends as a close there does).
    if (!loaded || !v.parmsAtRisk)
        return;
    v.closeAsked = true;
    if (ParmJobUnderWay()) {
        PutOffClose("Closing when the Parameter Job has ended.");
        return;
    }
    if (RestartFollowsClose()) {
        // The restore offered at the job's end needs the modem's application: the close
        // waits for its restart (sending the run command first where it has not gone out).
        CloseAfterRestart();
        return;
    }
    timerResponse->setInterval(v.responseInterval);
    LeaveBootloader();
    AskRetry(true);
}

bool formProgFlash::RestartFollowsClose() const
{
    const auto& v = vars_;
    if (!loaded || !v.parmsAtRisk)
        return false;
    if (v.jobState == FlashJobState::RunSent || v.jobState == FlashJobState::AwaitRestart)
        return true;
    // Before the banner the modem may never have entered its bootloader (no restart would
    // end the wait); with part of an image in flash it stays in its bootloader.
    return BootloaderMayBeRunning() && !v.flashIncomplete && v.jobState != FlashJobState::AwaitBanner;
}

// After a parameter job's call-back: the job goes on, or a close asked for during the
// parameter job ends it now. A restore that has run goes on to its verify first, and a
// verified restore simply finishes.
void formProgFlash::ContinueAfterParmJob()
{
    auto& v = vars_;
    if (v.closePending && v.jobState == FlashJobState::RestoreDone) {
        StartVerifyRead();
        return;
    }
    if (v.closePending) {
        v.closePending = false;
        closeNotice_.clear();
        if (v.jobState == FlashJobState::VerifyDone && v.parmsVerified) {
            FinishRun();
        } else {
            LeaveBootloader();
            AskRetry(true);
        }
        return;
    }
    StepOnAfterParmJob();
}

void formProgFlash::OfferSave(const std::string& lead)
{
    auto& v = vars_;
    v.parmsAtRisk = false;
    const auto save = Platform::MsgBox((lead.empty() ? lead : lead + "\r\n") +
                                           "The Programmable Parameters may be lost in the Modem.\r\n"
                                           "Do you want to save the Parameters for a later attempt?",
                                       Platform::MsgButtons::YesNo);
    if (save == Platform::MsgResult::Yes) {
        UserParms = v.savedParms;
        MainWindowSeam::Current().SaveFileAs();
    }
}
