// A second reading of received characters into CR/LF lines, written from the rules of the
// two framings rather than from the link's code, to check the link's line splitter against.
//
// First the QSP frames, read state by state as the QSP decoder reads them, chunk by chunk, a
// chunk's characters after its 32nd entry unread. Then the line rules over every character
// outside the frames the decoder delivers (such a frame counts as its SOH alone, a control
// character), each character counted against the 32 lines of the chunk it arrived in. A line
// comes out with the chunk in which its last character is known to be text: at once outside
// frames; for a frame that is broken off or fails its block check, with the chunk that ends
// it; for a frame the splitter gives up because the line went quiet, at that quiet; never for
// a frame still in progress when the stream ends.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace CrLfReference {

struct Line {
    std::string text;
    std::size_t chunk = 0; // index of the chunk it comes out with
    bool quiet = false;    // it comes out at the quiet after that chunk
    bool operator==(const Line&) const = default;
};

// What the QSP decoder completes: frames (their function and text) and lone control
// characters (function = the character, empty text), with the chunk that completes them.
struct Entry {
    int func = 0;
    std::string data;
    std::size_t chunk = 0;
    bool operator==(const Entry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Line& line)
{
    return out << "chunk " << line.chunk << (line.quiet ? " (quiet)" : "") << ": \"" << line.text.substr(0, 48)
               << "\"";
}

inline std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
    return out << "chunk " << entry.chunk << ": func " << entry.func << ", " << entry.data.size() << " characters";
}

struct Reading {
    std::vector<Line> lines;
    std::vector<Entry> entries;
};

namespace Detail {

// The QSP decoder's frame states over the characters of a stream: 0 hunt, 1 letters, 2 port,
// 3 function, 4 after function, 5 text, 6 after DLE, 7 block check. Take returns what the
// character did: settle(from, to) makes the characters at those positions text, entry(func,
// data) reports a completed entry.
struct FrameReading {
    static constexpr std::size_t kMaxText = 1025;

    int state = 0;
    int check = 0;
    bool transparent = false;
    std::size_t letters = 0;
    int func = 0;
    std::string data;
    std::size_t frameStart = 0; // position in the stream of the frame's SOH

    template <class Settle, class Complete>
    void Take(char ch, std::size_t at, const Settle& settle, const Complete& entry)
    {
        const int c = static_cast<unsigned char>(ch);
        const auto drop = [&] { // the frame so far is text, this character too
            settle(frameStart, at + 1);
            state = 0;
        };
        switch (state) {
        case 0:
            if (c == 1) {
                state = 1;
                check = 1;
                transparent = false;
                letters = 0;
                data.clear();
                frameStart = at;
            } else {
                if (c == 5 || c == 6 || c == 19 || c == 21)
                    entry(c, std::string());
                settle(at, at + 1);
            }
            break;
        case 1:
            check ^= c;
            if (c >= 'A' && c <= 'P') {
                if (++letters > 8)
                    drop();
            } else if (c >= 'a' && c <= 'z') {
                func = c;
                state = 4;
            } else if (c == '.') {
                state = 2;
            } else {
                drop();
            }
            break;
        case 2:
            check ^= c;
            if (c >= '0' && c <= '9')
                state = 3;
            else
                drop();
            break;
        case 3:
            check ^= c;
            func = c;
            if (c >= 'a' && c <= 'z')
                state = 4;
            else
                drop();
            break;
        case 4:
            if (c == 2) {
                check ^= c;
                state = 5;
            } else if (c == 4) {
                check ^= c;
                state = 7;
            } else if (c == 16) {
                transparent = true;
            } else {
                drop();
            }
            break;
        case 5:
        case 6:
            if (state == 5 && c == 4 && !transparent) {
                check ^= c;
                state = 7;
            } else if (state == 5 && c == 16) {
                if (transparent)
                    state = 6;
                else
                    drop();
            } else if (state == 6 && c == 4) {
                check ^= c;
                state = 7;
            } else {
                check ^= c;
                if (data.size() >= kMaxText) {
                    drop();
                } else {
                    data.push_back(ch);
                    state = 5;
                }
            }
            break;
        default: // 7: the block check
            check ^= c;
            state = 0;
            if (check == 0) {
                entry(func, data);
                settle(frameStart, frameStart + 1); // the frame is its SOH alone
            } else {
                settle(frameStart, at + 1);
            }
            break;
        }
    }
};

} // namespace Detail

