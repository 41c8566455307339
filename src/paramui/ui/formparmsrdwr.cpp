#include "paramui/ui/formparmsrdwr.h"

#include "app/appstate.h"
#include "foundation/convert.h"
#include "foundation/modes.h"
#include "foundation/ui/quitboxgate.h"
#include "foundation/ui/dialogkeys.h"
#include "foundation/ui/panel3d.h"
#include "foundation/ui/mainwindowseam.h"
#include "foundation/ui/textnum.h"
#include "foundation/ui/windowservices.h"
#include "link/classcomm.h"
#include "modem/globalx.h"
#include "modem/linkgates.h"
#include "modem/zoruvurtx.h"
#include "modem/zoruvurtxblocks.h"
#include "paramui/editorcodes.h"
#include "paramui/ui/commandtextvalidator.h"
#include "paramui/ui/guarded.h"
#include "paramui/ui/formradioparms.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "params/comparereports.h"
#include "params/deckblocks.h"
#include "params/devicelists.h"
#include "params/factorydefaults.h"
#include "params/merges.h"
#include "platform/dialogs.h"
#include "radio/calibration.h"
#include "radio/imageradio.h"
#include "radio/radspecs.h"
#include "link/linkhold.h"
#include "modem/ui/unitwriter.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <exception>
#include <functional>
#include <utility>

namespace {

constexpr const char* CompleteTitle = "Complete";
constexpr const char* CommentCommand = "COMMENT:";
constexpr const char* CommentSaveCommand = "DEV00SAVE";
constexpr const char* DeckSaveCommand = "DECK00NOVSAVE";
constexpr const char* TableSaveCommand = "DECK00NOVTABLESAVE";
constexpr const char* ParmSaveCommand = "NOVSAVE";
constexpr const char* FactoryDefaultsCommand = "FACTORYDEFAULTS";
constexpr const char* TuneBlockCommand = "DECK00NOVSET 00:";
constexpr const char* FreqBlockCommand = "DECK00NOVSET ";
constexpr const char* TableSetCommand = "DECK00NOVTABLESET ";
constexpr std::size_t CwidTextSent = 9;
// The Device 0 parameter that carries the short ID's low byte: the last of the short ID's
// parameters in the list, with which the unit takes its new number.
constexpr std::int16_t ShortIdLowParameter = 160;
constexpr std::int16_t ShortIdHighParameter = 159;
constexpr std::int16_t LastTableBlock = deckBlockCount - 1;

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The file name fileName in the folder of path.
std::string InFolderOf(const std::string& path, const std::string& fileName)
{
    std::string folder = General::GetPathPart(path);
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder + fileName;
}

const char* WriteNotAnswered(std::int32_t state)
{
    switch (state) {
    case formParmsRdWr::StateComment: return "Unit not responding to Program Comment!";
    case formParmsRdWr::StateCommentSave: return "Unit not responding to Save Comment!";
    case formParmsRdWr::StateCwid: return "Unit not responding to Save CWID Information!";
    case formParmsRdWr::StateDev0: return "Unit not responding to Program Dev0!";
    case formParmsRdWr::StateDev1: return "Unit not responding to Program Dev1!";
    case formParmsRdWr::StateDev2: return "Unit not responding to Program Dev2!";
    case formParmsRdWr::StateTune: return "Unit not responding to Program Tune!";
    case formParmsRdWr::StateFreq: return "Unit not responding to Program Frequency!";
    case formParmsRdWr::StateDeckSave: return "Unit not responding to Deck Save!";
    case formParmsRdWr::StateTable: return "Unit not responding to Program Table!";
    case formParmsRdWr::StateTableSave: return "Unit not responding to Table Save!";
    default: return "Unit not responding to Parameter Save!";
    }
}

bool IsWriteState(std::int32_t state)
{
    return state >= formParmsRdWr::StateComment && state <= formParmsRdWr::StateNovSave;
}

// The write steps that save in the unit what the steps before them wrote.
bool IsSaveState(std::int32_t state)
{
    return state == formParmsRdWr::StateCommentSave || state == formParmsRdWr::StateDeckSave ||
           state == formParmsRdWr::StateTableSave || state == formParmsRdWr::StateNovSave;
}

// From the read's first command to the factory-defaults command: the job talks to one unit,
// and a DSR fall or another device ends it. The reset states that follow wait for the unit's
// own restart, which may drop DSR.
bool IsUnitWatchedState(std::int32_t state)
{
    return state >= formParmsRdWr::StateFirstRead && state <= formParmsRdWr::StateFactoryDefaults;
}

// What a job whose unit went away tells the operator.
const char* LostUnitMessage(ParmJobMode job)
{
    if (job == ParmJob::FactoryDefaults)
        return "Unit disconnected: the Factory Defaults Command was not Completed!";
    if (!JobWrites(job))
        return "Unit disconnected: the Parameters were not Read!";
    return "Unit disconnected: the Parameters were not all Programmed!";
}
constexpr const char* ResetNotAppliedMessage = "Unit disconnected: the Zoruvur Reset was not Applied!";

} // namespace

