// The programming window's bootloader stages: the power cycle, the banner and statistics,
// the images and their sectors, the sector-writing loop, the erase and run commands, and the
// chaining of stages after the modem's restart.
#include "firmware/ui/formprogflash.h"

#include "app/appstate.h"
#include "firmware/debugfiles.h"
#include "foundation/ui/mainwindowseam.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "link/classcomm.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "params/factorydefaults.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

bool IsBootloaderStage(FlashStage stage)
{
    switch (stage) {
    case FlashStage::StageBootCode:
    case FlashStage::StageBootUpgrade:
    case FlashStage::StageFirmware:
    case FlashStage::StageChanTable:
    case FlashStage::StageEraseParms:
    case FlashStage::StageBootVersion:
        return true;
    default:
        return false;
    }
}

bool IsBootCodeStage(FlashStage stage)
{
    return stage == FlashStage::StageBootCode || stage == FlashStage::StageBootUpgrade;
}

std::string SecondsText(double startSeconds)
{
    double elapsed = Platform::SecondsSinceMidnight() - startSeconds;
    if (elapsed < 0)
        elapsed += 86400.0;
    return Convert::FormatNumber(elapsed, "0.00");
}

} // namespace

// ---------------------------------------------------------------------------------------
// Stages
// ---------------------------------------------------------------------------------------

FlashStage formProgFlash::FirstFlashingStage() const
{
    if (vars_.tableOnly)
        return FlashStage::StageChanTable;
    if (progBootCode)
        return FlashStage::StageBootCode;
    if (upgradeBootCode)
        return FlashStage::StageBootUpgrade;
    if (progAppCode)
        return FlashStage::StageFirmware;
    return FlashStage::None;
}

void formProgFlash::StartStage(FlashStage stage)
{
    if (!IsBootloaderStage(stage))
        return;
    auto& v = vars_;
    v.flashStage = stage;
    classComm& link = ComGen::PrimaryComm();
    // The stage may follow a parameter job or the restart frame: the line goes to the
    // bootloader's settings before the power cycle.
    ApplyBootloaderSettings();
    link.RegisterForRawData(this, false);
    link.RegisterForDsrChange(this, false);
    link.DeRegisterForQspData(this);
    // Stop-and-wait with the bootloader: each reply goes on to the job as it arrives.
    link.SetImmediateReceive(true);
    timerResponse->stop();
    SetPercent(0);

    if (v.stagesStarted == 0 && stage != FlashStage::StageBootVersion) {
        // The job's first stage: the checks ran before the factory-defaults job that led
        // here, or (a retry) they run again now.
        if (v.firstStageChecked)
            v.firstStageChecked = false;
        else if (!FirstStageChecks())
            return;
    }
    ++v.stagesStarted;

    // No time-out for the power cycle: the job waits for DSR while the window is open.
    if (link.GetDSR()) {
        SetProgramCaption("Please Power OFF the Modem....");
        v.jobState = FlashJobState::WaitPowerOff;
    } else {
        SetProgramCaption("Please Power ON the Modem....");
        v.jobState = FlashJobState::WaitPowerOn;
    }
}

bool formProgFlash::FirstStageChecks()
{
    auto& v = vars_;
    if (!ProductionMode && v.fileModel != v.modemModel) {
        Platform::MsgBox("Modem Types are incompatible!\r\n"
                         "Make sure that the File is for the Connected Modem!",
                         Platform::MsgButtons::OK);
        StopRun();
        Unload();
        return false;
    }
    if (v.fileModel == 4 && v.modemModel == 4) {
        const auto answer = Platform::MsgBox(
            "Make sure the Serial Cable is Connected to the Setup Port!\r\nHit OK when ready...",
            Platform::MsgButtons::OKCancel);
        // Cancel leaves the job where it was; its next step asks again.
        if (answer == Platform::MsgResult::Cancel) {
            timerResponse->stop();
            return false;
        }
    }
    return true;
}

