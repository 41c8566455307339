// The alarm and filter editor window: edits on its working copy, Save (falling back to Save
// As), Open, the question at closing, and the settings that name the file.
#include "test_window_fixture.h"

#include "diagnostics/alarmfilterfile.h"
#include "diagnostics/ui/diagwindows.h"
#include "diagnostics/ui/formdiagfilt.h"
#include "foundation/ui/textnum.h"

#include <QPushButton>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

namespace {

constexpr std::int64_t Ip(int a, int b, int c, int d)
{
    // The first octet is widened before the shift because 192 << 24 is 3221225472, more than a
    // signed 32-bit int can hold. The other shifts stay within range.
    return (static_cast<std::int64_t>(a) << 24) | (b << 16) | (c << 8) | d;
}

class FilterWindow : public DiagWindowTest {
protected:
    // The settings name the alarm and filter file; start-up loads it (it may not exist).
    formDiagFilt& Restored(const std::string& diaFile)
    {
        // The name has to be in the settings before RestoreFormParameters reads them, since that
        // call also loads the file.
        General::WriteIni(ini, formDiagFilt::SectionName, "Alarm/Filter Filename", std::string_view(diaFile));
        formDiagFilt& window = GlobalWindow<formDiagFilt>();
        window.RestoreFormParameters(ini, formDiagFilt::SectionName);
        return window;
    }

    static void Add(formDiagFilt& window, const char* id, const char* address)
    {
        // Goes through the text boxes and the button handler, so the window's own checks on ID and
        // duplicates apply.
        window.textFilterID->SetText(id);
        window.textZovaAddr->SetText(address);
        window.buttonAdd_Click();
    }

