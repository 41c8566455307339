// "Read Current Parameters": the service through which a window obtains the connected
// modem's whole parameter set. The client registers itself (RegisterForParms), sets
// parmMode (1: the parameter set, 2: with the deck table) and shows the window; the window
// reads the modem over the Primary link by itself and, when it unloads, calls every
// registered window that is still loaded back with UpdateParms. On success TransferParms
// holds the set just read.
//
// The read talks to one unit: when the unit goes away under it (DSR falls, the device is
// lost, reopened or another port's), it stops, keeps nothing and says so ("Unit
// disconnected: the Parameters were not Read!"). The unit read is therefore the one that was
// on the link when the read started: ReadStartCounts gives the link's line-event counts of
// that moment, for the window that takes the set (HeldUnit::Take).
//
// One global instance: GlobalWindow<formParmsGetCurrent>().
#pragma once

#include "foundation/ui/toolwindow.h"
#include "link/commsubscriber.h"
#include "link/expectedunit.h"
#include "link/swapports.h"
#include "modem/records.h"
#include "modem/ui/commandretryrule.h"
#include "modem/ui/modemwindowkit.h"
#include "paramui/parmservices.h"
#include "paramui/ui/parmreadsteps.h"

#include <QPointer>

#include <cstdint>
#include <optional>
#include <vector>

class Panel3D;
class QLabel;
class QPushButton;
class QTimer;

