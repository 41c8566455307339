// The link object's ICMP socket, through which the ping test sends the ICMP messages it
// builds and receives the replies whole, IP header first. Independent of the link's serial
// port and of its TCP and UDP routing; nothing is decoded or counted.
#include "link/classcomm.h"

#include "link/classcomm_sockets.h"
#include "link/socketdialog.h"

// Keeps one raw socket control for the link and turns its events into calls on the windows
// registered in icmpDataForms. InitIcmpCtrl has to supply a control before anything can be opened
// or sent; with none bound, sends and opens fail and the getters give empty text or zero. Endpoint
// values exist twice: the configured ones, and the working ones that the setters change and copy
// to the control. Sending goes straight through the control, while received data and errors come
// back through its events and are handed to the windows by Deliver. icmpIsOpen is the link's own
// record of the socket's state, kept in step by the open, close, disconnect and error paths.
void classComm::InitIcmpCtrl(std::unique_ptr<Platform::SocketControl> newIcmpCtrl)
{
    icmpCtrl = std::move(newIcmpCtrl);
    icmpIsOpen = false;
    if (icmpCtrl) {
        Platform::SocketControl::Events events;
        // The handlers capture this as a plain pointer, so the control must not raise events once
        // the link object is gone.
        events.onAccept = [this](std::int16_t handle) { icmpCtrl_Accept(handle); };
        events.onDisconnect = [this] { icmpCtrl_Disconnect(); };
        events.onError = [this](std::int16_t number, const std::string& text) {
            icmpCtrl_Error(number, text);
        };
        events.onRead = [this] { icmpCtrl_Read(); };
        icmpCtrl->SetEvents(std::move(events));
        icmpCtrl->SetAddressFamily(Platform::sckAddressFamilyInternet);
        icmpCtrl->SetProtocol(Platform::sckProtocolIcmp);
        icmpCtrl->SetSocketType(Platform::sckTypeRaw);
        // The results of the setters above are not checked, and an error they left behind is
        // dropped here so that it is not taken for one from a later call.
        icmpCtrl->ClearError();
    }
    icmpRemoteHost = "127.0.0.1";
    icmpRemotePort = 0;
    icmpLocalPort = 0;
}

bool classComm::SetupIcmpConnection()
{
    SetIcmpHostName(workingIcmpRemoteHost);
    SetIcmpRemotePort(workingIcmpRemotePort);
    SetIcmpLocalPort(workingIcmpLocalPort);
    return icmpCtrl != nullptr;
}

void classComm::SetIcmpHostName(const std::string& tmpHost)
{
    if (!RouteMayChange(tmpHost != workingIcmpRemoteHost))
        return;
    workingIcmpRemoteHost = tmpHost;
    // HostName() can come back without a value; that compares unequal to any text, so the name is
    // then written.
    if (icmpCtrl && icmpCtrl->HostName() != tmpHost)
        icmpCtrl->SetHostName(tmpHost);
}

void classComm::SetIcmpHostAddr(const std::string& tmpHost)
{
    if (!RouteMayChange(tmpHost != workingIcmpRemoteHost))
        return;
    workingIcmpRemoteHost = tmpHost;
    if (icmpCtrl && icmpCtrl->HostAddress() != tmpHost)
        icmpCtrl->SetHostAddress(tmpHost);
}

void classComm::SetIcmpRemotePort(std::int32_t tmpPort)
{
    if (!RouteMayChange(tmpPort != workingIcmpRemotePort))
        return;
    workingIcmpRemotePort = tmpPort;
    CommSockets::WriteRemotePort(icmpCtrl.get(), tmpPort);
}

void classComm::SetIcmpLocalPort(std::int32_t tmpPort)
{
    if (!RouteMayChange(tmpPort != workingIcmpLocalPort))
        return;
    workingIcmpLocalPort = tmpPort;
    CommSockets::WriteLocalPort(icmpCtrl.get(), tmpPort);
}

