// A modem on a loopback TCP port, for links routed over TCP.
//
// As the modem's IP port it speaks what the serial port speaks: it reads the QSP frames the
// link sends, acknowledges each with an ACK and answers known commands in a text frame of
// function "s" (the frame SimModem builds). As the modem's Zova port it reads CR LF text
// lines and answers each known one with its reply text as it stands (replies hold their own
// line ends, "250 OK" included).
//
// One client at a time. Runs on Qt's event loop; tests pump events while they wait for it.
#pragma once

#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <memory>
#include <string>
#include <vector>

class LoopbackModem {
public:
    enum class Port { Ip, Zova };

    explicit LoopbackModem(Port kind);
    ~LoopbackModem();
    LoopbackModem(const LoopbackModem&) = delete;
    LoopbackModem& operator=(const LoopbackModem&) = delete;

    // The port it listens on (127.0.0.1); 0 when it could not listen.
    quint16 ListenPort() const { return server_.serverPort(); }

    // Replies by command text (without CR / CR LF).
    void SetReply(const std::string& command, const std::string& reply) { replies_[command] = reply; }
    void SetSilent(bool on) { silent_ = on; }

    // Sends bytes to the connected client as they stand.
    void Send(const std::string& bytes);
    // Closes the client's connection from this side.
    void CloseClient();

    bool ClientConnected() const;
    int Connections() const { return connections_; }
    const std::vector<std::string>& Commands() const { return commands_; }
    int AcksReceived() const { return acks_; }
    const std::string& Received() const { return received_; } // every byte, as it came
    std::size_t SentBytes() const { return sent_; }

private:
    void OnNewConnection();
    void OnReadable();
    void TakeIp(char c);
    void TakeZova(char c);
    void Answer(const std::string& letters, const std::string& command);

    Port kind_;
    QTcpServer server_;
    std::unique_ptr<QTcpSocket> client_;
    std::map<std::string, std::string> replies_;
    bool silent_ = false;
    int connections_ = 0;
    std::vector<std::string> commands_;
    int acks_ = 0;
    std::string received_;
    std::size_t sent_ = 0;

    // Frame or line being read.
    bool inFrame_ = false;
    bool inText_ = false;
    bool awaitCheck_ = false;
    std::string letters_;
    std::string text_;
};
