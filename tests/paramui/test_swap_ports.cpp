// Utilities > Swap Comm Ports and the Port Settings window's swap against a parameter job,
// through the real main window's menus: a modem on the Primary link's pseudo-terminal and
// another on the Secondary link's. A job keeps the modem it began with: a swap asked for while
// it runs is refused with a message, and a swap asked for when nothing runs moves the next
// job to the other modem.
#include "modem_window_fixture.h"

#include "app/mdimain.h"
#include "link/swapports.h"
#include "paramui/parmjobs.h"
#include "paramui/ui/formparmsrdwr.h"
#include "terminal/ui/formportsettings.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

namespace {

class SwapPortsMenuTest : public ModemWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrepareSettings("modemprog.ini"));
        ASSERT_TRUE(secondPty.Ok());
        ASSERT_TRUE(secondPty.PublishAsPort(ini, 2));
        ResetModes();
        for (const char* section : {"Primary Port Settings", "Secondary Port Settings"})
            General::WriteIni(ini, section, "DTR Enabled", true);
        window = std::make_unique<MDIMain>(ini);
        window->showSplash = [] {};
        window->MDIForm_Load("");
        LoadTestRadio();
        window->resize(1200, 900);
        window->show();
        window->MDIForm_Activate(); // the first activation opens the Primary link

        // Two units that differ in serial number, comment and device settings.
        unitA = SimModemImage::LabUnit();
        LoadSim(unitA);
        unitB = SimModemImage::LabUnit();
        unitB.Dev0.OriginAddress = 9;
        unitB.Dev0.TxTimeout = 44;
        SimModemImage::Load(secondSim, unitB);
        secondSim.SetReply("", "001:LUMENWAVE v2.10.05 Zoruvur-MX XYZ \"Unit B\"");
    }

    void TearDown() override
    {
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
        window.reset();
        ComGen::ReleaseCommObjects();
    }

    // Edit > Read Parameters and the dialog's OK: the read starts.
    formParmsRdWr& StartRead()
    {
        window->MenuItem("menuEditReadParms")->trigger();
        formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
        EXPECT_TRUE(dialog.loaded);
        QTest::mouseClick(dialog.buttonOK, Qt::LeftButton);
        return dialog;
    }

    static bool ReadEnded(const formParmsRdWr& dialog)
    {
        return !dialog.loaded || dialog.state() == formParmsRdWr::StateIdle;
    }

    static bool Saw(const SimModem& modem, const std::string& command)
    {
        for (const std::string& c : modem.Commands())
            if (c == command)
                return true;
        return false;
    }

    PtyPair secondPty;
    SimModem secondSim{secondPty};
    std::unique_ptr<MDIMain> window;
    ModemParmImage unitA;
    ModemParmImage unitB;
};

