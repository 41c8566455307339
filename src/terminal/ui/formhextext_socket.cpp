// The socket column of the TCP and UDP terminals: listening, connecting and dropping the
// connection, re-opening the UDP socket, and the caption that shows the endpoints in use.
#include "terminal/ui/formhextext.h"

#include "foundation/convert.h"
#include "foundation/ui/textnum.h"
#include "link/classcomm.h"
#include "terminal/terminaltext.h"
#include "terminal/ui/terminalcontrols.h"

#include <QPushButton>
#include <QTimer>

namespace {

const QString kConnect = QStringLiteral("C&onnect");
const QString kDisconnect = QStringLiteral("Disc&onnect");

// A field whose content does not convert to a whole number counts as 0.
std::int32_t WholeValue(const TextNum& field)
{
    return Convert::CLng(field.Value()).value_or(0);
}

// Returns a reference to one of the caller's strings, so those must outlive its use; the callers
// here copy it at once. The static empty string gives the all-empty case something lasting to
// refer to.
const std::string& FirstNotEmpty(std::initializer_list<const std::string*> texts)
{
    static const std::string none;
    for (const std::string* text : texts)
        if (!text->empty())
            return *text;
    return none;
}

} // namespace

void formHexText::SetSocketFieldsLocked(bool locked)
{
    textLocalPort->setLocked(locked);
    textRemoteHost->setReadOnly(locked);
    textRemotePort->setLocked(locked);
}

// The members keep these values until the next call. TcpConnect reopens with them, so text typed
// but not yet taken has no effect there.
void formHexText::TakeFields()
{
    remoteHost = textRemoteHost->Text();
    remotePort = WholeValue(*textRemotePort);
    localPort = WholeValue(*textLocalPort);
}

void formHexText::OpenSocket()
{
    // A locked local port marks a connection in use. Without this test, merely leaving the field
    // would reopen the socket under it.
    if (commLink == nullptr || textLocalPort->locked())
        return;
    TakeFields();
    if (IsTcpKind())
        commLink->OpenTcp(remoteHost, remotePort, localPort, true);
    else if (IsUdpKind())
        commLink->OpenUdp(remoteHost, remotePort, localPort);
}

// Shared by the button, Enter in the remote fields and a send without a connection. For TCP it
// connects or drops depending on the button's caption; for UDP it reopens the socket with the
// current fields.
void formHexText::ToggleConnection()
{
    if (commLink == nullptr)
        return;
    // Forgetting both peers makes the next data write a header and, unless the peer is set again
    // below, refresh the addresses.
    lastShownPeer.clear();
    lastRxPeer.clear();
    TakeFields();
    if (IsTcpKind()) {
        // The caption is the state here, so it must only be set from the two constants; any other
        // text would be taken as connected.
        if (buttonTcpUdp->text() == kConnect) {
            commLink->ConnectTcp(remoteHost, remotePort, localPort, true, true);
            if (commLink == nullptr)
                return; // the window closed while the connection was being made
            if (commLink->GetTcpConnected()) {
                textLocalPort->setLocked(true);
                buttonTcpUdp->setText(kDisconnect);
                lastShownPeer = commLink->GetTcpPeerAddr();
            }
            // The connect guard has two forms: on port 23, the Telnet port, a skip count is set;
            // on other ports the delay timer runs and the count is 0. RxTcpData passes both to the
            // guard.
            if (remotePort == 23) {
                rxSkipCount = TerminalText::ConnectGuardCount;
            } else {
                timerTcpDelay->start();
                rxSkipCount = 0;
            }
        } else {
            buttonTcpUdp->setText(kConnect);
            SetSocketFieldsLocked(false);
            // Reopening drops the connection and goes back to listening. If the link is no longer
            // connected, only the caption and the locks need resetting.
            if (commLink->GetTcpConnected())
                commLink->OpenTcp(remoteHost, remotePort, localPort, true);
        }
    } else if (IsUdpKind()) {
        commLink->OpenUdp(remoteHost, remotePort, localPort);
        SetSocketFieldsLocked(false);
    }
    if (commLink != nullptr)
        ShowAddresses();
}

