// The link object: the transmit path (carrier gate, RTS keying, pending text, writes and
// their count), the timing operations, and the frame builders it sends.
#include "link/classcomm.h"

#include "foundation/convert.h"
#include "link/linkhold.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

namespace {

constexpr int kDrainPolls = 200;         // at most this many looks at the output queue
constexpr float kDrainPollDelay = 0.005F; // seconds between them

void ShowComPortMessage(const std::string& text)
{
    Platform::MsgBox(text, Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation,
                     "Com Port Error");
}

std::string ToText(const General::ByteBuffer& frame)
{
    return std::string(frame.begin(), frame.end());
}

// Frames the first `length` elements (at most maxLength, the longest a frame carries) with
// build(n), cutting the message at its end until the stuffed frame's length fits the 16-bit
// count the callers get back, so that a frame is never reported shorter than it is. Each
// element stuffs to one or two characters, so dropping half the excess a round comes to a
// fitting frame in a few rounds.
template <typename Build>
std::int16_t FrameWithin16Bits(General::ByteBuffer& dstBuf, std::size_t length,
                               std::size_t maxLength, Build build)
{
    length = std::min(length, maxLength);
    dstBuf = build(length);
    while (dstBuf.size() > static_cast<std::size_t>(INT16_MAX) && length > 0) {
        const std::size_t excess = dstBuf.size() - static_cast<std::size_t>(INT16_MAX);
        length -= std::min(length, (excess + 1) / 2);
        dstBuf = build(length);
    }
    return static_cast<std::int16_t>(std::min<std::size_t>(dstBuf.size(), INT16_MAX));
}

} // namespace

bool classComm::IsKeyedMode(std::int32_t mode)
{
    return mode == 2 || mode == 3 || mode == 9 || mode == 10;
}

std::int32_t classComm::SecondsToTicks(double seconds) const
{
    return Convert::CLng(seconds * 20.0).value_or(0);
}

void classComm::OwnedText::Append(std::string_view text, const CommSubscriber* owner)
{
    if (text.empty())
        return;
    text_.append(text);
    if (!parts_.empty() && parts_.back().owner == owner)
        parts_.back().length += text.size();
    else
        parts_.push_back({text.size(), owner});
}

void classComm::OwnedText::Append(const OwnedText& more)
{
    std::size_t at = 0;
    for (const Part& part : more.parts_) {
        Append(std::string_view(more.text_).substr(at, part.length), part.owner);
        at += part.length;
    }
}

void classComm::OwnedText::DropFront(std::size_t count)
{
    count = std::min(count, text_.size());
    text_.erase(0, count);
    auto part = parts_.begin();
    while (count > 0 && part != parts_.end()) {
        const std::size_t taken = std::min(count, part->length);
        part->length -= taken;
        count -= taken;
        if (part->length == 0)
            part = parts_.erase(part);
    }
}

bool classComm::OwnedText::DropSentBy(const CommSubscriber* owner)
{
    OwnedText kept;
    std::size_t at = 0;
    bool dropped = false;
    for (const Part& part : parts_) {
        if (part.owner == owner)
            dropped = true;
        else
            kept.Append(std::string_view(text_).substr(at, part.length), part.owner);
        at += part.length;
    }
    if (dropped)
        *this = std::move(kept);
    return dropped;
}

void classComm::OwnedText::Clear()
{
    text_.clear();
    parts_.clear();
}

const CommSubscriber* classComm::Sender()
{
    const ComGen::Actor actor = ComGen::ActingWindow();
    return actor.window ? actor.subscriber : nullptr;
}

void classComm::DropWaitingTextOf(const CommSubscriber* window)
{
    // Only text that waits for the line: what merely waits for room in the output buffer
    // leaves by itself, and nothing is said about it.
    if (window == nullptr || (dcdWaitTicks == 0 && ctsWaitTicks == 0 && ctsBusyTicks == 0))
        return;
    if (!pendingTx.DropSentBy(window) || !pendingTx.Empty())
        return; // another window's text still waits, and its wait goes on
    dcdWaitTicks = 0;
    ctsBusyTicks = 0;
    if (ctsWaitTicks != 0) {
        // RTS was raised for the text: the keyed transmission ends with nothing sent.
        ctsWaitTicks = 0;
        if (commCtrl && comPortOpen && LinkKind() == CommLinkKind::Serial) {
            commCtrl->SetRTSEnable(false);
            if (const auto level = commCtrl->RTSEnable())
                rtsState = *level;
            commCtrl->SetHandshaking(Platform::comNone);
            commCtrl->ClearError();
        }
    }
}

