// QSP station frames: the builder, the decoder and their agreement.
#include "link/qsp.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using LinkCodec::MessQsp;
using LinkCodec::QspDecoder;

namespace {

// Holds the fields of one decoded ring entry by value, so that a whole expected list can be
// compared with ==. The copy matters because ring positions are reused: a later Decode can write
// over an entry that an earlier call reported.
struct Entry {
    std::int64_t id = 0;
    int port = 0;
    int func = 0;
    bool dleMode = false;
    std::string data;
    bool operator==(const Entry&) const = default;
};

// Lets a failed comparison print its entries. Only the size of the text is shown, as the text may
// hold any byte, control characters included.
std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << "{id " << e.id << " port " << e.port << " func " << e.func << " dle " << e.dleMode
              << " data(" << e.data.size() << ")}";
}

// Feeds the chunks in order to one decoder, which carries an unfinished frame over from one chunk
// to the next. Each result is read before the next Decode call, since it describes just the
// entries completed by that chunk.
std::vector<Entry> DecodeAll(QspDecoder& decoder, const std::vector<std::string>& chunks)
{
    std::vector<Entry> out;
    for (const std::string& chunk : chunks) {
        const std::uint16_t result = decoder.Decode(chunk);
        for (int k = 0; k < DecodedCount(result); ++k) {
            // The result packs the entry count in its high byte and the first position in its low
            // byte. Positions count within the decoder's own ring, so its base must be added to
            // get the index for the lookup.
            const QspRxEntry* e = FindQspRxEntry(decoder.RingBase() + DecodedPosition(result, k));
            out.push_back(Entry{e->id, e->port, e->func, e->dleMode, e->data});
        }
    }
    return out;
}

std::vector<Entry> DecodeAll(QspDecoder& decoder, const std::string& chunk)
{
    return DecodeAll(decoder, std::vector<std::string>{chunk});
}

const std::string kSohS(1, '\x01');

} // namespace

TEST(QspCodec, ListFrameAndItsBlockCheck)
{
    const std::string frame = MessQsp("LIST", 0, QspFuncText, 0, false);
    // The last character is the XOR of everything from SOH through EOT, here 0x35 or '5'. The
    // literal is split before it because "\x045" would be read as one longer hex escape.
    EXPECT_EQ(frame, "\x01P.0s\x02LIST\r\x04" "5");
    QspDecoder decoder;
    EXPECT_EQ(DecodeAll(decoder, frame), (std::vector<Entry>{{0, 0, 115, false, "LIST\r"}}));
}

TEST(QspCodec, ZovaTextModeAndSimulatedEntries)
{
    // With the last argument true there is no frame at all: no header and no check, just the text
    // with CR LF.
    EXPECT_EQ(MessQsp("GETRev", 0, QspFuncText, 0, true), "GETRev\r\n");
    QspDecoder decoder(kSecondaryRingBase);
    // Unframed input becomes one entry for the whole chunk, line end included. Unit 1 and port 1
    // are filled in, and the function is the one passed here.
    const std::uint16_t r = decoder.Decode("Firmware 1.2\r\n", true, QspFuncText);
    ASSERT_EQ(DecodedCount(r), 1);
    const QspRxEntry* e = FindQspRxEntry(kSecondaryRingBase + DecodedFirst(r));
    EXPECT_EQ(e->id, 1);
    EXPECT_EQ(e->port, 1);
    EXPECT_EQ(e->func, QspFuncText);
    EXPECT_EQ(e->data, "Firmware 1.2\r\n");
}

TEST(QspCodec, TransparentFrames)
{
    // The length of 13 is given because the text holds a NUL, which would otherwise end the
    // literal early. The EOT in the text is enough to make the frame transparent.
    const std::string text = std::string("a\x04" "b\x00\x01\x02\x05\x06\x10\x13\x15\x03z", 13);
    const std::string frame = MessQsp(text, 0, QspFuncText, 0, false);
    // Function letter, DLE, STX, the text with DLE before each control character but EOT,
    // then DLE EOT (no CR).
    const std::string body = std::string("\x01P.0s\x10\x02" "a\x04" "b", 10) +
                             std::string("\x10\x00\x10\x01\x10\x02\x10\x05", 8) +
                             "\x10\x06\x10\x10\x10\x13\x10\x15" +
                             "\x03z\x10\x04";
    // The check character is left out of this comparison. The decode below covers it, since a
    // frame with a wrong check yields no entry.
    ASSERT_EQ(frame.substr(0, frame.size() - 1), body);
    QspDecoder decoder;
    EXPECT_EQ(DecodeAll(decoder, frame), (std::vector<Entry>{{0, 0, 115, true, text}}));

    // A text holding a DLE but no EOT travels transparent as well, and comes back whole.
    const std::string dleText = "x\x10y";
    const std::string dleFrame = MessQsp(dleText, 5, 116, 3, false);
    EXPECT_NE(dleFrame.find("\x10\x02"), std::string::npos);
    EXPECT_EQ(DecodeAll(decoder, dleFrame), (std::vector<Entry>{{5, 3, 116, true, dleText}}));
}

