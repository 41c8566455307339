// Parts of the real socket control shared between its files: the one table of error numbers
// and the ICMP socket.
#pragma once

#include "platform/socketcontrol.h"

#include <QAbstractSocket>
#include <QSocketNotifier>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QString;

namespace Platform::SocketDetail {

// The number of an error the table does not know.
inline constexpr std::int16_t kUnknownSocketError = 24999;

struct SocketError {
    std::int16_t number = 0;
    std::string text;
};

// The control's error for a Qt socket error (Qt's text refines a few of its broad errors and
// is used as the text when the table has none).
SocketError ErrorFromQt(QAbstractSocket::SocketError error, const QString& qtText);
// The control's error for a system error number.
SocketError ErrorFromErrno(int systemError);

// One ICMP socket: raw when permitted, else Linux's ICMP datagram socket, whose messages are
// given the IP header a raw socket delivers and whose echo replies carry the identifier that
// the program sent (the kernel replaces it with the socket's own on the way out).
class IcmpSocket {
public:
    explicit IcmpSocket(IcmpSocketKind kind);
    ~IcmpSocket();
    IcmpSocket(const IcmpSocket&) = delete;
    IcmpSocket& operator=(const IcmpSocket&) = delete;

    // Opens the socket; onReadable runs (from the event loop) while a message waits.
    std::optional<SocketError> Open(std::uint16_t localPort, std::function<void()> onReadable);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    bool IsDatagramKind() const { return datagram_; }

    struct Message {
        std::string data;        // IP header first
        std::uint32_t source = 0; // host byte order
    };
    // One message, at most maxLength characters; std::nullopt with error set on failure.
    std::optional<Message> Receive(int maxLength, SocketError& error);
    // Sends one ICMP message to destination (host byte order).
    std::optional<SocketError> Send(std::string_view message, std::uint32_t destination);
    // The notifier is quiet while a read event is on its way.
    void SetNotifierEnabled(bool enabled)
    {
        if (notifier_)
            notifier_->setEnabled(enabled);
    }
    // Whether another message waits now.
    bool HasPending() const;
    std::optional<std::uint16_t> BoundPort() const;

private:
    std::optional<SocketError> OpenKind(bool datagram, std::uint16_t localPort);

    IcmpSocketKind kind_;
    int fd_ = -1;
    bool datagram_ = false;
    std::optional<std::uint16_t> lastEchoId_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace Platform::SocketDetail