formParmsRdWr::formParmsRdWr()
{
    setObjectName("formParmsRdWr");
    setWindowTitle(ParmJobDesignCaption);

    panelPercent = new Panel3D(this);
    panelPercent->setObjectName("panelPercent");
    panelPercent->setMinimumSize(300, 22);
    labelRdWr = new QLabel(this);
    labelRdWr->setObjectName("labelRdWr");
    labelRdWr->setAlignment(Qt::AlignCenter);
    labelRdWr->setMinimumHeight(48);

    frameUnitType = new QGroupBox("Unit T&ype:", this);
    frameUnitType->setObjectName("frameUnitType");
    optionMaster = new QRadioButton("Master", frameUnitType);
    optionMaster->setObjectName("optionMaster");
    optionRemote = new QRadioButton("Remote", frameUnitType);
    optionRemote->setObjectName("optionRemote");
    auto* unitLayout = new QHBoxLayout(frameUnitType);
    unitLayout->addWidget(optionMaster);
    unitLayout->addWidget(optionRemote);

    labelShortID = new QLabel("Short I&D:", this);
    labelShortID->setObjectName("labelShortID");
    textShortID = new TextNum(this);
    textShortID->setObjectName("textShortID");
    textShortID->setNumtype(TextNum::TypeWhole);
    labelShortID->setBuddy(textShortID);
    labelComment = new QLabel("Commen&t:", this);
    labelComment->setObjectName("labelComment");
    textComment = new QLineEdit(this);
    textComment->setObjectName("textComment");
    textComment->setValidator(new ParmUi::CommandTextValidator(textComment));
    textComment->installEventFilter(this);
    labelComment->setBuddy(textComment);

    buttonOK = ModemWindowKit::MakeButton(*this, "buttonOK", "&OK");
    buttonCancel = ModemWindowKit::MakeButton(*this, "buttonCancel", "&Cancel");
    // Enter starts the job and Escape abandons it, as soon as the dialog opens.
    buttonOK->setDefault(true);
    DialogKeys::SetCancelButton(*buttonCancel);

    auto* idRow = new QHBoxLayout;
    idRow->addWidget(labelShortID);
    idRow->addWidget(textShortID);
    idRow->addWidget(labelComment);
    idRow->addWidget(textComment, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buttonOK);
    buttons->addWidget(buttonCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panelPercent);
    layout->addWidget(labelRdWr);
    layout->addWidget(frameUnitType);
    layout->addLayout(idRow);
    layout->addLayout(buttons);

    connect(buttonOK, &QPushButton::clicked, this,
            [this] { ParmUi::Guarded("buttonOK_Click", [this] { buttonOK_Click(); }); });
    connect(buttonCancel, &QPushButton::clicked, this,
            [this] { ParmUi::Guarded("buttonCancel_Click", [this] { buttonCancel_Click(); }); });
    connect(timerAutoStart, &QTimer::timeout, this,
            [this] { ParmUi::Guarded("timerAutoStart_Timer", [this] { timerAutoStart_Timer(); }); });
    connect(timerResponse, &QTimer::timeout, this,
            [this] { ParmUi::Guarded("timerResponse_Timer", [this] { timerResponse_Timer(); }); });
    connect(textShortID, &TextNum::BeginDrag, this, [this] { textShortID->Drag(); });
    connect(textShortID, &TextNum::DragDrop, this, [this](QWidget* source, QPoint) {
        ParmUi::Guarded("textShortID_DragDrop", [this, source] { textShortID_DragDrop(source); });
    });

    ModemWindowKit::SetCaption(*labelRdWr, IdleCaption);
}

formParmsRdWr::~formParmsRdWr() = default;

bool formParmsRdWr::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == textComment && event->type() == QEvent::FocusIn)
        textComment_GotFocus();
    return ToolWindow::eventFilter(watched, event);
}

// ---- Subscribers --------------------------------------------------------------------------

bool formParmsRdWr::RegisterForParms(ParmsSubscriber* Frm)
{
    return parmsSubscribers.Register(Frm);
}

bool formParmsRdWr::DeRegisterForParms(ParmsSubscriber* Frm)
{
    return parmsSubscribers.DeRegister(Frm);
}

bool formParmsRdWr::RegisterForProgComplete(ProgCompleteSubscriber* Frm)
{
    return progCompleteSubscribers.Register(Frm);
}

bool formParmsRdWr::DeRegisterForProgComplete(ProgCompleteSubscriber* Frm)
{
    return progCompleteSubscribers.DeRegister(Frm);
}

void formParmsRdWr::RestoreFormParameters(const std::string&, const std::string&) {}
void formParmsRdWr::SaveFormParameters(const std::string&, const std::string&) {}

std::string formParmsRdWr::Caption() const
{
    return windowTitle().toLatin1().toStdString();
}

// ---- Load, activation, unload ---------------------------------------------------------------

void formParmsRdWr::Form_Load()
{
    General::CenterForm(this);
    parmsWereFound = false;
    typeMismatch = false;
    programCompleted = false;
    valuesSaved = false;
    saveSent = false;
    stepsDone = 0;
    refusedReport.clear();
    cancelled = false;
    foundOtherUnit = false;
    declined = false;
    refused = false;
    unitLost = false;
    jobUnit.reset();
    programOverReading_.reset();
    read.Reset();
    rule.cmdStep = StateIdle;
    timerResponse->stop();
    timerResponse->setInterval(CommandRetryRule::StandardInterval);
    timerAutoStart->stop();

    // Design state of the controls.
    setWindowTitle(ParmJobDesignCaption);
    ModemWindowKit::SetCaption(*labelRdWr, IdleCaption);
    idleCaption = IdleCaption;
    SetProgress(0);
    for (QWidget* w : std::initializer_list<QWidget*>{labelShortID, textShortID, labelComment,
                                                      textComment, frameUnitType}) {
        w->setVisible(false);
        w->setEnabled(false);
    }
    textShortID->setNummax(1023);
    textShortID->setMaxlength(4);

    if (parmMode == ParmJob::None) {
        InvalidMode();
        return;
    }
    if (parmMode == ParmJob::ProgramSeries) {
        setWindowTitle("Program Parameters");
        for (QWidget* w : std::initializer_list<QWidget*>{labelShortID, textShortID, labelComment,
                                                          textComment, frameUnitType}) {
            w->setVisible(true);
            w->setEnabled(true);
        }
        textShortID->SetValue(UserParms.Dev0.OriginAddress);
        textComment->setText(QString::fromLatin1(UserParms.Identity.comment.c_str(),
                                                 static_cast<int>(UserParms.Identity.comment.size())));
        if (UserParms.Dev0.MasterMode)
            optionMaster->setChecked(true);
        else
            optionRemote->setChecked(true);
    } else if (const auto info = JobInfo(parmMode)) {
        setWindowTitle(info->caption);
    }
    adjustSize();
    if (SubWindow() != nullptr)
        SubWindow()->adjustSize();

    rule.replyText.clear();
    rule.Load(*this, true);
    if (autoStart) {
        timerAutoStart->stop();
        timerAutoStart->start();
    }
}

void formParmsRdWr::Form_Activate()
{
    if (loaded)
        rule.Activate();
}

bool formParmsRdWr::Form_Unload()
{
    loaded = false;
    autoStart = false;
    parmMode = ParmJob::None;
    expectedUnit = {};
    jobName.clear();
    jobUnit.reset();
    timerAutoStart->stop();
    rule.Unload(*this);

    // The windows of this job, each taken off its list just before its call-back: one that
    // asks for a new job from its call-back registers again, and that job (it starts once
    // this unload has finished) tells it how it ends.
    ParmSubscriberList<ProgCompleteSubscriber>::Round completeRound(progCompleteSubscribers);
    ParmSubscriberList<ParmsSubscriber>::Round parmsRound(parmsSubscribers);
    completeRound.CallEach([this](ProgCompleteSubscriber* window) {
        ParmUi::Guarded("ProgrammingComplete", [&] {
            if (window->SubscriberLoaded())
                window->ProgrammingComplete(programCompleted);
        });
    });
    parmsRound.CallEach([this](ParmsSubscriber* window) {
        ParmUi::Guarded("UpdateParms", [&] {
            if (window->SubscriberLoaded())
                window->UpdateParms(parmsWereFound, typeMismatch);
        });
    });
    if (parmsWereFound)
        General::ShowModemIdentity(jobParms.Identity, jobParms.Table, read.tableNeeded);
    // The focus goes back to the last window told, a job's before a read's.
    if (ProgCompleteSubscriber* last = completeRound.Last(); last != nullptr && last->SubscriberLoaded())
        ParmUi::Guarded("focus", [last] { last->SubscriberTakeFocus(); });
    else if (ParmsSubscriber* lastRead = parmsRound.Last(); lastRead != nullptr && lastRead->SubscriberLoaded())
        ParmUi::Guarded("focus", [lastRead] { lastRead->SubscriberTakeFocus(); });
    read.Release();
    // After the windows of the job were told: what they start at its end (a console's read,
    // its close put off for the job) comes before a quit that waited for the job.
    EndWriteJob();
    return true;
}

