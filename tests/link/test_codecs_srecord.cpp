// S-record bodies and CR/LF text lines: builder and decoders.
#include "link/qsp.h"
#include "link/rxreader.h"
#include "link/srecord.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

using LinkCodec::RxReader;
using LinkCodec::RxReading;
using LinkCodec::MessSRecord;
using LinkCodec::SRecordDecoder;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct Record {
    int letter = 0;
    int digit = 0;
    std::int32_t address = 0;
    Bytes data;
    bool operator==(const Record&) const = default;
};

std::vector<Record> DecodeAll(SRecordDecoder& decoder, const std::vector<std::string>& chunks)
{
    std::vector<Record> out;
    for (const std::string& chunk : chunks) {
        const std::uint16_t result = decoder.Decode(chunk);
        for (int k = 0; k < DecodedCount(result); ++k) {
            const SRecordLine* e = FindSRecordLine(decoder.RingBase() + DecodedPosition(result, k));
            out.push_back(Record{e->typeLetter, e->typeDigit, e->address,
                                 Bytes(e->data.begin(), e->data.begin() + e->dataCount)});
        }
    }
    return out;
}

std::vector<Record> DecodeAll(SRecordDecoder& decoder, const std::string& chunk)
{
    return DecodeAll(decoder, std::vector<std::string>{chunk});
}

// The lines of chunks that all arrive at one moment (no time for a frame to count as cut).
std::vector<std::string> Lines(RxReader& reader, const std::vector<std::string>& chunks,
                               std::vector<std::string>* frames = nullptr)
{
    std::vector<std::string> out;
    for (const std::string& chunk : chunks) {
        RxReading reading;
        reader.Take(chunk, 0.0, reading);
        out.insert(out.end(), reading.lines.begin(), reading.lines.end());
        if (frames)
            for (const LinkCodec::RxQspFrame& frame : reading.frames)
                frames->push_back(frame.data);
    }
    return out;
}

std::vector<std::string> Lines(RxReader& reader, const std::string& chunk)
{
    return Lines(reader, std::vector<std::string>{chunk});
}

std::vector<std::string> SplitAtRandom(const std::string& stream, std::mt19937& rng)
{
    std::vector<std::string> chunks;
    for (std::size_t pos = 0; pos < stream.size();) {
        const std::size_t len = std::uniform_int_distribution<std::size_t>(1, 30)(rng);
        chunks.push_back(stream.substr(pos, len));
        pos += len;
    }
    return chunks;
}

} // namespace

