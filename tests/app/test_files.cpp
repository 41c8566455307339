// The main window's data, test and firmware file commands through the scripted file dialog,
// with real files in a temporary folder.
#include "app/appstate.h"
#include "app/mdimain.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/mainwindowseam.h"
#include "link/classcomm.h"
#include "foundation/ui/textnum.h"
#include "paramui/ui/formradioparms.h"
#include "params/factorydefaults.h"
#include "params/modemparmimage.h"
#include "params/parmfile.h"
#include "params/testfile.h"
#include "platform/widgetbusypointer.h"
#include "radio/radspecs.h"
#include "scripted_responder.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

namespace {

class FileCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ini = Path("modemprog.ini");
        EngineerMode = false;
        ProductionMode = false;
        window = std::make_unique<MDIMain>(ini);
        window->MDIForm_Load("");
    }
    void TearDown() override
    {
        window.reset();
        ComGen::ReleaseCommObjects();
        ProductionMode = false;
    }
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
    // A parameter data file holding the given comment.
    std::string DataFile(const char* name, const std::string& comment) const
    {
        ModemParmImage image;
        image.Identity.comment = comment;
        const std::string path = Path(name);
        EXPECT_TRUE(DidararIVSpecial::SaveParmFile(path, image));
        return path;
    }
    static bool Exists(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); }

    QTemporaryDir dir;
    std::string ini;
    ScriptedResponder responder; // before the window: outlives every box it shows
    std::unique_ptr<MDIMain> window;
};

TEST_F(FileCommandTest, OpenDataFileReadsItNamesItAndIsRememberedAtExit)
{
    // A folder and a name in mixed case: the status bar shows the path that opens the file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("fwO"));
    const std::string file = DataFile("fwO/Site.DAT", "North tower");
    window->dataChanged = true;
    responder.AnswerFile(file);
    window->MenuItem("menuFileOpen")->trigger();

    ASSERT_EQ(responder.Files().size(), 1u);
    const Platform::FileDialogRequest& request = responder.Files()[0].request;
    EXPECT_EQ(request.mode, Platform::FileDialogMode::Open);
    EXPECT_EQ(request.title, "Open User Data File");
    EXPECT_EQ(request.filter, "All Files (*.*)|*.*|Data Files (*.dat)|*.dat");
    EXPECT_EQ(request.filterIndex, 2);
    EXPECT_EQ(request.defaultExtension, "dat");
    EXPECT_TRUE(request.fileMustExist);
    EXPECT_EQ(request.fileName, "default.dat");
    EXPECT_EQ(request.initialFolder, General::GetPathPart(AppState::InProgramFolder("default.dat")));

    EXPECT_EQ(UserParms.Identity.comment, "North tower");
    EXPECT_EQ(AppState::DataFileName, file);
    EXPECT_EQ(window->PanelText(3), QString::fromStdString(file));
    EXPECT_TRUE(Exists(window->PanelText(3).toStdString()));
    EXPECT_TRUE(window->dataFileOpened);
    EXPECT_TRUE(window->dataChanged); // opening keeps the changed mark

    responder.Answer(Platform::MsgResult::No);
    ASSERT_TRUE(window->MDIForm_QueryUnload());
    window->MDIForm_Unload();
    EXPECT_EQ(General::ReadIni(ini, "Filenames", "Data", ""), file);
}

TEST_F(FileCommandTest, CancelledOrMissingOpenChangesNothing)
{
    const std::string before = AppState::DataFileName;
    const QString panel = window->PanelText(3);
    UserParms.Identity.comment = "kept";
    responder.AnswerFile(std::nullopt);       // cancelled
    responder.AnswerFile(std::string());      // empty name
    responder.AnswerFile(Path("gone.dat"));   // no such file
    for (int i = 0; i < 3; ++i)
        window->menuFileOpen_Click();
    EXPECT_EQ(responder.Files().size(), 3u);
    EXPECT_EQ(AppState::DataFileName, before);
    EXPECT_EQ(window->PanelText(3), panel);
    EXPECT_EQ(UserParms.Identity.comment, "kept");
    EXPECT_FALSE(window->dataFileOpened);
}

