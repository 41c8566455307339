#include "modem/globalx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kBanner = "001:LUMENWAVE v2.10.05 Zoruvur-MX BCD \"Lab unit 3\"\r";

TEST(GetReplyLines, CutsFromTheUnitNumberThroughTheRequestedLines)
{
    struct Case {
        std::string text;
        std::string key;
        std::string suffix;
        std::int16_t extra;
        std::string expected;
    };
    const Case cases[] = {
        {"xx:abc", ":", "", 2, "xx:abc"},                       // no digit in front: text start
        {"A12:abc", ":", "", 2, "12:abc"},                      // starts at the unit number
        {"noise001:x\r", ":", "", 2, "001:x\r"},                // one line: whole, CR included
        {"1:a\rb\rc\r", ":", "", 2, "1:a\rb\rc\r"},             // three lines: whole
        {"1:a\rb\rc\rd\r", ":", "", 2, "1:a\rb\rc"},            // four lines: cut after third
        {"1:a\rb\r", ":", " ", 2, "1:a\rb\r "},                 // suffix appended
        {"1:a\rb\rc\r", ":", "", 0, "1:a"},                     // key line only
        {"no key here", ":", "", 2, ""},                         // key missing
        {"x\r:a\rb\rc\rd\r", ":", "", 2, ":a\rb\rc"},             // no digit: the key's own line
        {"1:a\rOK\r:b\r", ":", "", 0, "1:a"},                    // the first key decides
        {"done\r\n:x\r", ":", "", 2, "\n:x\r"},                  // the line starts after its CR
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlobalX::GetReplyLines(c.text, c.key, c.suffix, c.extra), c.expected) << c.text;
}

TEST(ParseVersionReply, ReadsEveryFieldOfTheBanner)
{
    ModemIdentity id;
    id.boardRev = 7;
    EXPECT_EQ(GlobalX::ParseVersionReply(id, kBanner), "");
    EXPECT_EQ(id.shortId, 1);
    EXPECT_EQ(id.modelWord, "Zoruvur-MX");
    EXPECT_EQ(id.modelCode, ModelCode::ZoruvurMX);
    EXPECT_EQ(id.major, 2);
    EXPECT_EQ(id.minor, 10);
    EXPECT_EQ(id.revision, 5);
    EXPECT_TRUE(id.revisionFound);
    EXPECT_DOUBLE_EQ(id.versionNumber, 210.05);
    EXPECT_EQ(id.versionText, "");
    EXPECT_EQ(id.serialNumber, 564u);
    EXPECT_EQ(id.comment, "Lab unit 3");
    EXPECT_EQ(id.boardRev, 7); // only the GETRev reply sets it
}

TEST(ParseVersionReply, VersionWithoutRevisionAndWithText)
{
    ModemIdentity id;
    EXPECT_EQ(GlobalX::ParseVersionReply(id, "001:LUMENWAVE v2.10 Zoruvur-MX BCD \"c\"\r"), "");
    EXPECT_EQ(id.revision, 0);
    EXPECT_FALSE(id.revisionFound);
    EXPECT_DOUBLE_EQ(id.versionNumber, 210.0);

    EXPECT_EQ(GlobalX::ParseVersionReply(id, "002:LUMENWAVE v2.10b Zoruvur-K AP \"\"\r"), "");
    EXPECT_EQ(id.shortId, 2);
    EXPECT_EQ(id.versionText, "b");
    EXPECT_EQ(id.minor, 10);
    EXPECT_EQ(id.serialNumber, 16u);
    EXPECT_EQ(id.comment, "");

    // A comment that spans a line break is taken in without it, so that it can be saved.
    EXPECT_EQ(GlobalX::ParseVersionReply(id, "003:LUMENWAVE v2.10 Zoruvur-K AP \"a\rb\nc\"\r"), "");
    EXPECT_EQ(id.comment, "abc");
}

// Whether the banner told the unit's comment: an empty quoted comment does, a banner without
// quotes or with a single one does not (its comment reads as empty all the same).
TEST(ParseVersionReply, SaysWhetherTheBannerHeldAQuotedComment)
{
    struct Case {
        const char* banner;
        bool quoted;
        const char* comment;
    };
    const Case cases[] = {
        {"001:LUMENWAVE v2.10 Zoruvur-MX BCD \"Tower\"\r", true, "Tower"},
        {"001:LUMENWAVE v2.10 Zoruvur-MX BCD \"\"\r", true, ""},
        {"001:LUMENWAVE v2.10 Zoruvur-MX BCD\r", false, ""},
        {"001:LUMENWAVE v2.10 Zoruvur-MX BCD \"Tower\r", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.banner);
        ModemIdentity id;
        id.comment = "before";
        bool quoted = !c.quoted;
        EXPECT_EQ(GlobalX::ParseVersionReply(id, c.banner, &quoted), "");
        EXPECT_EQ(quoted, c.quoted);
        EXPECT_EQ(id.comment, c.comment);
    }
    // Text that is no banner leaves the flag alone.
    bool quoted = true;
    ModemIdentity id;
    GlobalX::ParseVersionReply(id, "001:Ok\r", &quoted);
    EXPECT_TRUE(quoted);
}