bool formProgFlash::ReadyToFlash(FlashStage first)
{
    if (!EnsureImagesLoaded(first) || !FirstStageChecks())
        return false;
    vars_.firstStageChecked = true;
    return true;
}

// ---------------------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------------------

bool formProgFlash::EnsureImagesLoaded(FlashStage stage)
{
    const auto kind = ImageKindOfStage(stage);
    if (!kind)
        return true;
    // Loaded once per job, by the checks before the first factory-defaults job; later
    // stages, a new round after a missed restart and retries use them as loaded.
    const FlashImages& images = vars_.images;
    const bool loadedAlready =
        images.Of(*kind).loaded && (!IsBootKind(*kind) || images.firmwareImage.loaded);
    return loadedAlready || LoadImages(stage);
}

bool formProgFlash::LoadImages(FlashStage stage)
{
    const auto kind = ImageKindOfStage(stage);
    if (!kind)
        return false;
    timerResponse->stop();
    const std::string bootName = ProgFlash::ImageDisplayName(FlashImageKind::BootCode, AppState::BootFileName);
    const std::string codeName = ProgFlash::ImageDisplayName(FlashImageKind::Firmware, AppState::CodeFileName);
    const std::string tableName = ProgFlash::ImageDisplayName(FlashImageKind::ChanTable, {});
    // The channel-table stage that follows the firmware programs the table loaded here.
    const bool withTable = ChanTableFollowsFirmware();
    switch (*kind) {
    case FlashImageKind::BootCode:
    case FlashImageKind::BootUpgrade:
        return LoadImageFile(FlashImageKind::BootCode, bootName) &&
               LoadImageFile(FlashImageKind::Firmware, codeName) &&
               (!withTable || LoadImageFile(FlashImageKind::ChanTable, tableName));
    case FlashImageKind::Firmware:
        return LoadImageFile(FlashImageKind::Firmware, codeName) &&
               (!withTable || LoadImageFile(FlashImageKind::ChanTable, tableName));
    case FlashImageKind::ChanTable:
        return LoadImageFile(FlashImageKind::ChanTable, tableName);
    }
    return false;
}

bool formProgFlash::LoadImageFile(FlashImageKind kind, const std::string& displayName)
{
    const double started = Platform::SecondsSinceMidnight();
    SetProgramCaption("Reading: " + displayName + "\r\n...Please Wait...");
    SetBusyPointer(true);

    ProgFlash::ImageLoadResult result;
    result.kind = kind;
    if (kind == FlashImageKind::ChanTable) {
        General::ByteBuffer tableBytes;
        DidararIVParms::GetChannelTableBytes(tableBytes, vars_.savedParms);
        result.status = ProgFlash::LoadTableImage(vars_.images, tableBytes);
    } else {
        result.path = IsBootKind(kind) ? AppState::BootFileName : AppState::CodeFileName;
        result.status = ProgFlash::LoadImageFile(vars_.images, kind, result.path);
        result.banksForProgram = vars_.images.Of(kind).header.BanksForProgram;
    }

    if (!result.Ok()) {
        SetBusyPointer(false);
        const std::string message = ProgFlash::ImageLoadMessage(result);
        if (!message.empty())
            Platform::MsgBox(message, Platform::MsgButtons::OK, Platform::MsgIcon::Critical);
        StopRun();
        Unload();
        return false;
    }

    if (DebugMode) {
        const char* label = kind == FlashImageKind::ChanTable ? "Table Info Time = "
                            : IsBootKind(kind)                 ? "Boot File Time = "
                                                               : "App File Time = ";
        SetBootInfoCaption(label + SecondsText(started));
        ProgFlash::WriteDebugFile(
            ProgFlash::ImageDumpFileName(kind, AppState::BootFileName, AppState::CodeFileName),
            ProgFlash::ImageDumpText(vars_.images.Of(kind)), false);
    }
    SetBusyPointer(false);
    return true;
}