class formParmsGetCurrent final : public ToolWindow,
                                  public CommSubscriber,
                                  public ComGen::LinkCheckingWindow,
                                  private ParmReadSteps::Host {
    Q_OBJECT

public:
    // parmMode values.
    static constexpr std::int32_t ModeParms = 1;
    static constexpr std::int32_t ModeParmsAndTable = 2;
    // The window's step numbers: 0 idle, 1..9 the read (banner .. table blocks); after the
    // read, the switch-off of a unit that may be one left keyed (the question whether it is
    // asked while it runs).
    static constexpr std::int32_t FirstReadStep = 1;
    static constexpr std::int32_t SwitchOffStep = 101;

    // Asked after a read that found a unit the serial numbers cannot tell from one a window
    // left keyed (KeyedUnitsLeft of the link), once for each return of the unit: the answer
    // stands, whichever window reads the unit next, until the next line event. The unit on the
    // cable is switched off before the question, whatever the answer (it may be the unit keyed);
    // the answer decides only whether the unit keyed is still remembered.
    static constexpr const char* KeyedUnitQuestion =
        "A window keyed a Modem's Transmitter and let go of that Modem before it was switched off, and the "
        "Serial Numbers cannot tell whether it is the Modem on the cable now.\r\nThe Transmitter of the Modem "
        "on the cable has been switched off, whatever the answer.\r\nIs this that Modem? Yes: it is not remembered "
        "any more. No: that Modem is still remembered and switched off when it is back; you are not asked "
        "again until a Modem is connected again.";
    // Follows KeyedUnitQuestion once for each unit asked about, before its serial number (or
    // "without a Serial Number") and the window that keyed it.
    static constexpr const char* AskedAboutLine = "\r\nThe Modem asked about: ";
    // Follows the message of a read of the program's own that went unanswered, then a line for
    // each keyed unit it concerns (its serial number, or "without a Serial Number", and the
    // window that keyed it), then NotAnsweredTail.
    static constexpr const char* NotAnsweredHeading =
        "\r\nThe Modem on the cable did not answer after it was connected again, so its Transmitter could not "
        "be switched off. It may be this Modem, keyed before:";
    static constexpr const char* NotAnsweredTail =
        "\r\nIts Transmitter may still be on. It is switched off when a read finds it; you are not told "
        "again until a Modem is connected again.";

    formParmsGetCurrent();
    ~formParmsGetCurrent() override;

    // Controls.
    QLabel* labelGetSettings = nullptr;
    Panel3D* panelPercent = nullptr;
    QPushButton* buttonCancel = nullptr;
    QTimer* timerAutoStart = ModemWindowKit::MakeTimer(*this, "timerAutoStart", 100);
    QTimer* timerResponse =
        ModemWindowKit::MakeTimer(*this, "timerResponse", CommandRetryRule::StandardInterval);

    // Public variables: set by the caller before it shows the window.
    std::int32_t parmMode = 0;
    UnitAddress dstID = 0;
    // The window whose job this run is (the window that asked for it), null for none (the main
    // window's menus). Set with the public variables before the window is shown; a window that
    // holds the link for itself alone admits this service for its own job only.
    QPointer<ToolWindow> servedWindow;
    // The read was started by the link's watch for a unit left keyed (KeyedUnitWatch), for no
    // window: it goes on whatever window is in front, as that window's own activation (its
    // port settings applied, its caption) has nothing to do with it, until it ends; cleared
    // at unload.
    bool forKeyedUnitWatch = false;
    // The window that asked for this read tells the operator itself when it fails: it reads the
    // unit again (a read of the program's own, retried out of sight), or says so once in its own
    // way when its reads are used up. The read then shows no box of its own when the unit does not
    // answer. Set with the public variables before the window is shown; cleared at unload.
    bool failureToldByCaller = false;
    // The read told the operator that it failed (its box, or the quit's that names its unit), or
    // would have but for failureToldByCaller; cleared when it loads. The window that asked reads
    // it as its read ends (UpdateParms).
    bool failureSaid = false;

    // The read: cmdStep is the window's state.
    CommandRetryRule rule{*timerResponse};
    ParmReadSteps read{rule, *this, FirstReadStep};

    bool parmsWereFound = false;
    bool typeMismatch = false;
    // The last read stopped because its unit went away; cleared at load.
    bool unitLost = false;
    // While the windows of a read that succeeded are called back (UpdateParms): the link's
    // counts of line events when that read started; nothing at any other time.
    std::optional<LinkEventCounts> ReadStartCounts() const { return readDone_; }
    // ...and the count of writes to a unit the values read stand for
    // (UnitWriter::WritesBeforeRead as the read started); nothing at any other time.
    std::optional<std::uint32_t> ReadStartWrites() const
    {
        return readDone_ ? std::optional<std::uint32_t>(readWrites_) : std::nullopt;
    }
    // The link's counts of line events when the last read that succeeded started, kept until a
    // later one succeeds: the unit on the cable has been read since its last line event when
    // they equal the link's counts now.
    std::optional<LinkEventCounts> LastUnitReadAt() const { return lastUnitRead_; }
    // The link's counts when the operator last pressed Cancel: a read he ended is not started
    // again for the same unit by no window's request.
    std::optional<LinkEventCounts> CancelledAt() const { return cancelledAt_; }
    // The operator's answer to KeyedUnitQuestion about the unit left keyed `unit`, asked at a
    // read of the return whose counts are `readStart` (true: the unit on the cable is that
    // unit); nothing when he was not asked about it then. A window that would ask the same of
    // that return takes this answer instead (one question per return).
    std::optional<bool> KeyedUnitAnswer(const ExpectedUnit& unit, LinkEventCounts readStart) const;
    // The unit left keyed that the operator said, at the read of the return whose counts are
    // `readStart`, is the unit on the cable; nothing when he said so of none.
    std::optional<ExpectedUnit> UnitFoundLeftKeyed(LinkEventCounts readStart) const;
    // The read that started at `readStart` switched the unit on the cable off (it found, or
    // may have found, a unit left keyed).
    bool SwitchedOffAt(LinkEventCounts readStart) const { return switchedOffAt_ == readStart; }
    // ...and the unit acknowledged that switch-off (sent again as any command until it did, or
    // its resends ran out).
    bool SwitchOffAcknowledgedAt(LinkEventCounts readStart) const { return offAckedAt_ == readStart; }
    std::int32_t savedQspBaudRate() const { return rule.savedQspBaudRate; }
    std::int32_t state() const { return rule.cmdStep; }

    // Subscribers of the read's result.
    bool RegisterForParms(ParmsSubscriber* Frm);
    bool DeRegisterForParms(ParmsSubscriber* Frm);
    std::int16_t SubscriberCount() const { return parmsSubscribers.Count(); }
    // The window is on the list, or is being called back by the unload under way.
    bool IsRegistered(const ParmsSubscriber* Frm) const { return parmsSubscribers.Holds(Frm); }

    // The window keeps no settings of its own: both do nothing.
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

    // Window events.
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_Unload() override;

    // Controls' events.
    void buttonCancel_Click();
    void timerAutoStart_Timer();
    void timerResponse_Timer();

    // Link callbacks.
    void RxQspData(std::int16_t rxQspIndex) override;
    void RxSRecordData(std::int16_t rxSRecordIndex) override;
    // The unit went away (DSR fell; the device was lost, reopened or changed): a read under
    // way stops and keeps nothing.
    void RxDsrChange(bool& dsrFlag) override;
    void LinkDeviceChanged(bool present) override;
    // The read, from its first command to its last reply, is the job.
    std::string LinkJob() const override { return state() != 0 ? CaptionText() : std::string(); }

    void StartRead();

    // A read of the program's own loads out of sight, whichever window asked for it: the
    // keeper's, one for a window that works behind others, and one the program's own work asks
    // for (a timer, a reply, a line event: Platform::CurrentOrigin) for no window or for a window
    // that is not in front. The window in front keeps the operator's keys; no key ends the read.
    bool LoadsOutOfSight() const override;

private:
    // ParmReadSteps::Host
    void ReadProgress(int percent) override;
    void ReadModelRefused() override;
    void ReadNotAnswered() override;
    // A read of the program's own (the keeper's, or a keying window's read of its unit's
    // return) that went unanswered names, in one box, the keyed units it concerns and the
    // windows that keyed them, once for the return; nothing while the program's quit is under
    // way (its one box names them). Any other read shows the message as it is, unless the
    // window that asked for it tells its failure itself (failureToldByCaller): then none.
    bool SayReadNotAnswered(const std::string& message) override;
    void ReadComplete() override;
    bool ReadHostIsActiveChild() const override;

    bool TimersMayAct() const;
    void InvalidMode();
    // A line event came since the read started.
    bool UnitWentAway() const;
    // Ends the read with nothing kept, telling the operator unless the read is one of the
    // program's own (loaded out of sight).
    void StopForLostUnit();
    // The read found a unit that a window left keyed (the link's KeyedUnitsLeft), or one the
    // serial numbers cannot tell from such a unit (the operator is asked whether it is, and his
    // answer decides only whether the mark ends): "TXOFF" goes to it and the read ends once it
    // is answered. False when the unit read is none of them.
    bool SwitchOffKeyedUnit();
    // The keyings windows hold (classComm::KeyingsHeld) that owe this read a switch-off: those
    // of windows not served by this read whose unit had a line event since it was known on
    // the cable, and which the unit read is (by serial numbers: keyingsFound_, told when the
    // switch-off is acknowledged) or cannot be told from. True when there is one.
    bool SwitchOffHeldFound(LinkEventCounts readStart);
    // The switch-off was answered, or went unanswered after its resends (the unit stays
    // remembered): the read ends as it would have.
    void SwitchOffEnded(bool acknowledged);
    // The read succeeded: its windows are called back with the set read.
    void FinishRead();

    // The counts when the read started, while the read runs (readUnit_) and while its
    // windows are called back after it succeeded (readDone_).
    std::optional<LinkEventCounts> readUnit_;
    std::optional<LinkEventCounts> readDone_;
    // UnitWriter::WritesBeforeRead as the read started (one read per loading of the window).
    std::uint32_t readWrites_ = 0;
    std::optional<LinkEventCounts> lastUnitRead_;
    std::optional<LinkEventCounts> cancelledAt_;
    // The answers to KeyedUnitQuestion at the last return it was asked at.
    struct KeyedAnswer {
        ExpectedUnit unit;
        LinkEventCounts readStart;
        bool yes = false;
    };
    std::vector<KeyedAnswer> keyedAnswers_;
    // See SwitchedOffAt.
    std::optional<LinkEventCounts> switchedOffAt_;
    // See SwitchOffHeldFound.
    std::vector<CommSubscriber*> keyingsFound_;
    // See SwitchOffAcknowledgedAt.
    std::optional<LinkEventCounts> offAckedAt_;
    // The return whose unanswered read was told (SayReadNotAnswered).
    std::optional<LinkEventCounts> notAnsweredSaidAt_;
    // KeyedUnitQuestion is open; how the switch-off sent before it ended meanwhile (true:
    // acknowledged, false: unanswered after its resends), taken once it is answered.
    bool asking_ = false;
    std::optional<bool> offEndedWhileAsking_;

    ParmSubscriberList<ParmsSubscriber> parmsSubscribers;
};
