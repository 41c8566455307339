#include "app/windowsections.h"

#include "calibration/ui/formmicroscada.h"
#include "calibration/ui/formprogpwr.h"
#include "calibration/ui/formprogrssi.h"
#include "calibration/ui/formprogsn.h"
#include "calibration/ui/formrxgain.h"
#include "calibration/ui/formtempcomp.h"
#include "calibration/ui/formtestleds.h"
#include "diagnostics/ui/formdiagfilt.h"
#include "diagnostics/ui/formdiagtst.h"
#include "diagnostics/ui/formoffline.h"
#include "diagnostics/ui/formonline.h"
#include "firmware/ui/formprogflash.h"
#include "linktests/ui/formlinktst.h"
#include "linktests/ui/formpackettst.h"
#include "linktests/ui/formpingtest.h"
#include "linktests/ui/formporttest.h"
#include "linktests/ui/formtstarray.h"
#include "modem/ui/formlistrequest.h"
#include "modem/ui/formmemread.h"
#include "modem/ui/formprogcommentid.h"
#include "modem/ui/formverreqst.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/formradioparms.h"
#include "prodtest/ui/formdacvals.h"
#include "prodtest/ui/formengtest.h"
#include "prodtest/ui/formprodfreqs.h"
#include "prodtest/ui/formprodtest.h"
#include "terminal/terminalkinds.h"
#include "terminal/ui/formcomstats.h"
#include "terminal/ui/formhextext.h"
#include "terminal/ui/formportsettings.h"
#include "terminal/ui/terminalwindows.h"
#include "tuning/ui/formtune.h"
#include "tuning/ui/formusertest.h"
#include "foundation/ui/toolwindow.h"
#include "foundation/ui/toolwindowhook.h"
#include "platform/profile.h"

#include <array>

