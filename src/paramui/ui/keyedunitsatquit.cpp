#include "paramui/ui/keyedunitsatquit.h"

#include "foundation/ui/mainwindowseam.h"
#include "foundation/ui/quitboxgate.h"
#include "foundation/ui/toolwindow.h"
#include "foundation/ui/windowservices.h"
#include "link/classcomm.h"
#include "link/heldunit.h"
#include "modem/records.h"
#include "modem/ui/commandretryrule.h"
#include "modem/ui/unitwriter.h"
#include "paramui/ui/guarded.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace KeyedUnitsAtQuit {

namespace {

struct QuitState {
    // The units the operator agreed to leave keyed in the quit under way.
    std::vector<UnitLeftBehind> agreed;
    // The quit waits for a job or a read under way (WaitForLineJob, WaitForKeyedUnitRead).
    bool waitsForLineJob = false;
    // The operator was told that the quit waits for a job.
    bool toldOfJob = false;
    // The end of what the quit waited for has asked the main window's close again, and that
    // close has not run yet.
    bool resumeAsked = false;
    // From the main window's close until the program ends or the quit is refused.
    bool underWay = false;
};

QuitState& State()
{
    static QuitState state;
    return state;
}

void AddOnce(std::vector<UnitLeftBehind>& units, UnitLeftBehind left)
{
    const bool known = std::any_of(units.begin(), units.end(),
                                   [&left](const UnitLeftBehind& unit) { return unit.unit.SameAs(left.unit); });
    if (!known)
        units.push_back(std::move(left));
}

} // namespace

std::vector<UnitLeftBehind> UnitsLeftBehind()
{
    std::vector<UnitLeftBehind> units;
    std::vector<ExpectedUnit> readAtQuit;
    for (ToolWindow* window : ToolWindow::AllWindows()) {
        if (window == nullptr || !window->loaded)
            continue;
        for (const ExpectedUnit& unit : window->KeyedUnitsOutOfReach())
            AddOnce(units, UnitLeftBehind{unit, window->PlainCaptionText()});
        for (const ExpectedUnit& unit : window->MarksReadAtQuit())
            readAtQuit.push_back(unit);
    }
    classComm& link = CommandRetryRule::Link();
    const LinkEventCounts now = EventCountsOf(link);
    const bool onCable = link.GetDSR();
    for (const classComm::KeyedUnitLeft& mark : link.KeyedUnitsLeft()) {
        const bool read = std::any_of(readAtQuit.begin(), readAtQuit.end(),
                                      [&mark](const ExpectedUnit& unit) { return unit.SameAs(mark.unit); });
        // A mark the unit on the cable was settled for (the operator said it is another Modem,
        // or its serial number did, or it confirmed its switch-off) is of a unit that may
        // still transmit elsewhere: it is named, with what is known of the unit on the cable.
        if (!read)
            AddOnce(units, UnitLeftBehind{mark.unit, mark.keyedBy, onCable && mark.settledAt == now});
    }
    return units;
}

std::string UnitLine(const UnitLeftBehind& left)
{
    std::string line;
    if (left.unit.Serial() != 0) {
        ModemIdentity identity;
        identity.serialNumber = left.unit.Serial();
        line = "Modem Serial Number " + General::SerialNumberText(identity);
    } else {
        line = "Modem without a Serial Number";
        if (const std::optional<std::uint32_t> given = left.unit.GivenSerial()) {
            ModemIdentity identity;
            identity.serialNumber = *given;
            line += " (given Serial Number " + General::SerialNumberText(identity) + " since)";
        }
    }
    if (!left.keyedBy.empty())
        line += ", keyed by " + left.keyedBy;
    if (left.unitOnCableSettled)
        line += SettledOnCableNote;
    return line;
}

bool AgreeToLeaveUnits()
{
    QuitState& state = State();
    // A box answered after the operator already agreed in this quit names only units new since.
    std::vector<UnitLeftBehind> units = UnitsLeftBehind();
    std::erase_if(units, [](const UnitLeftBehind& left) { return Agreed(left.unit); });
    if (units.empty())
        return true;
    std::string text = Heading;
    for (const UnitLeftBehind& left : units)
        text += "\r\n    " + UnitLine(left);
    text += "\r\n";
    text += Tail;
    // No is the default: Enter keeps the program running. A question that a read of a unit
    // raises while the box is open waits for its answer (QuitBoxGate).
    const bool leave = QuitBoxGate::Ask(text, Platform::MsgButtons::YesNo, Platform::MsgIcon::Exclamation, Title, 2,
                                        Platform::MsgResult::Yes) == Platform::MsgResult::Yes;
    if (!leave) {
        // Nothing ends: every window stays open with what it holds, lets go of such a unit to
        // the link's marks, and resumes no quit. The read that finds a marked unit switches it
        // off: a window's, or the link's watch.
        std::vector<QPointer<ToolWindow>> windows;
        for (ToolWindow* window : ToolWindow::AllWindows())
            windows.emplace_back(window);
        for (const QPointer<ToolWindow>& window : windows)
            if (!window.isNull() && window->loaded)
                ParmUi::Guarded("StayAtQuit", [&window] { window->StayAtQuit(); });
        return false;
    }
    // What the operator agreed stays agreed for this quit: a unit named here is not asked about
    // again, whether it came back while the box was open (and was read and switched off, or
    // not) and went away again, or not.
    for (UnitLeftBehind& left : units)
        if (!Agreed(left.unit))
            state.agreed.push_back(std::move(left));
    return true;
}

