// The online diagnostics window: its controls and settings, how it sets up the Primary link
// for each link mode, which data it accepts in which state, the read of the local modem's
// parameters, the LOCKSTATE step of the QSP mode, the start/stop exchange of the UDP feed and
// the response timer.
#include "diagnostics/ui/formonline.h"

#include "diagnostics/diagdecoders.h"
#include "diagnostics/ui/diagwidgets.h"
#include "diagnostics/ui/onlinegridmodel.h"
#include "diagnostics/ui/zovaroute.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/panel3d.h"
#include "foundation/ui/textnum.h"
#include "link/classcomm.h"
#include "link/ui/heldlinebox.h"
#include "modem/globalx.h"
#include "modem/ui/commandretryrule.h"
#include "modem/zoruvurtx.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/parmwindows.h"
#include "params/modemparmimage.h"
#include "platform/dialogs.h"
#include "link/linkhold.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

using DiagWidgets::MakeCheck;
using DiagWidgets::MakeFrame;
using DiagWidgets::MakeLabel;
using DiagWidgets::MakeOption;

namespace {

constexpr const char* LockStateCommand = "LOCKSTATE";
constexpr std::int16_t MaxResends = 3;
constexpr std::int16_t RestartTicks = 5;

classComm& Link()
{
    return ComGen::PrimaryComm();
}

// A Boolean setting: "True"/"False" in any letter case, or a number (not 0 is True).
void ReadBool(const std::string& text, bool& value)
{
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "true") {
        value = true;
    } else if (lower == "false") {
        value = false;
    } else if (const auto number = Convert::ParseNumber(text)) {
        value = *number != 0.0;
    }
}

} // namespace

