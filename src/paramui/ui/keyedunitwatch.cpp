#include "paramui/ui/keyedunitwatch.h"

#include "link/classcomm.h"
#include "link/heldunit.h"
#include "modem/lineturn.h"
#include "modem/ui/commandretryrule.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/guarded.h"
#include "paramui/ui/parmwindows.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

KeyedUnitWatch& KeyedUnitWatch::Instance()
{
    static QPointer<KeyedUnitWatch> instance;
    if (instance.isNull())
        instance = new KeyedUnitWatch(QCoreApplication::instance());
    return *instance;
}

KeyedUnitWatch::KeyedUnitWatch(QObject* parent) : QObject(parent)
{
    setObjectName("KeyedUnitWatch");
    timerWatch = new QTimer(this);
    timerWatch->setObjectName("timerWatch");
    timerWatch->setInterval(WatchInterval);
    connect(timerWatch, &QTimer::timeout, this,
            [this] { ParmUi::Guarded("timerWatch_Timer", [this] { timerWatch_Timer(); }); });
}

bool KeyedUnitWatch::Watching() const
{
    return CommandRetryRule::Link().Serves(this);
}

void KeyedUnitWatch::Watch()
{
    classComm& link = CommandRetryRule::Link();
    if (link.KeyedUnitsLeft().empty() && link.KeyingsHeld().empty())
        return;
    JoinLink(link);
    timerWatch->start();
    TryLater();
}

void KeyedUnitWatch::JoinLink(classComm& link)
{
    if (link.Serves(this))
        return;
    readsAt_.reset();
    reads_ = 0;
    offBeforeReadAt_.reset();
    // Joined only on an open port: joining would otherwise try to open it.
    if (link.GetCommPortOpen())
        link.RegisterForDsrChange(this, false);
}

void KeyedUnitWatch::TryLater()
{
    QTimer::singleShot(0, this, [this] { ParmUi::Guarded("timerWatch_Timer", [this] { timerWatch_Timer(); }); });
}

void KeyedUnitWatch::RxDsrChange(bool& dsrFlag)
{
    if (dsrFlag)
        TryLater();
}

void KeyedUnitWatch::LinkDeviceChanged(bool present)
{
    if (present)
        TryLater();
}

void KeyedUnitWatch::LinkTransmitterOff(std::uint64_t /*commandOrder*/)
{
    // The last mark may have ended: the watch ends with it.
    TryLater();
}

void KeyedUnitWatch::StopWatching(classComm& link)
{
    timerWatch->stop();
    readsAt_.reset();
    reads_ = 0;
    offBeforeReadAt_.reset();
    if (link.Serves(this))
        link.DeRegisterForDsrChange(this);
}

bool KeyedUnitWatch::MarkAwaitsUnit(classComm& link)
{
    const LinkEventCounts now = EventCountsOf(link);
    const formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    if (service.LastUnitReadAt() == now)
        return false; // the unit on the cable was read since its last line event
    if (service.CancelledAt() == now)
        return false; // the operator ended a read of it
    const auto& left = link.KeyedUnitsLeft();
    const auto& held = link.KeyingsHeld();
    // A window that let go of a unit and stays open reads its return itself while it is in
    // front: the watch leaves that return to it.
    const auto readByWindow = [&link](CommSubscriber* window) {
        return window != nullptr && link.Serves(window) && window->ReadsReturnItself();
    };
    return std::any_of(left.begin(), left.end(),
                       [&](const classComm::KeyedUnitLeft& mark) {
                           return !mark.Known(now) && !readByWindow(mark.letGoBy);
                       }) ||
           std::any_of(held.begin(), held.end(),
                       [&now](const classComm::KeyingHeld& keying) {
                           return keying.knownAt != now && !keying.window->ReadsReturnItself();
                       });
}

