#include "modem/ui/commandretryrule.h"

#include "foundation/ui/mainwindowseam.h"
#include "link/socketdialog.h"
#include "modem/zoruvurtx.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <utility>

CommandRetryRule::CommandRetryRule(QTimer& timerResponse) : timer_(timerResponse) {}

CommandRetryRule::~CommandRetryRule()
{
    LineTurn::Primary().Forget(*this);
}

bool CommandRetryRule::AwaitsReply() const
{
    if (asideOk_ && owedReply_) {
        if (WaitingForTurn())
            return true;
        double elapsed = Platform::SecondsSinceMidnight() - asideSentAt_;
        if (elapsed < 0)
            elapsed += 86400.0; // the clock went past midnight
        if (elapsed < ResponseSeconds())
            return true;
    }
    return (timer_.isActive() || timerOwed_) && !InUnitWait() && !activationWait_ && !answeredWithoutText_;
}

void CommandRetryRule::AnsweredWithoutText()
{
    answeredSinceSend_ = true;
    answeredWithoutText_ = true;
    LineTurn::Primary().Answered(*this);
}

bool CommandRetryRule::ReceivedSinceLastSend() const
{
    const classComm& link = Link();
    return link.LinkNumber() != sentOnLink_ || link.QspFrameNumber() > sentAfterFrame_;
}

void CommandRetryRule::Sent()
{
    answeredWithoutText_ = false;
    sentOnLink_ = Link().LinkNumber();
    sentAfterFrame_ = Link().QspFrameNumber();
    // Something of the window's is on its way: no unit wait or activation wait goes on.
    if (!(asideOk_ && owedReply_)) {
        unitWaitStep_.reset();
        activationWait_ = false;
    }
}

void CommandRetryRule::TurnGiven()
{
    // The response interval counts from the send itself.
    if (asideOk_ && owedReply_)
        asideSentAt_ = Platform::SecondsSinceMidnight();
    if (timerOwed_ || timer_.isActive()) {
        timerOwed_ = false;
        timer_.start();
    }
}

double CommandRetryRule::ResponseSeconds() const
{
    return timer_.interval() / 1000.0;
}

bool CommandRetryRule::OwesOk() const
{
    return lateOksOwed_ > 0 && !ResendIntervalPassed();
}

void CommandRetryRule::ReplyNotComing()
{
    // The answer of the step abandoned or of the command sent aside is not coming: the next
    // text reply answers the window's next command.
    owedReply_ = false;
    asideOk_ = nullptr;
}

bool CommandRetryRule::TurnTakes(const QspRxEntry& entry)
{
    return LineTurn::Primary().Claim(*this, entry) != LineTurn::Owner::Another;
}

classComm& CommandRetryRule::Link()
{
    return ComGen::PrimaryComm();
}

void CommandRetryRule::Load(CommSubscriber& window, bool takeSavedQspBaudRate)
{
    ForgetOwedReplies();
    Link().RegisterForQspData(&window, false);
    if (takeSavedQspBaudRate)
        savedQspBaudRate = Link().qspBaudRate;
}

void CommandRetryRule::Unload(CommSubscriber& window)
{
    // The turn is told first, while the rule still shows whether a reply is awaited: a window
    // closed with its request out leaves that reply owed; one that gave up owes nothing.
    LineTurn::Primary().Forget(*this);
    StopTimer();
    Link().DeRegisterForAll(&window);
}

int CommandRetryRule::ResponseInterval(const classComm& link, int designInterval)
{
    const bool overTcp = link.GetWorkingTcpUseIpPort() || link.GetWorkingTcpUseZovaPort();
    if (overTcp && link.ipResponseInterval > designInterval)
        return link.ipResponseInterval;
    return designInterval;
}

void CommandRetryRule::Activate(int designInterval)
{
    timer_.setInterval(ResponseInterval(Link(), designInterval));
    Link().OverrideQspSettings();
}

void CommandRetryRule::RestoreQspBaudRate()
{
    if (cmdStep != 0)
        Link().SetQspBaudRate(savedQspBaudRate);
}

void CommandRetryRule::StopTimer()
{
    activationWait_ = false;
    timerOwed_ = false;
    timer_.stop();
    LineTurn::Primary().CheckSoon();
}

void CommandRetryRule::StartTimer()
{
    activationWait_ = false;
    if (WaitingForTurn()) {
        timerOwed_ = true;
        return;
    }
    timer_.start();
}

void CommandRetryRule::StartUnitWait()
{
    unitWaitStep_ = cmdStep;
    StartTimer();
    LineTurn::Primary().CheckSoon();
}

bool CommandRetryRule::TimerRunning() const
{
    return timer_.isActive() || timerOwed_;
}

