#include "link/ui/holdgate.h"

#include "foundation/ui/toolwindow.h"
#include "foundation/ui/toolwindowhook.h"
#include "link/linkhold.h"

#include <QPointer>
#include <QTimer>

namespace LinkHoldGate {

namespace {

// The object through which the window works over the links, if it works over any.
const CommSubscriber* SubscriberOf(const ToolWindow& window)
{
    if (const auto* engineWindow = dynamic_cast<const ComGen::EngineWindow*>(&window))
        return &engineWindow->LinkSubscriber();
    return dynamic_cast<const CommSubscriber*>(&window);
}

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
}

void Remove()
{
    ToolWindows::SetActivationGate(nullptr);
    ComGen::SetHolderToFront(nullptr);
}

} // namespace LinkHoldGate
