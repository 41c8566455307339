#include "modem/lineturn.h"

#include "link/classcomm.h"
#include "modem/records.h"

#include "platform/clock.h"

#include <algorithm>

namespace {

// The transmit mode of every command: QSP framing, no handshake.
constexpr std::int32_t TurnTxMode = TxModeQsp;

// The bounds of the turn run on the program's clock (seconds since midnight).
double Now()
{
    return Platform::SecondsSinceMidnight();
}

double Elapsed(double since)
{
    double elapsed = Now() - since;
    if (elapsed < 0)
        elapsed += 86400.0; // the clock went past midnight
    return elapsed;
}

bool IsTextReply(const QspRxEntry& entry)
{
    return entry.func == QspFuncText || entry.func == QspFuncTextAlt;
}

bool IsOkReply(const QspRxEntry& entry)
{
    return IsTextReply(entry) && entry.data.find(ReplyOk) != std::string::npos;
}

} // namespace

LineTurn::Scope::Scope(Requester& requester) : previous_(Primary().current_)
{
    Primary().current_ = &requester;
}

LineTurn::Scope::~Scope()
{
    Primary().current_ = previous_;
}

LineTurn::LineTurn()
{
    check_.setSingleShot(true);
    check_.setInterval(0);
    QObject::connect(&check_, &QTimer::timeout, [this] { Review(); });
    watch_.setInterval(250);
    QObject::connect(&watch_, &QTimer::timeout, [this] { Review(); });
    replyWatchCheck_.setInterval(250);
    QObject::connect(&replyWatchCheck_, &QTimer::timeout, [this] { EndWatchWhenDone(); });
}

bool LineTurn::HolderBusy() const
{
    if (holder_ == nullptr)
        return false;
    // An ":Ok" of the holder's earlier send may still come: nothing goes out before it came
    // or its interval passed, so that it answers no other request.
    if (holder_->OwesOk())
        return true;
    // Its next request waits in line with the others: it awaits no reply.
    if (!holder_->AwaitsReply() || Waiting(*holder_))
        return false;
    const double interval = holder_->ResponseSeconds();
    if (holderAnswered_)
        return Elapsed(holderRepliedAt_) < interval;
    return Elapsed(holderSentAt_) < 2 * interval;
}

LineTurn& LineTurn::Primary()
{
    // Kept for the whole run; requesters leave it as they go (Forget).
    static LineTurn* const turn = new LineTurn;
    return *turn;
}

bool LineTurn::IsSwitchOff(const std::string& command)
{
    return command.rfind("TXOFF", 0) == 0;
}

void LineTurn::FollowLink()
{
    const std::uint64_t link = ComGen::PrimaryComm().LinkNumber();
    if (link == link_)
        return;
    link_ = link;
    holder_ = nullptr;
    owed_.reset();
    decided_.reset();
}

void LineTurn::Send(const std::string& frame)
{
    ComGen::PrimaryComm().SendString(frame, TurnTxMode);
}

void LineTurn::SendFor(Requester& requester, const std::string& frame)
{
    // A requester that left and is back starts afresh, as its window does at load: what its
    // earlier opening's request may still bring back is no longer kept from its new request.
    if (owed_ && owed_->from == nullptr && owed_->leftBy == &requester)
        owed_.reset();
    requester.Sent();
    const classComm& link = ComGen::PrimaryComm();
    sentDsrDrops_ = link.DsrDrops();
    sentDeviceChanges_ = link.DeviceChangeCount();
    Send(frame);
}

void LineTurn::Hold(Requester& requester)
{
    holder_ = &requester;
    holderSentAt_ = Now();
    holderAnswered_ = false;
}