// Returns true at once when the socket is already open, whatever useWorking says, so new endpoint
// values are not picked up until it has been closed. With useWorking false the configured endpoint
// replaces the working one, discarding earlier overrides.
bool classComm::OpenIcmp(bool useWorking)
{
    if (icmpIsOpen)
        return true;
    if (!useWorking) {
        workingIcmpRemoteHost = icmpRemoteHost;
        workingIcmpRemotePort = icmpRemotePort;
        workingIcmpLocalPort = icmpLocalPort;
    }
    SocketDialogRequest request;
    request.SocketType = SocketTypeIcmp;
    request.Blocking = false;
    request.ComIntfcId = instanceId;
    request.MakeConnection = false;
    request.labelText = SocketDialog::ConnectingText(workingIcmpRemoteHost, workingIcmpRemotePort);
    SocketDialog::Show(request);

    // These starting values are the outcome when no control is bound: openResult stays nonzero and
    // the failure path below shows this reason.
    std::int16_t openResult = Platform::sckErrInvalidArgument;
    std::string reason = "No socket control is bound to this link";
    if (icmpCtrl) {
        openResult = icmpCtrl->Open();
        // The text is copied before CloseSequence works on the control, so the message tells why
        // the open failed.
        reason = icmpCtrl->LastErrorText();
    }
    if (openResult == 0) {
        icmpWasOpen = true;
        icmpIsOpen = true;
        return true;
    }
    CommSockets::CloseSequence(icmpCtrl.get());
    // The reason matters here: ping needs a permission the program may not have.
    CommSockets::ShowUnableToConnect(reason);
    icmpWasOpen = false;
    icmpIsOpen = false;
    return false;
}

void classComm::CloseIcmp()
{
    CommSockets::CloseSequence(icmpCtrl.get());
    icmpIsOpen = false;
}

std::string classComm::GetIcmpLocalName()
{
    return icmpCtrl ? icmpCtrl->LocalName().value_or("") : std::string();
}

std::string classComm::GetIcmpLocalAddr()
{
    return icmpCtrl ? icmpCtrl->LocalAddress().value_or("") : std::string();
}

std::string classComm::GetIcmpPeerName()
{
    return icmpCtrl ? icmpCtrl->PeerName().value_or("") : std::string();
}

std::string classComm::GetIcmpPeerAddr()
{
    return icmpCtrl ? icmpCtrl->PeerAddress().value_or("") : std::string();
}

std::string classComm::GetIcmpHostName()
{
    return icmpCtrl ? icmpCtrl->HostName().value_or("") : std::string();
}

std::string classComm::GetIcmpHostAddr()
{
    return icmpCtrl ? icmpCtrl->HostAddress().value_or("") : std::string();
}

std::int32_t classComm::GetIcmpLocalPort()
{
    return icmpCtrl ? CommSockets::ReadPort(icmpCtrl->LocalPort()) : 0;
}

std::int32_t classComm::GetIcmpPeerPort()
{
    return icmpCtrl ? CommSockets::ReadPort(icmpCtrl->PeerPort()) : 0;
}

std::int32_t classComm::GetIcmpRemotePort()
{
    return icmpCtrl ? CommSockets::ReadPort(icmpCtrl->RemotePort()) : 0;
}

// With both flags set the socket is closed and then opened again on the configured endpoint. The
// window is added even if opening failed, and the result only says that the list is not empty, so
// true does not mean the socket is open.
bool classComm::RegisterForIcmpData(CommSubscriber* Frm, bool tmpClosePort1st,
                                    bool tmpMakeConnection)
{
    if (tmpClosePort1st)
        CloseIcmp();
    if (tmpMakeConnection && !icmpIsOpen)
        OpenIcmp(false);
    icmpDataForms.Add(Frm);
    return !icmpDataForms.Empty();
}

// The result tells whether Frm was registered. The closing test does not depend on it: an unknown
// window leaving an already empty list with the flag set still closes the socket.
bool classComm::DeRegisterForIcmpData(CommSubscriber* Frm, bool disconnectTcpIfZeroRegistered)
{
    const bool found = icmpDataForms.Remove(Frm);
    if (found)
        NoteLeaving(Frm);
    // As for UDP: the last window to leave with the flag set closes the socket.
    if (icmpDataForms.Empty() && disconnectTcpIfZeroRegistered)
        CloseIcmp();
    return found;
}

