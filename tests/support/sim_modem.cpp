/*
 * Plays a modem on the master side of a pseudo-terminal, so that a program on the slave side can
 * send it framed commands and read its replies. Arriving bytes wake a socket notifier and go one
 * by one through a receiver state machine, which hands on a frame once its block check comes out
 * at zero. The frame's text is then logged, held against the switches that make the modem deaf or
 * silent, and answered. A reply comes from the table of fixed replies if the exact text is there,
 * and otherwise from the built-in handlers, which also change the simulated settings that later
 * replies show. The answer goes out as an ACK followed by one or more frames, at once or after a
 * set delay.
 */
#include "sim_modem.h"

#include "foundation/general.h"
#include "params/deckblocks.h"

#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kSoh = 1;
constexpr char kStx = 2;
constexpr char kEot = 4;
constexpr char kAck = 6;
constexpr char kDle = 16;
constexpr char kCr = 13;
constexpr char kEnq = 5;

// A text shorter than the prefix simply compares unequal, so callers need no length check before
// this one.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Guards the base-16 std::stoi calls below, which would throw on text that does not start with a
// hex digit.
bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

// Answer compares the stored reply with this text to tell whether the stock banner is still in
// place, so both have to come from here.
const std::string& SimModem::DefaultBanner()
{
    static const std::string banner = "001:LUMENWAVE v2.10.05 Zoruvur-MX BCD \"Lab unit 3\"";
    return banner;
}

// Builds SOH, letters, optional port, function, STX, text, optional CR and EOT, then appends the
// XOR of all those bytes. A port outside 0 to 9 leaves out the "." and digit. With no letters,
// port -1, function 's' and no text or CR, the check is 01 ^ 73 ^ 02 ^ 04 = 74 hex; a receiver
// that XORs the check byte in as well ends at zero.
std::string SimModem::Frame(const std::string& unitLetters, int port, char function,
                            const std::string& text, bool withCr, bool badBlockCheck)
{
    std::string frame(1, kSoh);
    frame += unitLetters;
    if (port >= 0 && port <= 9) {
        frame += '.';
        frame += static_cast<char>('0' + port);
    }
    frame += function;
    frame += kStx;
    frame += text;
    if (withCr)
        frame += kCr;
    frame += kEot;
    int check = 0;
    for (const char c : frame)
        check ^= static_cast<unsigned char>(c);
    // Flipping fixed bits makes the check differ from the right one whatever the frame holds.
    if (badBlockCheck)
        check ^= 0x55;
    frame += static_cast<char>(check);
    return frame;
}

