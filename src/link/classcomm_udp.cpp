// The link object over UDP: the datagram routing of the link's transmissions and a free
// datagram endpoint for windows (the UDP terminals, the online diagnostics feed); opening
// through the socket connection dialog, the UDP subscription, sending, and the events of the
// UDP control.
#include "link/classcomm.h"

#include "link/classcomm_sockets.h"
#include "link/socketdialog.h"

#include <QHostAddress>
#include <QString>

// Takes ownership of the control; any control held before is destroyed by the move. Passing null
// is allowed and leaves the link without UDP: the defaults are still set, but opening and sending
// then return false.
void classComm::InitUdpCtrl(std::unique_ptr<Platform::SocketControl> newUdpCtrl)
{
    udpCtrl = std::move(newUdpCtrl);
    udpOpened = false;
    if (udpCtrl) {
        Platform::SocketControl::Events events;
        // The handlers capture this object by plain pointer, so the control must not raise events
        // after the link is gone.
        events.onAccept = [this](std::int16_t handle) { udpCtrl_Accept(handle); };
        events.onDisconnect = [this] { udpCtrl_Disconnect(); };
        events.onError = [this](std::int16_t number, const std::string& text) {
            udpCtrl_Error(number, text);
        };
        events.onRead = [this] { udpCtrl_Read(); };
        udpCtrl->SetEvents(std::move(events));
        udpCtrl->SetAddressFamily(Platform::sckAddressFamilyInternet);
        udpCtrl->SetProtocol(Platform::sckProtocolDefault);
        udpCtrl->SetSocketType(Platform::sckTypeDatagram);
        udpCtrl->ClearError();
    }
    // These are the configured values, which the working values return to in
    // ResetUdpWorkingHostAndPorts. They are set whether or not a control was passed.
    udpRemoteHost = "127.0.0.1";
    udpRemotePort = 23;
    udpLocalPort = 23;
}

// ---------------------------------------------------------------------------------------
// The working values
// ---------------------------------------------------------------------------------------

bool classComm::ApplyUdpHostName(const std::string& tmpHost)
{
    // The working value is stored before the control is checked, so it holds the requested host
    // even when this returns false. SendStrUdp and SetupUdpConnection later write it to the
    // control again.
    workingUdpRemoteHost = tmpHost;
    if (!udpCtrl)
        return false;
    // A host the control already holds counts as success without a second write.
    if (udpCtrl->HostName() == tmpHost)
        return true;
    return udpCtrl->SetHostName(tmpHost);
}

bool classComm::ApplyUdpRemotePort(std::int32_t tmpPort)
{
    // Like the host, the port is remembered first, so a failed write leaves the working value
    // ahead of the control.
    workingUdpRemotePort = tmpPort;
    return CommSockets::WriteRemotePort(udpCtrl.get(), tmpPort);
}

bool classComm::ApplyUdpLocalPort(std::int32_t tmpPort)
{
    workingUdpLocalPort = tmpPort;
    return CommSockets::WriteLocalPort(udpCtrl.get(), tmpPort);
}

void classComm::SetUdpHostName(const std::string& tmpHost)
{
    // The setters differ from the Apply methods in asking RouteMayChange first, telling it whether
    // the value differs from the working one. On a refusal neither the working value nor the
    // control is touched.
    if (RouteMayChange(tmpHost != workingUdpRemoteHost))
        ApplyUdpHostName(tmpHost);
}

void classComm::SetUdpHostAddr(const std::string& tmpHost)
{
    if (!RouteMayChange(tmpHost != workingUdpRemoteHost))
        return;
    // Name and address share one working host, so the value set here is also what SendStrUdp
    // passes to SetHostName before its next datagram.
    workingUdpRemoteHost = tmpHost;
    if (udpCtrl && udpCtrl->HostAddress() != tmpHost)
        udpCtrl->SetHostAddress(tmpHost);
}

