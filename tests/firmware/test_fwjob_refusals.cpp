// Whether the values a restore's modem refused account for everything its read-back found
// different: then the same restore is not offered again, only the save.
#include "firmware/ui/refusedvalues.h"
#include "params/comparereports.h"
#include "params/modemparmimage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the rule that decides whether a restore is worth repeating: each line of the verify's
// report must belong to a value or block the modem refused. The first test feeds hand-written
// report and refusal texts, the second takes its report from CompareRestoredParms, so that a
// change in the report's wording shows up here.
struct RefusalCase {
    const char* name;
    const char* refused;
    const char* report;
    bool onlyRefused;
};

TEST(RestoreRefusals, EveryDifferenceMustBeARefusedStepsOwn)
{
    // Matching goes by the whole name or index, not by value or prefix: DEV0:014 does not cover
    // DEV0:015 with equal values, and Channel 3 does not cover TxFreq(13). The order of lines does
    // not matter, and an empty report counts as accounted for.
    const RefusalCase cases[] = {
        {"refused CWID", "CWID = 30,\"LAB3\"\r\n", "CWID = 30,\"LAB3\" / 30,\"LAB\"\r\n", true},
        {"CWID and another value", "CWID = 30,\"LAB3\"\r\n",
         "CWID = 30,\"LAB3\" / 30,\"LAB\"\r\nDEV0:014 = 004 / 006\r\n", false},
        {"refused device value", "DEV0:014 = 004\r\n", "DEV0:014 = 004 / 006\r\n", true},
        {"another device value", "DEV0:014 = 004\r\n", "DEV0:015 = 004 / 006\r\n", false},
        {"radio settings block", "Radio Settings\r\n", "Tune:PwrCalAdj\r\nTune:FrontAdj(1)\r\n", true},
        {"radio settings and a channel", "Radio Settings\r\n", "Tune:PwrCalAdj\r\nFreq:TxFreq(0)\r\n", false},
        {"channel block", "Channel 3\r\n", "Freq:TxFreq(3)\r\nFreq:PwrSet(3)\r\n", true},
        {"another channel", "Channel 3\r\n", "Freq:TxFreq(13)\r\n", false},
        {"two channel blocks", "Channel 3\r\nChannel 13\r\n", "Freq:TxFreq(13)\r\nFreq:RxFreq(3)\r\n", true},
        {"channel block is no tuning value", "Channel 3\r\n", "Tune:PwrCalAdj\r\n", false},
        {"table block", "Table Block 2\r\n", "Table:PwrTable\r\n", true},
        {"table block is no channel", "Table Block 2\r\n", "Freq:PwrSet(2)\r\n", false},
        {"nothing differs", "CWID = 30,\"LAB3\"\r\n", "", true},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The report is the first argument, although the case table lists the refused text first;
        // swapped strings would still compile.
        EXPECT_EQ(ProgFlashRefusals::OnlyRefusedValuesDiffer(c.report, c.refused), c.onlyRefused);
    }
}

// The report lines as the verify writes them: a refused channel block and a refused table
// block account for the differences the comparison finds in them.
TEST(RestoreRefusals, AccountForTheVerifysOwnReportLines)
{
    ModemParmImage kept;
    ModemParmImage now = kept;
    now.Table.PwrTable[5] = static_cast<std::int16_t>(kept.Table.PwrTable[5] + 7);
    std::string report;
    std::string missing;
    DidararIVParms::CompareRestoredParms(kept, now, true, report, missing);
    // An empty report would be accepted for any refusal, so the next check would prove nothing
    // without this one.
    ASSERT_FALSE(report.empty());
    EXPECT_TRUE(ProgFlashRefusals::OnlyRefusedValuesDiffer(report, "Table Block 0\r\n")) << report;
    EXPECT_FALSE(ProgFlashRefusals::OnlyRefusedValuesDiffer(report, "Channel 0\r\n")) << report;

    // Back to the kept set, so that the comment is the only difference in the second comparison.
    now = kept;
    now.Identity.comment = kept.Identity.comment + "x";
    // Emptied so that no table line from the first comparison can remain and spoil the comment
    // check.
    report.clear();
    DidararIVParms::CompareRestoredParms(kept, now, true, report, missing);
    // The refused line quotes the changed comment, not the kept one, and must still match by its
    // name.
    EXPECT_TRUE(ProgFlashRefusals::OnlyRefusedValuesDiffer(report, "Comment = \"" + now.Identity.comment + "\"\r\n"))
        << report;
    EXPECT_FALSE(ProgFlashRefusals::OnlyRefusedValuesDiffer(report, "Table Block 0\r\n")) << report;
}

} // namespace
