// A simulated modem on the master side of a pseudo-terminal: it reads the QSP frames the
// link sends, acknowledges each command with an ACK and answers a few commands as a modem
// does (the banner on an empty text frame, "GETRev", "LIST", "CWID"), each reply in a text
// frame of function "s" from the unit the command addressed. It also answers:
//  - "MEM <4 hex digits>" with the address and the byte held there ("001:00FF 3C");
//  - the short-ID and comment commands ("DEV00NOVSET 160:<id>", "COMMENT:<text>") and the
//    saves ("DEV00NOVSAVE", "DEV00SAVE") with ":Ok", keeping the new short ID and comment
//    for its banner;
//  - "STATIONRESET" and "XSTATIONRESET <2 hex digits>" with its ACK, then a restart frame
//    of function "r" with empty text, then a lone ENQ.
//
// Fault knobs: silent (reads but never answers), answer only at one line rate (the rate the
// link set on the device, see PtyPair::SlaveBaudRate), split a reply over several frames, no
// ACK, a wrong block check on replies, hear only the n-th send of a command. Runs on Qt's
// event loop (a socket notifier on the master); tests pump events while they wait for it.
#pragma once

#include "pty_pair.h"

#include <QSocketNotifier>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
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
    // Goes silent (as SetSilent(true)) at the first command that begins with prefix: that
    // command and every later one are neither answered nor taken, until SetSilent(false).
    void SetSilentFrom(const std::string& prefix) { silentFrom_ = prefix; }
    void SetAnswerOnlyAtBaud(int baud) { onlyAtBaud_ = baud; } // 0: any rate
    void SetSplitReplies(int frames) { splitFrames_ = frames < 1 ? 1 : frames; }
    // Splits only the reply to one command (a reply longer than one frame holds).
    void SetSplitReply(const std::string& command, int frames) { splitByCommand_[command] = frames < 1 ? 1 : frames; }
    void SetNoAck(bool on) { noAck_ = on; }
    // A slow unit: what it sends back for a command it heard (its ACK, reply and what follows
    // them) leaves `ms` milliseconds after the command, in the order heard (0: at once).
    void SetReplyDelay(int ms) { replyDelayMs_ = ms < 0 ? 0 : ms; }
    // A unit that hears only the n-th send of one command (counted from now, from 1): every
    // other frame of that command is lost on its way (no ACK, no answer; still in Commands()).
    void SetHearOnlySend(const std::string& command, int n)
    {
        hearOnlyCommand_ = command;
        hearOnlySend_ = n;
        hearOnlyCount_ = 0;
    }
    // A cable that loses a frame now and then: the next frame whose command begins with
    // `prefix` (counted from now) is lost on its way (no ACK, no answer; still in Commands());
    // later ones are heard.
    void SetLoseNextFrom(const std::string& prefix) { loseNextFrom_ = prefix; }
    // The modem's short ID, as its banner reports it; replies then begin with that unit
    // number as a modem's own replies do (instead of the fixed "001:").
    void SetShortId(int id)
    {
        shortId_ = id;
        bannerChanged_ = true;
        repliesFollowShortId_ = true;
    }
    // The serial number its banner reports, in address letters (default "BCD").
    void SetSerialLetters(const std::string& letters)
    {
        serialLetters_ = letters;
        bannerChanged_ = true;
    }
    void SetBadBlockCheck(bool on) { badBlockCheck_ = on; }
    // A firmware that holds only the first `chars` characters of a CWID identifier: the
    // "CWID" command keeps and echoes the identifier cut to them (-1: no limit).
    void SetCwidLimit(int chars) { cwidLimit_ = chars; }
    // A firmware whose answer to the "CWID" command echoes only the first `chars` characters
    // of the identifier, while it keeps the whole one (-1: the echo is whole).
    void SetCwidEchoLimit(int chars) { cwidEchoLimit_ = chars; }
    // The byte "MEM" returns for an address (default: the address's low byte).
    void SetMemory(int address, int value) { memory_[address & 0xFFFF] = value & 0xFF; }
    // What follows the ACK of a station reset: the restart frame, the ENQ.
    void SetResetAnswers(bool restartFrame, bool enq)
    {
        resetRestart_ = restartFrame;
        resetEnq_ = enq;
    }
    // Sends what a restarting modem sends (the restart frame, then a lone ENQ) now, from the
    // unit the last command addressed: the end of a reset whose answers were held back.
    void SendRestart();
    // The same frames, sent for another unit that a test puts behind this modem's line (one
    // adapter, the units on it changed by their answers): what this modem models of the unit
    // that was keyed on it, its transmitter, stays as it is.
    void SendOtherUnitsRestart();

    // Parameter storage, as a modem keeps it (for the parameter read and write jobs):
    //  - "DEV0<n>NOVPARD" answers with the device's pairs once a list is set for it (a
    //    ":Device <n>" line, then "nnn:vvv" pairs, the last one 255:000);
    //  - "DEV0<n>NOVSET nnn:vvv" changes that pair (or adds it before the end pair), ":Ok";
    //  - "DECK00NOVTABLEGET <offset>" answers with that block of the deck table once a table
    //    is set; "DECK00NOVTABLESET <offset><hex>" stores the block, ":Ok";
    //  - "CWID <n>,"<text>"" keeps the new identifier and echoes it as the "CWID" reply does;
    //  - "DECK00NOVSET <2 hex digits>:<hex>" stores the block as the line of that number
    //    (the radio section 00, channel n at n) of the "DECK00NOVPARD" reply set, so that the
    //    deck read gives what was written;
    //  - the saves ("NOVSAVE", "DEV01NOVSAVE", "DEV02NOVSAVE",
    //    "DECK00NOVSAVE", "DECK00NOVTABLESAVE") and "FACTORYDEFAULTS" answer ":Ok".
    void SetDeviceList(int device, const std::vector<std::pair<int, int>>& pairs)
    {
        deviceLists_[device] = pairs;
    }
    const std::vector<std::pair<int, int>>& DeviceList(int device) { return deviceLists_[device]; }
    void SetDeckTable(const std::vector<int>& values) { deckTable_ = values; }
    // What "FACTORYDEFAULTS" puts back once it is set: the device lists, comment, CWID reply
    // and short ID of a modem fresh from the factory (the deck table, its calibration, stays).
    struct FactoryState {
        std::map<int, std::vector<std::pair<int, int>>> deviceLists;
        std::string comment;
        std::string cwidReply;
        int shortId = 1;
    };
    void SetFactoryState(FactoryState state) { factory_ = std::move(state); }
    // Stops or resumes reading the master (the simulated bootloader takes over the line while
    // the modem is in its bootloader).
    void SetListening(bool on) { notifier_->setEnabled(on); }
    const std::vector<int>& DeckTable() const { return deckTable_; }

    // Deck tuning and test mode (tuning and user test windows): "DEV0<n>SET nnn:vvv", "ONTP",
    // "TXON <mode>", "TXOFF", the "TJDECK00SET" and "DECK00SET" blocks and the adjust words
    // ("ADJUSTFLAT", "MODSET", "GAINRXSET", "CSSET", "ADJUSTFRONT", "ADJTXFREQ") answer ":Ok";
    // the readings "GETFWPOWER", "GETRVPOWER", "GETRawFWPOWER", "GETRSSI", "GETRawRSSI",
    // "GETPEAK", "GETRawTEMP" and "DIAG" answer fixed values (SetReply changes them).

    // Calibration and production programming (LED, serial number and external I/O tests):
    //  - "LED <2 hex digits>" answers ":Ok" and keeps the code (LedCode(), -1 before one);
    //  - "INITZORUVUR <26 hex digits>" checks the block's CRC-32 (the deck table block's start
    //    value, register least significant byte first): a good block answers ":Ok" and keeps
    //    the serial number and short ID (its banner then names the new serial number and
    //    short ID, and after SetShortId its later replies come from that short ID), a bad one
    //    answers "CRC Error";
    //  - "EXT1S", "EXT1C", "EXT2S", "EXT2C" answer ":Ok" and ground (0.2 V) or open (12.0 V)
    //    the line in the "DIAG" reply; a line set as an input answers "Not an output".
    // With SetAnswerAltFunction frames of function "t" (remote units) are answered as "s".
    void SetAnswerAltFunction(bool on) { answerAltFunction_ = on; }
    void SetInputLine(int line, bool input) { inputLine_[line == 2 ? 1 : 0] = input; }
    int LedCode() const { return ledCode_; }
    long long InitSerialNumber() const { return initSerial_; } // -1 before a good command
    int InitShortId() const { return initShortId_; }
    int InitCrcErrors() const { return initCrcErrors_; }
    // The QSP function letter of each command in Commands().
    const std::vector<char>& CommandFunctions() const { return functions_; }
    // The unit address letters of each command in Commands() (the unit it went to).
    const std::vector<std::string>& CommandUnits() const { return units_; }

    // What it saw.
    const std::vector<std::string>& Commands() const { return commands_; } // texts without CR
    int FramesAnswered() const { return answered_; }
    int FramesIgnored() const { return ignored_; } // silent, wrong rate, or unknown command
    int AcksReceived() const { return acksReceived_; }
    int BadFramesReceived() const { return badFrames_; }
    // Every byte read from the line, framed or not (a test's raw data counts too).
    std::size_t BytesReceived() const { return bytesReceived_; }
    // The rate the link had set when the last frame arrived.
    int LastFrameBaud() const { return lastBaud_; }
    // Station resets answered, and the short ID and comment the modem holds now.
    int ResetsDone() const { return resets_; }
    // Whether its transmitter is keyed: from a heard "TXON <mode>" to a "TXOFF" or a reset.
    bool Keyed() const { return keyed_; }
    // Bytes written to this unit's line that it has not read yet (0 once it has heard all).
    int Unread() const { return pty_.UnreadAtMaster(); }
    // The transmitter as the test puts it: one simulated modem standing for two units in turn
    // (another unit with its own transmitter put on the same adapter).
    void SetKeyed(bool on) { keyed_ = on; }
    int ShortId() const { return shortId_; }
    const std::string& Comment() const { return comment_; }
    // The reply it gives now to a command with a set reply ("CWID" echoes the last CWID set).
    std::string ReplyTo(const std::string& command) const
    {
        const auto reply = replies_.find(command);
        return reply != replies_.end() ? reply->second : std::string();
    }

