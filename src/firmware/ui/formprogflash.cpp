// The programming window: its controls, load and unload, activation, buttons, timers and the
// dispatch of the link's callbacks to the job's steps.
#include "firmware/ui/formprogflash.h"

#include "app/appstate.h"
#include "foundation/ui/mainwindowseam.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/panel3d.h"
#include "link/classcomm.h"
#include "link/rings.h"
#include "modem/ui/unitwriter.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/keyedunitsatquit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Program text (lines ending CR LF) as a label shows it.
QString WidgetText(const std::string& text)
{
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        lines += text[i];
    }
    return QString::fromLatin1(lines.data(), static_cast<qsizetype>(lines.size()));
}

std::string ProgramTextOf(const QLabel& label)
{
    const QByteArray bytes = label.text().toLatin1();
    std::string text;
    for (const char c : bytes) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    return text;
}

QPushButton* MakeButton(QWidget& parent, const char* objectName, const char* caption)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), &parent);
    button->setObjectName(QString::fromLatin1(objectName));
    return button;
}

// Runs an event handler; an error inside it is logged and goes no further.
template <typename Handler>
void Guarded(const char* what, Handler&& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& error) {
        qWarning("formProgFlash.%s: %s", what, error.what());
    } catch (...) {
        qWarning("formProgFlash.%s: unknown error", what);
    }
}

QTimer* MakeTimer(ToolWindow& window, const char* objectName, int intervalMs)
{
    auto* timer = new QTimer(&window);
    timer->setObjectName(QString::fromLatin1(objectName));
    timer->setInterval(intervalMs);
    window.RegisterTimer(timer);
    return timer;
}

} // namespace

formProgFlash::formProgFlash()
{
    setObjectName("formProgFlash");
    setWindowTitle("Program Flash");

    labelProgram = new QLabel(this);
    labelProgram->setObjectName("labelProgram");
    labelProgram->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    labelProgram->setWordWrap(true);
    labelProgram->setMinimumSize(420, 70);
    labelBootInfo = new QLabel(this);
    labelBootInfo->setObjectName("labelBootInfo");
    labelBootInfo->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    labelBootInfo->setWordWrap(true);
    labelBootInfo->setMinimumSize(420, 40);
    panelPercent = new Panel3D(this);
    panelPercent->setObjectName("panelPercent");
    panelPercent->SetFloodShowPct(true);
    panelPercent->setMinimumHeight(24);
    buttonOK = MakeButton(*this, "buttonOK", "&OK");
    buttonCancel = MakeButton(*this, "buttonCancel", "&Cancel");
    timerAutoStart = MakeTimer(*this, "timerAutoStart", 100);
    timerResponse = MakeTimer(*this, "timerResponse", BootloaderCommandSet::ResponseMs);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buttonOK);
    buttons->addWidget(buttonCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelProgram);
    layout->addWidget(labelBootInfo);
    layout->addWidget(panelPercent);
    layout->addLayout(buttons);

    connect(buttonOK, &QPushButton::clicked, this,
            [this] { Guarded("buttonOK_Click", [this] { buttonOK_Click(); }); });
    connect(buttonCancel, &QPushButton::clicked, this,
            [this] { Guarded("buttonCancel_Click", [this] { buttonCancel_Click(); }); });
    connect(timerAutoStart, &QTimer::timeout, this,
            [this] { Guarded("timerAutoStart_Timer", [this] { timerAutoStart_Timer(); }); });
    connect(timerResponse, &QTimer::timeout, this,
            [this] { Guarded("timerResponse_Timer", [this] { timerResponse_Timer(); }); });

    SetProgramCaption(ProgramCaptionAtLoad);
    SetBootInfoCaption(BootInfoCaptionAtLoad);
}

formProgFlash::~formProgFlash()
{
    SetBusyPointer(false);
}

// ---------------------------------------------------------------------------------------
// Captions, progress and small helpers
// ---------------------------------------------------------------------------------------

