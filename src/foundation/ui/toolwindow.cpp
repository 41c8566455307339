#include "foundation/ui/toolwindow.h"
#include "foundation/ui/toolwindowhook.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/ui/dialogkeys.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/windowservices.h"
#include "platform/dialogs.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

namespace ToolWindows {
// Whether the activation gate (SetActivationGate) lets the window's Form_Activate run.
bool MayActivate(ToolWindow& window, bool handedOver);
// Runs act as the act of the window (SetWindowActHook).
void RunAsWindow(ToolWindow& window, const std::function<void()>& act);
} // namespace ToolWindows

// The sub-window that hosts a tool window: its close (the title-bar button, the system
// menu, QMdiArea::closeAllSubWindows) goes through the window's unload.
//
// The sub-window is never deleted beneath a handler of its own that is still running: a
// close-box click may ask a question, whose box runs the event loop, and the window's job may
// end and unload the window meanwhile. The frame then hides at once and is deleted once the
// click's handler has returned (a frame deleted beneath it would crash on the way back).
class ToolSubWindow final : public QMdiSubWindow {
public:
    explicit ToolSubWindow(ToolWindow* owner) : owner_(owner)
    {
        setAttribute(Qt::WA_DeleteOnClose);
    }

    // True while one of the frame's own event handlers runs.
    bool Busy() const { return depth_ > 0; }

    // The window has unloaded from this frame while a handler of the frame runs: the frame
    // hides now, and closes and goes once its handlers have returned.
    void RetireWhenIdle()
    {
        DeleteWhenIdle();
        hide();
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::DeferredDelete)
            return QMdiSubWindow::event(event); // deletes this frame
        ++depth_;
        const bool handled = QMdiSubWindow::event(event);
        --depth_;
        if (depth_ == 0 && deleteWhenIdle_ && !deleteQueued_) {
            deleteQueued_ = true;
            if (!closed_)
                close();
            deleteLater();
        }
        return handled;
    }

    void closeEvent(QCloseEvent* event) override
    {
        if (!deleteWhenIdle_ && !owner_.isNull() && owner_->SubWindow() == this && !owner_->CloseFromSubWindow()) {
            event->ignore();
            return;
        }
        QMdiSubWindow::closeEvent(event);
        if (!event->isAccepted())
            return;
        closed_ = true;
        // Closed beneath another handler of the frame (the close box's click): the frame is
        // deleted once that handler has returned, not from an event loop run meanwhile.
        if (depth_ > 1)
            DeleteWhenIdle();
    }

private:
    void DeleteWhenIdle()
    {
        deleteWhenIdle_ = true;
        setAttribute(Qt::WA_DeleteOnClose, false);
    }

    QPointer<ToolWindow> owner_;
    int depth_ = 0;               // the frame's own event handlers under way
    bool deleteWhenIdle_ = false; // deleted once none of them runs
    bool closed_ = false;         // its close was accepted
    bool deleteQueued_ = false;
};

namespace {

// Process-wide window bookkeeping: the hosting area, every tool window object, the window
// whose Form_Activate ran last, and the activation asked for while windows were busy.
struct WindowRegistry {
    QPointer<QMdiArea> area;
    QMetaObject::Connection activation;
    std::vector<ToolWindow*> windows;
    std::vector<QPointer<ToolWindow>> adopted;
    QPointer<ToolWindow> lastActivated;
    // The window the activation gate refused, while it is still the area's current one: it
    // does not count as the active child (its timers wait, as for any inactive window).
    QPointer<ToolWindow> refusedActivation;
    // Depth of window events under way that Qt's activation must not cut into: a window's
    // Form_Activate/Form_Deactivate and a window's unload.
    int busy = 0;
    // Windows loaded meanwhile, to be shown once those events have finished, and the window
    // to make the active child then.
    std::vector<QPointer<ToolWindow>> pendingShow;
    QPointer<ToolWindow> pendingActivation;
    bool activationQueued = false;
    // Whose the last request was (the operator's act, the program's own work): what the
    // activation raises carries it.
    Platform::Origin activationOrigin = Platform::Origin::OperatorAct;
    // Per loaded window, the control that gets the focus at the window's first activation
    // after its load.
    std::vector<std::pair<QPointer<ToolWindow>, QPointer<QWidget>>> initialFocus;
    // The program's quit has unloaded every window (EndOfProgram): none loads again.
    bool programEnded = false;
    // The program's quit goes on with the operator's agreement (SetQuitGoes), and the window
    // whose activation it held (handed the front meanwhile).
    bool quitGoes = false;
    QPointer<ToolWindow> heldForQuit;
};

WindowRegistry& Registry()
{
    static WindowRegistry registry;
    return registry;
}

// Runs a window's event without letting an exception leave the Qt event handler; returns
// false when the event threw.
template <typename Fn>
bool Guarded(const char* what, Fn&& fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception& error) {
        qWarning("%s: %s", what, error.what());
    } catch (...) {
        qWarning("%s: unknown error", what);
    }
    return false;
}

