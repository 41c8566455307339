// The link object over TCP: the modem link to the modem's IP port or its Zova port, and a
// free TCP endpoint (client or listening server) for windows; connecting and listening
// through the socket connection dialog, the TCP subscriptions, sending, and the events of
// the TCP control.
#include "link/classcomm.h"

#include "link/classcomm_sockets.h"
#include "link/socketdialog.h"
#include "platform/dialogs.h"

#include <algorithm>
#include <limits>

using CommSockets::kZovaPort;

// ---------------------------------------------------------------------------------------
// Shared socket helpers
// ---------------------------------------------------------------------------------------

namespace CommSockets {

// The result of each step is ignored, because a step may fail on a socket that is only partly
// open; the closing ClearError drops whatever error that left behind. tcpListening and
// tcpConnected are not touched here, so a caller has to reset them itself. A null control is
// accepted and nothing happens.
void CloseSequence(Platform::SocketControl* control)
{
    if (control == nullptr)
        return;
    control->Shutdown();
    control->Close();
    control->Disconnect();
    control->ClearError();
}

// False means the control's port was not changed: there is no control, the port is negative or has
// no 16-bit form in ToControlPort, or the control refused it. The negative check comes first, so a
// negative number is not handed to the conversion.
bool WriteRemotePort(Platform::SocketControl* control, std::int32_t port)
{
    const auto held = port >= 0 ? Platform::ToControlPort(port) : std::nullopt;
    return control != nullptr && held && control->SetRemotePort(*held);
}

bool WriteLocalPort(Platform::SocketControl* control, std::int32_t port)
{
    const auto held = port >= 0 ? Platform::ToControlPort(port) : std::nullopt;
    return control != nullptr && held && control->SetLocalPort(*held);
}

// A port the control cannot report reads as 0, so a caller cannot tell "unknown" from a port that
// is really 0.
std::int32_t ReadPort(const std::optional<std::int16_t>& port)
{
    return port ? Platform::FromControlPort(*port) : 0;
}

// The length is clamped at both ends: from a buffer of 10 bytes, a tmpLen of 4 gives 4 characters,
// 25 gives 10, and 0 or -1 gives an empty string.
std::string BufferText(const std::vector<std::uint8_t>& tmpBuf, std::int32_t tmpLen)
{
    const std::size_t count =
        tmpLen <= 0 ? 0 : std::min(tmpBuf.size(), static_cast<std::size_t>(tmpLen));
    return std::string(tmpBuf.begin(), tmpBuf.begin() + static_cast<std::ptrdiff_t>(count));
}

// The result is a view into the caller's text, so it holds only while that text lives unchanged. A
// tmpLen beyond the end is cut by substr; zero or less gives an empty view.
std::string_view FirstChars(std::string_view text, std::int32_t tmpLen)
{
    return text.substr(0, tmpLen <= 0 ? 0 : static_cast<std::size_t>(tmpLen));
}

void ShowUnableToConnect(const std::string& reason)
{
    std::string text = "Unable to Connect to the Remote Host!";
    if (!reason.empty())
        text += "\r\n" + reason;
    Platform::MsgBox(text, Platform::MsgButtons::OK, Platform::MsgIcon::None, "Socket Error");
}

void ShowCouldNotListen(const std::string& reason)
{
    Platform::MsgBox("Could Not Open Socket for Listening!\r\n" + reason, Platform::MsgButtons::OK,
                     Platform::MsgIcon::Exclamation, "Socket Error");
}

void ShowCouldNotClose(const std::string& reason)
{
    Platform::MsgBox("Could Not Close Socket!\r\n" + reason, Platform::MsgButtons::OK,
                     Platform::MsgIcon::Exclamation, "Socket Error");
}

void ShowErrorEvent(std::int16_t number, const std::string& text)
{
    Platform::MsgBox(std::to_string(number) + " - " + text, Platform::MsgButtons::OK,
                     Platform::MsgIcon::Exclamation, Platform::ApplicationTitle());
}

} // namespace CommSockets

// ---------------------------------------------------------------------------------------
// Binding and the working values
// ---------------------------------------------------------------------------------------

