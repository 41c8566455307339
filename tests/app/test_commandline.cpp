/*
 * Checks how command-line text becomes start-up modes. Each table row is split into tokens, parsed
 * for an engineering or field build, and compared with the expected result; a separate test covers
 * repeated and value-carrying switches.
 */
#include "app/commandline.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ModeCase {
    const char* commandLine;
    bool engineerBuild;
    bool engineer, production, debug;
    // Expected rate: 0 when no rate is accepted, as with "/QSP=fast"; a fraction is dropped, so
    // 38400.5 gives 38400.
    long qsp;
    bool autoStart;
};

// GoogleTest finds this overload by argument-dependent lookup and names a failing row by its
// command line instead of dumping raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << '"' << c.commandLine << "\" (engineering build " << c.engineerBuild << ')';
}

class CommandLineModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(CommandLineModes, SwitchesActInOrder)
{
    const ModeCase& c = GetParam();
    const auto r = CommandLine::Parse(CommandLine::SplitTokens(c.commandLine), c.engineerBuild);
    EXPECT_EQ(r.engineerMode, c.engineer);
    EXPECT_EQ(r.productionMode, c.production);
    EXPECT_EQ(r.debugMode, c.debug);
    EXPECT_EQ(r.qspBaudRate, c.qsp);
    EXPECT_EQ(r.autoStartMode, c.autoStart);
}

// Order matters: /DebugTest after /ProductionTest leaves debug off, but before it debug stays on.
// Names are case-sensitive, so "/productiontest" changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineModes,
    ::testing::Values(
        // A field build ignores everything but /FieldTest.
        ModeCase{"/ProductionTest /DebugTest /QSP=19200 /ats=x.dat", false, false, false, false, 0, false},
        ModeCase{"/ProductionTest /DebugTest", true, false, true, false, 0, false},
        ModeCase{"/DebugTest /ProductionTest", true, false, true, true, 0, false},
        ModeCase{"-DebugTest", true, true, false, true, 0, false},
        ModeCase{"/FieldTest /DebugTest /QSP=9600", true, false, false, false, 0, false},
        ModeCase{"  /QSP=19200   ", true, true, false, false, 19200, false},
        ModeCase{"-QSP=38400.5", true, true, false, false, 38400, false},
        ModeCase{"/QSP=fast", true, true, false, false, 0, false},
        ModeCase{"/ats=out.dat", true, true, false, false, 0, true},
        ModeCase{"/productiontest", true, true, false, false, 0, false}));

TEST(CommandLine, QspRateEachTokenShowsAMessageAndAtsKeepsTheValue)
{
    const auto r = CommandLine::Parse(CommandLine::SplitTokens("/QSP=9600 /QSP=19200 /ats=C:\\a\\b.dat"), true);
    // ASSERT stops the test here on a wrong count, so the index below cannot run past the end.
    ASSERT_EQ(r.qspMessages.size(), 2u);
    EXPECT_EQ(r.qspMessages[0], 9600);
    EXPECT_EQ(r.qspBaudRate, 19200);
    EXPECT_EQ(r.autoStartValue, "C:\\a\\b.dat");
}

} // namespace