// ---------------------------------------------------------------------------------------
// Bootloader replies
// ---------------------------------------------------------------------------------------

void formProgFlash::BannerReceived()
{
    auto& v = vars_;
    timerResponse->stop();
    v.modemBootVersion = rx_.Version();
    const std::string versionText = ProgFlash::BootloaderVersionText(v.modemBootVersion);
    SetBootInfoCaption(versionText);
    if (v.flashStage == FlashStage::StageBootVersion) {
        SetProgramCaption(versionText + "\r\n...Resetting Modem...");
        timerResponse->setInterval(v.responseInterval);
        SendRun();
        return;
    }
    SetProgramCaption(versionText + "\r\n...Gathering Statistics...");
    v.retryCount = 0;
    StartResponseTimer();
    v.jobState = FlashJobState::StatsRequest;
}

void formProgFlash::SendStatisticsRequest()
{
    auto& v = vars_;
    rx_.Expect(ProgFlash::BootloaderReply::Statistics);
    Send(BootloaderCommandSet::Statistics);
    v.retryCount = 0;
    timerResponse->setInterval(BootloaderCommandSet::StatisticsResponseMs);
    StartResponseTimer();
    SetProgramCaption("Waiting for Statistics.\r\n...Please Wait...");
}

void formProgFlash::StartStatisticsReceived()
{
    auto& v = vars_;
    v.statistics = rx_.Statistics();
    LogStatistics(true);
    FlashJobState next = FlashJobState::Formatting;
    if (v.flashStage == FlashStage::StageEraseParms) {
        SetProgramCaption("Erasing Parameters.\r\n...Please Wait...");
        next = FlashJobState::ErasePending;
    } else {
        // A boot-code upgrade programs the boot code only when the attached bootloader is
        // older than the boot file.
        if (upgradeBootCode && v.stagesStarted == 1 && v.flashStage == FlashStage::StageBootUpgrade) {
            v.flashStage = v.modemBootVersion.versionNumber < v.images.fileBootVersion.versionNumber
                               ? FlashStage::StageBootCode
                               : FlashStage::StageFirmware;
        }
        SetProgramCaption("Formatting the Flash Data to be Programmed.\r\n...Please Wait...");
        SetBusyPointer(true);
    }
    v.retryCount = 0;
    timerResponse->setInterval(v.responseInterval);
    StartResponseTimer();
    v.jobState = next;
}

void formProgFlash::EndStatisticsReceived()
{
    vars_.statistics = rx_.Statistics();
    LogStatistics(false);
    timerResponse->setInterval(vars_.responseInterval);
    // A bank the reply reports with another CRC than the image's may hold a lost sector: the
    // operator decides whether to program the flash again before the modem is told to run it.
    const std::string mismatch = FlashMismatchReport();
    if (!mismatch.empty() && AskProgramAgain(mismatch))
        return;
    vars_.flashIncomplete = false;
    if (IsLastFlashingStage(vars_.flashStage))
        vars_.flashProgrammed = true;
    if (IsBootCodeStage(vars_.flashStage))
        vars_.bootCodeProgrammed = true;
    SendRun();
}

// The banks whose reported CRC differs from the image's ("Bank 1: CRC = ..., expected ...");
// empty when none does or nothing could be judged.
std::string formProgFlash::FlashMismatchReport() const
{
    const auto kind = ImageKindOfStage(vars_.flashStage);
    if (!kind)
        return {};
    const auto mismatches =
        ProgFlash::CompareBankCrcs(vars_.sectorTable, *kind, vars_.images.Of(*kind), vars_.statistics);
    std::string report;
    for (const auto& bank : mismatches) {
        if (!report.empty())
            report += "; ";
        report += "Bank " + std::to_string(bank.bank) + ": CRC = " + General::Hex8(bank.flashCrc) +
                  ", expected " + General::Hex8(bank.imageCrc);
    }
    return report;
}

