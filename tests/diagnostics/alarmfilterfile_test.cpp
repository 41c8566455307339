/*
 * Exercises the reader and writer of an INI-style file that holds alarm limits, station IDs, their
 * addresses and a default index, along with the helpers that sort the station table and clamp the
 * limits. The fixture tests put raw text or a built table into one file in a temporary folder,
 * load it into the shared limits and filter members, and compare the results. Those members carry
 * over from one load to the next within a test, so several tests prefill or clear them first to
 * show what a load replaces. IDs and addresses sit in separate sections and pair by position,
 * which is why many cases turn on order.
 */
#include "diagnostics/alarmfilterfile.h"

#include "diagtest.h"
#include "foundation/general.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using DiagTest::Joined;
using DiagTest::ReadFile;
using DiagTest::WriteFile;

class AlarmFilterFile : public ::testing::Test {
protected:
    // Has to stay above file, whose initializer calls folder.Path: members are initialized in
    // declaration order.
    DiagTest::TempFolder folder;
    std::string file = folder.Path("filter.dia");
    AlarmLimitSet limits;
    StationFilterTable filter;

    // Reads over the current members: the table is replaced, but a limit whose text is unreadable
    // keeps the value it had before the call.
    void Load() { Diagnostics::ReadAlarmFilterFile(file, limits, filter); }
    // A table of the given stations (addresses: 1000 + ID) with its default at index.
    static StationFilterTable Table(std::initializer_list<std::int16_t> ids, int defaultIndex = 0)
    {
        // IDs are stored in the order given, without sorting. A table meant to match a loaded one
        // must therefore list them ascending, with defaultIndex counted in that sorted order.
        StationFilterTable t;
        int k = 0;
        for (std::int16_t id : ids)
            t.Entries[static_cast<std::size_t>(k++)] = {id, 1000 + id};
        t.Count = static_cast<std::int16_t>(k);
        Diagnostics::SetDefaultEntry(t, defaultIndex);
        return t;
    }
};

TEST_F(AlarmFilterFile, MissingFileGivesDefaults)
{
    // Leftover entries and a count of 4 must be gone after the load, which shows that a missing
    // file empties the table instead of leaving it alone.
    filter.Entries[3] = {7, 7};
    filter.Count = 4;
    Load();
    EXPECT_EQ(limits, Diagnostics::DefaultAlarmLimits());
    EXPECT_EQ(filter, StationFilterTable{});
}

TEST_F(AlarmFilterFile, FortyStationsSplitIntoKeysOfThirtyTwo)
{
    // Seeds text that must survive (the comment and [Other]) next to old keys in the two list
    // sections that must not.
    WriteFile(file, "; kept\r\n[Other]\r\nKeep=1\r\n[Filters]\r\nFilter IDs 00=1\r\nFilter IDs 07=9\r\n"
                    "Stray=x\r\n[IP Addrs]\r\nIP Addr 09=5\r\n");
    StationFilterTable t;
    // 40 stations make one full key of 32 and a second of 8: IDs 1 to 32 and 33 to 40. The second
    // address key starts at 167772160 + 32 = 167772192.
    for (int i = 0; i < 40; ++i)
        t.Entries[static_cast<std::size_t>(i)] = {static_cast<std::int16_t>(i + 1), 167772160 + i};
    t.Count = 40;
    Diagnostics::SetDefaultEntry(t, 3);
    AlarmLimitSet written = Diagnostics::DefaultAlarmLimits();
    // 0.1 has no exact binary form, so this checks both that the file gets the short text "0.1"
    // and that it reads back to the same float.
    written.LowFwdPower = 0.1f;
    ASSERT_TRUE(Diagnostics::WriteAlarmFilterFile(file, written, t));

    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("; kept\r\n[Other]\r\nKeep=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Filters]\r\nFilter IDs 00=" + Joined(1, 32) + "\r\nFilter IDs 01=" +
                        Joined(33, 8) + "\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("IP Addr 00=" + Joined(167772160, 32) + "\r\nIP Addr 01=" +
                        Joined(167772192, 8) + "\r\n"),
              std::string::npos);
    // The old keys must be dropped, not just overwritten: the reader accepts gaps in the key
    // numbers, so a surviving "Filter IDs 07" would add station 9 at the next load.
    EXPECT_EQ(text.find("Filter IDs 07"), std::string::npos);
    EXPECT_EQ(text.find("Stray"), std::string::npos);
    EXPECT_EQ(text.find("IP Addr 09"), std::string::npos);
    EXPECT_NE(text.find("Low Forward Power=0.1\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Defaults]\r\nIndex=3"), std::string::npos);

    Load();
    EXPECT_EQ(limits, written);
    EXPECT_EQ(filter, t);
}

