// The job table and the progress arithmetic the job windows share.
#include "paramui/parmjobs.h"

#include "modem/zoruvurtx.h"
#include "modem/zoruvurtxblocks.h"

#include <gtest/gtest.h>

namespace {

TEST(ParmJobs, ProgressRoundsHalvesToEvenAndStaysWithinTheBar)
{
    struct Case {
        int done;
        int planned;
        int percent;
    };
    // 1/8 is 12.5 and goes down to the even 12, while 3/8 is 37.5 and goes up to the even 38. More
    // steps done than planned stop at 100, and a plan of zero or a negative count gives 0 without
    // a division by zero.
    for (const Case& c : {Case{1, 8, 12}, Case{3, 8, 38}, Case{1, 6, 17}, Case{5, 6, 83},
                          Case{23, 23, 100}, Case{26, 25, 100}, Case{3, 0, 0}, Case{-1, 6, 0}}) {
        EXPECT_EQ(ProgressPercent(c.done, c.planned), c.percent) << c.done << "/" << c.planned;
    }
}

TEST(ParmJobs, TableReadAndValidationFollowTheJob)
{
    for (ParmJobMode job = ParmJob::Read; job <= ParmJob::Last; ++job) {
        const auto info = JobInfo(job);
        // Fatal on purpose, as the lines below dereference the result.
        ASSERT_TRUE(info.has_value()) << job;
        // The job numbers are spelled out here as an independent copy of the table, so renumbering
        // or inserting a job means updating both conditions.
        const bool table = job == 4 || job == 5 || job == 7 || job == 8 || job == 9 || job == 15;
        const bool validates = (job >= 6 && job <= 8) || (job >= 10 && job <= 13);
        EXPECT_EQ(info->readsTable, table) << job;
        EXPECT_EQ(info->validatesFirst, validates) << job;
    }
    EXPECT_FALSE(JobInfo(ParmJob::None).has_value());
    EXPECT_FALSE(JobInfo(17).has_value());
    EXPECT_FALSE(JobSwitchesQspRate(ParmJob::CopyZova));
    EXPECT_TRUE(JobSwitchesQspRate(ParmJob::WriteDefaults));
}

TEST(DeckBlockSenders, ChannelNumbersCountFromOneInHexAndBlocksStayInTheirBuffer)
{
    // Channel index 9 is sent as 0A and 15 as 10. A byte count beyond the block stops at its end,
    // so 40 yields three bytes, and a negative count yields none.
    EXPECT_EQ(ZoruvurTx::SynthesizerBlockPrefix("DECK00NOVSET ", 0), "DECK00NOVSET 01:");
    EXPECT_EQ(ZoruvurTx::SynthesizerBlockPrefix("DECK00NOVSET ", 9), "DECK00NOVSET 0A:");
    EXPECT_EQ(ZoruvurTx::SynthesizerBlockPrefix("DECK00NOVSET ", 15), "DECK00NOVSET 10:");
    const std::vector<std::uint8_t> block{0x01, 0xAB, 0x7F};
    EXPECT_EQ(ZoruvurTx::CommandBytesText("TJDECK00SET 00:", block, 2), "TJDECK00SET 00:01AB");
    EXPECT_EQ(ZoruvurTx::CommandBytesText("X", block, 40), "X01AB7F");
    EXPECT_EQ(ZoruvurTx::CommandBytesText("X", block, -1), "X");
}

} // namespace