bool KeyedUnitWatch::ReadMayStart(classComm& link)
{
    if (Platform::OpenBoxes() > 0 || Platform::OpenNotices() > 0 || QApplication::activeModalWidget() != nullptr)
        return false;
    if (GlobalWindow<formParmsGetCurrent>().loaded)
        return false;
    // Asked without a box: the watcher is not the operator's, and a refusal is its cue to wait.
    return link.ExclusiveHolder(nullptr) == nullptr && link.RunningJobBesidesKeyings().empty();
}

bool KeyedUnitWatch::CountRead(classComm& link)
{
    const LinkEventCounts now = EventCountsOf(link);
    if (readsAt_ != now) {
        readsAt_ = now;
        reads_ = 0;
    }
    if (reads_ >= ReadsPerReturn)
        return false;
    ++reads_;
    return true;
}

void KeyedUnitWatch::timerWatch_Timer()
{
    classComm& link = CommandRetryRule::Link();
    if (link.KeyedUnitsLeft().empty() && link.KeyingsHeld().empty()) {
        StopWatching(link);
        return;
    }
    // Not on the link yet (its port was closed when the mark was left): joined once a window
    // has opened it.
    JoinLink(link);
    if (!link.Serves(this))
        return;
    if (!link.GetDSR())
        return;
    if (!MarkAwaitsUnit(link) || !ReadMayStart(link)) {
        SwitchOffBeforeRead(link);
        return;
    }
    if (!CountRead(link))
        return;
    // The read goes on behind whatever window the operator brings to the front meanwhile:
    // the unit is read and switched off at its return, not when the read's window is in
    // front again.
    // Marked before the load, so that the read loads out of sight.
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    service.forKeyedUnitWatch = true;
    if (!ParmWindows::ReadCurrentParameters(formParmsGetCurrent::ModeParms, nullptr, nullptr) || !service.loaded)
        service.forKeyedUnitWatch = false;
}

void KeyedUnitWatch::SwitchOffBeforeRead(classComm& link)
{
    const LinkEventCounts now = EventCountsOf(link);
    if (offBeforeReadAt_ == now || GlobalWindow<formParmsGetCurrent>().LastUnitReadAt() == now)
        return;
    // The windows whose keying, or whose unit let go of keyed, has not been told on the cable
    // since its last line event. A mark whose window has closed waits for the watch's read.
    std::vector<CommSubscriber*> keyers;
    for (const classComm::KeyingHeld& keying : link.KeyingsHeld())
        if (keying.knownAt != now && keying.window != nullptr)
            keyers.push_back(keying.window);
    for (const classComm::KeyedUnitLeft& mark : link.KeyedUnitsLeft())
        if (!mark.Known(now) && mark.letGoBy != nullptr && link.Serves(mark.letGoBy))
            keyers.push_back(mark.letGoBy);
    for (CommSubscriber* window : keyers) {
        // The list may change under a send: each window is asked only while it is still served.
        if (link.Serves(window) && window->SwitchOffUnitBack()) {
            offBeforeReadAt_ = now;
            return;
        }
    }
}

bool KeyedUnitWatch::SwitchOffAtReturn(CommandRetryRule& rule, std::optional<LinkEventCounts>& sentAt)
{
    classComm& link = CommandRetryRule::Link();
    if (!link.GetDSR())
        return false;
    const LinkEventCounts now = EventCountsOf(link);
    const formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    if (sentAt == now || service.loaded || service.LastUnitReadAt() == now || rule.CommandOutstanding() ||
        link.ExclusiveHolder(nullptr) != nullptr)
        return false;
    rule.localUnit = NoUnitAddress;
    sentAt = now;
    // A handler marks the send as aside from the window's steps: the window's wait for its unit
    // goes on and the answer is owed to the switch-off alone. The answer ends no keying; it
    // only frees the line at once, so that the window's later steps do not keep holding it.
    rule.SendAside("TXOFF", 0, [] { LineTurn::Primary().CheckSoon(); });
    return true;
}
