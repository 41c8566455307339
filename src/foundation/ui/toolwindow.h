// The base of every single-instance tool window of the main window.
//
// A tool window is one object that lives for the whole run. While it is loaded it sits in a
// QMdiSubWindow of the main window's QMdiArea; unloading closes that sub-window and the
// object stays, with its members (remembered position, records read, wasLoaded).
//
// Life of a window:
//   Show()    not loaded: creates the sub-window, moves it to the remembered Left/Top, sets
//             loaded and wasLoaded, gives every control the enabled state it had when the
//             window was first shown (what a run closed in the middle of its work had greyed
//             is usable again), runs Form_Load() (which puts every control back to its
//             design-time state and does the window's own load work), shows the sub-window
//             and makes it the active child. Loaded: brings it to the front.
//   Unload()  runs Form_QueryUnload() and Form_Unload() (either may refuse), remembers the
//             position unless minimised, clears loaded, stops every registered timer and
//             closes the sub-window. Closing the sub-window with its title-bar button takes
//             the same path with UnloadMode::ControlMenu.
//   Form_Activate() runs whenever the MDI area's current sub-window becomes this window
//   (QMdiArea::subWindowActivated); Form_Deactivate() when another becomes current.
//   A window shown or focused while another window's Form_Activate, Form_Deactivate or unload
//   runs is loaded at once but shown and activated once that event has finished: Qt would
//   otherwise hand the activation straight back (or, on a close, to the window active before),
//   and the new window would never get its activation or run its timers.
//
// Subclasses build their widgets once, in their constructor (object names = control names),
// with this widget as parent. Handlers are named after their events and tests call them directly.
#pragma once

#include "link/expectedunit.h"
#include "platform/dialogs.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QMdiArea;

class ToolWindow : public QWidget {
    Q_OBJECT

public:
    // Why a window is unloaded (the value Form_QueryUnload receives).
    enum class UnloadMode {
        ControlMenu = 0, // the window's close box or its system menu
        Code = 1,        // Unload() called by the program
        MdiForm = 4,     // the main window is closing
    };

    explicit ToolWindow(QWidget* parent = nullptr);
    ~ToolWindow() override;

    // The MDI area that hosts every tool window (MDIMain sets it when it builds itself).
    // Without one, Show() opens the window as a top-level window. The area keeps the order
    // in which its windows were activated: when the active window closes, the one active
    // before it comes back.
    static void SetMdiArea(QMdiArea* area);
    static QMdiArea* MdiArea();

    // Unloads every loaded tool window with the given mode (the main window's shut-down);
    // a window that refuses stays loaded.
    static void UnloadAll(UnloadMode mode);
    // The program's quit has unloaded the windows and is releasing the links: no window loads
    // again (a run asked for by a window's unload, a timer's) until a main window sets an area
    // anew (SetMdiArea), so nothing opens or uses a link after the quit released it.
    static void EndOfProgram();
    // The program's quit goes on with the operator's agreement (the main window's close has had
    // its questions answered), until it ends or is refused: a window handed the front as
    // another closes (nobody chose it) does not run its Form_Activate, so that nothing of a
    // window's own (a read, a word, a question) starts while the program ends. Refused as by
    // the activation gate, it runs as always when the operator brings it forward.
    static void SetQuitGoes(bool goes);
    // Asks every loaded tool window's Form_QueryUnload whether it may go (the main window is
    // closing); false when one refuses and stays loaded. A window whose query ends it agrees.
    static bool QueryUnloadAll(UnloadMode mode);
    // Every tool window object that exists, in creation order.
    static std::vector<ToolWindow*> AllWindows();

    // Loads the window when it is not loaded, else brings it to the front. Asked while the
    // window unloads (from a call-back its unload makes), the new load follows once that
    // unload has finished; so it does when asked while the window's own close is under way
    // (CloseUnderWay): the window comes to the front and opens again once that close is over.
    void Show();
    // Loads the window as Show() does but leaves it out of sight: its sub-window is not shown
    // and not activated, so the window in front keeps the operator's keys and focus. For work
    // the program does on its own or for a window behind others (a read nobody is watching);
    // a later Show() or SetFocusToWindow() brings it into sight as usual.
    void ShowBehind();
    // Loaded by ShowBehind() and not brought into sight since.
    bool LoadedBehind() const { return loaded && behind_; }
    // Whether a load asked for now (Show()) goes on out of sight as ShowBehind() loads: a service
    // whose run is the program's own work decides so itself.
    virtual bool LoadsOutOfSight() const { return false; }
    // Whether work this window asks of a service window goes on out of sight (the service is
    // loaded with ShowBehind()): a window that works for a partner while another is in front.
    virtual bool WorksBehind() const { return false; }
    // Unloads the window; returns true when it was loaded and is unloaded now (false when it
    // was not loaded or refused).
    bool Unload(UnloadMode mode = UnloadMode::Code);
    // Says a word of the window's own (an OK box) as events go on behind it: an unload asked
    // for meanwhile (the window's close finishing, a quit's) waits for its answer and then goes
    // on, so the window never goes beneath its own box.
    void SayWord(const std::string& text, Platform::MsgIcon icon);
    // Gives the window the focus: brings a loaded window to the front and makes it
    // the active child; nothing when it is not loaded.
    void SetFocusToWindow();
    // True when the MDI area's current sub-window holds this window.
    bool IsActiveChild() const;
    // Counts the window's loads: what was asked of a service during one load is known by it,
    // so an answer meant for an earlier load is not taken for one of a later load.
    std::uint64_t LoadSerial() const { return loadSerial_; }
    // Loaded, and in the load numbered serial.
    bool LoadedAs(std::uint64_t serial) const { return loaded && loadSerial_ == serial; }