// True when the operator has the flash programmed again (the retry is under way, or the job
// moved on while the question was open); false: the stage goes on to the run command.
bool formProgFlash::AskProgramAgain(const std::string& mismatch)
{
    auto& v = vars_;
    // Nothing of the job acts while the question is open: no reply is awaited, no tick counts.
    timerResponse->stop();
    rx_.Expect(ProgFlash::BootloaderReply::None);
    StopRun();
    SetBusyPointer(false);
    const auto answer = Platform::MsgBox("The Flash may NOT hold the Data Sent!\r\n(" + mismatch +
                                             ")\r\nDo you want to Program the Flash again? (Recommended)",
                                         Platform::MsgButtons::YesNo, Platform::MsgIcon::Exclamation);
    // A close while the question was open has ended or moved the job already.
    if (!loaded || v.jobState != FlashJobState::Idle)
        return true;
    if (answer == Platform::MsgResult::Yes) {
        // The bootloader keeps running until the power cycle of the retry.
        StartRetry();
        return true;
    }
    // Loaded as it is: the job's end says again what the flash may hold.
    if (!v.flashMismatch.empty())
        v.flashMismatch += "; ";
    v.flashMismatch += mismatch;
    return false;
}

// The stage whose end finishes the flashing: the firmware, unless the channel table follows
// it, and the channel table.
bool formProgFlash::IsLastFlashingStage(FlashStage stage) const
{
    switch (stage) {
    case FlashStage::StageFirmware:
        return !ChanTableFollowsFirmware();
    case FlashStage::StageChanTable:
        return true;
    default:
        return false;
    }
}

void formProgFlash::LogStatistics(bool start)
{
    if (!DebugMode)
        return;
    if (const auto file = ProgFlash::StatisticsLogFileName(vars_.flashStage, AppState::BootFileName,
                                                           AppState::CodeFileName))
        ProgFlash::WriteDebugFile(*file, ProgFlash::StatisticsLogText(vars_.statistics, start), true);
}

// ---------------------------------------------------------------------------------------
// Sectors
// ---------------------------------------------------------------------------------------

void formProgFlash::PrepareSectors(FlashStage stage)
{
    auto& v = vars_;
    timerResponse->stop();
    const double started = Platform::SecondsSinceMidnight();
    prepareResult_ = ProgFlash::PrepareSectors(v.sectorTable, stage, v.statistics, v.images, DebugMode,
                                               ChanTableFollowsFirmware());
    if (DebugMode) {
        const auto kind = ImageKindOfStage(stage);
        const char* label = !kind                                  ? "Format Flash Time = "
                            : *kind == FlashImageKind::ChanTable ? "Format Table Flash Time = "
                            : IsBootKind(*kind)                  ? "Format Boot Flash Time = "
                                                                 : "Format App Flash Time = ";
        SetBootInfoCaption(label + SecondsText(started));
        ProgFlash::WriteDebugFile(ProgFlash::SectorDumpFileName(),
                                  ProgFlash::SectorDumpText(v.sectorTable), false);
    }
    SetBusyPointer(false);
}