TEST(SRecordCodec, BuildsBodies)
{
    struct Case { std::uint32_t addr; Bytes data; std::string want; };
    const Case cases[] = {
        {4096, {1, 2, 3}, "061000010203E3"},
        // The last byte sits at 65535: the 16-bit form still holds it.
        {65534, {170, 187}, "05FFFEAABB98"},
        {65535, {1, 2}, "0600FFFF0102F8"},
        {65535, {}, "03FFFFFE"},
        {65536, {}, "04010000FA"},
        {0x12345678, {0}, "0534567800F8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessSRecord(c.addr, c.data), c.want) << c.addr;

    // Data beyond the 255 count is cut: 252 bytes with a 16-bit, 251 with a 24-bit address.
    const Bytes many(300, 0x11);
    EXPECT_EQ(MessSRecord(0, many).size(), 2u * (1 + 2 + 252 + 1));
    EXPECT_EQ(MessSRecord(0, many).substr(0, 2), "FF");
    EXPECT_EQ(MessSRecord(0x10000, many).size(), 2u * (1 + 3 + 251 + 1));
}

TEST(SRecordCodec, DecodesTheKnownRecords)
{
    SRecordDecoder decoder;
    EXPECT_EQ(DecodeAll(decoder, "S1061000010203E3\r\n"),
              (std::vector<Record>{{'S', 1, 4096, {1, 2, 3}}}));
    EXPECT_EQ(DecodeAll(decoder, "S9030000FC"), (std::vector<Record>{{'S', 9, 0, {}}}));
    // Type 8 reads one address byte, so the Motorola form's other two become data.
    EXPECT_EQ(DecodeAll(decoder, "S804000000FB"), (std::vector<Record>{{'S', 8, 0, {0, 0}}}));
    // Lower-case digits, letters before the record, completion without a line end.
    EXPECT_EQ(DecodeAll(decoder, "XYZS1061000010203e3"),
              (std::vector<Record>{{'S', 1, 4096, {1, 2, 3}}}));
    EXPECT_EQ(DecodeAll(decoder, "S2" + MessSRecord(0xABCDEF, Bytes{9})),
              (std::vector<Record>{{'S', 2, 0xABCDEF, {9}}}));
}

TEST(SRecordCodec, DropsBadRecords)
{
    const std::string good = "S1061000010203E3";
    const std::string cases[] = {
        "S1061000010203E4\r\n",      // wrong checksum
        "S10610000102\x01" "03E3\r\n", // control character inside
        "S1060G\r\n",                // not a hex digit
        // Counts that do not cover the address bytes and the checksum.
        "S1020000FD0102030405060708090A0B0C0D0E0F" + std::string(600, '1') + "\r\n",
        "S200" + std::string(600, '3') + "\r\n",
    };
    for (const std::string& bad : cases) {
        SRecordDecoder decoder;
        EXPECT_EQ(DecodeAll(decoder, bad + good), (std::vector<Record>{{'S', 1, 4096, {1, 2, 3}}}))
            << bad.substr(0, 20);
    }
}

TEST(SRecordCodec, ThirtyTwoRecordsPerChunk)
{
    SRecordDecoder decoder(kSecondaryRingBase);
    std::string stream;
    for (int i = 0; i < 40; ++i)
        stream += "S1" + MessSRecord(static_cast<std::uint32_t>(i), Bytes{1}) + "\r\n";
    EXPECT_EQ(decoder.Decode(stream), 32 * 256 + 0);
    EXPECT_EQ(FindSRecordLine(kSecondaryRingBase + 31)->address, 31);
    EXPECT_EQ(FindSRecordLine(64)->typeLetter, 0);
}

TEST(SRecordCodec, RandomStreamsRoundTripAcrossChunkBoundaries)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 60; ++round) {
        std::vector<Record> sent;
        std::string stream;
        const int records = std::uniform_int_distribution<int>(1, 30)(rng);
        for (int i = 0; i < records; ++i) {
            const bool wide = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
            const std::uint32_t addr =
                std::uniform_int_distribution<std::uint32_t>(0, wide ? 0xFFFFFF : 0xFF00)(rng);
            Bytes data(std::uniform_int_distribution<std::size_t>(0, 250)(rng));
            for (auto& b : data)
                b = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng));
            const std::string body = MessSRecord(addr, data);
            const bool longForm = body.size() == 2 * (data.size() + 5);
            stream += (longForm ? "S2" : "S1") + body;
            stream += std::uniform_int_distribution<int>(0, 1)(rng) ? "\r\n" : "\n";
            sent.push_back(Record{'S', longForm ? 2 : 1, static_cast<std::int32_t>(addr), data});
        }
        SRecordDecoder whole, split;
        ASSERT_EQ(DecodeAll(whole, stream), sent) << "round " << round;
        ASSERT_EQ(DecodeAll(split, SplitAtRandom(stream, rng)), sent) << "round " << round;
    }
}

TEST(CrLfLines, SplitsAndAbandons)
{
    struct Case { std::string input; std::vector<std::string> want; };
    const Case cases[] = {
        {"AB\r\nCD\n", {"AB", "CD"}},
        {"\r\n\r\n", {}},
        {"AB\tCD\r", {"CD"}},
        {std::string(8192, 'a') + "\r", {std::string(8192, 'a')}},
        {std::string(10000, 'b') + "\n", {std::string(1807, 'b')}},
        {"no end yet", {}},
    };
    for (const Case& c : cases) {
        RxReader decoder;
        EXPECT_EQ(Lines(decoder, c.input), c.want) << c.input.substr(0, 12);
    }
}