TEST_F(AlarmFilterFile, ReadingRules)
{
    struct Case {
        const char* name;
        std::string content;
        StationFilterTable expected;
    };
    // Addresses pair with the joined ID list, not key by key: in the first case one address key
    // serves IDs from keys 00 and 05. In the descending case index 0 means station 9 as the file
    // lists it; sorting moves 9 to the end, so the expected default is 2.
    const Case cases[] = {
        {"keys 00 and 05 one after the other",
         "[Filters]\nFilter IDs 00=3,4\nFilter IDs 05=6\n[IP Addrs]\nIP Addr 00=1003,1004,1006\n",
         Table({3, 4, 6})},
        {"an unreadable ID ends the list", "[Filters]\nFilter IDs 00=7,x,9\n[IP Addrs]\nIP Addr 00=1007,1,2\n",
         Table({7})},
        {"descending IDs come out ascending with their addresses and default",
         "[Filters]\nFilter IDs 00=9,5,2\n[IP Addrs]\nIP Addr 00=1009,1005,1002\n[Defaults]\nIndex=0\n",
         Table({2, 5, 9}, 2)},
        {"a negative default index means 0",
         "[Filters]\nFilter IDs 00=4\n[IP Addrs]\nIP Addr 00=1004\n[Defaults]\nIndex=-5\n", Table({4})},
        {"a default index past the table means 0",
         "[Filters]\nFilter IDs 00=4\n[IP Addrs]\nIP Addr 00=1004\n[Defaults]\nIndex=5000\n", Table({4})},
        {"an unreadable default index means 0",
         "[Filters]\nFilter IDs 00=4\n[IP Addrs]\nIP Addr 00=1004\n[Defaults]\nIndex=abc\n", Table({4})},
    };
    for (const Case& c : cases) {
        WriteFile(file, c.content);
        // Prefilled with three other stations and default 2, so entries or an index left over from
        // before the load make the case fail.
        filter = Table({100, 101, 102}, 2);
        Load();
        EXPECT_EQ(filter, c.expected) << c.name;
    }
}

