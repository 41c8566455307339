/*
 * Follows a diagnostics report from storage to display: a ring keeps the newest 4096 records, the
 * ID filter decides which units are shown, and the formatters turn a record into fourteen text
 * cells and one log line. FormatLogLine works on the cells from FormatReportCells, so the two run
 * in that order. Time stamps are day counts with the time of day as the fraction, made by
 * DateTimeValue and turned into text by FormatTimeStamp.
 */
#include "diagnostics/reportstore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using Diagnostics::IdFilterMode;
using F = OnlineDiagAlarmFlags;

TEST(OnlineReportStore, KeepsTheLast4096OldestFirst)
{
    Diagnostics::OnlineReportStore store;
    OnlineDiagRecord r;
    // One record more than the ring holds. Record 4096 overwrites record 0 in slot 0, so the write
    // index and the oldest index both end at 1 and Oldest(i) yields unit i + 1. Reusing r works
    // because the store keeps copies.
    for (int i = 0; i < 4097; ++i) {
        r.UnitId = i;
        store.StoreRecord(r);
    }
    EXPECT_EQ(store.ringCount, 4096);
    EXPECT_EQ(store.ringWriteIndex, 1);
    EXPECT_EQ(store.ringOldestIndex, 1);
    for (int i = 0; i < 4096; ++i) {
        ASSERT_NE(store.Oldest(i), nullptr);
        EXPECT_EQ(store.Oldest(i)->UnitId, i + 1);
    }
    EXPECT_EQ(store.Oldest(4096), nullptr);
    EXPECT_EQ(store.Oldest(-1), nullptr);

    store.Clear();
    EXPECT_EQ(store.ringCount, 0);
    EXPECT_EQ(store.Oldest(0), nullptr);
    // Storing after Clear shows that the ring starts afresh and Oldest(0) finds the new record.
    r.UnitId = 77;
    store.StoreRecord(r);
    EXPECT_EQ(store.Oldest(0)->UnitId, 77);
}

TEST(PassesIdFilter, Modes)
{
    StationFilterTable filter;
    filter.Entries[0].StationId = 5;
    filter.Entries[1].StationId = 7;
    filter.Entries[2].StationId = 9; // beyond Count: not in use
    filter.Count = 2;

    struct Case {
        IdFilterMode mode;
        const char* box;
        std::int32_t unit;
        bool shown;
    };
    const Case cases[] = {
        {IdFilterMode::SelectedId, "", 123, true},   // an empty box lets everything through
        {IdFilterMode::SelectedId, "abc", 123, true},
        {IdFilterMode::SelectedId, "12", 12, true},
        {IdFilterMode::SelectedId, "12", 5, false},  // the list counts only in "ID List"
        {IdFilterMode::IdList, "12", 5, true},
        {IdFilterMode::IdList, "12", 7, true},
        {IdFilterMode::IdList, "12", 12, true},
        {IdFilterMode::IdList, "12", 9, false},
        {IdFilterMode::IdList, "12", 13, false},
        {IdFilterMode::Off, "12", 13, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Diagnostics::ShowsUnit(c.mode, filter, c.box, c.unit), c.shown)
            << static_cast<int>(c.mode) << " " << c.box << " " << c.unit;

    // Unit 2000 matches neither the box nor an entry, so the search runs to its end and has to
    // stop at the table size instead of Count.
    filter.Count = 5000; // never read past the table
    EXPECT_FALSE(Diagnostics::PassesIdFilter(IdFilterMode::IdList, filter, "1", 2000));
}

TEST(FormatReportCells, ColumnsAndLogLine)
{
    OnlineDiagRecord r;
    r.UnitId = 12;
    r.Temperature = 25;
    r.Battery = 138;
    r.Rssi = -80;
    r.RemoteRssi = -1;
    r.FwdPower = 50;
    r.Good = 14;
    r.Total = 15;
    // The marks follow these flags, not the values: the battery cell gets its "<" although 13.8 V
    // is not compared here.
    r.AlarmFlags = F::BattLow | F::RevPowerAlarm | F::RemoteRssiHigh;
    // Good 14 of Total 15 is 93.3 percent, shown as 93 %. A remote RSSI of -1 means no value and
    // appears as "~".
    r.TimeStamp = Diagnostics::DateTimeValue(2024, 6, 11, 13, 5, 9);

    const auto cells = Diagnostics::FormatReportCells(r);
    const std::array<std::string, 14> expected = {
        "12", "+25", "-", "13.8", "<", "-80", "-", "5.0", "-", "Bad", "~", ">", "93 %",
        "13:05:09  06/11/2024"};
    EXPECT_EQ(cells, expected);

    const std::string line = Diagnostics::FormatLogLine(cells);
    EXPECT_EQ(line, "  12   +25 -  13.8 <   -80 -  5.0 -   Bad        ~ >     93 %  13:05:09  "
                    "06/11/2024");
    // The header has the same width as a line, which keeps the log columns aligned.
    EXPECT_EQ(line.size(), 83u);
    EXPECT_EQ(std::string(Diagnostics::kOnlineLogHeader).size(), 83u);

    struct Case {
        std::int16_t temperature;
        const char* text;
    };
    // -1 is the mark for an absent value, so a real -1 degree reading appears as "~" too. Zero
    // carries no sign.
    for (const Case c : {Case{0, "0"}, Case{-5, "-5"}, Case{-1, "~"}, Case{170, "+170"}}) {
        r.Temperature = c.temperature;
        EXPECT_EQ(Diagnostics::FormatReportCells(r)[1], c.text);
    }
    // A total of 0 must not be divided by and counts as 100 %.
    r.Total = 0;
    EXPECT_EQ(Diagnostics::FormatReportCells(r)[12], "100 %");
    r.AlarmFlags = F::TempLow | F::FwdPowerHigh | F::RssiLow;
    const auto marks = Diagnostics::FormatReportCells(r);
    EXPECT_EQ(marks[2], "<");
    EXPECT_EQ(marks[6], "<");
    EXPECT_EQ(marks[8], ">");
    EXPECT_EQ(marks[9], "Good");
}

TEST(FormatTimeStamp, Values)
{
    // Day 0 is 30 December 1899, so a stamp that was never set shows this date.
    EXPECT_EQ(Diagnostics::FormatTimeStamp(0.0), "00:00:00  12/30/1899");
    EXPECT_EQ(Diagnostics::FormatTimeStamp(Diagnostics::DateTimeValue(2000, 1, 1, 23, 59, 59)),
              "23:59:59  01/01/2000");
    // Half a second before midnight rounds into the next day.
    EXPECT_EQ(Diagnostics::FormatTimeStamp(Diagnostics::DateTimeValue(2000, 1, 1, 0, 0, 0) +
                                           86399.6 / 86400.0),
              "00:00:00  01/02/2000");
    // NaN, infinity and a day count far beyond the calendar give an empty text instead of a
    // made-up date.
    EXPECT_EQ(Diagnostics::FormatTimeStamp(std::nan("")), "");
    EXPECT_EQ(Diagnostics::FormatTimeStamp(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(Diagnostics::FormatTimeStamp(1e12), "");
    EXPECT_GT(Diagnostics::CurrentDateTime(), Diagnostics::DateTimeValue(2020, 1, 1, 0, 0, 0));
}

} // namespace
