// The test consoles' DDE command interface. A partner program sends the console an execute
// request naming an item of its own ("App=... Topic=... Item=..."); the console links back to
// that item, and every new text of it arrives in labelDdeDst as a command line. The console
// answers by changing its own item "labelDdeSrc", which the partner watches.
//
// Names a partner supplies reach the local-socket bridge only as DDE names it accepts
// (Platform::Dde::IsValidName); anything else makes the link fail like a partner that does
// not answer. Every execute and every update of the linked item runs the interpreter, also
// when it repeats the line before.
#include "prodtest/ui/testconsole.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/quitboxgate.h"
#include "link/linkhold.h"
#include "modem/ui/unitwriter.h"
#include "modem/zoruvurtx.h"
#include "foundation/ui/windowservices.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/guarded.h"
#include "platform/dialogs.h"
#include "prodtest/ui/consolewidgets.h"
#include "tuning/ui/readingdisplay.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <utility>

using namespace TestConsole;
using ConsoleWidgets::FromQt;
using ConsoleWidgets::ToQt;

namespace {

// Raises a flag for its lifetime: the interpreter carrying out a partner's keying command, or
// a partner's request.
class SetWhile {
public:
    explicit SetWhile(bool& flag) : flag_(flag), was_(std::exchange(flag, true)) {}
    ~SetWhile() { flag_ = was_; }
    SetWhile(const SetWhile&) = delete;
    SetWhile& operator=(const SetWhile&) = delete;

private:
    bool& flag_;
    bool was_;
};

} // namespace

// ---- The destination link ----------------------------------------------------------------------

bool TestConsoleWindow::SetDdeDstLink(const std::string& application, const std::string& topic,
                                      const std::string& item)
{
    CloseDdeDstLink();
    ddeDstLinkTopic = application + "|" + topic;
    ddeDstLinkItem = item;
    ddeError.clear();
    if (!Platform::Dde::IsValidName(application) || !Platform::Dde::IsValidName(topic)) {
        ddeError = "Invalid application or topic name.";
        return false;
    }
    // A console never links to its own topic: the names it serves itself mean another
    // running copy's console (the controller's partner and the partner linking back).
    const auto same = [](const std::string& a, const std::string& b) {
        return QString::fromLatin1(a.c_str()).compare(QString::fromLatin1(b.c_str()), Qt::CaseInsensitive) == 0;
    };
    const std::string ownTopic = DdeTopicName();
    const bool itself = !ownTopic.empty() && same(application, Platform::Dde::ApplicationName())
                        && same(topic, ownTopic);
    if (!ddeDstLink.Connect(application, topic,
                            itself ? Platform::Dde::Reach::OtherCopy : Platform::Dde::Reach::AnyCopy)) {
        ddeError = "No application answered the link request.";
        return false;
    }
    ddeDstLink.onData = [this](const std::string& linkedItem, const std::string& value) {
        ParmUi::Guarded("labelDdeDst_Change", [&] {
            // While the line is held for another window's job a partner's command line is not
            // carried out (a keying asked is answered as refused), but for its switch-off,
            // which follows once the job has let go of the line.
            const bool presentValue =
                linkedItem == ddeDstLinkItem && std::exchange(ddeDstPresentValueDue, false);
            if (!loaded || ddeDstLinkMode == 0 || linkedItem != ddeDstLinkItem)
                return;
            if (ComGen::PartnerRequestRefused(*this)) {
                TakePartnerLineWhileHeld(value);
                return;
            }
            SetDdeDstCaption(value);
            // A controller shows what its partner tells of itself now, not an answer the item
            // held before this link.
            if (loaded && ControllerMode() && !presentValue)
                TakePartnerAnswer(value);
        });
    };
    ddeDstLink.onAck = [this](Platform::Dde::Request request, bool accepted) {
        if (request == Platform::Dde::Request::Advise && accepted)
            ddeDstPresentValueDue = true;
        if (request != Platform::Dde::Request::Advise || accepted || ddeDstLinkMode == 0)
            return;
        ParmUi::Guarded("DropDdeLink", [this] {
            ddeError = "The application refused the item " + ddeDstLinkItem + ".";
            DropDdeLink();
        });
    };
    ddeDstLink.onClosed = [this] {
        // The partner went away, and with it any keying of its: the level meter shows this
        // cable's unit again.
        ddeDstLinkMode = 0;
        ddeDstPresentValueDue = false;
        DropPartnerRequestsOfLink();
        ForgetPartnerKeying();
        if (loaded)
            ParmUi::Guarded("UpdateLevelMeter", [this] { UpdateLevelMeter(); });
    };
    if (!ddeDstLink.Advise(item)) {
        ddeDstLink.Close();
        ddeError = "The link request could not be sent.";
        return false;
    }
    ddeDstLinkMode = 1;
    return true;
}