void classComm::SetUdpRemotePort(std::int32_t tmpPort)
{
    if (RouteMayChange(tmpPort != workingUdpRemotePort))
        ApplyUdpRemotePort(tmpPort);
}

void classComm::SetUdpLocalPort(std::int32_t tmpPort)
{
    if (RouteMayChange(tmpPort != workingUdpLocalPort))
        ApplyUdpLocalPort(tmpPort);
}

void classComm::ResetUdpWorkingHostAndPorts()
{
    // Goes through the guarded setters, so each of the three values can be refused on its own by
    // RouteMayChange.
    SetUdpHostName(udpRemoteHost);
    SetUdpRemotePort(udpRemotePort);
    SetUdpLocalPort(udpLocalPort);
}

bool classComm::SetupUdpConnection()
{
    // Writes the working values to the control without asking RouteMayChange. The call stands to
    // the left of "&& ok" so that it runs even after an earlier failure: if the host fails, both
    // ports are still written and the result is false.
    bool ok = ApplyUdpHostName(workingUdpRemoteHost);
    ok = ApplyUdpRemotePort(workingUdpRemotePort) && ok;
    ok = ApplyUdpLocalPort(workingUdpLocalPort) && ok;
    return ok;
}

// ---------------------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------------------

bool classComm::OpenUdp(const std::string& tmpRemoteHost, std::int32_t tmpRemotePort,
                        std::int32_t tmpLocalPort)
{
    // Any earlier socket is closed and the flag dropped first, so a failed open cannot leave
    // udpOpened true from the previous one.
    CommSockets::CloseSequence(udpCtrl.get());
    udpOpened = false;
    // The arguments become the working values through the Apply methods, without RouteMayChange.
    // As each call stands before "|| failed", all three are made even when the first one fails.
    bool failed = !ApplyUdpLocalPort(tmpLocalPort);
    failed = !ApplyUdpHostName(tmpRemoteHost) || failed;
    failed = !ApplyUdpRemotePort(tmpRemotePort) || failed;

    SocketDialogRequest request;
    request.SocketType = SocketTypeUdp;
    request.Blocking = false;
    request.ComIntfcId = instanceId;
    request.MakeConnection = false;
    // The text is built from the working values, so it must come after the Apply calls above to
    // show the new route.
    request.labelText = SocketDialog::ConnectingText(workingUdpRemoteHost, workingUdpRemotePort);
    SocketDialog::Show(request);

    // These starting values stand when there is no control, so that case takes the failure path
    // below with a reason to show.
    std::int16_t openResult = Platform::sckErrInvalidArgument;
    std::string reason = "No socket control is bound to this link";
    if (udpCtrl) {
        openResult = udpCtrl->Open();
        // The reason is copied here because CloseSequence runs on the control before the message
        // is shown.
        reason = udpCtrl->LastErrorText();
    }
    // Both conditions must hold: a socket that opens with 0 after a host or port was refused is
    // closed again, and the message then carries no reason. Success also ends any earlier run of
    // failed sends, so the next failure is reported anew.
    if (!failed && openResult == 0) {
        udpOpened = true;
        udpSendFailing = false;
        udpSendFailureReported = false;
        return true;
    }
    CommSockets::CloseSequence(udpCtrl.get());
    // A local port that cannot be opened (in use, or below 1024 for an unprivileged program)
    // is named with the system's reason.
    CommSockets::ShowUnableToConnect(openResult != 0 ? reason : std::string());
    udpOpened = false;
    return false;
}

void classComm::CloseUdp()
{
    CommSockets::CloseSequence(udpCtrl.get());
    udpOpened = false;
}

// ---------------------------------------------------------------------------------------
// Getters
// ---------------------------------------------------------------------------------------

std::string classComm::GetUdpLocalName()
{
    // The getters ask the control, not the working values. Without a control, or when it has no
    // value to give, the result is an empty string.
    return udpCtrl ? udpCtrl->LocalName().value_or("") : std::string();
}

