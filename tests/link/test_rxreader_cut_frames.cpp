// A frame that no sender finishes holds nothing back: whatever opened it (a transparent reply
// cut after its DLE STX or in its text, a DLE from noise after a plain reply's function letter,
// a plain reply cut), every whole frame behind it comes out as soon as its last character is
// read, with a line window open or not, and no line goes out twice. A bare SOH in a transparent
// frame's text begins the next frame; in a plain frame's text it is text, and a DLE SOH in a
// transparent frame's text is text.
#include "cut_frames.h"

#include "link/qsp.h"
#include "link/rxreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Entry = std::pair<int, std::string>; // function, text

std::vector<Entry> EntriesOf(const std::vector<CutFrames::Item>& items)
{
    std::vector<Entry> entries;
    for (const CutFrames::Item& item : items)
        entries.emplace_back(item.func, item.data);
    return entries;
}

// The link's reading at a 9600-baud line's pace: characters in serial events of 8, the quiet
// line looked at every 50 ms.
class PacedReader {
public:
    explicit PacedReader(std::optional<double> lineAge) { reader.SetHeldLineAge(lineAge); }

    void Arrive(std::string_view chars)
    {
        for (std::size_t at = 0; at < chars.size(); at += 8) {
            const std::string_view chunk = chars.substr(at, 8);
            now += static_cast<double>(chunk.size()) / 960.0;
            LinkCodec::RxReading reading;
            reader.Take(chunk, now, reading);
            Gather(reading);
        }
    }
    void Pass(double seconds)
    {
        for (double passed = 0.0; passed < seconds - 1e-9; passed += 0.05) {
            now += 0.05;
            LinkCodec::RxReading reading;
            reader.Look(now, reading);
            Gather(reading);
        }
    }

    LinkCodec::RxReader reader;
    double now = 3600.0;
    std::vector<Entry> entries;
    std::vector<std::string> lines;

private:
    void Gather(LinkCodec::RxReading& reading)
    {
        for (LinkCodec::RxQspFrame& frame : reading.frames)
            entries.emplace_back(frame.func, std::move(frame.data));
        lines.insert(lines.end(), reading.lines.begin(), reading.lines.end());
    }
};

} // namespace

TEST(CutFrames, EveryLaterFrameComesWholeAtItsLastCharacter)
{
    for (const CutFrames::Opener& opener : CutFrames::Openers()) {
        for (const CutFrames::Follower& follower : CutFrames::Followers()) {
            for (const std::optional<double> age : {std::optional<double>(), std::optional<double>(0.06),
                                                    std::optional<double>(0.15)}) {
                SCOPED_TRACE(std::string(opener.label) + ", then " + follower.label +
                             (age ? ", line window open" : ", no line window"));
                PacedReader link(age);
                link.Arrive(opener.chars);
                link.Pass(0.3);
                EXPECT_TRUE(link.entries.empty());
                std::vector<Entry> want;
                for (const CutFrames::Item& item : follower.items) {
                    link.Pass(follower.pace);
                    link.Arrive(std::string_view(item.chars).substr(0, item.chars.size() - 1));
                    ASSERT_EQ(link.entries, want);
                    link.Arrive(std::string_view(item.chars).substr(item.chars.size() - 1));
                    want.emplace_back(item.func, item.data);
                    ASSERT_EQ(link.entries, want);
                }
                EXPECT_FALSE(link.reader.HoldsFrame());
                link.Pass(0.5);
                EXPECT_EQ(link.entries, want);
                CutFrames::ExpectNoFrameTextAndNoLineTwice(link.lines);
            }
        }
    }
}