void TestConsoleWindow::CloseDdeDstLink()
{
    // The keying this console passed to its partner ends with the link: the partner is told
    // over the link itself, so that it has the command before it sees the link close.
    if (keyedPartner && ddeDstLinkMode != 0 && ddeDstLink.IsConnected())
        ddeDstLink.Execute("TXOFF");
    ddeDstLink.Close();
    ddeDstLinkMode = 0;
    ddeDstLinkTopic.clear();
    ddeDstLinkItem.clear();
    ddeDstPresentValueDue = false;
    ddeKeyingReports = false;
    DropPartnerRequestsOfLink();
    ForgetPartnerKeying();
}

void TestConsoleWindow::ForgetPartnerKeying()
{
    keyedPartner = false;
    partnerTransmitting = false;
}

void TestConsoleWindow::ShowPartnerKeying(bool on)
{
    if (partnerTransmitting == on)
        return;
    partnerTransmitting = on;
    UpdateLevelMeter();
}

void TestConsoleWindow::TakePartnerAnswer(const std::string& text)
{
    if (text == KeyingTaken) {
        keyedPartner = true; // the partner took this console's TXON
        ShowPartnerKeying(true);
    } else if (text == "OK Rx") {
        keyedPartner = false;
        ShowPartnerKeying(false);
    } else if (const auto keyed = ParseKeyingReport(text)) {
        // The partner's keying changed without this console: its own operator, or its unit
        // restarted, went away or was switched off by another window.
        if (!*keyed)
            keyedPartner = false;
        ShowPartnerKeying(*keyed);
    } else if (text == KeyingRefused) {
        // The partner did not key its unit for this console's F5 and keeps nothing for later:
        // the meter goes on showing the keying the partner last told, and a keying of this
        // console's stands only while the partner still tells it.
        keyedPartner = keyedPartner && partnerTransmitting;
    } else if (text.rfind("ddePower=", 0) == 0) {
        // The partner's answers to a controller are in watts; only a power a unit can report
        // is shown.
        const auto watts = ParsePartnerPower(std::string_view(text).substr(9));
        if (watts && partnerTransmitting)
            ShowPowerReading(*watts);
    } else if (text.rfind("ddeRSSI=", 0) == 0) {
        const auto dbm = Convert::ParseInt16(text.substr(8));
        if (dbm && !partnerTransmitting)
            ReadingDisplay::ShowRssiReading(labelCurrentLevel, *panelCurrentLevel, *dbm);
    }
}

void TestConsoleWindow::SetDdeDstCaption(const std::string& text)
{
    labelDdeDst->setText(ToQt(text));
    labelDdeDst_Change();
}

void TestConsoleWindow::ConnectDdeLink()
{
    if (DdeLinked() || ddeApp.empty() || ddeTopic.empty() || ddeItem.empty())
        return;
    if (!SetDdeDstLink(ddeApp, ddeTopic, ddeItem)) {
        DropDdeLink();
        return;
    }
    labelTest->setText(ToQt("App=" + ddeApp + " Topic=" + ddeTopic + " Item=" + ddeItem));
}

void TestConsoleWindow::DropDdeLink()
{
    const std::string application = General::StripAfterBar(ddeDstLinkTopic);
    const std::string description = ddeError;
    CloseDdeDstLink();
    ClearDdeEnable();
    Platform::MsgBox("Unable to Connect to " + application + "!\r\n" + description, Platform::MsgButtons::OK,
                     Platform::MsgIcon::None);
}

void TestConsoleWindow::Form_LinkClose()
{
    ddeApp.clear();
    ddeTopic.clear();
    ddeItem.clear();
    CloseDdeDstLink();
    labelTest->setText("Link Closed!!!");
    ClearDdeEnable();
}