// A unit's reply to a command comes in a QSP frame; its text is the frame's, never a line
// of its own, while the lines around it (and an SOH that starts no frame) come out whole.
// Each stream is decoded whole and cut in two at every place.
TEST(CrLfLines, TheTextOfAQspFrameIsNoLine)
{
    const std::string report = "0012,+025,13.8,-080,-085,02.5,0,010,010";
    const std::string diag = LinkCodec::MessQsp(
        "001:Unit ID=001,FPWR=05.0,RPWR=00.3,RSSI=-080,Remote RSSI=-070,TEMP=+025,Good=014,Total=015",
        0, 's', 0, false);
    const std::string transparent = LinkCodec::MessQsp("001:a,b\x04" "c\rd,e\r", 0, 's', 0, false);
    const std::string lines = LinkCodec::MessQsp("001:Device 0\r159:000\r160:001\r", 0, 's', 0, false);
    const std::string empty = LinkCodec::MessQsp("", 3, 'r', 0, false);
    struct Case {
        const char* label;
        std::string input;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"a reply between reports", report + "\r\n" + diag + report + "\r", {report, report}},
        {"a transparent frame", transparent + report + "\n", {report}},
        {"a frame of several lines", "AB" + lines + "CD\r", {"CD"}},
        {"a frame without text", empty + report + "\r", {report}},
        {"a frame ends a line in progress", "AB" + diag + "\r", {}},
        {"an SOH before a report", "\x01" + report + "\r", {report}},
        {"an SOH before letters", "\x01P.0,xyz\r\x01" "ABCDEFGHI\r", {"P.0,xyz", "ABCDEFGHI"}},
        {"an SOH twice", "\x01P\x01" + report + "\r", {report}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RxReader whole;
        EXPECT_EQ(Lines(whole, c.input), c.want);
        for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
            RxReader split;
            ASSERT_EQ(Lines(split, {c.input.substr(0, cut), c.input.substr(cut)}), c.want) << "cut at " << cut;
        }
    }
}