TEST(QspCodec, HeaderVariants)
{
    struct Case { std::int64_t id; int port; int func; std::string head; Entry want; };
    // Units are written as hex digits in letters, P for 0 and A to O for 1 to 15, so 16 (hex 10)
    // becomes "AP". Unit -1 writes no letters and reads back as 0. A port outside 0 to 9 is left
    // out of the header and reads back as -1.
    const Case cases[] = {
        {0, 0, 114, "\x01P.0r\x02", {0, 0, 114, false, "hi"}},  // "r": no CR
        {0, -1, 115, "\x01Ps\x02", {0, -1, 115, false, "hi\r"}},
        {0, 10, 115, "\x01Ps\x02", {0, -1, 115, false, "hi\r"}},
        {16, 2, 115, "\x01" "AP.2s\x02", {16, 2, 115, false, "hi\r"}},
        {4294967295LL, 9, 103, "\x01OOOOOOOO.9g\x02", {4294967295LL, 9, 103, false, "hi\r"}},
        {-1, 0, 115, "\x01.0s\x02", {0, 0, 115, false, "hi\r"}},
        {-1, -1, 97, "\x01" "a\x02", {0, -1, 97, false, "hi\r"}},
    };
    for (const Case& c : cases) {
        const std::string frame = MessQsp("hi", c.id, c.func, c.port, false);
        EXPECT_EQ(frame.substr(0, c.head.size()), c.head) << c.id << "/" << c.port;
        QspDecoder decoder;
        EXPECT_EQ(DecodeAll(decoder, frame), std::vector<Entry>{c.want}) << c.id << "/" << c.port;
    }
    // A frame without text may close with EOT right after the function letter.
    QspDecoder decoder;
    // XOR from SOH through EOT: 0x01, 0x50, 0x71 and 0x04 give 0x24.
    const char bc = static_cast<char>(1 ^ 'P' ^ 'q' ^ 4);
    EXPECT_EQ(DecodeAll(decoder, std::string("\x01Pq\x04") + bc),
              (std::vector<Entry>{{0, -1, 113, false, ""}}));
}

TEST(QspCodec, LoneControlCharacters)
{
    QspDecoder decoder;
    const std::string frame = MessQsp("x\x06y", 1, QspFuncText, 0, false); // ACK inside text
    // Outside a frame each of these characters makes its own entry, with -1 for unit and port and
    // its code as the function. The ACK within the frame stays text.
    const auto got = DecodeAll(decoder, "\x06" + frame + "\x15\x13\x05");
    const std::vector<Entry> want = {{-1, -1, 6, false, ""},
                                     {1, 0, 115, false, "x\x06y\r"},
                                     {-1, -1, 21, false, ""},
                                     {-1, -1, 19, false, ""},
                                     {-1, -1, 5, false, ""}};
    EXPECT_EQ(got, want);
}

TEST(QspCodec, MalformedFramesAreDropped)
{
    const std::string good = MessQsp("ok", 0, QspFuncText, 0, false);
    std::string badCheck = good;
    badCheck.back() = static_cast<char>(badCheck.back() ^ 1);
    // The mask leaves 0x23456789, eight hex digits and so eight unit letters; the inserted A makes
    // nine.
    std::string nineLetters = MessQsp("ok", 0x123456789LL & 0xFFFFFFFF, QspFuncText, 0, false);
    nineLetters.insert(1, "A");
    // Adding the char '\0' appends a real NUL in the place of the check character.
    const std::string badPort = std::string("\x01P.xs\x02ok\r\x04") + '\0';
    const std::string plainWithDle = std::string("\x01Ps\x02o\x10k\r\x04") + '\0';
    const std::string noStx = std::string("\x01Psok\r\x04") + '\0';
    for (const std::string& bad : {badCheck, nineLetters, badPort, plainWithDle, noStx}) {
        QspDecoder decoder;
        // The good frame follows directly, so the decoder must also find its way back to the next
        // SOH after dropping the bad one.
        EXPECT_EQ(DecodeAll(decoder, bad + good), (std::vector<Entry>{{0, 0, 115, false, "ok\r"}}));
    }
}

TEST(QspCodec, TextLimitIs1025Characters)
{
    QspDecoder decoder;
    // The CR that the builder adds counts towards the limit: 1024 characters and CR make 1025, and
    // one more x is too many.
    const std::string longest(1024, 'x');
    EXPECT_EQ(DecodeAll(decoder, MessQsp(longest, 0, QspFuncText, 0, false)),
              (std::vector<Entry>{{0, 0, 115, false, longest + "\r"}}));
    EXPECT_TRUE(DecodeAll(decoder, MessQsp(longest + "x", 0, QspFuncText, 0, false)).empty());
    // Transparent: 1025 text characters are the most.
    const std::string t1025 = "\x04" + std::string(1024, 'y');
    // The leading EOT makes the frame transparent, so no CR is added and all 1025 characters can
    // be text.
    EXPECT_EQ(DecodeAll(decoder, MessQsp(t1025, 0, QspFuncText, 0, false)).size(), 1u);
    EXPECT_TRUE(DecodeAll(decoder, MessQsp(t1025 + "\x01", 0, QspFuncText, 0, false)).empty());
}