bool formParmsRdWr::WritesUnit(ParmJobMode mode)
{
    return mode == ParmJob::Reset || mode == ParmJob::FactoryDefaults || JobWrites(mode);
}

void formParmsRdWr::EndWriteJob()
{
    if (std::exchange(writeJobOpen_, false))
        KeyedUnitsAtQuit::LineJobEnded();
}

// ---- Starting a job ---------------------------------------------------------------------------

// A read goes on while this window or a window it runs the read for is the active child. A job
// that writes to the unit (its read included) goes on whichever window is in front, as in
// front: the line's turn keeps its replies apart from other windows' requests.
bool formParmsRdWr::TimersMayAct() const
{
    return CommandRetryRule::TimeoutGateOpen(*this, ReadHostIsActiveChild(), true);
}

bool formParmsRdWr::ReadHostIsActiveChild() const
{
    return writeJobOpen_ || IsActiveChild() || progCompleteSubscribers.AnyActiveChild() ||
           parmsSubscribers.AnyActiveChild();
}

void formParmsRdWr::timerAutoStart_Timer()
{
    if (!loaded || !TimersMayAct())
        return;
    timerAutoStart->stop();
    if (rule.cmdStep == StateIdle)
        buttonOK_Click();
}

void formParmsRdWr::InvalidMode()
{
    rule.StopTimer();
    rule.cmdStep = StateIdle;
    Platform::MsgBox("Invalid Mode!!!", Platform::MsgButtons::OK, Platform::MsgIcon::Critical,
                     CommandRetryRule::ErrorTitle);
    Unload();
}

void formParmsRdWr::SetActivity(const std::string& text)
{
    ModemWindowKit::SetCaption(*labelRdWr, text);
}

void formParmsRdWr::SetProgress(int percent)
{
    panelPercent->SetFloodPercent(percent);
}

void formParmsRdWr::buttonOK_Click()
{
    if (!loaded)
        return;
    dstID = CommandRetryRule::Link().GetWorkingTcpUseZovaPort() ? NoUnitAddress : 0;
    rule.dstID = dstID;
    if (!ComGen::JobMayStart(*this))
        return;
    // A job that writes waits for no other window's: while one has the unit, this one is
    // refused with a word naming it, and a job asked for with an automatic start ends refused.
    if (WritesUnit(parmMode) && !writeJobOpen_ &&
        !UnitWriter::JobMayStart(this, servedWindow.data(), UnitWriter::Tell::Operator)) {
        if (autoStart) {
            refused = true;
            rule.cmdStep = StateIdle;
            Unload();
        }
        return;
    }
    if (!CommandRetryRule::Link().GetDSR()) {
        Platform::MsgBox(CommandRetryRule::NoModemMessage, Platform::MsgButtons::OK);
        return;
    }
    if (parmMode == ParmJob::None) {
        InvalidMode();
        return;
    }
    // A press during a job starts it again: the running step is abandoned only where the new
    // run goes ahead (here, or when its read starts), so that a run the editor's check refuses
    // leaves the running job its step and its next reply.
    if (parmMode == ParmJob::Reset) {
        rule.AbandonStep();
        writeJobOpen_ = true;
        AskForReset(false);
        return;
    }
    if (parmMode == ParmJob::FactoryDefaults) {
        rule.AbandonStep();
        writeJobOpen_ = true;
        NoteJobUnit();
        SendFactoryDefaults();
        return;
    }
    const auto info = JobInfo(parmMode);
    if (!info)
        return;
    SetActivity(std::string("Reading\r\n") + info->workingCaption);
    if (parmMode == ParmJob::CopyProduction)
        MainWindowSeam::Current().ProdFreqsSaveChanges();
    if (info->validatesFirst)
        ValidateBeforeProgram();
    else
        StartRead();
}

void formParmsRdWr::ValidateBeforeProgram()
{
    bool good = true;
    if (check4ParmChanges) {
        formRadioParms& editor = GlobalWindow<formRadioParms>();
        if (editor.loaded) {
            good = editor.SaveChanges();
        } else {
            const std::int16_t index = DidararIVSynthesizer::ValidateChannelFreqs(UserParms, true);
            if (index != NoFrequencyInError) {
                good = false;
                editor.Show();
                editor.SelectFrequencyInError(index);
            }
        }
    }
    // The editor's boxes let the running job go on behind them; it may have ended meanwhile.
    if (good && loaded)
        StartRead();
}

void formParmsRdWr::StartRead()
{
    const auto info = JobInfo(parmMode);
    if (!info || !JobReadsUnit(parmMode)) {
        InvalidMode();
        return;
    }
    rule.dstID = dstID;
    NoteJobUnit();
    // A write by another window from here on (its job under way now included) may be missing
    // from the values read.
    writesBeforeRead_ = UnitWriter::WritesBeforeRead(this, servedWindow.data());
    writeJobOpen_ = writeJobOpen_ || JobWrites(parmMode);
    read.Start(info->readsTable, TransferParms);
}

// ---- The read ----------------------------------------------------------------------------------

void formParmsRdWr::ReadProgress(int percent)
{
    SetProgress(percent);
}

void formParmsRdWr::ReadModelRefused()
{
    typeMismatch = true;
    rule.cmdStep = StateIdle;
    Unload();
}

void formParmsRdWr::ReadNotAnswered()
{
    CloseJob();
}

void formParmsRdWr::ReadComplete()
{
    EndOfRead();
}

void formParmsRdWr::EndOfRead()
{
    if (parmMode >= ParmJob::Read && parmMode <= ParmJob::ReadProduction)
        FinishRead();
    else if (JobWrites(parmMode))
        ProgramUnit();
    else
        InvalidMode();
}