void classComm::InitTcpCtrl(std::unique_ptr<Platform::SocketControl> newTcpCtrl)
{
    // The link owns the control from here on. A null control is allowed: the defaults below are
    // still set, and the methods that use the control check for it.
    tcpCtrl = std::move(newTcpCtrl);
    tcpListening = false;
    tcpConnected = false;
    if (tcpCtrl) {
        Platform::SocketControl::Events events;
        // The handlers capture this, so the control must not raise an event once the link is gone.
        events.onAccept = [this](std::int16_t handle) { tcpCtrl_Accept(handle); };
        events.onConnect = [this] { tcpCtrl_Connect(); };
        events.onDisconnect = [this] { tcpCtrl_Disconnect(); };
        events.onError = [this](std::int16_t number, const std::string& text) {
            tcpCtrl_Error(number, text);
        };
        events.onRead = [this] { tcpCtrl_Read(); };
        events.onWrite = [this] { tcpCtrl_Write(); };
        tcpCtrl->SetEvents(std::move(events));
        tcpCtrl->SetAddressFamily(Platform::sckAddressFamilyInternet);
        tcpCtrl->SetProtocol(Platform::sckProtocolDefault);
        tcpCtrl->SetSocketType(Platform::sckTypeStream);
        tcpCtrl->ClearError();
    }
    // Only the configured endpoint gets its defaults here. The working values, which connecting
    // uses, follow when ResetTcpWorkingHostAndPorts runs.
    tcpRemoteHost = "127.0.0.1";
    tcpRemotePort = 23;
    tcpLocalPort = 23;
}

// The working host is recorded first, so it changes even when there is no control or the control
// refuses the name. A name the control already holds is not written again and counts as success.
// The hold is not asked here; SetTcpHostName does that.
bool classComm::ApplyTcpHostName(const std::string& tmpHost)
{
    workingTcpRemoteHost = tmpHost;
    if (!tcpCtrl)
        return false;
    if (tcpCtrl->HostName() == tmpHost)
        return true;
    return tcpCtrl->SetHostName(tmpHost);
}

bool classComm::ApplyTcpRemotePort(std::int32_t tmpPort)
{
    workingTcpRemotePort = tmpPort;
    return CommSockets::WriteRemotePort(tcpCtrl.get(), tmpPort);
}

bool classComm::ApplyTcpLocalPort(std::int32_t tmpPort)
{
    workingTcpLocalPort = tmpPort;
    return CommSockets::WriteLocalPort(tcpCtrl.get(), tmpPort);
}

// RouteMayChange asks the hold only when the value differs from the working one. An unchanged
// value therefore passes even while another window holds the link, and is still applied, which
// brings the control back in line with the working value.
void classComm::SetTcpHostName(const std::string& tmpHost)
{
    if (RouteMayChange(tmpHost != workingTcpRemoteHost))
        ApplyTcpHostName(tmpHost);
}

// Address and name share workingTcpRemoteHost, so the one set last is what a later connection
// uses. SetupTcpConnection hands that value to the control as a host name, even if it was set here
// as an address.
void classComm::SetTcpHostAddr(const std::string& tmpHost)
{
    if (!RouteMayChange(tmpHost != workingTcpRemoteHost))
        return;
    workingTcpRemoteHost = tmpHost;
    if (tcpCtrl && tcpCtrl->HostAddress() != tmpHost)
        tcpCtrl->SetHostAddress(tmpHost);
}

void classComm::SetTcpRemotePort(std::int32_t tmpPort)
{
    if (RouteMayChange(tmpPort != workingTcpRemotePort))
        ApplyTcpRemotePort(tmpPort);
}

void classComm::SetTcpLocalPort(std::int32_t tmpPort)
{
    if (RouteMayChange(tmpPort != workingTcpLocalPort))
        ApplyTcpLocalPort(tmpPort);
}

// Going through the setters means the hold is asked separately for each value that differs from
// the working one.
void classComm::ResetTcpWorkingHostAndPorts()
{
    SetTcpHostName(tcpRemoteHost);
    SetTcpRemotePort(workingTcpUseZovaPort ? kZovaPort : tcpRemotePort);
    SetTcpLocalPort(tcpLocalPort);
}

