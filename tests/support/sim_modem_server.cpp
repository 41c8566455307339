// The simulated modem as a program of its own, for runs of the built program against a modem
// (the end-to-end test, or by hand). It opens a pseudo-terminal pair, prints the slave's path
// as the first line of its standard output, then serves the set SimModemImage::ServedUnit()
// there and prints each command it receives ("> <command>") until it is ended (SIGTERM,
// SIGINT, or the end of the process that started it).
#include "pty_pair.h"
#include "sim_modem.h"
#include "sim_modem_image.h"

#include "params/radiostartup.h"

#include <QCoreApplication>
#include <QTimer>

#include <sys/prctl.h>

#include <csignal>
#include <cstddef>
#include <cstdio>

int main(int argc, char** argv)
{
    // A test that dies leaves no modem serving behind it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication app(argc, argv);

    PtyPair pty;
    if (!pty.Ok()) {
        std::fprintf(stderr, "sim_modem_server: cannot open a pseudo-terminal pair\n");
        return 1;
    }
    // The built-in radio data: no "radspecs.cfg" is laid over it.
    DidararIVSpecial::InitRadioData("");
    SimModem sim(pty);
    SimModemImage::Load(sim, SimModemImage::ServedUnit());

    std::printf("%s\n", pty.SlavePath().c_str());
    std::fflush(stdout);

    std::size_t shown = 0;
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        for (; shown < sim.Commands().size(); ++shown)
            std::printf("> %s\n", sim.Commands()[shown].c_str());
        std::fflush(stdout);
    });
    report.start(50);
    return QCoreApplication::exec();
}