// chunks: the received chunks in order (strings or string views). quietAfter: the chunks after
// which the line goes quiet (indexes; any order): the splitter then gives up the frame it is
// in, whose characters come out as text at that quiet, while the QSP decoder reads on.
template <class Chunks>
Reading Read(const Chunks& chunks, const std::vector<std::size_t>& quietAfter = {})
{
    constexpr int kPerChunk = 32;
    constexpr std::size_t kMaxLine = 8192;
    constexpr std::size_t kNever = static_cast<std::size_t>(-1);

    // Each received character: the chunk it arrived in, the chunk from which it counts as
    // text (kNever: it is no text, or never settled), whether that was at the quiet after
    // that chunk, and whether it is text at all.
    struct Char {
        char c;
        std::size_t own;
        std::size_t settled;
        bool quiet;
        bool text;
    };
    std::vector<Char> stream;
    Reading out;
    std::size_t total = 0;
    for (const auto& chunk : chunks)
        total += chunk.size();
    stream.reserve(total);
    for (std::size_t k = 0; k < chunks.size(); ++k)
        for (const char ch : chunks[k])
            stream.push_back(Char{ch, k, kNever, false, false});
    std::vector<bool> quiet(chunks.size(), false);
    for (const std::size_t k : quietAfter)
        if (k < quiet.size())
            quiet[k] = true;

    // Two readings of the frames: the QSP decoder's, which gives the entries, and the
    // splitter's, which is the same but for the quiet and tells which characters are text.
    // Past its 32 entries a chunk's characters go unread by either: text.
    for (const bool splitter : {false, true}) {
        Detail::FrameReading frames;
        std::size_t at = 0;
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            int entries = 0;
            const auto settle = [&](std::size_t from, std::size_t to) {
                for (std::size_t i = from; splitter && i < to; ++i) {
                    stream[i].text = true;
                    stream[i].settled = k;
                }
            };
            const auto entry = [&](int func, const std::string& data) {
                ++entries;
                if (!splitter)
                    out.entries.push_back(Entry{func, data, k});
            };
            for (std::size_t end = at + chunks[k].size(); at < end; ++at) {
                if (entries >= kPerChunk)
                    settle(at, at + 1);
                else
                    frames.Take(stream[at].c, at, settle, entry);
            }
            if (splitter && quiet[k] && frames.state != 0) {
                for (std::size_t i = frames.frameStart; i < at; ++i) {
                    stream[i].text = true;
                    stream[i].settled = k;
                    stream[i].quiet = true;
                }
                frames.state = 0;
            }
        }
    }

    // The line rules over the text, each character against its own chunk's 32 lines.
    std::vector<int> chunkLines(chunks.size(), 0);
    bool inLine = false;
    std::string line;
    for (const Char& ch : stream) {
        if (!ch.text || ch.settled == kNever)
            continue;
        if (chunkLines[ch.own] >= kPerChunk)
            continue;
        const int c = static_cast<unsigned char>(ch.c);
        const bool lineEnd = c == '\r' || c == '\n';
        if (!(c >= 32 && c <= 126) && !lineEnd) {
            inLine = false;
        } else if (!inLine) {
            if (!lineEnd) {
                line.assign(1, ch.c);
                inLine = true;
            }
        } else if (lineEnd) {
            out.lines.push_back(Line{line, ch.settled, ch.quiet});
            ++chunkLines[ch.own];
            inLine = false;
        } else {
            line.push_back(ch.c);
            if (line.size() > kMaxLine)
                inLine = false;
        }
    }
    return out;
}

} // namespace CrLfReference
