// The real socket control: QTcpSocket and QTcpServer for streams, QUdpSocket for datagrams,
// the ICMP socket of socketcontrol_icmp.cpp for ICMP; the one table of error numbers.
#include "platform/socketcontrol.h"

#include "platform/socketcontrol_internal.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QMetaObject>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <list>
#include <map>
#include <utility>
#include <vector>

namespace Platform {

// Carries one control's traffic over TCP, UDP or ICMP and reports every failure as a number and a
// text from one error table. The socket type picks the path: streams go through Connect, or
// through Listen, an accept event and SetAccept, while datagram and raw types go through Open. Qt
// signals are not passed on directly; they are posted to the event loop and checked again there,
// by serial number, handle or waiting data, so an event of a replaced socket is dropped. Changing
// the type or protocol releases every socket, so both are set before connecting or opening.
std::optional<std::int16_t> ToControlPort(std::int32_t port)
{
    // Both spellings of a port are accepted, signed and unsigned: -1 and 65535 give the same
    // result. Anything outside the two ranges has no 16-bit form.
    if (port < -32768 || port > 65535)
        return std::nullopt;
    // Ports above 32767 wrap into the negative half: 40000 becomes 40000 - 65536 = -25536.
    return static_cast<std::int16_t>(port > 32767 ? port - 65536 : port);
}

// The inverse of ToControlPort: -25536 gives 40000 again. The result always lies in 0..65535.
std::int32_t FromControlPort(std::int16_t port)
{
    return port < 0 ? static_cast<std::int32_t>(port) + 65536 : port;
}

namespace SocketDetail {
namespace {

// Qt's errors and the system's, with the component's numbers: 24000 plus the classic socket
// error code, 25001 for a host that cannot be found.
struct ErrorRow {
    // Empty for a row that only a system error number can reach.
    std::optional<QAbstractSocket::SocketError> qtError;
    const char* qtText; // refines a broad Qt error by its text; nullptr matches any
    int systemError;    // 0: none
    std::int16_t number;
    const char* text;
};

// Built once, at the first call. Several rows may share a Qt error or a number, so the order
// counts: of equal candidates the lookups take the first.
const std::vector<ErrorRow>& ErrorTable()
{
    using E = QAbstractSocket::SocketError;
    static const std::vector<ErrorRow> table = {
        {E::SocketAccessError, nullptr, EACCES, 24013, "Permission denied"},
        {std::nullopt, nullptr, EPERM, 24013, "Operation not permitted"},
        {E::OperationError, nullptr, EINVAL, 24022, "Invalid argument"},
        {std::nullopt, nullptr, EMFILE, 24024, "Too many open sockets"},
        {E::TemporaryError, nullptr, EAGAIN, 24035, "Resource temporarily unavailable"},
        {E::UnfinishedSocketOperationError, nullptr, EINPROGRESS, 24036,
         "Operation now in progress"},
        {std::nullopt, nullptr, EDESTADDRREQ, 24039, "Destination address required"},
        {E::DatagramTooLargeError, nullptr, EMSGSIZE, 24040, "Message too long"},
        {E::UnsupportedSocketOperationError, nullptr, EOPNOTSUPP, 24045,
         "Operation not supported"},
        {std::nullopt, nullptr, EAFNOSUPPORT, 24047, "Address family not supported"},
        {E::AddressInUseError, nullptr, EADDRINUSE, 24048, "Address already in use"},
        {E::SocketAddressNotAvailableError, nullptr, EADDRNOTAVAIL, 24049,
         "Cannot assign requested address"},
        {std::nullopt, nullptr, ENETDOWN, 24050, "Network is down"},
        {E::NetworkError, "Network unreachable", ENETUNREACH, 24051, "Network is unreachable"},
        {E::ProxyConnectionClosedError, nullptr, ECONNABORTED, 24053,
         "Software caused connection abort"},
        {E::RemoteHostClosedError, nullptr, ECONNRESET, 24054, "Connection reset by peer"},
        {E::SocketResourceError, nullptr, ENOBUFS, 24055, "No buffer space available"},
        {std::nullopt, nullptr, EISCONN, 24056, "Socket is already connected"},
        {std::nullopt, nullptr, ENOTCONN, 24057, "Socket is not connected"},
        {E::SocketTimeoutError, nullptr, ETIMEDOUT, 24060, "Connection timed out"},
        {E::NetworkError, "Connection timed out", 0, 24060, "Connection timed out"},
        {E::ProxyConnectionTimeoutError, nullptr, 0, 24060, "Connection timed out"},
        {E::ConnectionRefusedError, nullptr, ECONNREFUSED, 24061, "Connection refused"},
        {E::ProxyConnectionRefusedError, nullptr, 0, 24061, "Connection refused"},
        {E::NetworkError, "Host unreachable", EHOSTUNREACH, 24065, "No route to host"},
        {E::NetworkError, nullptr, 0, 24050, "Network error"},
        {E::HostNotFoundError, nullptr, 0, 25001, "Host not found"},
        {E::ProxyNotFoundError, nullptr, 0, 25001, "Host not found"},
    };
    return table;
}

} // namespace

// A row whose text matches wins wherever it stands; a row without text is only the fallback.
// NetworkError with "Host unreachable" gives 24065, and with any wording not listed it gives
// 24050. The text is compared whole and case-sensitively.
SocketError ErrorFromQt(QAbstractSocket::SocketError error, const QString& qtText)
{
    const ErrorRow* broad = nullptr;
    for (const auto& row : ErrorTable()) {
        if (!row.qtError || *row.qtError != error)
            continue;
        if (row.qtText == nullptr) {
            // Remembered, not returned: a later row may still match the text exactly.
            if (broad == nullptr)
                broad = &row;
        } else if (qtText == QLatin1String(row.qtText)) {
            return {row.number, row.text};
        }
    }
    if (broad != nullptr)
        return {broad->number, broad->text};
    // No row knows this error, so Qt's own text is kept under the number for unknown errors.
    std::string text = qtText.toLatin1().toStdString();
    if (text.empty())
        text = "Unknown socket error";
    return {kUnknownSocketError, text};
}

SocketError ErrorFromErrno(int systemError)
{
    for (const auto& row : ErrorTable()) {
        // Rows with 0 belong to Qt errors alone; without the first test a system error of 0 would
        // match one of them.
        if (row.systemError != 0 && row.systemError == systemError)
            return {row.number, row.text};
    }
    const char* text = std::strerror(systemError);
    return {kUnknownSocketError, text != nullptr ? text : "Unknown socket error"};
}

} // namespace SocketDetail

namespace {

using SocketDetail::ErrorFromErrno;
using SocketDetail::ErrorFromQt;
using SocketDetail::SocketError;

// One byte per character, as the control's strings are bytes; characters outside Latin-1 do not
// survive.
std::string ToStd(const QString& text)
{
    return text.toLatin1().toStdString();
}

std::uint16_t AsUnsigned(std::int16_t port)
{
    return static_cast<std::uint16_t>(FromControlPort(port));
}

// Accepts an address literal only and never looks up a name.
std::optional<QHostAddress> ParseIPv4(const std::string& text)
{
    QHostAddress address;
    if (!address.setAddress(QString::fromLatin1(text.c_str())))
        return std::nullopt;
    bool ok = false;
    address.toIPv4Address(&ok);
    if (!ok)
        return std::nullopt;
    // Rebuilt from the 32-bit number, so an IPv4-mapped IPv6 literal also comes out as a plain
    // IPv4 address.
    return QHostAddress(address.toIPv4Address());
}

// Writes an IPv4-mapped IPv6 address in dotted form, and an address with no IPv4 form as it is.
std::string AddressText(const QHostAddress& address)
{
    bool ok = false;
    const auto v4 = address.toIPv4Address(&ok);
    return ToStd(ok ? QHostAddress(v4).toString() : address.toString());
}

// Holds at most one current stream (tcp_), one listener (server_) with its unaccepted connections
// (pending_), one datagram socket and one ICMP socket. Streams that still have data to send after
// a shutdown live on in closing_.
class RealSocketControl final : public SocketControl {
public:
    explicit RealSocketControl(IcmpSocketKind icmpKind)
        : icmp_(icmpKind)
    {
    }