std::string classComm::GetUdpLocalAddr()
{
    return udpCtrl ? udpCtrl->LocalAddress().value_or("") : std::string();
}

std::int32_t classComm::GetUdpLocalPort()
{
    // Without a control the port reads as 0.
    return udpCtrl ? CommSockets::ReadPort(udpCtrl->LocalPort()) : 0;
}

std::string classComm::GetUdpPeerName()
{
    return udpCtrl ? udpCtrl->PeerName().value_or("") : std::string();
}

std::string classComm::GetUdpPeerAddr()
{
    return udpCtrl ? udpCtrl->PeerAddress().value_or("") : std::string();
}

std::int32_t classComm::GetUdpPeerPort()
{
    return udpCtrl ? CommSockets::ReadPort(udpCtrl->PeerPort()) : 0;
}

std::string classComm::GetUdpHostName()
{
    return udpCtrl ? udpCtrl->HostName().value_or("") : std::string();
}

std::string classComm::GetUdpHostAddr()
{
    return udpCtrl ? udpCtrl->HostAddress().value_or("") : std::string();
}

std::int32_t classComm::GetUdpRemotePort()
{
    // This is the port the control holds, which can differ from workingUdpRemotePort after a
    // failed write.
    return udpCtrl ? CommSockets::ReadPort(udpCtrl->RemotePort()) : 0;
}

// ---------------------------------------------------------------------------------------
// Temporary routing
// ---------------------------------------------------------------------------------------

void classComm::OverrideUdpUseIpPort(const std::string& newRemoteHost, std::int32_t newRemotePort,
                                     std::int32_t newLocalPort, bool newUdpUseIpPort,
                                     std::int32_t tmpOverridingPort)
{
    // Read before anything changes, since both the shortcut below and the later close depend on
    // the state on entry.
    const bool wasOpen = GetCommPortOpen();
    // With the UDP route neither in use nor requested there is nothing to override.
    if (!newUdpUseIpPort && !workingUdpUseIpPort)
        return;
    // An identical route is skipped only while the port is open; if it is closed, the same values
    // still lead to a fresh open.
    if (newUdpUseIpPort == workingUdpUseIpPort && newRemoteHost == workingUdpRemoteHost &&
        newRemotePort == workingUdpRemotePort && newLocalPort == workingUdpLocalPort && wasOpen)
        return;
    if (!SettingsMayChange())
        return;
    udpOverridingPort = tmpOverridingPort;
    SetUdpHostName(newRemoteHost);
    SetUdpRemotePort(newRemotePort);
    SetUdpLocalPort(newLocalPort);
    if (wasOpen)
        CloseCommPort();
    // The port is closed under the old flag and opened under the new one, so the flag changes
    // between the two.
    workingUdpUseIpPort = newUdpUseIpPort;
    // Unlike RestoreUdpUseIpPort, this opens the port even if it was closed on entry, and then
    // opens the datagram socket on the new route.
    OpenCommPort(true);
    OpenUdp(newRemoteHost, newRemotePort, newLocalPort);
}

void classComm::RestoreUdpUseIpPort()
{
    const bool wasOpen = GetCommPortOpen();
    if (!udpUseIpPort && !workingUdpUseIpPort)
        return;
    // Once working and configured values agree there is nothing to undo, so a second restore in a
    // row does nothing.
    if (workingUdpRemoteHost == udpRemoteHost && workingUdpUseIpPort == udpUseIpPort &&
        workingUdpRemotePort == udpRemotePort && workingUdpLocalPort == udpLocalPort)
        return;
    if (!SettingsMayChange())
        return;
    // 0 marks that no port is overriding any more.
    udpOverridingPort = 0;
    ResetUdpWorkingHostAndPorts();
    if (wasOpen)
        CloseCommPort();
    workingUdpUseIpPort = udpUseIpPort;
    // The port is reopened only if it was open on entry, so restoring does not open a closed link.
    if (wasOpen)
        OpenCommPort(true);
}