// In each step the call stands before "&& ok", so a failed step does not keep the later ones from
// running. The port that does not matter is written to the control as 0 directly, not through the
// Apply methods, so the working port keeps its number and SameTcpEndpoint can still compare
// against it.
bool classComm::SetupTcpConnection(bool makingConnection)
{
    bool ok = ApplyTcpHostName(workingTcpRemoteHost);
    if (makingConnection) {
        ok = ApplyTcpRemotePort(workingTcpRemotePort) && ok;
        ok = tcpCtrl && tcpCtrl->SetLocalPort(0) && ok; // any local port
    } else {
        ok = tcpCtrl && tcpCtrl->SetRemotePort(0) && ok;
        ok = ApplyTcpLocalPort(workingTcpLocalPort) && ok;
    }
    return ok;
}

// While the Zova port is in use the remotePort argument is ignored: a request naming port 23 still
// matches as long as the working port is kZovaPort. Host and local port must match in both cases.
bool classComm::SameTcpEndpoint(const std::string& host, std::int32_t remotePort,
                                std::int32_t localPort) const
{
    if (workingTcpUseZovaPort)
        return host == workingTcpRemoteHost && workingTcpRemotePort == kZovaPort &&
               workingTcpLocalPort == localPort;
    return host == workingTcpRemoteHost && remotePort == workingTcpRemotePort &&
           localPort == workingTcpLocalPort;
}

// ---------------------------------------------------------------------------------------
// Connecting, listening, disconnecting
// ---------------------------------------------------------------------------------------

bool classComm::MakeTcpConnection(bool tmpBlocking)
{
    bool issued = SetupTcpConnection(true);
    if (tcpCtrl) {
        // Blocking mode covers the Connect call alone. It is switched off again right after, so
        // later reads and writes on the control do not block.
        tcpCtrl->SetBlocking(tmpBlocking);
        issued = tcpCtrl->Connect() && issued;
        if (tmpBlocking)
            tcpCtrl->SetBlocking(false);
    } else {
        issued = false;
    }
    // These flags record that a connection was attempted, not that it succeeded. The return value
    // tells whether the request was issued, and GetTcpConnected, which also asks the control,
    // whether the line is up.
    tcpListening = false;
    tcpConnected = true;
    tcpWasConnected = true;
    return issued;
}

// A live connection to the same endpoint is kept and reused; a listening socket or a different
// endpoint is closed first. If tcpConnected is set but the control reports no connection, no
// dialog runs: the call closes up, clears the flag and returns false, and the next call connects
// anew.
bool classComm::ConnectTcp(const std::string& tmpRemoteHost, std::int32_t tmpRemotePort,
                           std::int32_t tmpLocalPort, bool tmpBlocking, bool showErrors)
{
    bool needClose = tcpListening;
    if (!SameTcpEndpoint(tmpRemoteHost, tmpRemotePort, tmpLocalPort)) {
        tcpConnected = false;
        tcpWasConnected = false;
        needClose = true;
    }
    if (needClose) {
        CommSockets::CloseSequence(tcpCtrl.get());
        tcpListening = false;
        tcpConnected = false;
    }
    bool failed = false;
    if (!tcpConnected) {
        // Each Apply call stands on the left of "||", so all three run and record their working
        // values even after one has failed.
        failed = !ApplyTcpHostName(tmpRemoteHost);
        failed = !ApplyTcpRemotePort(tmpRemotePort) || failed;
        failed = !ApplyTcpLocalPort(tmpLocalPort) || failed;
        SocketDialogRequest request;
        request.SocketType = SocketTypeTcp;
        request.Blocking = tmpBlocking;
        request.ComIntfcId = instanceId;
        request.MakeConnection = true;
        // The text is built from the working values, so it must come after the Apply calls above;
        // before them it would name the previous endpoint.
        request.labelText = SocketDialog::ConnectingText(workingTcpRemoteHost, workingTcpRemotePort);
        SocketDialog::Show(request);
    }
    // A value the control refused fails the call even if the control is connected, since that
    // connection may lead to another endpoint than the one asked for.
    if (!failed && GetTcpConnected())
        return tcpConnected;
    CommSockets::CloseSequence(tcpCtrl.get());
    if (showErrors)
        CommSockets::ShowUnableToConnect();
    tcpConnected = false;
    return false;
}

