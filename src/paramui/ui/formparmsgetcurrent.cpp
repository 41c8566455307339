#include "paramui/ui/formparmsgetcurrent.h"

#include "foundation/ui/quitboxgate.h"
#include "foundation/ui/panel3d.h"
#include "paramui/ui/guarded.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "foundation/ui/windowservices.h"
#include "link/classcomm.h"
#include "link/heldunit.h"
#include "link/socketdialog.h"
#include "platform/dialogs.h"
#include "link/linkhold.h"
#include "modem/ui/unitwriter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <utility>
#include <vector>

formParmsGetCurrent::formParmsGetCurrent()
{
    setObjectName("formParmsGetCurrent");
    setWindowTitle("Read Current Parameters");

    labelGetSettings = new QLabel("Reading Current Parameters...", this);
    labelGetSettings->setObjectName("labelGetSettings");
    labelGetSettings->setAlignment(Qt::AlignCenter);
    panelPercent = new Panel3D(this);
    panelPercent->setObjectName("panelPercent");
    panelPercent->setMinimumSize(260, 22);
    buttonCancel = ModemWindowKit::MakeButton(*this, "buttonCancel", "&Cancel");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buttonCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelGetSettings);
    layout->addWidget(panelPercent);
    layout->addLayout(buttons);

    connect(buttonCancel, &QPushButton::clicked, this,
            [this] { ParmUi::Guarded("buttonCancel_Click", [this] { buttonCancel_Click(); }); });
    connect(timerAutoStart, &QTimer::timeout, this,
            [this] { ParmUi::Guarded("timerAutoStart_Timer", [this] { timerAutoStart_Timer(); }); });
    connect(timerResponse, &QTimer::timeout, this,
            [this] { ParmUi::Guarded("timerResponse_Timer", [this] { timerResponse_Timer(); }); });
}

formParmsGetCurrent::~formParmsGetCurrent() = default;

bool formParmsGetCurrent::RegisterForParms(ParmsSubscriber* Frm)
{
    return parmsSubscribers.Register(Frm);
}

bool formParmsGetCurrent::DeRegisterForParms(ParmsSubscriber* Frm)
{
    return parmsSubscribers.DeRegister(Frm);
}

void formParmsGetCurrent::RestoreFormParameters(const std::string&, const std::string&) {}
void formParmsGetCurrent::SaveFormParameters(const std::string&, const std::string&) {}

void formParmsGetCurrent::Form_Load()
{
    General::CenterForm(this);
    parmsWereFound = false;
    typeMismatch = false;
    unitLost = false;
    failureSaid = false;
    asking_ = false;
    offEndedWhileAsking_.reset();
    readUnit_.reset();
    readDone_.reset();
    read.Reset();
    rule.cmdStep = 0;
    rule.replyText.clear();
    panelPercent->SetFloodPercent(0);
    timerResponse->stop();
    timerResponse->setInterval(CommandRetryRule::StandardInterval);
    rule.Load(*this, true);
    timerAutoStart->stop();
    timerAutoStart->start();
}

void formParmsGetCurrent::Form_Activate()
{
    if (loaded)
        rule.Activate();
}

// The read goes on while this window or a window it reads for is the active child, and out of
// sight (a read of the program's own) whichever window is in front.
bool formParmsGetCurrent::TimersMayAct() const
{
    return CommandRetryRule::TimeoutGateOpen(*this, ReadHostIsActiveChild(), true);
}

bool formParmsGetCurrent::LoadsOutOfSight() const
{
    const ToolWindow* served = servedWindow.data();
    if (forKeyedUnitWatch || (served != nullptr && served->WorksBehind()))
        return true;
    return Platform::CurrentOrigin() == Platform::Origin::OwnWork && (served == nullptr || !served->IsActiveChild());
}

bool formParmsGetCurrent::ReadHostIsActiveChild() const
{
    return IsActiveChild() || forKeyedUnitWatch || LoadedBehind() || parmsSubscribers.AnyActiveChild();
}

