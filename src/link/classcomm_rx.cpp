// The link object: receive dispatch to subscribed windows, the serial control's
// communication event and the 50 ms polling tick.
#include "link/classcomm.h"

#include "foundation/convert.h"
#include "platform/clock.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

bool IsAcknowledged(std::int16_t func)
{
    return func == QspFuncLetterQ || func == QspFuncText || func == QspFuncTextAlt ||
           func == QspFuncOnlineReport || func == QspEnq;
}

} // namespace

bool classComm::Deliver(ListId list, SubscriberList::Call call)
{
    return Deliver(lists[list], std::move(call));
}

bool classComm::Deliver(SubscriberList& list, SubscriberList::Call call)
{
    // A window's callback is no part of the link operation that calls it: what this link held
    // back during a wait (a communication event, a send) runs when that wait's own operation
    // has ended, also while a callback (a box the window shows) keeps the outer one open.
    const int outerScopes = std::exchange(heldWorkScopes, 0);
    const bool alive = list.Deliver(Life(), std::move(call));
    if (alive)
        heldWorkScopes += outerScopes;
    return alive;
}

// ---------------------------------------------------------------------------------------
// Receive dispatch
// ---------------------------------------------------------------------------------------

namespace {

// Calls fn with the ring index of an entry delivered from a copy. The entry's own slot is
// used while it still holds the entry; a window that got it late (it was in a callback), when
// the decoder has since filled the slot again, gets it in the last slot, which no decoder
// writes (what that slot held before comes back afterwards).
template <typename Entry, typename Fn>
void WithRingEntry(std::array<Entry, kRxRingEntries>& ring, int index, const Entry& entry, Fn&& fn)
{
    auto& slot = ring[static_cast<std::size_t>(index)];
    if (slot == entry) {
        fn(static_cast<std::int16_t>(index));
        return;
    }
    constexpr std::size_t lateSlot = kRxRingEntries - 1;
    Entry saved = std::move(ring[lateSlot]);
    ring[lateSlot] = entry;
    try {
        fn(static_cast<std::int16_t>(lateSlot));
    } catch (...) {
        ring[lateSlot] = std::move(saved);
        throw;
    }
    ring[lateSlot] = std::move(saved);
}

} // namespace

std::uint16_t classComm::DecodeSyncEsc(std::string_view chunk)
{
    const std::uint16_t result = syncEscDecoder.Decode(chunk, Framing());
    AddDribbleBytes(syncEscDecoder.DribbleCount());
    return result;
}

std::uint16_t classComm::DecodeSyncEscRS485(std::string_view chunk)
{
    const std::uint16_t result = syncEscRS485Decoder.Decode(chunk, Framing());
    AddDribbleBytes(syncEscRS485Decoder.DribbleCount());
    return result;
}

std::uint16_t classComm::DecodeQsp(std::string_view chunk)
{
    return qspDecoder.Decode(chunk, simulatedQspProtocol, simulatedQspFunction);
}

void classComm::ProcessRx(std::string& rxStr)
{
    if (rxStr.empty())
        return;
    // Every chunk is decoded as it arrives, also while a window's callback shows a box: the
    // modem gets its acknowledgements at once, and what a busy window is owed waits for it.
    DecodeRxChunk(rxStr);
    RunRxSteps();
}

double classComm::GetHeldLineAge() const
{
    return LinkKind() == CommLinkKind::Serial ? 0.06 : 0.15;
}

void classComm::SetReaderLineAge()
{
    rxReader.SetHeldLineAge(lists[rxCrLfForms].Empty() ? std::nullopt
                                                        : std::optional<double>(GetHeldLineAge()));
}

bool classComm::ReadsFramesAndLines() const
{
    return !lists[rxCrLfForms].Empty() || (!simulatedQspProtocol && !lists[qspDataForms].Empty());
}

// Report lines behind a frame cut short wait inside its text; on a line whose chunks stopped
// coming their age is seen here, at the tick. Characters held back for the tick, or that the
// device delivered and the link has not read yet, are judged by their own receive event after
// it has read them.
void classComm::ShowHeldLinesAtTick()
{
    if (lists[rxCrLfForms].Empty() || !rxReader.HoldsLineEnd() || rxHoldOffTicks != 0)
        return;
    if (LinkKind() == CommLinkKind::Serial && commCtrl && commCtrl->InBufferCount().value_or(0) > 0)
        return;
    if (LinkKind() == CommLinkKind::Tcp && tcpCtrl && tcpCtrl->DataWaiting())
        return;
    LinkCodec::RxReading reading;
    SetReaderLineAge();
    rxReader.Look(Platform::SecondsSinceMidnight(), reading);
    if (reading.frames.empty() && reading.lines.empty())
        return;
    QueueReading(reading);
    // The windows are called from within the tick: started afresh, it keeps polling while a
    // window's callback shows a box.
    if (timerCtrl)
        timerCtrl->start();
    RunRxSteps();
}

