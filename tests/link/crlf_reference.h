// A second reading of received characters into QSP entries and CR/LF lines, written from the
// rules of the two framings and of a frame that may be cut short rather than from the link's
// code, to check the link's reading against.
//
// The stream is read from the first character not yet settled. A character outside a frame is
// text (a lone ACK, NAK, DC3 or ENQ is also an entry). At an SOH the frame is read state by
// state as far as the stream goes:
//  - it completes with a right block check: an entry; the frame counts as its SOH alone (a
//    control character of the text) and reading goes on after its block check;
//  - it breaks off (a bad header character, a ninth letter, a bad port, a DLE in a plain
//    frame's text, an SOH without its DLE in a transparent frame's text, text longer than 1025
//    characters) or fails its block check: its SOH is a control character of the text and
//    reading goes on with the character after that SOH, so nothing a broken frame swallowed is
//    lost;
//  - the stream ends inside it: it waits, whatever the time. Only while a line age is given,
//    at each event of the line (after a chunk's characters, or at a look at the quiet line),
//    the characters after its SOH up to the last CR or LF of its text that came at least the
//    age ago are read alone, by these same rules, with a frame still open at their end broken
//    off as above: each line they give that is not out yet goes out now, and is not given
//    again by a later reading of the same characters (the line end that completes it is
//    marked).
// The text follows the line rules: a CR or LF ends a line in progress (none in progress: it is
// ignored), a printable character starts or extends one, any other character abandons it, as
// does growing beyond 8192 characters. No limit of entries or lines per chunk.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace CrLfReference {

struct Line {
    std::string text;
    std::size_t event = 0; // the event it comes out at
    bool operator==(const Line&) const = default;
};

// An entry: a frame (its function and text) or a lone control character (function = the
// character, empty text), with the event that completes it.
struct Entry {
    int func = 0;
    std::string data;
    std::size_t event = 0;
    bool operator==(const Entry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Line& line)
{
    return out << "event " << line.event << ": \"" << line.text.substr(0, 48) << "\"";
}

inline std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
    return out << "event " << entry.event << ": func " << entry.func << ", " << entry.data.size() << " characters";
}

// A chunk that arrives at a time, or (empty) a look at the line at that time.
struct Event {
    std::string chunk;
    double time = 0.0;
};

struct Reading {
    std::vector<Line> lines;
    std::vector<Entry> entries;
};

namespace Detail {

struct Char {
    char c;
    std::size_t event;
    double time;
};

enum class Outcome { Complete, Broken, Open };

struct Frame {
    Outcome outcome = Outcome::Open;
    std::size_t end = 0;      // Complete: position of the block check
    int func = 0;
    std::string data;
    std::vector<bool> lineEnd; // Open: for each position from the SOH on, a CR or LF of its text
    bool hasLineEnd = false;
};

// Reads the frame whose SOH is at from, as far as the stream goes (up to end).
inline Frame ReadFrame(const std::vector<Char>& s, std::size_t from, std::size_t end)
{
    constexpr std::size_t kMaxText = 1025;
    Frame f;
    f.lineEnd.assign(end - from, false);
    int check = 1;
    std::size_t letters = 0;
    bool transparent = false;
    enum { Letters, Port, Function, AfterFunction, Text, AfterDle, BlockCheck } state = Letters;
    const auto text = [&](std::size_t at, char ch) {
        if (f.data.size() >= kMaxText)
            return false;
        f.data.push_back(ch);
        if (ch == '\r' || ch == '\n') {
            f.hasLineEnd = true;
            f.lineEnd[at - from] = true;
        }
        return true;
    };
    for (std::size_t at = from + 1; at < end; ++at) {
        const char ch = s[at].c;
        const int c = static_cast<unsigned char>(ch);
        bool broken = false;
        switch (state) {
        case Letters:
            check ^= c;
            if (c >= 'A' && c <= 'P')
                broken = ++letters > 8;
            else if (c >= 'a' && c <= 'z') {
                f.func = c;
                state = AfterFunction;
            } else if (c == '.')
                state = Port;
            else
                broken = true;
            break;
        case Port:
            check ^= c;
            broken = !(c >= '0' && c <= '9');
            state = Function;
            break;
        case Function:
            check ^= c;
            f.func = c;
            broken = !(c >= 'a' && c <= 'z');
            state = AfterFunction;
            break;
        case AfterFunction:
            if (c == 2 || c == 4) {
                check ^= c;
                state = c == 2 ? Text : BlockCheck;
            } else if (c == 16) {
                transparent = true;
            } else {
                broken = true;
            }
            break;
        case Text:
            if (c == 1 && transparent) {
                broken = true; // its sender would have put a DLE before it
            } else if (c == 4 && !transparent) {
                check ^= c;
                state = BlockCheck;
            } else if (c == 16) {
                broken = !transparent;
                state = AfterDle;
            } else {
                check ^= c;
                broken = !text(at, ch);
            }
            break;
        case AfterDle:
            check ^= c;
            if (c == 4) {
                state = BlockCheck;
            } else {
                broken = !text(at, ch);
                state = Text;
            }
            break;
        case BlockCheck:
            check ^= c;
            f.outcome = check == 0 ? Outcome::Complete : Outcome::Broken;
            f.end = at;
            return f;
        }
        if (broken) {
            f.outcome = Outcome::Broken;
            return f;
        }
    }
    return f; // open
}

inline double Elapsed(double from, double to)
{
    double seconds = to - from;
    if (seconds < -43200.0)
        seconds += 86400.0;
    return seconds;
}

// The line rules over text characters; a completed line goes to done with the position of its
// line end.
struct Splitter {
    bool inLine = false;
    std::string line;
    template <typename Done>
    void Text(char ch, std::size_t at, Done&& done)
    {
        constexpr std::size_t kMaxLine = 8192;
        const int c = static_cast<unsigned char>(ch);
        const bool lineEnd = c == '\r' || c == '\n';
        if (!(c >= 32 && c <= 126) && !lineEnd) {
            inLine = false;
        } else if (!inLine) {
            if (!lineEnd) {
                line.assign(1, ch);
                inLine = true;
            }
        } else if (lineEnd) {
            done(line, at);
            inLine = false;
        } else {
            line.push_back(ch);
            if (line.size() > kMaxLine)
                inLine = false;
        }
    }
};

} // namespace Detail