void classComm::ClearTransmitState()
{
    ClearPendingTx();
    dcdWaitTicks = 0;
    ctsWaitTicks = 0;
    ctsBusyTicks = 0;
}

// ---------------------------------------------------------------------------------------
// Sending
// ---------------------------------------------------------------------------------------

bool classComm::HolderAdmitsActor() const
{
    const ComGen::Actor actor = ComGen::ActingWindow();
    if (actor.link)
        return true;
    // What no window does (a partner program's request, a timer or a queued call of no
    // window, the main window) and a window that works over no link are admitted by no hold
    // (asking nullptr): the hold fails closed.
    const CommSubscriber* holder = ExclusiveHolder(actor.window ? actor.subscriber : nullptr);
    if (holder == nullptr)
        return true;
    ComGen::TellHoldRefusal(*holder);
    return false;
}

bool classComm::SenderMaySend() const
{
    return HolderAdmitsActor();
}

bool classComm::SettingsMayChange() const
{
    return HolderAdmitsActor();
}

bool classComm::RouteMayChange(bool changes) const
{
    return !changes || SettingsMayChange();
}

void classComm::SendBreak(std::int16_t action)
{
    if (LinkKind() != CommLinkKind::Serial || !comPortOpen || !commCtrl || !SenderMaySend())
        return;
    if (!commCtrl->SetBreak(action != 0)) {
        const std::string error = commCtrl->LastError();
        commCtrl->ClearError();
        ShowComPortMessage("Could Not Send Break For Com Port " + std::to_string(portNumber) +
                           "\r\n" + error);
    }
}

std::int32_t classComm::SendBuffer(const General::ByteBuffer& buf, std::int32_t length,
                                   std::int32_t tmpTxMode)
{
    const std::size_t count =
        length <= 0 ? 0 : std::min(buf.size(), static_cast<std::size_t>(length));
    return SendString(std::string(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(count)),
                      tmpTxMode);
}

void classComm::SendCharacter(std::int16_t dataChar, std::int32_t tmpTxMode)
{
    SendString(std::string(1, static_cast<char>(dataChar & 0xFF)), tmpTxMode);
}

std::int32_t classComm::SendString(std::string_view tmpStr, std::int32_t tmpTxMode)
{
    if (!SenderMaySend())
        return 0;
    return SendOwned(OwnedText(tmpStr, Sender()), tmpTxMode);
}

std::int32_t classComm::SendOwned(OwnedText text, std::int32_t tmpTxMode)
{
    // A send that comes in while a drain repaints goes after the draining operation, as the
    // window that made it.
    if (repaintRounds > 0) {
        heldWork.emplace_back([this, text = std::move(text), tmpTxMode, actor = ComGen::ActingWindow()] {
            const ComGen::ActingAs acting(actor);
            if (SenderMaySend())
                SendOwned(text, tmpTxMode);
        });
        return 0;
    }
    if (LinkKind() != CommLinkKind::Serial)
        return WriteRaw(std::move(text));
    if (!comPortOpen && !ReopenAfterLoss()) {
        if (serialDeviceLost) {
            // Said once, with the reason; the window's own time-outs tell the rest.
            if (!serialDeviceLostReason.empty())
                ShowComPortMessage("Could Not Send Data For Com Port " +
                                   std::to_string(portNumber) + "\r\n" +
                                   std::exchange(serialDeviceLostReason, std::string()));
            return 0;
        }
        ShowComPortMessage("Com Port " + std::to_string(portNumber) + " Not Open!!");
        return 0;
    }
    if (text.Empty())
        return 0;
    // Carrier gate: wait while the modem receives.
    if (!workingIgnoreDCD && dcdState) {
        dcdWaitTicks = SecondsToTicks(dcdTimeoutTime);
        AppendPendingTx(text);
        parkedTxMode = tmpTxMode;
        return 0;
    }
    if (!IsKeyedMode(tmpTxMode))
        return WriteRaw(std::move(text));
    if (rtsState || !ctsState)
        return SendWithRtsCts(std::move(text));
    // RTS is low while CTS is already high: wait for CTS to drop before keying.
    ctsBusyTicks = SecondsToTicks(ctsTimeoutTime);
    AppendPendingTx(text);
    return 0;
}