    ~RealSocketControl() override
    {
        // The sockets go while all members still exist, with their signals cut first, so that
        // nothing emitted during their teardown runs a handler on a half-destroyed control.
        ReleaseAll();
    }

    // Posted events look up their handler when they are delivered, so new handlers also receive
    // events already in the queue.
    void SetEvents(Events events) override { events_ = std::move(events); }

    bool SetAddressFamily(int family) override
    {
        if (family != sckAddressFamilyInternet)
            return Fail(ErrorFromErrno(EAFNOSUPPORT));
        return true;
    }
    int AddressFamily() const override { return sckAddressFamilyInternet; }

    bool SetProtocol(int protocol) override
    {
        if (protocol != sckProtocolDefault && protocol != sckProtocolIcmp)
            return Fail(ErrorFromErrno(EINVAL));
        // Setting the value already in force keeps open sockets; a real change drops them all,
        // unsent data included.
        if (protocol != protocol_)
            ReleaseAll();
        protocol_ = protocol;
        return true;
    }
    int Protocol() const override { return protocol_; }

    bool SetSocketType(int type) override
    {
        if (type != sckTypeStream && type != sckTypeDatagram && type != sckTypeRaw)
            return Fail(ErrorFromErrno(EINVAL));
        // Read, Write and Open choose their transport by this type, so no socket of the old type
        // may stay behind. Setting the same type again changes nothing.
        if (type != type_)
            ReleaseAll();
        type_ = type;
        return true;
    }
    int SocketType() const override { return type_; }

    // Matters only to Connect, which reads it at the moment of the call; reads and writes behave
    // the same either way.
    bool SetBlocking(bool blocking) override
    {
        blocking_ = blocking;
        return true;
    }
    bool Blocking() const override { return blocking_; }

    bool SetHostName(const std::string& name) override
    {
        hostName_ = name;
        // Name and address exclude each other: the one set last is the host.
        hostAddress_.reset();
        return true;
    }
    std::optional<std::string> HostName() override
    {
        // A host given by address has no name, so its address text stands in.
        if (hostName_.empty() && hostAddress_)
            return AddressText(*hostAddress_);
        return hostName_;
    }
    bool SetHostAddress(const std::string& address) override
    {
        auto parsed = ParseIPv4(address);
        // A text that is no IPv4 address leaves the previous host in place.
        if (!parsed)
            return Fail(ErrorFromErrno(EINVAL));
        hostAddress_ = *parsed;
        hostName_.clear();
        return true;
    }
    // May block on a name lookup the first time a host name is used; see ResolveHost.
    std::optional<std::string> HostAddress() override
    {
        auto address = ResolveHost();
        if (!address)
            return std::nullopt;
        return AddressText(*address);
    }

