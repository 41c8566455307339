// Another running copy of the program, whose Engineer Test a controller drives over DDE: in a
// process of its own, with the simulated modem on a pseudo-terminal of its own, the console
// reads its unit, enters test mode and serves "EngTest" in the bridge folder it is given. It
// prints what its unit and its console do, one line each:
//   "READY"                the console is in test mode, idle, and serves its topic
//   "> <command>"          a command its unit received
//   "KEYED 1", "KEYED 0"   its unit's transmitter went on, off
//   "LINK <text>"          the console's link status (labelTest) changed
//   "STATE <n>"            the console's step state changed
//   "HEARD <text>"         the last command line from its partner (labelDdeDst) changed
//   "READING"              the console started a read of its unit (held by "HOLD")
// and takes these lines on its standard input:
//   "F5"        its own operator keys the console
//   "RESTART"   its unit restarts (as at the end of a firmware load)
//   "AWAY"      its unit leaves the cable (DSR falls); "BACK" puts it back (DSR rises)
//   "TICK"      one tick of the console's response timer (the copy's timers tick only so)
//   "HOLD"      from now on a read the console starts waits for "READ" (else it runs at once)
//   "HOLDLINE"  another window's job holds the line from now on (answered "HELD");
//   "FREELINE"  the job lets go of it (answered "FREED")
// It quits (the console unloads, its links close) when its standard input ends.
//
// Runs only when ENGTEST_PARTNER_FOLDER names the bridge's socket folder; otherwise skipped.
#include "prodtest_fixture.h"

#include "foundation/ui/keys.h"
#include "paramui/ui/formparmsgetcurrent.h"

#include <QEventLoop>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace {

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

class PartnerCopy : public ConsoleTest {};

} // namespace

TEST_F(PartnerCopy, ServesItsConsole)
{
    const QByteArray folder = qgetenv("ENGTEST_PARTNER_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "started by the controller tests only";
    Platform::Dde::SetSocketFolder(folder.toStdString());

    formEngTest& eng = GlobalWindow<formEngTest>();
    ASSERT_TRUE(OpenInTestMode(eng));
    ASSERT_EQ(eng.DdeServedTopic(), formEngTest::DdeTopic);

    QEventLoop loop;
    std::string input;
    bool holdReads = false;
    std::optional<LineHolder> lineHolder;
    QSocketNotifier stdinReady(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinReady, &QSocketNotifier::activated, &loop, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            stdinReady.setEnabled(false);
            loop.quit();
            return;
        }
        input.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end = input.find('\n'); end != std::string::npos; end = input.find('\n')) {
            const std::string line = input.substr(0, end);
            input.erase(0, end + 1);
            if (line == "F5") {
                int key = KeyCodes::KeyF5;
                eng.Form_KeyDown(key, 0);
            } else if (line == "RESTART") {
                sim.SendRestart();
            } else if (line == "AWAY" || line == "BACK") {
                Platform::SetLinelessDsr(pty.SlavePath(), line == "AWAY" ? std::optional<bool>(false) : std::nullopt);
            } else if (line == "TICK") {
                eng.timerResponse_Timer();
            } else if (line == "HOLD") {
                holdReads = true;
            } else if (line == "HOLDLINE") {
                lineHolder.emplace();
                Say(lineHolder->Held() ? "HELD" : "NOT HELD");
            } else if (line == "FREELINE") {
                lineHolder.reset();
                Say("FREED");
            } else if (line == "READ") {
                formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
                if (service.loaded)
                    service.timerAutoStart_Timer();
            }
        }
    });

    // What the unit and the console did since the last look.
    std::size_t shown = 0;
    bool keyed = sim.Keyed();
    std::string link = eng.labelTest->text().toStdString();
    bool readStarted = false;
    std::int32_t state = eng.testState;
    std::string heard = eng.labelDdeDst->text().toStdString();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        for (; shown < sim.Commands().size(); ++shown)
            Say("> " + sim.Commands()[shown]);
        if (sim.Keyed() != keyed) {
            keyed = sim.Keyed();
            Say(keyed ? "KEYED 1" : "KEYED 0");
        }
        if (eng.loaded && eng.labelTest->text().toStdString() != link) {
            link = eng.labelTest->text().toStdString();
            Say("LINK " + link);
        }
        if (eng.loaded && eng.labelDdeDst->text().toStdString() != heard) {
            heard = eng.labelDdeDst->text().toStdString();
            Say("HEARD " + heard);
        }
        if (eng.loaded && eng.testState != state) {
            state = eng.testState;
            Say("STATE " + std::to_string(state));
        }
        // A read the console starts again (after its unit's restart) runs as the operator's does.
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        if (service.loaded && !readStarted) {
            Say("READING");
            if (!holdReads)
                service.timerAutoStart_Timer();
        }
        readStarted = service.loaded;
    });
    watch.start(10);
    shown = sim.Commands().size(); // the commands of the start are not news
    Say("READY");
    loop.exec();
}