std::int32_t classComm::SendWithRtsCts(OwnedText text)
{
    ctsBusyTicks = 0;
    if (LinkKind() != CommLinkKind::Serial)
        return WriteRaw(std::move(text));
    if (!comPortOpen || !commCtrl)
        return 0;
    bool ok = commCtrl->SetRTSEnable(true);
    if (const auto level = commCtrl->RTSEnable())
        rtsState = *level;
    ok = commCtrl->SetHandshaking(Platform::comRTS) && ok;
    if (!ok) {
        // Keying failed: recover the port quietly; the text is dropped.
        commCtrl->ClearError();
        ResetPort();
        if (!commCtrl)
            return 0;
        commCtrl->SetRTSEnable(false);
        if (const auto level = commCtrl->RTSEnable())
            rtsState = *level;
        commCtrl->SetHandshaking(Platform::comRTS);
        commCtrl->ClearError();
        return 0;
    }
    if (commCtrl->CTSHolding().value_or(false)) {
        ctsWaitTicks = 0;
        ctsBusyTicks = 0;
        return WriteRaw(std::move(text));
    }
    ctsWaitTicks = SecondsToTicks(ctsTimeoutTime);
    AppendPendingTx(text);
    return 0;
}

std::int32_t classComm::WriteRaw(OwnedText text)
{
    // Parked characters always leave first.
    OwnedText all = TakePendingTx();
    all.Append(text);
    if (LinkKind() != CommLinkKind::Serial) {
        std::string route = all.Text();
        return WriteSocketRoute(route);
    }
    if (!comPortOpen || !commCtrl)
        return 0;

    const int queued = commCtrl->OutBufferCount().value_or(0);
    const std::int64_t room = static_cast<std::int64_t>(txWindowSize) - queued;
    if (room <= 0) {
        pendingTx = std::move(all);
        return 0;
    }
    const std::size_t n = std::min(all.Text().size(), static_cast<std::size_t>(room));
    const auto accepted = commCtrl->Output(std::string_view(all.Text()).substr(0, n));
    const std::size_t written = std::min(accepted.value_or(0), n);
    // Whatever the control did not take waits, in order, for the next send event.
    all.DropFront(written);
    pendingTx = std::move(all);
    AddTxBytes(static_cast<std::uint32_t>(written));
    if (!accepted) {
        const std::string error = commCtrl->LastError();
        commCtrl->ClearError();
        ShowComPortMessage("Could Not Send Data For Com Port " + std::to_string(portNumber) +
                           "\r\n" + error);
    }
    return static_cast<std::int32_t>(written);
}

classComm::OwnedText classComm::TakePendingTx()
{
    return std::exchange(pendingTx, OwnedText());
}

bool classComm::FlushPendingTx()
{
    ctsWaitTicks = 0;
    ctsBusyTicks = 0;
    if (pendingTx.Empty())
        return true;
    WriteRaw(TakePendingTx());
    return false;
}