// The counterpart of ConnectTcp: here a socket already listening on the same endpoint is kept, and
// an existing connection is closed, even one to the same endpoint.
bool classComm::OpenTcp(const std::string& tmpRemoteHost, std::int32_t tmpRemotePort,
                        std::int32_t tmpLocalPort, bool /*showErrors*/)
{
    bool needClose = tcpConnected;
    if (!SameTcpEndpoint(tmpRemoteHost, tmpRemotePort, tmpLocalPort)) {
        tcpListening = false;
        needClose = true;
    }
    if (needClose) {
        CommSockets::CloseSequence(tcpCtrl.get());
        tcpListening = false;
        tcpConnected = false;
    }
    if (tcpListening)
        return true;

    bool failed = !ApplyTcpHostName(tmpRemoteHost);
    failed = !ApplyTcpRemotePort(tmpRemotePort) || failed;
    failed = !ApplyTcpLocalPort(tmpLocalPort) || failed;
    SocketDialogRequest request;
    request.SocketType = SocketTypeTcp;
    request.Blocking = false;
    request.ComIntfcId = instanceId;
    request.MakeConnection = false;
    request.labelText = SocketDialog::ConnectingText(workingTcpRemoteHost, workingTcpRemotePort);
    SocketDialog::Show(request);

    // Starting from an error code sends a link without a control down the failure path below, with
    // a reason to show.
    std::int16_t listenResult = Platform::sckErrInvalidArgument;
    std::string reason = "No socket control is bound to this link";
    if (tcpCtrl) {
        listenResult = tcpCtrl->Listen();
        // The reason is read straight after Listen, because CloseSequence on the failure path ends
        // with ClearError and would wipe it.
        reason = tcpCtrl->LastErrorText();
    }
    tcpListening = true;
    if (!failed && listenResult == 0)
        return true;

    CommSockets::CloseSequence(tcpCtrl.get());
    // A local port that cannot be listened on (in use, or below 1024 for an unprivileged
    // program) is named with the system's reason; shown whatever showErrors says.
    if (listenResult != 0)
        CommSockets::ShowCouldNotListen(reason);
    else
        CommSockets::ShowUnableToConnect();
    tcpListening = false;
    return false;
}

// Connection and listening socket are handled separately, and with neither flag set the call does
// nothing, so it can be repeated. tcpConnected is cleared even when the control fails to
// disconnect; the user is then told why.
void classComm::DisconnectTcp()
{
    if (tcpConnected) {
        const bool ok = tcpCtrl && tcpCtrl->Disconnect();
        tcpConnected = false;
        if (!ok) {
            // The text has to be copied before ClearError, which would leave nothing to show.
            const std::string reason =
                tcpCtrl ? tcpCtrl->LastErrorText() : std::string("No socket control is bound");
            if (tcpCtrl)
                tcpCtrl->ClearError();
            CommSockets::ShowCouldNotClose(reason);
        }
    }
    // A listening socket does not outlive the connection it was waiting for.
    if (tcpListening) {
        CommSockets::CloseSequence(tcpCtrl.get());
        tcpListening = false;
    }
}

// The flag alone is not enough: MakeTcpConnection sets it even when the attempt fails. The control
// alone is not enough either, because the link may already have given the connection up.
bool classComm::GetTcpConnected() const
{
    return tcpConnected && tcpCtrl && tcpCtrl->IsConnected();
}

// ---------------------------------------------------------------------------------------
// Getters
// ---------------------------------------------------------------------------------------

std::string classComm::GetTcpLocalName()
{
    return tcpCtrl ? tcpCtrl->LocalName().value_or("") : std::string();
}

std::string classComm::GetTcpLocalAddr()
{
    return tcpCtrl ? tcpCtrl->LocalAddress().value_or("") : std::string();
}