void formProgFlash::StartSectorWrite(FlashStage stage)
{
    auto& v = vars_;
    const auto kind = ImageKindOfStage(stage);
    if (!kind)
        return;
    std::string fileName;
    if (*kind == FlashImageKind::ChanTable) {
        SetProgramCaption("Sending Table Information");
    } else {
        fileName = General::GetFileNamePart(IsBootKind(*kind) ? AppState::BootFileName
                                                              : AppState::CodeFileName);
        SetProgramCaption("Sending: " + fileName);
    }
    const SectorRange& range = v.sectorTable.Range(*kind);
    v.lastSector = range.lastSector;
    v.sectorsToWrite = range.sectorCount;
    v.sectorsWritten = 0;
    v.currentSector = prepareResult_ == ProgFlash::PrepareResult::Ok
                          ? v.sectorTable.NextUsedSector(range.firstSector, range.lastSector)
                          : -1;

    if (v.currentSector < 0) {
        const std::string subject = *kind == FlashImageKind::ChanTable ? "Table Information" : fileName;
        std::string detail;
        switch (prepareResult_) {
        case ProgFlash::PrepareResult::UnusableGeometry:
            detail = "The Modem's Bootloader reported a Flash Layout that can NOT be Programmed!" +
                     std::string("\r\n(Sectors/Bank = ") + std::to_string(v.statistics.SectorsPerBank) +
                     ", Bytes/Sector = " + std::to_string(v.statistics.BytesPerSector) + ")";
            break;
        case ProgFlash::PrepareResult::ImageNotFormatted:
            detail = subject + " does NOT fit the Modem's Flash!";
            break;
        default:
            detail = *kind == FlashImageKind::ChanTable ? "Table Information is InValid!"
                                                        : fileName + " is not a Valid File!";
            break;
        }
        const std::string message = "No Data to Send!  \r\n" + detail;
        if (v.parmsAtRisk) {
            HandleFailure(message, true);
            return;
        }
        Platform::MsgBox(message, Platform::MsgButtons::OK);
        StopRun();
        Unload();
        return;
    }

    // From the first frame on, the flash holds part of this image until the end statistics
    // show all of it.
    v.flashIncomplete = true;
    v.flashProgrammed = false;
    v.framesSent = 0;
    v.lateAcks = 0;
    SendSectorFrame(v.currentSector);
    v.jobState = FlashJobState::WritingSectors;
    StartResponseTimer();
    v.retryCount = 0;
}

void formProgFlash::SendSectorFrame(std::int32_t sector)
{
    rx_.Expect(ProgFlash::BootloaderReply::SectorAck);
    if (const auto frame = vars_.sectorTable.SectorFrame(sector)) {
        Send(*frame);
        ++vars_.framesSent;
    }
    StartResponseTimer();
}

void formProgFlash::SectorAcknowledged()
{
    auto& v = vars_;
    timerResponse->stop();
    ++v.sectorsWritten;
    SetPercent(ProgFlash::ProgressPercent(v.sectorsWritten, v.sectorsToWrite));
    v.currentSector = v.currentSector >= 0 && v.currentSector < v.lastSector
                          ? v.sectorTable.NextUsedSector(v.currentSector + 1, v.lastSector)
                          : -1;
    // A frame that was resent may be answered once for each copy. Those answers are awaited
    // (for one time-out at most) before anything else goes out, so that none of them is
    // taken for the next frame's.
    v.lateAcks = static_cast<std::int16_t>(std::max(0, v.framesSent - 1));
    v.framesSent = 0;
    if (v.lateAcks > 0) {
        rx_.Expect(ProgFlash::BootloaderReply::SectorAck);
        StartResponseTimer();
        return;
    }
    SendAfterAck();
}

void formProgFlash::LateAckReceived()
{
    auto& v = vars_;
    --v.lateAcks;
    if (v.lateAcks > 0) {
        rx_.Expect(ProgFlash::BootloaderReply::SectorAck);
        return;
    }
    timerResponse->stop();
    SendAfterAck();
}

// The step after an acknowledged sector: the next marked sector, or the end statistics.
void formProgFlash::SendAfterAck()
{
    auto& v = vars_;
    if (v.currentSector >= 0) {
        // Stop-and-wait: the next frame goes out from here, whichever window is in front
        // while the job holds the line.
        if (StepsOn()) {
            SendSectorFrame(v.currentSector);
            v.retryCount = 0;
        }
        return;
    }
    SendStatisticsRequest();
    v.jobState = FlashJobState::AwaitEndStats;
}

// ---------------------------------------------------------------------------------------
// Erase and run
// ---------------------------------------------------------------------------------------

void formProgFlash::SendErase()
{
    auto& v = vars_;
    if (!StepsOn()) {
        v.jobState = FlashJobState::ErasePending;
        StartResponseTimer();
        return;
    }
    timerResponse->stop();
    rx_.Expect(ProgFlash::BootloaderReply::BannerNoPrompt);
    Send(BootloaderCommandSet::EraseParameters);
    v.eraseSent = true;
    v.jobState = FlashJobState::AwaitEraseReply;
    v.retryCount = 0;
    StartResponseTimer();
}