void classComm::DeRegisterForAllIcmp(CommSubscriber* Frm, bool disconnectTcpIfZeroRegistered)
{
    DeRegisterForIcmpData(Frm, disconnectTcpIfZeroRegistered);
}

bool classComm::SendBufIcmp(const General::ByteBuffer& tmpBuf, std::int32_t tmpLen)
{
    std::string text = CommSockets::BufferText(tmpBuf, tmpLen);
    return SendStrIcmp(text, tmpLen);
}

bool classComm::SendStrIcmp(const std::string& tmpStr, std::int32_t tmpLen)
{
    // The hold where bytes leave (SenderMaySend): nothing of a refused window goes.
    if (!SenderMaySend())
        return false;
    if (!icmpCtrl)
        return false;
    // One message, however long; one that cannot go out (the socket is not open, the
    // message is too long, no route) is reported by the control's error event.
    const std::string_view data = CommSockets::FirstChars(tmpStr, tmpLen);
    const auto written = icmpCtrl->Write(data);
    // A partial write counts as failure: if 60 of 64 bytes are accepted, the caller gets false.
    if (!written || *written != data.size()) {
        icmpCtrl->ClearError();
        return false;
    }
    return true;
}

void classComm::icmpCtrl_Accept(std::int16_t requestID) noexcept
{
    if (icmpCtrl && !icmpCtrl->SetAccept(requestID))
        icmpCtrl->ClearError();
}

void classComm::icmpCtrl_Disconnect() noexcept
{
    if (icmpCtrl)
        icmpCtrl->Disconnect();
    // Clearing the flag lets the next OpenIcmp open the socket again instead of returning early.
    icmpIsOpen = false;
}

// Shows the error, passes it to the windows, then tries once to open the socket again. Exceptions
// are swallowed because one leaving a noexcept function would end the program.
void classComm::icmpCtrl_Error(std::int16_t number, const std::string& description) noexcept
{
    try {
        CommSockets::ShowErrorEvent(number, description);
        // When Deliver returns false the handler stops without touching the object's members
        // again. Each window gets its own copies of number and text, so a change made by one does
        // not reach the next.
        if (!Deliver(icmpDataForms, [number, description](CommSubscriber& window) {
                std::int16_t errCode = number;
                std::string errStr = description;
                window.IcmpLastError(errCode, errStr);
            }))
            return;
        // Cleared before the reopen, so a missing control or a failed Open leaves the socket
        // recorded as closed.
        icmpIsOpen = false;
        if (!icmpCtrl)
            return;
        icmpCtrl->ClearError();
        if (icmpCtrl->Open() == 0) {
            icmpIsOpen = true;
            return;
        }
        const std::string reason = icmpCtrl->LastErrorText();
        icmpCtrl->ClearError();
        CommSockets::ShowCouldNotListen(reason);
    } catch (...) {
    }
}

void classComm::icmpCtrl_Read() noexcept
{
    try {
        std::string rxStr;
        if (icmpCtrl) {
            // One read takes at most kReadMax characters. A read without a value becomes empty
            // text, which is still delivered, so windows must accept an empty message.
            rxStr = icmpCtrl->Read(CommSockets::kReadMax).value_or("");
            icmpCtrl->ClearError();
        }
        // Each window gets the peer as the control reports it at its turn.
        auto data = std::make_shared<std::string>(std::move(rxStr));
        Deliver(icmpDataForms, [this, data](CommSubscriber& window) {
            const std::string peerAddr = GetIcmpPeerAddr();
            const std::int16_t peerPort =
                icmpCtrl ? icmpCtrl->PeerPort().value_or(0) : std::int16_t{0};
            window.RxIcmpData(*data, peerAddr, peerPort);
        });
    } catch (...) {
    }
}