std::int32_t classComm::GetTcpLocalPort()
{
    return tcpCtrl ? CommSockets::ReadPort(tcpCtrl->LocalPort()) : 0;
}

std::string classComm::GetTcpPeerName()
{
    return tcpCtrl ? tcpCtrl->PeerName().value_or("") : std::string();
}

std::string classComm::GetTcpPeerAddr()
{
    return tcpCtrl ? tcpCtrl->PeerAddress().value_or("") : std::string();
}

std::int32_t classComm::GetTcpPeerPort()
{
    return tcpCtrl ? CommSockets::ReadPort(tcpCtrl->PeerPort()) : 0;
}

// This reads what the control holds, not workingTcpRemoteHost. The two differ when there is no
// control or it refused the name.
std::string classComm::GetTcpHostName()
{
    return tcpCtrl ? tcpCtrl->HostName().value_or("") : std::string();
}

std::string classComm::GetTcpHostAddr()
{
    return tcpCtrl ? tcpCtrl->HostAddress().value_or("") : std::string();
}

std::int32_t classComm::GetTcpRemotePort()
{
    return tcpCtrl ? CommSockets::ReadPort(tcpCtrl->RemotePort()) : 0;
}

// ---------------------------------------------------------------------------------------
// Temporary routings
// ---------------------------------------------------------------------------------------

void classComm::OverrideTcpUseIpPort(const std::string& newRemoteHost, std::int32_t newRemotePort,
                                     std::int32_t newLocalPort, bool newTcpUseIpPort,
                                     std::int32_t tmpOverridingPort)
{
    OverrideTcpRouting(workingTcpUseIpPort, newRemoteHost, newRemotePort, newLocalPort,
                       newTcpUseIpPort);
    ipOverridingPort = tmpOverridingPort;
}

void classComm::OverrideTcpUseZovaPort(const std::string& newRemoteHost,
                                       std::int32_t newRemotePort, std::int32_t newLocalPort,
                                       bool newTcpUseZovaPort, std::int32_t tmpOverridingPort)
{
    OverrideTcpRouting(workingTcpUseZovaPort, newRemoteHost, newRemotePort, newLocalPort,
                       newTcpUseZovaPort);
    zovaOverridingPort = tmpOverridingPort;
}

// workingFlag refers to the link's own workingTcpUseIpPort or workingTcpUseZovaPort, so assigning
// it switches the route. The hold is asked once, before anything changes; a refusal leaves the
// current route as it was.
void classComm::OverrideTcpRouting(bool& workingFlag, const std::string& newRemoteHost,
                                   std::int32_t newRemotePort, std::int32_t newLocalPort,
                                   bool newFlag)
{
    // Read before the route changes, so that it describes the old route.
    const bool wasOpen = GetCommPortOpen();
    if (!newFlag && !workingFlag)
        return;
    // An identical route is left alone only while it is open; if it is closed, the code goes on
    // and opens it.
    if (newFlag == workingFlag && newRemoteHost == workingTcpRemoteHost &&
        newRemotePort == workingTcpRemotePort && newLocalPort == workingTcpLocalPort && wasOpen)
        return;
    if (!SettingsMayChange())
        return;
    SetTcpHostName(newRemoteHost);
    SetTcpRemotePort(newRemotePort);
    SetTcpLocalPort(newLocalPort);
    // The old route must be closed before the flag changes, so that CloseCommPort still runs under
    // the old flag. Opening comes last, under the new one, and happens even if the port was closed
    // before.
    if (wasOpen)
        CloseCommPort();
    workingFlag = newFlag;
    OpenCommPort(false);
}

void classComm::RestoreTcpUseIpPort()
{
    RestoreTcpRouting(workingTcpUseIpPort, tcpUseIpPort, tcpRemotePort);
    ipOverridingPort = 0;
}

void classComm::RestoreTcpUseZovaPort()
{
    RestoreTcpRouting(workingTcpUseZovaPort, tcpUseZovaPort, kZovaPort);
    zovaOverridingPort = 0;
}