formOnLine::formOnLine()
{
    setObjectName("formOnLine");
    setWindowTitle(QString::fromLatin1(Caption));

    gridModel = new OnlineGridModel(this);
    gridModel->ResetRows(DesignGridRows);
    gridModel->Publish();
    gridRxData = new QTableView(this);
    gridRxData->setObjectName("gridRxData");
    gridRxData->setModel(gridModel);
    gridRxData->setItemDelegate(new OnlineGridDelegate(gridRxData));
    gridRxData->verticalHeader()->hide();
    // Every row keeps the design height; the view never measures rows from their contents.
    gridRxData->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    gridRxData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridRxData->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    gridRxData->setMinimumHeight(260);
    gridModel->SetFont(gridRxData->font());
    timerRefresh = new QTimer(this);
    timerRefresh->setObjectName("timerRefresh");
    timerRefresh->setSingleShot(true);

    auto* frameDisplay = MakeFrame(*this, "frameDisplay", "Displa&y:");
    optionDisplaySlot = MakeOption(*frameDisplay, "optionDisplaySlot", "Slotted (by ID)");
    optionDisplayScroll = MakeOption(*frameDisplay, "optionDisplayScroll", "Scroll (by Time)");
    {
        auto* box = new QVBoxLayout(frameDisplay);
        box->addWidget(optionDisplaySlot);
        box->addWidget(optionDisplayScroll);
    }
    auto* frameFilter = MakeFrame(*this, "frameFilter", "F&ilter:");
    optionIdSelected = MakeOption(*frameFilter, "optionIdSelected", "Selected ID");
    optionIdList = MakeOption(*frameFilter, "optionIdList", "ID List");
    optionIdOff = MakeOption(*frameFilter, "optionIdOff", "Off (All IDs)");
    {
        auto* box = new QVBoxLayout(frameFilter);
        box->addWidget(optionIdSelected);
        box->addWidget(optionIdList);
        box->addWidget(optionIdOff);
    }
    auto* labelFilterIds = MakeLabel(*this, "labelFilterIDs", "Filter ID Li&st:");
    comboFilterIDs = new QComboBox(this);
    comboFilterIDs->setObjectName("comboFilterIDs");
    comboFilterIDs->setEditable(true);
    comboFilterIDs->setInsertPolicy(QComboBox::NoInsert);
    labelFilterIds->setBuddy(comboFilterIDs);
    panelProgress = new Panel3D(this);
    panelProgress->setObjectName("panelProgress");
    panelProgress->setMinimumSize(160, 20);
    labelTestCount = MakeLabel(*this, "labelTestCount", "0");
    buttonClear = ModemWindowKit::MakeButton(*this, "buttonClear", "C&lear");
    buttonSave = ModemWindowKit::MakeButton(*this, "buttonSave", "Sa&ve");
    checkPause = MakeCheck(*this, "checkPause", "P&ause");
    checkQspMode = MakeCheck(*this, "checkQspMode", "QSP &Mode");
    buttonStartOnlineZova = ModemWindowKit::MakeButton(*this, "buttonStartOnlineZova", "Start");
    buttonStopOnlineZova = ModemWindowKit::MakeButton(*this, "buttonStopOnlineZova", "Stop");
    buttonClose = ModemWindowKit::MakeButton(*this, "buttonClose", "&Close");
    auto* labelLocalId = MakeLabel(*this, "labelLocalId", "L&ocal ID:");
    textLocalId = DiagWidgets::MakeTextNum(*this, "textLocalId", TextNum::TypeWhole, 1, 254, 3, 1,
                                           10, "1", false);
    textLocalId->setLocked(true);
    labelLocalId->setBuddy(textLocalId);

    auto* controls = new QGridLayout;
    controls->addWidget(frameDisplay, 0, 0, 3, 1);
    controls->addWidget(frameFilter, 0, 1, 3, 1);
    controls->addWidget(labelFilterIds, 0, 2);
    controls->addWidget(comboFilterIDs, 1, 2);
    controls->addWidget(labelLocalId, 0, 3);
    controls->addWidget(textLocalId, 1, 3);
    controls->addWidget(new QLabel("Progress:", this), 2, 2);
    controls->addWidget(panelProgress, 2, 3);
    controls->addWidget(checkPause, 0, 4);
    controls->addWidget(checkQspMode, 1, 4);
    controls->addWidget(labelTestCount, 2, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(buttonClear);
    buttons->addWidget(buttonSave);
    buttons->addWidget(buttonStartOnlineZova);
    buttons->addWidget(buttonStopOnlineZova);
    buttons->addStretch();
    buttons->addWidget(buttonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gridRxData);
    layout->addLayout(controls);
    layout->addLayout(buttons);

    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
    connect(timerRefresh, &QTimer::timeout, this, [this] { timerRefresh_Timer(); });
    connect(buttonStartOnlineZova, &QPushButton::clicked, this, [this] { buttonStartOnlineZova_Click(); });
    connect(buttonStopOnlineZova, &QPushButton::clicked, this, [this] { buttonStopOnlineZova_Click(); });
    connect(checkQspMode, &QCheckBox::toggled, this, [this] { checkQspMode_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    connect(buttonClear, &QPushButton::clicked, this, [this] { buttonClear_Click(); });
    connect(buttonSave, &QPushButton::clicked, this, [this] { buttonSave_Click(); });
    const auto onSet = [this](QRadioButton* option, void (formOnLine::*handler)()) {
        connect(option, &QRadioButton::toggled, this, [this, handler](bool on) {
            if (on)
                (this->*handler)();
        });
    };
    onSet(optionDisplayScroll, &formOnLine::optionDisplayScroll_Click);
    onSet(optionDisplaySlot, &formOnLine::optionDisplaySlot_Click);
    onSet(optionIdOff, &formOnLine::optionIdOff_Click);
    onSet(optionIdSelected, &formOnLine::optionIdSelected_Click);
    onSet(optionIdList, &formOnLine::optionIdList_Click);
    connect(comboFilterIDs, &QComboBox::currentIndexChanged, this, [this] { comboFilterIDs_Click(); });
    // The grid's height changed (the window was resized) or rows reached the view; and the
    // operator scrolled.
    connect(gridRxData->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { GridRangeChanged(); });
    connect(gridRxData->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { GridScrolled(); });

    logFileName = General::ExecutableFolder() + "/" + DefaultLogName;
    ApplyDesignState();
}

formOnLine::~formOnLine() = default;

formOnLine::LinkMode formOnLine::CurrentLinkMode() const
{
    const classComm& link = Link();
    if (link.GetWorkingTcpUseZovaPort())
        return LinkMode::Zova;
    if (link.GetWorkingTcpUseIpPort())
        return LinkMode::IpPort;
    return LinkMode::Serial;
}

// ---------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------

void formOnLine::RestoreFormParameters(const std::string& fileName, const std::string& sectionName)
{
    ToolWindow::RestoreFormParameters(fileName, sectionName);
    ReadBool(General::ReadIni(fileName, sectionName, "ID List", idListSaved), idListSaved);
    ReadBool(General::ReadIni(fileName, sectionName, "ID Selected", idSelectedSaved), idSelectedSaved);
    ReadBool(General::ReadIni(fileName, sectionName, "Slotted Display", slottedSaved), slottedSaved);
    logFileName = General::ReadIni(fileName, sectionName, "Online Diagnostics File",
                                   std::string_view(logFileName));
}

void formOnLine::SaveFormParameters(const std::string& fileName, const std::string& sectionName)
{
    if (!wasLoaded)
        return;
    ToolWindow::SaveFormParameters(fileName, sectionName);
    General::WriteIni(fileName, sectionName, "ID List", idListSaved);
    General::WriteIni(fileName, sectionName, "ID Selected", idSelectedSaved);
    General::WriteIni(fileName, sectionName, "Slotted Display", slottedSaved);
    General::WriteIni(fileName, sectionName, "Online Diagnostics File", std::string_view(logFileName));
}

// ---------------------------------------------------------------------------------------
// Load, activation, unload
// ---------------------------------------------------------------------------------------

void formOnLine::ApplyDesignState()
{
    const QSignalBlocker blocks[] = {QSignalBlocker(optionDisplayScroll), QSignalBlocker(optionDisplaySlot),
                                     QSignalBlocker(optionIdOff), QSignalBlocker(optionIdSelected),
                                     QSignalBlocker(optionIdList), QSignalBlocker(comboFilterIDs),
                                     QSignalBlocker(checkQspMode), QSignalBlocker(checkPause)};
    optionDisplayScroll->setChecked(true);
    optionIdOff->setChecked(true);
    comboFilterIDs->clear();
    comboFilterIDs->setEditText("");
    checkPause->setChecked(false);
    checkQspMode->setChecked(false);
    labelTestCount->setText("0");
    panelProgress->SetFloodPercent(0);
    textLocalId->setNummax(254);
    textLocalId->setMaxlength(3);
    textLocalId->setText("1");
    gridModel->SetColumnCount(Diagnostics::kGridColumnsEngineer);
    gridModel->ResetRows(DesignGridRows);
    timerRefresh->stop();
    lastRefresh_.reset();
    pendingTopRow_.reset();
    followNewest_ = true;
    shownNewestRow_ = -1;
    droppedSinceRefresh_ = 0;
    gridModel->Publish();
    timerResponse->stop();
    timerResponse->setInterval(DesignResponseInterval);
    lockState_.Reset();
}

void formOnLine::Form_Load()
{
    ApplyDesignState();
    parmsKnown = false;
    monitorState = MonitorState::ReadingParms;
    initialRows = static_cast<std::int16_t>(gridModel->Rows());

    checkQspMode->setVisible(EngineerMode);
    checkQspMode->setEnabled(EngineerMode);

    classComm& link = Link();
    switch (CurrentLinkMode()) {
    case LinkMode::Zova:
        link.SetUdpHostName(link.udpRemoteHost);
        link.SetUdpRemotePort(FeedPort);
        link.SetUdpLocalPort(FeedPort);
        break;
    case LinkMode::IpPort:
        link.RegisterForTcpData(this, false, true);
        link.RegisterForQspData(this, false);
        if (!link.GetCommPortOpen()) {
            Unload();
            return;
        }
        break;
    case LinkMode::Serial:
        link.RegisterForRxCrLf(this, false);
        link.RegisterForQspData(this, false);
        link.RegisterForDsrChange(this, false);
        break;
    }

    store.Clear();
    buttonClear_Click();

    if (idSelectedSaved)
        DiagWidgets::SetOption(*optionIdSelected, true);
    if (idListSaved)
        DiagWidgets::SetOption(*optionIdList, true);
    if (slottedSaved)
        DiagWidgets::SetOption(*optionDisplaySlot, true);
    SetupGrid();
}

void formOnLine::Form_Activate()
{
    if (!loaded)
        return;
    // Refused while another window holds the link: the window stays as it is, its readings
    // kept, until an activation after the hold.
    if (!ComGen::JobMayStart(*this))
        return;
    // An activation while the local parameters are being read does all of its work but the
    // step that would start another request: the read's result runs the activation again.
    const bool readUnderWay = monitorState == MonitorState::ReadingParms &&
                              GlobalWindow<formParmsGetCurrent>().loaded;
    classComm& link = Link();
    if (link.portNumber != lastPortNumber) {
        lastPortNumber = link.portNumber;
        parmsKnown = false;
    }
    const LinkMode mode = CurrentLinkMode();
    const bool zova = mode == LinkMode::Zova;
    buttonStartOnlineZova->setVisible(zova);
    buttonStopOnlineZova->setVisible(zova);
    buttonStartOnlineZova->setEnabled(zova && parmsKnown);
    buttonStopOnlineZova->setEnabled(zova && parmsKnown);
    timerResponse->setInterval(CommandRetryRule::ResponseInterval(link, DesignResponseInterval));

    switch (mode) {
    case LinkMode::Zova:
        unitIpAddress = UnitIpAddress(0);
        unitIpText = General::FormatIpAddress(unitIpAddress, 4, false);
        if (unitIpText != lastHostAddress || link.GetWorkingUdpRemotePort() != FeedPort ||
            link.GetWorkingUdpLocalPort() != FeedPort) {
            lastHostAddress = unitIpText;
            link.SetUdpRemotePort(FeedPort);
            link.SetUdpLocalPort(FeedPort);
            parmsKnown = false;
        }
        break;
    case LinkMode::IpPort:
        if (link.tcpRemoteHost != lastTcpHost || link.GetTcpHostAddr() != lastHostAddress) {
            link.SetTcpHostName(link.tcpRemoteHost);
            link.SetTcpRemotePort(link.tcpRemotePort);
            lastTcpHost = link.tcpRemoteHost;
            lastHostAddress = link.GetTcpHostAddr();
            parmsKnown = false;
        }
        break;
    case LinkMode::Serial:
        if (checkQspMode->isChecked()) {
            link.OverrideQspSettings();
        } else {
            link.OverrideHandshaking(1, false, 0);
            link.OverrideSettings(link.qspBaudRate, false, 8, 1, "n");
        }
        break;
    }

    if (!link.GetDSR()) {
        Platform::MsgBox(CommandRetryRule::NoModemMessage, Platform::MsgButtons::OK);
        timerResponse->stop();
        monitorState = MonitorState::Monitoring;
        Unload();
        return;
    }
    if (readUnderWay) {
        // the read under way goes on
    } else if (!parmsKnown) {
        RequestParameters();
    } else if (mode == LinkMode::Serial && checkQspMode->isChecked()) {
        timerResponse->stop();
        monitorState = MonitorState::AwaitingLockState;
        retryCount = 0;
        lockState_.Send();
    } else {
        timerResponse->stop();
        monitorState = MonitorState::Monitoring;
    }
    lockState_.Settle();
    if (loaded)
        FillFilterCombo();
}

bool formOnLine::Form_Unload()
{
    // The turn is told first, while the state still shows whether the reply is awaited: a
    // window closed with its request out leaves that reply owed; one that gave up owes nothing.
    lockState_.Leave();
    timerResponse->stop();
    timerRefresh->stop();
    classComm& link = Link();
    link.DeRegisterForAll(this);
    link.DeRegisterForAllTcp(this, true);
    link.DeRegisterForAllUdp(this, true);
    idSelectedSaved = optionIdSelected->isChecked();
    idListSaved = optionIdList->isChecked();
    slottedSaved = optionDisplaySlot->isChecked();
    store.Clear();
    return true;
}

void formOnLine::buttonClose_Click()
{
    Unload();
}

// ---------------------------------------------------------------------------------------
// Parameters of the local modem
// ---------------------------------------------------------------------------------------

std::uint32_t formOnLine::UnitIpAddress(std::int32_t unitId) const
{
    return ZovaRoute::UnitIpAddress(unitId);
}

bool formOnLine::ConnectZovaPort(std::int32_t unitId)
{
    classComm& link = Link();
    link.OverrideQspSettings();
    unitIpAddress = UnitIpAddress(unitId);
    unitIpText = General::FormatIpAddress(unitIpAddress, 4, false);
    link.OverrideTcpUseZovaPort(unitIpText, ZovaRoute::RemotePort, ZovaRoute::LocalPort, true,
                                ZovaRoute::Overriding);
    if (link.GetCommPortOpen())
        link.ConnectTcp(unitIpText, ZovaRoute::RemotePort, ZovaRoute::LocalPort, true, true);
    else
        Platform::MsgBox("Could NOT Connect to IP Address: " + unitIpText + "!",
                         Platform::MsgButtons::OK);
    return link.GetCommPortOpen();
}

void formOnLine::RequestParameters()
{
    if (CurrentLinkMode() == LinkMode::Zova && !ConnectZovaPort(0))
        return;
    // A read still running ends first (its call-back returns this window to monitoring); the
    // new state is in place before the service window is shown.
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    if (service.loaded)
        service.Unload();
    monitorState = MonitorState::ReadingParms;
    parmsKnown = true;
    lockState_.Settle();
    ParmWindows::ReadCurrentParameters(formParmsGetCurrent::ModeParms, this, this);
}

void formOnLine::UpdateParms(bool& parmsWereFound, bool& /*typeMismatch*/)
{
    if (!loaded)
        return;
    if (!parmsWereFound ||
        (monitorState != MonitorState::ReadingParms && monitorState != MonitorState::AwaitingRestart)) {
        monitorState = MonitorState::Monitoring;
        lockState_.Settle();
        return;
    }
    monitorState = MonitorState::ParmsRead;
    lockState_.Settle();
    const GlobalX::ShortIdEntryLimits limits = GlobalX::ShortIdLimits(TransferParms.Identity);
    textLocalId->setNummax(limits.maximum);
    textLocalId->setMaxlength(limits.maxLength);
    textLocalId->SetValue(TransferParms.Identity.shortId);
    if (IsActiveChild())
        Form_Activate();
}

// ---------------------------------------------------------------------------------------
// QSP mode, UDP feed and the response timer
// ---------------------------------------------------------------------------------------

formOnLine::LockStateRequest::~LockStateRequest()
{
    LineTurn::Primary().Forget(*this);
}

bool formOnLine::LockStateRequest::Awaiting() const
{
    return window_.monitorState == MonitorState::AwaitingLockState;
}

void formOnLine::LockStateRequest::Send()
{
    timerOwed_ = false;
    {
        const LineTurn::Scope turn(*this);
        ZoruvurTx::SendCommand(LockStateCommand, 0, QspFuncText);
    }
    StartTimer();
}

void formOnLine::LockStateRequest::StartTimer()
{
    if (LineTurn::Primary().Waiting(*this)) {
        timerOwed_ = true;
        return;
    }
    window_.timerResponse->start();
}

bool formOnLine::LockStateRequest::Takes(const QspRxEntry& entry)
{
    if (!replyOut_ || !CommandRetryRule::IsTextReply(entry))
        return false;
    if (LineTurn::Primary().Claim(*this, entry) == LineTurn::Owner::Another)
        return false;
    replyOut_ = false;
    return Awaiting();
}

void formOnLine::LockStateRequest::Settle()
{
    if (!Awaiting()) {
        timerOwed_ = false;
        // Not gone out yet: the unit never hears a request the window no longer waits for.
        if (LineTurn::Primary().Waiting(*this))
            LineTurn::Primary().Forget(*this);
    }
    LineTurn::Primary().CheckSoon();
}

void formOnLine::LockStateRequest::Leave()
{
    LineTurn::Primary().Forget(*this);
    timerOwed_ = false;
}

void formOnLine::LockStateRequest::Reset()
{
    timerOwed_ = false;
    replyOut_ = false;
}

bool formOnLine::LockStateRequest::AwaitsReply() const
{
    return Awaiting() && (window_.timerResponse->isActive() || timerOwed_);
}

void formOnLine::LockStateRequest::Sent()
{
    replyOut_ = true;
}

void formOnLine::LockStateRequest::TurnGiven()
{
    // The response interval counts from the send itself.
    if (timerOwed_) {
        timerOwed_ = false;
        if (Awaiting())
            window_.timerResponse->start();
    }
}

double formOnLine::LockStateRequest::ResponseSeconds() const
{
    return window_.timerResponse->interval() / 1000.0;
}

bool formOnLine::LockStateRequest::OwesReply() const
{
    // The window stopped waiting (QSP mode switched off, a read of the unit begun) while its
    // request's reply may still come.
    return replyOut_ && !Awaiting();
}

void formOnLine::checkQspMode_Click()
{
    if (!loaded || CurrentLinkMode() == LinkMode::Zova)
        return;
    if (!LinkHoldGate::LineBoxMayChange(*checkQspMode, Link()))
        return;
    if (checkQspMode->isChecked()) {
        Link().OverrideHandshaking(8, false, 0);
        timerResponse->stop();
        monitorState = MonitorState::AwaitingLockState;
        retryCount = 0;
        lockState_.Send();
    } else {
        Link().OverrideHandshaking(1, false, 0);
        if (monitorState == MonitorState::AwaitingLockState)
            monitorState = MonitorState::Monitoring;
    }
    lockState_.Settle();
}

void formOnLine::ApplyStopRouting()
{
    Link().OverrideUdpUseIpPort(unitIpText, FeedPort, FeedPort, true, ZovaRoute::Overriding);
}

void formOnLine::buttonStartOnlineZova_Click()
{
    unitIpAddress = UnitIpAddress(0);
    unitIpText = General::FormatIpAddress(unitIpAddress, 4, false);
    classComm& link = Link();
    link.RegisterForUdpData(this, false, true);
    link.OverrideUdpUseIpPort(unitIpText, FeedPort, FeedPort, true, ZovaRoute::Overriding);
    std::string start = "start";
    link.SendStrUdp(start, 5);
}

void formOnLine::buttonStopOnlineZova_Click()
{
    unitIpAddress = UnitIpAddress(0);
    unitIpText = General::FormatIpAddress(unitIpAddress, 4, false);
    ApplyStopRouting();
    std::string stop = "stop";
    Link().SendStrUdp(stop, 4);
    monitorState = MonitorState::AwaitingStopAck;
    retryCount = 0;
    timerResponse->start();
}

void formOnLine::timerResponse_Timer()
{
    if (!loaded || !CommandRetryRule::TimeoutGateOpen(*this, IsActiveChild(), true))
        return;
    timerResponse->stop();
    switch (monitorState) {
    case MonitorState::AwaitingRestart:
        if (retryCount < RestartTicks) {
            ++retryCount;
            timerResponse->start();
        } else {
            RequestParameters();
        }
        break;
    case MonitorState::AwaitingLockState:
        if (retryCount < MaxResends) {
            ++retryCount;
            lockState_.Send();
            CommandRetryRule::IncrementTestNumber(true);
        } else {
            monitorState = MonitorState::Monitoring;
        }
        break;
    case MonitorState::AwaitingStopAck:
        if (retryCount < MaxResends) {
            ++retryCount;
            ApplyStopRouting();
            std::string stop = "stop";
            Link().SendStrUdp(stop, 4);
            timerResponse->start();
            CommandRetryRule::IncrementTestNumber(true);
        } else {
            monitorState = MonitorState::Monitoring;
        }
        break;
    default:
        break;
    }
    lockState_.Settle();
}

// ---------------------------------------------------------------------------------------
// Receiving
// ---------------------------------------------------------------------------------------

void formOnLine::CountFailedReport()
{
    if (!EngineerMode)
        return;
    const double count = Convert::Val(DiagWidgets::FromQt(labelTestCount->text())) + 1.0;
    labelTestCount->setText(DiagWidgets::ToQt(Convert::CStr(count)));
}

void formOnLine::RxQspData(std::int16_t rxQspIndex)
{
    if (!loaded)
        return;
    const QspRxEntry* found = FindQspRxEntry(rxQspIndex);
    if (found == nullptr)
        return;
    const QspRxEntry entry = *found;
    // Asked even while paused: the line's turn learns that the request was answered.
    const bool lockStateReply = lockState_.Takes(entry);
    if (checkPause->isChecked())
        return;
    if (entry.func == QspFuncRestart) {
        if (IsActiveChild())
            RequestParameters();
        else
            parmsKnown = false;
        return;
    }
    if (monitorState == MonitorState::Monitoring) {
        if (entry.func != QspFuncOnlineReport)
            return;
        OnlineDiagRecord record;
        if (Diagnostics::DecodeBinaryDiagnostics(record, entry.data))
            StoreRecord(record);
        else
            CountFailedReport();
    } else if (monitorState == MonitorState::AwaitingLockState) {
        // Any text reply that answers the window's request ends the wait; a reply to another
        // window's request does not.
        if (lockStateReply) {
            timerResponse->stop();
            monitorState = MonitorState::Monitoring;
            lockState_.Settle();
        }
    }
}

void formOnLine::RxCrLfData(std::string rxStr)
{
    if (!loaded || checkPause->isChecked() || monitorState != MonitorState::Monitoring)
        return;
    OnlineDiagRecord record;
    if (Diagnostics::ParseOnlineDiagnostics(record, rxStr))
        StoreRecord(record);
    else
        CountFailedReport();
}

void formOnLine::RxUdpData(std::string& rxStr, std::string tmpPeerAddrStr, std::int16_t tmpPeerPort)
{
    if (!loaded || checkPause->isChecked())
        return;
    const std::int32_t port = tmpPeerPort < 0 ? tmpPeerPort + 65536 : tmpPeerPort;
    if (port != FeedPort)
        return;
    // Reports and the stop acknowledgement count only from the unit the feed was started
    // with; a datagram from any other host is dropped and counted. With no unit address
    // configured (0.0.0.0) every sender is taken.
    if (!Link().IsUdpPeerOf(unitIpText, tmpPeerAddrStr)) {
        ++foreignDatagrams;
        CountFailedReport();
        return;
    }
    if (monitorState == MonitorState::Monitoring) {
        OnlineDiagRecord record;
        if (Diagnostics::DecodeBinaryDiagnostics(record, rxStr))
            StoreRecord(record);
        else
            CountFailedReport();
    } else if (monitorState == MonitorState::AwaitingStopAck) {
        std::string lower = rxStr;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find(std::string("ok stop\0", 8)) != std::string::npos) {
            timerResponse->stop();
            monitorState = MonitorState::Monitoring;
        }
    }
}

void formOnLine::RxDsrChange(bool& dsrFlag)
{
    retryCount = 0;
    if (dsrFlag) {
        monitorState = MonitorState::AwaitingRestart;
        timerResponse->start();
    } else {
        monitorState = MonitorState::DsrLost;
        timerResponse->stop();
    }
    lockState_.Settle();
}

void formOnLine::RxSRecordData(std::int16_t rxSRecordIndex)
{
    (void)FindSRecordLine(rxSRecordIndex); // read and ignored
}
