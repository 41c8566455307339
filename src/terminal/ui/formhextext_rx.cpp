// The terminal window's receive display: what each link callback shows in the receive pane.
#include "terminal/ui/formhextext.h"

#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/richtextbox.h"
#include "foundation/ui/windowservices.h"
#include "link/classcomm.h"
#include "terminal/terminaltext.h"

#include <QCheckBox>
#include <QTimer>

#include <algorithm>

namespace {

constexpr const char* kCrLf = "\r\n";

} // namespace

// The receive handlers here ask this first and return, so traffic that arrives during a pause is
// dropped, not kept for later. For the socket kinds a paused packet also leaves the peer, the
// connect guard and the debug echo untouched.
bool formHexText::Paused() const
{
    return checkPause->isChecked();
}

void formHexText::AppendRx(const std::string& text, bool normalise)
{
    General::AppendRxTextAt(*textRxedData, text, normalise, true);
}

void formHexText::AppendRxHex(const std::string& bytes)
{
    General::AppendRxText(*textRxedData, General::StringToHexText(bytes), true);
}

void formHexText::RxRawData(std::string& rxStr)
{
    if (Paused())
        return;
    if (asciiMode)
        AppendRx(rxStr, false);
    else
        AppendRxHex(rxStr);
}

// Only the text display puts the line break in front; the hex display shows just the bytes
// received, so no 0D 0A appears that the link did not deliver.
void formHexText::RxCrLfData(std::string rxStr)
{
    if (Paused())
        return;
    if (asciiMode)
        AppendRx(kCrLf + rxStr, false);
    else
        AppendRxHex(rxStr);
}

void formHexText::RxDecodedData(std::int16_t& rxOpCode, std::int16_t& rxLength, RxDataArray& rxData)
{
    if (Paused())
        return;
    // The reported length is not relied on: a negative one counts as 0 and one beyond the array is
    // cut to its size, so the copy below stays inside rxData.
    const std::size_t count =
        std::clamp<std::size_t>(rxLength < 0 ? 0 : static_cast<std::size_t>(rxLength), 0, rxData.size());
    const std::string data(rxData.begin(), rxData.begin() + static_cast<std::ptrdiff_t>(count));
    if (asciiMode) {
        AppendRx(kCrLf + data, false);
    } else {
        // The hex display leads with the low byte of the opcode, which the text display leaves
        // out. Opcode 0x0141 with data bytes 02 03 shows as 41 02 03, then a line break.
        const std::string message = std::string(1, static_cast<char>(rxOpCode & 0xFF)) + data;
        General::AppendRxText(*textRxedData, General::StringToHexText(message) + kCrLf, true);
    }
}

void formHexText::RxQspData(std::int16_t rxQspIndex)
{
    if (Paused())
        return;
    // The callback brings only an index. An entry that can no longer be found is skipped without a
    // line.
    const QspRxEntry* entry = FindQspRxEntry(rxQspIndex);
    if (entry == nullptr)
        return;
    if (asciiMode) {
        AppendRx(TerminalText::QspMonitorLine(*entry, checkPacketNumbers->isChecked(), TerminalRxLineNumber),
                 true);
    } else if (!entry->data.empty()) {
        AppendRxHex(entry->data);
    }
}

void formHexText::RxSRecordData(std::int16_t rxSRecordIndex)
{
    if (Paused())
        return;
    const SRecordLine* line = FindSRecordLine(rxSRecordIndex);
    if (line == nullptr)
        return;
    // A record is text already, so it is shown as it stands even in hex mode; only the append
    // routine differs.
    const std::string text = kCrLf + TerminalText::SRecordDisplayLine(*line);
    if (asciiMode)
        AppendRx(text, false);
    else
        General::AppendRxText(*textRxedData, text, true);
}

void formHexText::WritePeerHeader(const std::string& peer)
{
    // The caret goes to the end with nothing selected even when no header is due, so the insertion
    // below can't overwrite text the operator has selected.
    textRxedData->SetSelStart(textRxedData->TextLength());
    textRxedData->SetSelLength(0);
    if (peer == lastRxPeer)
        return;
    // The header appears only when the sender changes. ToggleConnection clears lastRxPeer, so the
    // first data after a reconnect gets a header even from the same peer.
    lastRxPeer = peer;
    textRxedData->SetSelText(std::string(kCrLf) + "[" + peer + "] - " + kCrLf);
}

void formHexText::RxTcpData(std::string& rxStr, std::string tmpPeerAddrStr, std::int16_t /*tmpPeerPort*/)
{
    if (Paused() || rxStr.empty())
        return;
    WritePeerHeader(tmpPeerAddrStr);
    if (tmpPeerAddrStr != lastShownPeer) {
        lastShownPeer = tmpPeerAddrStr;
        ShowAddresses();
    }
    // The guard sees the data before display and debug echo, so what it holds back is neither
    // shown nor returned to the peer. The header above is written even if nothing is kept.
    std::string kept = TerminalText::ApplyConnectGuard(rxStr, timerTcpDelay->isActive(), rxSkipCount);
    if (!kept.empty()) {
        if (asciiMode)
            AppendRx(kept, false);
        else
            AppendRxHex(kept);
    }
    if (DebugMode && commLink != nullptr)
        commLink->SendStrTcp(kept, static_cast<std::int32_t>(kept.size()));
}

void formHexText::RxUdpData(std::string& rxStr, std::string tmpPeerAddrStr, std::int16_t tmpPeerPort)
{
    if (Paused() || rxStr.empty())
        return;
    WritePeerHeader(tmpPeerAddrStr);
    // The port arrives as a signed 16-bit number, so ports above 32767 come in negative: -9510 +
    // 65536 gives 56026.
    const std::int32_t peerPort = tmpPeerPort < 0 ? tmpPeerPort + 65536 : tmpPeerPort;
    // The sender becomes the destination: the terminal's lines and its debug echo go to
    // whoever sent last, and the caption and fields show it.
    if (commLink != nullptr
        && (tmpPeerAddrStr != lastShownPeer || peerPort != commLink->GetUdpRemotePort())) {
        lastShownPeer = tmpPeerAddrStr;
        // Port and address must be set before ShowAddresses, which reads them back from the link.
        commLink->SetUdpRemotePort(peerPort);
        commLink->SetUdpHostAddr(tmpPeerAddrStr);
        ShowAddresses();
    }
    if (asciiMode)
        AppendRx(rxStr, false);
    else
        AppendRxHex(rxStr);
    if (DebugMode && commLink != nullptr) {
        std::string echo = rxStr;
        commLink->SendStrUdp(echo, static_cast<std::int32_t>(echo.size()));
    }
}

void formHexText::RxSpecial(const std::string& rxStr)
{
    if (Paused())
        return;
    textRxedData->SetSelStart(textRxedData->TextLength());
    textRxedData->SetSelLength(0);
    textRxedData->SetSelText(rxStr);
}