private:
    void OnReadable();
    void Take(char c);
    void FrameComplete();
    void Answer(const std::string& letters, const std::string& text);
    // The reply of a command answered by its contents rather than a fixed text; false when
    // the command is not one of them. afterReply is sent after the reply frame(s).
    bool BuiltInReply(const std::string& text, std::string& reply, std::string& afterReply,
                      const std::string& letters);
    std::string Banner() const;
    // The parameter-storage commands above; false when the command is not one of them.
    bool ParameterReply(const std::string& text, std::string& reply);
    // The deck tuning commands above; false when the command is not one of them.
    static bool TuningReply(const std::string& text, std::string& reply);
    // The calibration commands above; false when the command is not one of them.
    bool CalibrationReply(const std::string& text, std::string& reply);

    PtyPair& pty_;
    std::unique_ptr<QSocketNotifier> notifier_;
    int replyDelayMs_ = 0;
    // Writes an answer to the line, after the reply delay of a slow unit.
    void SendAnswer(const std::string& bytes);
    std::map<std::string, std::string> replies_;
    bool silent_ = false;
    std::optional<std::string> silentFrom_;
    int onlyAtBaud_ = 0;
    int splitFrames_ = 1;
    std::map<std::string, int> splitByCommand_;
    bool noAck_ = false;
    std::optional<std::string> hearOnlyCommand_;
    int hearOnlySend_ = 0;
    int hearOnlyCount_ = 0;
    std::optional<std::string> loseNextFrom_;
    bool badBlockCheck_ = false;
    int cwidLimit_ = -1;
    int cwidEchoLimit_ = -1;
    std::map<int, int> memory_;
    bool resetRestart_ = true;
    bool resetEnq_ = true;
    int resets_ = 0;
    bool keyed_ = false;
    int shortId_ = 1;
    // The short ID a good "INITZORUVUR " gave, taken once its reply is formatted.
    std::optional<int> shortIdAfterReply_;
    std::string comment_ = "Lab unit 3";
    std::string serialLetters_ = "BCD";
    std::string lastLetters_;
    bool bannerChanged_ = false;
    bool repliesFollowShortId_ = false;
    std::map<int, std::vector<std::pair<int, int>>> deviceLists_;
    std::vector<int> deckTable_;
    std::optional<FactoryState> factory_;
    bool answerAltFunction_ = false;
    bool inputLine_[2] = {false, false};
    int ledCode_ = -1;
    long long initSerial_ = -1;
    int initShortId_ = -1;
    int initCrcErrors_ = 0;
    std::vector<char> functions_;
    std::vector<std::string> units_;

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
    std::size_t bytesReceived_ = 0;
    int lastBaud_ = 0;
};