bool Agreed(const ExpectedUnit& unit)
{
    const std::vector<UnitLeftBehind>& agreed = State().agreed;
    return std::any_of(agreed.begin(), agreed.end(),
                       [&unit](const UnitLeftBehind& left) { return left.unit.SameAs(unit); });
}

void NoteTold(const ExpectedUnit& unit)
{
    if (!Agreed(unit))
        State().agreed.push_back(UnitLeftBehind{unit, {}});
}

bool QuitPutOff()
{
    if (State().waitsForLineJob)
        return true;
    const std::vector<ToolWindow*> windows = ToolWindow::AllWindows();
    return std::any_of(windows.begin(), windows.end(), [](const ToolWindow* window) {
        return window != nullptr && window->loaded && window->HoldsPutOffQuit();
    });
}

void EndQuit()
{
    State() = QuitState{};
    ToolWindow::SetQuitGoes(false);
}

namespace {

// The job the quit waits for: one that holds either link for itself alone, else one of a loaded
// window that writes to a unit; "" when none is under way.
std::string LineJobUnderWay()
{
    for (const classComm* link : {&ComGen::PrimaryComm(), &ComGen::SecondaryComm()}) {
        std::string job = link->ExclusiveJob(nullptr);
        if (!job.empty())
            return job;
    }
    for (const ToolWindow* window : ToolWindow::AllWindows()) {
        if (window == nullptr || !window->loaded)
            continue;
        std::string job = window->UnitWriteJob();
        if (!job.empty())
            return job;
    }
    return {};
}

// A window's read of a unit it keyed, after a line event, is under way. (The link's watch reads
// a unit it remembers again and again while the unit does not answer: the quit does not wait
// for it, and names the units the link remembers.)
bool KeyedUnitReadUnderWay()
{
    const std::vector<ToolWindow*> windows = ToolWindow::AllWindows();
    return std::any_of(windows.begin(), windows.end(), [](const ToolWindow* window) {
        return window != nullptr && window->loaded && window->ReadsKeyedUnitBack();
    });
}

} // namespace

bool WaitForKeyedUnitRead(bool agreed)
{
    QuitState& state = State();
    state.resumeAsked = false;
    if (!agreed || !KeyedUnitReadUnderWay())
        return false;
    state.waitsForLineJob = true;
    return true;
}

bool WaitForLineJob(bool agreed)
{
    QuitState& state = State();
    state.resumeAsked = false;
    const std::string job = agreed ? LineJobUnderWay() : std::string();
    if (job.empty()) {
        state.waitsForLineJob = false;
        return false;
    }
    state.waitsForLineJob = true;
    if (!std::exchange(state.toldOfJob, true)) {
        // A notice: the job goes on behind it, and its own boxes wait for the answer.
        Platform::MsgBoxNotice(job + WaitsForLineJobTail, Platform::MsgIcon::Information);
    }
    return true;
}

bool WaitsForLineJob()
{
    return State().waitsForLineJob;
}

void LineJobEnded()
{
    // A job that waits for the unit starts once no other job has it.
    UnitWriter::JobEnded();
    QuitState& state = State();
    if (!state.waitsForLineJob || state.resumeAsked || !LineJobUnderWay().empty() || KeyedUnitReadUnderWay())
        return;
    // The main window's close asks again once the end has finished (the job window's unload,
    // and what the windows it hands the front to start then): what the operator answered in
    // this quit stands, and the quit goes on where it waited. Until that close runs the quit
    // still counts as waiting (QuitPutOff), so that a close of the main window already under
    // way (a notice of its own open) does not take the quit for refused.
    state.resumeAsked = true;
    if (QCoreApplication* app = QCoreApplication::instance(); app != nullptr)
        QTimer::singleShot(0, app, [] { MainWindowSeam::Current().CloseMainWindow(); });
    else
        MainWindowSeam::Current().CloseMainWindow();
}

bool ResumeAsked()
{
    return State().resumeAsked;
}

bool QuitUnderWay()
{
    return State().underWay;
}

void BeginQuit()
{
    State().underWay = true;
}

} // namespace KeyedUnitsAtQuit
