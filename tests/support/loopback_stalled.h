// A loopback TCP port whose connections never complete: a listener with a queue of one that
// one connection already fills and that never accepts, so the kernel drops every further
// connection request unanswered. For tests of a connection that neither succeeds nor fails.
#pragma once

#include <QTcpSocket>

class LoopbackStalledPort {
public:
    LoopbackStalledPort();
    ~LoopbackStalledPort();
    LoopbackStalledPort(const LoopbackStalledPort&) = delete;
    LoopbackStalledPort& operator=(const LoopbackStalledPort&) = delete;

    // Whether the queue could be filled (the port is then stalled).
    bool Ready() const { return ready_; }
    quint16 Port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
    QTcpSocket filler_;
    bool ready_ = false;
};