void formParmsGetCurrent::timerAutoStart_Timer()
{
    if (!loaded || !TimersMayAct())
        return;
    timerAutoStart->stop();
    dstID = CommandRetryRule::Link().GetWorkingTcpUseZovaPort() ? NoUnitAddress : 0;
    rule.dstID = dstID;
    if (!ComGen::JobMayStart(*this)) {
        Unload();
        return;
    }
    if (!CommandRetryRule::Link().GetDSR()) {
        // No unit on the cable: said as always, unless the window that asked tells it itself.
        failureSaid = true;
        if (failureToldByCaller)
            rule.cmdStep = 0;
        else
            rule.ModemPresent();
        Unload();
        return;
    }
    if (rule.cmdStep == 0)
        StartRead();
}

void formParmsGetCurrent::InvalidMode()
{
    rule.StopTimer();
    rule.cmdStep = 0;
    Platform::MsgBox("Invalid Mode!!!", Platform::MsgButtons::OK, Platform::MsgIcon::Critical,
                     CommandRetryRule::ErrorTitle);
    Unload();
}

void formParmsGetCurrent::StartRead()
{
    if (parmMode != ModeParms && parmMode != ModeParmsAndTable) {
        InvalidMode();
        return;
    }
    rule.dstID = dstID;
    classComm& link = CommandRetryRule::Link();
    // Joined only on an open port: joining would otherwise try to open it a second time.
    if (link.GetCommPortOpen())
        link.RegisterForDsrChange(this, false);
    readUnit_ = EventCountsOf(link);
    readWrites_ = UnitWriter::WritesBeforeRead(this, servedWindow.data());
    read.Start(parmMode == ModeParmsAndTable, TransferParms);
}

bool formParmsGetCurrent::UnitWentAway() const
{
    return readUnit_ && EventCountsOf(CommandRetryRule::Link()) != *readUnit_;
}

void formParmsGetCurrent::StopForLostUnit()
{
    unitLost = true;
    readUnit_.reset();
    rule.StopTimer();
    rule.cmdStep = 0;
    // A read of the program's own (out of sight) ends without a word: the unit's leaving is shown
    // where the program shows the line, and the unit is read again at its return. A read the
    // operator asked for tells him it stopped.
    if (!LoadedBehind())
        Platform::MsgBox("Unit disconnected: the Parameters were not Read!", Platform::MsgButtons::OK,
                         Platform::MsgIcon::Critical, CommandRetryRule::ErrorTitle);
    if (loaded)
        Unload();
}

void formParmsGetCurrent::RxDsrChange(bool& dsrFlag)
{
    if (loaded && !dsrFlag && readUnit_ && rule.cmdStep != 0)
        StopForLostUnit();
}

void formParmsGetCurrent::LinkDeviceChanged(bool /*present*/)
{
    // The word of a device opened before the read started (by the check of the modem's
    // presence) finds the counts unchanged.
    if (loaded && readUnit_ && rule.cmdStep != 0 && UnitWentAway())
        StopForLostUnit();
}

void formParmsGetCurrent::RxQspData(std::int16_t rxQspIndex)
{
    const QspRxEntry* entry = FindQspRxEntry(rxQspIndex);
    if (entry == nullptr)
        return;
    if (rule.cmdStep == SwitchOffStep) {
        const QspRxEntry copy = *entry;
        if (rule.TakesReply(copy) && CommandRetryRule::IsTextReply(copy) && CommandRetryRule::IsOkReply(copy)) {
            rule.StopTimer();
            if (asking_)
                offEndedWhileAsking_ = true; // taken once the question is answered
            else
                SwitchOffEnded(true);
        }
        return;
    }
    if (!read.Active())
        return;
    const QspRxEntry copy = *entry;
    if (rule.TakesReply(copy))
        read.OnReply(copy);
}

