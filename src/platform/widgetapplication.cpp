#include "platform/widgetapplication.h"

#include "platform/dialogs.h"
#include "platform/widgetdialogs.h"

#include <QThread>

#include <utility>

namespace Platform {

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
    if (!hook_)
        return DeliverPlain(receiver, event);
    // A copy: the hook may be replaced while an event it wraps is delivered.
    const DeliveryHook hook = hook_;
    return hook(receiver, Delivery(*this, receiver, event));
}

} // namespace Platform
