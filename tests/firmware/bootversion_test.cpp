// The bootloader identification text: completeness, the version numbers and the shown text.
#include "firmware/bootversion.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using ProgFlash::BootloaderVersionText;
using ProgFlash::IsBannerComplete;
using ProgFlash::ParseBanner;

namespace {

// Runs a table of banner texts through IsBannerComplete and ParseBanner and checks that both agree
// on when a text is complete. A complete text is used up and fills the version, while an
// incomplete one comes back whole and leaves the version as it was. Version builds the expected
// values, and the row labels become the test names. Two further tests cover the text shown for a
// parsed version and the handling of oversized numbers and bytes above 127.
struct BannerCase {
    const char* label;
    std::string text;
    // When set, a '>' has to follow the version letter; one that stands only before it does not
    // complete the text.
    bool requirePrompt;
    bool complete;
    BootloaderVersion expected; // when complete
};

// Takes plain ints and casts them, because int to int16_t inside braces is a narrowing the
// language rejects. The arguments must stay in the member order of BootloaderVersion.
BootloaderVersion Version(std::string name, int major, int minor, int sub, bool hasSub, double number,
                          std::string suffix, std::string trailer)
{
    return BootloaderVersion{std::move(name), static_cast<std::int16_t>(major), static_cast<std::int16_t>(minor),
                             static_cast<std::int16_t>(sub), hasSub, number, std::move(suffix), std::move(trailer)};
}

class BannerTable : public ::testing::TestWithParam<BannerCase> {};

TEST_P(BannerTable, ParsesOrKeepsText)
{
    const BannerCase& c = GetParam();
    // Filled with values no row expects, so a failed parse that cleared or half-filled the fields
    // would show in the comparison with before.
    BootloaderVersion version = Version("untouched", 9, 9, 9, false, 1.0, "s", "t");
    const BootloaderVersion before = version;
    const std::string rest = ParseBanner(version, c.text, c.requirePrompt);
    EXPECT_EQ(IsBannerComplete(c.text, c.requirePrompt), c.complete);
    if (c.complete) {
        EXPECT_EQ(rest, "");
        EXPECT_EQ(version.name, c.expected.name);
        EXPECT_EQ(version.major, c.expected.major);
        EXPECT_EQ(version.minor, c.expected.minor);
        EXPECT_EQ(version.sub, c.expected.sub);
        EXPECT_EQ(version.hasSub, c.expected.hasSub);
        EXPECT_DOUBLE_EQ(version.versionNumber, c.expected.versionNumber);
        EXPECT_EQ(version.suffix, c.expected.suffix);
        EXPECT_EQ(version.trailer, c.expected.trailer);
    } else {
        EXPECT_EQ(rest, c.text);
        EXPECT_EQ(version, before);
    }
}

// The expected versionNumber is major * 100 + minor + sub / 100: 2.10.05 gives 200 + 10 + 0.05 =
// 210.05. With a late second dot the text between the dots ("10 Jan") is no plain number, so minor
// becomes 0 and the result 200.0. The name stops one character short of the version letter, which
// costs a glued name its last letter.
INSTANTIATE_TEST_SUITE_P(
    Banners, BannerTable,
    ::testing::Values(
        BannerCase{"three numbers with prompt", "Bootloader V2.10.05 Jan 9>", true, true,
                   Version("Bootloader", 2, 10, 5, true, 210.05, "", "Jan 9>")},
        BannerCase{"prompt missing", "Bootloader V2.10.05 Jan 9", true, false, {}},
        BannerCase{"prompt not needed", "Bootloader V2.10.05 Jan 9", false, true,
                   Version("Bootloader", 2, 10, 5, true, 210.05, "", "Jan 9")},
        BannerCase{"no dot: numbers stay 0", "Bootloader v3 build 7", false, true,
                   Version("Bootloader", 0, 0, 0, false, 0.0, "", "")},
        BannerCase{"under 20 characters", "Bootloader v3", false, false, {}},
        BannerCase{"dot in the date taken as second dot", "Bootloader V2.10 Jan. 9>", true, true,
                   Version("Bootloader", 2, 0, 0, true, 200.0, "", "9>")},
        BannerCase{"upper-case V only", "\r\nBootloader V1.2 (c) 2003\r\n>", true, true,
                   Version("Bootloader", 1, 2, 0, false, 102.0, "", "(c) 2003")},
        BannerCase{"prompt only before the letter", ">>Bootloader  V1.2 (c) 2003", true, false, {}},
        // After a suffix the trailer starts one character on, blank included.
        BannerCase{"lower-case v searched first", "Bootloader V7 v1.3x build>", true, true,
                   Version("Bootloader V7", 1, 3, 0, false, 103.0, "x", " build>")},
        BannerCase{"no word", "Bootstrap loader v1.2.3 >", true, false, {}},
        BannerCase{"letter glued to the word", "Bootloaderv4.5 ready >", true, true,
                   Version("Bootloade", 4, 5, 0, false, 405.0, "", "ready >")}),
    [](const ::testing::TestParamInfo<BannerCase>& info) {
        // Test names must be unique and may not hold blanks or punctuation, so two labels must not
        // become equal once those turn into underscores.
        std::string name;
        for (const char c : std::string(info.param.label))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(BootloaderVersionText, ShowsTwoDigitMinorAndSub)
{
    BootloaderVersion version;
    ASSERT_EQ(ParseBanner(version, "Bootloader V2.10.05 Jan 9>", true), "");
    EXPECT_EQ(BootloaderVersionText(version), "Bootloader V2.10.05 Jan 9>");

    // Parsing into the same object again must reset the sub number 5 and hasSub, or .05 would show
    // here. The letter is shown as a capital V, and minor 2 is padded to 02.
    ASSERT_EQ(ParseBanner(version, "Bootloader v1.2x build 7 >", true), "");
    // The trailer starts one past the end of the digits, so after a suffix it takes the blank.
    EXPECT_EQ(BootloaderVersionText(version), "Bootloader V1.02x  build 7 >");
}

TEST(ParseBanner, NeverReadsPastTheTextOnOddInput)
{
    // Version numbers too long for 16 bits, a dot as the last character, bytes above 127.
    BootloaderVersion version;
    // Both numbers exceed the int16_t maximum of 32767 and come out as 0, not wrapped (99999 would
    // wrap to -31073). The closing dot still counts as the second dot, so hasSub is set with no
    // digits after it.
    EXPECT_EQ(ParseBanner(version, "Bootloader v99999.1234567.", false), "");
    EXPECT_EQ(version.major, 0);
    EXPECT_EQ(version.minor, 0);
    EXPECT_TRUE(version.hasSub);
    EXPECT_EQ(ParseBanner(version, std::string("Bootloader v1.2\xFF\xFF\xFF\xFF\xFF\xFF", 21), false), "");
    EXPECT_EQ(version.minor, 2);
    EXPECT_EQ(version.trailer, "");
}

} // namespace
