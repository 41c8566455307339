// The socket connection dialog's work: the modal wait in which a link object makes a TCP
// connection, or sets its TCP, UDP or ICMP socket up before listening or opening it.
//
// A link fills the dialog's variables and shows it modally (SocketDialog::Show); the dialog
// calls back into that link, waits (for a connection) and closes itself; the link judges the
// outcome from its own state afterwards. The window (formSocketDialog, library link_ui) is
// only the face of the one SocketDialogJob: it shows the label and the Cancel button. Without
// a window installed the job runs all the same, unseen.
#pragma once

#include "link/commsubscriber.h"

#include <cstdint>
#include <functional>
#include <string>

class classComm;

inline constexpr std::int32_t SocketTypeTcp = 0;
inline constexpr std::int32_t SocketTypeIcmp = 1;
inline constexpr std::int32_t SocketTypeUdp = 17;

// What a link asks of the dialog.
struct SocketDialogRequest {
    std::int32_t SocketType = SocketTypeTcp;
    bool MakeConnection = false;
    bool Blocking = false;
    std::int16_t ComIntfcId = 0;
    std::string labelText; // "Connecting to Host (Remote)" CR LF "Address: ..." CR LF "Port: ..."
};

class SocketDialogJob final : public CommSubscriber {
public:
    // The dialog's variables, set by the link before it shows the dialog.
    std::int32_t SocketType = SocketTypeTcp; // 0 TCP, 17 UDP, 1 ICMP; others: nothing to do
    bool MakeConnection = false;             // TCP: connect and wait
    bool Blocking = false;                   // kept; the dialog always connects non-blocking
    std::int16_t ComIntfcId = 0;             // 1: the Secondary link; else the Primary link
    // True from load until unload or a cancel; other windows' timers stand still meanwhile.
    bool loaded = false;

    SocketDialogJob();
    ~SocketDialogJob() override;

    // Load: for a connection, joins the chosen link's TCP connect and data lists.
    void Form_Load();
    // Does the job; for a connection waits until it is made, fails, is cancelled or the
    // wait runs out. The dialog closes after it.
    void Form_Activate();
    // Cancel button or Escape: ends the wait only.
    void Cancel();
    // Unload: leaves the TCP lists (without disconnecting).
    void Form_Unload();

    // Callbacks of the chosen link while subscribed.
    void RxTcpData(std::string& rxStr, std::string tmpPeerAddrStr,
                   std::int16_t tmpPeerPort) override;
    void TcpConnect(bool tmpConnected) override;
    void TcpLastError(std::int16_t& errCode, std::string& errStr) override;

    // The wait: at most kWaitLimit waits of 0.1 s, events running before each. Tests
    // shorten the bound and replace the 0.1 s wait; an empty step restores the default.
    static constexpr int kWaitLimit = 500;
    void SetWaitLimit(int waits) { waitLimit_ = waits < 0 ? 0 : waits; }
    int WaitLimit() const { return waitLimit_; }
    void SetWaitStep(std::function<void()> step) { waitStep_ = std::move(step); }
    const std::function<void()>& WaitStep() const { return waitStep_; }

    bool ConnectDone() const { return connectDone_; }
    bool ConnectFailed() const { return connectFailed_; }
    int WaitsDone() const { return waitsDone_; }

private:
    classComm& Link() const;
    bool Connecting() const { return SocketType == SocketTypeTcp && MakeConnection; }
    void WaitOnce();

    bool connectDone_ = false;
    bool connectFailed_ = false;
    int waitsDone_ = 0;
    int waitLimit_ = kWaitLimit;
    std::function<void()> waitStep_;
};

namespace SocketDialog {

// The dialog's one job (its variables keep their last values between uses).
SocketDialogJob& Job();
// Whether the dialog is loaded now.
bool Loaded();

// Shows the dialog for the request, modally, and returns when it has closed. A request made
// while the dialog is already open (from an event inside its wait) is carried out at once
// without a second window.
void Show(const SocketDialogRequest& request);

// The window: shows the job's label, runs Form_Load, Form_Activate and Form_Unload modally.
using Presenter = std::function<void(SocketDialogJob& job, const std::string& labelText)>;
// Installs the window (link_ui does); an empty one leaves the job unseen. Returns the
// previous one.
Presenter SetPresenter(Presenter presenter);

// "Connecting to Host (Remote)" CR LF "Address: " host CR LF "Port: " port.
std::string ConnectingText(const std::string& host, std::int32_t port);

} // namespace SocketDialog
