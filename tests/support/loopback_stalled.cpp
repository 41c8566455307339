/*
 * Binds a listener to a loopback port and uses up its accept queue with a connection of its own,
 * held until destruction.
 */
#include "loopback_stalled.h"

#include <QHostAddress>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackStalledPort::LoopbackStalledPort()
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the kernel pick a free one, which getsockname writes back. A failure leaves
    // port_ 0 and ready_ false.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 0) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    filler_.connectToHost(QHostAddress::LocalHost, port_);
    ready_ = filler_.waitForConnected(5000);
}

LoopbackStalledPort::~LoopbackStalledPort()
{
    filler_.abort();
    if (fd_ >= 0)
        ::close(fd_);
}