// ---------------------------------------------------------------------------------------
// Subscriptions
// ---------------------------------------------------------------------------------------

bool classComm::RegisterForUdpData(CommSubscriber* Frm, bool tmpClosePort1st,
                                   bool tmpMakeConnection)
{
    if (tmpClosePort1st)
        CloseUdp();
    // A free subscription opens on the configured route, not the working one, and an endpoint
    // already open is shared as it is. The result of the open does not affect the subscription.
    if (tmpMakeConnection && !udpOpened)
        OpenUdp(udpRemoteHost, udpRemotePort, udpLocalPort);
    udpDataForms.Add(Frm);
    // Tells whether the list has any subscriber, not whether the socket is open.
    return !udpDataForms.Empty();
}

bool classComm::DeRegisterForUdpData(CommSubscriber* Frm, bool disconnectTcpIfZeroRegistered)
{
    // Leaving is noted only for a window that was really on the list.
    const bool found = udpDataForms.Remove(Frm);
    if (found)
        NoteLeaving(Frm);
    // Depends on the list alone: a call for a window that was not registered still closes the
    // socket when the list is empty and the flag is set.
    if (udpDataForms.Empty() && disconnectTcpIfZeroRegistered)
        CloseUdp();
    return found;
}

void classComm::DeRegisterForAllUdp(CommSubscriber* Frm, bool disconnectTcpIfZeroRegistered)
{
    DeRegisterForUdpData(Frm, disconnectTcpIfZeroRegistered);
}

// ---------------------------------------------------------------------------------------
// Sending
// ---------------------------------------------------------------------------------------

bool classComm::SendBufUdp(const General::ByteBuffer& tmpBuf, std::int32_t tmpLen)
{
    // A named copy is needed because SendStrUdp takes its text by non-const reference.
    std::string text = CommSockets::BufferText(tmpBuf, tmpLen);
    return SendStrUdp(text, tmpLen);
}

bool classComm::SendStrUdp(std::string& tmpStr, std::int32_t tmpLen)
{
    // The hold where bytes leave (SenderMaySend): nothing of a refused window goes.
    if (!SenderMaySend())
        return false;
    // Sending does not open the socket; OpenUdp must have succeeded before.
    if (!udpOpened || !udpCtrl)
        return false;
    // Host and ports are applied before every datagram.
    udpCtrl->SetHostName(workingUdpRemoteHost);
    CommSockets::WriteRemotePort(udpCtrl.get(), workingUdpRemotePort);
    CommSockets::WriteLocalPort(udpCtrl.get(), workingUdpLocalPort);
    // One datagram, however long; one that cannot go out is reported by the control's error
    // event, once for a run of failed sends (udpCtrl_Error).
    const std::string_view data = CommSockets::FirstChars(tmpStr, tmpLen);
    const auto written = udpCtrl->Write(data);
    // A partial write counts as a failure: 8 bytes written of 10 returns false. Raising
    // udpSendFailing here lets udpCtrl_Error recognise the errors of this run.
    if (!written || *written != data.size()) {
        udpCtrl->ClearError();
        udpSendFailing = true;
        return false;
    }
    // One complete send ends the run, so the next failure is shown again instead of being passed
    // over.
    udpSendFailing = false;
    udpSendFailureReported = false;
    return true;
}

bool classComm::IsAnyUdpHost(const std::string& configuredHost)
{
    // Surrounding blanks are ignored, so a host of spaces only also accepts every sender.
    const QString host = QString::fromLatin1(configuredHost.c_str()).trimmed();
    return host.isEmpty() || host == QStringLiteral("0.0.0.0");
}

