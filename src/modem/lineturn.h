// The turn on the Primary line: modem requests go out one at a time and each text reply is
// taken by the request it answers, whichever window, job or reader made it.
//
// A requester (a window's CommandRetryRule) sends inside a LineTurn::Scope of its own, and
// every command sender ends in ZoruvurTx's one transmit, which hands the frame to the turn:
// - the turn is free, or the requester holds it: the frame goes out and the requester holds
//   the turn while its request awaits its reply (Requester::AwaitsReply);
// - another requester holds it: the frame is kept, in the order asked, and goes out when the
//   turn comes to it (Requester::TurnGiven starts its response timer then). A newer send of a
//   requester replaces the frame it has kept. A switch-off ("TXOFF") goes ahead of every
//   other kept frame.
// The holder lets go when it no longer awaits a reply (answered whole, given up, stopped,
// unloaded: checked at once when another requester asks, and after each event that may end
// it), and at its next command once it has had its answer: a kept request goes first then
// (requests are carried out in the order made). It never holds the line forever: a response
// interval after its last reply with nothing sent since, or two intervals after an unanswered
// send, the turn is no longer its (a window whose timer runs on for a wait of its own). A switch-off kept takes the turn already at
// the holder's next send, a resend included: the send before went unanswered for a full
// response interval, so no reply is in flight.
// A requester whose rule still owes ":Ok"s of earlier sends (a resend answered while the sends
// before it may yet be answered late, Requester::OwesOk) keeps or takes the turn, and its next
// frame waits with the others, until those ":Ok"s came or a response interval passed since the
// resend: no request of its own or of another requester is out meanwhile, so a late ":Ok"
// answers nothing else, and a frame lost costs its one resend.
//
// Text replies belong to the holder alone. A holder that lets go while a reply may still come
// (a step it abandoned before its reply, a command sent aside, a send still awaited when it
// unloads) leaves that reply owed; likewise an ":Ok" its rule still owes when it unloads:
// the next such reply is the former holder's, and the next holder drops it instead of taking
// it for its own. Nothing is owed once a full response interval passed since that send (a
// holder let go by the bound owes nothing, and its window stops waiting for it), once the unit
// left the cable (a DSR fall or a device change), nor to the requester itself when it comes
// back and sends again (it starts afresh as its window does at load). A request answered by
// something other than a text reply (a reset's acknowledgement) owes no text reply. While a
// reply is owed to a requester that left, the turn itself listens on the line for it: it is
// read and dropped when it comes, whether or not a window is there to hear it, so that it is
// never taken for a later window's first reply.
//
// Frames sent outside any scope (plain-line terminals, link tests) pass untouched.
#pragma once

#include "link/commsubscriber.h"
#include "link/rings.h"

#include <QTimer>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

class LineTurn {
public:
    class Requester {
    public:
        // A request of this requester awaits its reply (or has been asked and waits for its
        // turn with its timer owed): while true it keeps the turn it holds.
        virtual bool AwaitsReply() const = 0;
        // A frame of its own goes out now (sent at once, or kept and sent at its turn).
        virtual void Sent() = 0;
        // Its kept frame has just gone out: start the response timer owed.
        virtual void TurnGiven() = 0;
        // The response interval of its requests, in seconds.
        virtual double ResponseSeconds() const = 0;
        // The next text reply answers a step it abandoned, or a command it sent aside.
        virtual bool OwesReply() const = 0;
        // ":Ok"s of earlier sends of its command may still come (its rule drops them).
        virtual bool OwesOk() const = 0;
        // The turn let go of it while a reply it owed (OwesReply) can no longer come: a full
        // response interval passed with no answer. The next text reply is not that one.
        virtual void ReplyNotComing() = 0;

    protected:
        ~Requester() = default;
    };

    // Who sends: every frame transmitted while a scope is open is the requester's.
    class Scope {
    public:
        explicit Scope(Requester& requester);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Requester* previous_;
    };

    // Who a received text reply belongs to.
    enum class Owner {
        Anyone,  // no request holds the turn and nothing is owed: each rule judges alone
        Asker,   // the requester that asks
        Another, // another requester's: refuse it
    };

    // The turn of the Primary line.
    static LineTurn& Primary();

    // ZoruvurTx's transmit: sends the addressed frame now, or keeps it for its turn.
    // `command` is the command text (a switch-off goes first).
    void Transmit(const std::string& command, std::string frame);