// A frame given up passes its characters on: its SOH is a control character and what follows
// it is read again, so report lines and whole frames behind a frame whose end never comes (a
// glitch, a lost device) are never lost, and no line is made of what a frame that is
// delivered carried. Each stream is read whole and cut in two at every place.
TEST(CrLfLines, NoLineOrFrameIsLostToAFrameGivenUp)
{
    const std::string report = "0012,+025,13.8,-080,-085,02.5,0,010,010";
    const std::string reply = "001:Unit ID=001,FPWR=05.0,RPWR=00.3,RSSI=-080,TEMP=+025";
    const std::string diag = LinkCodec::MessQsp(reply, 0, 's', 0, false);
    const std::string cut = diag.substr(0, diag.size() - 2); // its EOT and block check lost
    std::string badCheck = diag;
    badCheck.back() = static_cast<char>(badCheck.back() ^ 0x55);
    std::string reports;
    std::vector<std::string> manyReports;
    while (reports.size() <= LinkCodec::kQspMaxRxText) {
        reports += report + "\r\n";
        manyReports.push_back(report);
    }
    const auto with = [](std::vector<std::string> lines, const std::vector<std::string>& more) {
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    };
    struct Case {
        const char* label;
        std::string input;
        std::vector<std::string> want;
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        // The cut frame takes the next frame's SOH as text, and that frame's EOT closes it with
        // a wrong block check: the cut frame's text is lines, the next frame a frame.
        {"a new frame begins", cut + report + "\r\n" + report + "\r\n" + diag + "\t" + report + "\r",
         {reply, report, report, report}, {reply + "\r"}},
        {"a new frame right behind", cut + diag + diag, {reply}, {reply + "\r", reply + "\r"}},
        {"longer than any frame", cut + reports, with({reply}, manyReports), {}},
        {"a DLE breaks a plain frame", "\x01P.0s\x02" "001:ab\x10" + report + "\r", {report}, {}},
        {"a cut header", "\x01P.0" + report + "\r", {"P.0" + report}, {}},
        {"a cut header before a frame", "\x01P.0" + diag, {}, {reply + "\r"}},
        {"a frame with a wrong block check", report + "\r" + badCheck + "\t" + report + "\r",
         {report, reply, report}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RxReader whole;
        std::vector<std::string> frames;
        EXPECT_EQ(Lines(whole, {c.input}, &frames), c.want);
        EXPECT_EQ(frames, c.frames);
        EXPECT_FALSE(whole.HoldsFrame());
        for (std::size_t at = 1; at < c.input.size(); ++at) {
            RxReader split;
            std::vector<std::string> splitFrames;
            ASSERT_EQ(Lines(split, {c.input.substr(0, at), c.input.substr(at)}, &splitFrames), c.want)
                << "cut at " << at;
            ASSERT_EQ(splitFrames, c.frames) << "cut at " << at;
        }
    }
}

// A frame is never given up by time. While a held-line age is set, the lines its text holds
// go out once their line end is that old, and the frame stays open: a reply that then ends
// validly is delivered whole; a frame that breaks is read again without giving the same lines
// a second time. With no age set nothing goes out until the frame ends.
TEST(CrLfLines, LinesHeldInAnOpenFrameGoOutByTheAgeOfTheirLineEnd)
{
    const std::string report = "0012,+025,13.8,-080,-085,02.5,0,010,010";
    const std::string reply = "001:Unit ID=001,FPWR=05.0,RPWR=00.3,RSSI=-080,TEMP=+025";
    const std::string diag = LinkCodec::MessQsp(reply, 0, 's', 0, false);
    const std::string cut = diag.substr(0, diag.size() - 2);

    struct Case {
        const char* label;
        std::optional<double> age;
        std::string held; // what comes with the frame's text, before the pause
        std::string tail; // what comes after the pause
        std::vector<std::string> linesBeforeTail;
        std::vector<std::string> linesAfterTail;
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        // Cut short, reports behind it; the next frame's EOT breaks it (wrong block check).
        {"cut, then broken", 0.06, report + "\r\n", report + "\r\n" + diag, {reply, report}, {report},
         {reply + "\r"}},
        // Whole after all: the frame's end comes after a pause behind its line end.
        {"paused, then whole", 0.06, "", diag.substr(diag.size() - 2), {reply}, {}, {reply + "\r"}},
        // No line window: the pause decides nothing.
        {"paused, no age", std::nullopt, "", diag.substr(diag.size() - 2), {}, {}, {reply + "\r"}},
        {"cut, no age", std::nullopt, report + "\r\n", report + "\r\n" + diag, {}, {reply, report, report},
         {reply + "\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RxReader reader;
        reader.SetHeldLineAge(c.age);
        RxReading reading;
        reader.Take(cut + c.held, 10.0, reading);
        EXPECT_TRUE(reading.lines.empty());
        EXPECT_TRUE(reader.HoldsLineEnd());
        reader.Look(10.05, reading);
        EXPECT_TRUE(reading.lines.empty());
        // Half a second of pause: the frame stays open whatever the age rule gave out.
        for (double now = 10.1; now < 10.55; now += 0.05)
            reader.Look(now, reading);
        EXPECT_EQ(reading.lines, c.linesBeforeTail);
        EXPECT_TRUE(reader.HoldsFrame());
        EXPECT_TRUE(reading.frames.empty());
        reading = {};
        reader.Take(c.tail, 10.6, reading);
        EXPECT_EQ(reading.lines, c.linesAfterTail);
        std::vector<std::string> frames;
        for (const auto& frame : reading.frames)
            frames.push_back(frame.data);
        EXPECT_EQ(frames, c.frames);
        EXPECT_FALSE(reader.HoldsFrame());
    }

    // At a serial line's pace a long reply of many lines read in pieces 50 ms apart: its lines
    // go out as they age, each once, and the reply is delivered whole at its end.
    RxReader paced;
    paced.SetHeldLineAge(0.06);
    const double charSeconds = 1.0 / 960.0;
    std::string text;
    std::vector<std::string> lines;
    for (int n = 0; n < 20; ++n) {
        lines.push_back(std::to_string(100 + n) + ":0011223344556677889900112233445566778899");
        text += lines.back() + "\r\n";
    }
    const std::string longReply = LinkCodec::MessQsp(text, 0, 's', 0, false);
    RxReading reading;
    double now = 20.0;
    for (std::size_t at = 0; at < longReply.size(); at += 48) {
        const std::string piece = longReply.substr(at, 48);
        now += static_cast<double>(piece.size()) * charSeconds;
        paced.Take(piece, now, reading);
    }
    for (int look = 0; look < 4; ++look)
        paced.Look(now += 0.05, reading);
    ASSERT_EQ(reading.frames.size(), 1u);
    EXPECT_EQ(reading.frames[0].data, text + "\r");
    ASSERT_FALSE(reading.lines.empty());
    EXPECT_EQ(reading.lines, std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(reading.lines.size())));
}

// No limit of lines per chunk: a frame after many lines is passed over as a frame, whichever
// chunk it ends in.
TEST(CrLfLines, FramesAreFollowedPastManyLines)
{
    const std::string report = "0012,+025,13.8,-080,-085,02.5,0,010,010";
    const std::string diag = LinkCodec::MessQsp("001:Unit ID=001,TEMP=+025", 0, 's', 0, false);
    std::string lines;
    std::vector<std::string> all;
    for (int i = 0; i < 34; ++i) {
        lines += "line" + std::to_string(i) + "\r\n";
        all.push_back("line" + std::to_string(i));
    }
    const std::string after = report + "\r\n";
    for (std::size_t at = 1; at < diag.size(); ++at) {
        RxReader decoder;
        ASSERT_EQ(Lines(decoder, lines + diag.substr(0, at)), all) << "cut at " << at;
        ASSERT_EQ(Lines(decoder, diag.substr(at) + after), std::vector<std::string>{report}) << "cut at " << at;
    }
}

TEST(CrLfLines, EveryLineOfAChunkAndPositions)
{
    RxReader decoder;
    std::string stream;
    for (int i = 0; i < 40; ++i)
        stream += "line" + std::to_string(i) + "\r\n";
    EXPECT_EQ(Lines(decoder, stream).size(), 40u);
    EXPECT_EQ(decoder.Line(31), "line31");
    EXPECT_EQ(decoder.Line(0), "line32");
    EXPECT_EQ(decoder.Line(33), "");
    EXPECT_EQ(Lines(decoder, "next\n"), std::vector<std::string>{"next"});
    EXPECT_EQ(decoder.Line(8), "next");
}

TEST(CrLfLines, RandomStreamsSplitAnywhere)
{
    std::mt19937 rng(4242);
    for (int round = 0; round < 60; ++round) {
        std::vector<std::string> sent;
        std::string stream;
        const int lines = std::uniform_int_distribution<int>(1, 30)(rng);
        for (int i = 0; i < lines; ++i) {
            std::string line(std::uniform_int_distribution<std::size_t>(1, 80)(rng), ' ');
            for (char& c : line)
                c = static_cast<char>(std::uniform_int_distribution<int>(32, 126)(rng));
            stream += line;
            stream += std::vector<std::string>{"\r\n", "\n", "\r", "\r\n\r\n"}
                [std::uniform_int_distribution<std::size_t>(0, 3)(rng)];
            sent.push_back(std::move(line));
        }
        RxReader whole, split;
        ASSERT_EQ(Lines(whole, stream), sent);
        ASSERT_EQ(Lines(split, SplitAtRandom(stream, rng)), sent);
    }
}