void LineTurn::Transmit(const std::string& command, std::string frame)
{
    FollowLink();
    Requester* const asker = current_;
    if (asker == nullptr) {
        Send(frame);
        return;
    }
    // A newer send of the requester replaces the frame it kept.
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [asker](const Kept& kept) { return kept.requester == asker; }),
                 queue_.end());
    if (holder_ != nullptr && holder_ != asker && !HolderBusy())
        Release(false);
    const bool switchOff = IsSwitchOff(command);
    // An ":Ok" of the asker's earlier send may still come: the asker keeps (or takes) the turn
    // and its frame waits until that ":Ok" came or its interval passed, so that the ":Ok" is
    // never taken for this request's, nor for another requester's.
    const bool owesOk = asker->OwesOk();
    if (owesOk && holder_ == nullptr) {
        Hold(*asker);
        holderAnswered_ = true;
        holderRepliedAt_ = Now();
    }
    if (holder_ == asker && !owesOk) {
        // The holder's next send: a switch-off kept goes first, and so does every kept
        // request once the holder had its answer.
        const bool yield = !queue_.empty() && (queue_.front().switchOff || holderAnswered_);
        if (!yield) {
            SendFor(*asker, frame);
            holderSentAt_ = Now();
            holderAnswered_ = false;
            return;
        }
        Release(false);
    }
    if (holder_ == nullptr && queue_.empty()) {
        Hold(*asker);
        SendFor(*asker, frame);
        return;
    }
    Kept kept{asker, std::move(frame), switchOff, ComGen::ActingWindow()};
    watch_.start();
    if (switchOff) {
        const auto firstOther = std::find_if(queue_.begin(), queue_.end(),
                                             [](const Kept& k) { return !k.switchOff; });
        queue_.insert(firstOther, std::move(kept));
    } else {
        queue_.push_back(std::move(kept));
    }
    if (holder_ == nullptr)
        GiveNext();
}

bool LineTurn::Waiting(const Requester& requester) const
{
    return std::any_of(queue_.begin(), queue_.end(),
                       [&requester](const Kept& kept) { return kept.requester == &requester; });
}

void LineTurn::CheckSoon()
{
    if (holder_ != nullptr || !queue_.empty())
        check_.start();
}

void LineTurn::Answered(const Requester& requester)
{
    if (holder_ != &requester)
        return;
    holderAnswered_ = true;
    holderRepliedAt_ = Now();
    CheckSoon();
}

void LineTurn::Forget(Requester& requester)
{
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [&requester](const Kept& kept) { return kept.requester == &requester; }),
                 queue_.end());
    if (holder_ == &requester)
        Release(true);
    if (owed_ && owed_->from == &requester) {
        owed_->from = nullptr;
        owed_->leftBy = &requester;
        WatchOwedReply();
    }
    if (decided_ && decided_->owner == &requester)
        decided_->owner = nullptr;
    if (current_ == &requester)
        current_ = nullptr;
    CheckSoon();
}

void LineTurn::Review()
{
    if (holder_ == nullptr && queue_.empty()) {
        watch_.stop();
        return;
    }
    FollowLink();
    if (holder_ != nullptr && !HolderBusy())
        Release(false);
    GiveNext();
    if (queue_.empty())
        watch_.stop();
}

void LineTurn::Release(bool leaving)
{
    if (holder_ == nullptr)
        return;
    const double interval = holder_->ResponseSeconds();
    // A step abandoned before its reply, or a requester that leaves while it awaits the reply
    // of an unanswered send, within its interval: the next text reply is still its. A reply
    // not back within a full interval is not coming (a holder let go by the turn's bound owes
    // none), nor is one a requester gave up waiting for (its time-out ran out).
    const bool replyMayCome = !holderAnswered_ && Elapsed(holderSentAt_) < interval;
    if (replyMayCome && (holder_->OwesReply() || (leaving && holder_->AwaitsReply())))
        owed_ = MakeOwed(holder_, false, holderSentAt_, 2 * interval);
    else if (holder_->OwesReply() && !holderAnswered_)
        holder_->ReplyNotComing();
    else if (holder_->OwesOk())
        owed_ = MakeOwed(holder_, true, Now(), interval);
    holder_ = nullptr;
}