void TestConsoleWindow::Form_LinkExecute(const std::string& CmdStr, int& Cancel)
{
    SetDdeDstCaption(CmdStr);
    Cancel = 0; // every execute is accepted
}

// ---- Answers -----------------------------------------------------------------------------------

void TestConsoleWindow::SetDdeSource(const std::string& text)
{
    if (!DdeLinked())
        return;
    if (text == lastDdeAnswer) {
        // A repeated answer is still a change for the partner: it sees the empty text between.
        labelDdeSrc->clear();
        ddeSource.ItemChanged(AnswerItem, "");
    }
    lastDdeAnswer = text;
    labelDdeSrc->setText(ToQt(text));
    ddeSource.ItemChanged(AnswerItem, text);
}

// ---- The interpreter ---------------------------------------------------------------------------

void TestConsoleWindow::DdeAdjust(std::int16_t k, std::int16_t value, std::int16_t pairCode)
{
    const auto kind = AdjustKindOf(k);
    if (!kind)
        return; // no such adjustment: nothing changes, the answer follows all the same
    if (std::int16_t* target = DdeAdjustTarget(*kind, pairCode))
        *target = DdeAdjustValue(value, IsSignedAdjust(*kind));
    AdjustmentStored();
    RunFollowUp(*kind);
}

namespace {

// The request of a partner's reading, by its step.
const char* PartnerReadingRequest(std::int32_t state)
{
    switch (state) {
    case StateReadPower:
        return "GETFWPOWER";
    case StateReadRssi:
        return "GETRSSI";
    default:
        return "DIAG";
    }
}

bool IsReadingStep(std::int32_t state)
{
    return state >= StateReadPower && state <= StateReadStatus;
}

PartnerReading ReadingOfStep(std::int32_t state)
{
    switch (state) {
    case StateReadPower:
        return PartnerReading::Power;
    case StateReadRssi:
        return PartnerReading::Rssi;
    default:
        return PartnerReading::Status;
    }
}

std::int32_t ReadingStep(PartnerReading reading)
{
    switch (reading) {
    case PartnerReading::Power:
        return StateReadPower;
    case PartnerReading::Rssi:
        return StateReadRssi;
    case PartnerReading::Status:
        break;
    }
    return StateReadStatus;
}

// A command step or a reading of the console is outstanding, or its end of test is under way:
// a partner's commands wait for it. (While the unit is away or being read they are carried out
// as always: a keying is refused, a setting is kept for the unit's entry into test mode.)
bool StepOutstanding(std::int32_t state)
{
    return (state >= StateTestModeParms && state <= StateReadStatus) || state >= StateResetSent;
}

// The console waits for its unit: away, back and waiting for its restart, or being read.
bool AwaitsUnit(std::int32_t state)
{
    return state == StateReadingParms || state == StateParmsRead || state == StateModemAbsent ||
           state == StateModemBack;
}

bool IsSwitchOffOnly(const TestConsoleWindow::PartnerRequest& request)
{
    return request.operatorKey == 0 && request.reading == StateIdle && request.line == "TXOFF";
}

// The steps a partner's request starts: its frequencies, deck settings, keying and readings.
bool IsPartnerStep(std::int32_t state)
{
    return state >= StateApplyTxOff && state <= StateReadStatus;
}

} // namespace

void TestConsoleWindow::SendReading(std::int32_t state)
{
    SendText(PartnerReadingRequest(state));
    testState = state;
    rule.StopTimer();
    rule.StartTimer();
    replyText.clear();
}

void TestConsoleWindow::DdeControllerPoll(std::int32_t state)
{
    // A controller console polls its partner at every tick: a poll that finds a step
    // outstanding, or requests of the partner kept, goes unanswered, as a reading that does
    // not complete, and the next poll asks again. While the controller's poll finds another
    // reading outstanding, it takes its place.
    if (!partnerRequests.empty() || OwnJobWrites())
        return;
    if (testState == StateIdle || IsReadingStep(testState))
        SendReading(state);
}