void formProgFlash::SendRun()
{
    if (!StepsOn()) {
        vars_.jobState = FlashJobState::RunPending;
        return;
    }
    RunNow();
}

void formProgFlash::RunNow()
{
    auto& v = vars_;
    if (EngineerMode && DebugMode)
        MainWindowSeam::Current().ClearPrimaryTerminals();
    timerResponse->stop();
    rx_.Expect(ProgFlash::BootloaderReply::None);
    Send(BootloaderCommandSet::Run);
    ComGen::PrimaryComm().SetImmediateReceive(false);
    v.jobState = FlashJobState::RunSent;
    SetProgramCaption("Resetting Modem.\r\n...Please Wait...");
    if (IsBootCodeStage(v.flashStage)) {
        // New boot code sends no restart frame: the firmware stage follows after 14 ticks.
        v.retryCount = 0;
        StartResponseTimer();
        return;
    }
    // The application announces itself with a restart frame on the link's QSP settings, once
    // the modem has taken the command at the bootloader's.
    General::Delay(0.1F, false);
    classComm& link = ComGen::PrimaryComm();
    link.RegisterForQspData(this, false);
    link.DeRegisterForRawData(this);
    link.OverrideQspSettings();
    v.jobState = FlashJobState::AwaitRestart;
    v.retryCount = 0;
    StartResponseTimer();
}

// The run command as a job ends, and the tenth of a second the run command of a stage gives
// the modem to take it at the bootloader's settings before anything changes the line.
void formProgFlash::SendRunCommand()
{
    rx_.Expect(ProgFlash::BootloaderReply::None);
    Send(BootloaderCommandSet::Run);
    General::Delay(0.1F, false);
}

// Closed while the bootloader runs a job that has not sent its run command (an erase before
// its command, a version read whose run command waits for the window), or while the version
// read awaits the restart its run command asked for: the modem is sent back to its application
// where it has not been, and the window goes once the application has announced itself; a
// modem that stays silent (still in its bootloader) is reported first. The command goes at the
// bootloader's settings whichever window is active.
void formProgFlash::CloseAfterRestart()
{
    auto& v = vars_;
    v.closeAfterRestart = true;
    closeNotice_ = "Closing when the Modem has restarted.";
    // The run command after a stage's load goes out only once its end statistics matched.
    v.stageLoadedAtClose =
        v.parmsAtRisk && (v.jobState == FlashJobState::RunSent || v.jobState == FlashJobState::AwaitRestart);
    if (v.jobState == FlashJobState::AwaitRestart || v.jobState == FlashJobState::RunSent) {
        // The run command went out: the restart it awaits ends the close.
        SetProgramCaption(programCaption_);
        return;
    }
    timerResponse->setInterval(vars_.responseInterval);
    ApplyBootloaderSettings();
    RunNow();
}

void formProgFlash::EndCloseAfterRestart()
{
    auto& v = vars_;
    if (v.parmsAtRisk) {
        // The modem runs its application again (or was waited for long enough): the job ends
        // as a close does, the retry, the restore and the save offered with the modem there.
        v.closeAfterRestart = false;
        closeNotice_.clear();
        if (std::exchange(v.stageLoadedAtClose, false)) {
            if (v.flashStage == FlashStage::StageChanTable) {
                v.flashingDone = true;
                v.flashProgrammed = true;
            } else if (v.flashStage == FlashStage::StageFirmware && !ChanTableFollowsFirmware()) {
                v.flashProgrammed = true;
            }
        }
        StopRun();
        SetProgramCaption(programCaption_);
        v.closeAsked = true;
        AskRetry(true);
        return;
    }
    StopRun();
    Unload();
}

