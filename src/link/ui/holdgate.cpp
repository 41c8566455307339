#include "link/ui/holdgate.h"

#include "foundation/ui/toolwindow.h"
#include "foundation/ui/toolwindowhook.h"
#include "link/linkhold.h"
#include "platform/widgetapplication.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

namespace LinkHoldGate {

namespace {

using ComGen::SubscriberOf;

// From the event loop: the window refused may still be on its way to the front (its own
// Show asks for the activation once its load has finished).
void HolderToFront(const CommSubscriber& holder)
{
    for (ToolWindow* window : ToolWindow::AllWindows())
        if (window->loaded && SubscriberOf(*window) == &holder) {
            QTimer::singleShot(0, window, [target = QPointer<ToolWindow>(window)] {
                if (!target.isNull() && target->loaded)
                    target->SetFocusToWindow();
            });
            return;
        }
}

// The tool window an event is for: the window itself, one of its widgets or timers, or the
// sub-window that hosts it (its close box, its activation).
ToolWindow* WindowOf(QObject* receiver)
{
    for (QObject* object = receiver; object != nullptr; object = object->parent()) {
        if (auto* window = qobject_cast<ToolWindow*>(object))
            return window;
        if (auto* host = qobject_cast<QMdiSubWindow*>(object))
            return qobject_cast<ToolWindow*>(host->widget());
    }
    return nullptr;
}

// A tick of a timer, or a call queued for later, is the work of the window it is for, not
// an act of the operator's.
bool IsOwnWork(const QEvent* event)
{
    if (event == nullptr)
        return false;
    switch (event->type()) {
    case QEvent::Timer:
    case QEvent::MetaCall:
        return true;
    default:
        return false;
    }
}

// Every event is delivered as the act of the window it is for (no window's for any other
// object), so that what the window's code sends meanwhile is judged as its own at the link.
bool DeliverAsItsWindow(QObject* receiver, const Platform::WidgetApplication::Delivery& deliver)
{
    ComGen::Actor actor;
    if (const ToolWindow* window = WindowOf(receiver))
        actor = IsOwnWork(deliver.Event()) ? ComGen::Actor::OwnWorkOf(SubscriberOf(*window))
                                           : ComGen::Actor{true, SubscriberOf(*window)};
    const ComGen::ActingAs acting(actor);
    return deliver();
}

// A window's own activation handlers run as its act, whichever event led to them.
void RunAsItsWindow(ToolWindow& window, const std::function<void()>& act)
{
    const ComGen::ActingAs acting(SubscriberOf(window));
    act();
}

} // namespace

bool MayActivate(ToolWindow& window, bool handedOver)
{
    const CommSubscriber* subscriber = SubscriberOf(window);
    if (subscriber == nullptr)
        return true;
    const CommSubscriber* holder = ComGen::LinkHolder(*subscriber);
    if (holder == nullptr)
        return true;
    if (handedOver)
        ComGen::BringHolderToFront(*holder);
    else
        ComGen::TellHoldRefusal(*holder);
    return false;
}

void Install()
{
    ToolWindows::SetActivationGate(MayActivate);
    ComGen::SetHolderToFront(HolderToFront);
    Platform::WidgetApplication::SetDeliveryHook(DeliverAsItsWindow);
    ToolWindows::SetWindowActHook(RunAsItsWindow);
}

void Remove()
{
    ToolWindows::SetActivationGate(nullptr);
    ComGen::SetHolderToFront(nullptr);
    Platform::WidgetApplication::SetDeliveryHook(nullptr);
    ToolWindows::SetWindowActHook(nullptr);
}

} // namespace LinkHoldGate