// Rebuilds the caption and the socket fields from the link's state. Connected or opened sockets
// report the endpoints in use, others the working settings. It overwrites the fields, so callers
// take what was typed first.
void formHexText::ShowAddresses()
{
    if (commLink == nullptr || !IsSocketKind())
        return;
    classComm& link = *commLink;
    std::int32_t localShown = 0;
    std::string address;
    std::string host;
    std::int32_t port = 0;
    if (IsTcpKind()) {
        if (link.GetTcpConnected()) {
            localShown = link.GetTcpLocalPort();
            address = link.GetTcpPeerAddr();
            const std::string name = link.GetTcpHostName();
            const std::string peerName = link.GetTcpPeerName();
            host = FirstNotEmpty({&name, &address, &peerName});
            port = link.GetTcpPeerPort();
        } else {
            localShown = link.GetWorkingTcpLocalPort();
            address = link.GetTcpHostAddr();
            const std::string name = link.GetTcpHostName();
            host = FirstNotEmpty({&name, &address});
            port = link.GetWorkingTcpRemotePort();
        }
        // A port of 0 means not known, so the configured remote port is tried next and then the
        // working one.
        if (port == 0)
            port = link.GetTcpRemotePort();
        if (port == 0)
            port = link.GetWorkingTcpRemotePort();
    } else {
        const std::string hostAddr = link.GetUdpHostAddr();
        const std::string localAddress = link.GetUdpLocalAddr();
        const std::string name = link.GetUdpHostName();
        if (link.GetUdpOpened()) {
            // Where typed text goes: the destination, which follows the last sender (the
            // receive side makes every sender the destination), not a peer seen since.
            localShown = link.GetUdpLocalPort();
            const std::string peer = link.GetUdpPeerAddr();
            address = FirstNotEmpty({&hostAddr, &peer, &localAddress});
            host = FirstNotEmpty({&name, &hostAddr, &peer, &localAddress});
            port = link.GetUdpRemotePort();
            if (port == 0)
                port = link.GetUdpPeerPort();
        } else {
            localShown = link.GetWorkingUdpLocalPort();
            address = FirstNotEmpty({&hostAddr, &localAddress});
            host = FirstNotEmpty({&name, &hostAddr});
            // Without a destination address the local address stands in for both values, even if a
            // host name was found just above.
            if (hostAddr.empty()) {
                address = localAddress;
                host = localAddress;
            }
            port = link.GetWorkingUdpRemotePort();
        }
        if (port == 0)
            port = link.GetUdpRemotePort();
        if (port == 0)
            port = link.GetWorkingUdpRemotePort();
    }

    const std::string caption = formTitle + " : " + localAddr + ":" + std::to_string(localShown) + " -> "
                                + address + ":" + std::to_string(port);
    setWindowTitle(TerminalUi::ToWidget(caption));

    // The lock is put back as it was, so refreshing the display never changes whether the operator
    // may edit the port.
    const bool wasLocked = textLocalPort->locked();
    textLocalPort->setLocked(true);
    textLocalPort->SetValue(localShown);
    textLocalPort->setLocked(wasLocked);
    // An empty host falls back to loopback, and the next TakeFields then reads that as the remote
    // host.
    textRemoteHost->SetText(host.empty() ? std::string("127.0.0.1") : host);
    textRemotePort->SetValue(port);
}

void formHexText::TcpConnect(bool tmpConnected)
{
    if (!loaded || commLink == nullptr)
        return;
    if (tmpConnected) {
        buttonTcpUdp->setText(kDisconnect);
    } else {
        // When the connection ends, the port goes back to listening with the values last taken.
        // The window may close during that call, hence the second test of commLink.
        commLink->OpenTcp(remoteHost, remotePort, localPort, true);
        if (commLink == nullptr)
            return;
        buttonTcpUdp->setText(kConnect);
    }
    SetSocketFieldsLocked(tmpConnected);
    ShowAddresses();
}

void formHexText::buttonTcpUdp_Click()
{
    ToggleConnection();
}

void formHexText::textLocalPort_KeyPress(int& keyAscii)
{
    if (keyAscii != 13)
        return;
    // Zeroing the code uses up the Enter key, so the field does not handle it as well.
    keyAscii = 0;
    OpenSocket();
}

void formHexText::textLocalPort_LostFocus()
{
    // Focus can also leave while the window is loading or unloading, when no socket should be
    // opened.
    if (loaded)
        OpenSocket();
}

void formHexText::textRemoteHost_KeyPress(int& keyAscii)
{
    if (keyAscii != 13)
        return;
    keyAscii = 0;
    ToggleConnection();
}

void formHexText::textRemotePort_KeyPress(int& keyAscii)
{
    // The key is passed by reference, so an Enter zeroed there is zeroed for this caller too.
    textRemoteHost_KeyPress(keyAscii);
}

void formHexText::timerTcpDelay_Timer()
{
    // Makes the timer run once per connect; from here on RxTcpData tells the guard that the delay
    // is over.
    timerTcpDelay->stop();
}