// Remembers (or, with nullptr, forgets) the control that takes the focus when the window is
// next activated.
void SetInitialFocus(ToolWindow* window, QWidget* control)
{
    auto& entries = Registry().initialFocus;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [window](const auto& entry) {
                                     return entry.first.isNull() || entry.first.data() == window;
                                 }),
                  entries.end());
    if (control != nullptr)
        entries.emplace_back(window, control);
}

// The control remembered for the window, forgotten as it is handed out.
QPointer<QWidget> TakeInitialFocus(ToolWindow* window)
{
    for (const auto& entry : Registry().initialFocus)
        if (entry.first.data() == window) {
            QPointer<QWidget> control = entry.second;
            SetInitialFocus(window, nullptr);
            return control;
        }
    return nullptr;
}

// Marks a window event under way for as long as it lives.
class BusyScope {
public:
    BusyScope() { ++Registry().busy; }
    ~BusyScope() { --Registry().busy; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

} // namespace

ToolWindow::ToolWindow(QWidget* parent) : QWidget(parent)
{
    Registry().windows.push_back(this);
    DialogKeys::Install(*this);
}

ToolWindow::~ToolWindow()
{
    auto& windows = Registry().windows;
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    if (keyPreview_ && qApp != nullptr)
        qApp->removeEventFilter(this);
    if (!subWindow_.isNull()) {
        QMdiSubWindow* sub = subWindow_;
        subWindow_ = nullptr;
        sub->deleteLater();
    }
}

void ToolWindow::SetMdiArea(QMdiArea* area)
{
    WindowRegistry& registry = Registry();
    if (registry.activation)
        QObject::disconnect(registry.activation);
    registry.area = area;
    registry.lastActivated = nullptr;
    if (area != nullptr)
        registry.programEnded = false;
    // Requests made for the previous area went with it (its queued call is dropped with it).
    registry.pendingShow.clear();
    registry.pendingActivation = nullptr;
    registry.activationQueued = false;
    if (area != nullptr) {
        // When the active window closes, the window that was active before it comes back (as
        // a desktop's MDI windows do), not the first window created: that one would be
        // activated by nobody's choice, and a window that reads or polls the unit when
        // activated would start doing so behind the operator's back.
        area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
        registry.activation =
            QObject::connect(area, &QMdiArea::subWindowActivated, area,
                             [](QMdiSubWindow* window) { OnSubWindowActivated(window); });
    }
}

QMdiArea* ToolWindow::MdiArea()
{
    return Registry().area;
}

std::vector<ToolWindow*> ToolWindow::AllWindows()
{
    return Registry().windows;
}

void ToolWindow::UnloadAll(UnloadMode mode)
{
    // A snapshot: an unload may create or delete windows.
    std::vector<QPointer<ToolWindow>> windows;
    for (ToolWindow* window : Registry().windows)
        windows.emplace_back(window);
    for (const QPointer<ToolWindow>& window : windows)
        if (!window.isNull() && window->loaded)
            window->Unload(mode);
}

void ToolWindow::EndOfProgram()
{
    WindowRegistry& registry = Registry();
    registry.programEnded = true;
    registry.pendingShow.clear();
    registry.pendingActivation = nullptr;
}

void ToolWindow::SetQuitGoes(bool goes)
{
    WindowRegistry& registry = Registry();
    registry.quitGoes = goes;
    if (goes)
        return;
    const QPointer<ToolWindow> held = std::exchange(registry.heldForQuit, nullptr);
    if (held.isNull() || registry.programEnded)
        return;
    // The quit was refused: the window it kept from its activation, still in front, gets it
    // now (from the event loop: the close that refused is still running).
    QTimer::singleShot(0, held, [held] {
        WindowRegistry& now = Registry();
        if (held.isNull() || !held->loaded || now.quitGoes || now.refusedActivation != held ||
            now.area == nullptr || held->subWindow_.isNull() || now.area->currentSubWindow() != held->subWindow_)
            return;
        BusyScope busy;
        bool mayActivate = true;
        Guarded("activation gate", [&] { mayActivate = ToolWindows::MayActivate(*held, true); });
        now.refusedActivation = mayActivate ? nullptr : held;
        if (mayActivate && !held.isNull() && held->loaded)
            Guarded("Form_Activate", [&] { ToolWindows::RunAsWindow(*held, [&] { held->Form_Activate(); }); });
    });
}

bool ToolWindow::QueryUnloadAll(UnloadMode mode)
{
    std::vector<QPointer<ToolWindow>> windows;
    for (ToolWindow* window : Registry().windows)
        windows.emplace_back(window);
    for (const QPointer<ToolWindow>& window : windows) {
        if (window.isNull() || !window->loaded || window->unloading_)
            continue;
        bool agrees = true;
        {
            BusyScope busy;
            Guarded("Form_QueryUnload", [&] {
                ToolWindows::RunAsWindow(*window, [&] { agrees = window->Form_QueryUnload(mode); });
            });
        }
        if (!agrees && !window.isNull() && window->loaded)
            return false;
    }
    return true;
}

void ToolWindow::OnSubWindowActivated(QMdiSubWindow* window)
{
    if (window == nullptr)
        return; // the area lost its active window (another application took the focus)
    auto* tool = qobject_cast<ToolWindow*>(window->widget());
    WindowRegistry& registry = Registry();
    if (tool == registry.lastActivated.data())
        return;
    QPointer<ToolWindow> previous = registry.lastActivated;
    // The area hands the activation on when the active window closes (it has unloaded, or
    // its unload, or another window's event, is still under way): nobody chose this window.
    const bool handedOver = registry.busy > 0 || (!previous.isNull() && !previous->loaded);
    registry.lastActivated = tool;
    BusyScope busy;
    // A window whose activation was refused was never activated: it is not deactivated either.
    const bool previousRefused = !previous.isNull() && registry.refusedActivation == previous;
    if (!previous.isNull() && previous->loaded && !previousRefused)
        Guarded("Form_Deactivate", [&] { ToolWindows::RunAsWindow(*previous, [&] { previous->Form_Deactivate(); }); });
    if (tool != nullptr && tool->loaded)
        if (QPointer<QWidget> focus = TakeInitialFocus(tool); !focus.isNull())
            focus->setFocus(Qt::OtherFocusReason);
    if (tool == nullptr || !tool->loaded)
        return;
    const QPointer<ToolWindow> activated = tool;
    if (handedOver && registry.quitGoes) {
        // The program is ending: a window nobody chose starts nothing of its own.
        registry.refusedActivation = activated;
        registry.heldForQuit = activated;
        return;
    }
    bool mayActivate = true;
    Guarded("activation gate", [&] { mayActivate = ToolWindows::MayActivate(*tool, handedOver); });
    registry.refusedActivation = mayActivate ? nullptr : activated;
    if (mayActivate && !activated.isNull() && activated->loaded)
        Guarded("Form_Activate", [&] { ToolWindows::RunAsWindow(*activated, [&] { activated->Form_Activate(); }); });
}

std::string ToolWindow::CaptionText() const
{
    return windowTitle().toLatin1().toStdString();
}

std::int16_t ToolWindow::PixelsToTwips(int pixels)
{
    const long long twips = static_cast<long long>(pixels) * TwipsPerPixel;
    return static_cast<std::int16_t>(std::clamp<long long>(twips, INT16_MIN, INT16_MAX));
}

int ToolWindow::TwipsToPixels(int twips)
{
    return Convert::CLng(static_cast<double>(twips) / TwipsPerPixel).value_or(0);
}

void ToolWindow::ApplyPosition()
{
    const QPoint position(TwipsToPixels(savedLeft), TwipsToPixels(savedTop));
    if (!subWindow_.isNull())
        subWindow_->move(position);
    else if (topLevel_)
        move(position);
}

void ToolWindow::KeepInsideArea()
{
    QMdiArea* area = MdiArea();
    if (area == nullptr || subWindow_.isNull() || !area->isVisible())
        return;
    // A remembered position (or a screen smaller than the one it was saved on) must not put
    // the window's lower part, where its buttons are, beyond the area: it moves up and left as
    // far as needed, never past the area's top-left corner; a window larger than the area
    // gets the area's scroll bars.
    const QSize room = area->viewport()->size();
    const QRect frame = subWindow_->geometry();
    const int x = std::max(0, std::min(frame.x(), room.width() - frame.width()));
    const int y = std::max(0, std::min(frame.y(), room.height() - frame.height()));
    if (x != frame.x() || y != frame.y())
        subWindow_->move(x, y);
}

void ToolWindow::FitToContents()
{
    if (subWindow_.isNull())
        return;
    // The size the layout asks for with the controls the load left shown, at the style's
    // metrics: the same at every opening, whatever size the window had when it last closed
    // and whatever it showed before its load.
    subWindow_->ensurePolished();
    // Every layout worked out anew: a control the load showed, hid or filled tells the layout
    // around it only while it is shown itself, so the frames of a page never shown yet (a
    // tab not chosen) would still ask for the room of their design-time controls.
    for (QWidget* control : findChildren<QWidget*>())
        control->updateGeometry();
    for (QLayout* each : findChildren<QLayout*>())
        each->invalidate();
    if (QLayout* frame = subWindow_->layout())
        frame->invalidate();
    if (QLayout* own = layout())
        own->activate();
    if (QLayout* frame = subWindow_->layout())
        frame->activate();
    if (!keepLoadSize_) {
        subWindow_->adjustSize();
        return;
    }
    // A size the window chose while loading is its minimum; its controls' texts can make it
    // larger.
    const QSize wanted = subWindow_->size().expandedTo(subWindow_->sizeHint());
    if (wanted != subWindow_->size())
        subWindow_->resize(wanted);
}

namespace {

// A control that keeps the keys the operator types first: a push button or an edit field.
bool TakesTheKeyboard(const QWidget* control)
{
    return qobject_cast<const QPushButton*>(control) != nullptr
           || qobject_cast<const QLineEdit*>(control) != nullptr
           || qobject_cast<const QAbstractSpinBox*>(control) != nullptr
           || qobject_cast<const QComboBox*>(control) != nullptr
           || qobject_cast<const QPlainTextEdit*>(control) != nullptr
           || qobject_cast<const QTextEdit*>(control) != nullptr
           || qobject_cast<const QAbstractItemView*>(control) != nullptr;
}

// An option button that is not selected would change the choice at the first Space.
bool UnselectedOption(const QWidget* control)
{
    const auto* option = qobject_cast<const QRadioButton*>(control);
    return option != nullptr && !option->isChecked();
}

} // namespace

QWidget* ToolWindow::InitialFocus() const
{
    auto usable = [this](const QWidget* control) {
        return control != nullptr && control != this && isAncestorOf(control)
               && control->isEnabled() && control->isVisibleTo(this)
               && (control->focusPolicy() & Qt::TabFocus) != 0 && !UnselectedOption(control);
    };
    QWidget* chosen = focusWidget();
    if (usable(chosen))
        return chosen;
    QPushButton* byDefault = DialogKeys::DefaultButtonOf(*this);
    if (usable(byDefault))
        return byDefault;
    // The tab order of the window's own controls (the chain is a ring through the whole
    // top-level window; it is walked once around at most).
    constexpr int ChainGuard = 100000;
    QWidget* control = nextInFocusChain();
    for (int step = 0; control != nullptr && control != this && step < ChainGuard; ++step) {
        if (usable(control) && TakesTheKeyboard(control))
            return control;
        control = control->nextInFocusChain();
    }
    return nullptr;
}

void ToolWindow::RememberPosition()
{
    if (!subWindow_.isNull()) {
        if (subWindow_->isMinimized())
            return;
        savedLeft = PixelsToTwips(subWindow_->x());
        savedTop = PixelsToTwips(subWindow_->y());
    } else if (topLevel_) {
        if (isMinimized())
            return;
        savedLeft = PixelsToTwips(x());
        savedTop = PixelsToTwips(y());
    }
}

void ToolWindow::ShowBehind()
{
    if (unloading_) {
        // Asked for while the window unloads (by a window its unload calls back): the new run
        // starts once the unload has finished, out of sight as asked.
        showAfterUnload_ = true;
        behindAfterUnload_ = true;
        return;
    }
    if (loaded)
        return;
    behind_ = true;
    Show();
    if (!loaded)
        behind_ = false;
}

void ToolWindow::Show()
{
    if (loaded && behind_) {
        if (LoadsOutOfSight())
            return; // asked again for work of the program's own: it stays out of sight
        // Asked for in sight while it works out of sight: it comes to the front as usual.
        behind_ = false;
        SetFocusToWindow();
        return;
    }
    if (unloading_) {
        // A service that calls its subscribers back while it unloads may be asked for a new
        // run by one of them: that run starts once this unload has finished, not inside it.
        showAfterUnload_ = true;
        behindAfterUnload_ = LoadsOutOfSight(); // decided as asked, not when the run starts
        return;
    }
    if (loaded) {
        // Asked for while its close is under way: the window it closes is not the one asked for.
        if (CloseUnderWay())
            showAfterClose_ = true;
        SetFocusToWindow();
        return;
    }
    showAfterClose_ = false;
    if (Registry().programEnded)
        return; // the program has ended: nothing loads and reaches for a link now
    if (LoadsOutOfSight())
        behind_ = true;
    QMdiArea* area = MdiArea();
    if (area != nullptr) {
        auto* sub = new ToolSubWindow(this);
        sub->setObjectName(objectName() + QStringLiteral("SubWindow"));
        sub->setWidget(this);
        // The last unload hid this widget explicitly; a hidden widget stays hidden inside its
        // new sub-window, which would then show only its frame.
        setVisible(true);
        area->addSubWindow(sub);
        // The style's fonts and metrics before any size is taken: a window made on first use
        // is not polished yet, and its first opening would be sized with other metrics.
        sub->ensurePolished();
        sub->adjustSize();
        subWindow_ = sub;
        topLevel_ = false;
    } else {
        setParent(nullptr);
        topLevel_ = true;
    }
    ApplyPosition();
    loaded = true;
    wasLoaded = true;
    ++loadSerial_;
    if (keyPreview_)
        qApp->installEventFilter(this);

    // The control that had the focus at the last unload is forgotten: the load decides anew.
    if (QWidget* previous = focusWidget())
        previous->clearFocus();
    centreParent_ = nullptr;
    keepLoadSize_ = false;
    RestoreDesignEnabled();
    loading_ = true;
    // The load's code is the window's own, whichever event opened it (a menu of the main window).
    ToolWindows::RunAsWindow(*this, [this] { Form_Load(); });
    loading_ = false;
    if (!loaded) {
        centreParent_ = nullptr;
        return; // the window unloaded itself while loading
    }
    // The control to focus when the window first becomes the active child: focusing it now,
    // while another window may be activated in front of this one, would pull the activation
    // back here.
    SetInitialFocus(this, InitialFocus());

    if (!subWindow_.isNull()) {
        FitToContents();
        if (!centreParent_.isNull())
            General::CenterForm(centreParent_, this);
        centreParent_ = nullptr;
        KeepInsideArea();
        // Showing a sub-window makes it the area's active child at once, which raises its
        // Form_Activate; inside another window's activation or unload that would be undone
        // (see RequestActivation), so the window is then shown once that event has finished.
        if (behind_) {
            // Out of sight: neither shown nor activated, so no key of the operator's reaches it.
        } else if (Registry().busy > 0) {
            Registry().pendingShow.emplace_back(this);
            RequestActivation();
        } else {
            subWindow_->show();
            RequestActivation();
        }
    } else if (!behind_) {
        show();
        raise();
        activateWindow();
        if (QPointer<QWidget> focus = TakeInitialFocus(this); !focus.isNull())
            focus->setFocus(Qt::OtherFocusReason);
    }
    emit WindowLoaded();
}

void ToolWindow::RestoreDesignEnabled()
{
    // A control's own setting, not the one it inherits from a disabled frame: the frame's is
    // noted and put back by its own entry. A control the window gave away since is left alone.
    if (!designNoted_) {
        designNoted_ = true;
        designEnabled_.emplace_back(this, !testAttribute(Qt::WA_ForceDisabled));
        for (QWidget* control : findChildren<QWidget*>())
            designEnabled_.emplace_back(control, !control->testAttribute(Qt::WA_ForceDisabled));
        return;
    }
    for (const auto& [control, enabled] : designEnabled_)
        if (!control.isNull() && (control == this || isAncestorOf(control)) &&
            control->testAttribute(Qt::WA_ForceDisabled) == enabled)
            control->setEnabled(enabled);
}

void ToolWindow::SetFocusToWindow()
{
    if (!loaded)
        return;
    behind_ = false;
    if (!subWindow_.isNull()) {
        subWindow_->raise();
        RequestActivation();
    } else {
        raise();
        activateWindow();
    }
}

void ToolWindow::RequestActivation()
{
    WindowRegistry& registry = Registry();
    QMdiArea* area = registry.area;
    if (area == nullptr || subWindow_.isNull())
        return;
    if (registry.busy == 0) {
        // A window shown or focused by the operator's action, a timer or a reply.
        registry.pendingActivation = nullptr;
        if (subWindow_->isHidden())
            subWindow_->show(); // loaded during another window's event, not shown yet
        if (area->currentSubWindow() != subWindow_)
            area->setActiveSubWindow(subWindow_);
        return;
    }
    // Asked from inside another window's activation or unload: Qt finishes that activation
    // after the handler returns (it gives the focus back to the window being activated) and
    // a closing sub-window hands the activation to the one active before it, either of which
    // would undo this activation at once. The request is carried out once the present
    // event has finished; the last request made wins.
    registry.pendingActivation = this;
    registry.activationOrigin = Platform::CurrentOrigin();
    if (registry.activationQueued)
        return;
    registry.activationQueued = true;
    QTimer::singleShot(0, area, [] { RunPendingActivation(); });
}

void ToolWindow::RunPendingActivation()
{
    WindowRegistry& registry = Registry();
    if (registry.busy > 0 && !registry.area.isNull()) {
        // Reached from an event loop run inside a window's event (a wait that lets events
        // run, a modal box): that event has not finished yet, so look again shortly.
        QTimer::singleShot(10, registry.area, [] { RunPendingActivation(); });
        return;
    }
    registry.activationQueued = false;
    const Platform::OriginNote asAsked(registry.activationOrigin);
    std::vector<QPointer<ToolWindow>> shows;
    shows.swap(registry.pendingShow);
    QPointer<ToolWindow> window = registry.pendingActivation;
    registry.pendingActivation = nullptr;
    for (const QPointer<ToolWindow>& shown : shows)
        if (!shown.isNull() && shown->loaded && !shown->subWindow_.isNull() &&
            shown->subWindow_->isHidden())
            shown->subWindow_->show();
    if (window.isNull() || !window->loaded || window->subWindow_.isNull())
        return;
    window->subWindow_->raise();
    window->RequestActivation();
}

bool ToolWindow::IsActiveChild() const
{
    QMdiArea* area = MdiArea();
    return loaded && area != nullptr && !subWindow_.isNull()
           && area->currentSubWindow() == subWindow_.data() && Registry().refusedActivation.data() != this;
}

bool ToolWindow::Form_QueryUnload(UnloadMode /*unloadMode*/)
{
    return true;
}

void ToolWindow::Form_KeyDown(int& /*keyCode*/, int /*shift*/) {}

bool ToolWindow::Unload(UnloadMode mode)
{
    if (!loaded || unloading_)
        return false;
    if (wordsOpen_ > 0) {
        // Beneath a word of the window's own: the unload follows its answer.
        if (!unloadAfterWord_ || mode == UnloadMode::MdiForm)
            unloadAfterWord_ = mode;
        return false;
    }
    // The query may unload the window itself (a close box that ends a test first) and
    // refuse this unload; the window is unloaded all the same then.
    BusyScope busy;
    // The unload's code is the window's own, whichever event closed it (the program's quit).
    bool agrees = true;
    ToolWindows::RunAsWindow(*this, [&] { agrees = Form_QueryUnload(mode); });
    if (!agrees || !loaded)
        return !loaded;
    unloading_ = true;
    showAfterUnload_ = false;
    behindAfterUnload_ = false;
    bool unloads = true;
    ToolWindows::RunAsWindow(*this, [&] { unloads = Form_Unload(); });
    if (!unloads) {
        unloading_ = false;
        showAfterUnload_ = false;
        behindAfterUnload_ = false;
        return false;
    }
    // A close that ended by the program's quit, or that the quit now follows, opens nothing.
    const bool showAfterClose =
        std::exchange(showAfterClose_, false) && mode != UnloadMode::MdiForm && CloseUnderWay();
    FinishUnload();
    const bool behind = std::exchange(behindAfterUnload_, false) && !showAfterClose;
    if (std::exchange(showAfterUnload_, false) || showAfterClose) {
        // From the event loop: the code that unloaded the window finishes with the run that
        // ended, not with the new one.
        QTimer::singleShot(0, this, [this, behind] {
            if (loaded)
                return;
            if (behind) {
                ShowBehind();
                return;
            }
            // Decided in sight when it was asked: this call from the event loop is not the
            // program's own work that would take it out of sight.
            const Platform::OriginNote asAsked(Platform::Origin::OperatorAct);
            Show();
        });
    }
    return true;
}

void ToolWindow::SayWord(const std::string& text, Platform::MsgIcon icon)
{
    const QPointer<ToolWindow> self(this);
    ++wordsOpen_;
    Platform::MsgBox(text, Platform::MsgButtons::OK, icon);
    if (self.isNull())
        return;
    --wordsOpen_;
    if (wordsOpen_ > 0)
        return;
    if (const std::optional<UnloadMode> mode = std::exchange(unloadAfterWord_, std::nullopt); mode && loaded)
        Unload(*mode);
}

void ToolWindow::FinishUnload()
{
    RememberPosition();
    loaded = false;
    behind_ = false;
    SetInitialFocus(this, nullptr);
    for (const QPointer<QTimer>& timer : timers_)
        if (!timer.isNull())
            timer->stop();
    if (keyPreview_ && qApp != nullptr)
        qApp->removeEventFilter(this);
    if (Registry().lastActivated.data() == this)
        Registry().lastActivated = nullptr;
    if (Registry().pendingActivation.data() == this)
        Registry().pendingActivation = nullptr;

    if (!subWindow_.isNull()) {
        QPointer<QMdiSubWindow> sub = subWindow_;
        subWindow_ = nullptr;
        sub->setWidget(nullptr); // this object leaves the sub-window and lives on, hidden
        hide();
        if (auto* frame = dynamic_cast<ToolSubWindow*>(sub.data()); frame != nullptr && frame->Busy()) {
            frame->RetireWhenIdle(); // unloaded beneath a handler of the frame
        } else {
            sub->close();        // deletes the sub-window
            if (!sub.isNull())
                sub->deleteLater();
        }
    } else if (topLevel_) {
        hide();
        topLevel_ = false;
    }
    unloading_ = false;
    emit WindowUnloaded();
}

void ToolWindow::ReleaseFromArea()
{
    if (subWindow_.isNull())
        return;
    QPointer<QMdiSubWindow> sub = subWindow_;
    subWindow_ = nullptr;
    loaded = false;
    showAfterClose_ = false;
    for (const QPointer<QTimer>& timer : timers_)
        if (!timer.isNull())
            timer->stop();
    sub->setWidget(nullptr);
    sub->deleteLater();
}

bool ToolWindow::CloseFromSubWindow()
{
    if (unloading_ || !loaded)
        return true;
    Guarded("Unload", [&] { Unload(UnloadMode::ControlMenu); });
    return !loaded;
}

void ToolWindow::RegisterTimer(QTimer* timer)
{
    if (timer == nullptr)
        return;
    for (const QPointer<QTimer>& known : timers_)
        if (known.data() == timer)
            return;
    timers_.emplace_back(timer);
}

std::int16_t ToolWindow::LeftTwips() const
{
    if (loaded && !subWindow_.isNull())
        return PixelsToTwips(subWindow_->x());
    if (loaded && topLevel_)
        return PixelsToTwips(x());
    return savedLeft;
}

std::int16_t ToolWindow::TopTwips() const
{
    if (loaded && !subWindow_.isNull())
        return PixelsToTwips(subWindow_->y());
    if (loaded && topLevel_)
        return PixelsToTwips(y());
    return savedTop;
}

void ToolWindow::MoveTwips(int leftTwips, int topTwips)
{
    const QPoint position(TwipsToPixels(leftTwips), TwipsToPixels(topTwips));
    if (loaded && !subWindow_.isNull()) {
        subWindow_->move(position);
    } else if (loaded && topLevel_) {
        move(position);
    } else {
        savedLeft = static_cast<std::int16_t>(std::clamp(leftTwips, INT16_MIN, INT16_MAX));
        savedTop = static_cast<std::int16_t>(std::clamp(topTwips, INT16_MIN, INT16_MAX));
    }
}

void ToolWindow::RestoreFormParameters(const std::string& fileName,
                                       const std::string& sectionName)
{
    if (auto left = Convert::ParseInt16(General::ReadIni(fileName, sectionName, "Left", savedLeft)))
        savedLeft = *left;
    if (auto top = Convert::ParseInt16(General::ReadIni(fileName, sectionName, "Top", savedTop)))
        savedTop = *top;
}

void ToolWindow::SaveFormParameters(const std::string& fileName, const std::string& sectionName)
{
    if (!wasLoaded)
        return;
    General::WriteIni(fileName, sectionName, "Left", savedLeft);
    General::WriteIni(fileName, sectionName, "Top", savedTop);
}

void ToolWindow::closeEvent(QCloseEvent* event)
{
    // A window shown without an MDI area closes through its own frame.
    if (loaded && topLevel_ && !unloading_ && !CloseFromSubWindow()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool ToolWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !keyPreview_ || !loaded)
        return QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || (widget != this && !isAncestorOf(widget)))
        return false;
    // Only the first receiver of the key: the window's focus control, or the window itself
    // when none of its controls has the focus. Propagation to the parents is not a new key.
    QWidget* focus = focusWidget();
    if (focus != nullptr ? widget != focus : widget != this)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    int keyCode = KeyCodes::KeyCodeOf(*key);
    if (keyCode == 0)
        return false;
    const int shift = KeyCodes::ShiftStateOf(key->modifiers());
    Guarded("Form_KeyDown", [&] { Form_KeyDown(keyCode, shift); });
    return keyCode == 0;
}

