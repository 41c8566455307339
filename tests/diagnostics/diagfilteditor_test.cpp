/*
 * Drives the filter editor without a window and checks how station IDs, their addresses and the
 * alarm limits move between three places: a .dia file, the process-wide records in Diagnostics,
 * and the editor's working copies. Reading a file fills the process-wide records, OpenEditor
 * copies them into the working ones, edits touch the copies, and CommitEdits carries them back
 * before a file is written. The combo box and workingFilter.Entries run in parallel, so a position
 * in one must mean the same station in the other. Several tests therefore check addresses and the
 * default entry after the list has shifted.
 */
#include "diagnostics/diagfilteditor.h"

#include "diagtest.h"
#include "foundation/general.h"
#include "scripted_responder.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <string>

namespace {

using Diagnostics::DiagFilterEditor;
using DiagTest::ReadFile;
using DiagTest::WriteFile;

constexpr const char* kSection = "Diagnostics Filter Window";

class DiagFilterEditorTest : public ::testing::Test {
protected:
    // Must stay declared before the two paths: members are initialised in declaration order, and
    // both paths are built from this folder.
    DiagTest::TempFolder folder;
    std::string settings = folder.Path("program.ini");
    std::string diaFile = folder.Path("sites.dia");
    // Collects the message boxes the editor raises, so a test can check their number and text.
    ScriptedResponder boxes;
    DiagFilterEditor editor;

    void SetUp() override
    {
        // These records are process-wide and outlive the fixture, so values left by another test
        // would otherwise show up in this one.
        Diagnostics::ResetStationFilter(Diagnostics::StationFilter);
        Diagnostics::AlarmLimits = AlarmLimitSet{};
    }
    void TearDown() override
    {
        Diagnostics::ResetStationFilter(Diagnostics::StationFilter);
        Diagnostics::AlarmLimits = AlarmLimitSet{};
    }