void TestConsoleWindow::KeepPartnerRequest(PartnerRequest request)
{
    const auto mergeSwitchOff = [this](const PartnerRequest& switchOff) {
        // Switch-offs one behind the other are one: the unit gets one "TXOFF", the partner an
        // answer to each.
        if (partnerRequests.empty() || !IsSwitchOffOnly(partnerRequests.back()))
            return false;
        partnerRequests.back().switchOffs += switchOff.switchOffs;
        return true;
    };
    if (IsSwitchOffOnly(request) && mergeSwitchOff(request))
        return;
    if (request.operatorKey == 0 && partnerRequests.size() >= MaxKeptPartnerRequests) {
        // A partner that asks far faster than the console works is refused what it asks
        // beyond the bound, at once, but never a switch-off: that is kept.
        const bool switchOff = request.reading == StateIdle &&
                               ParseDdeCommandLine(request.line, kind_, CurrentPairCode()).txOff;
        if (!IsSwitchOffOnly(request))
            RefusePartnerRequest(request);
        if (!switchOff)
            return;
        request = PartnerRequest{"TXOFF", StateIdle};
        if (mergeSwitchOff(request))
            return;
    }
    partnerRequests.push_back(std::move(request));
    if (!timerPartnerOwed->isActive())
        timerPartnerOwed->start();
}

void TestConsoleWindow::RefusePartnerRequest(const PartnerRequest& request)
{
    if (request.operatorKey != 0)
        return;
    if (request.reading != StateIdle) {
        // A controller's poll is no request of its own: it asks again at its next poll.
        if (!ddeKeyingReports)
            SetDdeSource(std::string(ReadingRefused(ReadingOfStep(request.reading))));
        return;
    }
    const DdeCommandLine command = ParseDdeCommandLine(request.line, kind_, CurrentPairCode());
    if (command.freq)
        SetDdeSource(std::string(FrequencyRefused));
    if (command.pair)
        SetDdeSource(std::string(PairRefused));
    if (command.adjust)
        SetDdeSource(std::string(AdjustRefused));
    if (command.txOn && !request.keyingRefused)
        SetDdeSource(std::string(KeyingRefused));
    if (command.keyingState && DdeLinked()) {
        ddeKeyingReports = true;
        SetDdeSource(KeyingReport(transmitting));
    }
}

void TestConsoleWindow::RefuseKeptKeyings()
{
    for (PartnerRequest& request : partnerRequests) {
        if (request.operatorKey != 0 || request.reading != StateIdle || request.keyingRefused)
            continue;
        if (!ParseDdeCommandLine(request.line, kind_, CurrentPairCode()).txOn)
            continue;
        request.keyingRefused = true;
        SetDdeSource(std::string(KeyingRefused));
    }
}

bool TestConsoleWindow::KeepOperatorKey(int keyCode, int shift)
{
    // Only while a partner's requests wait, and not for the keys they press themselves.
    if (partnerRequests.empty() || runningPartnerRequest || ddeKeyingCommand)
        return false;
    // Made while the unit is away, or back and not read since: kept, it would key or step the
    // unit read afterwards. Dropped with the console's word, as at the line event.
    if (UnitEventSinceRead() && DropsOperatorKey(keyCode)) {
        SayKeysDropped({keyCode});
        return true;
    }
    // A switch-off waits only for a keying asked before it: behind anything else it goes now.
    if (keyCode == KeyCodes::KeyF6) {
        const bool keyingAhead =
            std::any_of(partnerRequests.begin(), partnerRequests.end(), [this](const PartnerRequest& request) {
                if (request.operatorKey != 0)
                    return request.operatorKey == KeyCodes::KeyF5;
                return request.reading == StateIdle && !request.keyingRefused &&
                       ParseDdeCommandLine(request.line, kind_, CurrentPairCode()).txOn;
            });
        if (!keyingAhead)
            return false;
    }
    PartnerRequest request;
    request.operatorKey = keyCode;
    request.operatorShift = shift;
    KeepPartnerRequest(std::move(request));
    return true;
}

bool TestConsoleWindow::PartnerRequestMayRun(const PartnerRequest& request)
{
    if (PartnerMustWait())
        return false;
    // Another read of the unit or another window's job is under way on the line (the
    // operator's Read Parameters, the keeper's read): the partner's next request follows it, so
    // that the two do not share the line.
    if (testState != StateReadingParms &&
        (GlobalWindow<formParmsGetCurrent>().loaded ||
         (!rule.CommandOutstanding() && !CommandRetryRule::Link().RunningJobBesidesKeyings().empty())))
        return false;
    // A partner's request waits for its unit: away, back and not read yet, or read and not in
    // test mode yet. Its answer then says what the unit heard. A switch-off goes at once.
    if (request.operatorKey == 0 && !IsSwitchOffOnly(request) &&
        (AwaitsUnit(testState) || UnitEventSinceRead() || (testState == StateIdle && !UnitRead())))
        return false;
    if (request.operatorKey == 0 && request.reading != StateIdle)
        return testState == StateIdle && !closeWhenUnitBack;
    return !StepOutstanding(testState);
}