SimModem::SimModem(PtyPair& pty) : pty_(pty)
{
    // Keys are matched against the whole command text, case included, and an entry here takes
    // precedence over the built-in handlers.
    replies_[""] = DefaultBanner();
    replies_["GETRev"] = "001:3";
    replies_["LIST"] = "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                       "T1=03 X04 T2=05 PM=06 RM=07 DM=08 BF=0100/0200";
    replies_["CWID"] = "001:CWID is 30,\"LAB3\",";
    replies_["GETFWPOWER"] = "001:Forward Power: 05.0 Watts";
    replies_["GETRVPOWER"] = "001:Reverse Power: 00.2 Watts";
    replies_["GETRawFWPOWER"] = "001:Raw_Forward Power: 80";
    replies_["GETRSSI"] = "001:RSSI: -090 Dbm";
    replies_["GETRawRSSI"] = "001:Raw_RSSI: 64";
    replies_["GETPEAK"] = "001:Peak: 01.5 Volts";
    replies_["GETRawTEMP"] = "001:Raw_Temperature: 55";
    // The values after "EXT1=" and "EXT2=" must stay four characters wide, because
    // CalibrationReply overwrites exactly four characters in place.
    replies_["DIAG"] = "001:Unit ID=001,FPWR=05.0,RPWR=00.3,RSSI=-080,Remote RSSI=-070,TEMP=+025,"
                       "SWB+=13.8,PEAK=01.5,EXT1=00.9,EXT2=12.0,Good=014,Total=015";
    notifier_ = std::make_unique<QSocketNotifier>(pty_.MasterFd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
}

SimModem::~SimModem() = default;

// Drains the descriptor until read gives nothing more or fails. The master therefore has to be
// non-blocking: on a blocking one the last read would stall the event loop.
void SimModem::OnReadable()
{
    std::array<char, 1024> buffer{};
    while (true) {
        const ssize_t n = ::read(pty_.MasterFd(), buffer.data(), buffer.size());
        if (n <= 0)
            break;
        bytesReceived_ += static_cast<std::size_t>(n);
        for (ssize_t i = 0; i < n; ++i)
            Take(buffer[static_cast<std::size_t>(i)]);
    }
}

// Receiver state machine, fed one byte at a time, so a frame may arrive split over several reads.
// The block check is a running XOR from SOH to the check byte. A DLE that acts as a marker enters
// neither raw_ nor the check, so FrameComplete sees the same layout for plain and transparent
// frames.
void SimModem::Take(char c)
{
    switch (state_) {
    case State::Hunt:
        // An ACK counts only between frames; inside one the same byte is ordinary content.
        if (c == kAck) {
            ++acksReceived_;
        } else if (c == kSoh) {
            // SOH itself belongs to the block check, so the XOR starts from it and not from zero.
            raw_.assign(1, c);
            blockCheck_ = static_cast<unsigned char>(c);
            transparent_ = false;
            state_ = State::Body;
        }
        break;
    case State::Body:
        if (c == kDle) {
            // After the function letter: a transparent frame; in its text: the next
            // character is literal; before the closing EOT: the end.
            if (!transparent_ && raw_.find(kStx) == std::string::npos) {
                // No STX yet means the DLE stands before the text. In a plain frame whose text has
                // begun, a DLE takes neither branch and is dropped.
                transparent_ = true;
            } else if (transparent_) {
                state_ = State::DleInText;
            }
            break;
        }
        raw_ += c;
        blockCheck_ ^= static_cast<unsigned char>(c);
        // In a transparent frame a bare EOT is text; there only DLE followed by EOT ends the
        // frame.
        if (c == kEot && !transparent_)
            state_ = State::BlockCheck;
        // Without this limit a frame whose EOT was lost would swallow everything that follows.
        // Giving up here does not count as a bad frame.
        if (raw_.size() > 4096)
            state_ = State::Hunt;
        break;
    case State::DleInText:
        // The byte after a DLE is stored and checked as it is, so a doubled DLE leaves one DLE in
        // the text.
        raw_ += c;
        blockCheck_ ^= static_cast<unsigned char>(c);
        state_ = c == kEot ? State::BlockCheck : State::Body;
        break;
    case State::BlockCheck:
        // XORing the received check into the running one gives zero exactly when the two are
        // equal.
        blockCheck_ ^= static_cast<unsigned char>(c);
        state_ = State::Hunt;
        if (blockCheck_ != 0)
            ++badFrames_;
        else
            FrameComplete();
        break;
    }
}

void SimModem::SendRestart()
{
    keyed_ = false; // a restarting modem does not transmit
    SendOtherUnitsRestart();
}

// Sends the restart frame and an ENQ but leaves keyed_ alone, unlike SendRestart. The frame
// carries the unit letters of the last accepted command and is written directly, so the reply
// delay does not apply to it.
void SimModem::SendOtherUnitsRestart()
{
    pty_.WriteMaster(Frame(lastLetters_, 0, 'r', "", false, badBlockCheck_) + std::string(1, kEnq));
}

// Takes the checked frame apart and decides whether it gets an answer. For example SOH "AB.0s" STX
// "LIST" CR EOT gives letters "AB", function 's' and text "LIST". The order of the tests matters:
// a command is logged before the silence, baud and loss switches are tried, so the logs also hold
// commands that went unanswered.
void SimModem::FrameComplete()
{
    // raw_: SOH letters ["." digit] function STX text [CR] EOT
    std::size_t pos = 1;
    std::string letters;
    // The run of letters ends by itself at the function letter, since those accepted below are
    // lower case.
    while (pos < raw_.size() && raw_[pos] >= 'A' && raw_[pos] <= 'P')
        letters += raw_[pos++];
    if (pos < raw_.size() && raw_[pos] == '.')
        pos += 2;
    if (pos >= raw_.size())
        return;
    const char function = raw_[pos++];
    if (pos < raw_.size() && raw_[pos] == kStx)
        ++pos;
    // The count leaves off the closing EOT. If pos already stands at the end, the unsigned count
    // wraps to a huge value and substr still returns an empty text.
    std::string text = raw_.substr(pos, raw_.size() - pos - 1); // up to the EOT
    if (!text.empty() && text.back() == kCr)
        text.pop_back();
    // Read for each frame that gets this far, before the function letter is judged, because the
    // baud filter below needs the rate in force now.
    lastBaud_ = pty_.SlaveBaudRate();
    if (function != 's' && !(function == 't' && answerAltFunction_)) {
        ++ignored_;
        return;
    }
    commands_.push_back(text);
    functions_.push_back(function);
    units_.push_back(letters);
    lastLetters_ = letters;
    // The command that matches the prefix already goes unanswered, and silent_ stays set for those
    // after it.
    if (silentFrom_ && text.rfind(*silentFrom_, 0) == 0) {
        silentFrom_.reset();
        silent_ = true;
    }
    if (silent_ || (onlyAtBaud_ != 0 && lastBaud_ != onlyAtBaud_)) {
        ++ignored_;
        return;
    }
    // The counter moves only when the text matches, thanks to the short circuit. With
    // hearOnlySend_ at 3, the first and second sendings are ignored, the third passes, and a
    // fourth is ignored again.
    if (hearOnlyCommand_ && text == *hearOnlyCommand_ && ++hearOnlyCount_ != hearOnlySend_) {
        ++ignored_;
        return;
    }
    // Works once: the trigger is cleared, so a resend of the same command gets through.
    if (loseNextFrom_ && text.rfind(*loseNextFrom_, 0) == 0) {
        loseNextFrom_.reset();
        ++ignored_;
        return;
    }
    Answer(letters, text);
}

// Builds the banner from the current short ID, serial letters and comment. The ID is padded to
// three digits, so 7 shows as "007", while a four-digit ID is printed in full.
std::string SimModem::Banner() const
{
    char unit[16];
    std::snprintf(unit, sizeof unit, "%03d", shortId_);
    return std::string(unit) + ":LUMENWAVE v2.10.05 Zoruvur-MX " + serialLetters_ + " \"" + comment_ + "\"";
}

// Answers the commands that read and store parameters. True means reply is filled; false lets
// BuiltInReply try its other handlers, and one branch returns false on purpose after it has
// already stored a value.
bool SimModem::ParameterReply(const std::string& text, std::string& reply)
{
    // The length is tested first, so the iterators never pass the end of the text.
    auto digitsAt = [&text](std::size_t from, std::size_t count) {
        return text.size() >= from + count &&
               std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                           text.begin() + static_cast<std::ptrdiff_t>(from + count),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    // "DEV0<n>NOVPARD"
    if (text.size() == 12 && StartsWith(text, "DEV0") && text.compare(5, 7, "NOVPARD") == 0 &&
        digitsAt(4, 1)) {
        const int device = text[4] - '0';
        const auto list = deviceLists_.find(device);
        if (list == deviceLists_.end())
            return false;
        reply = "001:Device " + std::to_string(device) + "\r";
        for (std::size_t i = 0; i < list->second.size(); ++i) {
            // Room for two ints of any value: 11 characters each, the colon and the terminating
            // zero make 24.
            char pair[24];
            std::snprintf(pair, sizeof pair, "%03d:%03d", list->second[i].first, list->second[i].second);
            reply += pair;
            // Four pairs go on a line, and the last pair closes its line too: six pairs give a CR
            // after the fourth and the sixth.
            reply += (i % 4 == 3 || i + 1 == list->second.size()) ? "\r" : ", ";
        }
        return true;
    }
    // "DEV0<n>NOVSET nnn:vvv": the short ID (device 0, number 160) is answered below.
    if (text.size() >= 19 && text.size() <= 22 && StartsWith(text, "DEV0") &&
        text.compare(5, 7, "NOVSET ") == 0 && digitsAt(4, 1) && digitsAt(12, 3) && text[15] == ':' &&
        digitsAt(16, text.size() - 16)) {
        const int device = text[4] - '0';
        const int number = std::stoi(text.substr(12, 3));
        const int value = std::stoi(text.substr(16));
        // A device without a list gets an empty one here, so it can be read back from now on.
        auto& pairs = deviceLists_[device];
        const auto at = std::find_if(pairs.begin(), pairs.end(),
                                     [number](const auto& p) { return p.first == number; });
        // Number 255 is kept as the last pair. Adding 7 to a list of 1, 2, 255 gives 1, 2, 7, 255.
        // A 255 that is not in the list is not added, yet the command is still answered with Ok.
        if (at != pairs.end())
            at->second = value;
        else if (number != 255)
            pairs.insert(pairs.empty() || pairs.back().first != 255 ? pairs.end() : pairs.end() - 1,
                         {number, value});
        // The list now holds the value, but shortId_ is set in BuiltInReply, which gets its turn
        // only if this returns false.
        if (device == 0 && number == 160)
            return false;
        reply = "001:Ok";
        return true;
    }
    // "DECK00NOVTABLEGET <offset>"
    if (StartsWith(text, "DECK00NOVTABLEGET ") && text.size() == 22 &&
        std::all_of(text.begin() + 18, text.end(), IsHexDigit)) {
        if (deckTable_.empty())
            return false;
        const int offset = std::stoi(text.substr(18), nullptr, 16);
        reply = "001:Radio Deck 0 Table \r" + text.substr(18) + ":";
        // Gives up to 32 entries: offset 0010 covers entries 16 to 47. Near the end of the table
        // the line is shorter, and past the end it holds no data.
        for (int i = offset; i < offset + 32 && i < static_cast<int>(deckTable_.size()); ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", deckTable_[static_cast<std::size_t>(i)] & 0xFF);
            reply += hex;
        }
        reply += "\r";
        return true;
    }
    // "DECK00NOVTABLESET <offset><hex>"
    if (StartsWith(text, "DECK00NOVTABLESET ") && text.size() >= 22 && (text.size() - 22) % 2 == 0 &&
        std::all_of(text.begin() + 18, text.end(), IsHexDigit)) {
        const int offset = std::stoi(text.substr(18, 4), nullptr, 16);
        for (std::size_t i = 22; i + 1 < text.size(); i += 2) {
            // Each pair of hex digits fills one entry, so "00200A0B" puts 10 at entry 32 and 11 at
            // entry 33. Writing past the end grows the table, with zeros in any gap.
            const std::size_t at = static_cast<std::size_t>(offset) + (i - 22) / 2;
            if (deckTable_.size() <= at)
                deckTable_.resize(at + 1, 0);
            deckTable_[at] = std::stoi(text.substr(i, 2), nullptr, 16);
        }
        reply = "001:Ok";
        return true;
    }
    // "CWID <n>,"<text>""
    if (StartsWith(text, "CWID ") && text.size() >= 9) {
        const std::size_t comma = text.find(',');
        // Asking for a character beyond the opening quote keeps a lone quote from counting as both
        // opening and closing, and keeps the length computed below from wrapping.
        if (comma == std::string::npos || !digitsAt(5, comma - 5) || comma + 2 >= text.size() ||
            text[comma + 1] != '"' || text.back() != '"')
            return false;
        // The identifier between the quotes, cut to what this modem holds.
        std::string id = text.substr(comma + 2, text.size() - comma - 3);
        if (cwidLimit_ >= 0 && id.size() > static_cast<std::size_t>(cwidLimit_))
            id.resize(static_cast<std::size_t>(cwidLimit_));
        const std::string echo = "001:CWID is " + text.substr(5, comma - 5) + ",\"" + id + "\",";
        // Stored so that a later plain "CWID" reads the new identifier back.
        replies_["CWID"] = echo;
        reply = echo;
        // Shortens only the direct reply; the stored one keeps the whole identifier, so the echo
        // and a later read can differ. A negative limit means no limit, here and above.
        if (cwidEchoLimit_ >= 0 && id.size() > static_cast<std::size_t>(cwidEchoLimit_))
            reply = "001:CWID is " + text.substr(5, comma - 5) + ",\"" +
                    id.substr(0, static_cast<std::size_t>(cwidEchoLimit_)) + "\",";
        return true;
    }
    // Restores the device lists, comment, identifier and short ID, but not the deck table. Without
    // stored defaults nothing changes; either way the command gets its Ok further down.
    if (text == "FACTORYDEFAULTS" && factory_) {
        deviceLists_ = factory_->deviceLists;
        comment_ = factory_->comment;
        replies_["CWID"] = factory_->cwidReply;
        shortId_ = factory_->shortId;
        bannerChanged_ = true;
    }
    // "DECK00NOVSET <2 hex digits>:<hex>": the line of the deck reply with that number.
    if (StartsWith(text, "DECK00NOVSET ") && text.size() > 16 && IsHexDigit(text[13]) &&
        IsHexDigit(text[14]) && text[15] == ':') {
        const auto deck = replies_.find("DECK00NOVPARD");
        if (deck != replies_.end()) {
            char head[8];
            // The command numbers the line in hex and the stored reply in decimal: "0A" looks for
            // the line starting with "010:".
            std::snprintf(head, sizeof head, "%03d:", std::stoi(text.substr(13, 2), nullptr, 16));
            std::string& lines = deck->second;
            const std::string bytes = text.substr(16);
            // After the header line; a block shorter than the line keeps the line's rest.
            for (std::size_t at = lines.find_first_not_of("\r\n", lines.find_first_of("\r\n"));
                 at < lines.size();) {
                // The last line may have no line end; the search then gives npos, which is cut to
                // the size here and ends the loop below.
                const std::size_t end = std::min(lines.find_first_of("\r\n", at), lines.size());
                if (lines.compare(at, 4, head) == 0) {
                    // Writing "11" over "010:AABBCC" gives "010:11BBCC". A block longer than the
                    // line makes the line longer.
                    lines.replace(at + 4, std::min(bytes.size(), end - at - 4), bytes);
                    break;
                }
                at = lines.find_first_not_of("\r\n", end);
            }
        }
    }
    // Ok is given even if no deck line was found to change.
    if (StartsWith(text, "DECK00NOVSET ") || text == "NOVSAVE" || text == "DEV01NOVSAVE" ||
        text == "DEV02NOVSAVE" || text == "DECK00NOVSAVE" || text == "DECK00NOVTABLESAVE" ||
        text == "FACTORYDEFAULTS") {
        reply = "001:Ok";
        return true;
    }
    return false;
}

// Acknowledges tuning commands without storing their values; the transmit state that "TXON " and
// "TXOFF" imply is kept by Answer.
bool SimModem::TuningReply(const std::string& text, std::string& reply)
{
    static const char* const words[] = {"ONTP",      "TXOFF", "ADJUSTFLAT",  "MODSET",
                                        "GAINRXSET", "CSSET", "ADJUSTFRONT", "ADJTXFREQ"};
    const bool word = std::any_of(std::begin(words), std::end(words),
                                  [&text](const char* w) { return text == w; });
    // The size test comes first because compare throws when its start lies beyond the end of the
    // text.
    const bool device = text.size() >= 9 && StartsWith(text, "DEV0") && text.compare(5, 4, "SET ") == 0;
    if (word || device || StartsWith(text, "TXON ") || StartsWith(text, "TJDECK00SET ") ||
        StartsWith(text, "DECK00SET ")) {
        reply = "001:Ok";
        return true;
    }
    return false;
}

// Handles the LED code, the serial number block and the two switched lines. As in ParameterReply,
// false means the command is not one of these.
bool SimModem::CalibrationReply(const std::string& text, std::string& reply)
{
    if (StartsWith(text, "LED ") && text.size() == 6 && IsHexDigit(text[4]) && IsHexDigit(text[5])) {
        ledCode_ = std::stoi(text.substr(4), nullptr, 16);
        reply = "001:Ok";
        return true;
    }
    if (StartsWith(text, "INITZORUVUR ") && text.size() == 38 &&
        std::all_of(text.begin() + 12, text.end(), IsHexDigit)) {
        // Thirteen bytes: 0 to 3 the serial number, 4 and 5 the short ID, 9 to 12 the CRC, each
        // low byte first. Bytes 6 to 8 are covered by the CRC but otherwise unused here.
        std::array<unsigned, 13> block{};
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<unsigned>(std::stoi(text.substr(12 + 2 * i, 2), nullptr, 16));
        // Reflected CRC-32 over bytes 0..8, bit by bit, from the deck table block's start
        // value; complemented at the end unless that value is all ones.
        const std::uint32_t start = DidararIVParms::TableBlockCrcStart;
        std::uint32_t crc = start;
        for (std::size_t i = 0; i < 9; ++i) {
            crc ^= block[i];
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
        if (start != 0xFFFFFFFFu)
            crc = ~crc;
        const bool good = block[9] == (crc & 0xFF) && block[10] == ((crc >> 8) & 0xFF) &&
                          block[11] == ((crc >> 16) & 0xFF) && block[12] == (crc >> 24);
        // A wrong CRC still gets a text reply and a count, and leaves the serial number and short
        // ID as they were.
        if (!good) {
            ++initCrcErrors_;
            reply = "001:CRC Error";
            return true;
        }
        // Bytes 39 30 00 00 give 12345. Widening to long long before the shifts keeps a top byte
        // of 80 hex or more from making the number negative.
        initSerial_ = static_cast<long long>(block[0]) | (static_cast<long long>(block[1]) << 8) |
                      (static_cast<long long>(block[2]) << 16) | (static_cast<long long>(block[3]) << 24);
        initShortId_ = static_cast<int>(block[4] + 256 * block[5]);
        // Its banner names it by the new serial number from now on, and it answers from its
        // new short ID once this reply has gone.
        serialLetters_ = General::UnitIdToLetters(initSerial_);
        bannerChanged_ = true;
        // Held back rather than set now, so that Answer can still put the old ID on this Ok.
        shortIdAfterReply_ = initShortId_;
        reply = "001:Ok";
        return true;
    }
    if (text.size() == 5 && StartsWith(text, "EXT") && (text[3] == '1' || text[3] == '2') &&
        (text[4] == 'S' || text[4] == 'C')) {
        const int line = text[3] - '0';
        // A line set up as an input refuses to be switched, and the DIAG reply stays as it was.
        if (inputLine_[line - 1]) {
            reply = "001:Not an output";
            return true;
        }
        std::string& diag = replies_["DIAG"];
        const std::string key = std::string("EXT") + text[3] + "=";
        const std::size_t at = diag.find(key);
        // "EXT1S" turns "EXT1=00.9" into "EXT1=00.2", and "EXT1C" into "EXT1=12.0". If the field
        // is missing or cut short nothing is replaced, but the answer is still Ok.
        if (at != std::string::npos && at + key.size() + 4 <= diag.size())
            diag.replace(at + key.size(), 4, text[4] == 'S' ? "00.2" : "12.0");
        reply = "001:Ok";
        return true;
    }
    return false;
}

// Tries the handlers in turn until one knows the command. False means unknown. True with an empty
// reply means that no text is sent, only what afterReply holds, as after a reset.
bool SimModem::BuiltInReply(const std::string& text, std::string& reply, std::string& afterReply,
                            const std::string& letters)
{
    if (ParameterReply(text, reply) || TuningReply(text, reply) || CalibrationReply(text, reply))
        return true;
    if (StartsWith(text, "MEM ") && text.size() == 8 &&
        std::all_of(text.begin() + 4, text.end(), IsHexDigit)) {
        const int address = std::stoi(text.substr(4), nullptr, 16);
        const auto cell = memory_.find(address);
        // A cell without a value of its own reads as the low byte of its address: "MEM 1234"
        // answers "001:1234 34".
        const int value = cell != memory_.end() ? cell->second : (address & 0xFF);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "001:%04X %02X", address, value);
        reply = buffer;
        return true;
    }
    if (StartsWith(text, "DEV00NOVSET 160:")) {
        const std::string digits = text.substr(16);
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                           [](char c) { return c >= '0' && c <= '9'; }) ||
            digits.size() > 4)
            return false;
        // Takes effect at once, so if replies follow the short ID this Ok already carries the new
        // number, unlike the one for the serial number block.
        shortId_ = std::stoi(digits);
        bannerChanged_ = true;
        reply = "001:Ok";
        return true;
    }
    if (StartsWith(text, "COMMENT:")) {
        comment_ = text.substr(8);
        bannerChanged_ = true;
        reply = "001:Ok";
        return true;
    }
    if (text == "DEV00NOVSAVE" || text == "DEV00SAVE") {
        reply = "001:Ok";
        return true;
    }
    const bool extendedReset = StartsWith(text, "XSTATIONRESET ") && text.size() == 16 &&
                               IsHexDigit(text[14]) && IsHexDigit(text[15]);
    if (text == "STATIONRESET" || extendedReset) {
        ++resets_;
        keyed_ = false;
        reply.clear();
        // Restart frame and ENQ are switched separately; with both off, the reset is answered by
        // the ACK alone.
        if (resetRestart_)
            afterReply += Frame(letters, 0, 'r', "", false, badBlockCheck_);
        if (resetEnq_)
            afterReply += kEnq;
        return true;
    }
    return false;
}