    bool SetRemotePort(std::int16_t port) override
    {
        remotePort_ = port;
        return true;
    }
    std::optional<std::int16_t> RemotePort() override { return remotePort_; }
    bool SetLocalPort(std::int16_t port) override
    {
        localPort_ = port;
        return true;
    }
    // Reports the port really in use, which matters when port 0 let the system choose: a listener
    // that was given 50000 reads as -15536. With nothing bound it returns the configured value.
    std::optional<std::int16_t> LocalPort() override
    {
        std::optional<std::uint16_t> bound;
        if (tcp_ && tcp_->state() != QAbstractSocket::UnconnectedState && tcp_->localPort() != 0)
            bound = tcp_->localPort();
        else if (server_ && server_->isListening())
            bound = server_->serverPort();
        else if (udp_ && udp_->state() == QAbstractSocket::BoundState)
            bound = udp_->localPort();
        else if (icmp_.IsOpen())
            bound = icmp_.BoundPort();
        if (bound)
            return ToControlPort(*bound);
        return localPort_;
    }

    bool IsConnected() const override
    {
        return type_ == sckTypeStream && tcp_ && tcp_->state() == QAbstractSocket::ConnectedState;
    }

    std::optional<std::string> LocalName() override { return ToStd(QHostInfo::localHostName()); }
    std::optional<std::string> LocalAddress() override
    {
        QHostAddress address;
        if (tcp_ && tcp_->state() == QAbstractSocket::ConnectedState)
            address = tcp_->localAddress();
        // A connected stream knows which of the machine's addresses it uses; otherwise the first
        // IPv4 address that is not loopback is taken.
        if (!address.isNull() && address != QHostAddress::AnyIPv4)
            return AddressText(address);
        // Unconnected: the machine's own address, as the component reported it.
        for (const auto& candidate : QNetworkInterface::allAddresses()) {
            if (candidate.protocol() == QAbstractSocket::IPv4Protocol && !candidate.isLoopback())
                return AddressText(candidate);
        }
        return std::string("127.0.0.1");
    }
    std::optional<std::string> PeerName() override
    {
        auto address = PeerHostAddress();
        if (!address)
            return Fail<std::string>(ErrorFromErrno(ENOTCONN));
        // A blocking reverse lookup; where it yields no name the address text is returned instead
        // of an error.
        const auto info = QHostInfo::fromName(address->toString());
        if (info.error() != QHostInfo::NoError || info.hostName().isEmpty())
            return AddressText(*address);
        return ToStd(info.hostName());
    }
    std::optional<std::string> PeerAddress() override
    {
        auto address = PeerHostAddress();
        if (!address)
            return Fail<std::string>(ErrorFromErrno(ENOTCONN));
        return AddressText(*address);
    }
    std::optional<std::int16_t> PeerPort() override
    {
        if (type_ == sckTypeStream) {
            if (!tcp_ || tcp_->state() != QAbstractSocket::ConnectedState)
                return Fail<std::int16_t>(ErrorFromErrno(ENOTCONN));
            return ToControlPort(tcp_->peerPort());
        }
        // Datagram and raw types have no connection, so the peer is the sender of the message read
        // last; before the first read there is none.
        if (!lastPeer_)
            return Fail<std::int16_t>(ErrorFromErrno(ENOTCONN));
        return ToControlPort(lastPeerPort_);
    }

    // Takes the handle that onAccept delivered. Each handle works once, and an unknown one fails
    // before anything is changed.
    bool SetAccept(std::int16_t handle) override
    {
        const auto it = pending_.find(handle);
        if (type_ != sckTypeStream || it == pending_.end())
            return Fail(ErrorFromErrno(EINVAL));
        // Taken out of the map before DropPending, which would otherwise abort this connection
        // with the rest.
        std::unique_ptr<QTcpSocket> accepted = std::move(it->second);
        pending_.erase(it);
        // This control now carries the connection: the listening socket and any other
        // waiting connection go.
        DropPending();
        server_.reset();
        ReleaseTcp();
        tcp_ = std::move(accepted);
        WireTcp(*tcp_);
        // The socket was connected before it was wired, so Qt will not signal it again; the
        // connect event is posted by hand. The serial drops it if the socket is replaced first.
        Post([this, serial = tcpSerial_] {
            if (serial == tcpSerial_)
                Raise(events_.onConnect);
        });
        return true;
    }

