#include "app/toolhookups.h"

#include "foundation/ui/mainservices.h"
#include "linktests/ui/linktestwindows.h"
#include "linktests/ui/testwindowkit.h"
#include "modem/ui/formprogcommentid.h"
#include "prodtest/ui/prodtestwindows.h"
#include "paramui/parmservices.h"
#include "paramui/ui/parmwindows.h"
#include "terminal/terminalkinds.h"
#include "terminal/ui/formhextext.h"
#include "terminal/ui/terminalwindows.h"
#include "tuning/ui/tuningwindows.h"

#include <functional>
#include <memory>
#include <utility>

namespace ToolHookups {
namespace {

using ParmsDone = std::function<void(bool parmsWereFound, bool typeMismatch)>;

// Stands in for a tool window on the read-current-parameters service's list: the service
// calls UpdateParms when its read ends, and the request's own call-back gets the outcome.
// One read runs at a time (a new request ends the one under way), so one stand-in serves.
class ParmReadRequest final : public ParmsSubscriber {
public:
    void Start(std::int32_t parmMode, ParmsDone done)
    {
        done_ = std::move(done);
        ParmWindows::ReadCurrentParameters(parmMode, this);
    }
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override
    {
        ParmsDone done = std::move(done_);
        done_ = {};
        if (done)
            done(parmsWereFound, typeMismatch);
    }

private:
    ParmsDone done_;
};

std::unique_ptr<ParmReadRequest>& ParmRead()
{
    static std::unique_ptr<ParmReadRequest> request;
    return request;
}

void ReadCurrentParms(std::int32_t parmMode, ParmsDone done)
{
    auto& request = ParmRead();
    if (!request)
        request = std::make_unique<ParmReadRequest>();
    request->Start(parmMode, std::move(done));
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
        ReadCurrentParms(1, [&window](bool parmsWereFound, bool typeMismatch) {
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
        [](std::int16_t parmMode, UnitAddress, ParmsDone done) {
            ReadCurrentParms(parmMode, std::move(done));
        },
        TerminalRxSpecial,
    });
}

void Remove()
{
    GlobalWindow<formProgCommentID>().startParmsRead = {};
    ParmServices::SetPeerWindowHooks({});
    TuningWindows::SetPeerHooks({});
    LinkTestWindows::SetServices({});
    ParmRead().reset();
}

} // namespace ToolHookups
