#include "platform/widgetapplication.h"

#include "platform/dialogs.h"
#include "platform/widgetdialogs.h"

#include <QEvent>
#include <QThread>

#include <optional>

#include <utility>

namespace Platform {

namespace {

// The origin of what an event's handler asks for: the operator's keys and mouse buttons (and the
// shortcuts, menus and buttons they work), a close asked by the window system; the program's own
// for a timer's tick, a call queued for later, a socket's or a serial port's notification. Any
// other event (a paint, a focus change, a close sent by code) is part of the code around it.
std::optional<Origin> OriginOf(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return Origin::OperatorAct;
    case QEvent::Close:
        if (event.spontaneous())
            return Origin::OperatorAct;
        return std::nullopt;
    case QEvent::Timer:
    case QEvent::ZeroTimerEvent:
    case QEvent::MetaCall:
    case QEvent::SockAct:
    case QEvent::SockClose:
        return Origin::OwnWork;
    default:
        return std::nullopt;
    }
}

} // namespace

bool WidgetApplication::Delivery::operator()() const
{
    return app_.DeliverPlain(receiver_, event_);
}

WidgetApplication::WidgetApplication(int& argc, char** argv) : QApplication(argc, argv) {}

WidgetApplication::~WidgetApplication() = default;

bool WidgetApplication::SetDeliveryHook(DeliveryHook hook)
{
    auto* app = dynamic_cast<WidgetApplication*>(QCoreApplication::instance());
    if (app == nullptr)
        return false;
    app->hook_ = std::move(hook);
    return true;
}

bool WidgetApplication::DeliverPlain(QObject* receiver, QEvent* event)
{
    return QApplication::notify(receiver, event);
}

bool WidgetApplication::notify(QObject* receiver, QEvent* event)
{
    // The notes belong to the one thread every window runs on.
    if (receiver == nullptr || QThread::currentThread() != thread())
        return DeliverPlain(receiver, event);
    // Whether a box asked for now is a modal window's own (platform/dialogs.h).
    const ModalWindowCode modalWindowCode(ModalWindowOf(receiver));
    // Whose a box or a read asked for meanwhile is (platform/dialogs.h).
    const OriginNote origin(event != nullptr ? OriginOf(*event) : std::nullopt);
    if (!hook_)
        return DeliverPlain(receiver, event);
    // A copy: the hook may be replaced while an event it wraps is delivered.
    const DeliveryHook hook = hook_;
    return hook(receiver, Delivery(*this, receiver, event));
}

} // namespace Platform