TEST_F(FileCommandTest, SaveWritesTheNamedFileOrAsksWhenItIsGone)
{
    const std::string file = DataFile("unit.dat", "old");
    AppState::DataFileName = file;
    UserParms.Identity.comment = "new text";
    UserParms.Unread.Comment = false; // the operator's edit
    window->dataChanged = true;
    window->menuFileSave_Click();
    EXPECT_TRUE(responder.Files().empty());
    EXPECT_FALSE(window->dataChanged);
    ModemParmImage read;
    ASSERT_TRUE(DidararIVSpecial::LoadParmFile(read, file));
    EXPECT_EQ(read.Identity.comment, "new text");

    // The named file no longer exists: Save As asks for a name.
    AppState::DataFileName = Path("removed.dat");
    window->dataChanged = true;
    const std::string chosen = Path("chosen.dat");
    responder.AnswerFile(chosen);
    window->menuFileSave_Click();
    ASSERT_EQ(responder.Files().size(), 1u);
    const Platform::FileDialogRequest& request = responder.Files()[0].request;
    EXPECT_EQ(request.mode, Platform::FileDialogMode::Save);
    EXPECT_EQ(request.title, "Save User Data File As");
    EXPECT_TRUE(request.overwritePrompt);
    EXPECT_EQ(request.fileName, "removed.dat");
    EXPECT_EQ(request.initialFolder, dir.path().toStdString());
    EXPECT_TRUE(Exists(chosen));
    EXPECT_FALSE(Exists(Path("removed.dat")));
    EXPECT_EQ(AppState::DataFileName, chosen);
    EXPECT_FALSE(window->dataChanged);
    EXPECT_FALSE(window->dataFileOpened); // a saved name is not remembered at exit
}

// The editor keeps back edits whose channel frequency it refuses: the file gets the set as it
// was, and the data stay marked as changed until the edits are saved.
TEST_F(FileCommandTest, SaveWhileTheEditorRefusesAFrequencyKeepsTheChangedMark)
{
    const std::string file = DataFile("unit.dat", "old");
    AppState::DataFileName = file;
    UserParms = ModemParmImage{};
    UserParms.Tune.RadioType = WorkingRadSpecs.RadioType;
    UserParms.Tune.RadioRange = WorkingRadSpecs.RadioRange;
    DidararIVSpecial::DefaultParmImage(UserParms, true);
    UserParms.Identity.comment = "read set";
    window->MenuItem("menuEditSetup")->trigger();
    formRadioParms& editor = GlobalWindow<formRadioParms>();
    ASSERT_TRUE(editor.loaded);
    ASSERT_TRUE(window->dataChanged);
    editor.textComment->setText("edited");
    const double goodRx = editor.textRxFreq[0]->Value();
    editor.textRxFreq[0]->SetValue(100000000); // far outside the deck's band
    for (int i = 0; i < 8; ++i)
        responder.Answer(Platform::MsgResult::No);

    for (void (MDIMain::*save)() : {&MDIMain::menuFileSave_Click, &MDIMain::menuFileSaveAs_Click}) {
        responder.AnswerFile(file);
        window->dataChanged = true;
        (window.get()->*save)();
        EXPECT_TRUE(window->dataChanged);
        ModemParmImage read;
        ASSERT_TRUE(DidararIVSpecial::LoadParmFile(read, file));
        EXPECT_EQ(read.Identity.comment, "read set");
    }
    EXPECT_FALSE(responder.Boxes().empty());

    // Corrected, the edits go into the file and the mark clears.
    editor.textRxFreq[0]->SetValue(goodRx);
    const std::size_t boxesBefore = responder.Boxes().size();
    window->menuFileSave_Click();
    EXPECT_EQ(responder.Boxes().size(), boxesBefore);
    EXPECT_FALSE(window->dataChanged);
    ModemParmImage read;
    ASSERT_TRUE(DidararIVSpecial::LoadParmFile(read, file));
    EXPECT_EQ(read.Identity.comment, "edited");
}

TEST_F(FileCommandTest, SaveAsThatCannotWriteKeepsTheChangedMark)
{
    window->dataChanged = true;
    responder.AnswerFile(Path("no-such-folder/unit.dat"));
    window->menuFileSaveAs_Click();
    EXPECT_TRUE(window->dataChanged);
    EXPECT_GE(responder.Boxes().size(), 1u); // the writer reports the failure
}