    bool Connect() override
    {
        if (type_ != sckTypeStream)
            return Fail(ErrorFromErrno(EOPNOTSUPP));
        // An established connection gives 24056, and one still being made or closed gives 24036.
        // The caller must disconnect before connecting again.
        if (tcp_ && tcp_->state() != QAbstractSocket::UnconnectedState)
            return Fail(ErrorFromErrno(tcp_->state() == QAbstractSocket::ConnectedState
                                           ? EISCONN
                                           : EINPROGRESS));
        if (hostName_.empty() && !hostAddress_)
            return Fail(ErrorFromErrno(EDESTADDRREQ));
        if (remotePort_ == 0)
            return Fail(ErrorFromErrno(EADDRNOTAVAIL));
        // Connecting ends the listening role: the server and every unaccepted connection go.
        server_.reset();
        DropPending();
        ReleaseTcp();
        tcp_ = std::make_unique<QTcpSocket>();
        WireTcp(*tcp_);
        // With local port 0 the bind is skipped and the system picks a port during the connect.
        if (localPort_ != 0
            && !tcp_->bind(QHostAddress::AnyIPv4, AsUnsigned(localPort_))) {
            // The error is copied first because ReleaseTcp destroys the socket that holds it.
            const auto error = ErrorFromQt(tcp_->error(), tcp_->errorString());
            ReleaseTcp();
            return Fail(error);
        }
        // An address is used as it stands. A name is handed to Qt, which looks it up during the
        // connect, restricted to IPv4, so the cache of ResolveHost plays no part here.
        const QString host = hostAddress_ ? hostAddress_->toString()
                                          : QString::fromLatin1(hostName_.c_str());
        tcp_->connectToHost(host, AsUnsigned(remotePort_), QIODevice::ReadWrite,
                            QAbstractSocket::IPv4Protocol);
        // Without blocking the call returns at once and the outcome comes as a connect or error
        // event. With blocking it waits up to 20000 ms, that is 20 seconds.
        if (blocking_ && !tcp_->waitForConnected(kBlockingConnectMs)) {
            const auto error = ErrorFromQt(tcp_->error(), tcp_->errorString());
            // This also raises the serial, so the error event already posted for this socket is
            // dropped and the caller hears of the failure once, through the return value.
            ReleaseTcp();
            return Fail(error);
        }
        return true;
    }

    // Returns 0 on success, else the error number. An established connection refuses the call,
    // while an attempt still under way is simply dropped.
    std::int16_t Listen() override
    {
        if (type_ != sckTypeStream)
            return FailNumber(ErrorFromErrno(EOPNOTSUPP));
        if (tcp_ && tcp_->state() == QAbstractSocket::ConnectedState)
            return FailNumber(ErrorFromErrno(EISCONN));
        ReleaseTcp();
        DropPending();
        server_ = std::make_unique<QTcpServer>();
        server_->setProxy(QNetworkProxy::NoProxy);
        // Local port 0 lets the system choose; LocalPort then tells which port it became.
        if (!server_->listen(QHostAddress::AnyIPv4, AsUnsigned(localPort_))) {
            const auto error = ErrorFromQt(server_->serverError(), server_->errorString());
            server_.reset();
            return FailNumber(error);
        }
        QObject::connect(server_.get(), &QTcpServer::newConnection, &context_,
                         [this] { TakeNewConnections(); });
        return 0;
    }

    // Serves the connectionless types and returns 0 on success; a stream is started by Connect or
    // Listen and fails here with 24045.
    std::int16_t Open() override
    {
        if (type_ == sckTypeDatagram)
            return OpenUdp();
        if (type_ == sckTypeRaw)
            return OpenIcmp();
        return FailNumber(ErrorFromErrno(EOPNOTSUPP));
    }

    // An empty result means that nothing was read, while std::nullopt means failure with the
    // reason in LastError.
    std::optional<std::string> Read(int maxLength) override
    {
        if (maxLength < 0)
            return Fail<std::string>(ErrorFromErrno(EINVAL));
        if (type_ == sckTypeStream)
            return ReadTcp(maxLength);
        if (type_ == sckTypeDatagram)
            return ReadUdp(maxLength);
        return ReadIcmp(maxLength);
    }

    // A stream may accept only part of the data, so the returned count has to be looked at. A
    // datagram or raw message goes out whole or fails.
    std::optional<std::size_t> Write(std::string_view data) override
    {
        if (type_ == sckTypeStream)
            return WriteTcp(data);
        // The two send helpers return the error itself, empty on success, because it is needed
        // twice below.
        std::optional<SocketError> failure;
        if (type_ == sckTypeDatagram)
            failure = WriteUdp(data);
        else
            failure = WriteIcmp(data);
        if (!failure)
            return data.size();
        // A datagram that cannot go out is reported as the component did: an error event.
        Post([this, error = *failure] { RaiseError(error); });
        // The error is recorded now for the caller and once more when the posted event is
        // delivered.
        return Fail<std::size_t>(*failure);
    }

    // Sends what is queued and then closes; a stream that is not connected is left alone. The
    // control is free for a new connection at once, because tcp_ is empty afterwards.
    bool Shutdown() override
    {
        if (tcp_ && tcp_->state() == QAbstractSocket::ConnectedState) {
            // Queued data still leaves; the socket finishes closing on its own.
            auto closing = std::move(tcp_);
            // A shutdown asked for by this side raises no disconnect event of its own.
            QObject::disconnect(closing.get(), nullptr, &context_, nullptr);
            if (closing->bytesToWrite() > 0) {
                QTcpSocket* raw = closing.get();
                // The list keeps the socket alive until its data is out; leaving it in the local
                // variable would destroy it on return.
                closing_.push_back(std::move(closing));
                // The removal is posted because a socket must not be destroyed inside its own
                // signal. Both signals may come; the second removal finds nothing and does
                // nothing.
                auto done = [this, raw] { Post([this, raw] { ForgetClosing(raw); }); };
                QObject::connect(raw, &QAbstractSocket::disconnected, &context_, done);
                QObject::connect(raw, &QAbstractSocket::errorOccurred, &context_, done);
                // Qt delays this close until the bytes still in its write buffer have been
                // written.
                raw->disconnectFromHost();
            } else {
                closing->disconnectFromHost();
                closing->abort();
            }
        }
        return true;
    }

