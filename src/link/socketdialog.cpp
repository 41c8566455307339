/*
 * Carries a socket request to a link object and, for a TCP connection, keeps events running until
 * the link answers, the user cancels or the wait limit is reached. Show fills the shared job and
 * gives it to the installed presenter, or runs load, activate and unload itself in that order.
 * Load subscribes the job to the link, activate issues the connect and polls the flags that
 * TcpConnect and TcpLastError set, and unload unsubscribes. An exception from a link call is
 * swallowed, so the later steps still run.
 */
#include "link/socketdialog.h"

#include "link/classcomm.h"
#include "foundation/general.h"
#include "platform/clock.h"

#include <utility>

namespace {

SocketDialog::Presenter& InstalledPresenter()
{
    static SocketDialog::Presenter presenter;
    return presenter;
}

bool& Showing()
{
    static bool showing = false;
    return showing;
}

// A call into the link that fails is skipped; the dialog goes on to close itself.
template <typename F>
void Guarded(F&& call) noexcept
{
    try {
        call();
    } catch (...) {
    }
}

void RunUnseen(SocketDialogJob& job)
{
    job.Form_Load();
    job.Form_Activate();
    job.Form_Unload();
}

} // namespace

SocketDialogJob::SocketDialogJob() = default;

SocketDialogJob::~SocketDialogJob() = default;

classComm& SocketDialogJob::Link() const
{
    return ComIntfcId == 1 ? ComGen::SecondaryComm() : ComGen::PrimaryComm();
}

void SocketDialogJob::Form_Load()
{
    loaded = true;
    if (Connecting()) {
        Guarded([this] {
            Link().RegisterForTcpConnect(this, false, false);
            Link().RegisterForTcpData(this, false, false);
        });
    }
}

void SocketDialogJob::WaitOnce()
{
    if (waitStep_)
        waitStep_();
    else
        General::Delay(0.1F, false);
}

void SocketDialogJob::Form_Activate()
{
    if (Connecting()) {
        // The flags are cleared before the connect is issued, so an answer that comes during that
        // call is kept.
        connectDone_ = false;
        connectFailed_ = false;
        waitsDone_ = 0;
        bool issued = false;
        Guarded([this, &issued] { issued = Link().MakeTcpConnection(false); });
        // A connect that could not even be issued will never complete.
        if (!issued)
            connectFailed_ = true;
        // The conditions are tested only here, so a connect that completes while events run still
        // costs one more wait step. A pass counts even when its events or its wait threw, which
        // bounds the loop: 500 passes of 0.1 s make about 50 s plus the time the events take. A
        // limit of 0 skips the wait.
        while (loaded && !connectDone_ && !connectFailed_ && waitsDone_ < waitLimit_) {
            Guarded([] { Platform::DoEvents(); });
            Guarded([this] { WaitOnce(); });
            ++waitsDone_;
        }
    } else if (SocketType == SocketTypeTcp) {
        Guarded([this] { Link().SetupTcpConnection(false); });
    } else if (SocketType == SocketTypeUdp && !MakeConnection) {
        Guarded([this] { Link().SetupUdpConnection(); });
    } else if (SocketType == SocketTypeIcmp && !MakeConnection) {
        Guarded([this] { Link().SetupIcmpConnection(); });
    }
}

void SocketDialogJob::Cancel()
{
    loaded = false;
}

void SocketDialogJob::Form_Unload()
{
    loaded = false;
    // The test and the choice of link read the job's variables again, so they must keep the values
    // they had at load, or the job stays on the lists it joined.
    if (Connecting())
        Guarded([this] { Link().DeRegisterForAllTcp(this, false); });
}

void SocketDialogJob::RxTcpData(std::string& /*rxStr*/, std::string /*tmpPeerAddrStr*/,
                                std::int16_t /*tmpPeerPort*/)
{
}

void SocketDialogJob::TcpConnect(bool tmpConnected)
{
    if (tmpConnected)
        connectDone_ = true;
}

void SocketDialogJob::TcpLastError(std::int16_t& errCode, std::string& /*errStr*/)
{
    // Other error codes leave the wait running.
    if (errCode == Platform::sckErrConnectionAborted || errCode == Platform::sckErrTimedOut)
        connectFailed_ = true;
}

namespace SocketDialog {

SocketDialogJob& Job()
{
    // Never destroyed: link objects may call it while they end at exit.
    static auto* job = new SocketDialogJob();
    return *job;
}

bool Loaded()
{
    return Job().loaded;
}

void Show(const SocketDialogRequest& request)
{
    // The shared job may be in the middle of its own wait here, so a separate job takes the
    // request and the outer one's variables and flags stay as they are.
    if (Showing()) {
        SocketDialogJob nested;
        nested.SetWaitLimit(Job().WaitLimit());
        nested.SetWaitStep(Job().WaitStep());
        nested.SocketType = request.SocketType;
        nested.MakeConnection = request.MakeConnection;
        nested.Blocking = request.Blocking;
        nested.ComIntfcId = request.ComIntfcId;
        RunUnseen(nested);
        return;
    }
    SocketDialogJob& job = Job();
    job.SocketType = request.SocketType;
    job.MakeConnection = request.MakeConnection;
    job.Blocking = request.Blocking;
    job.ComIntfcId = request.ComIntfcId;
    // Clears the flag on every way out, including a presenter that throws; otherwise later
    // requests would all be taken for nested ones.
    struct Reset {
        ~Reset() { Showing() = false; }
    } reset;
    Showing() = true;
    if (const auto& presenter = InstalledPresenter())
        presenter(job, request.labelText);
    else
        RunUnseen(job);
}

Presenter SetPresenter(Presenter presenter)
{
    return std::exchange(InstalledPresenter(), std::move(presenter));
}

std::string ConnectingText(const std::string& host, std::int32_t port)
{
    return "Connecting to Host (Remote)\r\nAddress: " + host + "\r\nPort: " + std::to_string(port);
}

} // namespace SocketDialog