TEST(ParseVersionReply, LargeMajorVersionDoesNotOverflow)
{
    ModemIdentity id;
    EXPECT_EQ(GlobalX::ParseVersionReply(id, "001:LUMENWAVE v400.99.50 Zoruvur-MX B \"x\"\r"), "");
    EXPECT_DOUBLE_EQ(id.versionNumber, 40099.5);
}

TEST(ParseVersionReply, ModelWordClassification)
{
    struct Case {
        const char* model;
        std::int32_t code;
    };
    const Case cases[] = {{"Zoruvur-MX2", 2}, {"Zoruvur-M", 1}, {"Zoruvur-K", 3},
                          {"Zoruvur-Zova", 4}, {"Zoruvur-Z", 5}};
    for (const Case& c : cases) {
        ModemIdentity id;
        const std::string banner =
            std::string("001:LUMENWAVE v1.02 ") + c.model + " BCD \"x\"\r";
        EXPECT_EQ(GlobalX::ParseVersionReply(id, banner), "");
        EXPECT_EQ(id.modelWord, c.model);
        EXPECT_EQ(id.modelCode, c.code) << c.model;
    }
}

TEST(ParseVersionReply, SerialWordWithOtherLettersIsNoSerialNumber)
{
    for (const char* word : {"BCQ", "bcd"}) {
        ModemIdentity id;
        const std::string banner = std::string("001:LUMENWAVE v2.10 Zoruvur-MX ") + word + " \"x\"\r";
        EXPECT_EQ(GlobalX::ParseVersionReply(id, banner), "");
        EXPECT_EQ(id.serialNumber, 0u);
        EXPECT_EQ(id.modelWord, "Zoruvur-MX");
        EXPECT_EQ(id.modelCode, ModelCode::ZoruvurMX);
    }
}

TEST(ParseVersionReply, BannerSplitOverTwoFrames)
{
    ModemIdentity id;
    const std::string first = "001:LUMENWAVE v2.1";
    const std::string kept = GlobalX::ParseVersionReply(id, first);
    EXPECT_EQ(kept, first);
    EXPECT_EQ(GlobalX::ParseVersionReply(id, kept + "0.05 Zoruvur-MX BCD \"Lab unit 3\"\r"), "");
    EXPECT_DOUBLE_EQ(id.versionNumber, 210.05);
}

TEST(ParseVersionReply, TextThatIsNoBanner)
{
    ModemIdentity id;
    EXPECT_EQ(GlobalX::ParseVersionReply(id, "no colon at all"), "no colon at all");
    // Noise in front is dropped; a reply without the banner marker is kept as its lines.
    EXPECT_EQ(GlobalX::ParseVersionReply(id, "zz001:Ok\r"), "001:Ok\r");
    EXPECT_EQ(id, ModemIdentity{});
}

TEST(ParseBoardRevReply, ReadsTheRevisionOfTheSameUnitOnly)
{
    struct Case {
        const char* text;
        std::int16_t shortId;
        bool taken;
        std::int16_t boardRev; // after the call; 9 before it
    };
    const Case cases[] = {
        {"001:3\r", 1, true, 3},
        {"001:\r\n3\r", 1, true, 3},        // leading CR and LF skipped
        {"001:3\r", 2, false, 9},            // another unit's reply
        // A line of the unit without a number answers with -1 once it is complete.
        {"001:x\r", 1, true, -1},
        {"001:\r", 1, true, -1},
        {"001:\r\n", 1, true, -1},
        {"001:\r\n3", 1, false, 9},          // its digits may go on
        {"001:3", 1, false, 9},
        {"001:\r\n002:5\r", 1, true, -1},    // the line after an empty one answers
        {"001:?\r", 1, true, -1},
        {"001:Rev 2\r", 1, true, -1},
        {"001:Rev 2", 1, false, 9},          // its CR still to come
        {"001:", 1, false, 9},               // its digits may be on their way
        {"002:?\r001:7\r", 1, true, 7},
        // A banner line in a frame of its own answers nothing; the revision that follows does,
        // also when the banner came split over frames (its marker cut, or the rest of its line
        // still missing).
        {"001:LUMENWAVE v2.10 Zoruvur-MX AB \"Lab unit 3\"\r", 1, false, 9},
        {"001:LUMENWAVE v2.10 Zoruvur-MX AB \"Lab unit 3\"\r001:0\r", 1, true, 0},
        {"001:LUMENWAVE v2.10 Zoru", 1, false, 9},
        {"001:LUMEN", 1, false, 9},
        {"001:LUMENWAVE v2.10 Zoruvur-MX AB \"Lab 001:4\"\r001:?\r", 1, true, -1},
        {"001:LUMENWAVE v2.10 Zoruvur-MX AB \"x\"\r001:Rev 2\r", 1, true, -1},
        {"002:5\r001:4\r", 1, true, 4},
        {"no colon", 1, false, 9},
        {":3\r", 1, false, 9},               // no unit number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ModemIdentity id;
        id.shortId = c.shortId;
        id.boardRev = 9;
        EXPECT_EQ(GlobalX::ParseBoardRevReply(id, c.text), c.taken ? "" : c.text);
        EXPECT_EQ(id.boardRev, c.boardRev);
    }
}