    // Ends listening, datagram and ICMP use but leaves a stream connection alone. OpenUdp and
    // OpenIcmp call it first, so opening again starts from nothing.
    bool Close() override
    {
        server_.reset();
        DropPending();
        // Raised even without an open socket, so that error events posted by an earlier datagram
        // socket no longer match.
        ++udpSerial_;
        if (udp_) {
            QObject::disconnect(udp_.get(), nullptr, &context_, nullptr);
            udp_->close();
            udp_.reset();
        }
        heldDatagram_.reset();
        icmp_.Close();
        return true;
    }

    bool Disconnect() override
    {
        // Shutdown must come before ReleaseTcp: it moves the connected socket to closing_, where
        // unsent data still leaves. ReleaseTcp alone would abort it and lose that data.
        if (tcp_ && tcp_->state() == QAbstractSocket::ConnectedState)
            Shutdown();
        // After a shutdown this only raises the serial; a connection still being made is aborted
        // here.
        ReleaseTcp();
        Close();
        lastPeer_.reset();
        lastPeerPort_ = 0;
        return true;
    }

    std::int16_t LastError() const override { return error_.number; }
    std::string LastErrorText() const override { return error_.text; }
    void ClearError() override { error_ = {}; }

private:
    static constexpr int kBlockingConnectMs = 20000;

    // ---- errors and events ----------------------------------------------------------------
    bool Fail(const SocketError& error)
    {
        error_ = error;
        return false;
    }
    // T cannot be deduced and must be named at the call; a plain Fail(error) picks the bool
    // version above.
    template <typename T>
    std::optional<T> Fail(const SocketError& error)
    {
        error_ = error;
        return std::nullopt;
    }
    std::int16_t FailNumber(const SocketError& error)
    {
        error_ = error;
        // Callers read 0 as success, so a failure never returns it.
        return error.number != 0 ? error.number : SocketDetail::kUnknownSocketError;
    }

    // Runs the call from the event loop after the current one has returned. Calls still queued
    // vanish with context_, so a captured this is not used after the control is gone.
    template <typename F>
    void Post(F&& call)
    {
        QMetaObject::invokeMethod(&context_, std::forward<F>(call), Qt::QueuedConnection);
    }

    // Calls an event handler; nothing it throws leaves the event loop.
    template <typename Handler, typename... Args>
    static void Raise(const Handler& handler, Args&&... args) noexcept
    {
        if (!handler)
            return;
        // The function is noexcept, so without this catch an exception from a handler would end
        // the program.
        try {
            handler(std::forward<Args>(args)...);
        } catch (...) {
        }
    }
    void RaiseError(const SocketError& error)
    {
        // Set before the handler runs, so LastError already answers correctly inside it.
        error_ = error;
        Raise(events_.onError, error.number, error.text);
    }

    // ---- host ---------------------------------------------------------------------------------
    std::optional<QHostAddress> ResolveHost()
    {
        // The sources go from cheap to costly: the address set by the caller, a name that is
        // itself a literal, a name resolved earlier, and only then a lookup.
        if (hostAddress_)
            return hostAddress_;
        if (hostName_.empty())
            return Fail<QHostAddress>(ErrorFromErrno(EDESTADDRREQ));
        if (auto literal = ParseIPv4(hostName_))
            return literal;
        // Entries are never removed, so a name keeps its first address for the life of the
        // control.
        if (const auto it = resolved_.find(hostName_); it != resolved_.end())
            return it->second;
        // Blocks until the lookup ends. The first IPv4 address is taken and remembered; a name
        // with only IPv6 addresses counts as not found, 25001.
        const auto info = QHostInfo::fromName(QString::fromLatin1(hostName_.c_str()));
        for (const auto& address : info.addresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                resolved_[hostName_] = address;
                return address;
            }
        }
        return Fail<QHostAddress>(ErrorFromQt(QAbstractSocket::HostNotFoundError, {}));
    }

    std::optional<QHostAddress> PeerHostAddress() const
    {
        if (type_ == sckTypeStream) {
            if (tcp_ && tcp_->state() == QAbstractSocket::ConnectedState)
                return tcp_->peerAddress();
            return std::nullopt;
        }
        return lastPeer_;
    }

    // ---- TCP ------------------------------------------------------------------------------------
    // Every event is posted, so a handler may close or replace the socket that raised it.
    void WireTcp(QTcpSocket& socket)
    {
        socket.setProxy(QNetworkProxy::NoProxy);
        // Every socket gets a fresh number, which its events carry along. Suppose socket 3 has
        // posted a disconnect and Connect is called: ReleaseTcp raises the serial to 4 and this
        // line to 5, so the old event finds 3 against 5 and is dropped.
        const auto serial = ++tcpSerial_;
        QObject::connect(&socket, &QAbstractSocket::connected, &context_, [this, serial] {
            Post([this, serial] {
                if (serial == tcpSerial_)
                    Raise(events_.onConnect);
            });
        });
        QObject::connect(&socket, &QAbstractSocket::disconnected, &context_, [this, serial] {
            Post([this, serial] {
                if (serial == tcpSerial_)
                    Raise(events_.onDisconnect);
            });
        });
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, &context_,
                         [this, serial, s = &socket](QAbstractSocket::SocketError error) {
                             // The peer closing is the disconnect event, not an error.
                             if (error == QAbstractSocket::RemoteHostClosedError)
                                 return;
                             // The text is fetched now, since the socket may be gone when the
                             // posted call runs.
                             Post([this, serial, e = ErrorFromQt(error, s->errorString())] {
                                 if (serial == tcpSerial_)
                                     RaiseError(e);
                             });
                         });
        // Needs no serial: the posted read looks at the data of whatever socket is current when it
        // runs.
        QObject::connect(&socket, &QIODevice::readyRead, &context_, [this] { PostRead(); });
        QObject::connect(&socket, &QIODevice::bytesWritten, &context_, [this, serial](qint64) {
            Post([this, serial] {
                if (serial == tcpSerial_)
                    Raise(events_.onWrite);
            });
        });
    }