bool TestConsoleWindow::PartnerRequestCannotRun(const PartnerRequest& request)
{
    // A frequency, pair or adjustment would write to the unit's working memory inside another
    // window's writing job (its save would keep it, its reset throw it away): refused at once.
    if (request.operatorKey == 0 && request.reading == StateIdle && !PartnerMustWait() &&
        UnitWriter::JobHolder(this) != nullptr) {
        const DdeCommandLine command = ParseDdeCommandLine(request.line, kind_, CurrentPairCode());
        if (command.freq || command.pair || command.adjust)
            return true;
    }
    // Idle with no set of the unit on the cable and no read of it under way or owed: the
    // console's read failed (F9 reads again). Nothing the partner asks can reach a unit in test
    // mode until the operator acts.
    return request.operatorKey == 0 && !IsSwitchOffOnly(request) && !PartnerMustWait() &&
           testState == StateIdle && parmsRequested && !closeWhenUnitBack && !UnitRead() &&
           !GlobalWindow<formParmsGetCurrent>().loaded;
}

bool TestConsoleWindow::DropsOperatorKey(int keyCode)
{
    return keyCode != KeyCodes::KeyF6;
}

void TestConsoleWindow::DropKeptOperatorKeys()
{
    std::vector<int> dropped;
    std::deque<PartnerRequest> kept;
    for (PartnerRequest& request : partnerRequests) {
        if (request.operatorKey != 0 && DropsOperatorKey(request.operatorKey))
            dropped.push_back(request.operatorKey);
        else
            kept.push_back(std::move(request));
    }
    partnerRequests = std::move(kept);
    if (!dropped.empty())
        SayKeysDropped(dropped);
}

void TestConsoleWindow::SayKeysDropped(const std::vector<int>& keyCodes)
{
    std::string names;
    for (const int keyCode : keyCodes) {
        if (!names.empty())
            names += ", ";
        switch (keyCode) {
        case KeyCodes::KeyF5:
            names += "F5";
            break;
        case KeyCodes::KeyF1 + 7:
            names += "F8";
            break;
        case KeyCodes::KeyPageUp:
            names += "Page Up";
            break;
        case KeyCodes::KeyPageDown:
            names += "Page Down";
            break;
        default:
            names += "a key";
            break;
        }
    }
    labelTest->setText(ToQt(std::string(KeysDroppedWord) + names + KeysDroppedTail));
}

bool TestConsoleWindow::PartnerStepOutstanding() const
{
    return partnerStep && IsPartnerStep(testState);
}

bool TestConsoleWindow::PartnerControls() const
{
    return DdeLinked() && !ControllerMode();
}

bool TestConsoleWindow::StepTimesOutBehind() const
{
    return PartnerStepOutstanding() ||
           (PartnerControls() && testState >= StateTestModeParms && testState <= StateReadStatus);
}

void TestConsoleWindow::RunPartnerRequests()
{
    // Called again while a request is carried out (its step ended at once, a box's event loop):
    // the loop below takes the next request when this one is done.
    if (runningPartnerRequest)
        return;
    // What the console cannot carry out is refused at once, in the order asked (a switch-off
    // of such a line is still carried out).
    while (loaded && !partnerRequests.empty() && PartnerRequestCannotRun(partnerRequests.front())) {
        const PartnerRequest request = std::move(partnerRequests.front());
        partnerRequests.pop_front();
        RefusePartnerRequest(request);
        if (request.reading == StateIdle && ParseDdeCommandLine(request.line, kind_, CurrentPairCode()).txOff)
            DdeTxOff(request.switchOffs);
    }
    while (loaded && !partnerRequests.empty() && PartnerRequestMayRun(partnerRequests.front())) {
        const PartnerRequest request = std::move(partnerRequests.front());
        partnerRequests.pop_front();
        {
            const SetWhile running(runningPartnerRequest);
            if (request.operatorKey != 0) {
                int keyCode = request.operatorKey;
                Form_KeyDown(keyCode, request.operatorShift);
            } else if (request.reading == StateIdle) {
                CarryOutPartnerCommands(request);
            } else if (DdeLinked()) {
                SendReading(request.reading); // answered when it completes
            }
        }
        // A step the partner's request started times out whichever window is in front.
        partnerStep = request.operatorKey == 0 && IsPartnerStep(testState);
    }
    if (!loaded || (partnerRequests.empty() && !setUpAfterQuitBox && !FollowingUnitOwed()))
        timerPartnerOwed->stop();
    else if (!timerPartnerOwed->isActive())
        timerPartnerOwed->start();
}