inline Reading Read(const std::vector<Event>& events, std::optional<double> lineAge = std::nullopt)
{
    using Detail::Char;
    using Detail::Frame;
    using Detail::Outcome;

    Reading out;
    std::vector<Char> s;
    std::vector<bool> given; // for each position: the line it ends is out
    std::size_t pos = 0;     // first character not settled
    std::size_t event = 0;

    Detail::Splitter text;
    const auto give = [&](const std::string& line, std::size_t at) {
        if (!given[at])
            out.lines.push_back(Line{line, event});
        given[at] = true;
    };

    // Settles what can be settled; the frame left open at the end, if any.
    const auto settle = [&]() -> Frame {
        while (pos < s.size()) {
            const int c = static_cast<unsigned char>(s[pos].c);
            if (c != 1) {
                if (c == 5 || c == 6 || c == 19 || c == 21)
                    out.entries.push_back(Entry{c, std::string(), event});
                text.Text(s[pos].c, pos, give);
                ++pos;
                continue;
            }
            Frame f = Detail::ReadFrame(s, pos, s.size());
            if (f.outcome == Outcome::Open)
                return f;
            if (f.outcome == Outcome::Complete)
                out.entries.push_back(Entry{f.func, f.data, event});
            text.Text(s[pos].c, pos, give);
            pos = f.outcome == Outcome::Complete ? f.end + 1 : pos + 1;
        }
        return Frame{};
    };
    // The characters from..to (inclusive) read alone, a frame open at their end broken off:
    // the lines they give go out, but for those out already.
    const auto readAlone = [&](std::size_t from, std::size_t to) {
        Detail::Splitter alone;
        std::size_t at = from;
        while (at <= to) {
            if (s[at].c != 1) {
                alone.Text(s[at].c, at, give);
                ++at;
                continue;
            }
            const Frame f = Detail::ReadFrame(s, at, to + 1);
            alone.Text(s[at].c, at, give);
            at = f.outcome == Outcome::Complete ? f.end + 1 : at + 1;
        }
    };

    for (; event < events.size(); ++event) {
        const Event& e = events[event];
        for (const char ch : e.chunk) {
            s.push_back(Char{ch, event, e.time});
            given.push_back(false);
        }
        const Frame open = settle();
        if (!lineAge || pos >= s.size() || !open.hasLineEnd)
            continue;
        // Its last line end that came at least the age ago.
        for (std::size_t k = s.size(); k-- > pos;) {
            if (open.lineEnd[k - pos] && Detail::Elapsed(s[k].time, e.time) >= *lineAge) {
                readAlone(pos + 1, k);
                break;
            }
        }
    }
    return out;
}

} // namespace CrLfReference