// expectedRemotePort is the working port the configured route would have; if host, ports and flag
// already match, an open port is not disturbed. Unlike an override, restoring reopens the port
// only if it was open beforehand.
void classComm::RestoreTcpRouting(bool& workingFlag, bool configuredFlag,
                                  std::int32_t expectedRemotePort)
{
    const bool wasOpen = GetCommPortOpen();
    if (!configuredFlag && !workingFlag)
        return;
    if (workingTcpRemoteHost == tcpRemoteHost && workingFlag == configuredFlag &&
        workingTcpRemotePort == expectedRemotePort && workingTcpLocalPort == tcpLocalPort)
        return;
    if (!SettingsMayChange())
        return;
    ResetTcpWorkingHostAndPorts();
    if (wasOpen)
        CloseCommPort();
    workingFlag = configuredFlag;
    if (wasOpen)
        OpenCommPort(true);
}

// ---------------------------------------------------------------------------------------
// Subscriptions
// ---------------------------------------------------------------------------------------

bool classComm::RegisterForTcpData(CommSubscriber* Frm, bool tmpClosePort1st,
                                   bool tmpMakeConnection)
{
    if (tmpClosePort1st)
        DisconnectTcp();
    // Despite the parameter's name this starts listening rather than dialling out. It is skipped
    // while connected, because OpenTcp would close the existing connection.
    if (tmpMakeConnection && !tcpConnected)
        OpenTcp(tcpRemoteHost, tcpRemotePort, tcpLocalPort, true);
    // The window joins after the socket is opened, so events raised during the opening are not
    // delivered to it. The result says only that the list has a subscriber, not that the socket
    // listens.
    tcpDataForms.Add(Frm);
    return !tcpDataForms.Empty();
}

bool classComm::RegisterForTcpConnect(CommSubscriber* Frm, bool tmpClosePort1st,
                                      bool tmpMakeConnection)
{
    if (tmpClosePort1st)
        DisconnectTcp();
    if (tmpMakeConnection && !tcpConnected)
        OpenTcp(tcpRemoteHost, tcpRemotePort, tcpLocalPort, true);
    tcpConnectForms.Add(Frm);
    return !tcpConnectForms.Empty();
}

bool classComm::DeRegisterForTcpData(CommSubscriber* Frm, bool disconnectTcpIfZeroRegistered)
{
    const bool found = tcpDataForms.Remove(Frm);
    if (found)
        NoteLeaving(Frm);
    // Both lists must be empty, since data and connect subscribers share one socket. The check
    // runs even if Frm was not in the list.
    if (tcpDataForms.Empty() && tcpConnectForms.Empty() && disconnectTcpIfZeroRegistered)
        DisconnectTcp();
    return found;
}

bool classComm::DeRegisterForTcpConnect(CommSubscriber* Frm, bool disconnectTcpIfZeroRegistered)
{
    const bool found = tcpConnectForms.Remove(Frm);
    if (found)
        NoteLeaving(Frm);
    if (tcpDataForms.Empty() && tcpConnectForms.Empty() && disconnectTcpIfZeroRegistered)
        DisconnectTcp();
    return found;
}

// For a last window that is in both lists, the first call leaves the socket open because the
// connect list still holds it, and the second one closes it.
void classComm::DeRegisterForAllTcp(CommSubscriber* Frm, bool disconnectTcpIfZeroRegistered)
{
    DeRegisterForTcpData(Frm, disconnectTcpIfZeroRegistered);
    DeRegisterForTcpConnect(Frm, disconnectTcpIfZeroRegistered);
}

// ---------------------------------------------------------------------------------------
// Sending
// ---------------------------------------------------------------------------------------

bool classComm::SendBufTcp(const General::ByteBuffer& tmpBuf, std::int32_t tmpLen)
{
    // A local copy is needed because SendStrTcp may replace the text it is given. An empty buffer
    // or a tmpLen of zero or less becomes an empty text, which goes out as one CR.
    std::string text = CommSockets::BufferText(tmpBuf, tmpLen);
    return SendStrTcp(text, tmpLen);
}