    // The window's caption as the program's text (one byte a character).
    std::string CaptionText() const;

    // The sub-window while loaded (nullptr otherwise).
    QMdiSubWindow* SubWindow() const { return subWindow_; }

    // Window persistence: reads "Left" and "Top" (twips, 16-bit) into savedLeft/savedTop;
    // the held values are the defaults and a text that is not a 16-bit number is skipped.
    virtual void RestoreFormParameters(const std::string& fileName,
                                       const std::string& sectionName);
    // Writes "Left" and "Top" only when the window was loaded during this run.
    virtual void SaveFormParameters(const std::string& fileName, const std::string& sectionName);

    // Leaves the sub-window at once, unloaded, without running the window's events (the MDI
    // area is going away; ToolWindows::DestroyAll).
    void ReleaseFromArea();

    // Stops the timer when the window unloads (it is not restarted by Show()).
    void RegisterTimer(QTimer* timer);

    // True while Form_Load runs inside Show().
    bool Loading() const { return loading_; }
    // Centres the window on parent once the load has given it its final size (a window that
    // asks for centring while it loads, before its controls are shown or hidden).
    void CentreAfterLoad(QWidget* parent) { centreParent_ = parent; }
    // Called from Form_Load by a window that sets its own size while it loads (a size the
    // operator gave it, kept in the settings file): it opens at that size, grown where its
    // controls need more. Every other window opens at the size its layout asks for.
    void KeepSizeFromLoad() { keepLoadSize_ = true; }

    // Current position inside the MDI area in twips (the remembered one when not loaded).
    std::int16_t LeftTwips() const;
    std::int16_t TopTwips() const;
    // Moves the window (twips); when not loaded, only the remembered position changes.
    void MoveTwips(int leftTwips, int topTwips);

    // Key preview: with it on, Form_KeyDown sees every key press of the window's controls
    // before the control does; setting the key code to 0 consumes the key.
    void SetKeyPreview(bool on) { keyPreview_ = on; }
    bool KeyPreview() const { return keyPreview_; }

    // Events of the window, no-ops by default.
    // Puts every control back to its design-time state and does the window's load work.
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    // Return false to refuse the unload.
    virtual bool Form_QueryUnload(UnloadMode unloadMode);
    // The window's unload work (leave subscriptions ...). Return false to refuse.
    virtual bool Form_Unload() { return true; }
    // keyCode by reference (0 consumes the key), shift = Shift 1 + Ctrl 2 + Alt 4.
    virtual void Form_KeyDown(int& keyCode, int shift);
    // The window was asked to close and finishes that close by itself (a switch-off or a reset
    // it awaits from the unit first), still loaded meanwhile, and unloads once it is over. A
    // Show() asked meanwhile opens the window again after that unload. None by default.
    virtual bool CloseUnderWay() const { return false; }