bool TestConsoleWindow::FollowingUnitOwed() const
{
    if (!loaded || !PartnerControls() || IsActiveChild())
        return false;
    return (testState == StateParmsRead && parmsTaken) ||
           ((testState == StateIdle || testState == StateModemBack) && !parmsRequested &&
            CommandRetryRule::Link().GetDSR());
}

void TestConsoleWindow::DropPartnerRequestsOfLink()
{
    // Readings and settings kept for the partner have nobody to answer now; a switch-off it
    // asked for is still carried out, and so are the operator's keys kept behind them.
    std::deque<PartnerRequest> kept;
    for (const PartnerRequest& request : partnerRequests) {
        if (request.operatorKey != 0) {
            kept.push_back(request);
            continue;
        }
        const bool switchOff =
            request.reading == StateIdle && ParseDdeCommandLine(request.line, kind_, CurrentPairCode()).txOff;
        if (switchOff && (kept.empty() || !IsSwitchOffOnly(kept.back())))
            kept.push_back({"TXOFF", StateIdle});
    }
    partnerRequests = std::move(kept);
}

bool TestConsoleWindow::PartnerMustWait() const
{
    return ComGen::PartnerRequestRefused(*this) || OwnJobWrites() || QuitBoxGate::Open();
}

void TestConsoleWindow::DdeTxOff(std::size_t switchOffs)
{
    int keyCode = KeyCodes::KeyF6;
    {
        const SetWhile answered(ddeKeyingCommand);
        Form_KeyDown(keyCode, 256);
    }
    for (std::size_t i = 0; i < switchOffs; ++i)
        SetDdeSource("OK Rx");
}

void TestConsoleWindow::timerPartnerOwed_Timer()
{
    if (loaded && setUpAfterQuitBox)
        SetUpAfterQuitBox();
    if (loaded && FollowingUnitOwed())
        FollowUnitForPartner();
    if (!loaded || (partnerRequests.empty() && !setUpAfterQuitBox && !FollowingUnitOwed())) {
        timerPartnerOwed->stop();
        return;
    }
    RunPartnerRequests();
}

void TestConsoleWindow::labelDdeDst_Change()
{
    if (IgnoresPartner())
        return; // a controller ignores what its partner sends
    const std::string line = FromQt(labelDdeDst->text());
    const DdeCommandLine command = ParseDdeCommandLine(line, kind_, CurrentPairCode());

    if (command.app) {
        ddeApp = *command.app;
        ConnectDdeLink();
    }
    if (command.topic) {
        ddeTopic = *command.topic;
        ConnectDdeLink();
    }
    if (command.item) {
        ddeItem = *command.item;
        ConnectDdeLink();
    }

    // The line's commands, then its reading, behind what the partner asked before. A keying
    // kept while the unit is away (or back and not read since) is refused at once: it never
    // keys the unit read after the return.
    const bool mustWait = PartnerMustWait();
    if (AsksForCommands(command))
        KeepPartnerRequest({line, StateIdle});
    RunPartnerRequests();
    if (UnitEventSinceRead())
        RefuseKeptKeyings();
    if (command.txOff && mustWait) {
        // The console's own job writes: the switch-off follows it; the partner is told the
        // keying as it stands meanwhile, so that a controller shows the unit still transmitting.
        SetDdeSource(KeyingReport(transmitting));
    }
    const auto reading = ReadingAsked(command);
    if (!reading || !DdeLinked())
        return;
    if (ddeKeyingReports) {
        DdeControllerPoll(ReadingStep(*reading));
        return;
    }
    KeepPartnerRequest({line, ReadingStep(*reading)});
    RunPartnerRequests();
}