TEST_F(AlarmFilterFile, EveryAddressSurvivesASave)
{
    // Addresses pair with stations by position and end at the first station without one:
    // the stations with an address go first, so a station without one loses nobody's.
    StationFilterTable t = Table({1, 2, 3}, 2);
    // An address of -1 marks a station without one.
    t.Entries[1].IpAddr = -1;
    ASSERT_TRUE(Diagnostics::WriteAlarmFilterFile(file, Diagnostics::DefaultAlarmLimits(), t));
    const std::string text = ReadFile(file);
    // Station 2 moves behind 3, giving 1,3,2. The default, station 3, goes from index 2 to 1 in
    // the file, and the sort on loading brings both back to the original order.
    EXPECT_NE(text.find("[Filters]\r\nFilter IDs 00=1,3,2\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[IP Addrs]\r\nIP Addr 00=1001,1003\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Defaults]\r\nIndex=1\r\n"), std::string::npos) << text;
    Load();
    EXPECT_EQ(filter, t);

    // A file whose station without an address sorts ahead of one with an address: after a
    // load and a save, station 9 still has 1009.
    WriteFile(file, "[Filters]\r\nFilter IDs 00=9,5\r\n[IP Addrs]\r\nIP Addr 00=1009\r\n");
    // By position 9 gets 1009 and 5 gets none; sorting then puts 5 at index 0 and 9 at index 1.
    Load();
    ASSERT_EQ(filter.Entries[1].StationId, 9);
    EXPECT_EQ(filter.Entries[1].IpAddr, 1009);
    const StationFilterTable loaded = filter;
    ASSERT_TRUE(Diagnostics::WriteAlarmFilterFile(file, limits, filter));
    // Cleared so that the comparison below can't pass on what the previous load left behind.
    filter = StationFilterTable{};
    Load();
    EXPECT_EQ(filter, loaded);
    EXPECT_EQ(filter.Entries[0], (StationFilterEntry{5, -1}));
    EXPECT_EQ(filter.Entries[1], (StationFilterEntry{9, 1009}));

    // An address that is no IPv4 number ends the addresses; addresses without a station are
    // not taken.
    WriteFile(file, "[Filters]\nFilter IDs 00=1,2,3\n[IP Addrs]\nIP Addr 00=5,5000000000,6\n"
                    "IP Addr 01=7,8,9\n");
    // 5000000000 is above the 32-bit maximum of 4294967295. Station 2 ends up without an address
    // and does not take the 6 that follows.
    Load();
    EXPECT_EQ(filter.Count, 3);
    EXPECT_EQ(filter.Entries[0].IpAddr, 5);
    EXPECT_EQ(filter.Entries[1].IpAddr, -1);
    WriteFile(file, "[Filters]\nFilter IDs 00=1\n[IP Addrs]\nIP Addr 00=5,6,7\n");
    Load();
    EXPECT_EQ(filter.Entries[1], StationFilterEntry{});
}

TEST_F(AlarmFilterFile, MoreIdsThanTheTableHolds)
{
    std::string content = "[Filters]\n";
    // Writes 40 * 32 = 1280 IDs. Keys 00 to 31 already fill the 1024 places, so the last 256 IDs
    // are dropped. Keys below 10 need the leading zero to keep their two-digit form.
    for (int k = 0; k < 40; ++k)
        content += "Filter IDs " + std::string(k < 10 ? "0" : "") + std::to_string(k) + "=" +
                   Joined(k * 32 + 1, 32) + "\n";
    WriteFile(file, content + "[Defaults]\nIndex=1023\n");
    Load();
    EXPECT_EQ(filter.Count, 1024);
    EXPECT_EQ(filter.Entries[1023].StationId, 1024);
    // 1023 is the last valid index and must be kept, unlike the index past the table in
    // ReadingRules, which becomes 0.
    EXPECT_EQ(filter.DefaultIndex, 1023);
    EXPECT_EQ(filter.DefaultEntry.StationId, 1024);
}

TEST_F(AlarmFilterFile, LimitValues)
{
    WriteFile(file, "[Alarms]\nLow RSSI=-120\nHigh RSSI=abc\nLow Battery= 7.25 \nHigh Battery=1e60\n");
    // Set beforehand so that a rejected value shows: "abc" is no number, and 1e60 exceeds the
    // float maximum of about 3.4e38.
    limits.HighRssi = -55.0f;
    limits.HighBattery = 18.0f;
    Load();
    EXPECT_FLOAT_EQ(limits.LowRssi, -120.0f);
    EXPECT_FLOAT_EQ(limits.HighRssi, -55.0f);   // unreadable: left as it was
    EXPECT_FLOAT_EQ(limits.LowBattery, 7.25f);
    EXPECT_FLOAT_EQ(limits.HighBattery, 18.0f); // beyond single precision: left as it was
    EXPECT_FLOAT_EQ(limits.LowTemperature, -70.0f);

    // Written and read in the locale's form.
    General::ScopedLocaleSeparators comma(",", "-");
    // With the old file gone, the text found below can come from this write alone. The comma
    // separator stays in force until the test ends, so it covers both the write and the read.
    std::remove(file.c_str());
    limits = Diagnostics::DefaultAlarmLimits();
    ASSERT_TRUE(Diagnostics::WriteAlarmFilterFile(file, limits, filter));
    EXPECT_NE(ReadFile(file).find("Low Battery=6,5\r\n"), std::string::npos);
    AlarmLimitSet before = limits;
    // An unreadable limit keeps its earlier value, so loading over the limits just written would
    // prove nothing.
    limits = AlarmLimitSet{};
    Load();
    EXPECT_EQ(limits, before);
}

