// The jobs of the parameter job dialog (ParmJobMode) and what each one does: its captions,
// whether it checks the user's channel frequencies before it starts, whether its read takes
// the deck table, and how it ends.
#pragma once

#include <cstdint>
#include <optional>

using ParmJobMode = std::int32_t;

namespace ParmJob {
inline constexpr ParmJobMode None = 0;
inline constexpr ParmJobMode Reset = 1;            // station reset only
inline constexpr ParmJobMode FactoryDefaults = 2;  // "FACTORYDEFAULTS", then the reset
inline constexpr ParmJobMode Read = 3;
inline constexpr ParmJobMode ReadAll = 4;
inline constexpr ParmJobMode ReadProduction = 5;
inline constexpr ParmJobMode Copy = 6;
inline constexpr ParmJobMode CopyAll = 7;
inline constexpr ParmJobMode CopyAllRestore = 8;   // after firmware programming: no merge alerts
inline constexpr ParmJobMode CopyProduction = 9;
inline constexpr ParmJobMode Program = 10;
inline constexpr ParmJobMode ProgramSeries = 11;   // one unit after another, window stays open
inline constexpr ParmJobMode CopyZova = 12;
inline constexpr ParmJobMode ProgramZova = 13;
inline constexpr ParmJobMode WriteTuneSettings = 14;
inline constexpr ParmJobMode WriteTuneTables = 15;
inline constexpr ParmJobMode WriteDefaults = 16;
inline constexpr ParmJobMode Last = WriteDefaults;
} // namespace ParmJob

struct ParmJobInfo {
    const char* caption = "";         // the dialog's window caption
    const char* workingCaption = "";  // second line of "Reading" while the unit is read
    bool validatesFirst = false;      // checks the user's channel frequencies before reading
    bool readsTable = false;          // the read takes the 25 deck-table blocks
};

// The job's entry of the job table; std::nullopt for 0 and values outside 1..16.
std::optional<ParmJobInfo> JobInfo(ParmJobMode job);

// Jobs that read the unit first (3..16).
bool JobReadsUnit(ParmJobMode job);
// Jobs that end their read with a write (6..16).
bool JobWrites(ParmJobMode job);
// Jobs whose station reset switches the link's QSP rate to the unit's new setup-port rate.
bool JobSwitchesQspRate(ParmJobMode job);

// The design caption of the dialog before a job sets its own.
inline constexpr const char* ParmJobDesignCaption = "Read/Write xxxx Parameters";

// Progress as the job windows show it: done / planned x 100 to the nearest whole number
// (halves to even), limited to 0..100; 0 while nothing is planned.
int ProgressPercent(std::int32_t stepsDone, std::int32_t stepsPlanned);