namespace WindowSections {
namespace {

using Operation = void (*)(const std::string& fileName);

struct Section {
    Operation restore;
    Operation save;
    bool (*holds)(const ToolWindow& window); // the window object is this section's
    // What start-up reads from the section whether or not the window is ever made.
    Operation startup = nullptr;
};

// A window class with its own section name.
template <class Window>
constexpr Section Of()
{
    return {[](const std::string& fileName) {
                GlobalWindow<Window>().RestoreFormParameters(fileName, Window::SectionName);
            },
            [](const std::string& fileName) {
                GlobalWindow<Window>().SaveFormParameters(fileName, Window::SectionName);
            },
            [](const ToolWindow& window) { return dynamic_cast<const Window*>(&window) != nullptr; }};
}

// One terminal kind, whose section its kind's row names.
template <TerminalKind Kind>
constexpr Section TerminalOf()
{
    return {[](const std::string& fileName) {
                if (const auto info = KindInfo(static_cast<std::int32_t>(Kind)))
                    TerminalWindows::Terminal(Kind).RestoreFormParameters(fileName, info->section);
            },
            [](const std::string& fileName) {
                if (const auto info = KindInfo(static_cast<std::int32_t>(Kind)))
                    TerminalWindows::Terminal(Kind).SaveFormParameters(fileName, info->section);
            },
            [](const ToolWindow& window) {
                const auto* terminal = dynamic_cast<const formHexText*>(&window);
                return terminal != nullptr &&
                       terminal->thisFormType == static_cast<std::int32_t>(Kind);
            }};
}

constexpr Section PortSettings{
    [](const std::string& fileName) {
        TerminalWindows::PortSettings().RestoreFormParameters(fileName, TerminalWindows::PortSettingsSection);
    },
    [](const std::string& fileName) {
        TerminalWindows::PortSettings().SaveFormParameters(fileName, TerminalWindows::PortSettingsSection);
    },
    [](const ToolWindow& window) { return dynamic_cast<const formPortSettings*>(&window) != nullptr; }};

constexpr Section ComStats{
    [](const std::string& fileName) {
        TerminalWindows::ComStats().RestoreFormParameters(fileName, TerminalWindows::ComStatsSection);
    },
    [](const std::string& fileName) {
        TerminalWindows::ComStats().SaveFormParameters(fileName, TerminalWindows::ComStatsSection);
    },
    [](const ToolWindow& window) { return dynamic_cast<const formComStats*>(&window) != nullptr; }};

// The alarm and filter editor's section names the file that holds the alarm limits and the
// station filter: the diagnostics, the link test and the Zova route use them from start-up on.
constexpr Section DiagFilter{Of<formDiagFilt>().restore, Of<formDiagFilt>().save,
                             Of<formDiagFilt>().holds, [](const std::string& fileName) {
                                 Diagnostics::LoadAlarmFilterSettings(fileName, formDiagFilt::SectionName);
                             }};

// The section table after "Main Window", in its order.
constexpr std::array<Section, 39> Table{
    Of<formRadioParms>(),
    Of<formVerReqst>(),
    Of<formListRequest>(),
    Of<formProgCommentID>(),
    PortSettings,
    ComStats,
    Of<formLinkTst>(),
    Of<formOffLine>(),
    Of<formOnLine>(),
    DiagFilter,
    Of<formUserTest>(),
    Of<formPingTest>(),
    TerminalOf<TerminalKind::PrimaryAscii>(),
    TerminalOf<TerminalKind::SecondaryAscii>(),
    TerminalOf<TerminalKind::TcpAscii>(),
    TerminalOf<TerminalKind::UdpAscii>(),
    TerminalOf<TerminalKind::PrimaryHex>(),
    TerminalOf<TerminalKind::SecondaryHex>(),
    TerminalOf<TerminalKind::TcpHex>(),
    TerminalOf<TerminalKind::UdpHex>(),
    Of<formProgFlash>(),
    Of<formProdTest>(),
    Of<formProdFreqs>(),
    Of<formTune>(),
    Of<formDacVals>(),
    Of<formRxGain>(),
    Of<formProgRssi>(),
    Of<formProgPwr>(),
    Of<formTestLEDs>(),
    Of<formProgSN>(),
    Of<formEngTest>(),
    Of<formTempComp>(),
    Of<formMemRead>(),
    Of<formPacketTst>(),
    Of<formTstArray>(),
    Of<formDiagTst>(),
    Of<formPortTest>(),
    Of<formMicroScada>(),
    Of<formParmsRdWr>(),
};

// The settings file named at start-up and the sections whose window has not read it yet.
struct PendingRestores {
    std::string fileName;
    std::array<bool, Table.size()> pending{};
};

PendingRestores& Pending()
{
    static PendingRestores state;
    return state;
}

void RestoreIfPending(std::size_t index)
{
    PendingRestores& state = Pending();
    if (!state.pending[index])
        return;
    state.pending[index] = false;
    Table[index].restore(state.fileName);
}

// A window object that has just been made reads its section if start-up left it for later.
void OnWindowCreated(ToolWindow& window)
{
    for (std::size_t index = 0; index < Table.size(); ++index) {
        if (Pending().pending[index] && Table[index].holds(window)) {
            RestoreIfPending(index);
            return;
        }
    }
}

// Whether the section's window object exists now.
bool WindowExists(std::size_t index)
{
    for (ToolWindow* window : ToolWindow::AllWindows()) {
        if (Table[index].holds(*window))
            return true;
    }
    return false;
}

} // namespace

void RestoreAll(const std::string& fileName)
{
    // A window reads its section when its object is first made: building every window at
    // start-up only to read two numbers each would keep the main window from the screen.
    // Windows that exist already read theirs now.
    PendingRestores& state = Pending();
    state.fileName = fileName;
    state.pending.fill(true);
    ToolWindows::SetCreationHook(OnWindowCreated);
    for (std::size_t index = 0; index < Table.size(); ++index) {
        if (WindowExists(index))
            RestoreIfPending(index);
        else if (Table[index].startup != nullptr)
            Table[index].startup(fileName);
    }
}

void SaveAll(const std::string& fileName)
{
    // A window never made during the run is made now, reads its section and writes it back
    // as it always did.
    const Platform::ProfileReadBatch oneParse(fileName);
    for (std::size_t index = 0; index < Table.size(); ++index) {
        RestoreIfPending(index);
        Table[index].save(fileName);
    }
}

void Forget()
{
    ToolWindows::SetCreationHook(nullptr);
    Pending().pending.fill(false);
}

} // namespace WindowSections
