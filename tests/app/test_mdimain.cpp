#include "app/appstate.h"
#include "app/mdimain.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "scripted_responder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath("modemprog.ini").toStdString();
        EngineerMode = false;
        ProductionMode = false;
    }
    QTemporaryDir dir;
    std::string ini;
    ScriptedResponder responder;
};

TEST_F(MainWindowTest, TestNumberCountsWrapsAndClears)
{
    MDIMain w(ini);
    w.IncrementTestNumber(true);
    EXPECT_EQ(w.PanelText(1), "1");
    for (int i = 0; i < 9998; ++i)
        w.IncrementTestNumber(true);
    EXPECT_EQ(w.PanelText(1), "9999");
    w.IncrementTestNumber(true);
    EXPECT_EQ(w.PanelText(1), "0");
    w.IncrementTestNumber(false);
    EXPECT_EQ(w.PanelText(1), "");
    w.IncrementTestNumber(true);
    EXPECT_EQ(w.PanelText(1), "1");
}

TEST_F(MainWindowTest, FirstRunUsesDefaultNamesAndWritesFilenamesAtExit)
{
    {
        MDIMain w(ini);
        w.MDIForm_Load("");
        EXPECT_EQ(General::GetFileNamePart(AppState::DataFileName), "default.dat");
        EXPECT_EQ(General::GetFileNamePart(AppState::TestFileName), "default.tst");
        EXPECT_EQ(General::GetFileNamePart(AppState::CodeFileName), "zoruvurm.bin");
        EXPECT_EQ(w.PanelText(2), "Com1 / Com2");
        EXPECT_TRUE(w.PanelText(3).endsWith("default.dat"));
        EXPECT_TRUE(w.MDIForm_QueryUnload());
        w.MDIForm_Unload();
    }
    EXPECT_TRUE(responder.Boxes().empty());
    const std::string text = ReadFile(ini);
    // Data and Test are remembered only when opened during the run; Code and Boot always.
    EXPECT_EQ(General::ReadIni(ini, "Filenames", "Data", "none"), "none");
    EXPECT_EQ(General::GetFileNamePart(General::ReadIni(ini, "Filenames", "Boot", "")), "zoruvurboot.bin");
    EXPECT_NE(text.find("[Main Window]\r\n"), std::string::npos);
}

TEST_F(MainWindowTest, RemembersGeometryInTwipsAndMaximizedState)
{
    {
        MDIMain w(ini);
        w.MDIForm_Load("");
        w.move(40, 50);
        w.resize(640, 480);
        w.MDIForm_Unload();
    }
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Width", ""), "9600");
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Height", ""), "7200");
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Maximized", ""), "False");

    General::WriteIni(ini, "Main Window", "Maximized", true);
    General::WriteIni(ini, "Main Window", "Width", "wide");
    MDIMain again(ini);
    again.MDIForm_Load("");
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
}

TEST_F(MainWindowTest, ProductionModeShowsTestFileAndReadsBoot)
{
    General::WriteIni(ini, "Filenames", "Boot", std::string("/opt/BOOT.bin "));
    General::WriteIni(ini, "Filenames", "Test", std::string("/data/Unit.TST"));
    EngineerMode = true;
    MDIMain w(ini);
    w.MDIForm_Load("/ProductionTest");
    EXPECT_TRUE(ProductionMode);
    EXPECT_FALSE(EngineerMode);
    EXPECT_EQ(AppState::BootFileName, "/opt/BOOT.bin");
    EXPECT_TRUE(w.PanelText(3).endsWith("   |   /data/unit.tst"));
    EXPECT_EQ(AppState::PartNumberText.back(), '1');
    ProductionMode = false;
}

TEST_F(MainWindowTest, QspSwitchConfirmsRateInEngineeringBuild)
{
    EngineerMode = true;
    MDIMain w(ini);
    w.MDIForm_Load("/QSP=19200");
    ASSERT_EQ(responder.Boxes().size(), 1u);
    EXPECT_EQ(responder.Boxes()[0].text, "QSP Baud Rate = 19200!");
    EngineerMode = false;
}

TEST_F(MainWindowTest, ClosePromptWhenDataChanged)
{
    MDIMain w(ini);
    w.dataChanged = true;
    responder.Answer(Platform::MsgResult::Cancel);
    EXPECT_FALSE(w.MDIForm_QueryUnload());
    responder.Answer(Platform::MsgResult::No);
    EXPECT_TRUE(w.MDIForm_QueryUnload());
    ASSERT_EQ(responder.Boxes().size(), 2u);
    EXPECT_EQ(responder.Boxes()[0].text, "Save Data before closing?");
    EXPECT_EQ(responder.Boxes()[0].title, "Save Data");
    EXPECT_EQ(responder.Boxes()[0].buttons, Platform::MsgButtons::YesNoCancel);
}

} // namespace
