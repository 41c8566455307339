// The CR/LF line splitter against a second reading written from the rules (crlf_reference.h),
// over streams of report lines and QSP frames (whole, cut short, holding a bare SOH, broken,
// with short and long lines) read in chunks of every size from 1 to 1024 characters: every
// line comes out with the chunk the reading names, and no text of a frame the QSP decoder
// delivers ever comes out as a line; and with the line going quiet between chunks, when the
// splitter alone gives up the frame it is in.
#include "crlf_reference.h"

#include "link/qsp.h"
#include "link/srecord.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using CrLfReference::Entry;
using CrLfReference::Line;

namespace {

std::vector<std::string_view> Chunks(const std::string& stream, std::size_t size)
{
    std::vector<std::string_view> chunks;
    for (std::size_t pos = 0; pos < stream.size(); pos += size)
        chunks.push_back(std::string_view(stream).substr(pos, size));
    return chunks;
}

std::string Numbered(const char* pattern, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

// A comma-separated report line of 39 characters, and a line of 5.
std::string Report(int n) { return Numbered("%04d,+025,13.8,-080,-085,02.5,0,010,010", n % 10000); }
std::string Short(int n) { return Numbered("S%04d", n % 10000); }

// Every frame's text carries a mark of its own ("#Fnnn#"), so a line can be traced to it.
struct Streams {
    int nextMark = 0;
    std::string Mark() { return Numbered("#F%03d#", nextMark++); }

    std::string Frame(const std::string& text, int func = 's', int port = 0)
    {
        return LinkCodec::MessQsp(text, 0, func, port, false);
    }
    // A reply as a unit sends it: lines ended by CR LF and by CR in one plain frame.
    std::string Reply()
    {
        const std::string mark = Mark();
        return Frame("001:Radio Deck 0\r\n000:" + mark + "0011223344\r\n001:" + mark + "5566\r");
    }
    // The binary online report of unit 1: its text holds a NUL and a bare SOH, and the rest
    // of it would read as letters and a function.
    std::string Unit1Report()
    {
        const std::string mark = Mark();
        return Frame(std::string{0, 1} + "Pg" + mark, 'g');
    }
    // A reply whose EOT and block check are lost.
    std::string CutReply()
    {
        const std::string frame = Reply();
        return frame.substr(0, frame.size() - 2);
    }
};

std::string Lines(const std::vector<std::string>& lines, const char* end)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

std::vector<std::string> Reports(int from, int count)
{
    std::vector<std::string> lines;
    for (int n = from; n < from + count; ++n)
        lines.push_back(Report(n));
    return lines;
}

std::vector<std::string> Shorts(int from, int count)
{
    std::vector<std::string> lines;
    for (int n = from; n < from + count; ++n)
        lines.push_back(Short(n));
    return lines;
}

struct Case {
    const char* label;
    std::string stream;
    // Lines that come out whatever the read size, in this order among the others.
    std::vector<std::string> always;
};

std::vector<Case> MakeCases()
{
    Streams s;
    std::vector<Case> cases;

    { // Whole frames of every kind among reports, ACKs between them.
        std::string stream;
        std::vector<std::string> always;
        for (int n = 0; n < 24; ++n) {
            stream += Report(n) + (n % 2 ? "\r\n" : "\r");
            always.push_back(Report(n));
            switch (n % 6) {
            case 0: stream += s.Reply(); break;
            case 1: stream += s.Unit1Report() + "\x06"; break;
            case 2: stream += s.Frame("001:" + s.Mark() + "a\x04" "b\x01" "c\rd\r\n"); break; // transparent
            case 3: stream += s.Frame("", 'r') + s.Frame(s.Mark() + "\r\n", 't', -1); break;
            case 4: stream += s.Unit1Report() + s.Unit1Report(); break;
            default: stream += "AB" + s.Reply() + "\r\n"; break; // a frame ends a line in progress
            }
        }
        cases.push_back({"whole frames among reports", stream, always});
    }
    { // A reply cut short, then more report text than a frame may hold (119 lines in all).
        std::vector<std::string> always = Reports(100, 60);
        std::string stream = Report(99) + "\r\n" + s.CutReply() + Lines(always, "\r\n") + s.Reply();
        const std::vector<std::string> after = Reports(200, 58);
        stream += Lines(after, "\r\n");
        always.insert(always.begin(), Report(99));
        always.insert(always.end(), after.begin(), after.end());
        cases.push_back({"reports after a reply cut short", stream, always});
    }
    { // The same with 7-character lines: far more than 32 of them held by one frame.
        const std::vector<std::string> held = Shorts(0, 150);
        const std::vector<std::string> after = Shorts(150, 40);
        cases.push_back({"short lines after a reply cut short",
                         s.CutReply() + Lines(held, "\r\n") + s.Unit1Report() + Lines(after, "\r\n"), {}});
    }
    { // A cut reply closed by the next frame's EOT: a wrong block check, and both are text.
        const std::vector<std::string> held = Reports(300, 5);
        const std::vector<std::string> after = Reports(305, 5);
        std::vector<std::string> always = held;
        always.insert(always.end(), after.begin(), after.end());
        cases.push_back({"a cut reply closed by the next frame",
                         s.CutReply() + Lines(held, "\n") + s.Reply() + "\t" + Lines(after, "\r\n"), always});
    }
    { // Frames broken off: a DLE in a plain frame, nine letters, a bad port, a wrong block
      // check, text longer than a frame's; each followed by reports.
        std::string badCheck = s.Reply();
        badCheck.back() = static_cast<char>(badCheck.back() ^ 0x5A);
        const std::string broken[] = {
            "\x01P.0s\x02" + s.Mark() + "ab\x10",
            "\x01" "ABCDEFGHI",
            "\x01P.x",
            badCheck,
            s.Frame(s.Mark() + std::string(1100, 'x') + "\r\n"),
        };
        std::string stream;
        std::vector<std::string> always;
        int n = 400;
        for (const std::string& frame : broken) {
            // What breaks a frame, and what follows, is text: the TAB ends a line it began.
            stream += frame + "\t";
            for (int k = 0; k < 3; ++k, ++n) {
                stream += Report(n) + "\r\n";
                always.push_back(Report(n));
            }
        }
        cases.push_back({"frames broken off", stream, always});
    }
    { // Long lines: one a frame may not hold, one the splitter gives up, one after a cut frame.
        std::string stream = std::string(3000, 'L') + "\r\n" + s.Reply() + std::string(9000, 'M') + "\n" +
                             s.CutReply() + std::string(1500, 'N') + "\r\n" + Report(500) + "\r\n";
        cases.push_back({"long lines", stream, {std::string(3000, 'L'), std::string(807, 'M'), Report(500)}});
    }
    { // Many frames and many lines close together: the 32 entries of the QSP decoder's chunk
      // and the 32 lines of the splitter's.
        std::string stream;
        for (int n = 0; n < 70; ++n)
            stream += s.Unit1Report() + (n % 3 == 0 ? "\x06" : "");
        stream += Lines(Shorts(600, 80), "\r\n");
        for (int n = 0; n < 40; ++n)
            stream += s.Unit1Report() + Short(700 + n) + "\r";
        stream += s.CutReply() + Lines(Shorts(800, 40), "\n");
        cases.push_back({"dense frames and lines", stream, {}});
    }
    return cases;
}

bool Contains(const std::vector<std::string>& lines, const std::string& want)
{
    for (const std::string& line : lines)
        if (line == want)
            return true;
    return false;
}

// Read sizes from 1 to 1024: every one up to 256, then every fifth, and the largest.
std::vector<std::size_t> ReadSizes()
{
    std::vector<std::size_t> sizes;
    for (std::size_t size = 1; size <= 1024; size += size < 256 ? 1 : 5)
        sizes.push_back(size);
    sizes.push_back(1024);
    return sizes;
}

} // namespace

TEST(CrLfLinesReference, EveryLineWithItsChunkAndNoFrameTextAtAnyReadSize)
{
    const std::vector<std::size_t> sizes = ReadSizes();
    for (const Case& c : MakeCases()) {
        SCOPED_TRACE(c.label);
        for (const std::size_t size : sizes) {
            SCOPED_TRACE("read size " + std::to_string(size));
            const std::vector<std::string_view> chunks = Chunks(c.stream, size);
            const CrLfReference::Reading want = CrLfReference::Read(chunks);

            LinkCodec::CrLfLineDecoder splitter;
            LinkCodec::QspDecoder decoder;
            std::vector<Line> lines;
            std::vector<Entry> entries;
            for (std::size_t k = 0; k < chunks.size(); ++k) {
                for (std::string& line : splitter.Decode(chunks[k]))
                    lines.push_back(Line{std::move(line), k, false});
                const std::uint16_t result = decoder.Decode(chunks[k]);
                for (int e = 0; e < DecodedCount(result); ++e) {
                    const QspRxEntry& entry =
                        QspRxRing()[static_cast<std::size_t>(decoder.RingBase() + DecodedPosition(result, e))];
                    entries.push_back(Entry{entry.func, entry.data, k});
                }
            }
            // The reading's frames are the QSP decoder's, entry by entry.
            ASSERT_EQ(entries, want.entries);
            ASSERT_EQ(lines, want.lines);

            // No mark of a frame the decoder delivered is in any line.
            std::vector<std::string> texts;
            for (const Line& line : lines)
                texts.push_back(line.text);
            for (const Entry& entry : entries) {
                for (std::size_t at = entry.data.find('#'); at != std::string::npos && at + 5 < entry.data.size();
                     at = entry.data.find('#', at + 6)) {
                    const std::string mark = entry.data.substr(at, 6);
                    for (const std::string& text : texts)
                        ASSERT_EQ(text.find(mark), std::string::npos) << mark << " in " << text.substr(0, 40);
                }
            }
            // The lines every reading delivers come out, in order.
            std::size_t found = 0;
            for (const std::string& text : texts)
                if (found < c.always.size() && text == c.always[found])
                    ++found;
            ASSERT_EQ(found, c.always.size()) << "missing " << c.always[found].substr(0, 40);
        }
    }
}

// Lines short enough that no chunk of at most 192 characters completes 32 of them: every one
// of those held by a reply cut short comes out, however the chunks cut them.
TEST(CrLfLinesReference, NoLineHeldByAGivenUpFrameIsSkipped)
{
    Streams s;
    const std::vector<std::string> held = Shorts(0, 150);
    const std::string stream = s.CutReply() + Lines(held, "\r\n") + Report(1) + "\r\n";
    for (std::size_t size = 1; size <= 192; ++size) {
        LinkCodec::CrLfLineDecoder splitter;
        std::vector<std::string> lines;
        for (const std::string_view chunk : Chunks(stream, size))
            for (std::string& line : splitter.Decode(chunk))
                lines.push_back(std::move(line));
        for (const std::string& line : held)
            ASSERT_TRUE(Contains(lines, line)) << line << " at read size " << size;
        ASSERT_TRUE(Contains(lines, Report(1))) << "read size " << size;
    }
}

// The line going quiet between chunks: the splitter gives up the frame it is in, and the lines
// of its characters come out at that quiet, while the QSP decoder reads on and delivers
// exactly what it would have delivered. Quiet after every chunk, after every third, and after
// the chunks that hold a line end.
TEST(CrLfLinesReference, AFrameGivenUpAtAQuietLineGivesItsLinesThen)
{
    const std::size_t sizes[] = {1, 2, 3, 5, 7, 13, 31, 64, 97, 200, 333, 1000};
    for (const Case& c : MakeCases()) {
        SCOPED_TRACE(c.label);
        for (const std::size_t size : sizes) {
            SCOPED_TRACE("read size " + std::to_string(size));
            const std::vector<std::string_view> chunks = Chunks(c.stream, size);
            const CrLfReference::Reading plain = CrLfReference::Read(chunks);
            for (int pattern = 0; pattern < 3; ++pattern) {
                SCOPED_TRACE("quiet pattern " + std::to_string(pattern));
                std::vector<std::size_t> quiet;
                for (std::size_t k = 0; k < chunks.size(); ++k) {
                    const bool lineEnd = chunks[k].find_first_of("\r\n") != std::string_view::npos;
                    if (pattern == 0 || (pattern == 1 && k % 3 == 2) || (pattern == 2 && lineEnd))
                        quiet.push_back(k);
                }
                const CrLfReference::Reading want = CrLfReference::Read(chunks, quiet);
                ASSERT_EQ(want.entries, plain.entries);

                LinkCodec::CrLfLineDecoder splitter;
                LinkCodec::QspDecoder decoder;
                std::vector<Line> lines;
                std::vector<Entry> entries;
                std::size_t next = 0;
                for (std::size_t k = 0; k < chunks.size(); ++k) {
                    for (std::string& line : splitter.Decode(chunks[k]))
                        lines.push_back(Line{std::move(line), k, false});
                    if (next < quiet.size() && quiet[next] == k) {
                        ++next;
                        for (std::string& line : splitter.GiveUpFrame())
                            lines.push_back(Line{std::move(line), k, true});
                        // Nothing waits past the quiet.
                        ASSERT_FALSE(splitter.HoldsFrame());
                    }
                    const std::uint16_t result = decoder.Decode(chunks[k]);
                    for (int e = 0; e < DecodedCount(result); ++e) {
                        const QspRxEntry& entry =
                            QspRxRing()[static_cast<std::size_t>(decoder.RingBase() + DecodedPosition(result, e))];
                        entries.push_back(Entry{entry.func, entry.data, k});
                    }
                }
                ASSERT_EQ(entries, want.entries);
                ASSERT_EQ(lines, want.lines);
            }
        }
    }
}