    // ---- The program's quit and the units a window keyed --------------------------------
    // The units this window keyed and still holds keyed that the program cannot reach now
    // (away from the cable, or back and not read since a line event): the quit names them
    // in its one question about units left keyed (KeyedUnitsAtQuit). None by default.
    virtual std::vector<ExpectedUnit> KeyedUnitsOutOfReach() { return {}; }
    // The units of the link's marks (left keyed, classComm::KeyedUnitsLeft) that this
    // window's quit reads the unit on the cable for, and so switches off if it is one of them:
    // the quit's question does not name them. None by default.
    virtual std::vector<ExpectedUnit> MarksReadAtQuit() const { return {}; }
    // The operator stayed rather than quit leaving units keyed: a quit this window put off is
    // not resumed, and the window stays open with what it holds; each of its units out of
    // reach is left to the link, which switches it off at its return (classComm's marks,
    // KeyedUnitWatch). A close the operator asked for before the quit goes on.
    virtual void StayAtQuit() {}
    // The window put the program's quit off until its own close is over, which resumes it.
    virtual bool HoldsPutOffQuit() const { return false; }
    // The caption that names the window, without what a wait adds to it.
    virtual std::string PlainCaptionText() const { return CaptionText(); }
    // A job of this window that writes to a unit (its values, a save, a serial number, a
    // station reset) is under way, from its first command to its end, the questions between
    // its steps included: its caption, "" while none is. The program's quit waits for its end,
    // which the window tells the quit of (KeyedUnitsAtQuit::LineJobEnded). None by default.
    virtual std::string UnitWriteJob() const { return {}; }
    // Another window's job that wrote to a unit has ended (UnitWriter::JobEnded): a job of
    // this window's own that waits for the unit may start now. Nothing by default.
    virtual void UnitWriteJobOver() {}
    // The window's read of a unit it keyed, after a line event, is under way: the read that
    // tells whether the unit on the cable is the unit keyed, and switches it off when it may
    // be. The program's quit waits for its end before it decides which units are out of its
    // reach. False by default.
    virtual bool ReadsKeyedUnitBack() const { return false; }

    // True from load to unload; the main window reads it to decide between Show and focus.
    bool loaded = false;
    // Set at the first load, never cleared: guards the writing of the position.
    bool wasLoaded = false;
    // Remembered position in twips (16-bit, as kept in the settings file).
    std::int16_t savedLeft = 0;
    std::int16_t savedTop = 0;

    static constexpr int TwipsPerPixel = 15;
    // A pixel distance as twips, limited to the 16-bit range.
    static std::int16_t PixelsToTwips(int pixels);
    static int TwipsToPixels(int twips);

signals:
    // After the window has loaded and is shown, and after it has unloaded.
    void WindowLoaded();
    void WindowUnloaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class ToolSubWindow;
    static void OnSubWindowActivated(QMdiSubWindow* window);
    // Makes this loaded window the MDI area's active child, at once or, when asked while
    // another window's activation or unload is under way, once that has finished.
    void RequestActivation();
    static void RunPendingActivation();
    // The title-bar close of the sub-window; returns false when the window stays.
    bool CloseFromSubWindow();
    void RememberPosition();
    void ApplyPosition();
    void KeepInsideArea();
    void FinishUnload();
    // At the first load, notes which of the window's controls are enabled as built; at every
    // later load, puts that back before the window's own load runs.
    void RestoreDesignEnabled();
    // Sizes the sub-window after the load: to the size its layout asks for, or, for a window
    // that chose its size while loading, to that size grown where its controls need more.
    void FitToContents();
    // The control that takes the keyboard when the window opens: the one the window's load
    // gave the focus, else its default button, else the first push button or edit field in
    // tab order; never an option button that is not selected.
    QWidget* InitialFocus() const;

    QPointer<QMdiSubWindow> subWindow_;
    std::vector<QPointer<QTimer>> timers_;
    bool unloading_ = false;
    bool showAfterUnload_ = false; // Show() was asked while the window unloaded
    bool behindAfterUnload_ = false; // ...by ShowBehind(): the new run loads out of sight
    bool behind_ = false;          // loaded by ShowBehind(), not brought into sight since
    bool showAfterClose_ = false;  // Show() was asked while the window's own close was under way
    int wordsOpen_ = 0;            // SayWord's boxes open now
    std::optional<UnloadMode> unloadAfterWord_; // an unload asked for while one was open
    std::uint64_t loadSerial_ = 0;
    bool keyPreview_ = false;
    bool topLevel_ = false; // loaded without an MDI area
    bool loading_ = false;
    bool keepLoadSize_ = false;
    QPointer<QWidget> centreParent_;
    // The controls as built and whether each was enabled (noted at the first load).
    std::vector<std::pair<QPointer<QWidget>, bool>> designEnabled_;
    bool designNoted_ = false;
};

namespace ToolWindows {
// Takes a window created on the heap into the set that DestroyAll deletes.
void Adopt(ToolWindow* window);
// Deletes every adopted tool window (the main window's destruction; tests). Other tool
// windows that are still loaded are taken out of their sub-windows first, so that the MDI
// area going away does not delete them with it.
void DestroyAll();
} // namespace ToolWindows

// The one instance of a tool window class, created on first use without a parent and
// adopted: it lives until ToolWindows::DestroyAll.
template <class Window>
Window& GlobalWindow()
{
    static QPointer<Window> instance;
    if (instance.isNull()) {
        instance = new Window();
        ToolWindows::Adopt(instance.data());
    }
    return *instance;
}
