// The link object: receive dispatch to subscribed windows, the serial control's
// communication event and the 50 ms polling tick.
#include "link/classcomm.h"

#include "foundation/convert.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

namespace {

void ShowComPortMessage(const std::string& text)
{
    Platform::MsgBox(text, Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation,
                     "Com Port Error");
}

bool IsAcknowledged(std::int16_t func)
{
    return func == QspFuncLetterQ || func == QspFuncText || func == QspFuncTextAlt ||
           func == QspFuncOnlineReport || func == QspEnq;
}

} // namespace

// Calls every window of a list, in order, as the list stood when delivery began; a window
// that left meanwhile is passed over, one that joined is first called for the next entry.
// A window whose handler fails does not stop delivery to the others.
template <typename Call>
bool classComm::Deliver(ListId list, Call&& call)
{
    if (lists[list].Empty())
        return true;
    const std::weak_ptr<const bool> life = Life();
    for (CommSubscriber* window : lists[list].Snapshot()) {
        if (!lists[list].Contains(window))
            continue;
        try {
            call(window);
        } catch (...) {
        }
        if (life.expired())
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Receive dispatch
// ---------------------------------------------------------------------------------------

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
    if (rxDelivering) {
        // A delivery is running (a window's callback let events through): decode this chunk
        // after it, never in the middle of it.
        rxBacklog.push_back(rxStr);
        return;
    }
    rxDelivering = true;
    if (!ProcessRxChunk(rxStr))
        return; // a window ended this link
    while (!rxBacklog.empty()) {
        std::string next = std::move(rxBacklog.front());
        rxBacklog.pop_front();
        if (!ProcessRxChunk(next))
            return;
    }
    rxDelivering = false;
}

// Decodes one chunk and delivers what it holds; false when a window ended this link.
bool classComm::ProcessRxChunk(std::string& rxStr)
{
    if (rxStr.empty())
        return true;
    if (!Deliver(rawDataForms, [&](CommSubscriber* window) { window->RxRawData(rxStr); }))
        return false;

    if (!lists[decodedDataForms].Empty()) {
        const std::uint16_t result = DecodeSyncEsc(rxStr);
        for (int k = 0; k < DecodedCount(result); ++k) {
            auto& entry = DecodedMessageRing()[static_cast<std::size_t>(
                ringBase + DecodedPosition(result, k))];
            if (!Deliver(decodedDataForms, [&](CommSubscriber* window) {
                    window->RxDecodedData(entry.rxOpCode, entry.rxLength, entry.rxData);
                }))
                return false;
        }
    }

    if (!lists[decodedDataRS485Forms].Empty()) {
        const std::uint16_t result = DecodeSyncEscRS485(rxStr);
        for (int k = 0; k < DecodedCount(result); ++k) {
            auto& entry = DecodedMessageRS485Ring()[static_cast<std::size_t>(
                ringBase + DecodedPosition(result, k))];
            if (!LinkCodec::IsRS485ForUs(entry))
                continue;
            if (!Deliver(decodedDataRS485Forms, [&](CommSubscriber* window) {
                    window->RxDecodedDataRS485(entry.rxOpCode, entry.rxLength, entry.rxData,
                                               entry.srcAddr);
                }))
                return false;
        }
    }

    if (!lists[qspDataForms].Empty()) {
        const std::uint16_t result = DecodeQsp(rxStr);
        for (int k = 0; k < DecodedCount(result); ++k) {
            const int index = ringBase + DecodedPosition(result, k);
            const std::int16_t func = QspRxRing()[static_cast<std::size_t>(index)].func;
            if (IsAcknowledged(func) && !simulatedQspProtocol && !workingTcpUseZovaPort)
                SendCharacter(QspAck, workingTxMode);
            if (!Deliver(qspDataForms, [&](CommSubscriber* window) {
                    window->RxQspData(static_cast<std::int16_t>(index));
                }))
                return false;
        }
    }

    if (!lists[rxCrLfForms].Empty()) {
        const std::uint16_t result = DecodeCrLfLines(rxStr);
        for (int k = 0; k < DecodedCount(result); ++k) {
            const std::string line = crLfDecoder.Line(DecodedPosition(result, k)) + "\r\n";
            if (!Deliver(rxCrLfForms, [&](CommSubscriber* window) { window->RxCrLfData(line); }))
                return false;
        }
    }

    if (!lists[sRecordForms].Empty()) {
        const std::uint16_t result = DecodeSRecord(rxStr);
        for (int k = 0; k < DecodedCount(result); ++k) {
            const int index = ringBase + DecodedPosition(result, k);
            if (!Deliver(sRecordForms, [&](CommSubscriber* window) {
                    window->RxSRecordData(static_cast<std::int16_t>(index));
                }))
                return false;
        }
    }
    return true;
}

void classComm::ProcessTxComplete()
{
    Deliver(txCompleteForms, [](CommSubscriber* window) { window->TxComplete(); });
}

// ---------------------------------------------------------------------------------------
// Serial events and the polling tick
// ---------------------------------------------------------------------------------------

void classComm::LineChanged(ListId list, void (CommSubscriber::*callback)(bool&), bool newState,
                            bool& cache)
{
    if (newState != cache && !Deliver(list, [&](CommSubscriber* window) {
            bool flag = newState;
            (window->*callback)(flag);
        }))
        return; // a window ended this link
    cache = newState;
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
    try {
        // What reaches the link during the tick's RTS hold-off runs after the tick.
        HeldWorkScope scope(*this);
        TimerTick();
    } catch (...) {
    }
}

void classComm::OnCommEvent(int code)
{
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
        LineChanged(dsrChangeForms, &CommSubscriber::RxDsrChange,
                    commCtrl->DSRHolding().value_or(false), dsrState);
        break;
    case Platform::comEvCD: {
        const bool carrier = commCtrl->CDHolding().value_or(false);
        LineChanged(dcdChangeForms, &CommSubscriber::RxDcdChange, carrier, dcdState);
        if (life.expired())
            return;
        if (dcdWaitTicks != 0 && !carrier) {
            dcdWaitTicks = 0;
            SendString(TakePendingTx(), parkedTxMode);
        }
        break;
    }
    case Platform::comEventBreak:
        Deliver(rxBreakForms, [](CommSubscriber* window) { window->RxBreakSignal(); });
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
    // The serial lines belong to a serial link only; a socket route has its own events.
    if (LinkKind() != CommLinkKind::Serial) {
        // A TCP link owes its TxComplete calls after a write.
        if (LinkKind() == CommLinkKind::Tcp && tcpTxCompletePending) {
            tcpTxCompletePending = false;
            ProcessTxComplete();
        }
        return;
    }
    if (!GetCommPortOpen() || !commCtrl)
        return;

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

    LineChanged(ctsChangeForms, &CommSubscriber::RxCtsChange,
                commCtrl->CTSHolding().value_or(false), ctsState);
    if (!life.expired() && commCtrl)
        LineChanged(dcdChangeForms, &CommSubscriber::RxDcdChange,
                    commCtrl->CDHolding().value_or(false), dcdState);
    if (!life.expired() && commCtrl)
        LineChanged(dsrChangeForms, &CommSubscriber::RxDsrChange,
                    commCtrl->DSRHolding().value_or(false), dsrState);
    if (life.expired())
        return;
    if (commCtrl)
        commCtrl->ClearError();

    // Carrier wait.
    if (dcdWaitTicks != 0) {
        if (dcdState) {
            if (--dcdWaitTicks <= 0) {
                dcdWaitTicks = 0;
                ClearPendingTx();
                ShowComPortMessage(
                    "DCD Timeout.  Can Not Transmit Data while Receiving Data (DCD is active).");
            }
        } else {
            dcdWaitTicks = 0;
            SendString(TakePendingTx(), parkedTxMode);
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
            ShowComPortMessage("CTS Timeout.  Make sure RTS and CTS are connected.");
            if (commCtrl)
                commCtrl->ClearError();
            ResetPort();
            Deliver(ctsTimeoutForms, [](CommSubscriber* window) { window->TxCtsTimeout(); });
        }
    }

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
            ShowComPortMessage("CTS Timeout.  Make sure RTS and CTS are connected.");
        }
    }
}