void formParmsRdWr::FinishRead()
{
    bool known = true;
    switch (parmMode) {
    case ParmJob::Read:
    case ParmJob::ReadAll: {
        TransferParms = jobParms;
        UserParms = jobParms;
        classComm& link = CommandRetryRule::Link();
        userSetReading_ = UserSetReading{jobParms, writesBeforeRead_};
        const LinkEventCounts readStart = jobUnit ? LinkEventCounts{jobUnit->unitChanges, jobUnit->dsrDrops}
                                                  : EventCountsOf(link);
        userSetUnit_.Take(link, jobParms.Identity.serialNumber, readStart);
        GlobalWindow<formRadioParms>().UpdateChanges();
        AppState::DataFileName = InFolderOf(AppState::DataFileName, "upload.dat");
        break;
    }
    case ParmJob::ReadProduction:
        DidararIVSpecial::CopyRadioToTransceiver(TestRadSpecs, jobParms);
        MainWindowSeam::Current().ProdFreqsUpdateChanges();
        AppState::TestFileName = InFolderOf(AppState::TestFileName, "upload.tst");
        break;
    default:
        known = false;
        Platform::MsgBox("Invalid Mode!!!", Platform::MsgButtons::OK, Platform::MsgIcon::Critical,
                         CommandRetryRule::ErrorTitle);
        break;
    }
    rule.cmdStep = StateIdle;
    if (known) {
        MainWindowSeam::Current().DisplayFilenames();
        if (!autoStart && !autoReset)
            Platform::MsgBox("Reading Parameters Complete.", Platform::MsgButtons::OK,
                             Platform::MsgIcon::Information, CompleteTitle);
        parmsWereFound = true;
    }
    Unload();
}

// ---- Planning the write --------------------------------------------------------------------------

bool formParmsRdWr::MergeForJob(const ModemParmImage& unitParms)
{
    auto stop = [this] {
        rule.cmdStep = StateIdle;
        Unload();
        return false;
    };
    auto alert = [](const std::string& text) {
        return DidararIVSpecial::ConfirmMerge(text, DidararIVSpecial::MergePrompt::A);
    };
    auto job6Merge = [this] {
        return jobParms.Identity.modelCode == ModelCode::ZoruvurZova
                   ? DidararIVSpecial::MergeParmsFromFile4(jobParms, UserParms, false)
                   : DidararIVSpecial::MergeParmsFromFile(jobParms, UserParms);
    };
    auto encodeTable = [this](const ModemParmImage& source) {
        General::ByteBuffer bytes(ParmReadSteps::TableBufferValues, 0);
        DidararIVParms::EncodeRssiTempTable(bytes, source);
        std::copy_n(bytes.begin(), writeTable.size(), writeTable.begin());
    };
    const std::string dataFile = Upper(General::GetFileNamePart(AppState::DataFileName));
    const std::string testFile = Upper(General::GetFileNamePart(AppState::TestFileName));

    read.tableNeeded = false;
    switch (parmMode) {
    case ParmJob::Copy:
        SetActivity("Copying " + dataFile + " to\r\nParameters...");
        if (!alert(job6Merge()))
            return stop();
        if (!DidararIVSpecial::ConfirmUnitTypeChange(jobParms, unitParms))
            return stop();
        break;
    case ParmJob::CopyAll: {
        SetActivity("Copying " + dataFile + " to\r\nAll Parameters...");
        // The whole set replaces the unit's radio kind: the operator may go on past a
        // difference in every mode.
        if (!DidararIVSpecial::ConfirmMerge(DidararIVSpecial::MergeParmsFromFile3(jobParms, UserParms),
                                            DidararIVSpecial::MergePrompt::B))
            return stop();
        if (!alert(job6Merge()))
            return stop();
        read.tableNeeded = true;
        // The merged tables: the user's, or the unit's own when the user's set never read them.
        encodeTable(jobParms);
        break;
    }
    case ParmJob::CopyAllRestore:
        // After firmware programming: the unit gets back every value it reported before the
        // job (all three device blocks whole, comment, CWID, short ID, radio, channels and
        // deck table), without alerts. The tables go only when the set holds tables that
        // were read or loaded; otherwise the unit keeps its own calibration.
        SetActivity("Copying " + dataFile + " to\r\nAll Parameters...");
        DidararIVSpecial::MergeParmsForRestore(jobParms, UserParms);
        read.tableNeeded = !UserParms.Unread.Table;
        encodeTable(jobParms);
        break;
    case ParmJob::CopyProduction:
        SetActivity("Copying " + testFile + " to\r\nProduction Parameters...");
        // The unit keeps its own values where the set holds only start-up values.
        if (!alert(DidararIVSpecial::MergeParmsFromFile3(
                jobParms, DidararIVSpecial::WithoutStartUpValues(UserParms, unitParms))))
            return stop();
        read.tableNeeded = true;
        writeTable = read.deckTable;
        break;
    case ParmJob::Program:
    case ParmJob::ProgramSeries:
        SetActivity("Programming Current Parameters...");
        // The unit type shown in the window goes in, unless it is the one read and the unit's
        // has been changed since.
        if (parmMode == ParmJob::ProgramSeries &&
            (!programOverReading_ || optionMaster->isChecked() != programOverReading_->Dev0.MasterMode))
            jobParms.Dev0.MasterMode = optionMaster->isChecked();
        if (!alert(DidararIVSpecial::MergeParmsFromFile2(
                jobParms,
                programOverReading_ ? DidararIVSpecial::OperatorChangesOver(UserParms, *programOverReading_, unitParms)
                                    : UserParms,
                AppState::FreqWarpEnabled)))
            return stop();
        break;
    case ParmJob::CopyZova:
        SetActivity("Copying to Zova Parameters...");
        if (!alert(DidararIVSpecial::MergeParmsFromFile4(jobParms, UserParms, false)))
            return stop();
        break;
    case ParmJob::ProgramZova:
        SetActivity("Programming Zova Parameters...");
        jobParms.Dev0.MasterMode = false;
        if (!alert(DidararIVSpecial::MergeParmsFromFile4(jobParms, UserParms, true)))
            return stop();
        break;
    case ParmJob::WriteTuneSettings:
        SetActivity("Copying\r\nProduction Parameters...");
        if (!alert(DidararIVSpecial::MergeParmsFromFile3(jobParms, TransferParms)))
            return stop();
        break;
    case ParmJob::WriteTuneTables:
        SetActivity("Writing\r\nProduction Parameters...");
        if (!alert(DidararIVSpecial::MergeParmsFromFile3(jobParms, TransferParms)))
            return stop();
        read.tableNeeded = true;
        encodeTable(jobParms);
        break;
    case ParmJob::WriteDefaults:
        SetActivity("Writing\r\nDefault Parameters...");
        if (!alert(job6Merge()))
            return stop();
        if (!alert(DidararIVSpecial::MergeParmsFromFile3(jobParms, TransferParms)))
            return stop();
        break;
    default:
        InvalidMode();
        return false;
    }
    return true;
}

