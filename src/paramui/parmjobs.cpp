/*
 * Describes jobs from two sources: a constant table indexed by job number, and range tests that
 * rely on the order of the ParmJob constants. Neither is derived from the other, so a renumbered
 * or inserted job affects both. Progress is computed separately from its arguments alone.
 */
#include "paramui/parmjobs.h"

#include "foundation/convert.h"

#include <array>

namespace {

constexpr const char* Programmable = "Programmable Parameters...";
constexpr const char* All = "All Parameters...";
constexpr const char* Production = "Production Parameters...";
constexpr const char* Current = "Current Parameters...";

// Index = job number.
constexpr std::array<ParmJobInfo, ParmJob::Last + 1> JobTable{{
    {"", "", false, false},
    {"Apply Zoruvur Reset", "", false, false},
    {"Apply Factory Defaults Command", "", false, false},
    {"Read Parameters", Programmable, false, false},
    {"Read All Parameters", All, false, true},
    {"Read Production Parameters", Production, false, true},
    {"Copy Parameters", Programmable, true, false},
    {"Copy All Parameters", All, true, true},
    {"Copy All Parameters", All, true, true},
    {"Copy Production Parameters", Production, false, true},
    {"Program Parameters", Programmable, true, false},
    {"Program Parameters", Programmable, true, false},
    {"Copy Zova Parameters", "Zova Parameters...", true, false},
    {"Program Zova Parameters", "Programmable Zova Parameters...", true, false},
    {"Copy Production Parameters", Current, false, false},
    {"Copy Production Parameters", Current, false, true},
    {"Copy Default Parameters", Current, false, false},
}};

} // namespace

std::optional<ParmJobInfo> JobInfo(ParmJobMode job)
{
    // Tested before the cast, which would turn a negative job into a huge index; entry 0 only
    // keeps index and number equal.
    if (job < 1 || job > ParmJob::Last)
        return std::nullopt;
    return JobTable[static_cast<std::size_t>(job)];
}

bool JobReadsUnit(ParmJobMode job)
{
    return job >= ParmJob::Read && job <= ParmJob::Last;
}

bool JobWrites(ParmJobMode job)
{
    return job >= ParmJob::Copy && job <= ParmJob::Last;
}

bool JobSwitchesQspRate(ParmJobMode job)
{
    // The gap leaves out the Zova jobs 12 and 13, although JobWrites counts them.
    return (job >= ParmJob::Copy && job <= ParmJob::ProgramSeries) ||
           (job >= ParmJob::WriteTuneSettings && job <= ParmJob::WriteDefaults);
}

int ProgressPercent(std::int32_t stepsDone, std::int32_t stepsPlanned)
{
    if (stepsPlanned <= 0)
        return 0;
    // Divided as double to keep the fraction: 1 of 8 gives 12.5, shown as 12; 3 of 8 gives 37.5,
    // shown as 38.
    const double percent =
        Convert::RoundHalfEven(static_cast<double>(stepsDone) / stepsPlanned * 100.0);
    // Limited before the cast, since a huge ratio would not fit an int.
    if (percent > 100.0)
        return 100;
    if (percent < 0.0)
        return 0;
    return static_cast<int>(percent);
}