// Each answer is fed as the windows gather it (each frame appended to what the parser kept,
// until it takes the reply), cut into frames at every pair of places: the answer is the same
// as from the text in one frame. (An empty answer line that ends a frame is the unit's answer
// whatever the next frame holds, so no answer here has a bare number after an empty line.)
TEST(ParseBoardRevReply, SameAnswerHoweverTheFramesCutTheText)
{
    const std::string banner = "001:LUMENWAVE v2.10 Zoruvur-MX AB \"x\"\r";
    const std::string answers[] = {
        "001:3\r",
        "001:12\r",
        "001:\r",
        "001:\r\n" + banner,              // an empty answer line, then a late banner
        "001:\r\n002:5\r",               // an empty answer line, then another unit's line
        "001:\r\n\r\n",
        "001:0017\r",
        "002:5\r001:4\r",
        banner + "001:0\r",
        banner + "001:\r\n" + banner,
        "001:Rev 2\r",
        "001:x\r\n",
        banner,
    };
    struct Outcome {
        bool taken = false;
        std::int16_t boardRev = 9;
        bool operator==(const Outcome&) const = default;
    };
    const auto feed = [](const std::vector<std::string>& frames) {
        ModemIdentity id;
        id.shortId = 1;
        id.boardRev = 9;
        std::string kept;
        for (const std::string& frame : frames) {
            kept = GlobalX::ParseBoardRevReply(id, kept + frame);
            if (kept.empty())
                return Outcome{true, id.boardRev};
        }
        return Outcome{false, id.boardRev};
    };
    for (const std::string& text : answers) {
        SCOPED_TRACE(text);
        const Outcome whole = feed({text});
        for (std::size_t a = 1; a < text.size(); ++a) {
            for (std::size_t b = a; b < text.size(); ++b) {
                const Outcome split = feed({text.substr(0, a), text.substr(a, b - a), text.substr(b)});
                ASSERT_EQ(split, whole) << "cut at " << a << " and " << b << ": " << split.boardRev;
            }
        }
    }
    // What the answers give in one frame.
    const std::vector<std::int16_t> wanted{3, 12, -1, -1, -1, -1, 17, 4, 0, -1, -1, -1, 9};
    std::vector<std::int16_t> got;
    for (const std::string& text : answers)
        got.push_back(feed({text}).boardRev);
    EXPECT_EQ(got, wanted);
}

TEST(ParseBoardRevReply, BannerSplitOverFramesIsPassedOver)
{
    // Each frame is appended to what the parser kept, as the reading windows gather a reply.
    struct Case {
        std::vector<std::string> frames;
        std::int16_t boardRev; // 9: not taken
    };
    const Case cases[] = {
        {{"001:LUMEN", "WAVE v2.10 Zoruvur-MX AB \"x\"\r", "001:0\r"}, 0},
        {{"001:LUMENWAVE v2", ".10 Zoruvur-MX AB \"x\"", "\r001:Rev 2\r"}, -1},
        {{"001:LUMENWAVE v2.10 Zoruvur-MX AB \"x\"\r001:", "5\r"}, 5},
        {{"001:LUMENWAVE v2.10 Zoruvur-MX AB \"x\"\r001:", "?", "\r"}, -1},
        {{"001:LUMEN", "WAVE v2.10 Zoruvur-MX AB \"x\"\r"}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames.front() + c.frames.back());
        ModemIdentity id;
        id.shortId = 1;
        id.boardRev = 9;
        std::string kept;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            kept = GlobalX::ParseBoardRevReply(id, kept + c.frames[i]);
            if (i + 1 < c.frames.size()) {
                ASSERT_FALSE(kept.empty()) << "taken at frame " << i;
            }
        }
        EXPECT_EQ(kept.empty(), c.boardRev != 9);
        EXPECT_EQ(id.boardRev, c.boardRev);
    }
}

} // namespace
