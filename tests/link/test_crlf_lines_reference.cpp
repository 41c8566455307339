// The link's reading of received characters into QSP frames and CR/LF lines against a second
// reading written from the rules (crlf_reference.h): streams of report lines and QSP frames
// (whole, cut short, holding a bare SOH, broken, with short and long lines, transparent frames
// opened behind escaped frame starts and runs of DLEs) read in chunks of every size from 1 to
// 1024 characters; the same with the line pausing between chunks, or at random chunk
// boundaries, while lines held in an open frame go out by age; and generated streams through a link on a fake
// port at paces from one report a second to a full line, with frames cut short and pauses of
// up to half a second, on a clock the test moves: the same frames and lines at the same
// moments, every whole frame delivered whatever the pauses, no line given twice, no line
// behind a cut frame lost, and each report line out within 0.3 s of its last character.
#include "crlf_reference.h"

#include "link/qsp.h"
#include "link/rxreader.h"
#include "link_test_util.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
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

// A transparent frame start behind an escaped line end and an escaped frame start that a bad
// port character would break: "a DLE CR DLE SOH 0 DLE SOH a DLE STX".
std::string EscapedFrameStart() { return std::string("a\x10\r\x10\x01" "0\x10\x01" "a\x10\x02", 11); }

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
    { // Transparent frames left open (a reply cut after its DLE STX, one cut in its text, a DLE
      // from noise after a reply's function letter): the bare SOH of the next frame gives each
      // up, and the frames and reports behind it come out.
        const std::string transparent = s.Frame("001:" + s.Mark() + "a\x04" "b\r\n002:c\r\n");
        std::string noisy = s.Reply();
        noisy.insert(5, 1, '\x10');
        const std::string stream = transparent.substr(0, transparent.find("\x10\x02") + 2) + s.Reply() +
                                   Report(900) + "\r\n" + transparent.substr(0, transparent.size() - 5) +
                                   s.Unit1Report() + Report(901) + "\r\n" + noisy + s.Frame("", 'r') +
                                   Report(902) + "\r\n";
        cases.push_back({"transparent frames left open", stream, {Report(900), Report(901), Report(902)}});
    }
    { // Nests of frames in frames: frame starts and lines in the text of a whole frame, of one
      // cut short, of one that outgrows a frame's text, and of a transparent frame (its stuffed
      // SOHs), each frame start with its own lines, some of them ended by a wrong block check.
        std::string nest;
        for (int n = 0; nest.size() < 330; ++n)
            nest += (n % 5 == 4 ? std::string("\x01P.0t\x10\x02") : std::string("\x01s\x02")) + Short(900 + n) +
                    (n % 7 == 6 ? "\r\x04" : "\r\n");
        std::string stuffed;
        for (int n = 0; n < 20; ++n)
            stuffed += "\x01s\x02" + Short(990 + n) + "\r\n";
        const std::string transparent = s.Frame("\x04" + stuffed);
        const std::string stream = s.Frame(nest) + Report(950) + "\r\n" + nest + Report(951) + "\r\n" +
                                   nest + nest + nest + nest + Report(952) + "\r\n" + transparent.substr(0, transparent.size() - 40) +
                                   s.Reply() + transparent + Report(953) + "\r\n";
        cases.push_back({"nests of frames in frames", stream, {Report(950)}});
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
    { // Transparent frames opened one behind the other, each holding the next ones' escaped
      // SOHs and line ends and never closed, then a reply and a report.
        std::string stream;
        for (int n = 0; n < 40; ++n)
            stream += EscapedFrameStart();
        stream += s.Reply() + Report(960) + "\r\n";
        cases.push_back({"escaped frame starts", stream, {Report(960)}});
    }
    { // The same among report lines and whole frames (plain, transparent, binary reports), which
      // end the transparent frame left open with their bare SOH.
        std::string stream;
        std::vector<std::string> always;
        for (int n = 0; n < 40; ++n) {
            for (int k = 0; k <= n % 4; ++k)
                stream += EscapedFrameStart();
            switch (n % 5) {
            case 0:
            case 2:
                stream += Report(961 + n) + "\r\n";
                always.push_back(Report(961 + n));
                break;
            case 1: stream += s.Reply(); break;
            case 3: stream += s.Frame("001:" + s.Mark() + "a\x04" "b\x01\r\n"); break;
            default: stream += s.Unit1Report() + "\x06"; break;
            }
        }
        cases.push_back({"escaped frame starts among reports and frames", stream, always});
    }
    { // Runs of DLEs in transparent texts, in nests of frames: an SOH or EOT after an odd number
      // of them is escaped, after an even number bare; some frames have two DLEs before their
      // STX.
        std::string stream;
        for (int n = 0; n < 48; ++n) {
            stream += n % 3 ? std::string("\x01s\x10\x02") : std::string("\x01P.0a\x10\x10\x02");
            stream += Short(n) + std::string(static_cast<std::size_t>(n % 5), '\x10') + (n % 2 ? "\x01" : "\x04") +
                      (n % 7 == 3 ? "\t" : "\r\n");
        }
        stream += Report(998) + "\r\n" + s.Reply() + Report(999) + "\r\n";
        cases.push_back({"runs of DLEs in transparent texts", stream, {Report(999)}});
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

struct Readings {
    std::vector<Line> lines;
    std::vector<Entry> entries;
};

// The link's reader over events (a chunk, or a look at the quiet line).
Readings ReadWithReader(const std::vector<CrLfReference::Event>& events, std::optional<double> lineAge)
{
    LinkCodec::RxReader reader;
    reader.SetHeldLineAge(lineAge);
    Readings got;
    for (std::size_t k = 0; k < events.size(); ++k) {
        LinkCodec::RxReading reading;
        if (events[k].chunk.empty())
            reader.Look(events[k].time, reading);
        else
            reader.Take(events[k].chunk, events[k].time, reading);
        for (LinkCodec::RxQspFrame& frame : reading.frames)
            got.entries.push_back(Entry{frame.func, std::move(frame.data), k});
        for (std::string& line : reading.lines)
            got.lines.push_back(Line{std::move(line), k});
    }
    return got;
}

// No mark of a frame that was delivered is in any line.
void ExpectNoFrameTextInLines(const Readings& got)
{
    for (const Entry& entry : got.entries) {
        for (std::size_t at = entry.data.find('#'); at != std::string::npos && at + 5 < entry.data.size();
             at = entry.data.find('#', at + 6)) {
            const std::string mark = entry.data.substr(at, 6);
            for (const Line& line : got.lines)
                ASSERT_EQ(line.text.find(mark), std::string::npos) << mark << " in " << line.text.substr(0, 40);
        }
    }
}

std::vector<CrLfReference::Event> AtOnce(const std::vector<std::string_view>& chunks)
{
    std::vector<CrLfReference::Event> events;
    for (const std::string_view chunk : chunks)
        events.push_back(CrLfReference::Event{std::string(chunk), 0.0});
    return events;
}

} // namespace

TEST(CrLfLinesReference, EveryFrameAndLineWithItsChunkAtAnyReadSize)
{
    const std::vector<std::size_t> sizes = ReadSizes();
    for (const Case& c : MakeCases()) {
        SCOPED_TRACE(c.label);
        for (const std::size_t size : sizes) {
            SCOPED_TRACE("read size " + std::to_string(size));
            const std::vector<CrLfReference::Event> events = AtOnce(Chunks(c.stream, size));
            const CrLfReference::Reading want = CrLfReference::Read(events);
            const Readings got = ReadWithReader(events, std::nullopt);
            ASSERT_EQ(got.entries, want.entries);
            ASSERT_EQ(got.lines, want.lines);
            ExpectNoFrameTextInLines(got);
            // The lines every reading delivers come out, in order.
            std::size_t found = 0;
            for (const Line& line : got.lines)
                if (found < c.always.size() && line.text == c.always[found])
                    ++found;
            ASSERT_EQ(found, c.always.size()) << "missing " << c.always[found].substr(0, 40);
        }
    }
}

// Every line held by a reply cut short comes out, however the chunks cut them.
TEST(CrLfLinesReference, NoLineHeldByAGivenUpFrameIsSkipped)
{
    Streams s;
    const std::vector<std::string> held = Shorts(0, 150);
    const std::string stream = s.CutReply() + Lines(held, "\r\n") + Report(1) + "\r\n";
    for (std::size_t size = 1; size <= 192; ++size) {
        const Readings got = ReadWithReader(AtOnce(Chunks(stream, size)), std::nullopt);
        std::vector<std::string> lines;
        for (const Line& line : got.lines)
            lines.push_back(line.text);
        for (const std::string& line : held)
            ASSERT_TRUE(Contains(lines, line)) << line << " at read size " << size;
        ASSERT_TRUE(Contains(lines, Report(1))) << "read size " << size;
    }
}

// The line pausing between chunks, with the ages of a serial line and of a socket: the frames
// come out by their characters alone, the same as with no pause, and the lines held in an open
// frame go out as their line ends age; the reader agrees with the reference on every frame and
// line and the moment each comes out, and every line that every reading delivers comes out
// once, in order. Pauses after every chunk, after every third, after those holding a line
// end, and at random (in the middle of frames too).
TEST(CrLfLinesReference, LinesHeldInOpenFramesGoOutByAgeAsTheReferenceGivesThem)
{
    const std::size_t sizes[] = {1, 2, 3, 5, 7, 13, 31, 64, 97, 200, 333, 1000};
    const double ages[] = {0.06, 0.15};
    std::mt19937 rng(53);
    for (const Case& c : MakeCases()) {
        SCOPED_TRACE(c.label);
        for (const std::size_t size : sizes) {
            SCOPED_TRACE("read size " + std::to_string(size));
            const std::vector<std::string_view> chunks = Chunks(c.stream, size);
            const CrLfReference::Reading untimed = CrLfReference::Read(AtOnce(chunks));
            for (int pattern = 0; pattern < 4; ++pattern) {
                SCOPED_TRACE("pause pattern " + std::to_string(pattern));
                for (const double age : ages) {
                    std::vector<CrLfReference::Event> events;
                    double now = 1000.0;
                    for (std::size_t k = 0; k < chunks.size(); ++k) {
                        now += static_cast<double>(chunks[k].size()) / 960.0;
                        events.push_back(CrLfReference::Event{std::string(chunks[k]), now});
                        const bool lineEnd = chunks[k].find_first_of("\r\n") != std::string_view::npos;
                        const bool pause = pattern == 0 || (pattern == 1 && k % 3 == 2) ||
                                           (pattern == 2 && lineEnd) ||
                                           (pattern == 3 && std::uniform_int_distribution<int>(0, 4)(rng) == 0);
                        if (!pause)
                            continue;
                        // Looks at the line, 50 ms apart, for up to half a second.
                        const int looks = std::uniform_int_distribution<int>(1, 10)(rng);
                        for (int look = 0; look < looks; ++look) {
                            now += 0.05;
                            events.push_back(CrLfReference::Event{std::string(), now});
                        }
                    }
                    const CrLfReference::Reading want = CrLfReference::Read(events, age);
                    const Readings got = ReadWithReader(events, age);
                    ASSERT_EQ(got.entries, want.entries);
                    ASSERT_EQ(got.lines, want.lines);
                    // The frames are those of the reading with no pause at all.
                    ASSERT_EQ(got.entries.size(), untimed.entries.size());
                    for (std::size_t k = 0; k < got.entries.size(); ++k)
                        ASSERT_EQ(got.entries[k].data, untimed.entries[k].data) << "entry " << k;
                    std::size_t found = 0;
                    for (const Line& line : got.lines) {
                        if (found < c.always.size() && line.text == c.always[found]) {
                            ++found;
                        } else {
                            for (std::size_t k = 0; k < found; ++k)
                                ASSERT_NE(line.text, c.always[k]) << "given twice";
                        }
                    }
                    ASSERT_EQ(found, c.always.size()) << "missing " << c.always[found].substr(0, 40);
                }
            }
        }
    }
}

// The same with the chunks cut at random places and the line looked at after a random share of
// them, for a random while (midnight passing on the way), and with one stream more: escaped
// frame starts beyond a frame's text, each open frame given up by its length.
TEST(CrLfLinesReference, LinesHeldInOpenFramesGoOutByAgeAtRandomChunkBoundaries)
{
    std::mt19937 rng(65);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    std::vector<Case> cases = MakeCases();
    { // Escaped frame starts with more text than a frame may hold: each frame is given up by its
      // length, and read again.
        std::string stream;
        for (int n = 0; n < 160; ++n)
            stream += EscapedFrameStart();
        stream += Report(970) + "\r\n" + Streams().Reply() + Report(971) + "\r\n";
        cases.push_back({"escaped frame starts beyond a frame's text", stream, {}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (int run = 0; run < 6; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            const int longest = run % 2 ? 8 : 64;
            std::vector<CrLfReference::Event> events;
            std::vector<CrLfReference::Event> atOnce;
            double now = 86399.0; // midnight comes by on the way
            const auto pass = [&now](double seconds) {
                now += seconds;
                if (now >= 86400.0)
                    now -= 86400.0;
            };
            for (std::size_t at = 0; at < c.stream.size();) {
                const std::string chunk = c.stream.substr(at, static_cast<std::size_t>(pick(1, longest)));
                at += chunk.size();
                pass(static_cast<double>(chunk.size()) / 960.0);
                events.push_back(CrLfReference::Event{chunk, now});
                atOnce.push_back(CrLfReference::Event{chunk, 0.0});
                if (pick(0, 2) != 0)
                    continue;
                for (int look = pick(1, 6); look > 0; --look) {
                    pass(0.01 * pick(1, 8));
                    events.push_back(CrLfReference::Event{std::string(), now});
                }
            }
            const CrLfReference::Reading untimed = CrLfReference::Read(atOnce);
            for (const double age : {0.06, 0.15}) {
                const CrLfReference::Reading want = CrLfReference::Read(events, age);
                const Readings got = ReadWithReader(events, age);
                ASSERT_EQ(got.entries, want.entries) << "age " << age;
                ASSERT_EQ(got.lines, want.lines) << "age " << age;
                ASSERT_EQ(got.entries.size(), untimed.entries.size());
                for (std::size_t k = 0; k < got.entries.size(); ++k)
                    ASSERT_EQ(got.entries[k].data, untimed.entries[k].data) << "entry " << k;
            }
        }
    }
}

namespace {

// What a generated stream sent: its characters with the moment each arrives, the report lines
// (text and the moment of their last character) and the whole frames (their text).
struct Sent {
    std::string chars;
    std::vector<double> times;
    struct Report {
        std::string text;
        double end = 0.0;
        bool afterCut = false; // right behind a frame cut short: it may run on its text
    };
    std::vector<Report> reports;
    // The whole frames (their text), however they paused.
    std::vector<std::string> frames;
};

// A stream of reports at a pace (0: back to back; else an item every so often, and never less
// than 50 ms after the one before) with whole frames, frames cut short, lone ACKs and pauses of
// up to half a second anywhere, each character at the line's rate.
Sent Generate(std::mt19937& rng, double pace, double charSeconds, int items, double start)
{
    Streams s;
    Sent sent;
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    double slot = start;
    double now = start;
    bool afterCut = false;
    int number = 0;
    for (int item = 0; item < items; ++item) {
        std::string text;
        bool report = false;
        bool frame = false;
        const int kind = pick(20);
        std::string frameText;
        if (kind < 12) {
            text = Report(number) + (pick(2) ? "\r\n" : "\r");
            report = true;
        } else if (kind < 15) {
            const std::string mark = s.Mark();
            frameText = kind == 12   ? "001:Unit ID=001," + mark + "FPWR=05.0,RPWR=00.3,RSSI=-080,TEMP=+025\r"
                        : kind == 13 ? "001:Radio Deck 0\r\n000:" + mark + "0011223344\r\n001:5566\r"
                                     : std::string{0, 1} + "Pg" + mark;
            if (kind == 14) {
                text = s.Frame(frameText, 'g');
                frameText += '\r';
            } else {
                text = s.Frame(frameText.substr(0, frameText.size() - 1));
            }
            frame = true;
        } else if (kind < 18) {
            // Cut short anywhere after its SOH.
            const std::string whole = kind == 17 ? s.Frame(s.Mark() + "a\x04" "b\r\n") : s.Reply();
            text = whole.substr(0, 1 + static_cast<std::size_t>(pick(static_cast<int>(whole.size()) - 2)));
        } else {
            text = "\x06";
        }
        // A pause somewhere in one item of four.
        std::size_t pauseAt = text.size();
        double pause = 0.0;
        if (pick(4) == 0) {
            pauseAt = static_cast<std::size_t>(pick(static_cast<int>(text.size())));
            pause = 0.001 * pick(501);
        }
        // At a pace, the line idles between items however long the one before took.
        now = std::max(slot, now + (pace > 0.0 ? 0.05 : 0.0));
        double lineEnd = 0.0;
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (k == pauseAt)
                now += pause;
            now += charSeconds;
            sent.chars.push_back(text[k]);
            sent.times.push_back(now);
            if (report && text[k] == '\r' && lineEnd == 0.0)
                lineEnd = now;
        }
        if (report) {
            sent.reports.push_back(Sent::Report{text.substr(0, text.find('\r')), lineEnd, afterCut});
            ++number;
        }
        if (frame)
            sent.frames.push_back(frameText);
        afterCut = !report && !frame && text != "\x06";
        slot += pace;
    }
    // More reports, more than a frame's text may hold, so that a frame cut short breaks by its
    // length in the end and whatever it holds comes out.
    for (int k = 0; k < 28; ++k) {
        now = std::max(now, slot) + 0.2;
        const std::string text = Report(number++) + "\r\n";
        for (const char ch : text) {
            now += charSeconds;
            sent.chars.push_back(ch);
            sent.times.push_back(now);
        }
        sent.reports.push_back(Sent::Report{Report(number - 1), now - charSeconds, afterCut});
        afterCut = false;
    }
    return sent;
}

// Windows that note the moment each chunk, frame and line reached them.
class Noting : public CommSubscriber {
public:
    explicit Noting(Platform::TestClock& clock) : clock_(clock) {}
    std::vector<CrLfReference::Event> chunks;
    std::vector<std::pair<Entry, double>> entries;
    std::vector<std::pair<std::string, double>> lines;

    void RxRawData(std::string& rxStr) override
    {
        chunks.push_back(CrLfReference::Event{rxStr, clock_.SecondsSinceMidnight()});
    }
    void RxQspData(std::int16_t rxQspIndex) override
    {
        const QspRxEntry* e = FindQspRxEntry(rxQspIndex);
        ASSERT_NE(e, nullptr);
        entries.push_back({Entry{e->func, e->data, 0}, clock_.SecondsSinceMidnight()});
    }
    void RxCrLfData(std::string rxStr) override
    {
        ASSERT_GE(rxStr.size(), 2u);
        lines.push_back({rxStr.substr(0, rxStr.size() - 2), clock_.SecondsSinceMidnight()});
    }

private:
    Platform::TestClock& clock_;
};

class GeneratedStreams : public LinkFixture {};

} // namespace

// Generated streams through the link on a fake port: the characters come at the line's rate
// and are read every 10 ms, the polling tick runs every 50 ms. The link delivers the frames and
// lines the reference reads from the same chunks and looks, at the same moments; every whole
// frame comes out whatever its pauses, and every report line (one right behind a frame cut
// short may run on that frame's text), once, each within 0.3 s of its last character at every
// pace up to a full line, a frame cut short in front of it or not.
TEST_F(GeneratedStreams, TheLinkReadsAsTheReferenceAtEveryPaceWithCutFramesAndPauses)
{
    Platform::TestClock clock{3600.0};
    Platform::ScopedClock useClock{clock};
    Noting window{clock};
    ASSERT_TRUE(link.RegisterForRawData(&window, false));
    ASSERT_TRUE(link.RegisterForQspData(&window, false));
    ASSERT_TRUE(link.RegisterForRxCrLf(&window, false));
    const double charSeconds = 1.0 / link.GetBytesPerSecond();
    const double lineAge = link.GetHeldLineAge();
    std::mt19937 rng(5353);
    int step = 0;
    for (const double period : {1.0, 0.5, 0.25, 0.125, 0.1, 0.0}) {
        for (int run = 0; run < 40; ++run) {
            SCOPED_TRACE("period " + std::to_string(period) + ", run " + std::to_string(run));
            window.chunks.clear();
            window.entries.clear();
            window.lines.clear();
            port->TakeWritten();
            std::vector<CrLfReference::Event> events;
            const Sent sent = Generate(rng, period, charSeconds, period >= 0.5 ? 24 : 60,
                                       clock.SecondsSinceMidnight());
            std::size_t next = 0;
            const double end = sent.times.back() + 1.0;
            while (clock.SecondsSinceMidnight() < end) {
                clock.Advance(0.01);
                const double now = clock.SecondsSinceMidnight();
                std::string chunk;
                for (; next < sent.chars.size() && sent.times[next] <= now + 1e-9; ++next)
                    chunk.push_back(sent.chars[next]);
                if (!chunk.empty()) {
                    port->Receive(chunk);
                    events.insert(events.end(), window.chunks.begin(), window.chunks.end());
                    window.chunks.clear();
                }
                if (++step % 5 == 0) {
                    link.timerCtrl_Timer();
                    // The tick looks at the line when no characters wait for it.
                    if (ClassCommTestAccess::RxHoldOffTicks(link) == 0)
                        events.push_back(CrLfReference::Event{std::string(), now});
                }
            }
            ASSERT_EQ(next, sent.chars.size());

            const CrLfReference::Reading want = CrLfReference::Read(events, lineAge);
            Readings got;
            for (const auto& [entry, time] : window.entries)
                got.entries.push_back(entry);
            for (const auto& [text, time] : window.lines)
                got.lines.push_back(Line{text, 0});
            // The same entries and lines, each at the moment of the event the reference names.
            ASSERT_EQ(got.entries.size(), want.entries.size());
            for (std::size_t k = 0; k < want.entries.size(); ++k) {
                ASSERT_EQ(got.entries[k].func, want.entries[k].func) << "entry " << k;
                ASSERT_EQ(got.entries[k].data, want.entries[k].data) << "entry " << k;
                ASSERT_DOUBLE_EQ(window.entries[k].second, events[want.entries[k].event].time) << "entry " << k;
            }
            ASSERT_EQ(got.lines.size(), want.lines.size());
            for (std::size_t k = 0; k < want.lines.size(); ++k) {
                ASSERT_EQ(got.lines[k].text, want.lines[k].text) << "line " << k;
                ASSERT_DOUBLE_EQ(window.lines[k].second, events[want.lines[k].event].time) << "line " << k;
            }

            // Every whole frame, in order (one that a frame cut short in front of it swallowed
            // is inside that frame's text when a later character closed it with a right block
            // check, as one in 256 is).
            std::size_t frame = 0;
            for (const Entry& entry : got.entries)
                while (frame < sent.frames.size() && entry.data.find(sent.frames[frame]) != std::string::npos)
                    ++frame;
            ASSERT_EQ(frame, sent.frames.size()) << "lost: " << sent.frames[frame].substr(0, 30) << [&] {
                std::string dump;
                for (const auto& e : got.entries) {
                    dump += "\nENTRY " + std::to_string(e.func) + " ";
                    for (char c : e.data)
                        dump += (c >= 32 && c < 127) ? std::string(1, c) : "<" + std::to_string(int(static_cast<unsigned char>(c))) + ">";
                }
                dump += "\nSTREAM ";
                for (char c : sent.chars)
                    dump += (c >= 32 && c < 127) ? std::string(1, c) : "<" + std::to_string(int(static_cast<unsigned char>(c))) + ">";
                return dump;
            }();
            // No report line twice.
            for (const Sent::Report& report : sent.reports) {
                int given = 0;
                for (const auto& [text, time] : window.lines)
                    given += text == report.text ? 1 : 0;
                ASSERT_LE(given, 1) << report.text;
            }
            // Every report line, in order, and in time.
            std::size_t line = 0;
            for (const Sent::Report& report : sent.reports) {
                const auto is = [&](const std::string& text) {
                    return report.afterCut ? text.size() >= report.text.size() &&
                                                 text.compare(text.size() - report.text.size(),
                                                              report.text.size(), report.text) == 0
                                           : text == report.text;
                };
                while (line < window.lines.size() && !is(window.lines[line].first))
                    ++line;
                ASSERT_LT(line, window.lines.size()) << "lost: " << report.text << [&] {
                    std::string dump;
                    for (const auto& e : got.entries) {
                        dump += "\nENTRY " + std::to_string(e.func) + " ";
                        for (char c : e.data)
                            dump += (c >= 32 && c < 127) ? std::string(1, c) : "<" + std::to_string(int(static_cast<unsigned char>(c))) + ">";
                    }
                    for (const auto& l : window.lines)
                        dump += "\nLINE " + l.first;
                    return dump;
                }();
                {
                    EXPECT_LE(window.lines[line].second - report.end, 0.3 + 1e-9) << report.text << [&] {
                        std::string dump;
                        for (const auto& e : events)
                            if (e.time > report.end - 1.0 && e.time < window.lines[line].second + 0.01) {
                                dump += "\n" + std::to_string(e.time) + " ";
                                for (char c : e.chunk)
                                    dump += (c >= 32 && c < 127) ? std::string(1, c) : "<" + std::to_string(int(static_cast<unsigned char>(c))) + ">";
                            }
                        return dump;
                    }();
                }
                ++line;
            }
        }
    }
}