std::string formProgFlash::ProgramText() const
{
    return ProgramTextOf(*labelProgram);
}

std::string formProgFlash::BootInfoText() const
{
    return ProgramTextOf(*labelBootInfo);
}

int formProgFlash::PercentShown() const
{
    return panelPercent->FloodPercent();
}

void formProgFlash::SetProgramCaption(const std::string& text)
{
    programCaption_ = text;
    labelProgram->setText(WidgetText(closeNotice_.empty() ? text : text + "\r\n" + closeNotice_));
}

void formProgFlash::SetBootInfoCaption(const std::string& text)
{
    labelBootInfo->setText(WidgetText(text));
}

void formProgFlash::SetPercent(int percent)
{
    panelPercent->SetFloodPercent(std::clamp(percent, 0, 100));
}

void formProgFlash::StartResponseTimer()
{
    timerResponse->start();
}

// The busy pointer over every window, from one step of the job to a later one.
void formProgFlash::SetBusyPointer(bool busy)
{
    if (!busy)
        busyPointer_.reset();
    else if (!busyPointer_)
        busyPointer_.emplace();
}

void formProgFlash::Send(std::string_view text)
{
    ComGen::PrimaryComm().SendString(text, BootloaderCommandSet::TxMode);
}

void formProgFlash::CountResend()
{
    MainWindowSeam::Current().IncrementTestNumber(true);
}

void formProgFlash::ApplyBootloaderSettings()
{
    classComm& link = ComGen::PrimaryComm();
    link.OverrideHandshaking(BootloaderCommandSet::TxMode, false, 0);
    link.OverrideSettings(BootloaderCommandSet::BaudRate, false, BootloaderCommandSet::DataBits,
                          BootloaderCommandSet::StopBits, std::string(BootloaderCommandSet::Parity));
}

void formProgFlash::StopRun()
{
    vars_.jobState = FlashJobState::Idle;
    // The link paces its receiving again and its driver is put back as it was.
    ComGen::PrimaryComm().SetImmediateReceive(false);
}

// ---------------------------------------------------------------------------------------
// Persistence
// ---------------------------------------------------------------------------------------

void formProgFlash::SaveFormParameters(const std::string& fileName, const std::string& sectionName)
{
    // Written in every run, also when the window was never opened.
    General::WriteIni(fileName, sectionName, "Left", savedLeft);
    General::WriteIni(fileName, sectionName, "Top", savedTop);
}

// ---------------------------------------------------------------------------------------
// Load, activation, unload
// ---------------------------------------------------------------------------------------

void formProgFlash::Form_Load()
{
    // The job's code is its own whoever calls it: what it sends and sets on the line is the
    // load's (the link's hold judges by the acting window).
    const ComGen::ActingAs acting(this);
    vars_ = ProgFlashJobVars{};
    jobOpen_ = false;
    afterJob_ = {};
    closeNotice_.clear();
    rx_ = ProgFlash::BootloaderReplyDecoder{};
    prepareResult_ = ProgFlash::PrepareResult::Ok;

    // Controls back to their design-time state.
    timerAutoStart->stop();
    timerAutoStart->setInterval(100);
    timerResponse->stop();
    timerResponse->setInterval(BootloaderCommandSet::ResponseMs);
    SetProgramCaption(ProgramCaptionAtLoad);
    SetBootInfoCaption(BootInfoCaptionAtLoad);
    SetPercent(0);

    vars_.flashStage = FlashStage::None;
    vars_.doFactoryDefaults = false;
    vars_.restoreParms = false;
    vars_.failureCount = 0;
    vars_.verifyAttempts = 0;
    vars_.responseInterval = timerResponse->interval();
    vars_.savedProgramCaption = ProgramText();
    vars_.savedBootInfoCaption = BootInfoText();
    buttonOK->setEnabled(true);
    if (readBootCodeVerOnly)
        vars_.helpContextId = HelpBootVersion;
    else if (upgradeBootCode)
        vars_.helpContextId = HelpBootUpgrade;
    vars_.savedParms = UserParms;
    vars_.jobState = FlashJobState::Idle;
    if (autoStart) {
        timerAutoStart->stop();
        timerAutoStart->start();
    }
}