bool formParmsRdWr::ProgramsOverReading(const ModemParmImage& unitParms) const
{
    if (parmMode != ParmJob::Program && parmMode != ParmJob::ProgramSeries)
        return false;
    if (!userSetReading_ || !userSetUnit_.Taken())
        return false;
    // Nothing written since the read: the set goes in as it stands. Another unit (another
    // serial number, or one the serial numbers cannot tell from it after a line event) gets
    // the set whole, as every unit of a series does.
    const classComm& link = CommandRetryRule::Link();
    return link.ParmWritesSent() != userSetReading_->writesAtRead &&
           userSetUnit_.Expected().Check(unitParms.Identity.serialNumber, EventCountsOf(link)) ==
               ExpectedUnit::Verdict::Same;
}

bool formParmsRdWr::TakeShortId()
{
    std::int32_t id = zovaShortID;
    if (parmMode == ParmJob::ProgramSeries)
        id = Convert::CLng(textShortID->Value()).value_or(INT32_MAX);
    // Over a unit written since the set was read, the short ID and the comment shown go in
    // where the operator changed them from the values read; otherwise the unit keeps its own.
    const ModemParmImage* reading = programOverReading_ ? &*programOverReading_ : nullptr;
    if (reading != nullptr && parmMode == ParmJob::ProgramSeries && id == reading->Dev0.OriginAddress)
        id = jobParms.Dev0.OriginAddress;
    const GlobalX::ShortIdEntryLimits limits = GlobalX::ShortIdLimits(jobParms.Identity);
    const auto id16 = static_cast<std::int16_t>(std::clamp<std::int32_t>(id, INT16_MIN, INT16_MAX));
    if (!GlobalX::ValidateShortId(id16, limits.maximum, true))
        return false;
    jobParms.Identity.shortId = id16;
    jobParms.Dev0.OriginAddress = id16;
    // The window's comment; while it only shows a comment that no read, file or edit gave
    // (UnreadValues) and the operator has not typed one, the unit keeps its own.
    if (parmMode == ParmJob::ProgramSeries && (textComment->isModified() || !UserParms.Unread.Comment)) {
        std::string comment = textComment->text().toLatin1().toStdString();
        if (reading == nullptr || comment != reading->Identity.comment)
            jobParms.Identity.comment = std::move(comment);
    }
    return true;
}

void formParmsRdWr::ProgramUnit()
{
    refusedReport.clear();
    SetProgress(0);
    rule.StopTimer();
    if (!GlobalX::IsParmsVersionOld(jobParms.Identity, jobParms.ListParms) ||
        !GlobalX::IsRadioVersionOld(jobParms.Identity, jobParms.ListParms)) {
        rule.cmdStep = StateIdle;
        Platform::MsgBox("This Version of Programmer is NOT Compatible with the Version of Modem "
                         "that is attached!",
                         Platform::MsgButtons::OK, Platform::MsgIcon::Critical,
                         CommandRetryRule::ErrorTitle);
        Unload();
        return;
    }
    const ModemParmImage unitParms = jobParms;
    programOverReading_.reset();
    if (ProgramsOverReading(unitParms))
        programOverReading_ = userSetReading_->asRead;
    if (!MergeForJob(unitParms))
        return;
    DidararIVSpecial::PrepareParmImageForWrite(jobParms);
    if (parmMode >= ParmJob::ProgramSeries && parmMode <= ParmJob::ProgramZova && !TakeShortId())
        return; // the dialog stays open and idle; nothing was sent

    dev0Last = DidararIVParms::EncodeChangedDev0Parms(dev0List, jobParms, unitParms);
    dev1Last = DidararIVParms::EncodeChangedDev1Parms(dev1List, jobParms, unitParms);
    dev2Last = DidararIVParms::EncodeChangedDev2Parms(dev2List, jobParms, unitParms);
    if (parmMode <= ParmJob::ProgramZova) {
        std::string differences;
        radioChanged = DidararIVParms::CompareRadioParms(jobParms, unitParms, differences);
    } else {
        radioChanged = true;
    }
    cwidChanged = GlobalX::SupportsCwid(jobParms.Identity) &&
                  (jobParms.Cwid.idText != unitParms.Cwid.idText ||
                   jobParms.Cwid.interval != unitParms.Cwid.interval);
    commentChanged = jobParms.Identity.comment != unitParms.Identity.comment;

    stepsPlanned = commentChanged ? 1 : 0;
    if (cwidChanged)
        ++stepsPlanned;
    for (const std::int16_t last : {dev0Last, dev1Last, dev2Last})
        if (last != 0)
            stepsPlanned += last + 1;
    lastFreqBlock = 0;
    if (radioChanged) {
        stepsPlanned += 2;
        if (read.sixteenChannels) {
            stepsPlanned += 15;
            lastFreqBlock = 15;
        }
    }
    if (read.tableNeeded && Tables::ValidateTables(jobParms.Table))
        stepsPlanned += deckBlockCount;
    stepsDone = 0;
    itemIndex = 0;

    if (commentChanged) {
        SendWrite(StateComment);
        return;
    }
    if (cwidChanged || dev0Last != 0 || dev1Last != 0 || dev2Last != 0 || radioChanged ||
        read.tableNeeded) {
        NextSection(StateCwid);
        return;
    }
    AskForReset(true);
}

// ---- The write steps --------------------------------------------------------------------------------

void formParmsRdWr::TransmitWrite(std::int32_t writeState)
{
    const LineTurn::Scope turn = rule.Sending();
    const UnitAddress unit = rule.dstID;
    auto sendPair = [&](const char* command, const ParmList& list) {
        if (itemIndex >= 0 && static_cast<std::size_t>(itemIndex) < list.size()) {
            const ParmPair& pair = list[static_cast<std::size_t>(itemIndex)];
            ZoruvurTx::SendCommandPair(command, pair.parmNumber, pair.parmValue, unit);
        }
    };
    switch (writeState) {
    case StateComment:
        ZoruvurTx::SendCommand(CommentCommand + ZoruvurTx::QuotedFieldText(jobParms.Identity.comment),
                               unit, QspFuncText);
        break;
    case StateCommentSave:
        ZoruvurTx::SendCommand(CommentSaveCommand, unit, QspFuncText);
        break;
    case StateCwid: {
        // The echo has to show what went out: the first nine characters as the command
        // carries them.
        cwidSent.interval = jobParms.Cwid.interval;
        // A data file may bring a double quote, which would end the command's quoting.
        cwidSent.idText = ZoruvurTx::QuotedFieldText(
            jobParms.Cwid.idText.substr(0, std::min(CwidTextSent, jobParms.Cwid.idText.size())));
        ZoruvurTx::SendCommand("CWID " + std::to_string(cwidSent.interval) + ",\"" +
                                   cwidSent.idText + "\"",
                               unit, QspFuncText);
        break;
    }
    case StateDev0: sendPair("DEV00NOVSET ", dev0List); break;
    case StateDev1: sendPair("DEV01NOVSET ", dev1List); break;
    case StateDev2: sendPair("DEV02NOVSET ", dev2List); break;
    case StateTune: ZoruvurTx::SendSynthesizerBlock(TuneBlockCommand, jobParms, unit); break;
    case StateFreq:
        ZoruvurTx::SendSynthesizerBlockAt(FreqBlockCommand, jobParms, itemIndex, unit, false);
        break;
    case StateDeckSave: ZoruvurTx::SendCommand(DeckSaveCommand, unit, QspFuncText); break;
    case StateTable:
        ZoruvurTx::SendDeckTableBlock(TableSetCommand, writeTable, itemIndex, unit);
        break;
    case StateTableSave: ZoruvurTx::SendCommand(TableSaveCommand, unit, QspFuncText); break;
    case StateNovSave: ZoruvurTx::SendCommand(ParmSaveCommand, unit, QspFuncText); break;
    case StateFactoryDefaults:
        ZoruvurTx::SendCommand(FactoryDefaultsCommand, unit, QspFuncText);
        break;
    default: break;
    }
}