void formParmsGetCurrent::RxSRecordData(std::int16_t rxSRecordIndex)
{
    (void)FindSRecordLine(rxSRecordIndex); // read and ignored
}

void formParmsGetCurrent::timerResponse_Timer()
{
    if (!loaded || !TimersMayAct())
        return;
    rule.StopTimer();
    if (rule.cmdStep == SwitchOffStep) {
        if (rule.CanResend())
            rule.Resend("TXOFF", dstID);
        else if (asking_)
            offEndedWhileAsking_ = false; // taken once the question is answered
        else
            SwitchOffEnded(false);
        return;
    }
    read.OnTimeout();
}

void formParmsGetCurrent::ReadProgress(int percent)
{
    panelPercent->SetFloodPercent(percent);
}

void formParmsGetCurrent::ReadModelRefused()
{
    typeMismatch = true;
    Unload();
}

void formParmsGetCurrent::ReadNotAnswered()
{
    Unload();
}

bool formParmsGetCurrent::SayReadNotAnswered(const std::string& message)
{
    failureSaid = true;
    if (failureToldByCaller)
        return true;
    if (!readUnit_)
        return false;
    const LinkEventCounts readStart = *readUnit_;
    classComm& link = CommandRetryRule::Link();
    const CommSubscriber* served = dynamic_cast<const CommSubscriber*>(servedWindow.data());
    // The keyed units this read was for: every unit not known on the cable since its line
    // event for the keeper's read; the served window's own for a window's read of its return.
    std::vector<KeyedUnitsAtQuit::UnitLeftBehind> concerned;
    for (const classComm::KeyingHeld& keying : link.KeyingsHeld()) {
        if (keying.knownAt == readStart || keying.window == nullptr || (!forKeyedUnitWatch && keying.window != served))
            continue;
        const auto* window = dynamic_cast<const ToolWindow*>(keying.window);
        concerned.push_back({keying.unit, window != nullptr ? window->PlainCaptionText() : std::string()});
    }
    for (const classComm::KeyedUnitLeft& mark : link.KeyedUnitsLeft()) {
        if (mark.Known(readStart) || (!forKeyedUnitWatch && (served == nullptr || mark.letGoBy != served)))
            continue;
        concerned.push_back({mark.unit, mark.keyedBy});
    }
    if (concerned.empty())
        return false;
    // Told once for the return, whichever of its reads failed first; the quit's box names the
    // units it could not reach.
    if (notAnsweredSaidAt_ == readStart || KeyedUnitsAtQuit::QuitUnderWay())
        return true;
    notAnsweredSaidAt_ = readStart;
    std::string text = message + NotAnsweredHeading;
    for (const KeyedUnitsAtQuit::UnitLeftBehind& unit : concerned)
        text += "\r\n    " + KeyedUnitsAtQuit::UnitLine(unit);
    text += NotAnsweredTail;
    CommandRetryRule::ShowNotResponding(text);
    return true;
}

void formParmsGetCurrent::ReadComplete()
{
    if (parmMode == ModeParms || parmMode == ModeParmsAndTable) {
        // An event this window has not heard yet (it came during a callback of its own).
        if (UnitWentAway()) {
            StopForLostUnit();
            return;
        }
        // A window whose keyed unit is not the unit read says so at once.
        if (readUnit_)
            CommandRetryRule::Link().TellKeyedUnitsNotOnCable(*readUnit_, read.parms.Identity.serialNumber);
        if (!SwitchOffKeyedUnit())
            FinishRead();
        return;
    }
    InvalidMode();
}

void formParmsGetCurrent::FinishRead()
{
    readDone_ = std::exchange(readUnit_, std::nullopt);
    lastUnitRead_ = readDone_;
    TransferParms = read.parms;
    parmsWereFound = true;
    rule.cmdStep = 0;
    Unload();
}