bool classComm::IsUdpPeerOf(const std::string& configuredHost, const std::string& peerAddr)
{
    if (IsAnyUdpHost(configuredHost))
        return true;
    const QString host = QString::fromLatin1(configuredHost.c_str()).trimmed();
    QHostAddress expected;
    // The host is tried as a literal address first. If it is a name, no lookup is made here; the
    // address the control holds for its host is used, and without a usable one the peer does not
    // match.
    if (!expected.setAddress(host)) {
        const std::string resolved = GetUdpHostAddr();
        if (!expected.setAddress(QString::fromLatin1(resolved.c_str())))
            return false;
    }
    QHostAddress peer;
    if (!peer.setAddress(QString::fromLatin1(peerAddr.c_str())))
        return false;
    // The tolerant comparison lets an IPv4 sender match when its address arrives mapped into IPv6.
    return expected.isEqual(peer, QHostAddress::TolerantConversion);
}

// ---------------------------------------------------------------------------------------
// Events of the UDP control
// ---------------------------------------------------------------------------------------

void classComm::udpCtrl_Accept(std::int16_t requestID) noexcept
{
    // A refused accept only has its error cleared; udpOpened and the subscribers are not touched.
    if (udpCtrl && !udpCtrl->SetAccept(requestID))
        udpCtrl->ClearError();
}

void classComm::udpCtrl_Disconnect() noexcept
{
    if (udpCtrl)
        udpCtrl->Disconnect();
    // From here on SendStrUdp refuses until the socket is opened again.
    udpOpened = false;
}

void classComm::udpCtrl_Error(std::int16_t number, const std::string& description) noexcept
{
    // The handler is noexcept, so an exception that left it would end the program; it is swallowed
    // here instead.
    try {
        // While sends keep failing, the first error is reported and the socket re-opened once;
        // the errors of the sends after it pass quietly (each send still returns false).
        if (udpSendFailing) {
            if (udpSendFailureReported) {
                if (udpCtrl)
                    udpCtrl->ClearError();
                return;
            }
            udpSendFailureReported = true;
        }
        CommSockets::ShowErrorEvent(number, description);
        // Each window gets its own copies of number and text, so one that alters them cannot
        // affect the next. The re-open follows only when Deliver returns true.
        if (!Deliver(udpDataForms, [number, description](CommSubscriber& window) {
                std::int16_t errCode = number;
                std::string errStr = description;
                window.UdpLastError(errCode, errStr);
            }))
            return;
        // The flag is lowered before the attempt, so it stays false when there is no control or
        // the open fails.
        udpOpened = false;
        if (!udpCtrl)
            return;
        udpCtrl->ClearError();
        if (udpCtrl->Open() == 0) {
            udpOpened = true;
            return;
        }
        // The reason must be read before ClearError.
        const std::string reason = udpCtrl->LastErrorText();
        udpCtrl->ClearError();
        CommSockets::ShowCouldNotListen(reason);
    } catch (...) {
    }
}

void classComm::udpCtrl_Read() noexcept
{
    try {
        std::string rxStr;
        if (udpCtrl) {
            // Failed reads are not told apart from empty ones: both give an empty string, which is
            // still delivered.
            rxStr = udpCtrl->Read(CommSockets::kReadMax).value_or("");
            udpCtrl->ClearError();
        }
        // Sender address and port are taken once before delivery, so all windows are given the
        // same values for this datagram.
        const std::string peerAddr = GetUdpPeerAddr();
        const std::int16_t peerPort =
            udpCtrl ? udpCtrl->PeerPort().value_or(0) : std::int16_t{0};
        // The lambda holds the text through a shared pointer, so copying the lambda does not copy
        // the datagram, and the text lives as long as any copy does.
        auto data = std::make_shared<std::string>(std::move(rxStr));
        Deliver(udpDataForms, [data, peerAddr, peerPort](CommSubscriber& window) {
            window.RxUdpData(*data, peerAddr, peerPort);
        });
    } catch (...) {
    }
}