    // One read event at a time, raised only while data waits.
    void PostRead()
    {
        // Many arrivals before the event loop gets round to it make one event; a handler that
        // leaves data behind gets another through the read functions.
        if (readPosted_)
            return;
        readPosted_ = true;
        Post([this] {
            // Cleared before the handler runs, so that a Read inside it can post the next event.
            readPosted_ = false;
            // An announcement without data re-arms the datagram socket. That attempt may itself
            // catch a datagram, hence the second look at DataWaiting below.
            if (type_ == sckTypeDatagram && !DataWaiting())
                RearmUdp();
            if (!DataWaiting())
                return;
            // Without a read handler, stream and datagram data stays where it is; a raw message is
            // taken off, or the notifier would fire for it again at once.
            if (events_.onRead) {
                Raise(events_.onRead);
            } else if (type_ == sckTypeRaw) {
                SocketError ignored;
                icmp_.Receive(0, ignored); // nobody reads: drop it
            }
            // Switched on after the handler has had its chance to read; earlier it would fire
            // again for the same message. The handler may have closed the socket, hence the test.
            if (type_ == sckTypeRaw && icmp_.IsOpen())
                icmp_.SetNotifierEnabled(true);
        });
    }

    bool DataWaiting() const override
    {
        if (type_ == sckTypeStream) {
            if (!tcp_)
                return false;
            // Bytes already in Qt's buffer are the quick answer; only without them is the system
            // asked.
            if (tcp_->bytesAvailable() > 0)
                return true;
            // What the system received that the socket has not taken in yet.
            int inSystem = 0;
            const auto handle = tcp_->socketDescriptor();
            return handle >= 0 && ::ioctl(static_cast<int>(handle), FIONREAD, &inSystem) == 0 && inSystem > 0;
        }
        if (type_ == sckTypeDatagram)
            return heldDatagram_.has_value() || (udp_ && udp_->hasPendingDatagrams());
        return icmp_.HasPending();
    }

    void ReleaseTcp()
    {
        // Done before the test for a socket because Disconnect relies on it after Shutdown has
        // already taken the socket away.
        ++tcpSerial_; // events still posted for it are dropped
        if (!tcp_)
            return;
        // The signals are cut first, so that the abort does not report a disconnect the control
        // caused itself.
        QObject::disconnect(tcp_.get(), nullptr, &context_, nullptr);
        tcp_->abort();
        tcp_.reset();
    }

    // Finds the socket by its pointer and destroys it; a pointer no longer in the list is ignored.
    void ForgetClosing(QTcpSocket* socket)
    {
        for (auto it = closing_.begin(); it != closing_.end(); ++it) {
            if (it->get() == socket) {
                (*it)->abort();
                closing_.erase(it);
                return;
            }
        }
    }

    // Accept events still queued for these connections find their handle gone and are dropped.
    void DropPending()
    {
        for (auto& [handle, socket] : pending_)
            socket->abort();
        pending_.clear();
    }

    // Whether a connection from this address may be accepted: when the host names a
    // particular host, only connections from it.
    bool PeerAllowed(const QHostAddress& peer)
    {
        if (hostName_.empty() && !hostAddress_)
            return true;
        if (hostName_ == "0.0.0.0")
            return true;
        const auto expected = ResolveHost();
        // Refusing a peer is no failure of a call the program made, so the lookup leaves no error
        // behind.
        ClearError();
        // A host that cannot be resolved lets nobody in.
        if (!expected)
            return false;
        bool ok = false;
        const auto peerV4 = peer.toIPv4Address(&ok);
        // Compared as 32-bit numbers, so a peer reported in IPv4-mapped form still equals the
        // plain address.
        return ok && peerV4 == expected->toIPv4Address();
    }

    void TakeNewConnections()
    {
        // One signal can stand for several connections, so all waiting ones are taken.
        while (server_ && server_->hasPendingConnections()) {
            std::unique_ptr<QTcpSocket> socket(server_->nextPendingConnection());
            if (!socket)
                break;
            // Qt makes the server the parent of the socket. Without this, destroying the server
            // would delete a socket that the unique_ptr also owns.
            socket->setParent(nullptr);
            // With 16 connections waiting for SetAccept the next is closed at once and raises no
            // event.
            if (!PeerAllowed(socket->peerAddress()) || pending_.size() >= kMaxPending) {
                socket->abort();
                continue;
            }
            const std::int16_t handle = NextHandle();
            pending_[handle] = std::move(socket);
            Post([this, handle] {
                if (pending_.count(handle) != 0)
                    Raise(events_.onAccept, handle);
            });
        }
    }

    // Handles run from 1 to 32767 and then start at 1 again, skipping those still waiting; 0 is
    // never given out. The loop ends because at most 16 are in use.
    std::int16_t NextHandle()
    {
        do {
            nextHandle_ = nextHandle_ >= 32767 ? 1 : static_cast<std::int16_t>(nextHandle_ + 1);
        } while (pending_.count(nextHandle_) != 0);
        return nextHandle_;
    }

