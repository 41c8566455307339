// Which window is in front after a window closes and after Utilities > Swap Comm Ports, on the
// real main window over the simulated modem: the window that was active before, as a desktop's
// MDI windows do. The first window opened (Offline Diagnostics, which reads and polls the unit
// whenever it is activated) never comes forward by nobody's choice.
#include "main_window_fixture.h"

#include "app/mdimain.h"
#include "diagnostics/ui/formoffline.h"
#include "paramui/ui/formparmsgetcurrent.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class WindowOrder : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        ASSERT_TRUE(secondPty.Ok());
        ASSERT_TRUE(secondPty.PublishAsPort(ini, 2));
        ComGen::SecondaryComm().dtrEnabled = true;
        SimModemImage::Load(sim, SimModemImage::LabUnit());
        SimModemImage::Load(secondSim, SimModemImage::LabUnit());
        QObject::connect(main->mdiArea(), &QMdiArea::subWindowActivated, main.get(), [this](QMdiSubWindow* sub) {
            if (sub != nullptr && sub->widget() != nullptr)
                activated.push_back(sub->widget()->objectName().toStdString());
        });
    }
    void TearDown() override { StopMainWindow(); }

    static ToolWindow* WindowNamed(const char* name)
    {
        for (ToolWindow* window : ToolWindow::AllWindows())
            if (window->objectName() == QLatin1String(name))
                return window;
        return nullptr;
    }

    // Events run until the window is in front with no read of the unit under way.
    static bool Settled(ToolWindow& window)
    {
        const bool settled = Pump([&] { return !GlobalWindow<formParmsGetCurrent>().loaded && window.IsActiveChild(); },
                                  30000);
        for (int i = 0; i < 50; ++i)
            QApplication::processEvents();
        return settled && window.IsActiveChild();
    }

    // The window chosen from its menu item, done with what its opening does.
    ToolWindow* Open(const char* menuItem, const char* windowName)
    {
        Trigger(menuItem);
        ToolWindow* window = WindowNamed(windowName);
        return window != nullptr && window->loaded && Settled(*window) ? window : nullptr;
    }

    // The close box of the window's frame.
    static void CloseBox(ToolWindow& window)
    {
        ASSERT_NE(window.SubWindow(), nullptr);
        window.SubWindow()->close();
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        ASSERT_FALSE(window.loaded);
    }

    // How often the window was activated since the list was cleared.
    int Activations(const ToolWindow& window) const
    {
        return static_cast<int>(std::count(activated.begin(), activated.end(), window.objectName().toStdString()));
    }

    // The diagnostics meters' polls the modem heard from `from` on.
    int Polls(std::size_t from) const
    {
        int polls = 0;
        for (std::size_t i = from; i < sim.Commands().size(); ++i)
            for (const char* head : {"GETRSSI", "GETPEAK", "GETFWPOWER", "GETRVPOWER"})
                if (sim.Commands()[i].rfind(head, 0) == 0)
                    ++polls;
        return polls;
    }

    PtyPair secondPty;
    SimModem secondSim{secondPty};
    std::vector<std::string> activated;
};

TEST_F(WindowOrder, ClosingAWindowBringsBackTheOneActiveBeforeIt)
{
    ToolWindow* diagnostics = Open("menuUtilsOffLineDiags", "formOffLine");
    ASSERT_NE(diagnostics, nullptr);
    ToolWindow* comment = Open("menuEditProgCommentID", "formProgCommentID");
    ASSERT_NE(comment, nullptr);
    ToolWindow* version = Open("menuEditVersion", "formVerReqst");
    ASSERT_NE(version, nullptr);
    ToolWindow* dbm = Open("menuUtilsDbmConv", "formDbmConv");
    ASSERT_NE(dbm, nullptr);

    // Open A, B, C, D; close D: C comes back.
    activated.clear();
    const std::size_t heard = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(CloseBox(*dbm));
    EXPECT_TRUE(Settled(*version));
    EXPECT_EQ(Activations(*diagnostics), 0);
    // The diagnostics window's poll finds it in the background: it sends nothing.
    auto& offline = dynamic_cast<formOffLine&>(*diagnostics);
    offline.timerDiagnostics_Timer();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(Polls(heard), 0) << "the diagnostics window polled the unit";

    // A chosen (its poll goes out in front), then closed: the window active before it (C)
    // comes back, not B.
    diagnostics->SetFocusToWindow();
    ASSERT_TRUE(Settled(*diagnostics));
    const std::size_t heardInFront = sim.Commands().size();
    offline.timerDiagnostics_Timer();
    EXPECT_TRUE(Pump([&] { return Polls(heardInFront) > 0; }));
    ASSERT_TRUE(Settled(*diagnostics));
    activated.clear();
    ASSERT_NO_FATAL_FAILURE(CloseBox(*diagnostics));
    EXPECT_TRUE(Settled(*version));
    EXPECT_EQ(Activations(*comment), 0);

    // C closed by the program: B comes back.
    ASSERT_TRUE(version->Unload());
    EXPECT_TRUE(Settled(*comment));
}

TEST_F(WindowOrder, SwapCommPortsLeavesTheWindowInFront)
{
    ToolWindow* diagnostics = Open("menuUtilsOffLineDiags", "formOffLine");
    ASSERT_NE(diagnostics, nullptr);
    ToolWindow* comment = Open("menuEditProgCommentID", "formProgCommentID");
    ASSERT_NE(comment, nullptr);

    activated.clear();
    const std::size_t heardBySecond = secondSim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsSwapPorts"));
    // The window in front reads the unit now on its link (its read window opens and closes)
    // and stays in front.
    ASSERT_TRUE(Pump([&] { return secondSim.Commands().size() > heardBySecond; }, 30000));
    EXPECT_TRUE(Settled(*comment));
    EXPECT_EQ(Activations(*diagnostics), 0) << "the first window came to the front";

    // Chosen by the operator, the diagnostics window reads the unit on its new link.
    const std::size_t heard = secondSim.Commands().size();
    diagnostics->SetFocusToWindow();
    EXPECT_TRUE(Settled(*diagnostics));
    EXPECT_GT(secondSim.Commands().size(), heard);
}

} // namespace
