/*
 * Gives the rest of the program a single route to the five test windows. Each accessor asks
 * GlobalWindow for the window by its type, and the show and settings functions go through these
 * accessors, so they act on the same objects. Restoring and saving visit the same five windows, so
 * a window added here needs a line in both.
 */
#include "linktests/ui/linktestwindows.h"

#include "linktests/ui/formlinktst.h"
#include "linktests/ui/formpackettst.h"
#include "linktests/ui/formpingtest.h"
#include "linktests/ui/formporttest.h"
#include "linktests/ui/formtstarray.h"

namespace LinkTestWindows {

formLinkTst& LinkTest()
{
    return GlobalWindow<formLinkTst>();
}

formPacketTst& PacketTest()
{
    return GlobalWindow<formPacketTst>();
}

formPingTest& PingTest()
{
    return GlobalWindow<formPingTest>();
}

formTstArray& ArrayTest()
{
    return GlobalWindow<formTstArray>();
}

formPortTest& PortTest()
{
    return GlobalWindow<formPortTest>();
}

void ShowLinkTest()
{
    LinkTest().Show();
}

void ShowPacketTest()
{
    PacketTest().Show();
}

void ShowPingTest()
{
    PingTest().Show();
}

void ShowArrayTest()
{
    ArrayTest().Show();
}

void ShowPortTest()
{
    PortTest().Show();
}

void RestoreWindowSettings(const std::string& iniFileName)
{
    // The windows are reached whether or not the operator has opened them, so the settings do not
    // depend on a window being shown first.
    LinkTest().RestoreFormParameters(iniFileName, formLinkTst::SectionName);
    PacketTest().RestoreFormParameters(iniFileName, formPacketTst::SectionName);
    PingTest().RestoreFormParameters(iniFileName, formPingTest::SectionName);
    ArrayTest().RestoreFormParameters(iniFileName, formTstArray::SectionName);
    PortTest().RestoreFormParameters(iniFileName, formPortTest::SectionName);
}

void SaveWindowSettings(const std::string& iniFileName)
{
    // Each window must be paired with its own SectionName; with another's, two windows would write
    // into one section.
    LinkTest().SaveFormParameters(iniFileName, formLinkTst::SectionName);
    PacketTest().SaveFormParameters(iniFileName, formPacketTst::SectionName);
    PingTest().SaveFormParameters(iniFileName, formPingTest::SectionName);
    ArrayTest().SaveFormParameters(iniFileName, formTstArray::SectionName);
    PortTest().SaveFormParameters(iniFileName, formPortTest::SectionName);
}

} // namespace LinkTestWindows