    std::optional<std::string> ReadTcp(int maxLength)
    {
        if (!tcp_ || tcp_->state() != QAbstractSocket::ConnectedState)
            return Fail<std::string>(ErrorFromErrno(ENOTCONN));
        const QByteArray bytes = tcp_->read(maxLength);
        if (tcp_->bytesAvailable() > 0)
            PostRead(); // Qt announces new data only; what is left is announced again
        return bytes.toStdString();
    }

    std::optional<std::size_t> WriteTcp(std::string_view data)
    {
        if (!tcp_ || tcp_->state() != QAbstractSocket::ConnectedState)
            return Fail<std::size_t>(ErrorFromErrno(ENOTCONN));
        // Writing nothing succeeds without touching the socket, but only on a live connection.
        if (data.empty())
            return std::size_t{0};
        // Qt takes the bytes into its buffer, so the count says what was accepted, not what has
        // reached the peer. Write events follow as the data leaves.
        const auto written = tcp_->write(data.data(), static_cast<qint64>(data.size()));
        if (written < 0)
            return Fail<std::size_t>(ErrorFromQt(tcp_->error(), tcp_->errorString()));
        return static_cast<std::size_t>(written);
    }

    // ---- UDP ------------------------------------------------------------------------------------
    std::int16_t OpenUdp()
    {
        // Ends whatever was open before, so the local port is free if the old socket held it.
        Close();
        udp_ = std::make_unique<QUdpSocket>();
        udp_->setProxy(QNetworkProxy::NoProxy);
        if (!udp_->bind(QHostAddress::AnyIPv4, AsUnsigned(localPort_))) {
            const auto error = ErrorFromQt(udp_->error(), udp_->errorString());
            udp_.reset();
            return FailNumber(error);
        }
        // Error events carry this number, and Close raises it, so they do not outlive their
        // socket.
        const auto serial = ++udpSerial_;
        QObject::connect(udp_.get(), &QIODevice::readyRead, &context_, [this] { PostRead(); });
        QObject::connect(udp_.get(), &QAbstractSocket::errorOccurred, &context_,
                         [this, serial, s = udp_.get()](QAbstractSocket::SocketError error) {
                             if (rearmingUdp_)
                                 return; // the read that re-arms found nothing: no failure
                             Post([this, serial, e = ErrorFromQt(error, s->errorString())] {
                                 if (serial == udpSerial_)
                                     RaiseError(e);
                             });
                         });
        return 0;
    }

    // Qt announces a waiting datagram once and then holds back every later announcement until
    // a datagram has been read. An announcement that finds nothing left to read (it came for a
    // datagram read meanwhile) would so leave the socket deaf to everything after it: a read
    // attempt, which finds nothing, lets Qt announce the next one. A datagram that arrives
    // just then is kept for the read event.
    void RearmUdp()
    {
        // A datagram already held must not be overwritten by a second one.
        if (!udp_ || heldDatagram_)
            return;
        // Large enough for the biggest payload, so a datagram caught here is kept whole.
        QByteArray buffer(static_cast<qsizetype>(kMaxDatagram), '\0');
        QHostAddress sender;
        quint16 senderPort = 0;
        // Qt signals the failed read during the call itself, so the flag needs to be up only
        // around it.
        rearmingUdp_ = true;
        const auto n = udp_->readDatagram(buffer.data(), buffer.size(), &sender, &senderPort);
        rearmingUdp_ = false;
        // A length of 0 is a genuine empty datagram and is kept; only a negative count means
        // nothing was read.
        if (n >= 0)
            heldDatagram_ = HeldDatagram{std::string(buffer.constData(), static_cast<std::size_t>(n)),
                                         sender, senderPort};
    }

    std::optional<std::string> ReadUdp(int maxLength)
    {
        if (!udp_)
            return Fail<std::string>(ErrorFromErrno(ENOTCONN));
        // The held datagram came off the socket before those still waiting, so it is handed out
        // first.
        if (heldDatagram_) {
            HeldDatagram held = std::move(*heldDatagram_);
            heldDatagram_.reset();
            lastPeer_ = held.sender;
            lastPeerPort_ = held.senderPort;
            // What exceeds maxLength is lost, just as in a direct read: 100 bytes held and a limit
            // of 40 return the first 40.
            if (held.data.size() > static_cast<std::size_t>(maxLength))
                held.data.resize(static_cast<std::size_t>(maxLength));
            if (udp_->hasPendingDatagrams())
                PostRead();
            return std::move(held.data);
        }
        // Nothing waiting is an empty string, not an error, and the last peer stays as it was.
        if (!udp_->hasPendingDatagrams())
            return std::string();
        QByteArray buffer(maxLength, '\0');
        QHostAddress sender;
        quint16 senderPort = 0;
        const auto n = udp_->readDatagram(buffer.data(), maxLength, &sender, &senderPort);
        if (n < 0)
            return Fail<std::string>(ErrorFromQt(udp_->error(), udp_->errorString()));
        lastPeer_ = sender;
        lastPeerPort_ = senderPort;
        // One read takes one datagram; the next gets its own event.
        if (udp_->hasPendingDatagrams())
            PostRead();
        return std::string(buffer.constData(), static_cast<std::size_t>(n));
    }