// Save As through its menu item: Qt's busy cursor is up while the file is written and the
// normal pointer is back afterwards, also when the file cannot be written (before the message).
TEST_F(FileCommandTest, SaveAsShowsTheBusyPointerWhileWriting)
{
    struct Recorder final : Platform::BusyPointerService {
        Platform::WidgetBusyPointer widget;
        std::function<std::string()> look;
        std::vector<std::string> log;
        void ShowBusyPointer(bool busy) override
        {
            widget.ShowBusyPointer(busy);
            const QCursor* cursor = QApplication::overrideCursor();
            log.push_back(std::string(busy ? "busy" : "normal") +
                          (cursor && cursor->shape() == Qt::BusyCursor ? " cursor " : " arrow ") +
                          look());
        }
        void ShowBusyPointerOver(QObject& window, bool busy) override
        {
            widget.ShowBusyPointerOver(window, busy);
        }
    } recorder;
    struct Case {
        const char* file;
        std::vector<std::string> log;
        std::size_t boxes;
    };
    for (const Case& c : {Case{"unit.dat", {"busy cursor absent 0", "normal arrow present 0"}, 0},
                          Case{"no-such-folder/unit.dat",
                               {"busy cursor absent 0", "normal arrow absent 0"}, 1}}) {
        SCOPED_TRACE(c.file);
        const std::string path = Path(c.file);
        recorder.log.clear();
        const std::size_t boxesBefore = responder.Boxes().size();
        recorder.look = [&] {
            return std::string(Exists(path) ? "present " : "absent ") +
                   std::to_string(responder.Boxes().size() - boxesBefore);
        };
        Platform::BusyPointerService* previous = Platform::SetBusyPointerService(&recorder);
        responder.AnswerFile(path);
        window->MenuItem("menuFileSaveAs")->trigger();
        Platform::SetBusyPointerService(previous);
        EXPECT_EQ(recorder.log, c.log);
        EXPECT_EQ(responder.Boxes().size() - boxesBefore, c.boxes);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(FileCommandTest, ClosePromptYesRunsSaveAs)
{
    window->dataChanged = true;
    UserParms.Identity.comment = "unsaved";
    UserParms.Unread.Comment = false; // the operator's edit
    const std::string chosen = Path("at-exit.dat");
    responder.Answer(Platform::MsgResult::Yes);
    responder.AnswerFile(chosen);
    EXPECT_TRUE(window->MDIForm_QueryUnload());
    ASSERT_EQ(responder.Boxes().size(), 1u);
    EXPECT_EQ(responder.Boxes()[0].text, "Save Data before closing?");
    EXPECT_EQ(responder.Boxes()[0].icon, Platform::MsgIcon::Question);
    ModemParmImage read;
    ASSERT_TRUE(DidararIVSpecial::LoadParmFile(read, chosen));
    EXPECT_EQ(read.Identity.comment, "unsaved");

    // Yes, then the file dialog cancelled: nothing was saved, so the program keeps running.
    window->dataChanged = true;
    responder.Answer(Platform::MsgResult::Yes);
    responder.AnswerFile(std::nullopt);
    EXPECT_FALSE(window->MDIForm_QueryUnload());
    EXPECT_TRUE(window->dataChanged);
}

TEST_F(FileCommandTest, OtherWindowsReachSaveAsThroughTheMainWindowSeam)
{
    const std::string chosen = Path("from-service.dat");
    responder.AnswerFile(chosen);
    MainWindowSeam::Current().SaveFileAs();
    EXPECT_TRUE(Exists(chosen));
    EXPECT_EQ(AppState::DataFileName, chosen);
}

TEST_F(FileCommandTest, ImportNamesTheSetAfterTheSetupFileWithoutAFolder)
{
    const std::string setup = Path("site.cvr");
    std::ofstream(setup) << "[General]\r\n";
    AppState::DataFileName = Path("current.file.dat");
    window->dataChanged = false;
    responder.AnswerFile(setup);
    window->menuFileOpenZoruvur_Click();
    ASSERT_EQ(responder.Files().size(), 1u);
    const Platform::FileDialogRequest& request = responder.Files()[0].request;
    EXPECT_EQ(request.title, "Open User Zoruvur Data File");
    EXPECT_EQ(request.filter, "All Files (*.*)|*.*|Data Files (*.cvr)|*.cvr");
    EXPECT_EQ(request.defaultExtension, "cvr");
    EXPECT_EQ(request.fileName, "current.cvr");

    EXPECT_EQ(AppState::DataFileName, "site.dat");
    EXPECT_EQ(window->PanelText(3), "site.dat");
    EXPECT_FALSE(Exists(Path("site.dat")));
    EXPECT_FALSE(window->dataChanged);
    EXPECT_FALSE(window->dataFileOpened);

    // A name without a folder is never looked up in the working folder: Save asks.
    responder.AnswerFile(std::nullopt);
    window->menuFileSave_Click();
    ASSERT_EQ(responder.Files().size(), 2u);
    EXPECT_EQ(responder.Files()[1].request.title, "Save User Data File As");
    EXPECT_EQ(responder.Files()[1].request.fileName, "site.dat");
}

TEST_F(FileCommandTest, TestFileCommandsMarkTheTestFileForTheNextRun)
{
    ProductionMode = true;
    const std::string file = Path("Radio.TST");
    TestRadSpecs.RadioRange = 4;
    ASSERT_TRUE(DidararIVSpecial::SaveTransceiverFile(file, TestRadSpecs));
    TestRadSpecs.RadioRange = 1;

    responder.AnswerFile(file);
    window->menuTestOpen_Click();
    EXPECT_EQ(responder.Files()[0].request.title, "Open Test File");
    EXPECT_EQ(responder.Files()[0].request.filter, "All Files (*.*)|*.*|Test Files (*.tst)|*.tst");
    EXPECT_EQ(TestRadSpecs.RadioRange, 4);
    EXPECT_EQ(AppState::TestFileName, file);
    EXPECT_TRUE(window->PanelText(3).endsWith("   |   " + QString::fromStdString(file)));
    EXPECT_TRUE(window->testFileOpened);

    // Save writes in place; Save As asks and writes the new name.
    TestRadSpecs.RadioRange = 6;
    window->testFileOpened = false;
    window->menuTestSave_Click();
    EXPECT_EQ(responder.Files().size(), 1u);
    EXPECT_TRUE(window->testFileOpened);
    RadSpecs read;
    ASSERT_TRUE(DidararIVSpecial::LoadTransceiverFile(read, file));
    EXPECT_EQ(read.RadioRange, 6);

    const std::string copy = Path("copy.tst");
    responder.AnswerFile(copy);
    window->menuTestSaveAs_Click();
    EXPECT_EQ(responder.Files()[1].request.title, "Save Test File As");
    EXPECT_EQ(AppState::TestFileName, copy);
    EXPECT_TRUE(Exists(copy));

    window->MDIForm_Unload();
    EXPECT_EQ(General::ReadIni(ini, "Filenames", "Test", ""), copy);
}

TEST_F(FileCommandTest, SelectCommandsOnlyTakeTheNames)
{
    struct Case {
        void (MDIMain::*command)();
        const char* title;
        std::string* name;
    };
    const Case cases[] = {
        {&MDIMain::menuProgramSelectFirmware_Click, "Select Firmware File", &AppState::CodeFileName},
        {&MDIMain::menuProgramSelectBoot_Click, "Select Modem Boot File", &AppState::BootFileName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        responder.Clear();
        const std::string before = *c.name;
        responder.AnswerFile(std::nullopt);
        (window.get()->*c.command)();
        EXPECT_EQ(*c.name, before);
        responder.AnswerFile(Path("fw.bin"));
        (window.get()->*c.command)();
        ASSERT_EQ(responder.Files().size(), 2u);
        EXPECT_EQ(responder.Files()[1].request.title, c.title);
        EXPECT_EQ(responder.Files()[1].request.filter,
                  "All Files (*.*)|*.*|Program Files (*.bin)|*.bin");
        EXPECT_EQ(responder.Files()[1].request.defaultExtension, "bin");
        EXPECT_EQ(*c.name, Path("fw.bin")); // not examined: it need not exist
    }
}

} // namespace

TEST_F(FileCommandTest, ImportedSetupTablesWithAShortRowAreSavedWithTheSet)
{
    const std::string setup = Path("tables.cvr");
    {
        std::ofstream out(setup, std::ios::binary);
        for (const char* section : {"RSSI TABLE", "RSSI COMPENSATION TABLE", "POWER TABLE"}) {
            out << "[" << section << "]\r\nTable ID=8000\r\n";
            for (int row = 0; row < 16; ++row)
                out << "DATA " << (row < 10 ? "00" : "0") << row << "="
                    << (row == 3 ? "12,13" : "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16") << "\r\n";
        }
    }
    responder.AnswerFile(setup);
    window->menuFileOpenZoruvur_Click();
    responder.AnswerFile(Path("tables.dat"));
    window->menuFileSave_Click();

    ModemParmImage saved;
    ASSERT_TRUE(DidararIVSpecial::LoadParmFile(saved, Path("tables.dat")));
    EXPECT_TRUE(saved.Table.TablesValid);
    // The short row: its own two values, then the rest of the row before it.
    EXPECT_EQ(saved.Table.PwrTable[3 * 16 + 1], 13);
    EXPECT_EQ(saved.Table.PwrTable[3 * 16 + 2], 3);
    EXPECT_TRUE(responder.Boxes().empty());
}