void formParmsRdWr::SendWrite(std::int32_t writeState)
{
    // A box of this job (a merge alert) lets the unit change behind it.
    if (UnitWentAway(true)) {
        StopForLostUnit(LostUnitMessage(parmMode));
        return;
    }
    rule.StopTimer();
    rule.cmdStep = writeState;
    rule.retryCount = 0;
    stepAnswered = false;
    rule.NoteSend(rule.dstID, false);
    CommandRetryRule::Link().NoteParmWriteSent();
    if (writeState == StateDev0)
        NoteShortIdIfSent();
    if (IsSaveState(writeState))
        saveSent = true;
    TransmitWrite(writeState);
    rule.StartTimer();
}

void formParmsRdWr::NoteShortIdIfSent()
{
    if (itemIndex < 0 || static_cast<std::size_t>(itemIndex) >= dev0List.size() ||
        dev0List[static_cast<std::size_t>(itemIndex)].parmNumber != ShortIdLowParameter)
        return;
    // The number as the list carries it: its low byte, and the high bits sent before it.
    std::int32_t id = dev0List[static_cast<std::size_t>(itemIndex)].parmValue & 0xFF;
    for (const ParmPair& pair : dev0List)
        if (pair.parmNumber == ShortIdHighParameter)
            id |= (pair.parmValue & 0x03) << 8;
    CommandRetryRule::Link().NoteShortIdWritten(static_cast<std::int16_t>(id));
}

void formParmsRdWr::CountStep()
{
    ++stepsDone;
    SetProgress(ProgressPercent(stepsDone, stepsPlanned));
}

void formParmsRdWr::NextSection(std::int32_t from)
{
    itemIndex = 0;
    if (from <= StateCwid && cwidChanged)
        SendWrite(StateCwid);
    else if (from <= StateDev0 && dev0Last != 0)
        SendWrite(StateDev0);
    else if (from <= StateDev1 && dev1Last != 0)
        SendWrite(StateDev1);
    else if (from <= StateDev2 && dev2Last != 0)
        SendWrite(StateDev2);
    else if (from <= StateTune && radioChanged)
        SendWrite(StateTune);
    else if (from <= StateTable && read.tableNeeded)
        SendWrite(StateTable);
    else
        SendWrite(StateNovSave);
}

void formParmsRdWr::WriteStepDone()
{
    switch (rule.cmdStep) {
    case StateComment:
        CountStep();
        SendWrite(StateCommentSave);
        break;
    case StateCommentSave:
        NextSection(StateCwid);
        break;
    case StateDev0:
    case StateDev1:
    case StateDev2: {
        const std::int32_t current = rule.cmdStep;
        const std::int16_t last =
            current == StateDev0 ? dev0Last : (current == StateDev1 ? dev1Last : dev2Last);
        CountStep();
        ++itemIndex;
        if (itemIndex > last)
            NextSection(current + 2);
        else
            SendWrite(current);
        break;
    }
    case StateTune:
        CountStep();
        itemIndex = 0;
        SendWrite(StateFreq);
        break;
    case StateFreq:
        CountStep();
        ++itemIndex;
        if (itemIndex > lastFreqBlock)
            SendWrite(StateDeckSave);
        else
            SendWrite(StateFreq);
        break;
    case StateDeckSave:
        itemIndex = 0;
        SendWrite(read.tableNeeded ? StateTable : StateNovSave);
        break;
    case StateTable:
        CountStep();
        ++itemIndex;
        if (itemIndex > LastTableBlock) {
            itemIndex = 0;
            SendWrite(StateTableSave);
        } else {
            SendWrite(StateTable);
        }
        break;
    case StateTableSave:
        itemIndex = 0;
        SendWrite(StateNovSave);
        break;
    case StateNovSave:
        valuesSaved = true;
        AskForReset(false);
        break;
    case StateFactoryDefaults:
        AskForReset(false);
        break;
    default:
        break;
    }
}

// The restore after firmware programming goes on past a value the unit answers but does not
// take (a new firmware may hold fewer CWID characters or refuse a setting): the value is
// listed in refusedReport and the next value is written. Only the value steps are skipped;
// a unit that does not save, or does not answer at all, still ends the job.
bool formParmsRdWr::SkipRefusedStep(std::int32_t state)
{
    auto pairText = [this](const ParmList& list, const char* device) {
        if (itemIndex < 0 || static_cast<std::size_t>(itemIndex) >= list.size())
            return std::string(device);
        const ParmPair& pair = list[static_cast<std::size_t>(itemIndex)];
        return device + Convert::FormatNumber(pair.parmNumber, "000") + " = " +
               Convert::FormatNumber(pair.parmValue, "000");
    };
    std::string line;
    switch (state) {
    case StateComment: line = "Comment = \"" + jobParms.Identity.comment + "\""; break;
    case StateCwid:
        line = "CWID = " + std::to_string(cwidSent.interval) + ",\"" + cwidSent.idText + "\"";
        break;
    case StateDev0: line = pairText(dev0List, "DEV0:"); break;
    case StateDev1: line = pairText(dev1List, "DEV1:"); break;
    case StateDev2: line = pairText(dev2List, "DEV2:"); break;
    case StateTune: line = "Radio Settings"; break;
    case StateFreq: line = "Channel " + std::to_string(itemIndex); break;
    case StateTable: line = "Table Block " + std::to_string(itemIndex); break;
    default: return false;
    }
    refusedReport += line + "\r\n";
    rule.StopTimer();
    if (state == StateComment)
        NextSection(StateCwid); // nothing new to save
    else if (state == StateCwid)
        NextSection(StateDev0);
    else
        WriteStepDone();
    return true;
}