void TestConsoleWindow::CarryOutPartnerCommands(const PartnerRequest& request)
{
    // Parsed now: the pair an adjustment applies to by default is the one selected when it is
    // carried out, after the partner's earlier lines. A keying refused already does nothing.
    DdeCommandLine command = ParseDdeCommandLine(request.line, kind_, CurrentPairCode());
    command.txOn = command.txOn && !request.keyingRefused;
    // The writes these requests start are a step's: the console's writing job while out.
    if (command.freq || command.pair || command.adjust)
        stepWrites = true;
    if (command.txOn && !ConsoleWidgets::SelectExactItemData(*comboTransmitMode, command.txMode))
        comboTransmitMode->setCurrentIndex(0); // "Tone"
    if (command.freq) {
        DdeFrequency(command.freqHz);
        SetDdeSource("OK Freq");
    }
    if (command.pair) {
        DdePair(command.pairCode);
        SetDdeSource("OK Pair");
    }
    if (command.adjust) {
        DdeAdjust(command.adjustKind, command.adjustValue, command.pairCode);
        SetDdeSource("OK Adjust");
    }
    if (command.txOn) {
        const bool wasTransmitting = transmitting;
        int keyCode = KeyCodes::KeyF5;
        {
            const SetWhile answered(ddeKeyingCommand);
            Form_KeyDown(keyCode, 256); // no modifier
            // Keyed now, or behind the step outstanding on the unit read: carried out. A
            // keying the key would keep for a later read of the unit is not kept for a partner.
            const bool carriedOut = pendingTxOn || testState == StateTxOn;
            if (transmitting && !wasTransmitting && !carriedOut)
                KeyingEnded();
        }
        // Answered by what the console did: "NO Tx" when its unit is not keyed for it.
        SetDdeSource(std::string(transmitting ? KeyingTaken : KeyingRefused));
    }
    if (command.txOff)
        DdeTxOff(request.switchOffs);
    if (command.keyingState && DdeLinked()) {
        ddeKeyingReports = true;
        SetDdeSource(KeyingReport(transmitting));
    }
}

void TestConsoleWindow::TakePartnerLineWhileHeld(const std::string& line)
{
    // What the line asks is refused, each with its refusal ("NO Freq", "NO Tx", ...), but for
    // a switch-off, which is kept and carried out in its turn when the job lets go of the line.
    if (IgnoresPartner())
        return;
    const DdeCommandLine command = ParseDdeCommandLine(line, kind_, CurrentPairCode());
    if (AsksForCommands(command))
        RefusePartnerRequest({line, StateIdle});
    if (command.txOff) {
        KeepPartnerRequest({"TXOFF", StateIdle});
        // Told the keying as it stands meanwhile, so that a controller shows the unit still
        // transmitting.
        SetDdeSource(KeyingReport(transmitting));
    }
    if (const auto reading = ReadingAsked(command); reading && DdeLinked())
        RefusePartnerRequest({line, ReadingStep(*reading)});
}

// ---- Served topic ------------------------------------------------------------------------------

bool TestConsoleWindow::DdeExecute(const std::string& command)
{
    // A line held for another window's job takes nothing of a partner: refused as busy.
    if (!loaded)
        return false;
    if (ComGen::PartnerRequestRefused(*this)) {
        ParmUi::Guarded("TakePartnerLineWhileHeld", [&] { TakePartnerLineWhileHeld(command); });
        return false;
    }
    int cancel = 1;
    ParmUi::Guarded("Form_LinkExecute", [&] { Form_LinkExecute(command, cancel); });
    return cancel == 0;
}

bool TestConsoleWindow::DdePoke(const std::string& /*item*/, const std::string& /*data*/)
{
    return false; // partners command the console by execute and by its link only
}

std::optional<std::string> TestConsoleWindow::DdeItemValue(const std::string& item)
{
    if (item == AnswerItem)
        return FromQt(labelDdeSrc->text());
    return std::nullopt;
}

void TestConsoleWindow::DdeConversationClosed()
{
    if (loaded)
        ParmUi::Guarded("Form_LinkClose", [this] { Form_LinkClose(); });
}