    // Opens the editor on the process-wide records, as its window does at load.
    void OpenEditor()
    {
        editor.wasLoaded = true;
        editor.workingFilter = Diagnostics::StationFilter;
        editor.FillIdList();
        editor.workingLimits = Diagnostics::AlarmLimits;
        // The limits are clamped in the working copy before they are shown, so the fields start
        // within range: a high temperature of 200 in the file appears as 175.
        Diagnostics::ClampAlarmLimits(editor.workingLimits);
        editor.ShowAlarmLimits(editor.workingLimits);
    }
    // Fills the working table from slot 0 in the order given, refused or duplicate IDs included.
    // The combo box is not touched, so a test calls FillIdList next. defaultIndex is a position in
    // the given list, not a station ID.
    void SetWorking(std::initializer_list<std::pair<std::int16_t, std::int64_t>> stations,
                    int defaultIndex = 0)
    {
        int k = 0;
        for (const auto& [id, address] : stations)
            editor.workingFilter.Entries[static_cast<std::size_t>(k++)] = {id, address};
        editor.workingFilter.Count = static_cast<std::int16_t>(k);
        Diagnostics::SetDefaultEntry(editor.workingFilter, defaultIndex);
    }
    // Looks the station up in the combo box and reads the table at the same position, so it also
    // fails when the two drift apart. A missing station gives -2, because -1 is a value an entry
    // can hold.
    std::int64_t WorkingAddressOf(std::int16_t id) const
    {
        const int k = editor.comboFilterIDs.Find(id);
        return k < 0 ? -2 : editor.workingFilter.Entries[static_cast<std::size_t>(k)].IpAddr;
    }
};

TEST_F(DiagFilterEditorTest, RestoreLoadsTheRememberedFile)
{
    // Top holds no number here, so formTop must keep the 44 set below, while Left is taken over as
    // 120.
    WriteFile(settings, std::string("[") + kSection + "]\nLeft=120\nTop=abc\nAlarm/Filter Filename=" +
                            diaFile + "\n");
    // The stations are out of order on purpose. Index=1 names station 3, which moves to position 0
    // when the table is sorted, and its address 167772161 has to move with it. High forward power
    // is not in the file and comes out as 6.
    WriteFile(diaFile, "[Alarms]\nLow RSSI=-120\n[Filters]\nFilter IDs 00=8,3\n"
                       "[IP Addrs]\nIP Addr 00=2130706433,167772161\n[Defaults]\nIndex=1\n");
    editor.formTop = 44;
    editor.RestoreFormParameters(settings, kSection);
    EXPECT_EQ(editor.formLeft, 120);
    EXPECT_EQ(editor.formTop, 44);
    EXPECT_EQ(editor.filterFileName, diaFile);
    EXPECT_FLOAT_EQ(Diagnostics::AlarmLimits.LowRssi, -120.0f);
    EXPECT_FLOAT_EQ(Diagnostics::AlarmLimits.HighFwdPower, 6.0f);
    EXPECT_EQ(Diagnostics::StationFilter.Count, 2);
    EXPECT_EQ(Diagnostics::StationFilter.Entries[0], (StationFilterEntry{3, 167772161}));
    EXPECT_EQ(Diagnostics::StationFilter.DefaultIndex, 0); // station 3 was the default
    EXPECT_EQ(Diagnostics::StationFilter.DefaultEntry.StationId, 3);
}

TEST_F(DiagFilterEditorTest, RestoreWithoutSettingsUsesTheProgramFolder)
{
    // Nothing was written to the settings path, so no remembered file name exists and the editor
    // falls back to filter.dia beside the executable.
    editor.RestoreFormParameters(settings, kSection);
    EXPECT_EQ(editor.filterFileName, General::ExecutableFolder() + "/filter.dia");
    EXPECT_EQ(Diagnostics::StationFilter.Count, 0);
}

TEST_F(DiagFilterEditorTest, SaveOnlyAfterTheEditorWasShown)
{
    editor.filterFileName = diaFile;
    // With wasLoaded still false, saving reports success but writes neither file, so an editor
    // that was never shown leaves existing settings alone.
    EXPECT_TRUE(editor.SaveFormParameters(settings, kSection));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(diaFile)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(settings)));

    editor.wasLoaded = true;
    editor.formLeft = 300;
    Diagnostics::AlarmLimits = Diagnostics::DefaultAlarmLimits();
    // The station goes into the process-wide table and not into workingFilter: saving writes the
    // committed data, not pending edits.
    Diagnostics::StationFilter.Entries[0] = {12, 5};
    Diagnostics::StationFilter.Count = 1;
    EXPECT_TRUE(editor.SaveFormParameters(settings, kSection));
    const std::string ini = ReadFile(settings);
    EXPECT_NE(ini.find("Left=300\r\nTop=0\r\nAlarm/Filter Filename=" + diaFile), std::string::npos);
    EXPECT_NE(ReadFile(diaFile).find("Filter IDs 00=12\r\n"), std::string::npos);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(DiagFilterEditorTest, FailedSaveIsReported)
{
    editor.wasLoaded = true;
    // The parent folders do not exist, so the file cannot be opened for writing. The save must
    // return false and name the file in exactly one box.
    editor.filterFileName = folder.Path("missing/folder/x.dia");
    EXPECT_FALSE(editor.SaveFormParameters(settings, kSection));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.LastBox().text.find("x.dia"), std::string::npos);
}

TEST_F(DiagFilterEditorTest, FillListDropsRefusedIdsKeepingEachAddress)
{
    // Of the six entries, 255 and 1024 are refused and the second 5 is a duplicate, whose address
    // 305 must not replace 105. The default at position 2 is station 7, which ends up at position
    // 1.
    SetWorking({{5, 105}, {255, 2255}, {7, 107}, {5, 305}, {1024, 9}, {9, -1}}, 2);
    editor.FillIdList();
    EXPECT_EQ(editor.comboFilterIDs.Items(), (std::vector<std::int16_t>{5, 7, 9}));
    EXPECT_EQ(WorkingAddressOf(5), 105);
    EXPECT_EQ(WorkingAddressOf(7), 107);
    EXPECT_EQ(WorkingAddressOf(9), -1);
    EXPECT_EQ(editor.workingFilter.Count, 3);
    EXPECT_EQ(editor.workingFilter.DefaultEntry.StationId, 7);
    // Slots freed by the dropped entries are reset, so no old station remains behind Count.
    EXPECT_EQ(editor.workingFilter.Entries[3], StationFilterEntry{});
    // The first position is shown.
    EXPECT_EQ(editor.comboFilterIDs.ListIndex(), 0);
    EXPECT_EQ(editor.textFilterID, 5.0);
    EXPECT_EQ(editor.textZovaAddr, 105.0);

    // The selection is kept where it can be; an entry without address shows the loopback.
    editor.comboFilterIDs.SetListIndex(2);
    editor.FillIdList();
    EXPECT_EQ(editor.comboFilterIDs.ListIndex(), 2);
    EXPECT_EQ(editor.textZovaAddr, Diagnostics::LoopbackAddressValue);
}