void formProgFlash::AfterRestart()
{
    auto& v = vars_;
    NoteUnitHere(); // the load's own power cycle is over
    if (v.closeAfterRestart) {
        EndCloseAfterRestart();
        return;
    }
    switch (v.flashStage) {
    case FlashStage::StageBootCode:
    case FlashStage::StageBootUpgrade:
        StartStage(FlashStage::StageFirmware);
        break;
    case FlashStage::StageFirmware:
        if (ChanTableFollowsFirmware()) {
            StartStage(FlashStage::StageChanTable);
            break;
        }
        v.flashProgrammed = true;
        if (v.restoreParms) {
            v.restoreAfterDefaults = true;
            StartFactoryDefaults();
        } else {
            FinishRun();
        }
        break;
    case FlashStage::StageChanTable:
        // The table is the last flashing stage: a factory-defaults job after it leads to the
        // restore (or ends the job), never to another round of flashing.
        v.flashingDone = true;
        v.flashProgrammed = true;
        if (v.doFactoryDefaults) {
            v.restoreAfterDefaults = v.restoreParms;
            StartFactoryDefaults();
        } else if (v.restoreParms) {
            StartParmRestore();
        } else {
            FinishRun();
        }
        break;
    case FlashStage::StageBootVersion:
        EndBootVersionJob();
        break;
    default:
        break;
    }
}

void formProgFlash::EndBootVersionJob()
{
    auto& v = vars_;
    StopRun();
    jobOpen_ = false; // the window stays open for another job
    v.flashStage = FlashStage::None;
    buttonOK->setEnabled(true);
    SetProgramCaption(ProgFlash::BootloaderVersionText(v.modemBootVersion));
    // Leaving the program, asked for while the job ran, goes on now.
    KeyedUnitsAtQuit::LineJobEnded();
}

void formProgFlash::RestartMissed()
{
    auto& v = vars_;
    if (v.closeAfterRestart && v.parmsAtRisk) {
        // Closed: the job goes no further. A stage whose application announces itself and did
        // not is told.
        if (!IsBootCodeStage(v.flashStage) &&
            !(v.flashStage == FlashStage::StageFirmware && ChanTableFollowsFirmware()))
            Platform::MsgBox("Modem did NOT Respond with Restart.\r\n"
                             "Make sure Serial Cable is Connected to Correct Port.",
                             Platform::MsgButtons::OK, Platform::MsgIcon::Information, "Error");
        NoteUnitHere();
        EndCloseAfterRestart();
        return;
    }
    if (IsBootCodeStage(v.flashStage)) {
        StartStage(FlashStage::StageFirmware);
        return;
    }
    if (v.flashStage == FlashStage::StageFirmware && ChanTableFollowsFirmware()) {
        StartStage(FlashStage::StageChanTable);
        return;
    }
    Platform::MsgBox("Modem did NOT Respond with Restart.\r\n"
                     "Make sure Serial Cable is Connected to Correct Port.",
                     Platform::MsgButtons::OK, Platform::MsgIcon::Information, "Error");
    if (v.closeAfterRestart) {
        EndCloseAfterRestart();
        return;
    }
    if (v.flashStage == FlashStage::StageBootVersion) {
        // The version was read; the job ends here as after the restart, and holds nothing
        // more: OK runs it again, and the other windows' jobs may go on.
        EndBootVersionJob();
        return;
    }
    if (v.flashStage != FlashStage::StageFirmware && v.flashStage != FlashStage::StageChanTable)
        return;
    // The run command went out after a load whose end statistics matched the images.
    v.flashProgrammed = true;
    NoteUnitHere(); // as far as the job can know, its own power cycle is over
    if (v.flashStage == FlashStage::StageChanTable) {
        v.flashingDone = true;
        v.restoreAfterDefaults = v.doFactoryDefaults && v.restoreParms;
    }
    if (v.doFactoryDefaults)
        StartFactoryDefaults();
    else if (v.restoreParms)
        StartParmRestore();
    else
        FinishRun();
}