// The QSP entries of a reading (each acknowledged behind its ACK as the modem expects), then its
// lines, for the windows that subscribe to each.
void classComm::QueueReading(LinkCodec::RxReading& reading)
{
    if (!simulatedQspProtocol && !lists[qspDataForms].Empty()) {
        const bool acknowledge = !workingTcpUseZovaPort;
        for (LinkCodec::RxQspFrame& frame : reading.frames) {
            const int index =
                qspDecoder.Store(frame.id, frame.port, frame.func, frame.dleMode, std::move(frame.data));
            QueueQspEntry(index, acknowledge);
        }
    }
    if (!lists[rxCrLfForms].Empty()) {
        for (std::string& completed : reading.lines) {
            std::string line = std::move(completed) + "\r\n";
            rxSteps.emplace_back([this, line = std::move(line)] {
                return Deliver(rxCrLfForms, [line](CommSubscriber& window) { window.RxCrLfData(line); });
            });
        }
    }
}

void classComm::QueueQspEntry(int index, bool acknowledge)
{
    auto entry = std::make_shared<const QspRxEntry>(QspRxRing()[static_cast<std::size_t>(index)]);
    if (entry->func == QspFuncRestart) {
        // The unit restarted: whatever a window keyed before this frame came is off.
        // The windows hear it before the frame itself; a command sent from here on
        // (also while a box holds this step up) went to the restarted unit.
        rxSteps.emplace_back([this, sentBefore = ComGen::SendOrderSoFar(), life = Life()] {
            TellTransmitterOff(nullptr, sentBefore);
            return !life.expired();
        });
    }
    if (acknowledge && IsAcknowledged(entry->func)) {
        rxSteps.emplace_back([this, life = Life()] {
            // The link's own acknowledgement goes whoever's code is running.
            const ComGen::ActingAs own(ComGen::Actor::LinkOwn());
            SendCharacter(QspAck, workingTxMode);
            return !life.expired();
        });
    }
    rxSteps.emplace_back([this, index, entry] {
        ++qspFrameNumber;
        return Deliver(qspDataForms, [index, entry](CommSubscriber& window) {
            WithRingEntry(QspRxRing(), index, *entry,
                          [&window](std::int16_t slot) { window.RxQspData(slot); });
        });
    });
}

