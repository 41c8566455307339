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

#include <array>

namespace WindowSections {
namespace {

using Operation = void (*)(const std::string& fileName);

struct Section {
    Operation restore;
    Operation save;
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
            }};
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
            }};
}

constexpr Section PortSettings{
    [](const std::string& fileName) {
        TerminalWindows::PortSettings().RestoreFormParameters(fileName, TerminalWindows::PortSettingsSection);
    },
    [](const std::string& fileName) {
        TerminalWindows::PortSettings().SaveFormParameters(fileName, TerminalWindows::PortSettingsSection);
    }};

constexpr Section ComStats{
    [](const std::string& fileName) {
        TerminalWindows::ComStats().RestoreFormParameters(fileName, TerminalWindows::ComStatsSection);
    },
    [](const std::string& fileName) {
        TerminalWindows::ComStats().SaveFormParameters(fileName, TerminalWindows::ComStatsSection);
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
    Of<formDiagFilt>(),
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

} // namespace

void RestoreAll(const std::string& fileName)
{
    for (const Section& section : Table)
        section.restore(fileName);
}

void SaveAll(const std::string& fileName)
{
    for (const Section& section : Table)
        section.save(fileName);
}

} // namespace WindowSections
