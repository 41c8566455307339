/*
 * Checks the reports that list the differences between two modem parameter images. Each test
 * copies the fixture's default image, changes a few fields and compares the report text, and
 * mostly the returned count or flag, with what those changes should give. The identities in the
 * images matter as much as the values, since model and firmware version decide which parameters
 * are compared at all. The last test covers the comparison made after a restore, which keeps
 * parameters the unit no longer has in a separate text.
 */
#include "params/comparereports.h"

#include "params/factorydefaults.h"
#include "params/radiostartup.h"
#include "paramstest.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace DidararIVParms;

namespace {

class ParamsCompare : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is removed again when SetUp returns, so the path serves only for the call
        // below.
        QTemporaryDir dir;
        DidararIVSpecial::InitRadioData(paramstest::PathIn(dir, "radspecs.cfg"));
        base.Tune.RadioType = 0;
        base.Tune.RadioRange = 5;
        DidararIVSpecial::DefaultParmImage(base, true);
        // Set after the defaults are filled in, so that the tests start from this identity
        // whatever the call above does with the image.
        base.Identity = paramstest::AllFeatures();
    }

    // All device reports for a and b, and their line count.
    static std::pair<std::string, int> Devices(const ModemParmImage& a, const ModemParmImage& b)
    {
        // C++ leaves open in which order these three calls run, and all append to the same report.
        // The expected reports below therefore each hold lines of a single device.
        std::string report;
        const int count = CompareDev0Parms(a, b, report) + CompareDev1Parms(a, b, report)
            + CompareDev2Parms(a, b, report);
        return {report, count};
    }

    ModemParmImage base;
};

} // namespace

TEST_F(ParamsCompare, EqualImagesGiveNothing)
{
    auto [report, count] = Devices(base, base);
    EXPECT_EQ(report, "");
    EXPECT_EQ(count, 0);
    // The text put in beforehand shows that a comparison without differences leaves the report as
    // it was.
    std::string radio = "kept\r\n";
    EXPECT_FALSE(CompareRadioParms(base, base, radio));
    EXPECT_EQ(radio, "kept\r\n");
}

