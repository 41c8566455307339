// Message boxes, input boxes and the open/save file dialog as services.
//
// The program calls MsgBox, InputBox and FileDialog; whoever is installed with
// SetDialogService answers them. main() installs the widget implementation
// (platform/widgetdialogs.h, library platform_ui); tests install a scripted responder.
// With nothing installed, boxes never block: MsgBox logs the text to stderr and answers
// with its default button, InputBox answers "" and FileDialog answers "cancelled".
//
// Texts are bytes (Latin-1); file names are the file system's bytes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

// Button sets, numbered as the program's message-box calls number them.
enum class MsgButtons {
    OK = 0,
    OKCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
};

enum class MsgIcon {
    None = 0,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
};

enum class MsgResult {
    OK = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
};

// The answers of a button set, left to right.
std::vector<MsgResult> ButtonsOf(MsgButtons buttons);

// The answer of the default button (1-based position in the set); a position outside the
// set means the first button.
MsgResult DefaultAnswer(MsgButtons buttons, int defaultButton);

// A question that events going on behind its box can make moot (the job it asks about ends
// meanwhile): the asker closes it unanswered, and it gives way to any other box shown while
// it is open, so it never stands beneath a later box. The service that shows the box installs
// its way of closing it for as long as the box is open.
class MsgBoxCloser {
public:
    MsgBoxCloser() = default;
    ~MsgBoxCloser();
    MsgBoxCloser(const MsgBoxCloser&) = delete;
    MsgBoxCloser& operator=(const MsgBoxCloser&) = delete;

    // Closes the box unanswered (at once when it is open; not shown when it is not open yet).
    void Close();
    // True once the box was closed unanswered: its answer means nothing.
    bool Closed() const { return closed_; }
    // For the services: how to close the open box; an empty function once it has closed.
    void SetCloseAction(std::function<void()> close) { close_ = std::move(close); }

private:
    std::function<void()> close_;
    bool closed_ = false;
};

// Where a box or a read asked for now comes from: the operator's own act in the window in front
// (a key, a click, a menu or shortcut through them), or the program's own work (a timer's tick, a
// call queued for later, a reply or a line event the link reports, a partner's request, the
// keeper). A box of the program's own is shown where the operator sees it without taking his
// keys, and is answered only by his act aimed at it; a read of the program's own runs out of
// sight. The application notes the origin around the delivery of every event (OriginNote):
// what an event's handler asks for has that event's origin. With no event being delivered (a
// handler called directly), it is the operator's.
enum class Origin { OperatorAct, OwnWork };

// The origin of what is asked for now.
Origin CurrentOrigin();

// Notes, for as long as it lives, the origin of what the code running now asks for; the note
// before comes back at its end. Nested notes (an event delivered inside a box's event loop) are
// undone in order. Without a value the note before stays (an event that is neither an act of the
// operator's nor the program's own work, a paint, inherits the origin of the code around it).
class OriginNote {
public:
    explicit OriginNote(std::optional<Origin> origin);
    ~OriginNote();
    OriginNote(const OriginNote&) = delete;
    OriginNote& operator=(const OriginNote&) = delete;

private:
    Origin before_;
};

// A message box as the service receives it; title already resolved (never empty).
struct MsgBoxRequest {
    std::string text;
    MsgButtons buttons = MsgButtons::OK;
    MsgIcon icon = MsgIcon::None;
    std::string title;
    int defaultButton = 1; // 1-based position in the button set
    MsgBoxCloser* closer = nullptr; // set: the box may be closed unanswered (see MsgBoxCloser)
    // The service calls it once the operator has answered the box (or it was closed), as soon
    // as that is so (its own call may return later, after boxes shown meanwhile), with the
    // answer its call returns; may be empty.
    std::function<void(MsgResult)> answered = {};
    // A notice (MsgBoxNotice).
    bool notice = false;
    // A later box waits until this one is answered (a notice, MsgBoxFirst).
    bool laterBoxesWait = false;
    // Whose the box is (CurrentOrigin when it was asked for): a box of the program's own takes
    // no keys of the window in front and is answered only by an act aimed at it.
    Origin origin = Origin::OperatorAct;
};

struct InputBoxRequest {
    std::string prompt;
    std::string title; // already resolved (never empty)
    std::string defaultText;
    // As MsgBoxRequest::answered.
    std::function<void()> answered = {};
    // As MsgBoxRequest::origin (set by InputBox).
    Origin origin = Origin::OperatorAct;
};

enum class FileDialogMode { Open, Save };

struct FileDialogRequest {
    FileDialogMode mode = FileDialogMode::Open;
    std::string title;          // "" shows the dialog's own caption
    std::string filter;         // "Text (*.txt)|*.txt|All (*.*)|*.*"
    int filterIndex = 1;        // 1-based pair of the filter shown first
    std::string initialFolder;  // "" leaves the choice to the dialog
    std::string fileName;       // proposed name (may carry a folder)
    std::string defaultExtension; // "txt" (no dot) appended to a name typed without one
    bool overwritePrompt = false; // save: ask before replacing an existing file
    bool fileMustExist = false;   // open: only existing files can be chosen
    // As MsgBoxRequest::answered (set by FileDialog).
    std::function<void()> answered = {};
    // As MsgBoxRequest::origin (set by FileDialog): a dialog the program's own work raises (a job
    // that ends on its own offering to save what it kept) takes no keys of the window in front.
    Origin origin = Origin::OperatorAct;
};