TEST_F(AlarmFilterFile, WriteThatCannotBeDoneFails)
{
    const AlarmLimitSet l = Diagnostics::DefaultAlarmLimits();
    // The writer does not create missing parent folders; it reports failure, as it does for an
    // empty path.
    EXPECT_FALSE(Diagnostics::WriteAlarmFilterFile(folder.Path("no/such/folder/x.dia"), l, filter));
    EXPECT_FALSE(Diagnostics::WriteAlarmFilterFile("", l, filter));
    // A folder where the file should be is left alone.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder.Path("taken.dia"))));
    EXPECT_FALSE(Diagnostics::WriteAlarmFilterFile(folder.Path("taken.dia"), l, filter));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder.Path("taken.dia"))).isDir());
    // A failed write must not leave a ".saving" file beside its target.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder.Path("taken.dia.saving"))));
}

TEST(StationFilterTable, SortKeepsDefaultWithItsStation)
{
    // Makes each of the five positions the default in turn. The address holds the original
    // position, which tells the two stations with ID 10 apart: for d = 4 the default must end at
    // index 1, not at the other 10 at index 0.
    for (int d = 0; d < 5; ++d) {
        StationFilterTable t;
        const std::int16_t ids[] = {40, 10, 30, 20, 10};
        for (int i = 0; i < 5; ++i)
            t.Entries[static_cast<std::size_t>(i)] = {ids[i], i};
        t.Count = 5;
        Diagnostics::SetDefaultEntry(t, d);
        const StationFilterEntry defaultEntry = t.DefaultEntry;
        Diagnostics::SortStationFilter(t);
        for (int i = 1; i < 5; ++i)
            EXPECT_LE(t.Entries[static_cast<std::size_t>(i - 1)].StationId,
                      t.Entries[static_cast<std::size_t>(i)].StationId);
        EXPECT_EQ(t.Entries[static_cast<std::size_t>(t.DefaultIndex)], defaultEntry) << d;
        EXPECT_EQ(t.DefaultEntry, defaultEntry);
        // Stations of equal ID keep their order, so sorting a sorted table changes nothing.
        EXPECT_EQ(t.Entries[0], (StationFilterEntry{10, 1}));
        EXPECT_EQ(t.Entries[1], (StationFilterEntry{10, 4}));
    }
}

TEST(AlarmLimits, Clamping)
{
    AlarmLimitSet l{-150.0f, -20.0f, -71.0f, 200.0f, -1.0f, 30.0f, -0.5f, 9.0f};
    // A value out of range lands a step inside the limit, not on it: -150 becomes -139 although
    // -140 is allowed, and 200 becomes 175 although 180 is allowed.
    Diagnostics::ClampAlarmLimits(l);
    EXPECT_EQ(l, (AlarmLimitSet{-139.0f, -31.0f, -65.0f, 175.0f, 1.0f, 23.0f, 0.1f, 7.9f}));

    // The ends of the ranges are themselves valid and stay unchanged.
    AlarmLimitSet ends{-140.0f, -30.0f, -70.0f, 180.0f, 0.0f, 24.0f, 0.0f, 8.0f};
    AlarmLimitSet same = ends;
    Diagnostics::ClampAlarmLimits(same);
    EXPECT_EQ(same, ends);

    // Each value is held to its own range and not compared with its partner, so a low limit of -40
    // above a high limit of -100 passes through.
    AlarmLimitSet crossed{-40.0f, -100.0f, 50.0f, 0.0f, 12.0f, 3.0f, 5.0f, 1.0f};
    same = crossed;
    Diagnostics::ClampAlarmLimits(same);
    EXPECT_EQ(same, crossed);
}

} // namespace
