// A simulated modem on the master side of a pseudo-terminal: it reads the QSP frames the
// link sends, acknowledges each command with an ACK and answers a few commands as a modem
// does (the banner on an empty text frame, "GETRev", "LIST"), each reply in a text frame of
// function "s" from the unit the command addressed.
//
// Fault knobs: silent (reads but never answers), answer only at one line rate (the rate the
// link set on the device, see PtyPair::SlaveBaudRate), split a reply over several frames, no
// ACK, a wrong block check on replies. Runs on Qt's event loop (a socket notifier on the
// master); tests pump events while they wait for it.
#pragma once

#include "pty_pair.h"

#include <QSocketNotifier>

#include <map>
#include <memory>
#include <string>
#include <vector>

class SimModem {
public:
    // A plain frame as a modem builds it: SOH, unit letters, ".", port digit, function, STX,
    // text, the CR when withCr, EOT and the XOR block check (plus badBlockCheck).
    static std::string Frame(const std::string& unitLetters, int port, char function,
                             const std::string& text, bool withCr, bool badBlockCheck = false);

    explicit SimModem(PtyPair& pty);
    ~SimModem();
    SimModem(const SimModem&) = delete;
    SimModem& operator=(const SimModem&) = delete;

    // Replies, by command text (without its CR). Defaults: "" the banner, "GETRev", "LIST".
    void SetReply(const std::string& command, const std::string& reply) { replies_[command] = reply; }
    static const std::string& DefaultBanner();

    // Knobs.
    void SetSilent(bool on) { silent_ = on; }
    void SetAnswerOnlyAtBaud(int baud) { onlyAtBaud_ = baud; } // 0: any rate
    void SetSplitReplies(int frames) { splitFrames_ = frames < 1 ? 1 : frames; }
    void SetNoAck(bool on) { noAck_ = on; }
    void SetBadBlockCheck(bool on) { badBlockCheck_ = on; }

    // What it saw.
    const std::vector<std::string>& Commands() const { return commands_; } // texts without CR
    int FramesAnswered() const { return answered_; }
    int FramesIgnored() const { return ignored_; } // silent, wrong rate, or unknown command
    int AcksReceived() const { return acksReceived_; }
    int BadFramesReceived() const { return badFrames_; }
    // The rate the link had set when the last frame arrived.
    int LastFrameBaud() const { return lastBaud_; }

private:
    void OnReadable();
    void Take(char c);
    void FrameComplete();
    void Answer(const std::string& letters, const std::string& text);

    PtyPair& pty_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<std::string, std::string> replies_;
    bool silent_ = false;
    int onlyAtBaud_ = 0;
    int splitFrames_ = 1;
    bool noAck_ = false;
    bool badBlockCheck_ = false;

    // Frame reader.
    enum class State { Hunt, Body, DleInText, BlockCheck };
    State state_ = State::Hunt;
    std::string raw_;     // SOH .. EOT as received, without inserted DLEs
    bool transparent_ = false;
    int blockCheck_ = 0;

    std::vector<std::string> commands_;
    int answered_ = 0;
    int ignored_ = 0;
    int acksReceived_ = 0;
    int badFrames_ = 0;
    int lastBaud_ = 0;
};