void formProgFlash::Form_Activate()
{
    const ComGen::ActingAs acting(this);
    if (!loaded)
        return;
    // The line is the bootloader's only while the job talks to it; while the parameter
    // windows read or program the modem for the job, it carries their settings (another
    // window, a terminal, may have set its own meanwhile), as their own activation gives it.
    if (vars_.jobState == FlashJobState::AwaitRestart || RunsParameterWindows())
        ComGen::PrimaryComm().OverrideQspSettings();
    else if (TalksToBootloader())
        ApplyBootloaderSettings();

    switch (vars_.jobState) {
    case FlashJobState::ParmsRead:
        // Everything that can refuse the job (files, headers, sizes, banks, model, the
        // setup-port question) comes before the factory-defaults command: a refused job
        // leaves the modem's parameters as they were.
        if (vars_.flashStage == FlashStage::StageReadParms && FirstFlashingStage() != FlashStage::None &&
            ReadyToFlash(FirstFlashingStage()))
            StartFactoryDefaults();
        break;
    case FlashJobState::WritingSectors:
        // The frame that waited for this activation goes out. A copy on its way, or answers
        // to earlier copies awaited, keep their wait: another copy would only be answered
        // once more.
        if (vars_.lateAcks == 0 && vars_.framesSent == 0) {
            SendSectorFrame(vars_.currentSector);
            vars_.retryCount = 0;
        }
        break;
    case FlashJobState::RunPending:
        SendRun();
        break;
    case FlashJobState::DefaultsDone:
        AfterFactoryDefaults();
        break;
    case FlashJobState::RestoreDone:
        StartVerifyRead();
        break;
    case FlashJobState::VerifyDone:
        if (vars_.parmsVerified)
            FinishRun();
        else
            StartParmRestore();
        break;
    case FlashJobState::AwaitEraseReply:
        SendErase();
        vars_.retryCount = 0;
        break;
    default:
        break;
    }
}

bool formProgFlash::Form_QueryUnload(UnloadMode unloadMode)
{
    const ComGen::ActingAs acting(this);
    // Once the factory defaults have run, the operator's close (the close box, another
    // firmware command) ends the job through the failure dialogue;
    // the window stays until it ends. An erase whose command has gone out ends first: a modem
    // left in its bootloader would answer no other command. A job whose modem is in its
    // bootloader otherwise (the erase before its command, the version read before its run
    // command) sends the modem back to its application and closes once it has restarted, as
    // a version read closed while it awaits that restart does; before the banner the job ends
    // at once (the unload sends the run command).
    if (unloadMode == UnloadMode::Code)
        return true;
    // The program's quit ends nothing of the job: it waits for the job's end, which the main
    // window's close hears of (KeyedUnitsAtQuit::WaitForLineJob, LineJobEnded).
    if (unloadMode == UnloadMode::MdiForm)
        return !JobUnderWay();
    const bool erasing = EraseUnderWay();
    const bool runFirst = RunBeforeClose();
    if (!vars_.parmsAtRisk && !erasing && !runFirst)
        return true;
    if (runFirst)
        CloseAfterRestart();
    else if (erasing)
        PutOffClose("Closing when the Parameters are Erased.");
    else
        CloseDuringJob();
    if (!loaded) {
        // The job has ended here: the caller carries on at once.
        DropRequest();
    }
    return false;
}

void formProgFlash::DropRequest()
{
    afterJob_ = {};
}

bool formProgFlash::QuitPending() const
{
    return KeyedUnitsAtQuit::WaitsForLineJob();
}