// Decodes one chunk for every kind that has subscribers and queues what it gave: the chunk
// itself, then each decoded entry (a QSP entry that is acknowledged behind its ACK), each
// delivered from a copy so that it survives the ring going round while a window is busy.
void classComm::DecodeRxChunk(const std::string& rxStr)
{
    if (!lists[rawDataForms].Empty()) {
        auto chunk = std::make_shared<std::string>(rxStr);
        rxSteps.emplace_back([this, chunk] {
            return Deliver(rawDataForms, [chunk](CommSubscriber& window) { window.RxRawData(*chunk); });
        });
    }

    if (!lists[decodedDataForms].Empty()) {
        const std::uint16_t result = DecodeSyncEsc(rxStr);
        for (int k = 0; k < DecodedCount(result); ++k) {
            auto entry = std::make_shared<DecodedMessage>(DecodedMessageRing()[static_cast<std::size_t>(
                ringBase + DecodedPosition(result, k))]);
            rxSteps.emplace_back([this, entry] {
                return Deliver(decodedDataForms, [entry](CommSubscriber& window) {
                    window.RxDecodedData(entry->rxOpCode, entry->rxLength, entry->rxData);
                });
            });
        }
    }

    if (!lists[decodedDataRS485Forms].Empty()) {
        const std::uint16_t result = DecodeSyncEscRS485(rxStr);
        for (int k = 0; k < DecodedCount(result); ++k) {
            const auto& slot = DecodedMessageRS485Ring()[static_cast<std::size_t>(
                ringBase + DecodedPosition(result, k))];
            if (!LinkCodec::IsRS485ForUs(slot))
                continue;
            auto entry = std::make_shared<DecodedMessageRS485>(slot);
            rxSteps.emplace_back([this, entry] {
                return Deliver(decodedDataRS485Forms, [entry](CommSubscriber& window) {
                    window.RxDecodedDataRS485(entry->rxOpCode, entry->rxLength, entry->rxData,
                                              entry->srcAddr);
                });
            });
        }
    }

    // QSP frames and text lines: one reading decides for both which characters are a frame's
    // and which are text. In the simulated QSP mode each chunk is one QSP entry instead.
    if (simulatedQspProtocol && !lists[qspDataForms].Empty()) {
        const std::uint16_t result = DecodeQsp(rxStr);
        for (int k = 0; k < DecodedCount(result); ++k)
            QueueQspEntry(ringBase + DecodedPosition(result, k), false);
    }
    if (ReadsFramesAndLines()) {
        LinkCodec::RxReading reading;
        SetReaderLineAge();
        rxReader.Take(rxStr, Platform::SecondsSinceMidnight(), reading);
        QueueReading(reading);
    }

    if (!lists[sRecordForms].Empty()) {
        const std::uint16_t result = DecodeSRecord(rxStr);
        for (int k = 0; k < DecodedCount(result); ++k) {
            const int index = ringBase + DecodedPosition(result, k);
            auto entry = std::make_shared<const SRecordLine>(SRecordRing()[static_cast<std::size_t>(index)]);
            rxSteps.emplace_back([this, index, entry] {
                return Deliver(sRecordForms, [index, entry](CommSubscriber& window) {
                    WithRingEntry(SRecordRing(), index, *entry,
                                  [&window](std::int16_t slot) { window.RxSRecordData(slot); });
                });
            });
        }
    }
}

// Runs the queued receive steps in order; false when a window ended this link. Whoever runs
// them takes the next one, so a chunk that arrives behind a box moves the queue on.
bool classComm::RunRxSteps()
{
    while (!rxSteps.empty()) {
        std::function<bool()> step = std::move(rxSteps.front());
        rxSteps.pop_front();
        if (!rxSteps.empty())
            PostRxSteps(); // in case this step's window shows a box
        if (!step())
            return false;
    }
    return true;
}

// The steps still queued run from the event loop as well: a step whose window shows a box
// (the box runs the loop) then holds up neither the acknowledgements behind it nor the other
// windows. During a wait that lets the windows repaint they run when the waiting operation
// has ended, as the link's other events do.
void classComm::PostRxSteps()
{
    if (rxStepsPosted)
        return;
    rxStepsPosted = true;
    QMetaObject::invokeMethod(
        rxStepContext.get(),
        [this] {
            rxStepsPosted = false;
            if (repaintRounds > 0) {
                heldWork.emplace_back([this] { RunRxSteps(); });
                return;
            }
            HeldWorkScope scope(*this);
            RunRxSteps();
        },
        Qt::QueuedConnection);
}

void classComm::ProcessTxComplete()
{
    Deliver(txCompleteForms, [](CommSubscriber& window) { window.TxComplete(); });
}

// ---------------------------------------------------------------------------------------
// Serial events and the polling tick
// ---------------------------------------------------------------------------------------

void classComm::LineChanged(ListId list, void (CommSubscriber::*callback)(bool&), bool newState,
                            bool& cache)
{
    // The cache takes the new state before the windows hear of it: a tick that runs while a
    // window's callback shows a box finds the change told, and tells it no second time.
    if (std::exchange(cache, newState) == newState)
        return;
    Deliver(list, [callback, newState](CommSubscriber& window) {
        bool flag = newState;
        (window.*callback)(flag);
    });
}

void classComm::DsrChanged(bool newState)
{
    if (dsrState && !newState)
        ++dsrDrops;
    LineChanged(dsrChangeForms, &CommSubscriber::RxDsrChange, newState, dsrState);
}

void classComm::SetImmediateReceive(bool on)
{
    if (on == immediateReceive)
        return;
    immediateReceive = on;
    if (!commCtrl)
        return;
    if (comPortOpen)
        commCtrl->SetLowLatency(on);
    if (on && rxHoldOffTicks != 0) {
        // Characters held back for the tick come now (the control raises their event).
        rxHoldOffTicks = 0;
        commCtrl->SetRThreshold(1);
    }
    commCtrl->ClearError();
}