bool classComm::SendStrTcp(std::string& tmpStr, std::int32_t tmpLen)
{
    // The hold where bytes leave (SenderMaySend): nothing of a refused window goes.
    if (!SenderMaySend())
        return false;
    // A connection is made on demand only when the link itself runs over TCP or a window has
    // subscribed; otherwise an unconnected socket just makes the send fail.
    const bool wanted =
        LinkKind() == CommLinkKind::Tcp || !tcpDataForms.Empty() || !tcpConnectForms.Empty();
    if (wanted && !GetTcpConnected()) {
        ConnectTcp(workingTcpRemoteHost, workingTcpRemotePort, workingTcpLocalPort, true, false);
        if (!GetTcpConnected())
            return false;
    }
    std::string_view data = CommSockets::FirstChars(tmpStr, tmpLen);
    // The caller's string itself is replaced, which lets WriteSocketRoute count the CR. The test
    // looks at the whole text, so a non-empty text with a tmpLen of 0 does not turn into a CR.
    if (tmpStr.empty()) {
        // An empty text goes out as a single CR.
        tmpStr = "\r";
        // The view must be taken again, because it still describes the empty text.
        data = tmpStr;
    }
    if (!GetTcpConnected())
        return false;
    // The whole text is queued, however long.
    const auto written = tcpCtrl->Write(data);
    // A partial write counts as a failure, and its bytes are not added to the transmit count.
    if (!written || *written != data.size()) {
        tcpCtrl->ClearError();
        return false;
    }
    AddTxBytes(static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), UINT32_MAX)));
    return true;
}

// ---------------------------------------------------------------------------------------
// Events of the TCP control
// ---------------------------------------------------------------------------------------

void classComm::tcpCtrl_Accept(std::int16_t requestID) noexcept
{
    // A refused handle only has its error cleared. The connection flags stay as they are;
    // tcpCtrl_Connect sets them.
    if (tcpCtrl && !tcpCtrl->SetAccept(requestID))
        tcpCtrl->ClearError();
}

void classComm::tcpCtrl_Connect() noexcept
{
    // The flags are set before the windows are told, so a window that asks for the state from its
    // TcpConnect already sees the new one.
    tcpListening = false;
    tcpConnected = true;
    tcpWasConnected = true;
    Deliver(tcpConnectForms, [](CommSubscriber& window) { window.TcpConnect(true); });
}

void classComm::tcpCtrl_Disconnect() noexcept
{
    if (tcpCtrl)
        tcpCtrl->Disconnect();
    // When Deliver returns false, no member of the link is touched afterwards. tcpCtrl_Error keeps
    // the same rule.
    if (Deliver(tcpConnectForms, [](CommSubscriber& window) { window.TcpConnect(false); }))
        tcpConnected = false;
}

void classComm::tcpCtrl_Error(std::int16_t number, const std::string& description) noexcept
{
    try {
        CommSockets::ShowErrorEvent(number, description);
        if (!Deliver(tcpDataForms, [number, description](CommSubscriber& window) {
                // Each window gets fresh copies, so a change one makes to them does not reach the
                // next.
                std::int16_t errCode = number;
                std::string errStr = description;
                window.TcpLastError(errCode, errStr);
            }))
            return;
        tcpConnected = false;
        if (!tcpCtrl)
            return;
        // After an error the link falls back to listening on the control as it is set up. The old
        // error is cleared first, so that LastErrorText below can only speak of the Listen call.
        tcpCtrl->ClearError();
        const std::int16_t result = tcpCtrl->Listen();
        tcpListening = true;
        if (result != 0) {
            tcpListening = false;
            const std::string reason = tcpCtrl->LastErrorText();
            tcpCtrl->ClearError();
            CommSockets::ShowCouldNotListen(reason);
        }
    } catch (...) {
    }
}