    std::optional<SocketError> WriteUdp(std::string_view data)
    {
        if (!udp_)
            return ErrorFromErrno(ENOTCONN);
        if (data.size() > kMaxDatagram)
            return ErrorFromErrno(EMSGSIZE);
        const auto address = ResolveHost();
        // ResolveHost has already stored the reason in error_, so that is passed on.
        if (!address)
            return error_;
        if (remotePort_ == 0)
            return ErrorFromErrno(EDESTADDRREQ);
        const auto sent = udp_->writeDatagram(data.data(), static_cast<qint64>(data.size()),
                                              *address, AsUnsigned(remotePort_));
        // A short count is a failure too, since a datagram cannot be completed by a second send.
        if (sent < 0 || static_cast<std::size_t>(sent) != data.size())
            return ErrorFromQt(udp_->error(), udp_->errorString());
        return std::nullopt;
    }

    // ---- ICMP -----------------------------------------------------------------------------------
    std::int16_t OpenIcmp()
    {
        Close();
        if (auto failure = icmp_.Open(AsUnsigned(localPort_), [this] {
                // The notifier fires while data waits: quiet until the read event has run.
                icmp_.SetNotifierEnabled(false);
                PostRead();
            })) {
            return FailNumber(*failure);
        }
        return 0;
    }

    std::optional<std::string> ReadIcmp(int maxLength)
    {
        SocketError error;
        auto message = icmp_.Receive(maxLength, error);
        if (!message)
            return Fail<std::string>(error);
        lastPeer_ = QHostAddress(message->source);
        // ICMP has no ports, so PeerPort reads 0 after such a message.
        lastPeerPort_ = 0;
        return std::move(message->data);
    }

    std::optional<SocketError> WriteIcmp(std::string_view data)
    {
        if (!icmp_.IsOpen())
            return ErrorFromErrno(ENOTCONN);
        const auto address = ResolveHost();
        if (!address)
            return error_;
        return icmp_.Send(data, address->toIPv4Address());
    }

    // Unlike Disconnect this spares nothing: streams still sending in closing_ are aborted as
    // well. Host, ports and handlers stay set.
    void ReleaseAll()
    {
        ReleaseTcp();
        server_.reset();
        DropPending();
        for (auto& socket : closing_) {
            // Cut first, or the abort would post a removal for a socket that is destroyed right
            // here.
            QObject::disconnect(socket.get(), nullptr, &context_, nullptr);
            socket->abort();
        }
        closing_.clear();
        if (udp_) {
            QObject::disconnect(udp_.get(), nullptr, &context_, nullptr);
            udp_.reset();
        }
        heldDatagram_.reset();
        icmp_.Close();
    }

    // The largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of UDP header.
    static constexpr std::size_t kMaxDatagram = 65507;
    static constexpr std::size_t kMaxPending = 16;

    // Receiver of every connection and posted event; declared first so that it goes last
    // and takes the events still posted with it.
    QObject context_;
    Events events_;
    // The last failure. A successful call does not reset it, so a caller who wants to tell old
    // from new clears it first.
    SocketError error_;

    int protocol_ = sckProtocolDefault;
    int type_ = sckTypeStream;
    bool blocking_ = false;
    std::string hostName_;
    // Set only while hostName_ is empty.
    std::optional<QHostAddress> hostAddress_;
    std::map<std::string, QHostAddress> resolved_;
    std::int16_t remotePort_ = 0;
    // Ports are kept in the control's signed form; AsUnsigned converts them for Qt.
    std::int16_t localPort_ = 0;

    std::unique_ptr<QTcpSocket> tcp_;
    std::unique_ptr<QTcpServer> server_;
    // Connections reported by handle and waiting for SetAccept.
    std::map<std::int16_t, std::unique_ptr<QTcpSocket>> pending_;
    std::list<std::unique_ptr<QTcpSocket>> closing_;
    std::int16_t nextHandle_ = 0;

    std::uint64_t tcpSerial_ = 0; // which socket a posted event belongs to
    // True from PostRead until the posted call starts.
    bool readPosted_ = false;

    std::unique_ptr<QUdpSocket> udp_;
    std::uint64_t udpSerial_ = 0;
    struct HeldDatagram {
        std::string data;
        QHostAddress sender;
        quint16 senderPort = 0;
    };
    std::optional<HeldDatagram> heldDatagram_; // read while re-arming, not yet taken
    bool rearmingUdp_ = false;
    SocketDetail::IcmpSocket icmp_;

    // Sender of the last datagram or ICMP message read. It survives Close; Disconnect clears it.
    std::optional<QHostAddress> lastPeer_;
    std::uint16_t lastPeerPort_ = 0;
};

// A static inside the function exists from the first use on, whatever order other static objects
// are built in. The reference lets SetSocketControlFactory exchange it.
SocketControlFactory& InstalledFactory()
{
    static SocketControlFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<SocketControl> CreateRealSocketControl(IcmpSocketKind icmpKind)
{
    return std::make_unique<RealSocketControl>(icmpKind);
}

std::unique_ptr<SocketControl> CreateSocketControl()
{
    // An empty factory means none is installed.
    if (const auto& factory = InstalledFactory())
        return factory();
    return CreateRealSocketControl();
}

// Affects controls created from now on; those already made stay as they are. The returned factory
// lets the caller put the former state back.
SocketControlFactory SetSocketControlFactory(SocketControlFactory factory)
{
    return std::exchange(InstalledFactory(), std::move(factory));
}

} // namespace Platform