TEST_F(SwapPortsMenuTest, ASwapDuringAReadIsRefusedAndTheReadKeepsItsUnitThenAnIdleSwapMoves)
{
    QAction* swap = window->MenuItem("menuUtilsSwapPorts");
    ASSERT_NE(swap, nullptr);

    formParmsRdWr& dialog = StartRead();
    ASSERT_TRUE(Pump([&] { return Saw(sim, "LIST"); }));
    ASSERT_NE(dialog.state(), formParmsRdWr::StateIdle); // the read is under way
    swap->trigger();

    ASSERT_EQ(boxes.Boxes().size(), 1U);
    const auto& refusal = boxes.Boxes().front();
    EXPECT_EQ(refusal.title, ComGen::SwapRefusedTitle);
    EXPECT_EQ(refusal.icon, Platform::MsgIcon::Exclamation);
    EXPECT_NE(refusal.text.find("\"Read Parameters\""), std::string::npos) << refusal.text;
    EXPECT_NE(refusal.text.find("Primary"), std::string::npos) << refusal.text;
    EXPECT_EQ(ComGen::PrimaryComm().portNumber, 1);
    EXPECT_EQ(window->PanelText(2), "Com1 / Com2");

    ASSERT_TRUE(Pump([&] { return ReadEnded(dialog); }, 20000));
    EXPECT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_TRUE(secondSim.Commands().empty());
    EXPECT_TRUE(Saw(sim, "DEV02NOVPARD"));
    const ModemIdentity readFromA = UserParms.Identity;
    EXPECT_EQ(readFromA.comment, "Lab unit 3");
    EXPECT_EQ(UserParms.Dev0.OriginAddress, unitA.Dev0.OriginAddress);
    EXPECT_EQ(UserParms.Dev0.TxTimeout, unitA.Dev0.TxTimeout);

    // Nothing runs now: the swap is made and the next read goes to the other unit.
    swap->trigger();
    EXPECT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(ComGen::PrimaryComm().portNumber, 2);
    EXPECT_EQ(window->PanelText(2), "Com2 / Com1");
    const std::size_t seenByA = sim.Commands().size();
    formParmsRdWr& again = StartRead();
    ASSERT_TRUE(Pump([&] { return Saw(secondSim, "DEV02NOVPARD") && ReadEnded(again); }, 20000));
    EXPECT_EQ(sim.Commands().size(), seenByA);
    EXPECT_EQ(UserParms.Identity.comment, "Unit B");
    EXPECT_NE(UserParms.Identity.serialNumber, readFromA.serialNumber);
    EXPECT_EQ(UserParms.Dev0.OriginAddress, 9);
    EXPECT_EQ(UserParms.Dev0.TxTimeout, 44);
    EXPECT_EQ(boxes.Boxes().size(), 1U);
}

TEST_F(SwapPortsMenuTest, PortSettingsSwapWaitsForTheReadThenOkAppliesTheOperatorsChoice)
{
    formParmsRdWr& dialog = StartRead();
    ASSERT_TRUE(Pump([&] { return Saw(sim, "LIST"); }));
    ASSERT_NE(dialog.state(), formParmsRdWr::StateIdle);

    window->MenuItem("menuUtilsPort")->trigger();
    formPortSettings& settings = GlobalWindow<formPortSettings>();
    ASSERT_TRUE(settings.loaded);
    QTest::mouseClick(settings.buttonSwap, Qt::LeftButton);
    QTest::mouseClick(settings.buttonOK, Qt::LeftButton);

    ASSERT_EQ(boxes.Boxes().size(), 1U);
    const auto& refusal = boxes.Boxes().front();
    EXPECT_EQ(refusal.title, ComGen::SwapRefusedTitle);
    EXPECT_NE(refusal.text.find("\"Read Parameters\""), std::string::npos) << refusal.text;
    EXPECT_TRUE(settings.loaded);
    EXPECT_EQ(settings.primary.comboPortNum->currentText(), "Com2");
    EXPECT_EQ(settings.secondary.comboPortNum->currentText(), "Com1");
    EXPECT_EQ(ComGen::PrimaryComm().portNumber, 1);

    // The read ends with every value from the unit it began with.
    ASSERT_TRUE(Pump([&] { return ReadEnded(dialog); }, 20000));
    EXPECT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_TRUE(secondSim.Commands().empty());
    EXPECT_TRUE(Saw(sim, "DEV02NOVPARD"));
    EXPECT_EQ(UserParms.Identity.comment, "Lab unit 3");
    EXPECT_EQ(UserParms.Dev0.OriginAddress, unitA.Dev0.OriginAddress);
    EXPECT_EQ(UserParms.Dev0.TxTimeout, unitA.Dev0.TxTimeout);

    // Nothing runs now: OK applies the swap the window still holds.
    QTest::mouseClick(settings.buttonOK, Qt::LeftButton);
    EXPECT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_FALSE(settings.loaded);
    EXPECT_EQ(ComGen::PrimaryComm().portNumber, 2);
    EXPECT_EQ(ComGen::SecondaryComm().portNumber, 1);
    EXPECT_EQ(window->PanelText(2), "Com2 / Com1");
}

} // namespace