    // Whether the requester's frame is kept, waiting for its turn.
    bool Waiting(const Requester& requester) const;
    bool Holds(const Requester& requester) const { return holder_ == &requester; }
    // Asks the turn to look again whether its holder still awaits a reply (after the event
    // loop has run the handler that may have ended it).
    void CheckSoon();
    // The requester's request was answered by something other than a text reply (a reset's
    // acknowledgement): no text reply of it is awaited any more, so a reply that comes next is
    // not owed to it when it lets go.
    void Answered(const Requester& requester);
    // The requester leaves (unload): its kept frame is dropped and its turn let go.
    void Forget(Requester& requester);

    // A text reply arrived and the requester asks whether it is its own. Whose it is, is
    // decided once per frame, when the first window asks (the link numbers the frames it
    // delivers): a handover of the turn while the frame goes round the windows does not give
    // it to the next holder.
    Owner Claim(const Requester& requester, const QspRxEntry& entry);

    // The frames kept.
    std::size_t WaitingCount() const { return queue_.size(); }

    LineTurn(const LineTurn&) = delete;
    LineTurn& operator=(const LineTurn&) = delete;

private:
    LineTurn();

    // Hears the line's QSP frames for the turn while a reply is owed to a requester that left.
    class ReplyWatch final : public CommSubscriber {
    public:
        explicit ReplyWatch(LineTurn& turn) : turn_(turn) {}
        void RxQspData(std::int16_t rxQspIndex) override;

    private:
        LineTurn& turn_;
    };

    struct Kept {
        Requester* requester = nullptr;
        std::string frame;
        bool switchOff = false;
        // Who sent it (ComGen::ActingWindow when it was kept): it goes out later as that
        // window's own work, so that a hold begun meanwhile refuses it without a box the
        // operator never asked for.
        ComGen::Actor actor;
    };
    struct Owed {
        const Requester* from = nullptr; // nullptr once it unloaded
        bool okOnly = false;
        double since = 0.0;    // seconds since midnight, by the program's clock
        double interval = 0.0; // seconds
        const Requester* leftBy = nullptr; // who it was, once it unloaded (compared only)
        // The link's DSR falls and device changes when it was owed: the unit that owed it
        // left the cable if either moved, and its reply is not coming.
        std::uint32_t dsrDrops = 0;
        std::uint32_t deviceChanges = 0;
    };
    Owed MakeOwed(const Requester* from, bool okOnly, double since, double interval) const;

    void Send(const std::string& frame);
    // The requester's frame goes out now.
    void SendFor(Requester& requester, const std::string& frame);
    // The Primary link object changed (the program's link released and made again): nothing
    // said over the old one is awaited on the new one.
    void FollowLink();
    void Hold(Requester& requester);
    // Lets go of a holder that no longer awaits a reply, then hands the turn on.
    void Review();
    // `leaving`: the holder unloads, so a reply to its last send may still be on its way if it
    // still awaited it.
    void Release(bool leaving);
    void GiveNext();
    // The holder still holds the turn (it awaits a reply, within the bounds above).
    bool HolderBusy() const;
    const Owed* ActiveOwed();
    // Decides whose a received text reply is (once per frame).
    void Decide(const QspRxEntry& entry);
    // The reply watch: joins the line while a reply is owed to a requester that left, and
    // leaves it once that reply came or is no longer awaited.
    void WatchOwedReply();
    void EndWatchWhenDone();
    static bool IsSwitchOff(const std::string& command);

    Requester* current_ = nullptr; // the scope open now
    std::uint64_t link_ = 0;        // classComm::LinkNumber of the line the state is about
    Requester* holder_ = nullptr;
    double holderSentAt_ = 0.0;
    bool holderAnswered_ = false; // the holder took a reply since its last send
    double holderRepliedAt_ = 0.0;
    // The link's DSR falls and device changes when the last request went out.
    std::uint32_t sentDsrDrops_ = 0;
    std::uint32_t sentDeviceChanges_ = 0;
    std::deque<Kept> queue_;
    std::optional<Owed> owed_;
    // The frame decided last: its number and text, and whose it is.
    struct Decided {
        std::uint64_t frame = 0;
        QspRxEntry entry;
        bool anyone = false;
        const Requester* owner = nullptr; // nullptr and !anyone: no one's (a reply owed to one that left)
    };
    std::optional<Decided> decided_;
    QTimer check_;
    QTimer watch_; // looks again while frames are kept
    ReplyWatch replyWatch_{*this};
    std::optional<std::uint64_t> replyWatchLink_; // the link the reply watch listens on
    QTimer replyWatchCheck_; // looks again while the reply watch listens
};