bool CommandRetryRule::TimeoutGateOpen(const CommSubscriber& window, bool isActiveChild,
                                       bool checkSocketDialog)
{
    if (!isActiveChild || window.InLinkCallback())
        return false;
    return !(checkSocketDialog && SocketDialog::Loaded());
}

bool CommandRetryRule::ResponseTickMayAct(const CommSubscriber& window, bool isActiveChild,
                                          bool checkSocketDialog)
{
    const bool open = TimeoutGateOpen(window, isActiveChild, checkSocketDialog);
    // A window inside a callback of its own waits for its held replies, not for activation.
    activationWait_ = !open && !isActiveChild && !window.InLinkCallback();
    if (activationWait_)
        LineTurn::Primary().CheckSoon(); // nothing of the window's is on its way: the line is free
    return open;
}

void CommandRetryRule::Send(std::string_view command, UnitAddress unit, std::int32_t step, bool asResend)
{
    StopTimer();
    // The step is set before the command leaves, so that a reply delivered while the link
    // shows a message (events run behind a modal box) already finds it.
    cmdStep = step;
    retryCount = 0;
    NoteSend(unit, asResend);
    {
        const LineTurn::Scope turn(*this);
        ZoruvurTx::SendCommand(command, unit, QspFuncText);
    }
    StartTimer();
}

void CommandRetryRule::Resend(std::string_view command, UnitAddress unit)
{
    retryCount = static_cast<std::int16_t>(retryCount + 1);
    NoteSend(unit, true);
    {
        const LineTurn::Scope turn(*this);
        ZoruvurTx::SendCommand(command, unit, QspFuncText);
    }
    StartTimer();
    IncrementTestNumber(true);
}

bool CommandRetryRule::StepBaudSearch(std::string_view command, UnitAddress unit)
{
    if (Link().FindNextQspBaud() == 0)
        return false;
    retryCount = 0;
    NoteSend(unit, false); // nothing sent at another rate is understood
    replyText.clear();
    {
        const LineTurn::Scope turn(*this);
        ZoruvurTx::SendCommand(command, unit, QspFuncText);
    }
    StartTimer();
    return true;
}

std::string CommandRetryRule::BannerCommand()
{
    return Link().GetWorkingTcpUseZovaPort() ? "CVR_BANNER" : "";
}

UnitAddress CommandRetryRule::BannerUnit()
{
    return Link().GetWorkingTcpUseZovaPort() ? NoUnitAddress : 0;
}

std::uint64_t CommandRetryRule::NextSendOrder()
{
    return ComGen::NextSendOrder();
}

void CommandRetryRule::NoteSend(UnitAddress unit, bool resend)
{
    unitWaitStep_.reset();
    activationWait_ = false;
    lastSendOrder_ = NextSendOrder();
    if (!resend)
        commandOrder_ = lastSendOrder_;
    sentUnit_ = unit;
    replyText.clear();
    if (resend) {
        // A full interval has passed since the send before: an answer of the step before
        // that is not back by now is not coming. The sends before this one may still answer
        // while nothing came back after them; once the unit answered anything, it answered
        // in order and nothing of them is ahead.
        owedReply_ = false;
        asideOk_ = nullptr;
        lateOksOwed_ = 0;
        earlierSendsOpen_ = answeredSinceSend_ ? 0 : static_cast<std::int16_t>(earlierSendsOpen_ + 1);
        lastResendTime_ = Platform::SecondsSinceMidnight();
        lastResendInterval_ = timer_.interval() / 1000.0;
    } else {
        // A new command: the ":Ok"s sends of the command before may still owe stay owed.
        earlierSendsOpen_ = 0;
    }
    answeredSinceSend_ = false;
}

void CommandRetryRule::ForgetOwedReplies()
{
    owedReply_ = false;
    asideOk_ = nullptr;
    lateOksOwed_ = 0;
    earlierSendsOpen_ = 0;
    answeredSinceSend_ = false;
}

bool CommandRetryRule::ResendIntervalPassed() const
{
    double elapsed = Platform::SecondsSinceMidnight() - lastResendTime_;
    if (elapsed < 0)
        elapsed += 86400.0; // the clock went past midnight
    return elapsed >= lastResendInterval_;
}

void CommandRetryRule::AbandonStep()
{
    if (cmdStep != 0 && !answeredSinceSend_)
        owedReply_ = true;
    replyText.clear();
}

void CommandRetryRule::SendAside(std::string_view command, UnitAddress unit, std::function<void()> acknowledged)
{
    // The window's wait for its unit, or for its activation, goes on: a command aside is none
    // of its steps.
    const std::optional<std::int32_t> unitWait = unitWaitStep_;
    const bool activationWait = activationWait_;
    NoteSend(unit, false);
    unitWaitStep_ = unitWait;
    activationWait_ = activationWait;
    owedReply_ = true;
    asideOk_ = std::move(acknowledged);
    asideSentAt_ = Platform::SecondsSinceMidnight();
    const LineTurn::Scope turn(*this);
    ZoruvurTx::SendCommand(command, unit, QspFuncText);
}