// Looks at the characters that have not left the line yet every 5 ms until there are none.
// The looks end after the line time of what the first look found (see DrainTimeBound), and
// not before 200 looks (one second). With pauseWhenEmpty the 5 ms pause follows every look,
// the one that found the queue empty included.
std::optional<classComm::DrainLooks> classComm::LetOutputLeave(bool pauseWhenEmpty)
{
    DrainLooks result;
    int limit = kDrainPolls;
    while (commCtrl) {
        const int count = commCtrl->DriverOutputQueue().value_or(0);
        if (result.looks == 0) {
            result.firstCount = count;
            if (count > 0 && bytesPerSecond > 0.0) {
                const double looks =
                    std::ceil(Platform::DrainTimeBound(count / bytesPerSecond) / kDrainPollDelay);
                limit = static_cast<int>(std::clamp(looks, double(kDrainPolls), 1e8));
            }
        }
        ++result.looks;
        if ((count > 0 || pauseWhenEmpty) && !WaitRepainting(kDrainPollDelay))
            return std::nullopt;
        if (count <= 0 || result.looks >= limit)
            break;
    }
    return result;
}

bool classComm::LetOutputLeaveBeforeLineChange()
{
    // A link being destroyed closes its port without waiting: nothing may run beneath it.
    if (!lifeToken || !comPortOpen || !commCtrl || LinkKind() != CommLinkKind::Serial)
        return true;
    return LetOutputLeave(false).has_value();
}

// The pauses of a drain and the RTS hold-offs: the thread sleeps and the windows repaint
// meanwhile (no user input is taken); whatever reaches this link during the wait is held
// until the operation that waits has ended.
bool classComm::WaitRepainting(float seconds)
{
    struct Round {
        std::weak_ptr<const bool> life;
        int& rounds;
        Round(std::weak_ptr<const bool> l, int& r) : life(std::move(l)), rounds(r) { ++rounds; }
        ~Round()
        {
            if (!life.expired())
                --rounds;
        }
        Round(const Round&) = delete;
        Round& operator=(const Round&) = delete;
    } round(Life(), repaintRounds);
    if (waitFunction)
        waitFunction(seconds, false);
    else
        Platform::WaitLettingWindowsRepaint(seconds);
    return !round.life.expired();
}

void classComm::RunHeldWork() noexcept
{
    if (heldWork.empty() || heldWorkScopes > 0 || repaintRounds > 0)
        return;
    // Work held while this runs joins the end of the queue.
    const std::weak_ptr<const bool> life = Life();
    HeldWorkScope scope(*this);
    while (!heldWork.empty()) {
        auto work = std::move(heldWork.front());
        heldWork.pop_front();
        try {
            work();
        } catch (...) {
        }
        if (life.expired())
            return; // the work ended this link; what was still held went with it
    }
}

// Lets the output leave the line, holds RTS a little longer when it had left already (the
// first look found the queue empty), then drops RTS. RTS never drops while characters are
// still queued: the radio would stop sending in the middle of them.
bool classComm::DropRtsWhenOutputHasLeft(bool pauseWhenEmpty)
{
    if (!commCtrl)
        return true;
    const auto drain = LetOutputLeave(pauseWhenEmpty);
    if (!drain)
        return false;
    if (drain->looks == 1 && drain->firstCount == 0 && !WaitRepainting(GetRtsHoldOffTime()))
        return false;
    if (!commCtrl)
        return true;
    commCtrl->SetRTSEnable(false);
    if (const auto level = commCtrl->RTSEnable())
        rtsState = *level;
    return true;
}