TEST_F(DiagFilterEditorTest, AddStation)
{
    SetWorking({{5, 105}, {7, 107}});
    editor.FillIdList();

    // Station 7 is already listed: its address changes from 107 to 999 and it becomes the selected
    // entry, but no second entry appears.
    editor.AddIdAndIpToList(7, 999);
    EXPECT_EQ(editor.comboFilterIDs.Count(), 2);
    EXPECT_EQ(editor.comboFilterIDs.ListIndex(), 1);
    EXPECT_EQ(WorkingAddressOf(7), 999);
    EXPECT_TRUE(editor.focusToFilterId);

    // This address is above the largest signed 32-bit value, 2147483647, so it must pass through
    // the double and the 64-bit field without wrapping.
    editor.AddIdAndIpToList(20, 3232235777.0); // 192.168.1.1
    EXPECT_EQ(editor.comboFilterIDs.Items(), (std::vector<std::int16_t>{5, 7, 20}));
    EXPECT_EQ(editor.comboFilterIDs.ListIndex(), 2);
    EXPECT_EQ(WorkingAddressOf(20), 3232235777LL);
    EXPECT_EQ(editor.textZovaAddr, 3232235777.0);
    EXPECT_TRUE(boxes.Boxes().empty());

    struct Refused {
        std::int32_t id;
        const char* message;
    };
    // 1024 is the first ID past the upper bound of 1023. 70000 does not fit the 16-bit station ID,
    // so the check and the message need the full number.
    for (const Refused r : {Refused{255, "An ID of 255 is an Invalid Short ID!"},
                            Refused{0, "An ID of 0 is an Invalid Short ID!"},
                            Refused{1024, "An ID of 1024 is too Large of a Short ID!"},
                            Refused{70000, "An ID of 70000 is too Large of a Short ID!"}}) {
        // The copy proves that a refusal leaves the whole table as it was, not just the visible
        // list.
        const StationFilterTable before = editor.workingFilter;
        editor.AddIdAndIpToList(r.id, 1);
        EXPECT_EQ(boxes.LastBox().text, r.message);
        EXPECT_EQ(editor.workingFilter, before);
        EXPECT_EQ(editor.comboFilterIDs.Count(), 3);
        EXPECT_EQ(editor.comboFilterIDs.ListIndex(), 2);
    }
    // A negative number is no station and changes nothing.
    editor.AddIdAndIpToList(-1, 1);
    EXPECT_EQ(editor.comboFilterIDs.Count(), 3);
}

