// The link's one reading of received characters into QSP frames and CR/LF text lines.
#pragma once

#include "link/qsp.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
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

// What one chunk (or a look at the quiet line) completed, each kind in the order of the
// received characters. Lines come without their line end.
struct RxReading {
    std::vector<RxQspFrame> frames;
    std::vector<std::string> lines;
};

// Every received character is read once, and its place is decided once for both the QSP
// frames and the text lines: a character the reading takes into a frame is never text of a
// line, and a character that is text is never part of a delivered frame.
//
// Frames: as a modem sends them (SOH, letters, [". digit"], function, [DLE] STX, text, CR or
// DLE, EOT, block check), with no limit of entries per chunk. A frame that breaks off (a bad
// header character, more than 8 letters, a DLE in a plain frame's text, text longer than
// kQspMaxRxText) or fails its block check is given up: its SOH is a lone control character
// and everything after it is read again, so a whole frame or a line that a frame which lost
// its end had swallowed comes out all the same.
//
// A frame that lost its end swallows the lines behind it as text. It is also given up once the
// line has idled for longer than the quiet gap since the first line end of its text: a sender
// writes a frame in one go, at the line's pace, so a frame whose text ended a line and then
// waits is taken for a frame cut short with report lines behind it, whose lines must not wait
// for the frame's 1025 characters. A frame held up before its text ends a line (a one-line
// reply paused on its way) stays whole however long the pause. The idle time: the time since
// the chunk that brought the line end less the time the characters of the later chunks, and
// one more, take at the line's pace (with a margin for a sender slower than its nominal
// rate). It is judged when a chunk has been read and at a look at the quiet line, never with
// characters waiting unread.
//
// Lines: the printable characters (" " to "~") of the text between CR and LF; any other
// control character (a frame's SOH included) abandons the line in progress, and so does a
// line growing beyond kMaxCrLfLine characters. The last 32 lines are kept in a ring
// (positions 0..31 used in a circle).
class RxReader {
public:
    // The line's pace: seconds one character takes (0: no pace, as on a socket) and the idle
    // time after a line end in a frame's text at which the frame counts as cut.
    void SetPace(double charSeconds, double quietGap);

    // A chunk that arrived at now (seconds since midnight). A frame it leaves open whose line
    // end has waited too long is given up after it.
    void Take(std::string_view chunk, double now, RxReading& out);
    // A look at the line at now, with nothing new: gives up a frame whose line end has waited
    // too long. Only while no received characters wait unread.
    void Look(double now, RxReading& out);

    // A frame is in progress.
    bool HoldsFrame() const { return frames_.InFrame(); }
    // A frame in progress holds a line end in its text (it is given up once the line idles).
    bool HoldsLineEnd() const { return frames_.InFrame() && lineEnds_; }

    // The line at a position 0..32 (empty outside that range or never written).
    const std::string& Line(int position) const;

private:
    struct Char {
        char c;
        std::uint64_t chunk; // the chunk it arrived in
        double time;         // that chunk's arrival
        bool lineEnd;        // a CR or LF of a frame's text
    };

    void Read(const Char& ch, RxReading& out);
    void Step(const Char& ch, RxReading& out);
    void Text(char c, RxReading& out);
    // The frame in progress is given up: its SOH is a control character, the rest is read again.
    void GiveUp(RxReading& out);
    // Gives up the frame in progress while its line end has waited too long.
    void GiveUpOverdue(double now, RxReading& out);
    bool Overdue(double now) const;

    QspFrameReader frames_;
    std::vector<Char> held_;                 // the characters of the frame in progress
    bool lineEnds_ = false;                  // its text holds a line end
    std::deque<Char> again_;                 // characters to read again
    std::uint64_t chunk_ = 0;
    double charSeconds_ = 0.0;
    double quietGap_ = 0.15;

    std::array<std::string, 33> lines_;
    int lineState_ = 0;
    int writeIndex_ = 0;
};

} // namespace LinkCodec