// The chunk decoder reads a transparent frame the same way: the bare SOH begins the next frame,
// whichever chunk it comes in.
TEST(CutFrames, TheChunkDecoderBeginsTheNextFrameAtABareSohInTransparentText)
{
    std::mt19937 rng(62);
    for (const CutFrames::Opener& opener : CutFrames::Openers()) {
        if (!opener.transparent)
            continue; // a plain frame's text holds the next frame's SOH: the chunk decoder loses it
        for (const CutFrames::Follower& follower : CutFrames::Followers()) {
            SCOPED_TRACE(std::string(opener.label) + ", then " + follower.label);
            std::string stream = opener.chars;
            for (const CutFrames::Item& item : follower.items)
                stream += item.chars;
            for (int round = 0; round < 20; ++round) {
                LinkCodec::QspDecoder decoder;
                std::vector<Entry> got;
                for (std::size_t at = 0; at < stream.size();) {
                    const std::size_t size = round == 0 ? stream.size() : std::uniform_int_distribution<std::size_t>(1, 24)(rng);
                    const std::uint16_t result = decoder.Decode(std::string_view(stream).substr(at, size));
                    for (int k = 0; k < DecodedCount(result); ++k) {
                        const QspRxEntry* e = FindQspRxEntry(decoder.RingBase() + DecodedPosition(result, k));
                        ASSERT_NE(e, nullptr);
                        got.emplace_back(e->func, e->data);
                    }
                    at += size;
                }
                ASSERT_EQ(got, EntriesOf(follower.items)) << "round " << round;
            }
        }
    }
}

// Where an SOH belongs: text of a plain frame, text after a DLE in a transparent frame, the
// start of the next frame when bare in a transparent frame's text (the open one is given up, and
// its text read again as text).
TEST(CutFrames, AnSohIsTextOnlyWhereItsSenderCouldHaveSentIt)
{
    const std::string plainWithSoh = CutFrames::Frame(std::string("a\x01" "b\r\nc", 6), 'g', 3);
    const std::string stuffed = CutFrames::Frame(std::string("x\x01\x04\x01y", 5), 's');
    const std::string next = CutFrames::Frame("001:3", 's');
    const std::string cut = CutFrames::Frame("r1\r\nr2\x04", 's').substr(0, 13); // SOH P.0s DLE STX r1 CR LF r2
    struct Case {
        const char* label;
        std::string stream;
        std::vector<Entry> entries;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a plain frame keeps its bare SOH", plainWithSoh + next,
         {{'g', std::string("a\x01" "b\r\nc\r", 7)}, {'s', "001:3\r"}}, {}},
        {"a transparent frame keeps its stuffed SOHs", stuffed + next,
         {{'s', std::string("x\x01\x04\x01y", 5)}, {'s', "001:3\r"}}, {}},
        {"a bare SOH ends a transparent frame", cut + next, {{'s', "001:3\r"}}, {"r1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (std::size_t at = 1; at < c.stream.size(); ++at) {
            LinkCodec::RxReader reader;
            LinkCodec::RxReading reading;
            reader.Take(c.stream.substr(0, at), 0.0, reading);
            reader.Take(c.stream.substr(at), 0.0, reading);
            std::vector<Entry> entries;
            for (const LinkCodec::RxQspFrame& frame : reading.frames)
                entries.emplace_back(frame.func, frame.data);
            ASSERT_EQ(entries, c.entries) << "cut at " << at;
            ASSERT_EQ(reading.lines, c.lines) << "cut at " << at;
            ASSERT_FALSE(reader.HoldsFrame());

            LinkCodec::QspDecoder decoder;
            std::vector<Entry> decoded;
            for (const std::string& chunk : {c.stream.substr(0, at), c.stream.substr(at)}) {
                const std::uint16_t result = decoder.Decode(chunk);
                for (int k = 0; k < DecodedCount(result); ++k) {
                    const QspRxEntry* e = FindQspRxEntry(decoder.RingBase() + DecodedPosition(result, k));
                    decoded.emplace_back(e->func, e->data);
                }
            }
            ASSERT_EQ(decoded, c.entries) << "cut at " << at;
        }
    }
}