// A job with nothing of the modem's parameters at stake (an erase before its command, a
// version read), closed between the bootloader's banner and the modem's restart: the close
// waits for the modem's application, sending the run command first where it has not gone out
// (once; a second close goes at once). Before the banner the modem may never have entered its
// bootloader, and no restart would come to end the wait.
bool formProgFlash::RunBeforeClose() const
{
    if (!loaded || EraseUnderWay() || vars_.parmsAtRisk || vars_.closeAfterRestart)
        return false;
    return vars_.jobState == FlashJobState::AwaitRestart ||
           (BootloaderMayBeRunning() && vars_.jobState != FlashJobState::AwaitBanner);
}

// From the erase command on, until the bootloader's answer to it has ended the job.
bool formProgFlash::EraseUnderWay() const
{
    return loaded && progEraseParms && vars_.eraseSent && BootloaderMayBeRunning();
}

void formProgFlash::PutOffClose(const char* notice)
{
    vars_.closePending = true;
    closeNotice_ = notice;
    SetProgramCaption(programCaption_);
}

bool formProgFlash::Form_Unload()
{
    const ComGen::ActingAs acting(this);
    // The job ends here: a stop question it has outlived closes, and the normal pointer is
    // back before any question below.
    if (stopQuestion_ != nullptr)
        stopQuestion_->Close();
    SetBusyPointer(false);
    if (vars_.parmsAtRisk) {
        // Closed in the middle of a job: what was kept is offered for saving, not dropped.
        LeaveBootloader();
        OfferSave();
    } else {
        // Any job that ends here with the bootloader running (an erase before its command, a
        // version read before its run command): the modem leaves its bootloader.
        LeaveBootloader();
    }
    autoStart = false;
    timerAutoStart->stop();
    timerResponse->stop();
    classComm& link = ComGen::PrimaryComm();
    link.SetImmediateReceive(false);
    link.DeRegisterForAll(this);
    jobOpen_ = false;
    // A read or parameter job asked for during this load tells this window no more.
    ParmSubscriberList<ParmsSubscriber>::Forget(this);
    ParmSubscriberList<ProgCompleteSubscriber>::Forget(this);
    vars_.images = FlashImages{};
    vars_.statistics = BootloaderStatistics{};
    vars_.sectorTable = ProgFlash::SectorTable{};
    rx_ = ProgFlash::BootloaderReplyDecoder{};
    if (!buttonOK->isEnabled()) {
        link.RestoreTcpUseZovaPort();
        link.RestoreTcpUseIpPort();
    }
    closeNotice_.clear();
    // The job has ended: leaving the program, asked for while it ran, goes on now, and comes
    // before any command asked for since.
    if (QuitPending())
        DropRequest();
    KeyedUnitsAtQuit::LineJobEnded();
    if (afterJob_) {
        // What the operator asked meanwhile, once this unload has finished (unless the one
        // who asked has carried it out already, or the window was shown again).
        QTimer::singleShot(0, this, [this] {
            if (!loaded && afterJob_)
                std::exchange(afterJob_, {})();
        });
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Buttons and timers
// ---------------------------------------------------------------------------------------

// What one attempt of the job learns starts afresh with each attempt (OK, or a retry).
void formProgFlash::StartAttempt()
{
    auto& v = vars_;
    v.stagesStarted = 0;
    v.verifyAttempts = 0;
    v.missedVerifyReads = 0;
    v.flashingDone = false;
    v.flashProgrammed = false;
    v.flashMismatch.clear();
    v.flashAbandoned = false;
    v.closeAsked = false;
    // What the modem's parameters are (factory values, or not known after an unanswered
    // factory-defaults job) outlives a retry: defaultsUnanswered stays as it is.
    v.restoreFailed = false; // a new attempt: its ending may offer the restore again
}

void formProgFlash::buttonOK_Click()
{
    const ComGen::ActingAs acting(this);
    if (!loaded || vars_.jobState != FlashJobState::Idle)
        return;
    // Another window's job that writes to the unit has it (its restart included): the load
    // would cut into it; refused with a word naming that job.
    if (!UnitWriter::JobMayStart(this))
        return;
    buttonOK->setEnabled(false);
    jobOpen_ = true;

    // The bootloader is reached on the link's serial port only.
    classComm& link = ComGen::PrimaryComm();
    link.CloseCommPort();
    link.OverrideTcpUseZovaPort(link.GetTcpHostName(), link.GetTcpRemotePort(), 23, false, -1);
    link.OverrideTcpUseIpPort(link.GetTcpHostName(), link.GetTcpRemotePort(), 23, false, -1);
    link.OpenCommPort(true);
    // The job holds the link from its first step (ExclusiveLinkJob): the hold is found among
    // the link's windows, so the window is on the link from here on, watching its unit's line.
    link.RegisterForDsrChange(this, false);

    StartAttempt();

    if (progEraseParms) {
        vars_.fileModel = 0;
        ApplyBootloaderSettings();
        StartStage(FlashStage::StageEraseParms);
    } else if (readBootCodeVerOnly) {
        vars_.fileModel = 0;
        ApplyBootloaderSettings();
        StartStage(FlashStage::StageBootVersion);
    } else if (!progChanTable || progBootCode || progAppCode) {
        vars_.fileModel = ProgFlash::ReadFileModel(AppState::CodeFileName);
        vars_.flashStage = FlashStage::StageReadParms;
        ReadCurrentParms(ReadModeParmsAndTable);
        vars_.jobState = FlashJobState::ReadingParms;
        vars_.tableOnly = false;
    } else {
        vars_.fileModel = 3;
        vars_.flashStage = FlashStage::StageReadParms;
        ReadCurrentParms(ReadModeParms);
        vars_.jobState = FlashJobState::ReadingParms;
        vars_.tableOnly = true;
    }
    MainWindowSeam::Current().IncrementTestNumber(false);
}

void formProgFlash::buttonCancel_Click()
{
    const ComGen::ActingAs acting(this);
    const auto state = static_cast<std::int32_t>(vars_.jobState);
    const bool honoured = state <= static_cast<std::int32_t>(FlashJobState::Formatting) ||
                          vars_.jobState == FlashJobState::ErasePending ||
                          vars_.jobState == FlashJobState::AwaitEraseReply;
    if (vars_.jobState == FlashJobState::AwaitUnitBack) {
        EndUnitWait();
        return;
    }
    if (!honoured) {
        // A parameter job runs in its own window: the Cancel waits for its end, and then ends
        // the job as a close does.
        if (vars_.parmsAtRisk && ParmJobUnderWay()) {
            vars_.closeAsked = true;
            PutOffClose("Closing when the Parameter Job has ended.");
        }
        return;
    }
    if (vars_.parmsAtRisk) {
        // After the factory defaults a Cancel is a job ending short of the restore: the
        // modem leaves its bootloader and the operator decides about the kept parameters.
        LeaveBootloader();
        AskRetry(true);
        return;
    }
    StopRun();
    Unload();
}

void formProgFlash::StepOnAfterParmJob()
{
    if (IsActiveChild()) {
        Form_Activate();
        return;
    }
    if (!StepsOn())
        return;
    // The parameter windows go once their call-backs have run, and the window active before
    // them comes back: this one, whose activation takes the step, or another window that
    // stays in front while the job holds the line, and the step comes without it.
    QTimer::singleShot(0, this, [this] {
        Guarded("StepOnAfterParmJob", [this] {
            const bool parmWindowInFront =
                GlobalWindow<formParmsRdWr>().IsActiveChild() || GlobalWindow<formParmsGetCurrent>().IsActiveChild();
            if (!loaded || IsActiveChild() || parmWindowInFront || !StepsOn())
                return;
            switch (vars_.jobState) {
            case FlashJobState::ParmsRead:
            case FlashJobState::DefaultsDone:
            case FlashJobState::RestoreDone:
            case FlashJobState::VerifyDone:
                Form_Activate();
                break;
            default:
                break;
            }
        });
    });
}

void formProgFlash::timerAutoStart_Timer()
{
    const ComGen::ActingAs acting(this);
    if (!IsActiveChild())
        return;
    timerAutoStart->stop();
    if (vars_.jobState == FlashJobState::Idle)
        buttonOK_Click();
}

void formProgFlash::timerResponse_Timer()
{
    const ComGen::ActingAs acting(this);
    // A close that waits for the modem's restart counts its wait whichever window is in front:
    // the operator has left the job, and a restart that does not come is told all the same.
    if (!loaded || (!StepsOn() && !vars_.closeAfterRestart))
        return;
    timerResponse->stop();
    auto& v = vars_;
    switch (v.jobState) {
    case FlashJobState::BootRequest:
        rx_.Expect(ProgFlash::BootloaderReply::Banner);
        Send(BootloaderCommandSet::BootRequest);
        v.retryCount = 0;
        StartResponseTimer();
        v.jobState = FlashJobState::AwaitBanner;
        break;
    case FlashJobState::AwaitBanner:
        if (v.retryCount < BootloaderCommandSet::MaxResends) {
            ++v.retryCount;
            rx_.Expect(ProgFlash::BootloaderReply::Banner);
            Send(BootloaderCommandSet::BootRequest);
            StartResponseTimer();
            CountResend();
        } else {
            HandleFailure("Modem not responding with Boot Information!", false);
        }
        break;
    case FlashJobState::StatsRequest:
        SendStatisticsRequest();
        v.jobState = FlashJobState::AwaitStartStats;
        break;
    case FlashJobState::AwaitStartStats:
    case FlashJobState::AwaitEndStats:
        if (v.retryCount < BootloaderCommandSet::MaxResends) {
            ++v.retryCount;
            rx_.Expect(ProgFlash::BootloaderReply::Statistics);
            Send(BootloaderCommandSet::Statistics);
            StartResponseTimer();
            CountResend();
        } else {
            HandleFailure("Modem not responding with Statistics!",
                          v.jobState == FlashJobState::AwaitEndStats);
        }
        break;
    case FlashJobState::Formatting:
        PrepareSectors(v.flashStage);
        StartSectorWrite(v.flashStage);
        break;
    case FlashJobState::WritingSectors:
        if (v.lateAcks > 0) {
            // The answers to the earlier copies did not all come: the job goes on.
            v.lateAcks = 0;
            SendAfterAck();
        } else if (v.retryCount < BootloaderCommandSet::MaxResends) {
            ++v.retryCount;
            SendSectorFrame(v.currentSector);
            CountResend();
        } else {
            HandleFailure("Modem not responding to Program!", true);
        }
        break;
    case FlashJobState::RunSent:
        if (v.flashStage == FlashStage::StageBootCode || v.flashStage == FlashStage::StageBootUpgrade) {
            if (v.retryCount < RestartTickLimit) {
                ++v.retryCount;
                StartResponseTimer();
            } else if (v.closeAfterRestart) {
                RestartMissed(); // closed: the new boot code's wait ends the close
            } else {
                StartStage(FlashStage::StageFirmware);
            }
        } else {
            classComm& link = ComGen::PrimaryComm();
            link.RegisterForQspData(this, false);
            link.DeRegisterForRawData(this);
            link.OverrideQspSettings();
            v.retryCount = 0;
            StartResponseTimer();
            if (EngineerMode && DebugMode)
                MainWindowSeam::Current().ClearPrimaryTerminals();
            v.jobState = FlashJobState::AwaitRestart;
        }
        break;
    case FlashJobState::AwaitRestart:
        if (v.retryCount < RestartTickLimit) {
            ++v.retryCount;
            StartResponseTimer();
        } else {
            RestartMissed();
        }
        break;
    case FlashJobState::ErasePending:
        SendErase();
        break;
    case FlashJobState::AwaitUnitBack:
        if (UnitOnCable())
            UnitBack();
        else
            StartResponseTimer();
        break;
    case FlashJobState::AwaitEraseReply:
        if (v.retryCount < BootloaderCommandSet::MaxResends) {
            // The resends are counted across SendErase, which starts its own count at 0.
            const std::int16_t resends = static_cast<std::int16_t>(v.retryCount + 1);
            SendErase();
            v.retryCount = resends;
            CountResend();
        } else {
            HandleFailure("Modem not responding to Erase Parameters!", false);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Link callbacks
// ---------------------------------------------------------------------------------------

void formProgFlash::RxRawData(std::string& rxStr)
{
    const ComGen::ActingAs acting(this);
    if (!loaded)
        return;
    switch (vars_.jobState) {
    case FlashJobState::AwaitBanner:
        if (rx_.Feed(rxStr))
            BannerReceived();
        else
            StartResponseTimer();
        break;
    case FlashJobState::AwaitStartStats:
        if (rx_.Feed(rxStr))
            StartStatisticsReceived();
        else
            StartResponseTimer();
        break;
    case FlashJobState::WritingSectors:
        if (rx_.Feed(rxStr)) {
            if (vars_.lateAcks > 0)
                LateAckReceived();
            else
                SectorAcknowledged();
        }
        break;
    case FlashJobState::AwaitEndStats:
        if (rx_.Feed(rxStr))
            EndStatisticsReceived();
        else
            StartResponseTimer();
        break;
    case FlashJobState::AwaitEraseReply:
        if (rx_.Feed(rxStr)) {
            FinishRun();
        } else {
            StartResponseTimer();
        }
        break;
    default:
        break;
    }
}

void formProgFlash::RxDsrChange(bool& dsrFlag)
{
    const ComGen::ActingAs acting(this);
    if (!loaded)
        return;
    if (vars_.jobState == FlashJobState::WaitPowerOff && !dsrFlag) {
        SetProgramCaption("Please Power ON the Modem....");
        vars_.jobState = FlashJobState::WaitPowerOn;
    } else if (vars_.jobState == FlashJobState::WaitPowerOn && dsrFlag) {
        // The modem was switched off and on again: a transmitter any window keyed on it is
        // off, and a test that keyed it has ended (nothing keys the loaded modem unasked).
        ComGen::PrimaryComm().TellTransmitterOff(this, ComGen::SendOrderSoFar());
        timerResponse->stop();
        ComGen::PrimaryComm().DeRegisterForDsrChange(this);
        SetProgramCaption("Gathering Bootloader Info.\r\n...Please Wait...");
        vars_.retryCount = 0;
        StartResponseTimer();
        vars_.jobState = FlashJobState::BootRequest;
    } else if (vars_.jobState == FlashJobState::AwaitUnitBack && dsrFlag) {
        // The link takes the new level once its windows have heard it: the flag is the news.
        UnitBack();
    }
}

void formProgFlash::LinkDeviceChanged(bool present)
{
    const ComGen::ActingAs acting(this);
    if (!loaded)
        return;
    if (TalksToBootloader())
        NoteUnitHere(); // the device goes and comes back with the modem's power
    else if (vars_.jobState == FlashJobState::AwaitUnitBack && present && UnitOnCable())
        UnitBack();
}

void formProgFlash::RxQspData(std::int16_t rxQspIndex)
{
    const ComGen::ActingAs acting(this);
    if (!loaded || vars_.jobState != FlashJobState::AwaitRestart)
        return;
    const QspRxEntry* entry = FindQspRxEntry(rxQspIndex);
    if (entry == nullptr || entry->func != QspFuncRestart)
        return;
    timerResponse->stop();
    AfterRestart();
}
