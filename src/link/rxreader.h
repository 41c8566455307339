// The link's one reading of received characters into QSP frames and CR/LF text lines.
#pragma once

#include "link/qsp.h"

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace LinkCodec {

// Longest line the CR/LF splitter keeps; a longer line is abandoned.
inline constexpr std::size_t kMaxCrLfLine = 8192;

// A QSP entry the reading completed: a frame, or a lone ACK, NAK, DC3 or ENQ (id and port -1,
// no data).
struct RxQspFrame {
    std::int64_t id = -1;
    int port = -1;
    int func = 0;
    bool dleMode = false;
    std::string data;
    bool operator==(const RxQspFrame&) const = default;
};

// What one chunk (or a look at the line) completed, each kind in the order of the received
// characters. Lines come without their line end.
struct RxReading {
    std::vector<RxQspFrame> frames;
    std::vector<std::string> lines;
};

// Every received character is read once, and its place is decided once for the QSP frames:
// a character the reading takes into a delivered frame is no text of a line, and the text
// between frames is cut into lines.
//
// Frames: as a modem sends them (SOH, letters, [". digit"], function, [DLE] STX, text, CR or
// DLE, EOT, block check), with no limit of entries per chunk. A frame ends or breaks by its
// characters alone, never by time, however long its sender pauses. A frame that breaks off (a
// bad header character, more than 8 letters, a DLE in a plain frame's text, a bare SOH in a
// transparent frame's text, text longer than kQspMaxRxText) or fails its block check is given
// up: its SOH is a lone control character and everything after it is read again, so a whole
// frame or a line that a frame which lost its end had swallowed comes out all the same.
//
// A frame that lost its end swallows the report lines behind it as its text. Where the
// characters cannot tell yet whether the frame in progress is whole or cut, its lines are not
// kept waiting for the frame's 1025 characters: once a line end of its text is older than the
// held-line age (and only while one is set), the lines its characters up to that line end
// would give if the frame were cut there go out as lines at once. The frame itself stays open:
// if it ends validly it is delivered whole all the same; if it breaks, its characters are read
// again and a line that already went out does not go out a second time. The age is judged when
// a chunk has been read and at a look at the line, never with characters waiting unread.
// That reading of the open frame's text as if cut is kept from one judged line end to the next
// and only fed the characters since: each character costs it a bounded amount however often
// lines age.
//
// Lines: the printable characters (" " to "~") of the text between CR and LF; any other
// control character (a frame's SOH included) abandons the line in progress, and so does a
// line growing beyond kMaxCrLfLine characters. The last 32 lines are kept in a ring
// (positions 0..31 used in a circle).
class RxReader {
public:
    // The age of a line end in a frame's text at which the lines in front of it go out while
    // the frame stays open; std::nullopt (the default): lines wait for the frame's end.
    void SetHeldLineAge(std::optional<double> seconds);

    // A chunk that arrived at now (seconds since midnight). Lines held in an open frame whose
    // line end has reached the age go out after it.
    void Take(std::string_view chunk, double now, RxReading& out);
    // A look at the line at now, with nothing new: lines held in an open frame whose line end
    // has reached the age go out. Only while no received characters wait unread.
    void Look(double now, RxReading& out);

    // A frame is in progress.
    bool HoldsFrame() const { return frames_.InFrame(); }
    // A frame in progress holds a line end in its text whose lines have not gone out yet.
    bool HoldsLineEnd() const;

    // The line at a position 0..32 (empty outside that range or never written).
    const std::string& Line(int position) const;

private:
    struct Char {
        char c;
        std::uint64_t number;  // its place in everything received
        double time;           // the arrival of its chunk
        bool lineEnd = false;  // a CR or LF of a frame's text
        bool shown = false;    // the line it ends has gone out already
    };

    // The line rules over the characters of the text between frames.
    struct LineCutter {
        bool inLine = false;
        std::string line; // the line in progress
        // True when ch completes the line in `line`.
        bool Take(char ch);
    };

    // The open frame's characters after one SOH read as if that frame had been given up there:
    // the first reads from the open frame's SOH on; each later one from the SOH of the frame
    // the one before it is in, read as if that frame were given up in turn. All but the last
    // are inside a frame; the last is not. When one's frame breaks, the next stands in for it
    // (it has read what that reading would read again); when one's frame completes, those
    // after it are dropped.
    //
    // A reading whose frame is in its text is set aside: the characters that can only add to
    // that text are not fed to it one by one but taken in one step when a character arrives
    // that may change it. For a plain text that is an EOT or a DLE; for a transparent text a
    // bare SOH or the EOT after a DLE (a DLE only escapes the character after it); for either,
    // any character once the text is full. A deep nest of frames therefore costs only the
    // readings that a character can change. When the open frame is given up and read again,
    // the readings behind the frame that reading comes to are kept.
    struct Cut {
        explicit Cut(std::uint64_t from) : origin(from) { frames.CountTextOnly(); }
        // The SOH of the frame it reads as if given up: the SOH it reads after, or the one of
        // the reading it stands in for.
        std::uint64_t origin;
        QspFrameReader frames;
        LineCutter text;
        std::vector<std::pair<std::string, std::uint64_t>> lines; // given now, with their line ends
        bool asleep = false;      // set aside in its frame's text
        int sleepXor = 0;         // its kind of TextRun when it was set aside
        std::uint64_t sleepCount = 0;
    };

    // The text every character fed to the readings as if cut adds to a frame's text of one
    // kind, as a running XOR and count, and what the readings set aside in such a text need.
    // A plain text takes every character that does not wake its readings; a transparent text
    // every one but a DLE that escapes the next. Readings set aside in a transparent text all
    // follow the same escapes: each began its text after an STX, and took every character
    // since as the run does.
    struct TextRun {
        int xorOf = 0;
        std::uint64_t count = 0;
        bool asleep = false;  // a reading may be set aside in a text of this kind
        // The count at which one set aside may have no room left for the next character (no
        // later than the true one).
        std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
        void Woken()
        {
            asleep = false;
            limit = std::numeric_limits<std::uint64_t>::max();
        }
    };

    void Read(const Char& ch, RxReading& out);
    void ReadAgain(RxReading& out);
    void Step(const Char& ch, RxReading& out);
    void Text(const Char& ch, RxReading& out);
    // The frame in progress is given up: its SOH is a control character, the rest is read again.
    void GiveUp(RxReading& out);
    // Hands out the lines in front of the open frame's last line end that has reached the age.
    void ShowAgedLines(double now, RxReading& out);
    // Feeds one character of the open frame to the readings as if cut.
    void Cuts(const Char& ch);
    // The readings as if cut were all dropped.
    void CutsCleared();
    // The first count readings as if cut were dropped (the open frame is one they followed).
    void CutsDropped(std::size_t count);
    void Emit(const std::string& line, RxReading& out);

    QspFrameReader frames_;
    std::vector<Char> held_;                 // the characters of the frame in progress
    std::size_t judged_ = 0;                 // held_ in front of this went out as lines
    std::deque<Char> again_;                 // characters to read again
    std::uint64_t received_ = 0;
    std::optional<double> lineAge_;
    std::deque<Cut> cuts_;   // the open frame read as if cut at the last judged line end
    std::uint64_t cutUpTo_ = 0; // the number of the last character cuts_ have read
    // The text of each kind the characters fed to cuts_ so far add up to, and whether the last
    // of them was a DLE that escapes the next in a transparent text.
    TextRun plainText_;
    TextRun transparentText_;
    bool escaped_ = false;
    // The readings in front of this one are all asleep.
    std::size_t firstAwake_ = 0;
    // The readings in front of this one hold no lines.
    std::size_t linesFrom_ = 0;

    std::array<std::string, 33> lines_;
    LineCutter text_;
    int writeIndex_ = 0;
};

} // namespace LinkCodec