// Puts together the whole answer to one command: ACK, reply text in one or more frames, then
// anything that follows a reset. The transmit state is updated before the lookup, so it is right
// even when the reply comes from the table.
void SimModem::Answer(const std::string& letters, const std::string& text)
{
    if (StartsWith(text, "TXON "))
        keyed_ = true;
    else if (text == "TXOFF")
        keyed_ = false;
    std::string out;
    if (!noAck_)
        out += kAck;
    std::string builtIn;
    std::string afterReply;
    const auto reply = replies_.find(text);
    // The live banner replaces the stored one only while that is still the stock text, so a banner
    // put into the table by other means is left as it is.
    const bool useBanner = text.empty() && bannerChanged_ && reply != replies_.end() &&
                           reply->second == DefaultBanner();
    if (useBanner) {
        builtIn = Banner();
    } else if (reply == replies_.end()) {
        // An unknown command gets no text, only the ACK, or an empty write if ACKs are off, and
        // counts as ignored.
        if (!BuiltInReply(text, builtIn, afterReply, letters)) {
            ++ignored_;
            SendAnswer(out);
            return;
        }
        if (builtIn.empty()) {
            // A reset: no text reply, only what follows the ACK.
            ++answered_;
            SendAnswer(out + afterReply);
            return;
        }
    }
    std::string body = (useBanner || reply == replies_.end()) ? builtIn : reply->second;
    // With short ID 42, "001:Ok" becomes "042:Ok".
    if (repliesFollowShortId_ && body.rfind("001:", 0) == 0) {
        // Only the reply's own unit number: later lines start with channel or parameter numbers.
        char unit[16];
        std::snprintf(unit, sizeof unit, "%03d:", shortId_);
        body.replace(0, 4, unit);
    }
    // Has to come after the unit number was written into the body: this reply goes out under the
    // old ID and later ones use the new.
    if (shortIdAfterReply_) {
        shortId_ = *shortIdAfterReply_;
        shortIdAfterReply_.reset();
    }
    const auto split = splitByCommand_.find(text);
    const auto frames = static_cast<std::size_t>(split != splitByCommand_.end() ? split->second : splitFrames_);
    // Rounds up, so ten characters in three frames go as 4, 4 and 2. The frame count is an upper
    // bound: nine characters in four frames give pieces of 3 and thus three frames. It must not be
    // zero, as it divides here.
    const std::size_t piece = std::max<std::size_t>(1, (body.size() + frames - 1) / frames);
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < body.size(); start += piece)
        parts.push_back(body.substr(start, piece));
    // An empty body still goes out as one frame with no text but its CR.
    if (parts.empty())
        parts.emplace_back();
    // Only the last frame of a split reply closes the line with its CR.
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += Frame(letters, 0, 's', parts[i], i + 1 == parts.size(), badBlockCheck_);
    out += afterReply;
    ++answered_;
    SendAnswer(out);
}

void SimModem::SendAnswer(const std::string& bytes)
{
    if (replyDelayMs_ == 0) {
        pty_.WriteMaster(bytes);
        return;
    }
    // The bytes are captured by copy because the caller's string is gone when the timer fires. The
    // notifier serves as the timer's context, so a delayed answer is dropped once the notifier is
    // destroyed and does not reach back into a modem that no longer exists.
    QTimer::singleShot(replyDelayMs_, notifier_.get(), [this, bytes] { pty_.WriteMaster(bytes); });
}