TEST(QspCodec, ThirtyTwoEntriesPerChunkAndSplitFrames)
{
    QspDecoder decoder(kSecondaryRingBase);
    std::string stream;
    for (int i = 0; i < 40; ++i)
        stream += MessQsp(std::to_string(i), 0, QspFuncText, 0, false);
    const std::uint16_t r = decoder.Decode(stream);
    // Of the 40 frames 32 are reported, starting at position 0.
    EXPECT_EQ(r, 32 * 256 + 0);
    EXPECT_EQ(FindQspRxEntry(kSecondaryRingBase + 31)->data, "31\r");

    // A frame split inside its text completes with the second chunk.
    const std::string frame = MessQsp("split me", 0, QspFuncText, 0, false);
    // Nine characters reach as far as "spl", so no entry is complete and the result is 0.
    EXPECT_EQ(decoder.Decode(frame.substr(0, 9)), 0);
    const std::uint16_t r2 = decoder.Decode(frame.substr(9));
    // After 32 entries the ring has wrapped, so this one takes position 0 again and replaces
    // "0\r".
    EXPECT_EQ(r2, 1 * 256 + 0);
    EXPECT_EQ(FindQspRxEntry(kSecondaryRingBase)->data, "split me\r");
    EXPECT_EQ(FindQspRxEntry(64)->data, ""); // never written
    EXPECT_EQ(FindQspRxEntry(-1), nullptr);
}

// Random texts of any bytes, random units, ports and functions, in one stream with lone
// control characters and noise between frames, split anywhere.
TEST(QspCodec, RandomStreamsRoundTripAcrossChunkBoundaries)
{
    // The fixed seed repeats the same streams on each run, so the round number in a failure
    // message is enough to find the case again.
    std::mt19937 rng(7771);
    const char lone[] = {'\x06', '\x15', '\x13', '\x05'};
    for (int round = 0; round < 80; ++round) {
        std::vector<Entry> sent;
        std::string stream;
        // Must stay at 32 or below: the whole stream goes through a single Decode call, which
        // reports no more entries than that.
        const int frames = std::uniform_int_distribution<int>(1, 30)(rng);
        for (int i = 0; i < frames; ++i) {
            if (std::uniform_int_distribution<int>(0, 5)(rng) == 0) {
                const char c = lone[std::uniform_int_distribution<int>(0, 3)(rng)];
                stream.push_back(c);
                sent.push_back({-1, -1, static_cast<unsigned char>(c), false, ""});
                continue;
            }
            std::string text(std::uniform_int_distribution<std::size_t>(0, 60)(rng), '\0');
            const bool binary = std::uniform_int_distribution<int>(0, 2)(rng) == 0;
            for (char& ch : text)
                ch = static_cast<char>(binary ? std::uniform_int_distribution<int>(0, 255)(rng)
                                              : std::uniform_int_distribution<int>(32, 126)(rng));
            const std::int64_t id =
                std::uniform_int_distribution<std::int64_t>(-1, 4294967295LL)(rng);
            const int port = std::uniform_int_distribution<int>(-1, 10)(rng);
            const int func = std::uniform_int_distribution<int>('a', 'z')(rng);
            stream += MessQsp(text, id, func, port, false);
            // Repeats the builder's choice: an EOT or a DLE in the text makes the frame
            // transparent. A binary text without either still goes plain.
            const bool transparent = text.find('\x04') != std::string::npos ||
                                     text.find('\x10') != std::string::npos;
            // The expected entry follows the header rules: unit -1 reads back as 0, and ports -1
            // and 10 as -1.
            Entry e{id < 0 ? 0 : id, (port >= 0 && port <= 9) ? port : -1, func, transparent, text};
            if (!transparent && func != 'r')
                e.data += '\r';
            sent.push_back(std::move(e));
            // The noise comes after a finished frame and must leave no entry, so nothing is added
            // to the expected list.
            for (int n = std::uniform_int_distribution<int>(0, 2)(rng); n > 0; --n)
                stream.push_back('~');
        }
        std::vector<std::string> chunks;
        // The last piece may be shorter than len, as substr stops at the end of the stream. With 1
        // to 25 characters a piece, a cut can fall in a header, between a DLE and its character,
        // or before the check.
        for (std::size_t pos = 0; pos < stream.size();) {
            const std::size_t len = std::uniform_int_distribution<std::size_t>(1, 25)(rng);
            chunks.push_back(stream.substr(pos, len));
            pos += len;
        }
        QspDecoder whole, split;
        ASSERT_EQ(DecodeAll(whole, stream), sent) << "round " << round;
        ASSERT_EQ(DecodeAll(split, chunks), sent) << "round " << round;
    }
}
