// The built program end to end: the engineering executable, copied into a folder of its own
// with its settings file, started with "/ats=<file>" under a virtual X display against the
// simulated modem on a pseudo-terminal, reads the modem, writes the data file and ends by
// itself. The settings file names the pseudo-terminal as port 1, so the machine's own serial
// devices play no part.
#include "sim_modem_image.h"

#include "params/devicelists.h"
#include "params/modemparmimage.h"
#include "params/parmfile.h"
#include "params/radiostartup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Generous: the run takes a few seconds; the bound only ends a run that hangs.
constexpr int kRunBoundMs = 240000;

// A process group of its own, so that ending it on a hang ends xvfb-run, its X server and the
// program together.
void StartOwnProcessGroup(QProcess& process)
{
    process.setChildProcessModifier([] { ::setsid(); });
}

void EndProcessGroup(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    if (const qint64 pid = process.processId(); pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process.waitForFinished(10000);
}

// The simulated modem in its own process; ends with the test.
class ModemServer {
public:
    ModemServer()
    {
        process_.setProgram(QStringLiteral(SIM_MODEM_SERVER_PATH));
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
    }
    ~ModemServer()
    {
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished(10000);
    }
    ModemServer(const ModemServer&) = delete;
    ModemServer& operator=(const ModemServer&) = delete;

    // The pseudo-terminal's slave path, the server's first line; empty when it did not start.
    std::string DevicePath()
    {
        if (!process_.waitForStarted(30000))
            return {};
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(30000))
                return {};
        }
        return process_.readLine().trimmed().toStdString();
    }

    // What the server printed since its first line: the commands it received.
    std::string Log()
    {
        process_.waitForReadyRead(100);
        return process_.readAllStandardOutput().toStdString() +
               process_.readAllStandardError().toStdString();
    }

private:
    QProcess process_;
};

// The three device lists of a set, as a modem answers them.
std::vector<ParmList> DeviceLists(const ModemParmImage& image)
{
    std::vector<ParmList> lists(3);
    DidararIVParms::EncodeDev0Parms(lists[0], image);
    DidararIVParms::EncodeDev1Parms(lists[1], image);
    DidararIVParms::EncodeDev2Parms(lists[2], image);
    return lists;
}

TEST(BuiltProgram, AutoStartRunWritesTheModemsParametersAndEnds)
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed (Debian packages xvfb and xauth): the run of "
                        "the built program needs a virtual X display";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The settings file is named after the executable and lives beside it.
    const QString program = dir.filePath(QStringLiteral("modemprog"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MODEMPROG_ENG_PATH), program));

    ModemServer server;
    const std::string device = server.DevicePath();
    ASSERT_FALSE(device.empty()) << "sim_modem_server did not start: " << server.Log();
    {
        // Port 2 names a device that does not exist, so no run touches the machine's ports.
        std::ofstream ini(dir.filePath(QStringLiteral("modemprog.ini")).toStdString(), std::ios::binary);
        ini << "[Serial Devices]\r\nCom1=" << device << "\r\nCom2="
            << dir.filePath(QStringLiteral("no-second-port")).toStdString() << "\r\n";
        ASSERT_TRUE(ini.good());
    }

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the X display, not offscreen
    // The sanitizer settings of this test's own environment (leak checking with the
    // suppressions, undefined behaviour stops the run) carry over to the program.
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.setWorkingDirectory(QDir::tempPath());
    StartOwnProcessGroup(run);
    bool ended = false;
    std::string output;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // A bare file name: the data file goes into the program's folder.
        run.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"),
                            QStringLiteral("-screen 0 1280x1024x24 -nolisten tcp"), program,
                            QStringLiteral("/ats=unit.dat")});
        ASSERT_TRUE(run.waitForStarted(30000)) << run.errorString().toStdString();
        ended = run.waitForFinished(kRunBoundMs);
        if (!ended)
            EndProcessGroup(run);
        output = run.readAll().toStdString();
        // Another X server may take the free display number between xvfb-run's look and
        // its start; the program never ran then.
        if (!ended || output.find("Xvfb failed to start") == std::string::npos)
            break;
    }
    const std::string modemLog = server.Log();
    ASSERT_TRUE(ended) << "the program did not end by itself within " << kRunBoundMs / 1000
                       << " s (a message box waiting for an answer, or a read that never "
                          "started; the modem's log shows what reached it)\n--- program:\n"
                       << output << "\n--- modem:\n" << modemLog;
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << output;

    DidararIVSpecial::InitRadioData("");
    const ModemParmImage unit = SimModemImage::ServedUnit();
    ModemParmImage written;
    ASSERT_TRUE(DidararIVSpecial::LoadParmFile(written, dir.filePath(QStringLiteral("unit.dat")).toStdString()))
        << "no data file\n--- program:\n" << output << "\n--- modem:\n" << modemLog;
    EXPECT_EQ(written.Identity.serialNumber, 564u);
    EXPECT_EQ(written.Identity.comment, "Lab unit 3");
    EXPECT_EQ(written.Cwid, (CwidParameters{30, "LAB3"}));
    EXPECT_EQ(written.Freq[0].RxFreq, unit.Freq[0].RxFreq);
    EXPECT_EQ(written.Freq[0].TxFreq, unit.Freq[0].TxFreq);
    // The device settings as the modem lists them.
    EXPECT_EQ(written.Dev0.TxTimeout, 33);
    EXPECT_EQ(written.Dev1.DataForwardTimer, 5);
    EXPECT_EQ(DeviceLists(written), DeviceLists(unit));
    EXPECT_EQ(written.Table.RssiTable, unit.Table.RssiTable);
    EXPECT_EQ(written.Table.PwrTable, unit.Table.PwrTable);
}

} // namespace