bool formParmsGetCurrent::SwitchOffKeyedUnit()
{
    if (!readUnit_)
        return false;
    classComm& link = CommandRetryRule::Link();
    const LinkEventCounts readStart = *readUnit_;
    const ModemIdentity& found = read.parms.Identity;
    std::optional<std::size_t> same;
    std::vector<std::size_t> mayBe;
    const auto& left = link.KeyedUnitsLeft();
    for (std::size_t i = 0; i < left.size() && !same; ++i) {
        switch (left[i].unit.Check(found.serialNumber, readStart)) {
        case ExpectedUnit::Verdict::Same:
            same = i;
            break;
        case ExpectedUnit::Verdict::MayBeOther:
            // What is known of the unit on the cable since its last line event stands,
            // whichever read learnt it: the operator is not asked again.
            if (left[i].foundAt == readStart)
                same = i;
            else if (!left[i].Known(readStart))
                mayBe.push_back(i);
            break;
        case ExpectedUnit::Verdict::OtherSerial:
            break;
        }
    }
    const bool heldFound = SwitchOffHeldFound(readStart);
    if (!same && !mayBe.empty()) {
        // The unit on the cable may be the one keyed: it is switched off first, whatever the
        // answer, and does not transmit while the question is open. No (the default) keeps the
        // mark: the unit keyed is still looked for. The switch-off's answer is taken once the
        // question is answered (SwitchOffEnded ends the mark the answer found).
        rule.Send("TXOFF", dstID, SwitchOffStep);
        switchedOffAt_ = readStart;
        // The units asked about, as they are now (the list may change behind the box).
        std::vector<ExpectedUnit> asked;
        for (const std::size_t index : mayBe)
            asked.push_back(left[index].unit);
        asking_ = true;
        offEndedWhileAsking_.reset();
        // Each unit asked about is named, with the window that keyed it, so that this question
        // is told from a window's own question about the unit it keyed at the same read.
        std::string question = KeyedUnitQuestion;
        for (const std::size_t index : mayBe)
            question += AskedAboutLine + KeyedUnitsAtQuit::UnitLine({left[index].unit, left[index].keyedBy});
        const bool yes = General::AskSameUnit(question);
        asking_ = false;
        const std::optional<bool> offEnded = std::exchange(offEndedWhileAsking_, std::nullopt);
        if (!loaded || rule.cmdStep != SwitchOffStep)
            return true; // the read was ended behind the question
        if (UnitWentAway()) {
            StopForLostUnit();
            return true;
        }
        // Yes is about the first unit asked about; No about each one.
        keyedAnswers_.clear();
        for (std::size_t i = 0; i < (yes ? std::size_t{1} : asked.size()); ++i)
            keyedAnswers_.push_back(KeyedAnswer{asked[i], readStart, yes});
        if (yes) {
            // The confirmed switch-off ends this mark.
            link.NoteKeyedUnitFound(mayBe.front(), readStart);
        } else {
            // The answer stands for this return of the unit: no read asks about it again.
            for (const std::size_t index : mayBe)
                link.NoteKeyedUnitNotFound(index, readStart);
        }
        if (offEnded)
            SwitchOffEnded(*offEnded);
        return true;
    }
    if (!same && !heldFound)
        return false;
    // The confirmed switch-off ends the mark found, and the keyings found (SwitchOffEnded).
    if (same)
        link.NoteKeyedUnitFound(*same, readStart);
    rule.Send("TXOFF", dstID, SwitchOffStep);
    switchedOffAt_ = readStart;
    return true;
}