void LineTurn::GiveNext()
{
    while (holder_ == nullptr && !queue_.empty()) {
        Kept next = std::move(queue_.front());
        queue_.pop_front();
        Hold(*next.requester);
        {
            ComGen::Actor actor = next.actor;
            actor.ownWork = true;
            const ComGen::ActingAs acting(actor);
            SendFor(*next.requester, next.frame);
        }
        next.requester->TurnGiven();
    }
}

LineTurn::Owed LineTurn::MakeOwed(const Requester* from, bool okOnly, double since, double interval) const
{
    // Counted as they were when the request went out: a unit pulled before the holder let go
    // owes nothing either.
    return Owed{from, okOnly, since, interval, nullptr, sentDsrDrops_, sentDeviceChanges_};
}

const LineTurn::Owed* LineTurn::ActiveOwed()
{
    const classComm& link = ComGen::PrimaryComm();
    if (owed_ && (Elapsed(owed_->since) >= owed_->interval || link.DsrDrops() != owed_->dsrDrops ||
                  link.DeviceChangeCount() != owed_->deviceChanges))
        owed_.reset();
    return owed_ ? &*owed_ : nullptr;
}

void LineTurn::WatchOwedReply()
{
    if (replyWatchLink_ || !owed_ || owed_->from != nullptr)
        return;
    classComm& link = ComGen::PrimaryComm();
    if (!link.GetCommPortOpen()) {
        owed_.reset(); // nothing comes over a closed line
        return;
    }
    link.RegisterForQspData(&replyWatch_, false);
    replyWatchLink_ = link.LinkNumber();
    replyWatchCheck_.start();
}

void LineTurn::EndWatchWhenDone()
{
    if (!replyWatchLink_)
        return;
    const Owed* owed = ActiveOwed();
    if (owed != nullptr && owed->from == nullptr)
        return;
    classComm& link = ComGen::PrimaryComm();
    if (link.LinkNumber() == *replyWatchLink_)
        link.DeRegisterForQspData(&replyWatch_);
    replyWatchLink_.reset();
    replyWatchCheck_.stop();
}

void LineTurn::ReplyWatch::RxQspData(std::int16_t rxQspIndex)
{
    const QspRxEntry* found = FindQspRxEntry(rxQspIndex);
    if (found == nullptr)
        return;
    const QspRxEntry entry = *found;
    if (IsTextReply(entry)) {
        const Owed* owed = turn_.ActiveOwed();
        if (owed != nullptr && owed->from == nullptr)
            turn_.Decide(entry);
    }
    turn_.EndWatchWhenDone();
}

LineTurn::Owner LineTurn::Claim(const Requester& requester, const QspRxEntry& entry)
{
    if (!IsTextReply(entry))
        return Owner::Anyone;
    Decide(entry);
    if (decided_->anyone)
        return Owner::Anyone;
    return decided_->owner == &requester ? Owner::Asker : Owner::Another;
}

void LineTurn::Decide(const QspRxEntry& entry)
{
    FollowLink();
    const std::uint64_t frame = ComGen::PrimaryComm().QspFrameNumber();
    if (!decided_ || decided_->frame != frame || !(decided_->entry == entry)) {
        Decided now{frame, entry, false, nullptr};
        if (const Owed* owed = ActiveOwed(); owed != nullptr && (!owed->okOnly || IsOkReply(entry))) {
            // The reply owed: its requester's, or no one's once it left; never the holder's.
            now.owner = owed->from;
            owed_.reset();
        } else if (holder_ != nullptr) {
            now.owner = holder_;
            holderAnswered_ = true;
            holderRepliedAt_ = Now();
            // The unit answers in order: once it answered something else, no ":Ok" owed of an
            // earlier holder is still ahead of it.
            if (owed_ && owed_->okOnly)
                owed_.reset();
        } else {
            now.anyone = true;
        }
        decided_ = std::move(now);
    }
}