void classComm::tcpCtrl_Read() noexcept
{
    try {
        std::string rxStr;
        if (tcpCtrl) {
            // A failed read becomes an empty text and still goes through the steps below, so
            // subscribers must cope with empty data.
            rxStr = tcpCtrl->Read(CommSockets::kReadMax).value_or("");
            tcpCtrl->ClearError();
        }
        AddRxBytes(static_cast<std::uint32_t>(rxStr.size()));
        // The link's own receive processing has to come before the text is moved into the shared
        // copy below, which leaves rxStr without its contents.
        if (LinkKind() == CommLinkKind::Tcp)
            ProcessRx(rxStr);
        const std::string peerAddr = GetTcpPeerAddr();
        // The port is passed on in the control's signed 16-bit form, without the conversion
        // GetTcpPeerPort applies.
        const std::int16_t peerPort =
            tcpCtrl ? tcpCtrl->PeerPort().value_or(0) : std::int16_t{0};
        auto data = std::make_shared<std::string>(std::move(rxStr));
        Deliver(tcpDataForms, [data, peerAddr, peerPort](CommSubscriber& window) {
            window.RxTcpData(*data, peerAddr, peerPort);
        });
    } catch (...) {
    }
}

void classComm::tcpCtrl_Write() noexcept
{
    try {
        if (LinkKind() == CommLinkKind::Tcp && tcpTxCompletePending) {
            // The flag is cleared before the completion is processed, so a send made from there
            // can set it again for its own completion. It is a flag and not a count: several
            // writes before one event yield a single completion.
            tcpTxCompletePending = false;
            ProcessTxComplete();
        }
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------
// The link routed over a socket (opening, closing and writing for Parts of the link that
// decide by link kind)
// ---------------------------------------------------------------------------------------

void classComm::PrepareZovaEndpoint()
{
    if (!workingTcpUseZovaPort)
        return;
    if (workingTcpRemoteHost == tcpRemoteHost && workingTcpRemotePort == kZovaPort &&
        tcpLocalPort == workingTcpLocalPort)
        return;
    // The local port is compared, not copied.
    workingTcpRemoteHost = tcpRemoteHost;
    workingTcpRemotePort = kZovaPort;
    // Closing and clearing the flags is what makes the next ConnectTcp dial. The working values
    // already name the new endpoint, so SameTcpEndpoint would match and the old connection would
    // be taken for the wanted one.
    CommSockets::CloseSequence(tcpCtrl.get());
    tcpListening = false;
    tcpConnected = false;
}

bool classComm::OpenSocketRoute()
{
    // The result is True whatever the outcome; comPortOpen carries the outcome.
    switch (LinkKind()) {
    case CommLinkKind::Tcp:
        // Errors are not shown here; a failed connection shows only in comPortOpen.
        ConnectTcp(workingTcpRemoteHost, workingTcpRemotePort, workingTcpLocalPort, true, false);
        comPortOpen = GetTcpConnected();
        break;
    case CommLinkKind::Udp:
        OpenUdp(workingUdpRemoteHost, workingUdpRemotePort, workingUdpLocalPort);
        comPortOpen = GetUdpOpened();
        break;
    case CommLinkKind::Serial:
        break;
    }
    return true;
}

void classComm::CloseSocketRoute()
{
    switch (LinkKind()) {
    case CommLinkKind::Tcp:
        DisconnectTcp();
        // A completion still owed is dropped with the connection, so a write event arriving later
        // does not report it.
        tcpTxCompletePending = false;
        comPortOpen = GetTcpConnected();
        break;
    case CommLinkKind::Udp:
        CloseUdp();
        comPortOpen = GetUdpOpened();
        break;
    case CommLinkKind::Serial:
        break;
    }
}

std::int32_t classComm::WriteSocketRoute(std::string& text)
{
    // The length is capped at the largest 32-bit count, so a longer text is sent only up to that
    // many characters.
    const auto length = static_cast<std::int32_t>(
        std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max()));
    if (LinkKind() == CommLinkKind::Tcp) {
        if (!SendStrTcp(text, length))
            return 0; // nothing went out: nothing is owed
        // A completion is owed only if a window is waiting for one; tcpCtrl_Write delivers it.
        if (!lists[txCompleteForms].Empty())
            tcpTxCompletePending = true;
        // The size is taken again after the send, because an empty text has become a CR by then:
        // the result is 1 where length was 0.
        return static_cast<std::int32_t>(
            std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max()));
    }
    if (LinkKind() == CommLinkKind::Udp)
        SendStrUdp(text, length);
    // A UDP send returns 0 even when the data went out, so the result says nothing about success
    // on that route.
    return 0;
}