TEST_F(DiagFilterEditorTest, DeleteKeepsAddressesAndDefaultWithTheirStations)
{
    SetWorking({{5, 105}, {7, 107}, {9, 109}, {11, 111}}, 2);
    editor.FillIdList();

    editor.comboFilterIDs.SetListIndex(1); // station 7, before the default
    // Removing position 1 moves station 9 from 2 to 1. DefaultIndex has to drop by one to stay on
    // it, and the selection stays at position 1, which now shows station 9.
    ASSERT_TRUE(editor.DeleteSelectedId());
    EXPECT_EQ(editor.comboFilterIDs.Items(), (std::vector<std::int16_t>{5, 9, 11}));
    EXPECT_EQ(WorkingAddressOf(9), 109);
    EXPECT_EQ(WorkingAddressOf(11), 111);
    EXPECT_EQ(editor.workingFilter.DefaultIndex, 1); // still station 9
    EXPECT_EQ(editor.comboFilterIDs.ListIndex(), 1);
    EXPECT_EQ(editor.textFilterID, 9.0);
    EXPECT_EQ(editor.textZovaAddr, 109.0);

    ASSERT_TRUE(editor.DeleteSelectedId()); // the default itself: the entry before takes over
    EXPECT_EQ(editor.workingFilter.DefaultIndex, 0);
    editor.comboFilterIDs.SetListIndex(1);   // the last one
    ASSERT_TRUE(editor.DeleteSelectedId());
    // With the last position gone the selection steps back to 0. Once the list is empty it is -1,
    // and a further delete returns false.
    EXPECT_EQ(editor.comboFilterIDs.ListIndex(), 0);
    ASSERT_TRUE(editor.DeleteSelectedId());
    EXPECT_EQ(editor.comboFilterIDs.ListIndex(), -1);
    EXPECT_FALSE(editor.DeleteSelectedId());
}

TEST_F(DiagFilterEditorTest, CommitAndSaveKeepEveryStationsAddress)
{
    // Index=0 is station 30, which sorts to the end, and 255 with its address 555 has to vanish as
    // a pair. If only the ID were dropped, station 20 would take over 555.
    WriteFile(diaFile, "[Alarms]\nHigh Temperature=200\n[Filters]\nFilter IDs 00=30,10,255,20\n"
                       "[IP Addrs]\nIP Addr 00=330,310,555,320\n[Defaults]\nIndex=0\n");
    editor.filterFileName = diaFile;
    editor.ReadAlarmFilterFile(diaFile);
    OpenEditor();
    EXPECT_EQ(editor.comboFilterIDs.Items(), (std::vector<std::int16_t>{10, 20, 30}));
    EXPECT_FLOAT_EQ(static_cast<float>(editor.limitFields[3]), 175.0f);

    editor.AddIdAndIpToList(15, 315);
    editor.comboFilterIDs.SetListIndex(0);
    ASSERT_TRUE(editor.DeleteSelectedId()); // station 10
    editor.limitFields[0] = -150.0;         // Low RSSI, clamped on commit
    editor.CommitEdits();
    EXPECT_EQ(Diagnostics::StationFilter.Count, 3);
    EXPECT_FLOAT_EQ(Diagnostics::AlarmLimits.LowRssi, -139.0f);
    EXPECT_FLOAT_EQ(Diagnostics::AlarmLimits.HighTemperature, 175.0f);
    EXPECT_EQ(Diagnostics::StationFilter.DefaultEntry, (StationFilterEntry{30, 330}));
    ASSERT_TRUE(editor.WriteAlarmFilterFile(diaFile));

    // Read back: ascending again, each station with its own address, the default with it.
    Diagnostics::ResetStationFilter(Diagnostics::StationFilter);
    editor.ReadAlarmFilterFile(diaFile);
    const StationFilterTable& f = Diagnostics::StationFilter;
    ASSERT_EQ(f.Count, 3);
    EXPECT_EQ(f.Entries[0], (StationFilterEntry{15, 315}));
    EXPECT_EQ(f.Entries[1], (StationFilterEntry{20, 320}));
    EXPECT_EQ(f.Entries[2], (StationFilterEntry{30, 330}));
    EXPECT_EQ(f.DefaultEntry, (StationFilterEntry{30, 330}));
    EXPECT_EQ(f.DefaultIndex, 2);
}

TEST_F(DiagFilterEditorTest, EraseList)
{
    SetWorking({{5, 105}}, 0);
    editor.FillIdList();
    editor.EraseIdAndIpList();
    // Erasing empties the combo box and zeroes the table through its last slot, 1023, yet Count is
    // 1 afterwards. An empty list therefore cannot be recognised by Count.
    EXPECT_EQ(editor.comboFilterIDs.Count(), 0);
    EXPECT_EQ(editor.workingFilter.Entries[1023], (StationFilterEntry{0, 0}));
    EXPECT_EQ(editor.workingFilter.Count, 1);
}

} // namespace