// ---- Factory defaults and the reset ---------------------------------------------------------------

void formParmsRdWr::SendFactoryDefaults()
{
    SetProgress(50);
    SetActivity("Sending Factory Defaults Command\r\n...Please Wait...");
    SendWrite(StateFactoryDefaults);
}

void formParmsRdWr::AskForReset(bool skip)
{
    SetProgress(100);
    rule.StopTimer();
    if (skip) {
        programCompleted = true;
        CloseJob();
        return;
    }
    if (autoReset) {
        ResetUnitIfStillThere();
        return;
    }
    // No step is waiting while the operator decides.
    rule.cmdStep = StateIdle;
    const auto answer = Platform::MsgBox(
        "Programming of Parameters is Complete.\r\nFor the Parameters to take Effect, an Zoruvur "
        "Reset must be Applied.\r\nDo you want to Apply an Zoruvur Reset now?",
        Platform::MsgButtons::OKCancel, Platform::MsgIcon::None, "Zoruvur Reset");
    if (!loaded)
        return;
    if (answer == Platform::MsgResult::OK) {
        ResetUnitIfStillThere();
    } else {
        programCompleted = true;
        CloseJob();
    }
}

void formParmsRdWr::ResetUnit()
{
    SetActivity("Resetting Modem\r\n...Please Wait...");
    reset.Start(jobParms.Identity, rule.dstID, parmMode != ParmJob::Reset);
    if (JobSwitchesQspRate(parmMode)) {
        const std::int32_t rate = jobParms.Dev2.DteBaudRate == 15 ? 19200 : 9600;
        classComm& link = CommandRetryRule::Link();
        if (rate != link.qspBaudRate) {
            link.qspBaudRate = rate;
            link.OverrideQspSettings();
        }
    }
}

void formParmsRdWr::EndOfReset()
{
    rule.StopTimer();
    rule.cmdStep = StateIdle;
    if (parmMode != ParmJob::Reset) {
        if (!autoStart && !autoReset)
            Platform::MsgBox("Programming Parameters Complete.", Platform::MsgButtons::OK,
                             Platform::MsgIcon::Information, CompleteTitle);
        if (promptProgChans)
            Platform::MsgBox("Remember to save the Channel Table in order for changes to take effect.",
                             Platform::MsgButtons::OK, Platform::MsgIcon::Information, CompleteTitle);
        programCompleted = true;
    }
    CloseJob();
}

void formParmsRdWr::ResetTimeout()
{
    if (CommandRetryRule::Link().GetWorkingTcpUseZovaPort()) {
        CloseJob();
        return;
    }
    // The reset goes again only to the device it went to: another unit may be there now.
    if (!UnitWentAway(false) && rule.CanResend()) {
        const auto count = static_cast<std::int16_t>(rule.retryCount + 1);
        ResetUnit();
        rule.retryCount = count;
        MainWindowSeam::Current().IncrementTestNumber(true);
        return;
    }
    if (!UnitWentAway(false) && CommandRetryRule::Link().FindNextQspBaud() != 0) {
        ResetUnit();
        return;
    }
    rule.cmdStep = StateIdle;
    CommandRetryRule::ShowNotResponding("Unit not responding to Zoruvur Reset!");
    CloseJob();
}

// ---- End of a job ----------------------------------------------------------------------------------

void formParmsRdWr::CloseJob()
{
    rule.StopTimer();
    rule.cmdStep = StateIdle;
    if (parmMode != ParmJob::ProgramSeries) {
        Unload();
        return;
    }
    // The window stays open for the next unit: the job of this one has ended.
    EndWriteJob();
    // The next unit is offered the next short ID only when this one was programmed; after a
    // failure the operator's retry programs the same unit with the ID shown before it.
    const bool programmed = programCompleted;
    ModemWindowKit::SetCaption(*labelRdWr, idleCaption);
    programCompleted = false;
    parmsWereFound = false;
    SetProgress(0);
    if (!programmed)
        return;
    const std::int32_t current = Convert::CLng(textShortID->Value()).value_or(0);
    const std::int32_t mask = GlobalX::SupportsWideShortId(jobParms.Identity) ? 1023 : 255;
    textShortID->SetValue((current + 1) & mask);
}

bool formParmsRdWr::CloseWaitsForWrite() const
{
    return loaded && parmMode == ParmJob::WriteTuneSettings && (IsWriteState(state()) || reset.Active());
}

bool formParmsRdWr::Form_QueryUnload(UnloadMode unloadMode)
{
    if (unloadMode != UnloadMode::ControlMenu)
        return true;
    if (CloseWaitsForWrite())
        return false;
    // The operator's close ends the job as the operator's Cancel does, and its window is told
    // so alike.
    StopForCancel();
    return true;
}

void formParmsRdWr::buttonCancel_Click()
{
    if (CloseWaitsForWrite())
        return;
    StopForCancel();
    Unload();
}

void formParmsRdWr::StopForCancel()
{
    cancelled = true;
    rule.RestoreQspBaudRate();
    timerResponse->stop();
    timerAutoStart->stop();
}

// ---- Replies and time-outs ---------------------------------------------------------------------

void formParmsRdWr::RxQspData(std::int16_t rxQspIndex)
{
    const QspRxEntry* found = FindQspRxEntry(rxQspIndex);
    if (found == nullptr || !loaded)
        return;
    if (StopIfUnitWentAway())
        return; // whatever came is not the job's unit's
    const QspRxEntry entry = *found;
    if (!rule.TakesReply(entry))
        return; // another unit's, or the late ":Ok" of an earlier command
    const std::int32_t current = rule.cmdStep;
    if (read.Active()) {
        read.OnReply(entry);
        return;
    }
    if (reset.Active()) {
        if (reset.OnReply(entry) == StationResetSequence::Outcome::Done)
            EndOfReset();
        return;
    }
    if (!IsWriteState(current) && current != StateFactoryDefaults)
        return;
    if (!CommandRetryRule::IsTextReply(entry))
        return;
    if (IsWriteState(current))
        stepAnswered = true;
    if (current == StateCwid) {
        rule.StopTimer();
        CwidParameters echo;
        rule.replyText = CommandRetryRule::ParseGathered(
            rule.replyText + entry.data,
            [&echo](const std::string& text) { return GlobalX::ParseCwidReply(echo, text); });
        if (rule.replyText.empty() && echo.interval == cwidSent.interval &&
            echo.idText == cwidSent.idText) {
            NextSection(StateDev0);
            return;
        }
        rule.StartTimer();
        return;
    }
    rule.replyText += entry.data;
    if (rule.replyText.find(ReplyOk) == std::string::npos)
        return; // the time-out keeps running
    rule.StopTimer();
    WriteStepDone();
}

