// QSP station frames: the builder and the stream decoder.
//
// Frame: SOH, unit letters (0..8 of "A".."P"), ["." port digit], function letter "a".."z",
// [DLE], STX, text, CR (plain, not for function "r") or DLE (transparent), EOT, block check.
// The block check is the XOR of every character from SOH through EOT except the DLEs the
// sender inserts (the one after the function letter, those before control characters of the
// text and the one before the closing EOT); a DLE that belongs to the text counts.
// A frame is sent transparent when its text holds an EOT or a DLE; its text then carries a
// DLE before each NUL, SOH, STX, ENQ, ACK, DLE, DC3 and NAK, and its EOTs bare. A bare SOH in
// a transparent frame's text is therefore no text: it gives that frame up and begins the next.
#pragma once

#include "link/rings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace LinkCodec {

inline constexpr char kSoh = 1;
inline constexpr char kStx = 2;
inline constexpr char kEot = 4;
inline constexpr char kEnq = 5;
inline constexpr char kAck = 6;
inline constexpr char kDle = 16;
inline constexpr char kDc3 = 19;
inline constexpr char kNak = 21;

// Longest text a received frame may carry (a plain frame's CR included).
inline constexpr std::size_t kQspMaxRxText = 1025;
// Characters of the longest plain frame a receiver accepts: SOH, 8 letters, "." and a port
// digit, the function letter, DLE, STX, the text, DLE, EOT and the block check.
inline constexpr std::size_t kQspMaxFrameChars = kQspMaxRxText + 17;

// Builds the frame carrying srcStr to unit srcID (negative: no letters) with function code
// srcFunc (a character code 0..255; other values add no function character) and port
// srcPort (a digit only for 0..9). With zovaTextMode (the link goes to the Zova port) the
// result is srcStr followed by CR LF instead.
std::string MessQsp(std::string_view srcStr, std::int64_t srcID, int srcFunc, int srcPort,
                    bool zovaTextMode);

// Follows QSP frames through received characters, one at a time: the header, the text with
// its DLEs, the block check, and (for the chunk decoder) the 32 entries a chunk may complete,
// after which the rest of the chunk goes unread.
class QspFrameReader {
public:
    enum class Step {
        Outside,   // the character is outside any frame
        Control,   // a lone ACK, NAK, DC3 or ENQ outside a frame: an entry of its own
        Inside,    // the character belongs to the frame in progress (its SOH included)
        Dropped,   // the character broke the frame in progress, which is given up: a bad
                   // header character, more than 8 letters, a DLE in a plain frame's text,
                   // text longer than kQspMaxRxText; the character is no part of a frame
        Complete,  // the block check closed the frame and is right: an entry
        Discarded, // the block check closed the frame and is wrong: the frame is lost
        Restarted, // a bare SOH in a transparent frame's text: the sender of such a frame puts
                   // a DLE before every SOH of its text, so the frame in progress is given up
                   // and this SOH begins the next frame
        Unread,    // the chunk already completed 32 entries: the character goes unread
    };

    // A new received chunk begins: none of its entries are completed yet.
    void BeginChunk() { entries_ = 0; }
    // One character, counted against the 32 entries of its chunk.
    Step Take(char ch);
    // One character, with no count of entries (never Unread).
    Step Read(char ch);
    // Follows the frames without keeping their text: TextSize counts it, TakeData gives none.
    void CountTextOnly() { keepText_ = false; }
    // Characters of text the frame in progress holds.
    std::size_t TextSize() const { return textSize_; }
    // The frame is in its text, where a character other than an EOT, a DLE or an SOH is only
    // added to the text while there is room.
    bool InText() const { return state_ == State::Text; }
    // Characters of text the frame may still take.
    std::size_t TextRoom() const { return kQspMaxRxText - textSize_; }
    // Takes count characters of text, none of them an EOT, a DLE or an SOH, whose codes XOR to
    // xorOfText, as Read takes them one by one. Only while InText, with count at most
    // TextRoom() and the text not kept (CountTextOnly).
    void AddText(int xorOfText, std::size_t count);
    // A frame is in progress.
    bool InFrame() const { return state_ != State::Hunt; }
    // Gives up the frame in progress.
    void Reset();

    // The frame the last Complete closed (valid until the next character).
    const std::string& Letters() const { return letters_; }
    int Port() const { return port_; }
    int Function() const { return function_; }
    bool Transparent() const { return transparent_; }
    std::string TakeData() { return std::move(data_); }

private:
    enum class State { Hunt, Letters, Port, Function, AfterFunction, Text, AfterDle, BlockCheck };
    // A character of the text; false when the text would grow past kQspMaxRxText.
    bool AppendText(char ch);
    Step Drop();

    State state_ = State::Hunt;
    int entries_ = 0;
    int blockCheck_ = 0;
    bool transparent_ = false;
    int port_ = -1;
    int function_ = -1;
    std::string letters_;
    std::string data_;
    std::size_t textSize_ = 0;
    bool keepText_ = true;
};

// Cuts received characters into QspRxEntry ring entries; one decoder per link, keeping a
// partly received frame between chunks.
class QspDecoder {
public:
    // ringBase: 0 for the Primary link, 32 for the Secondary link (any other value means 32).
    explicit QspDecoder(int ringBase = kPrimaryRingBase);

    // Decodes one chunk into QspRxRing() at ringBase + write position and returns 0 or
    // count * 256 + first. Stops examining the chunk after 32 completed entries.
    // With simulatedQspProtocol the whole (non-empty) chunk becomes one entry: id 1, port 1,
    // func simulatedQspFunction, data the chunk; the frame state is left alone.
    std::uint16_t Decode(std::string_view chunk, bool simulatedQspProtocol = false,
                         int simulatedQspFunction = QspFuncText);

    int RingBase() const { return ringBase_; }

    // Writes an entry another reading completed into the next slot of this link's half of the
    // ring; returns its ring index.
    int Store(std::int64_t id, int port, int func, bool dleMode, std::string data);

private:
    void Complete(std::int64_t id, int port, int func, bool dleMode, std::string&& data,
                  int& count, int& first);

    int ringBase_;
    int writeIndex_ = 0;
    QspFrameReader frames_;
};

} // namespace LinkCodec
