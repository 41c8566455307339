/*
 * Listens on a loopback port for one client at a time, logs the commands it sends and answers them
 * from a table of canned replies. OnReadable hands the bytes singly to TakeIp or TakeZova, as the
 * port kind says, and these gather a command in text_. Their state lives in members, so a command
 * split over several reads still comes out whole.
 */
#include "loopback_modem.h"

#include "sim_modem.h"

#include <QHostAddress>

namespace {

constexpr char kSoh = 1;
constexpr char kStx = 2;
constexpr char kEot = 4;
constexpr char kAck = 6;

} // namespace

LoopbackModem::LoopbackModem(Port kind)
    : kind_(kind)
{
    if (kind_ == Port::Ip) {
        replies_[""] = SimModem::DefaultBanner();
        replies_["GETRev"] = "001:3";
    } else {
        replies_["GETRev"] = "001:3\r\n250 OK\r\n";
    }
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { OnNewConnection(); });
}

LoopbackModem::~LoopbackModem()
{
    // The parser strings and the reply table are destroyed before client_, so its signal must not
    // reach OnReadable from here on.
    if (client_)
        QObject::disconnect(client_.get(), nullptr, &server_, nullptr);
}

void LoopbackModem::OnNewConnection()
{
    while (QTcpSocket* next = server_.nextPendingConnection()) {
        if (client_) {
            next->abort(); // one client at a time
            next->deleteLater();
            continue;
        }
        // The server is the parent of a socket it hands out; detaching it leaves client_ the sole
        // owner.
        next->setParent(nullptr);
        client_.reset(next);
        ++connections_;
        QObject::connect(next, &QIODevice::readyRead, &server_, [this] { OnReadable(); });
    }
}

bool LoopbackModem::ClientConnected() const
{
    return client_ && client_->state() == QAbstractSocket::ConnectedState;
}

void LoopbackModem::Send(const std::string& bytes)
{
    if (client_ && client_->write(bytes.data(), static_cast<qint64>(bytes.size())) > 0) {
        sent_ += bytes.size();
        client_->flush(); // on the wire now, not at the next turn of the event loop
    }
}

void LoopbackModem::CloseClient()
{
    if (!client_)
        return;
    QObject::disconnect(client_.get(), nullptr, &server_, nullptr);
    client_->disconnectFromHost();
    client_->abort();
    client_.reset();
}

void LoopbackModem::OnReadable()
{
    if (!client_)
        return;
    const QByteArray bytes = client_->readAll();
    received_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    for (const char c : bytes) {
        if (kind_ == Port::Ip)
            TakeIp(c);
        else
            TakeZova(c);
    }
}

// Plain frames only (the link sends its commands plain): SOH, letters, [".", digit],
// function, STX, text, CR, EOT, block check.
void LoopbackModem::TakeIp(char c)
{
    // The byte after EOT completes the frame whatever its value, so a block check equal to SOH or
    // ACK is not read as one. SOH "AB" STX "GETRev" CR EOT and a check byte give letters_ "AB" and
    // command "GETRev".
    if (awaitCheck_) {
        awaitCheck_ = false;
        std::string command = text_;
        if (!command.empty() && command.back() == '\r')
            command.pop_back();
        commands_.push_back(command);
        Answer(letters_, command);
        return;
    }
    if (!inFrame_) {
        if (c == kAck)
            ++acks_;
        if (c == kSoh) {
            inFrame_ = true;
            inText_ = false;
            letters_.clear();
            text_.clear();
        }
        return;
    }
    if (!inText_) {
        // Characters outside A to P are dropped here, so a header "AB.1s" leaves "AB" as the
        // letters for the reply.
        if (c == kStx)
            inText_ = true;
        else if (c >= 'A' && c <= 'P')
            letters_ += c;
        return;
    }
    if (c == kEot) {
        inFrame_ = false;
        awaitCheck_ = true;
        return;
    }
    text_ += c;
}

void LoopbackModem::TakeZova(char c)
{
    if (c == '\n') {
        std::string command = text_;
        text_.clear();
        if (!command.empty() && command.back() == '\r')
            command.pop_back();
        commands_.push_back(command);
        // Silence comes after the logging, so a test can still see which commands went unanswered.
        if (silent_)
            return;
        if (const auto it = replies_.find(command); it != replies_.end())
            Send(it->second);
        return;
    }
    text_ += c;
}

void LoopbackModem::Answer(const std::string& letters, const std::string& command)
{
    if (silent_)
        return;
    // The ACK goes out even for a command with no reply, and in one write with the frame when
    // there is one.
    std::string out(1, kAck);
    if (const auto it = replies_.find(command); it != replies_.end())
        out += SimModem::Frame(letters, 0, 's', it->second, true);
    Send(out);
}
