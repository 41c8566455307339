#include "app/toolhookups.h"

#include "calibration/ui/calibrationwindows.h"
#include "diagnostics/ui/diagwindows.h"
#include "firmware/ui/progflashservices.h"
#include "foundation/ui/mainservices.h"
#include "linktests/ui/linktestwindows.h"
#include "linktests/ui/testwindowkit.h"
#include "modem/ui/formprogcommentid.h"
#include "prodtest/ui/prodtestwindows.h"
#include "paramui/parmservices.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/parmwindows.h"
#include "terminal/terminalkinds.h"
#include "terminal/ui/formhextext.h"
#include "terminal/ui/terminalwindows.h"
#include "tuning/ui/tuningwindows.h"

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QTimer>
#include <utility>

namespace ToolHookups {
namespace {

using ParmsDone = std::function<void(bool parmsWereFound, bool typeMismatch)>;

// Stands in for a tool window on the read-current-parameters service's list: the service
// calls UpdateParms when its read ends and the request's own call-back gets the outcome; the
// window that asked is the one the service checks for being loaded and gives the focus back.
// Each request has its own stand-in, so a new request made while a read runs first ends that
// read and tells its requester, then registers itself.
class ParmReadRequest final : public ParmsSubscriber {
public:
    ParmReadRequest(ToolWindow* requester, ParmsDone done)
        : requester_(requester), done_(std::move(done))
    {
    }
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override
    {
        // Nothing of this object is touched after the call-back, which may run a modal box.
        ParmsDone done = std::move(done_);
        done_ = {};
        if (done)
            done(parmsWereFound, typeMismatch);
    }
    bool SubscriberLoaded() const override
    {
        return !requester_.isNull() && requester_->loaded;
    }
    void SubscriberTakeFocus() override
    {
        if (!requester_.isNull())
            requester_->SetFocusToWindow();
    }

private:
    QPointer<ToolWindow> requester_;
    ParmsDone done_;
};

std::vector<std::unique_ptr<ParmReadRequest>>& ParmReads()
{
    static std::vector<std::unique_ptr<ParmReadRequest>> requests;
    return requests;
}

void ReadCurrentParms(ToolWindow* requester, std::int32_t parmMode, ParmsDone done)
{
    auto& requests = ParmReads();
    auto request = std::make_unique<ParmReadRequest>(requester, std::move(done));
    ParmReadRequest* current = request.get();
    requests.push_back(std::move(request));
    // Ends a read under way (its requester is told) before this request is registered.
    ParmWindows::ReadCurrentParameters(parmMode, current);
    // Stand-ins whose read has ended are dropped once the present event has finished (one
    // of them may still be answering further up the call stack).
    formParmsGetCurrent* service = &GlobalWindow<formParmsGetCurrent>();
    QTimer::singleShot(0, service, [service] {
        std::erase_if(ParmReads(), [service](const std::unique_ptr<ParmReadRequest>& r) {
            return !service->IsRegistered(r.get());
        });
    });
}

void TerminalRxSpecial(int terminalKind, const std::string& text)
{
    if (terminalKind < 0 || terminalKind > 7)
        return;
    formHexText& terminal = TerminalWindows::Terminal(static_cast<TerminalKind>(terminalKind));
    if (terminal.loaded)
        terminal.RxSpecial(text);
}

} // namespace

void Install()
{
    // The comment/short-ID window reads the modem's set (without the channel table) through
    // the read service, and takes the user's set again when the parameter windows change it.
    formProgCommentID& commentId = GlobalWindow<formProgCommentID>();
    commentId.startParmsRead = [](formProgCommentID& window) {
        ReadCurrentParms(&window, 1, [&window](bool parmsWereFound, bool typeMismatch) {
            window.UpdateParms(parmsWereFound, typeMismatch);
        });
    };
    ParmServices::SetPeerWindowHooks({
        [] { GlobalWindow<formProgCommentID>().UpdateChanges(); },
        ProdTestWindows::ProdFreqsUpdateChanges,
        ProdTestWindows::ProdFreqsSaveChanges,
    });
    TuningWindows::SetPeerHooks({ProdTestWindows::OpenDacVals, LinkTestWindows::ShowPacketTest});

    LinkTestWindows::SetServices({
        [](bool count) { MainServices::IncrementTestNumber(count); },
        // The tests read the modem on the cable (unit 0) only.
        [](ToolWindow* requester, std::int16_t parmMode, UnitAddress, ParmsDone done) {
            ReadCurrentParms(requester, parmMode, std::move(done));
        },
        TerminalRxSpecial,
    });
    // Engineering debug runs of the programming window empty the loaded Primary terminals'
    // received text (and the terminal line counter) before the run command.
    ProgFlashServices::SetClearPrimaryTerminals([] {
        for (const TerminalKind kind : {TerminalKind::PrimaryAscii, TerminalKind::PrimaryHex})
            if (formHexText& terminal = TerminalWindows::Terminal(kind); terminal.loaded)
                terminal.buttonClearRx_Click();
    });
}

void Remove()
{
    GlobalWindow<formProgCommentID>().startParmsRead = {};
    ParmServices::SetPeerWindowHooks({});
    TuningWindows::SetPeerHooks({});
    LinkTestWindows::SetServices({});
    ProgFlashServices::SetClearPrimaryTerminals({});
    ParmReads().clear();
}

void RestoreWindowSettings(const std::string& iniFileName)
{
    LinkTestWindows::RestoreWindowSettings(iniFileName);
    // Also loads the alarm and filter file the filter window names.
    DiagWindows::RestoreFormParameters(iniFileName);
    TuningWindows::RestoreFormParameters(iniFileName);
    CalibrationWindows::RestoreFormParameters(iniFileName);
    // Also reads "Rx Freq" and "Tx Freq" of the engineering console.
    ProdTestWindows::RestoreFormParameters(iniFileName);
}

void SaveWindowSettings(const std::string& iniFileName)
{
    LinkTestWindows::SaveWindowSettings(iniFileName);
    DiagWindows::SaveFormParameters(iniFileName);
    TuningWindows::SaveFormParameters(iniFileName);
    CalibrationWindows::SaveFormParameters(iniFileName);
    ProdTestWindows::SaveFormParameters(iniFileName);
}

} // namespace ToolHookups