    static std::vector<std::string> ListedIds(const formDiagFilt& window)
    {
        // Keeps the order of the combo box, which shows added stations in the order of entry and
        // stations read from a file in ascending order.
        std::vector<std::string> ids;
        for (int i = 0; i < window.comboFilterIDs->count(); ++i)
            ids.push_back(window.comboFilterIDs->itemText(i).toStdString());
        return ids;
    }
};

TEST_F(FilterWindow, EditsAreSavedToANewFileAndOpenedAgain)
{
    formDiagFilt& window = Restored(Path("filter.dia"));
    DiagWindows::ShowDiagFilter();
    ASSERT_TRUE(window.loaded);
    EXPECT_TRUE(ListedIds(window).empty());
    EXPECT_EQ(window.textHiTemp->Text(), "170");
    EXPECT_EQ(window.textFilterID->nummax(), 1023);

    Add(window, "5", "10.0.0.5");
    Add(window, "3", "10.0.0.3");
    // 255 lies within the field's limit of 1023 but is refused by the Add handler, so the list
    // below holds just two stations.
    Add(window, "255", "10.0.0.9");
    EXPECT_EQ(boxes.LastBox().text, "An ID of 255 is an Invalid Short ID!");
    Add(window, "5", "10.0.0.50"); // listed already: selected, its address replaced
    EXPECT_EQ(ListedIds(window), (std::vector<std::string>{"5", "3"}));
    EXPECT_EQ(window.comboFilterIDs->currentIndex(), 0);

    // Selecting a station fills the ID and address fields and the default mark from the working
    // copy.
    window.comboFilterIDs->setCurrentIndex(1);
    EXPECT_EQ(window.textFilterID->Text(), "3");
    EXPECT_EQ(window.textZovaAddr->Text(), "10.0.0.3");
    EXPECT_FALSE(window.optionDefault->isChecked());
    // Makes station 3 the default. It is second in the list, so the saved table must show index 1.
    window.optionDefault->setChecked(true);
    window.textHiTemp->SetText("100");
    EXPECT_TRUE(window.dataChanged);
    // Nothing reaches the process-wide records before a save.
    EXPECT_EQ(Diagnostics::StationFilter.Count, 0);

    // The file does not exist yet: Save asks for a name as Save As does.
    const std::string saved = Path("Stations.dia");
    // The answer is queued before the click because the file dialog is asked for inside the
    // handler.
    boxes.AnswerFile(saved);
    window.buttonSave_Click();
    ASSERT_EQ(boxes.Files().size(), 1u);
    EXPECT_EQ(boxes.Files()[0].request.title, "Save Alarm/Filter File");
    EXPECT_EQ(boxes.Files()[0].request.defaultExtension, "dia");
    EXPECT_FALSE(window.dataChanged);
    // The label shows the path in lower case, so the expected text is lowered too.
    EXPECT_EQ(window.labelFilename->text(), QString::fromStdString(saved).toLower());
    const StationFilterTable& filter = Diagnostics::StationFilter;
    ASSERT_EQ(filter.Count, 2);
    // Entries keep the order of entry in memory, 5 before 3, and station 5 has the replaced
    // address.
    EXPECT_EQ(filter.Entries[0], (StationFilterEntry{5, Ip(10, 0, 0, 50)}));
    EXPECT_EQ(filter.Entries[1], (StationFilterEntry{3, Ip(10, 0, 0, 3)}));
    EXPECT_EQ(filter.DefaultIndex, 1);
    EXPECT_EQ(Diagnostics::AlarmLimits.HighTemperature, 100.0f);

    // Forget it all, then open the file: IDs ascending, each with its address, the default
    // following its station, the limits shown.
    Diagnostics::ResetStationFilter(Diagnostics::StationFilter);
    Diagnostics::AlarmLimits = Diagnostics::DefaultAlarmLimits();
    boxes.AnswerFile(saved);
    window.buttonOpen_Click();
    EXPECT_EQ(boxes.Files().back().request.title, "Open Alarm/Filter File");
    EXPECT_EQ(ListedIds(window), (std::vector<std::string>{"3", "5"}));
    // Sorting moved station 3 from index 1 to index 0, and the default index moved with it.
    EXPECT_EQ(Diagnostics::StationFilter.DefaultIndex, 0);
    EXPECT_EQ(window.textHiTemp->Text(), "100");
    window.comboFilterIDs->setCurrentIndex(1);
    EXPECT_EQ(window.textZovaAddr->Text(), "10.0.0.50");
    EXPECT_FALSE(window.optionDefault->isChecked());
    window.comboFilterIDs->setCurrentIndex(0);
    EXPECT_TRUE(window.optionDefault->isChecked());

    // Saved without changes: closing asks nothing.
    window.buttonOK_Click();
    EXPECT_FALSE(window.loaded);
    EXPECT_EQ(boxes.CountBoxesContaining("Save Data before closing?"), 0u);
}

TEST_F(FilterWindow, ClosingWithUnsavedChangesAsksAndNoKeepsTheRecords)
{
    formDiagFilt& window = Restored(Path("filter.dia"));
    window.Show();
    Add(window, "7", "10.0.0.7");

    // Cancel at the question keeps the window open with its edits, so the next click asks again.
    boxes.Answer(Platform::MsgResult::Cancel);
    window.buttonOK_Click();
    EXPECT_TRUE(window.loaded);
    EXPECT_EQ(boxes.LastBox().text, "Save Data before closing?");
    EXPECT_EQ(boxes.LastBox().title, formDiagFilt::Caption);

    boxes.Answer(Platform::MsgResult::No);
    window.buttonOK_Click();
    EXPECT_FALSE(window.loaded);
    EXPECT_EQ(Diagnostics::StationFilter.Count, 0);

    // Yes commits and writes the remembered file; Cancel never asks.
    window.Show();
    // The working copy is filled again from the process-wide records on showing, so station 7,
    // dropped by No, is gone.
    EXPECT_TRUE(ListedIds(window).empty());
    Add(window, "7", "10.0.0.7");
    boxes.Answer(Platform::MsgResult::Yes);
    window.buttonOK_Click();
    EXPECT_FALSE(window.loaded);
    EXPECT_EQ(Diagnostics::StationFilter.Count, 1);
    // The file did not exist before this, and no file name is queued: Yes at closing writes to the
    // remembered name, where the Save button above asked for one.
    EXPECT_TRUE(QFile::exists(dir.filePath("filter.dia")));

    window.Show();
    window.buttonDelete_Click(); // removes station 7 from the working copy only
    EXPECT_TRUE(ListedIds(window).empty());
    // Earlier closings already raised this question, so the check is that the count does not grow,
    // not that it is zero.
    const std::size_t asked = boxes.CountBoxesContaining("Save Data before closing?");
    window.buttonCancel_Click();
    EXPECT_EQ(boxes.CountBoxesContaining("Save Data before closing?"), asked);
    EXPECT_EQ(Diagnostics::StationFilter.Count, 1);
}

TEST_F(FilterWindow, StartUpLoadsTheFileAndShutDownWritesOnlyAfterTheWindowWasShown)
{
    const std::string dia = Path("site.dia");
    StationFilterTable table;
    // The table is reset before it is filled, so the entries beyond the one station hold defined
    // values when the file is written.
    Diagnostics::ResetStationFilter(table);
    table.Entries[0] = {9, Ip(192, 168, 1, 9)};
    table.Count = 1;
    AlarmLimitSet limits = Diagnostics::DefaultAlarmLimits();
    limits.LowRssi = -120.0f;
    ASSERT_TRUE(Diagnostics::WriteAlarmFilterFile(dia, limits, table));

    formDiagFilt& window = Restored(dia);
    EXPECT_EQ(Diagnostics::StationFilter.Count, 1);
    EXPECT_EQ(Diagnostics::StationFilter.Entries[0].StationId, 9);
    EXPECT_EQ(Diagnostics::AlarmLimits.LowRssi, -120.0f);

    // Never shown: the file stays as it is at shut-down.
    Diagnostics::AlarmLimits.LowRssi = -100.0f;
    window.SaveFormParameters(ini, formDiagFilt::SectionName);
    AlarmLimitSet read;
    StationFilterTable readTable;
    Diagnostics::ReadAlarmFilterFile(dia, read, readTable);
    EXPECT_EQ(read.LowRssi, -120.0f);

    window.Show();
    EXPECT_EQ(ListedIds(window), std::vector<std::string>{"9"});
    // The first station is selected on showing, which is why its address appears without a choice
    // in the list.
    EXPECT_EQ(window.textZovaAddr->Text(), "192.168.1.9");
    // Cancel drops the working copy, but the window has now been shown, and that is enough for the
    // shut-down save to write the current records with the limit of -100.
    window.buttonCancel_Click();
    window.SaveFormParameters(ini, formDiagFilt::SectionName);
    Diagnostics::ReadAlarmFilterFile(dia, read, readTable);
    EXPECT_EQ(read.LowRssi, -100.0f);
}

} // namespace