TEST_F(ParamsCompare, DeviceLinesShowCodedValues)
{
    struct Case {
        const char* name;
        // Both images are passed, so a case can change either side, or set the same model on both
        // so that the model itself makes no difference.
        void (*change)(ModemParmImage& first, ModemParmImage& second);
        const char* report;
    };
    const Case cases[] = {
        {"tx timeout", [](ModemParmImage& a, ModemParmImage& b) { a.Dev0.TxTimeout = 30; b.Dev0.TxTimeout = 0; },
         "DEV0:031 = 030 / 000\r\n"},
        {"origin above the low byte", [](ModemParmImage& a, ModemParmImage& b) {
             // The whole addresses are compared but only the low byte is shown: 300 - 256 = 44, so
             // the line appears although both sides read 044.
             a.Identity.modelCode = b.Identity.modelCode = 1;
             a.Dev0.OriginAddress = 300;
             b.Dev0.OriginAddress = 44;
         },
         "DEV0:160 = 044 / 044\r\n"},
        {"rx-only on model 1", [](ModemParmImage& a, ModemParmImage& b) {
             a.Identity.modelCode = b.Identity.modelCode = 1;
             a.Dev0.RxOnly = true;
         },
         ""},
        {"rx-only on model 2", [](ModemParmImage& a, ModemParmImage&) { a.Dev0.RxOnly = true; },
         "DEV0:217 = 004 / 000\r\n"},
        {"fan value without the gate on one side", [](ModemParmImage& a, ModemParmImage& b) {
             // The fan value differs, but a parameter that one side does not support is left out.
             // NoFeatures() is model 1, so the model is put back to 2, the same as the first
             // image; differing models would add lines of their own, as the next case shows.
             a.Dev0.TxControlledFanValue = 20;
             b.Identity = paramstest::NoFeatures();
             b.Identity.modelCode = 2;
             b.Identity.versionNumber = 200;
         },
         ""},
        {"model 2 against 4", [](ModemParmImage&, ModemParmImage& b) { b.Identity.modelCode = 4; },
         "DEV0:015 = 008 / 008\r\nDEV0:217 = 000 / 000\r\n"},
        {"device 1 DOX", [](ModemParmImage& a, ModemParmImage&) { a.Dev1.DoxMode = false; },
         "DEV1:175 = 130 / 130\r\nDEV1:250 = 000 / 032\r\n"},
        {"device 2 baud rate and Zova mode", [](ModemParmImage& a, ModemParmImage&) {
             // Parameter 250 packs several settings into one number: Zova mode adds 1 to the 128
             // of the unchanged image.
             a.Dev2.DteBaudRate = 15;
             a.Dev2.ZovaMode = true;
         },
         "DEV2:011 = 015 / 014\r\nDEV2:250 = 129 / 128\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemParmImage a = base, b = base;
        c.change(a, b);
        auto [report, count] = Devices(a, b);
        EXPECT_EQ(report, c.report);
        // The count has to match the lines written, so it is taken from the report and not listed
        // per case.
        EXPECT_EQ(count, static_cast<int>(std::count(report.begin(), report.end(), '\n')));
    }
}

TEST_F(ParamsCompare, RadioReportNamesEachDifference)
{
    struct Case {
        const char* name;
        void (*change)(ModemParmImage&);
        const char* report;
    };
    const Case cases[] = {
        {"RSSI calibration", [](ModemParmImage& m) { m.Tune.RssiCalAdj = 4; }, "Tune:RssiCalAdj\r\n"},
        {"mid receive FC 8", [](ModemParmImage& m) { m.Tune.RxMod8[1] = 1; }, "Tune:RxMod8(1)\r\n"},
        {"last channel receive frequency", [](ModemParmImage& m) { m.Freq[15].RxFreq += 12500; },
         "Freq:RxFreq(15)\r\n"},
        {"stored front-end setting only", [](ModemParmImage& m) { m.Freq[3].FrontSet = 1; }, ""},
        {"threshold and warp", [](ModemParmImage& m) {
             m.Tune.RssiThresh = 1;
             m.Tune.SpecialChanFreqWarp = 2;
         },
         "Tune:RssiThresh\r\nTune:SpecialChanFreqWarp\r\nFreq:FreqWarpAdj(0)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemParmImage changed = base;
        c.change(changed);
        std::string report;
        EXPECT_EQ(CompareRadioParms(base, changed, report), std::string(c.report) != "");
        // Channel 0's warp is stored with the splinter correction: a changed correction
        // changes every unpacked channel's warp.
        if (std::string(c.name) == "threshold and warp") {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix; the lines for the further channels follow it.
            EXPECT_EQ(report.rfind(c.report, 0), 0u);
            EXPECT_NE(report.find("Freq:FreqWarpAdj(15)\r\n"), std::string::npos);
        } else {
            EXPECT_EQ(report, c.report);
        }
    }
}

TEST_F(ParamsCompare, PowerAdjustShowsInEveryChannelsPowerSetting)
{
    ModemParmImage changed = base;
    // A single adjustment goes into the power setting worked out for each unpacked channel, so one
    // changed field gives one Tune line and many Freq lines.
    changed.Tune.PwrAdj[0] = 100;
    std::string report;
    ASSERT_TRUE(CompareRadioParms(base, changed, report));
    EXPECT_EQ(report.rfind("Tune:PwrAdj(0)\r\nFreq:PwrSet(0)\r\n", 0), 0u);
    EXPECT_NE(report.find("Freq:PwrSet(9)\r\n"), std::string::npos);
}

TEST_F(ParamsCompare, OneChannelModemsCompareChannelZeroOnly)
{
    ModemParmImage changed = base;
    changed.Freq[5].TxFreq += 12500;
    std::string report;
    EXPECT_TRUE(CompareRadioParms(base, changed, report));
    // Now just one side is a one-channel modem, and that is enough to leave channel 5 out; the
    // comparison with one below has the limit on both sides.
    changed.Identity = paramstest::NoFeatures();
    ModemParmImage one = base;
    one.Identity = paramstest::NoFeatures();
    report.clear();
    EXPECT_FALSE(CompareRadioParms(base, changed, report));
    EXPECT_FALSE(CompareRadioParms(one, changed, report));
    EXPECT_EQ(report, "");
}

// The verify after a restore: every device parameter by number with its value before and now,
// the comment, CWID and short ID, and the parameters the unit's new lists no longer hold.
TEST_F(ParamsCompare, RestoredSetIsComparedValueByValue)
{
    // The image kept from before the restore and the one read now differ in six places: three
    // device parameters, the comment, the CWID and the short ID. Each makes one line and counts
    // once.
    ModemParmImage kept = base;
    kept.Dev0.CsmaTimerMin = 7;       // 22: no copy merge carries it
    kept.Dev0.ErrorAlertDuration = 9; // 26
    kept.Dev2.DataForwardTimer = 4;   // device 2, 4
    kept.Identity.comment = "Pump 7";
    kept.Cwid = {45, "PUMP7"};
    kept.Identity.shortId = 12;
    ModemParmImage now = base;
    now.Dev0.CsmaTimerMin = 1;
    now.Dev0.ErrorAlertDuration = 2;
    now.Dev2.DataForwardTimer = 3;
    now.Identity.comment = "";
    now.Cwid = {30, ""};
    now.Identity.shortId = 1;

    std::string report;
    std::string missing;
    EXPECT_EQ(CompareRestoredParms(kept, now, true, report, missing), 6);
    // An empty CWID text is shown as a quoted blank, while an empty comment is shown as bare
    // quotes.
    EXPECT_EQ(report, paramstest::CrLf({"DEV0:022 = 007 / 001", "DEV0:026 = 009 / 002", "DEV2:004 = 004 / 003",
                                        "Comment = \"Pump 7\" / \"\"", "CWID = 45,\"PUMP7\" / 30,\" \"",
                                        "Short ID = 12 / 1"}));
    EXPECT_EQ(missing, "");

    // Restored in full: nothing differs. A unit whose new firmware dropped parameters lists
    // them apart, without counting them.
    report.clear();
    EXPECT_EQ(CompareRestoredParms(kept, kept, true, report, missing), 0);
    EXPECT_EQ(report, "");
    now = kept;
    // Replacing the identity to get version 2.10 also wipes the short ID and the comment. Both are
    // copied back, or they would be counted as differences.
    now.Identity = paramstest::Identity(2, 2, 10);
    now.Identity.shortId = kept.Identity.shortId;
    now.Identity.comment = kept.Identity.comment;
    EXPECT_EQ(CompareRestoredParms(kept, now, true, report, missing), 0) << report;
    // Parameter 221 exists in the kept 2.21 image but not under 2.10, so it is listed with its old
    // value and dashes in place of a new one.
    EXPECT_EQ(missing.rfind("DEV0:221 = ", 0), 0u) << missing;
    EXPECT_NE(missing.find(" / ---\r\n"), std::string::npos) << missing;
}
