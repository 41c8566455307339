// The main window's side of the main-window seam beyond its status bar and file commands:
// the parameter read and job services, the terminals, the windows that keep their own copy of
// a parameter set, and the windows one window opens for another.
#include "app/mdimain.h"

#include "linktests/ui/linktestwindows.h"
#include "modem/ui/formprogcommentid.h"
#include "paramui/parmservices.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/parmwindows.h"
#include "prodtest/ui/prodtestwindows.h"
#include "terminal/terminalkinds.h"
#include "terminal/ui/formhextext.h"
#include "terminal/ui/terminalwindows.h"

#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Stands in for a tool window on a parameter service's list: the service calls it when its
// read or job ends and the request's own call-back gets the outcome; the window that asked is
// the one the service checks for being loaded and gives the focus back. Each request has its
// own stand-in, so a new request made while one runs first ends that one and tells its
// requester, then registers itself.
template <class Subscriber>
class StandIn : public Subscriber {
public:
    explicit StandIn(ToolWindow& requester) : requester_(&requester), load_(requester.LoadSerial()) {}
    // The requester in the load that asked (a window unloaded and shown again meanwhile runs
    // another job, which is not told how this one's request ended).
    bool SubscriberLoaded() const override { return !requester_.isNull() && requester_->LoadedAs(load_); }
    void SubscriberTakeFocus() override
    {
        if (SubscriberLoaded())
            requester_->SetFocusToWindow();
    }
    bool SubscriberIsActiveChild() const override { return SubscriberLoaded() && requester_->IsActiveChild(); }
    // The service has been handed this stand-in: once it no longer holds it, it may go.
    bool handedOver = false;

protected:
    // Hands the outcome to the request's call-back once. Nothing of this object is touched
    // after the call-back, which may run a modal box.
    template <class Done, class... Outcome>
    static void Deliver(Done& pending, Outcome&... outcome)
    {
        Done done = std::move(pending);
        pending = {};
        if (done)
            done(outcome...);
    }

private:
    QPointer<ToolWindow> requester_;
    std::uint64_t load_;
};

class ParmReadRequest final : public StandIn<ParmsSubscriber> {
public:
    ParmReadRequest(ToolWindow& requester, MainWindowSeam::ParmsReadDone done)
        : StandIn(requester), done_(std::move(done))
    {
    }
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override
    {
        Deliver(done_, parmsWereFound, typeMismatch);
    }

private:
    MainWindowSeam::ParmsReadDone done_;
};

class ParmJobRequest final : public StandIn<ProgCompleteSubscriber> {
public:
    ParmJobRequest(ToolWindow& requester, MainWindowSeam::ParmJobDone done)
        : StandIn(requester), done_(std::move(done))
    {
    }
    void ProgrammingComplete(bool& programCompleted) override { Deliver(done_, programCompleted); }

private:
    MainWindowSeam::ParmJobDone done_;
};

template <class Request>
std::vector<std::unique_ptr<Request>>& Requests()
{
    static std::vector<std::unique_ptr<Request>> requests;
    return requests;
}

// Keeps a new stand-in until the service has been handed it and holds it no more. The service
// is handed it by hand(kept), which may run a box (the service ends the run under way first
// and tells its requester), and so the event loop: a stand-in not yet handed over stays.
// Once the present event has finished, every stand-in handed over that the service no longer
// holds is dropped; a stand-in the service is calling back counts as held until its round of
// call-backs is over.
template <class Request, class Service, class Hand>
void HandOver(std::unique_ptr<Request> request, Service& service, Hand&& hand)
{
    Request* kept = request.get();
    Requests<Request>().push_back(std::move(request));
    hand(kept);
    kept->handedOver = true;
    Service* held = &service;
    QTimer::singleShot(0, held, [held] {
        std::erase_if(Requests<Request>(), [held](const std::unique_ptr<Request>& r) {
            return r->handedOver && !held->IsRegistered(r.get());
        });
    });
}

} // namespace

bool MDIMain::ReadCurrentParms(ToolWindow& requester, std::int32_t parmMode, Start start, ParmsReadDone done)
{
    StartRequest(start, requester, [&requester, parmMode, done = std::move(done)]() mutable {
        auto request = std::make_unique<ParmReadRequest>(requester, std::move(done));
        // Ends a read under way (its requester is told) before this request is registered.
        HandOver(std::move(request), GlobalWindow<formParmsGetCurrent>(), [parmMode, &requester](ParmReadRequest* kept) {
            ParmWindows::ReadCurrentParameters(parmMode, kept, &requester);
        });
    });
    return true;
}

bool MDIMain::RunParmJob(ToolWindow& requester, std::int32_t parmMode, std::int32_t zovaShortID, Start start,
                         ParmJobDone done, const ExpectedUnit& expected)
{
    StartRequest(start, requester, [&requester, parmMode, zovaShortID, expected, done = std::move(done)]() mutable {
        auto request = std::make_unique<ParmJobRequest>(requester, std::move(done));
        HandOver(std::move(request), GlobalWindow<formParmsRdWr>(),
                 [parmMode, zovaShortID, expected, &requester](ParmJobRequest* kept) {
                     ParmWindows::StartParmJob(parmMode, true, zovaShortID, kept, &requester, expected);
                 });
    });
    return true;
}

void MDIMain::ForgetParmRequests()
{
    Requests<ParmReadRequest>().clear();
    Requests<ParmJobRequest>().clear();
}

void MDIMain::ClearPrimaryTerminals()
{
    for (const TerminalKind kind : {TerminalKind::PrimaryAscii, TerminalKind::PrimaryHex})
        if (formHexText& terminal = TerminalWindows::Terminal(kind); terminal.loaded)
            terminal.buttonClearRx_Click();
}

void MDIMain::TerminalRxSpecial(int terminalKind, const std::string& text)
{
    if (terminalKind < 0 || terminalKind > 7)
        return;
    formHexText& terminal = TerminalWindows::Terminal(static_cast<TerminalKind>(terminalKind));
    if (terminal.loaded)
        terminal.RxSpecial(text);
}

void MDIMain::CommentIdUpdateChanges()
{
    GlobalWindow<formProgCommentID>().UpdateChanges();
}

void MDIMain::ProdFreqsUpdateChanges()
{
    ProdTestWindows::ProdFreqsUpdateChanges();
}

void MDIMain::ProdFreqsSaveChanges()
{
    ProdTestWindows::ProdFreqsSaveChanges();
}

void MDIMain::ShowDacValues()
{
    ProdTestWindows::OpenDacVals();
}

void MDIMain::ShowPacketTest()
{
    LinkTestWindows::ShowPacketTest();
}