namespace ToolWindows {

namespace {
std::function<void(ToolWindow&)>& CreationHook()
{
    static std::function<void(ToolWindow&)> hook;
    return hook;
}

ActivationGateFn& ActivationGate()
{
    static ActivationGateFn gate;
    return gate;
}

WindowActFn& WindowActHook()
{
    static WindowActFn hook;
    return hook;
}
} // namespace

void RunAsWindow(ToolWindow& window, const std::function<void()>& act)
{
    const auto hook = WindowActHook();
    if (hook)
        hook(window, act);
    else
        act();
}

void SetWindowActHook(WindowActFn hook)
{
    WindowActHook() = std::move(hook);
}

bool MayActivate(ToolWindow& window, bool handedOver)
{
    const auto gate = ActivationGate();
    return !gate || gate(window, handedOver);
}

void SetActivationGate(ActivationGateFn gate)
{
    ActivationGate() = std::move(gate);
}

void Adopt(ToolWindow* window)
{
    if (window == nullptr)
        return;
    Registry().adopted.emplace_back(window);
    if (const auto hook = CreationHook())
        hook(*window);
}

void SetCreationHook(std::function<void(ToolWindow&)> hook)
{
    CreationHook() = std::move(hook);
}

void DestroyAll()
{
    WindowRegistry& registry = Registry();
    std::vector<QPointer<ToolWindow>> adopted;
    adopted.swap(registry.adopted);
    for (const QPointer<ToolWindow>& window : adopted)
        delete window.data();
    // Windows owned elsewhere leave their sub-windows, unloaded, without their events.
    for (ToolWindow* window : std::vector<ToolWindow*>(registry.windows))
        window->ReleaseFromArea();
    registry.lastActivated = nullptr;
}

} // namespace ToolWindows
