/*
 * Turns plain Enter and Escape presses that reach a tool window into button clicks. Install hangs
 * one filter on the window, and eventFilter picks the button and clicks it. The filter object also
 * marks its window: KeyWindowOf looks for it to tell which of several nested windows a button
 * belongs to, so the lookups find nothing for a window without the filter.
 */
#include "foundation/ui/dialogkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace {

constexpr const char* CancelProperty = "cancelButton";

// True when the button is one the operator could press now in the window.
bool Pressable(const QAbstractButton* button, const QWidget& window)
{
    // isVisibleTo asks whether the button would show if the window did, so hidden parents between
    // the two count as well.
    return button != nullptr && button->isEnabled() && button->isVisibleTo(&window);
}

// The button's own window among nested tool windows: the nearest ancestor with a DialogKeys
// filter.
const QWidget* KeyWindowOf(const QWidget* widget)
{
    for (const QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget())
        if (parent->findChild<DialogKeys*>(QString(), Qt::FindDirectChildrenOnly) != nullptr)
            return parent;
    return nullptr;
}

} // namespace

DialogKeys::DialogKeys(QWidget& window) : QObject(&window), window_(window) {}

void DialogKeys::Install(QWidget& window)
{
    if (window.findChild<DialogKeys*>(QString(), Qt::FindDirectChildrenOnly) != nullptr)
        return;
    // The window is the filter's QObject parent and deletes it.
    window.installEventFilter(new DialogKeys(window));
}

void DialogKeys::SetCancelButton(QAbstractButton& button)
{
    button.setProperty(CancelProperty, true);
}

bool DialogKeys::IsCancelButton(const QAbstractButton& button)
{
    return button.property(CancelProperty).toBool();
}

QPushButton* DialogKeys::DefaultButtonOf(const QWidget& window)
{
    // findChildren also goes down into nested tool windows, so a default button found there must
    // be passed over.
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->isDefault() && KeyWindowOf(button) == &window)
            return button;
    return nullptr;
}

QPushButton* DialogKeys::DefaultButton() const
{
    return DefaultButtonOf(window_);
}

QAbstractButton* DialogKeys::CancelButton() const
{
    for (QAbstractButton* button : window_.findChildren<QAbstractButton*>())
        if (IsCancelButton(*button) && KeyWindowOf(button) == &window_)
            return button;
    return nullptr;
}

bool DialogKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &window_ || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the keypad carries KeypadModifier; without masking it out that key would be refused
    // like Ctrl+Enter.
    const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
    if (held != Qt::NoModifier)
        return false;

    QAbstractButton* target = nullptr;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (focused != nullptr && window_.isAncestorOf(focused) && KeyWindowOf(focused) == &window_)
            target = focused;
        else
            target = DefaultButton();
    } else if (key->key() == Qt::Key_Escape) {
        target = CancelButton();
    } else {
        return false;
    }
    // With no button to press the key is left unhandled and travels on.
    if (target == nullptr)
        return false;
    if (Pressable(target, window_))
        target->click();
    return true;
}