bool CommandRetryRule::FromUnit(const QspRxEntry& entry, UnitAddress unit) const
{
    if (!IsTextReply(entry) || entry.id < 0 || unit < 0 || Link().SimulatedQspProtocol() ||
        Link().GetWorkingTcpUseZovaPort())
        return true;
    if (entry.id == unit || (localUnit >= 0 && entry.id == localUnit))
        return true;
    // The modem on the cable given a new short ID (by this window's job or another's) since
    // the window read it answers under the new one.
    const classComm& link = Link();
    if ((unit == 0 || unit == localUnit) && link.ShortIdWrites() != 0 && entry.id == link.ShortIdWritten())
        return true;
    return unit == 0 && localUnit < 0;
}

bool CommandRetryRule::TakesReply(const QspRxEntry& entry)
{
    if (!IsTextReply(entry))
        return true;
    if (!FromUnit(entry, sentUnit_))
        return false; // as if it had not arrived
    if (!TurnTakes(entry))
        return false; // another request's reply
    answeredSinceSend_ = true;
    if (owedReply_) {
        owedReply_ = false;
        if (std::function<void()> acknowledged = std::exchange(asideOk_, nullptr); acknowledged && IsOkReply(entry))
            acknowledged();
        return false;
    }
    if (!IsOkReply(entry)) {
        // The unit answers in order: once it answered something else, no ":Ok" of an
        // earlier send is still ahead of it.
        lateOksOwed_ = 0;
        earlierSendsOpen_ = 0;
        return true;
    }
    if (lateOksOwed_ > 0) {
        // The late ":Ok"s not back within a full interval after the last resend are not
        // coming (the unit may have lost those sends).
        if (!ResendIntervalPassed()) {
            lateOksOwed_ = static_cast<std::int16_t>(lateOksOwed_ - 1);
            LineTurn::Primary().CheckSoon(); // a request kept until they came may go now
            return false; // a late ":Ok" of the command before
        }
        lateOksOwed_ = 0;
    }
    if (earlierSendsOpen_ > 0) {
        // Taken: whichever send of the command it answers, the unit heard the command. When
        // it answers the first send still open, each later send's ":Ok" may still follow;
        // they are dropped from what comes next instead of being taken for the next command's.
        lateOksOwed_ = std::exchange(earlierSendsOpen_, std::int16_t{0});
    }
    return true;
}

bool CommandRetryRule::IsTextReply(const QspRxEntry& entry)
{
    return entry.func == QspFuncText || entry.func == QspFuncTextAlt;
}

bool CommandRetryRule::IsOkReply(const QspRxEntry& entry)
{
    return IsTextReply(entry) && entry.data.find(ReplyOk) != std::string::npos;
}

bool CommandRetryRule::Gather(const QspRxEntry& entry, const ReplyParser& parser)
{
    StopTimer();
    replyText = ParseGathered(replyText + entry.data, parser);
    if (replyText.empty())
        return true;
    StartTimer();
    return false;
}

std::string CommandRetryRule::ParseGathered(const std::string& text, const ReplyParser& parser)
{
    // Line starts after the first, latest first; the whole text comes last.
    for (std::size_t end = text.size(); end > 0;) {
        const std::size_t cr = text.rfind('\r', end - 1);
        if (cr == std::string::npos)
            break;
        if (cr + 1 < text.size() && parser(text.substr(cr + 1)).empty())
            return {};
        end = cr;
    }
    if (parser(text).empty())
        return {};
    // Kept whole, line ends included, so that the next frame starts a line of its own where
    // the modem started one. Text beyond the longest reply is dropped a line at a time.
    std::size_t from = 0;
    while (text.size() - from > MaxGatheredText) {
        const std::size_t cr = text.find('\r', from);
        from = cr == std::string::npos ? text.size() - MaxGatheredText : cr + 1;
    }
    return text.substr(from);
}

bool CommandRetryRule::ModemPresent()
{
    if (Link().GetDSR())
        return true;
    Platform::MsgBox(NoModemMessage, Platform::MsgButtons::OK);
    cmdStep = 0;
    return false;
}

void CommandRetryRule::ShowNotResponding(const std::string& text)
{
    Platform::MsgBox(text, Platform::MsgButtons::OK, Platform::MsgIcon::Critical, ErrorTitle);
}

void CommandRetryRule::IncrementTestNumber(bool tmpFlag)
{
    MainWindowSeam::Current().IncrementTestNumber(tmpFlag);
}