// The end of a keyed transmission: RTS drops once the output has left, and the flow control
// with it.
bool classComm::EndKeyedTransmission()
{
    if (!DropRtsWhenOutputHasLeft(true))
        return false;
    if (commCtrl) {
        commCtrl->SetHandshaking(Platform::comNone);
        commCtrl->ClearError();
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Timing
// ---------------------------------------------------------------------------------------

double classComm::GetBytesPerSecond() const
{
    const bool open = GetCommPortOpen();
    const double baud = open ? workingBaudRate : baudRate;
    const int data = open ? workingDataBits : dataBits;
    const int stop = open ? workingStopBits : stopBits;
    const std::string& parity = open ? workingParityStr : parityStr;
    const bool noParity =
        parity.size() == 1 && std::tolower(static_cast<unsigned char>(parity[0])) == 'n';
    const int bits = data + stop + 1 + (noParity ? 0 : 1);
    if (bits == 0)
        return 0.0;
    return baud / bits;
}

float classComm::GetRtsHoldOffTime() const
{
    if (workingBaudRate > 4800)
        return 0.075F;
    if (workingBaudRate > 110)
        return 0.1F;
    return 0.2F;
}

std::int32_t classComm::GetTxWindowSize() const
{
    std::int32_t n = Convert::CLng(GetBytesPerSecond() * 0.92 * 10.0).value_or(0);
    if (n < 100)
        n = (n / 5) * 5;
    else if (n < 1000)
        n = (n / 25) * 25;
    else if (n < 2500)
        n = (n / 50) * 50;
    else
        n = (n / 250) * 250;
    const std::int32_t m = commCtrl ? commCtrl->OutBufferSize() : 16384;
    if (n > m) {
        n = (m / 250) * 250;
        if (n == 0)
            n = m;
    }
    return n;
}

std::int32_t classComm::GetMaxBytes2Tx() const
{
    const std::int32_t n = Convert::CLng(GetBytesPerSecond() * 0.92 * 10.0).value_or(0);
    const std::int32_t m = commCtrl ? commCtrl->OutBufferSize() : 16384;
    return std::min(n, m);
}

std::int16_t classComm::GetTxTimeInTicks(std::int16_t tmpBytesSent) const
{
    // The product is formed in 16 bits: beyond that the whole result is 0.
    const int product = tmpBytesSent * 20;
    if (product > std::numeric_limits<std::int16_t>::max() ||
        product < std::numeric_limits<std::int16_t>::min())
        return 0;
    const double bytesPerSecond = GetBytesPerSecond();
    if (bytesPerSecond <= 0.0)
        return 0;
    const double lineTicks = std::floor(product / bytesPerSecond);
    const int margin = tmpBytesSent < 150 ? 2 : (tmpBytesSent < 220 ? 1 : 0);
    const double ticks = lineTicks + margin;
    if (ticks > std::numeric_limits<std::int16_t>::max() ||
        ticks < std::numeric_limits<std::int16_t>::min())
        return 0;
    return static_cast<std::int16_t>(ticks);
}

// ---------------------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------------------

LinkCodec::SyncEscFraming classComm::Framing() const
{
    return {syncChar, escChar, workingDataBits, extendedLengthMode};
}

std::int16_t classComm::GetCompensatedSyncChar() const
{
    return static_cast<std::int16_t>(
        LinkCodec::CompensatedSyncChar(syncChar, escChar, workingDataBits));
}

std::int16_t classComm::GetCompensatedEscChar() const
{
    return static_cast<std::int16_t>(
        LinkCodec::CompensatedEscChar(syncChar, escChar, workingDataBits));
}

std::string classComm::MessQsp(std::string_view srcStr, std::int64_t srcID, std::int16_t srcFunc,
                               std::int16_t srcPort) const
{
    return LinkCodec::MessQsp(srcStr, srcID, srcFunc, srcPort, workingTcpUseZovaPort);
}

std::int16_t classComm::MessSyncEsc(General::ByteBuffer& dstBuf, const General::ByteBuffer& srcBuf,
                                    std::int16_t messLen) const
{
    const std::size_t length = messLen <= 0 ? 0 : std::min<std::size_t>(srcBuf.size(), messLen);
    const auto longest = static_cast<std::size_t>(LinkCodec::MaxMessageLength(Framing()));
    return FrameWithin16Bits(dstBuf, length, longest, [&](std::size_t n) {
        return LinkCodec::MessSyncEscMessage(std::span(srcBuf).first(n), Framing());
    });
}

std::int16_t classComm::MessSyncEscRS485(General::ByteBuffer& dstBuf, std::int32_t dstAddr,
                                         const General::ByteBuffer& srcBuf,
                                         std::int16_t messLen) const
{
    const std::size_t length = messLen <= 0 ? 0 : std::min<std::size_t>(srcBuf.size(), messLen);
    if (length == 0) {
        dstBuf.clear();
        return 0;
    }
    const auto longest = static_cast<std::size_t>(LinkCodec::MaxMessageLength(Framing()));
    return FrameWithin16Bits(dstBuf, length, longest, [&](std::size_t n) {
        const auto data = n > 5 ? std::span(srcBuf).subspan(5, n - 5)
                                : std::span<const std::uint8_t>();
        return LinkCodec::MessSyncEscRS485(srcBuf[0], dstAddr, data, Framing());
    });
}

std::string classComm::MessSRecord(std::int32_t tmpAddr, const General::ByteBuffer& dataBuf,
                                   std::int16_t messLen) const
{
    const std::size_t length = messLen <= 0 ? 0 : std::min<std::size_t>(dataBuf.size(), messLen);
    return LinkCodec::MessSRecord(static_cast<std::uint32_t>(tmpAddr),
                                  std::span(dataBuf).first(length));
}

void classComm::SendOpcodeOnlyMessage(std::int16_t tmpOpCode, std::int32_t tmpTxMode,
                                      std::int32_t dstAddr)
{
    // Without an address the message carries one data byte 0.
    General::ByteBuffer data;
    if (dstAddr < 0)
        data.push_back(0);
    SendString(ToText(LinkCodec::SyncEscFrameFor(static_cast<std::uint8_t>(tmpOpCode & 0xFF),
                                                 data, dstAddr, Framing())),
               tmpTxMode);
}

void classComm::SendOpcodeAndByteMessage(std::int16_t tmpOpCode, std::int16_t tmpData,
                                         std::int32_t tmpTxMode, std::int32_t dstAddr)
{
    const General::ByteBuffer data{static_cast<std::uint8_t>(tmpData & 0xFF)};
    SendString(ToText(LinkCodec::SyncEscFrameFor(static_cast<std::uint8_t>(tmpOpCode & 0xFF),
                                                 data, dstAddr, Framing())),
               tmpTxMode);
}

void classComm::SendOpcodeAndIntegerMessage(std::int16_t tmpOpCode, std::int32_t tmpData,
                                            std::int32_t tmpTxMode, std::int32_t dstAddr)
{
    const General::ByteBuffer data{static_cast<std::uint8_t>((tmpData >> 8) & 0xFF),
                                   static_cast<std::uint8_t>(tmpData & 0xFF)};
    SendString(ToText(LinkCodec::SyncEscFrameFor(static_cast<std::uint8_t>(tmpOpCode & 0xFF),
                                                 data, dstAddr, Framing())),
               tmpTxMode);
}

void classComm::SendOpcodeAndLongMessage(std::int16_t tmpOpCode, std::uint32_t tmpData,
                                         std::int32_t tmpTxMode, std::int32_t dstAddr)
{
    const General::ByteBuffer data{
        static_cast<std::uint8_t>(tmpData >> 24), static_cast<std::uint8_t>(tmpData >> 16),
        static_cast<std::uint8_t>(tmpData >> 8), static_cast<std::uint8_t>(tmpData)};
    SendString(ToText(LinkCodec::SyncEscFrameFor(static_cast<std::uint8_t>(tmpOpCode & 0xFF),
                                                 data, dstAddr, Framing())),
               tmpTxMode);
}

std::int16_t classComm::SendOpcodeAndDataMessage(std::int16_t tmpOpCode,
                                                 const General::ByteBuffer& tmpData,
                                                 std::int16_t dataLen, std::int32_t tmpTxMode,
                                                 std::int32_t dstAddr)
{
    const std::size_t length = dataLen <= 0 ? 0 : std::min<std::size_t>(tmpData.size(), dataLen);
    // The message is the opcode (and the four address characters) before the data.
    const std::size_t longest = static_cast<std::size_t>(std::max(
        0, LinkCodec::MaxMessageLength(Framing()) - (dstAddr < 0 ? 1 : 5)));
    General::ByteBuffer frame;
    FrameWithin16Bits(frame, length, longest, [&](std::size_t n) {
        return LinkCodec::SyncEscFrameFor(static_cast<std::uint8_t>(tmpOpCode & 0xFF),
                                          std::span(tmpData).first(n), dstAddr, Framing());
    });
    const std::int32_t sent = SendString(ToText(frame), tmpTxMode);
    return static_cast<std::int16_t>(std::min<std::int32_t>(sent, INT16_MAX));
}
