// The terminal window's send routine: the entry line framed as the kind and the transmit
// mode say, sent over the kind's route and echoed.
#include "terminal/ui/formhextext.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/ui/richtextbox.h"
#include "foundation/ui/textnum.h"
#include "foundation/ui/windowservices.h"
#include "link/classcomm.h"
#include "terminal/terminaltext.h"
#include "terminal/ui/terminalcontrols.h"

#include <QCheckBox>

namespace {

constexpr std::int32_t kSRecordMode = 7;

// Modes whose hex entries are framed here through MessSyncEsc; in the others the bytes go to the
// route as typed.
bool IsSyncEscMode(std::int32_t mode)
{
    return mode == 0 || mode == 2 || mode == 4;
}

} // namespace

void formHexText::Echo(const std::string& text)
{
    const std::string line = "\r\n" + text;
    if (asciiMode)
        General::AppendRxTextAt(*textTxedData, line, false, true);
    else
        General::AppendRxText(*textTxedData, line, true);
}

// Builds either a text or a byte frame, checks that the link accepts the send, hands the frame to
// the kind's route and echoes last. The early returns leave nothing sent and nothing echoed.
void formHexText::SendTxData()
{
    const auto info = Info();
    if (!info || commLink == nullptr)
        return;
    const std::string entry = textTxData->Text();
    std::int32_t mode = checkQspTest->isChecked() ? TxModeQsp : commLink->txModeValue;

    if (ddeDstLinkMode != 0) {
        if (checkDdeEnable->isChecked()) {
            // With the DDE box on, the line goes to the partner through the source item and not to
            // the link.
            SetDdeSource(entry);
            return;
        }
        // A partner repeating a line publishes an empty one first, as SetDdeSource does, so that
        // the change is noticed. That blank must not go out as a line of its own.
        if (entry.empty())
            return;
    }

    bool sendText = false;
    std::string outText;
    General::ByteBuffer frame;
    std::int32_t frameLength = 0;
    std::optional<std::string> echo;

    if (asciiMode) {
        sendText = true;
        mode = TerminalText::TextTxMode(mode);
        if (mode == TxModeQsp) {
            const std::int64_t unit = Convert::CLngLng(textQspID->Value()).value_or(0);
            const std::int16_t port = Convert::CInt(textQspPort->Value()).value_or(0);
            const std::string function = textQspFunc->Text();
            // The function is the first character's code. Going through an unsigned byte keeps it
            // positive: A gives 65, and byte E9 gives 233, not -23.
            const std::int16_t func =
                function.empty() ? 0 : static_cast<std::int16_t>(static_cast<std::uint8_t>(function.front()));
            outText = commLink->MessQsp(entry, unit, func, port);
            echo = TerminalText::QspEchoLine(unit, port, func, entry);
        } else if (mode == kSRecordMode) {
            const std::string line = TerminalText::SRecordFromEntry(*commLink, entry);
            outText = line + "\r\n";
            echo = line;
        } else {
            const std::string line = checkPacketNumbers->isChecked()
                                         ? TerminalText::NumberLine(entry, TerminalTxLineNumber)
                                         : entry;
            outText = line + "\r\n";
            // An empty entry still sends a bare CR LF but adds nothing to the echo.
            if (!line.empty())
                echo = line;
        }
    } else {
        if (entry.empty())
            return;
        General::ByteBuffer bytes(entry.size());
        const std::int32_t count = General::HexTextToBytes(bytes, entry, 0);
        if (count <= 0)
            return;
        // The buffer starts with one byte per typed character and is cut to the bytes actually
        // decoded; an entry that yields none ends the routine above.
        bytes.resize(static_cast<std::size_t>(count));
        if (IsSyncEscMode(mode)) {
            // The cap keeps the 16-bit length from wrapping to a negative number.
            frameLength = commLink->MessSyncEsc(frame, bytes, static_cast<std::int16_t>(std::min(count, 32767)));
        } else {
            // Numbering works on the bytes in place, so it has to come before they are moved into
            // the frame.
            if (checkPacketNumbers->isChecked())
                TerminalText::NumberHexBlocks(bytes, count, TerminalTxLineNumber);
            frame = std::move(bytes);
            frameLength = count;
        }
        if (frameLength != 0)
            echo = entry;
    }

    // Text goes out even when the entry was empty; a byte frame of length 0 does not.
    if (sendText || frameLength > 0) {
        // A send the link refuses (another window holds it for its job) is said there and
        // neither sent nor echoed as sent.
        if (!commLink->SenderMaySend())
            return;
        switch (info->route) {
        case TerminalRoute::Tcp:
            // A line sent without a connection first acts as the connect button, which also takes
            // the current fields.
            if (!commLink->GetTcpConnected())
                ToggleConnection();
            if (commLink == nullptr)
                return; // the window closed while connecting
            if (sendText)
                commLink->SendStrTcp(outText, static_cast<std::int32_t>(outText.size()));
            else
                commLink->SendBufTcp(frame, frameLength);
            break;
        case TerminalRoute::Udp:
            if (sendText)
                commLink->SendStrUdp(outText, static_cast<std::int32_t>(outText.size()));
            else
                commLink->SendBufUdp(frame, frameLength);
            break;
        case TerminalRoute::Link:
            // Only this route is given the transmit mode; the socket routes get just the finished
            // bytes.
            if (sendText)
                commLink->SendString(outText, mode);
            else
                commLink->SendBuffer(frame, frameLength, mode);
            break;
        }
    }
    // The send may have let the window unload, so the pane is written only while it is still
    // loaded.
    if (echo && loaded)
        Echo(*echo);
}