void formParmsRdWr::RxSRecordData(std::int16_t rxSRecordIndex)
{
    (void)FindSRecordLine(rxSRecordIndex); // read and ignored
}

void formParmsRdWr::timerResponse_Timer()
{
    if (!loaded || !TimersMayAct())
        return;
    if (StopIfUnitWentAway())
        return;
    rule.StopTimer();
    const std::int32_t current = rule.cmdStep;
    if (read.Active()) {
        read.OnTimeout();
        return;
    }
    if (IsWriteState(current)) {
        if (rule.CanResend()) {
            rule.retryCount = static_cast<std::int16_t>(rule.retryCount + 1);
            // The text gathered so far is dropped; an ":Ok" of any send completes the step.
            rule.NoteSend(rule.dstID, true);
            TransmitWrite(current);
            rule.StartTimer();
            MainWindowSeam::Current().IncrementTestNumber(true);
            return;
        }
        if (parmMode == ParmJob::CopyAllRestore && stepAnswered && SkipRefusedStep(current))
            return;
        rule.cmdStep = StateIdle;
        CommandRetryRule::ShowNotResponding(WriteNotAnswered(current));
        CloseJob();
        return;
    }
    switch (current) {
    case StateFactoryDefaults:
        if (rule.CanResend()) {
            const auto count = static_cast<std::int16_t>(rule.retryCount + 1);
            SendFactoryDefaults();
            rule.retryCount = count;
            MainWindowSeam::Current().IncrementTestNumber(true);
        } else if (CommandRetryRule::Link().FindNextQspBaud() != 0) {
            SendFactoryDefaults();
        } else {
            rule.cmdStep = StateIdle;
            CommandRetryRule::ShowNotResponding("Unit not responding to Factory Defaults Command!");
            CloseJob();
        }
        break;
    case StateResetSent:
        ResetTimeout();
        break;
    case StateWaitRestart:
    case StateWaitEnq: {
        const auto outcome = reset.OnTimeout();
        if (outcome == StationResetSequence::Outcome::NoRestart ||
            outcome == StationResetSequence::Outcome::NoEnq) {
            rule.cmdStep = StateIdle;
            CommandRetryRule::ShowNotResponding(parmMode == ParmJob::Reset
                                                    ? "Unit not responding to Zoruvur Reset!"
                                                    : "Unit not responding to Program Complete!");
            CloseJob();
        }
        break;
    }
    default:
        break;
    }
}

// ---- The unit the job talks to ------------------------------------------------------------------

void formParmsRdWr::NoteJobUnit()
{
    jobUnit.reset();
    // A read watches its unit as a write does: a set read partly from one unit and partly
    // from another is no unit's, and is kept nowhere.
    if (!JobReadsUnit(parmMode) && parmMode != ParmJob::FactoryDefaults)
        return;
    classComm& link = CommandRetryRule::Link();
    // Joined only on an open port: joining would otherwise try to open it a second time.
    if (link.GetCommPortOpen())
        link.RegisterForDsrChange(this, false);
    jobUnit = UnitMark{link.DeviceChangeCount(), link.DsrDrops()};
}

bool formParmsRdWr::UnitWentAway(bool dsrCounts) const
{
    if (!jobUnit)
        return false;
    const classComm& link = CommandRetryRule::Link();
    return link.DeviceChangeCount() != jobUnit->unitChanges ||
           (dsrCounts && link.DsrDrops() != jobUnit->dsrDrops);
}

bool formParmsRdWr::StopIfUnitWentAway()
{
    if (!IsUnitWatchedState(rule.cmdStep) || !UnitWentAway(true))
        return false;
    StopForLostUnit(LostUnitMessage(parmMode));
    return true;
}

void formParmsRdWr::ResetUnitIfStillThere()
{
    // The reset question's box lets the unit change behind it.
    if (UnitWentAway(true))
        StopForLostUnit(ResetNotAppliedMessage);
    else
        ResetUnit();
}

void formParmsRdWr::StopForLostUnit(const std::string& text)
{
    unitLost = !foundOtherUnit;
    rule.StopTimer();
    rule.cmdStep = StateIdle;
    jobUnit.reset();
    Platform::MsgBox(text, Platform::MsgButtons::OK, Platform::MsgIcon::Critical,
                     CommandRetryRule::ErrorTitle);
    CloseJob();
}

void formParmsRdWr::RxDsrChange(bool& dsrFlag)
{
    if (loaded && !dsrFlag && jobUnit && IsUnitWatchedState(rule.cmdStep))
        StopForLostUnit(LostUnitMessage(parmMode));
}

void formParmsRdWr::LinkDeviceChanged(bool /*present*/)
{
    // The word of a device opened before the job started (by its own first command) finds
    // the counts unchanged.
    if (loaded)
        StopIfUnitWentAway();
}

bool formParmsRdWr::ReadBannerTaken()
{
    if (!JobWrites(parmMode))
        return true;
    const ModemIdentity found = jobParms.Identity;
    const LinkEventCounts now = EventCountsOf(CommandRetryRule::Link());
    const ExpectedUnit::Verdict verdict = expectedUnit.Check(found.serialNumber, now);
    if (verdict == ExpectedUnit::Verdict::Same)
        return true;
    if (verdict == ExpectedUnit::Verdict::OtherSerial) {
        foundOtherUnit = true;
        StopForLostUnit(General::OtherUnitText(found, expectedUnit.Serial()) + "\r\nNothing was Programmed.");
        return false;
    }
    // The serial numbers cannot tell: the operator can. Nothing goes out while the question
    // is open; No (the default) writes nothing and leaves the window that asked for the job
    // with what it holds.
    rule.StopTimer();
    const std::int32_t askedAt = rule.cmdStep;
    const bool same = General::AskSameUnit(General::SameUnitQuestion(
        found, expectedUnit.Serial(), expectedUnit.EventSince(now), expectedUnit.GivenSerial()));
    // The job may have ended behind the box (Cancel, the unit went away).
    if (!loaded || rule.cmdStep != askedAt)
        return false;
    if (!same) {
        declined = true;
        rule.cmdStep = StateIdle;
        jobUnit.reset();
        CloseJob();
        return false;
    }
    // The unit the operator confirmed is the one on the cable as the line stood at the
    // question: an event since then stops the job as any other.
    return !StopIfUnitWentAway();
}

// ---- The job-11 fields ------------------------------------------------------------------------------

void formParmsRdWr::textComment_GotFocus()
{
    textComment->selectAll();
}

void formParmsRdWr::textShortID_DragDrop(QWidget* source)
{
    DragCopy::DropText(textShortID, source);
}