// One pair of a filter: its description and its patterns ("*.txt;*.log" split at ';').
struct FileFilterEntry {
    std::string description;
    std::vector<std::string> patterns;
};
// Splits "desc|patterns|desc|patterns"; a trailing description without patterns is dropped.
std::vector<FileFilterEntry> ParseFileFilter(const std::string& filter);

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual MsgResult MsgBox(const MsgBoxRequest& request) = 0;
    // std::nullopt when cancelled.
    virtual std::optional<std::string> InputBox(const InputBoxRequest& request) = 0;
    // The chosen file's full name; std::nullopt when cancelled.
    virtual std::optional<std::string> FileDialog(const FileDialogRequest& request) = 0;
    // A box waits for an open notice to be answered (MsgBoxNotice). A service whose answers
    // are its own (a test's) may answer the notice now; the operator's is answered by them.
    virtual void LaterBoxWaits() {}
    // A box waits for every open box to be answered (MsgBoxAfterOpenBoxes). A service whose
    // answers are its own (a test's) may answer them now; the operator's are answered by them.
    virtual void FinalBoxWaits() {}
    // A box waits until the modal windows of the program's own are closed (ModalWindowOpened).
    // Only their closing ends the wait; the boxes that window's own code opened over it are
    // answered first (a test's service may answer them now).
    virtual void BoxWaitsForModalWindow() {}
};

// Installs a service (the caller keeps ownership); nullptr removes it. Returns the one that
// was installed before.
DialogService* SetDialogService(DialogService* service);
DialogService* CurrentDialogService();

// The application's name, shown as the title of boxes given none.
std::string ApplicationTitle();
void SetApplicationTitle(std::string title);

// Shows a modal message box and returns the button chosen. An empty title shows
// ApplicationTitle(). Closing the box without a button answers Cancel where the set has it.
// Every open box asked with a closer is closed first. A box asked with a closer and closed
// unanswered answers its default button; closer->Closed() tells the asker so.
MsgResult MsgBox(const std::string& text, MsgButtons buttons = MsgButtons::OK,
                 MsgIcon icon = MsgIcon::None, const std::string& title = {},
                 int defaultButton = 1, MsgBoxCloser* closer = nullptr);

// Shows a notice: a box with OK alone that says something while events go on behind it. A box
// asked for while a notice is open waits until the notice has been answered (events go on
// meanwhile), so that a key meant for the notice never answers the later box, and the later box
// never stands over it. A notice is not closed unanswered by a later box.
void MsgBoxNotice(const std::string& text, MsgIcon icon = MsgIcon::None, const std::string& title = {});

// Notices open now and not answered yet.
int OpenNotices();

// Shows a question that every box asked for while it is open waits for, as for a notice (events
// go on meanwhile): the program's quit asking whether it may leave units behind. `answered` is
// told the operator's answer as soon as he has given it, before a box that waited for it shows
// (this call itself returns only after such boxes have returned).
MsgResult MsgBoxFirst(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title,
                      int defaultButton, std::function<void(MsgResult)> answered);

// Runs events until no open box holds a box asked for now back (an open notice or MsgBoxFirst,
// a modal window of the program's own), as every box waits before it shows.
void WaitUntilBoxMayOpen();

// Boxes of any kind (message boxes, notices, input boxes, the file dialog) that a service is
// showing now and that are not answered yet.
int OpenBoxes();

// Calls `then` once no box of any kind is open: at once when none is; else from the event loop
// after the last open box's call has returned and the code beneath it has gone on (a box shown
// meanwhile is waited for too). What must not happen beneath a box (the program's end) waits
// here.
void WhenNoBoxOpen(std::function<void()> then);

// A modal window of the program's own (the about box, the radio specifications editor) counts as
// an open box from this call until the function returned is called, when it closes. Every box
// (message box, notice, input box, file dialog) asked for while it is open waits until it has
// closed (events go on meanwhile), so a key meant for that window never answers a box that the
// program opened over it, unless the code asking is the window's own (ModalWindowCode): its own
// questions show over it at once. A box asked for while a box of the window's own code runs the
// event loop beneath it waits for the answer of that window's boxes only, then shows: that code,
// and so the window's close, goes on only once this box has returned. Calling the function again
// does nothing.
std::function<void()> ModalWindowOpened();

// Notes, for as long as it lives, whose own code runs now: the modal window of the program's own
// at that place among those open (1 the first opened, 2 one opened over it ...; 0 none), for an
// event delivered to that window, one of its widgets, timers or boxes. The application sets one
// around the delivery of every event; the note before comes back at its end.
class ModalWindowCode {
public:
    explicit ModalWindowCode(int window);
    ~ModalWindowCode();
    ModalWindowCode(const ModalWindowCode&) = delete;
    ModalWindowCode& operator=(const ModalWindowCode&) = delete;

private:
    int before_;
};

// Shows a box that ends a job (its outcome): every box open now, of any kind, is answered
// first (events go on meanwhile), as every box waits for an open notice, so that a key meant
// for an earlier box never answers this one and this one never stands over it.
MsgResult MsgBoxAfterOpenBoxes(const std::string& text, MsgButtons buttons = MsgButtons::OK,
                               MsgIcon icon = MsgIcon::None, const std::string& title = {},
                               int defaultButton = 1);

// Shows an input box; returns the text entered, "" when cancelled. Modal for the operator's own
// act; one the program's own work asks for is shown as its message boxes are (CurrentOrigin).
std::string InputBox(const std::string& prompt, const std::string& title = {},
                     const std::string& defaultText = {});

// Shows the open or save dialog; std::nullopt when cancelled. Modal for the operator's own act;
// one the program's own work asks for is shown as its message boxes are (CurrentOrigin).
std::optional<std::string> FileDialog(const FileDialogRequest& request);

} // namespace Platform