void classComm::ReadAndProcessInput()
{
    if (!commCtrl)
        return;
    auto input = commCtrl->Input();
    if (!input) {
        commCtrl->ClearError();
        return;
    }
    AddRxBytes(static_cast<std::uint32_t>(std::min<std::size_t>(input->size(), UINT32_MAX)));
    ProcessRx(*input);
}

// The control closed a device that went away. The link counts as closed without touching
// the device again: nothing waits on it, the next send says why once, and whatever opens the
// link next opens the device afresh.
void classComm::SerialDeviceLost(const std::string& reason)
{
    comPortOpen = false;
    ClearTransmitState();
    rtsState = false;
    dtrState = false;
    ctsState = false;
    dcdState = false;
    dsrState = false;
    serialDeviceLost = true;
    serialDeviceLostReason = reason.empty() ? std::string("The serial device was lost") : reason;
    // Whatever comes back at the path may be another unit.
    deviceBackOwed = true;
    ++deviceChangeCount;
    TellDeviceChanged(false);
}

bool classComm::TellEveryWindowOnce(const std::function<void(CommSubscriber&)>& call)
{
    // A window on several lists is called once.
    auto told = std::make_shared<std::vector<const CommSubscriber*>>();
    for (SubscriberList& list : lists) {
        const bool alive = Deliver(list, [told, call](CommSubscriber& window) {
            if (std::find(told->begin(), told->end(), &window) != told->end())
                return;
            told->push_back(&window);
            call(window);
        });
        if (!alive)
            return false; // a window ended this link
    }
    return true;
}

bool classComm::TellDeviceChanged(bool present)
{
    return TellEveryWindowOnce([present](CommSubscriber& window) { window.LinkDeviceChanged(present); });
}

void classComm::TellTransmitterOff(const CommSubscriber* teller, std::uint64_t commandOrder)
{
    // The unit on the cable is not transmitting: a unit left keyed that is known to be that
    // one is off. One not found on the cable since is left as it is (the unit that confirmed
    // may be another one), but the unit on the cable is settled for it until the next line
    // event: whether or not it is that unit, nothing is left to switch off in it.
    const LinkEventCounts now{deviceChangeCount, dsrDrops};
    std::erase_if(keyedUnitsLeft, [&now](const KeyedUnitLeft& left) { return left.foundAt == now; });
    for (KeyedUnitLeft& left : keyedUnitsLeft)
        left.settledAt = now;
    TellEveryWindowOnce([teller, commandOrder](CommSubscriber& window) {
        if (&window != teller)
            window.LinkTransmitterOff(commandOrder);
    });
}

// The link was opened on a device that may hold another unit, or its port cannot be opened
// while windows hold it. The windows hear it from the event loop: the opening often happens
// inside a window's own send or line query, whose step would otherwise go on over what the
// call changed.
void classComm::PostDeviceChanged(bool present)
{
    QMetaObject::invokeMethod(
        rxStepContext.get(),
        [this, present] {
            if (repaintRounds > 0) {
                heldWork.emplace_back([this, present] { TellDeviceChanged(present); });
                return;
            }
            HeldWorkScope scope(*this);
            TellDeviceChanged(present);
        },
        Qt::QueuedConnection);
}

void classComm::commCtrl_OnComm() noexcept
{
    try {
        if (!commCtrl)
            return;
        const int code = commCtrl->CommEvent();
        if (repaintRounds > 0) {
            heldWork.emplace_back([this, code] { OnCommEvent(code); });
            return;
        }
        HeldWorkScope scope(*this);
        OnCommEvent(code);
    } catch (...) {
    }
}

void classComm::timerCtrl_Timer() noexcept
{
    // A tick that comes while a drain repaints is left out; the next one polls.
    if (repaintRounds > 0)
        return;
    // A box shown while this tick runs (its own time-out messages, a window's callback for a
    // line change or for what the tick read) runs the event loop, but a timer does not fire
    // again while its own handler runs. Started afresh, the tick goes on polling under any
    // box: input gathered while the port's read notifier is off is taken all the same.
    if (timerCtrl && timerCtrl->isActive())
        timerCtrl->start();
    try {
        // What reaches the link during the tick's RTS hold-off runs after the tick.
        HeldWorkScope scope(*this);
        TimerTick();
    } catch (...) {
    }
}