bool formParmsGetCurrent::SwitchOffHeldFound(LinkEventCounts readStart)
{
    keyingsFound_.clear();
    classComm& link = CommandRetryRule::Link();
    const std::uint32_t serial = read.parms.Identity.serialNumber;
    bool found = false;
    // A copy: the list is the link's.
    const std::vector<classComm::KeyingHeld> held = link.KeyingsHeld();
    for (const classComm::KeyingHeld& keying : held) {
        // A window's own read takes its keying's return itself; a keying known on the cable
        // at these counts owes nothing.
        if (keying.knownAt == readStart || parmsSubscribers.Holds(dynamic_cast<ParmsSubscriber*>(keying.window)))
            continue;
        switch (keying.unit.Check(serial, readStart)) {
        case ExpectedUnit::Verdict::Same:
            keyingsFound_.push_back(keying.window);
            found = true;
            break;
        case ExpectedUnit::Verdict::MayBeOther:
            // Switched off whatever unit it is; the window that keyed asks whether it is its
            // unit at its own read.
            found = true;
            break;
        case ExpectedUnit::Verdict::OtherSerial:
            break;
        }
        link.NoteKeyingRead(keying.window, readStart);
    }
    return found;
}

std::optional<bool> formParmsGetCurrent::KeyedUnitAnswer(const ExpectedUnit& unit, LinkEventCounts readStart) const
{
    for (const KeyedAnswer& answer : keyedAnswers_)
        if (answer.readStart == readStart && answer.unit.SameAs(unit))
            return answer.yes;
    return std::nullopt;
}

std::optional<ExpectedUnit> formParmsGetCurrent::UnitFoundLeftKeyed(LinkEventCounts readStart) const
{
    for (const KeyedAnswer& answer : keyedAnswers_)
        if (answer.readStart == readStart && answer.yes)
            return answer.unit;
    return std::nullopt;
}

void formParmsGetCurrent::SwitchOffEnded(bool acknowledged)
{
    rule.StopTimer();
    if (acknowledged) {
        // Every window that keyed this unit before hears that it is off, and the mark ends.
        offAckedAt_ = switchedOffAt_;
        classComm& link = CommandRetryRule::Link();
        const std::uint64_t order = rule.CommandOrder();
        link.TellTransmitterOff(this, order);
        // The keyings found by their serial numbers end (a window that left the link since
        // is not told).
        for (CommSubscriber* window : std::exchange(keyingsFound_, {}))
            if (link.Serves(window))
                window->LinkKeyingSwitchedOff(order);
    }
    keyingsFound_.clear();
    if (!loaded)
        return;
    if (UnitWentAway()) {
        StopForLostUnit();
        return;
    }
    FinishRead();
}

void formParmsGetCurrent::buttonCancel_Click()
{
    cancelledAt_ = EventCountsOf(CommandRetryRule::Link());
    rule.RestoreQspBaudRate();
    timerResponse->stop();
    timerAutoStart->stop();
    Unload();
}

bool formParmsGetCurrent::Form_Unload()
{
    // A read that ran out of sight hands no focus over: the window in front keeps it.
    const bool outOfSight = LoadedBehind();
    loaded = false;
    parmMode = 0;
    forKeyedUnitWatch = false;
    failureToldByCaller = false;
    readUnit_.reset();
    timerResponse->stop();
    timerAutoStart->stop();
    rule.Unload(*this);

    // The windows of this read, each taken off the list just before its call-back: one that
    // asks for a new read from its call-back registers again, and that read (it starts once
    // this unload has finished) tells it how it ends.
    ParmSubscriberList<ParmsSubscriber>::Round round(parmsSubscribers);
    round.CallEach([this](ParmsSubscriber* window) {
        try {
            if (window->SubscriberLoaded())
                window->UpdateParms(parmsWereFound, typeMismatch);
        } catch (const std::exception& error) {
            qWarning("UpdateParms: %s", error.what());
        } catch (...) {
            qWarning("UpdateParms: unknown error");
        }
    });
    readDone_.reset();
    read.Release();
    if (ParmsSubscriber* last = round.Last(); !outOfSight && last != nullptr && last->SubscriberLoaded())
        last->SubscriberTakeFocus();
    // A quit that waited for this read (of a unit keyed) goes on, once the windows told have
    // taken what it found.
    KeyedUnitsAtQuit::LineJobEnded();
    return true;
}