void classComm::OnCommEvent(int code)
{
    // The line's events are the link's own work, whoever's code ran when they came.
    const ComGen::ActingAs own(ComGen::Actor::LinkOwn());
    if (!comPortOpen || !commCtrl || LinkKind() != CommLinkKind::Serial)
        return;
    // Windows run from here, and the waits let the event loop run: either may end this link.
    const std::weak_ptr<const bool> life = Life();
    switch (code) {
    case Platform::comEvSend:
        if (!FlushPendingTx())
            return; // more text went out; its send event continues
        if (IsKeyedMode(workingTxMode) && !EndKeyedTransmission())
            return;
        ProcessTxComplete();
        break;
    case Platform::comEvReceive: {
        // Immediate receive: every chunk goes on as it comes, with no pacing to keep.
        if (!immediateReceive) {
            const auto now = static_cast<float>(Platform::SecondsSinceMidnight());
            if (rxHoldOffTicks != 0) {
                rxHoldOffTicks = 2;
            } else if (now - lastRxEventTime < 0.1F) {
                // Events come fast: let characters gather for about a fifth of a second.
                rxHoldOffTicks = 2;
                if (const auto threshold = Convert::CLng(bytesPerSecond / 5.0))
                    commCtrl->SetRThreshold(*threshold);
            }
            lastRxEventTime = now;
        }
        ReadAndProcessInput();
        break;
    }
    case Platform::comEvCTS: {
        const bool cts = commCtrl->CTSHolding().value_or(false);
        LineChanged(ctsChangeForms, &CommSubscriber::RxCtsChange, cts, ctsState);
        if (life.expired())
            return;
        if (ctsWaitTicks > 0 && cts && commCtrl) {
            // Nothing left to send (an unkeyed send took the parked text along): the
            // transmission ends once what is queued has left the line.
            if (FlushPendingTx()) {
                if (!DropRtsWhenOutputHasLeft(false))
                    return;
                if (commCtrl)
                    commCtrl->SetHandshaking(Platform::comNone);
            }
        }
        if (ctsBusyTicks > 0 && !cts)
            SendWithRtsCts(TakePendingTx());
        break;
    }
    case Platform::comEvDSR:
        DsrChanged(commCtrl->DSRHolding().value_or(false));
        break;
    case Platform::comEvCD: {
        const bool carrier = commCtrl->CDHolding().value_or(false);
        LineChanged(dcdChangeForms, &CommSubscriber::RxDcdChange, carrier, dcdState);
        if (life.expired())
            return;
        if (dcdWaitTicks != 0 && !carrier) {
            dcdWaitTicks = 0;
            SendOwned(TakePendingTx(), parkedTxMode);
        }
        break;
    }
    case Platform::comEventBreak:
        Deliver(rxBreakForms, [](CommSubscriber& window) { window.RxBreakSignal(); });
        break;
    case Platform::comEventFrame:
    case Platform::comEventRxParity:
        AddFramingErrors(1);
        break;
    case Platform::comEventDeviceLost:
        SerialDeviceLost(commCtrl->LastError());
        break;
    default:
        break;
    }
    if (!life.expired() && commCtrl)
        commCtrl->ClearError();
}

void classComm::TimerTick()
{
    // The polling tick is the link's own work (the windows it calls act as themselves).
    const ComGen::ActingAs own(ComGen::Actor::LinkOwn());
    // The serial lines belong to a serial link only; a socket route has its own events.
    if (LinkKind() != CommLinkKind::Serial) {
        // A TCP link owes its TxComplete calls after a write.
        if (LinkKind() == CommLinkKind::Tcp && tcpTxCompletePending) {
            tcpTxCompletePending = false;
            const std::weak_ptr<const bool> life = Life();
            ProcessTxComplete();
            if (life.expired())
                return;
        }
        if (GetCommPortOpen())
            ShowHeldLinesAtTick();
        return;
    }
    if (!GetCommPortOpen() || !commCtrl) {
        WatchForDevice();
        return;
    }

    // Line changes and line errors found by looking, raised as the control's events.
    const std::weak_ptr<const bool> life = Life();
    commCtrl->PollEvents();
    if (life.expired() || !comPortOpen || !commCtrl)
        return;

    // Receive hold-off: pick up the tail of a burst.
    if (rxHoldOffTicks != 0) {
        rxHoldOffTicks = static_cast<std::int16_t>(rxHoldOffTicks - 1);
        if (rxHoldOffTicks <= 0) {
            auto input = commCtrl->Input();
            rxHoldOffTicks = 0;
            commCtrl->SetRThreshold(1);
            commCtrl->ClearError();
            if (input) {
                AddRxBytes(static_cast<std::uint32_t>(std::min<std::size_t>(input->size(), UINT32_MAX)));
                ProcessRx(*input);
            }
        }
    }
    if (life.expired() || !comPortOpen || !commCtrl)
        return;

    ShowHeldLinesAtTick();
    if (life.expired() || !comPortOpen || !commCtrl)
        return;

    LineChanged(ctsChangeForms, &CommSubscriber::RxCtsChange,
                commCtrl->CTSHolding().value_or(false), ctsState);
    if (!life.expired() && commCtrl)
        LineChanged(dcdChangeForms, &CommSubscriber::RxDcdChange,
                    commCtrl->CDHolding().value_or(false), dcdState);
    if (!life.expired() && commCtrl)
        DsrChanged(commCtrl->DSRHolding().value_or(false));
    if (life.expired())
        return;
    if (commCtrl)
        commCtrl->ClearError();

    // The waits of the transmit path. A time-out does what it does to the line and tells
    // the windows first, then says so (SayCondition): while its box is open the ticks go on,
    // text sent meanwhile waits as any text does, and a wait that runs out under the box
    // ends the same way without a second box.
    static constexpr const char* kDcdTimeoutText =
        "DCD Timeout.  Can Not Transmit Data while Receiving Data (DCD is active).";
    static constexpr const char* kCtsTimeoutText =
        "CTS Timeout.  Make sure RTS and CTS are connected.";

    // Carrier wait.
    if (dcdWaitTicks != 0) {
        if (dcdState) {
            if (--dcdWaitTicks <= 0) {
                dcdWaitTicks = 0;
                ClearPendingTx();
                SayCondition(kDcdTimeoutText);
                if (life.expired())
                    return;
            }
        } else {
            dcdWaitTicks = 0;
            SendOwned(TakePendingTx(), parkedTxMode);
            if (life.expired())
                return;
        }
    }

    // Wait for CTS after RTS was raised.
    if (ctsWaitTicks != 0 && commCtrl) {
        if (ctsState) {
            // Nothing left to send: RTS drops once what is queued has left the line (the flow
            // control stays as it is).
            if (FlushPendingTx() && !DropRtsWhenOutputHasLeft(false))
                return;
        } else if (--ctsWaitTicks <= 0) {
            ctsWaitTicks = 0;
            commCtrl->SetRTSEnable(false);
            if (const auto level = commCtrl->RTSEnable())
                rtsState = *level;
            ClearPendingTx();
            commCtrl->ClearError();
            ResetPort();
            if (life.expired())
                return;
            // A window that stops on the time-out stops now, not once the box is answered.
            if (!Deliver(ctsTimeoutForms, [](CommSubscriber& window) { window.TxCtsTimeout(); }))
                return;
            SayCondition(kCtsTimeoutText);
            if (life.expired())
                return;
        }
    }
    if (life.expired())
        return;

    // Wait for CTS to drop before RTS is raised.
    if (ctsBusyTicks != 0) {
        if (!ctsState) {
            SendWithRtsCts(TakePendingTx());
        } else if (--ctsBusyTicks <= 0) {
            ctsBusyTicks = 0;
            ClearPendingTx();
            if (commCtrl)
                commCtrl->ClearError();
            ResetPort();
            SayCondition(kCtsTimeoutText);
        }
    }
}

void classComm::RememberKeyedUnit(const ExpectedUnit& unit, std::optional<LinkEventCounts> settledAt,
                                  std::string keyedBy, CommSubscriber* letGoBy)
{
    // A unit with a serial number is remembered once.
    if (unit.Serial() != 0)
        std::erase_if(keyedUnitsLeft, [&unit](const KeyedUnitLeft& left) { return left.unit.Serial() == unit.Serial(); });
    keyedUnitsLeft.push_back(KeyedUnitLeft{unit, std::nullopt, settledAt, std::move(keyedBy), letGoBy});
}

void classComm::NoteKeyedUnitFound(std::size_t index, LinkEventCounts readStart)
{
    if (index < keyedUnitsLeft.size())
        keyedUnitsLeft[index].foundAt = readStart;
}

void classComm::NoteKeyedUnitNotFound(std::size_t index, LinkEventCounts readStart)
{
    if (index < keyedUnitsLeft.size())
        keyedUnitsLeft[index].settledAt = readStart;
}
