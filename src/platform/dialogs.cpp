#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace Platform {
namespace {

DialogService*& InstalledService()
{
    static DialogService* service = nullptr;
    return service;
}

std::string& TitleSlot()
{
    static std::string title = "DidararIV Programmer";
    return title;
}

std::string ResolveTitle(const std::string& title)
{
    return title.empty() ? ApplicationTitle() : title;
}

// The boxes open now that give way to a box shown over them (innermost last).
std::vector<MsgBoxCloser*>& OpenClosableBoxes()
{
    static std::vector<MsgBoxCloser*> boxes;
    return boxes;
}

void Forget(MsgBoxCloser* closer)
{
    auto& boxes = OpenClosableBoxes();
    boxes.erase(std::remove(boxes.begin(), boxes.end(), closer), boxes.end());
}

int& NoticeCount()
{
    static int open = 0;
    return open;
}

// Open boxes, notices and MsgBoxFirst's questions, that a later box waits for.
int& WaitedForCount()
{
    static int open = 0;
    return open;
}

Origin& OriginSlot()
{
    static Origin origin = Origin::OperatorAct;
    return origin;
}

int& BoxCount()
{
    static int open = 0;
    return open;
}

// What waits for no box to be open (WhenNoBoxOpen), and whether a look at it is queued.
struct NoBoxWaiters {
    std::vector<std::function<void()>> waiting;
    bool lookQueued = false;
};

NoBoxWaiters& NoBoxWaiting()
{
    static NoBoxWaiters waiters;
    return waiters;
}

void RunNoBoxWaiters()
{
    NoBoxWaiters& waiters = NoBoxWaiting();
    waiters.lookQueued = false;
    if (BoxCount() > 0)
        return; // a box shown since: its end looks again
    std::vector<std::function<void()>> due;
    due.swap(waiters.waiting);
    for (const std::function<void()>& then : due)
        then();
}

// A box's call has returned: once none is open, what waits for that runs from the event loop,
// after the code beneath the box has gone on.
void LookAtNoBoxWaiters()
{
    NoBoxWaiters& waiters = NoBoxWaiting();
    if (BoxCount() > 0 || waiters.waiting.empty() || waiters.lookQueued)
        return;
    if (QCoreApplication* app = QCoreApplication::instance(); app != nullptr) {
        waiters.lookQueued = true;
        QTimer::singleShot(0, app, [] { RunNoBoxWaiters(); });
    }
}

// Boxes shown and not answered yet: a box counts until the operator has answered it (its
// service says so at once), or its service's call has returned.
int& UnansweredCount()
{
    static int open = 0;
    return open;
}

// The modal windows of the program's own open now (ModalWindowOpened), which one's own code runs
// now (by its place among them, 1 the first opened; 0 none's), and per place how many boxes of
// that window's own code are being shown (their service's call has not returned).
struct ModalWindowState {
    int open = 0;
    int codeRuns = 0;
    std::vector<int> ownBoxes = std::vector<int>(1, 0);

    bool InnermostCodeRuns() const { return open > 0 && codeRuns == open; }
    bool InnermostBoxShown() const
    {
        return open > 0 && static_cast<std::size_t>(open) < ownBoxes.size() &&
               ownBoxes[static_cast<std::size_t>(open)] > 0;
    }
};

ModalWindowState& ModalWindows()
{
    static ModalWindowState state;
    return state;
}

// Counts a box as open for as long as its service's call runs, and as unanswered until
// Answered() is called (or the call has returned); a box of a modal window's own code counts as
// that window's meanwhile.
class OpenBox {
public:
    OpenBox() : answered_(std::make_shared<bool>(false))
    {
        ++BoxCount();
        ++UnansweredCount();
        ModalWindowState& windows = ModalWindows();
        if (windows.InnermostCodeRuns()) {
            window_ = windows.open;
            if (static_cast<std::size_t>(window_) >= windows.ownBoxes.size())
                windows.ownBoxes.resize(static_cast<std::size_t>(window_) + 1, 0);
            ++windows.ownBoxes[static_cast<std::size_t>(window_)];
        }
    }
    ~OpenBox()
    {
        Answered()();
        --BoxCount();
        if (window_ > 0)
            --ModalWindows().ownBoxes[static_cast<std::size_t>(window_)];
        LookAtNoBoxWaiters();
    }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;

    // Tells that the operator has answered the box (once counted, whenever called).
    std::function<void()> Answered() const
    {
        return [answered = answered_] {
            if (!std::exchange(*answered, true))
                --UnansweredCount();
        };
    }

private:
    std::shared_ptr<bool> answered_;
    int window_ = 0; // the modal window whose own box this is (its place), 0 none
};

// Boxes shown and not answered yet, the modal windows of the program's own left out.
int UnansweredBoxes()
{
    return UnansweredCount() - ModalWindows().open;
}

// A modal window of the program's own stands where a box asked for now would open: the box waits
// until it has closed. The window's own code asks at once. Where a box of the window's own code
// runs the event loop beneath the box asked for, that code goes on, and the window closes, only
// once the box asked for has returned: that box waits for the answer of the window's boxes, and
// then shows over the window.
bool ModalWindowInTheWay()
{
    const ModalWindowState& windows = ModalWindows();
    if (windows.open == 0 || windows.InnermostCodeRuns())
        return false;
    return !windows.InnermostBoxShown() || UnansweredBoxes() > 0;
}

// Runs events until nothing holds a box back any more. Without an event loop nothing could end
// the wait: the box is not held back then.
template <class HeldBack, class TellService>
void WaitWhile(HeldBack heldBack, TellService tellService)
{
    while (heldBack()) {
        if (DialogService* service = InstalledService())
            tellService(*service);
        if (!heldBack() || QCoreApplication::instance() == nullptr)
            return;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// A box that must come after every box open now waits until each has been answered and the
// modal windows of the program's own have closed (events go on meanwhile).
void WaitForEveryOpenBox()
{
    WaitWhile([] { return UnansweredBoxes() > 0 || ModalWindowInTheWay(); },
              [](DialogService& service) { service.FinalBoxWaits(); });
}

} // namespace

// A box waits for the notices and the questions asked first (MsgBoxFirst) open to be answered
// and for the modal windows of the program's own to close, whichever holds it back, until
// neither does.
void WaitUntilBoxMayOpen()
{
    while (WaitedForCount() > 0 || ModalWindowInTheWay()) {
        WaitWhile([] { return WaitedForCount() > 0; }, [](DialogService& service) { service.LaterBoxWaits(); });
        WaitWhile(ModalWindowInTheWay, [](DialogService& service) { service.BoxWaitsForModalWindow(); });
        if (QCoreApplication::instance() == nullptr)
            return;
    }
}

namespace {

// Before a message box opens: it waits as every box does, the questions that give way close,
// and then it waits for every other box open to be answered: one box at a time, so a key meant
// for one box never answers another and no box stands over one not answered yet.
void MakeWayForBox()
{
    WaitUntilBoxMayOpen();
    for (MsgBoxCloser* open : std::vector<MsgBoxCloser*>(OpenClosableBoxes()))
        open->Close();
    WaitForEveryOpenBox();
}

} // namespace

MsgBoxCloser::~MsgBoxCloser()
{
    Forget(this);
}

void MsgBoxCloser::Close()
{
    if (closed_)
        return;
    closed_ = true;
    if (const auto close = std::exchange(close_, {}))
        close();
}

std::vector<MsgResult> ButtonsOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OK:
        return {MsgResult::OK};
    case MsgButtons::OKCancel:
        return {MsgResult::OK, MsgResult::Cancel};
    case MsgButtons::AbortRetryIgnore:
        return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
    case MsgButtons::YesNoCancel:
        return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    case MsgButtons::YesNo:
        return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::RetryCancel:
        return {MsgResult::Retry, MsgResult::Cancel};
    }
    return {MsgResult::OK};
}

MsgResult DefaultAnswer(MsgButtons buttons, int defaultButton)
{
    const auto set = ButtonsOf(buttons);
    if (defaultButton >= 1 && static_cast<std::size_t>(defaultButton) <= set.size())
        return set[static_cast<std::size_t>(defaultButton - 1)];
    return set.front();
}

std::vector<FileFilterEntry> ParseFileFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= filter.size()) {
        const auto bar = filter.find('|', pos);
        const auto stop = bar == std::string::npos ? filter.size() : bar;
        parts.push_back(filter.substr(pos, stop - pos));
        if (bar == std::string::npos)
            break;
        pos = bar + 1;
    }
    std::vector<FileFilterEntry> entries;
    if (filter.empty())
        return entries;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        FileFilterEntry entry;
        entry.description = parts[i];
        const std::string& list = parts[i + 1];
        std::size_t p = 0;
        while (p <= list.size()) {
            const auto semi = list.find(';', p);
            const auto stop = semi == std::string::npos ? list.size() : semi;
            std::string pattern = list.substr(p, stop - p);
            const auto b = pattern.find_first_not_of(' ');
            const auto e = pattern.find_last_not_of(' ');
            if (b != std::string::npos)
                entry.patterns.push_back(pattern.substr(b, e - b + 1));
            if (semi == std::string::npos)
                break;
            p = semi + 1;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

DialogService* SetDialogService(DialogService* service)
{
    DialogService* previous = InstalledService();
    InstalledService() = service;
    return previous;
}

DialogService* CurrentDialogService()
{
    return InstalledService();
}

std::string ApplicationTitle()
{
    return TitleSlot();
}

void SetApplicationTitle(std::string title)
{
    TitleSlot() = std::move(title);
}

MsgResult MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title,
                 int defaultButton, MsgBoxCloser* closer)
{
    const Origin origin = CurrentOrigin(); // asked for by this code, whatever runs while it waits
    MakeWayForBox();
    MsgBoxRequest request{text, buttons, icon, ResolveTitle(title), defaultButton, closer, {}};
    request.origin = origin;
    const MsgResult byDefault = DefaultAnswer(buttons, defaultButton);
    if (closer != nullptr) {
        if (closer->Closed())
            return byDefault;
        OpenClosableBoxes().push_back(closer);
    }
    MsgResult answer = byDefault;
    if (DialogService* service = InstalledService()) {
        const OpenBox open;
        // Answered: a box shown later no longer closes it (its answer stands).
        request.answered = [answered = open.Answered(), closer](MsgResult) {
            answered();
            if (closer != nullptr)
                Forget(closer);
        };
        answer = service->MsgBox(request);
    } else {
        std::fprintf(stderr, "[%s] %s (answered %d)\n", request.title.c_str(), text.c_str(),
                     static_cast<int>(answer));
    }
    if (closer != nullptr) {
        Forget(closer);
        closer->SetCloseAction({});
        if (closer->Closed())
            return byDefault;
    }
    return answer;
}

void MsgBoxNotice(const std::string& text, MsgIcon icon, const std::string& title)
{
    const Origin origin = CurrentOrigin();
    MakeWayForBox();
    MsgBoxRequest request{text, MsgButtons::OK, icon, ResolveTitle(title), 1, nullptr, {}, true, true};
    request.origin = origin;
    auto answered = std::make_shared<bool>(false);
    ++NoticeCount();
    ++WaitedForCount();
    request.answered = [answered](MsgResult) {
        if (!std::exchange(*answered, true)) {
            --NoticeCount();
            --WaitedForCount();
        }
    };
    // However the service's call ends, the notice holds back no later box.
    struct Answered {
        const std::function<void(MsgResult)>& answer;
        ~Answered() { answer(MsgResult::OK); }
    } const ends{request.answered};
    if (DialogService* service = InstalledService()) {
        const OpenBox open;
        request.answered = [noticeAnswered = request.answered, boxAnswered = open.Answered()](MsgResult answer) {
            noticeAnswered(answer);
            boxAnswered();
        };
        service->MsgBox(request);
    } else {
        std::fprintf(stderr, "[%s] %s\n", request.title.c_str(), text.c_str());
    }
}

int OpenNotices()
{
    return NoticeCount();
}

MsgResult MsgBoxFirst(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title,
                      int defaultButton, std::function<void(MsgResult)> answered)
{
    const Origin origin = CurrentOrigin();
    MakeWayForBox();
    MsgBoxRequest request{text, buttons, icon, ResolveTitle(title), defaultButton, nullptr, {}, false, true};
    request.origin = origin;
    MsgResult answer = DefaultAnswer(buttons, defaultButton);
    // Told once, as soon as the operator has answered (or the service's call has returned).
    auto told = std::make_shared<bool>(false);
    const auto tell = [told, answered](MsgResult given) {
        if (std::exchange(*told, true))
            return;
        --WaitedForCount();
        if (answered)
            answered(given);
    };
    ++WaitedForCount();
    if (DialogService* service = InstalledService()) {
        const OpenBox open;
        request.answered = [tell, boxAnswered = open.Answered()](MsgResult given) {
            boxAnswered();
            tell(given);
        };
        answer = service->MsgBox(request);
    } else {
        std::fprintf(stderr, "[%s] %s (answered %d)\n", request.title.c_str(), text.c_str(),
                     static_cast<int>(answer));
    }
    tell(answer);
    return answer;
}

int OpenBoxes()
{
    return BoxCount();
}

void WhenNoBoxOpen(std::function<void()> then)
{
    if (!then)
        return;
    if (BoxCount() == 0) {
        then();
        return;
    }
    NoBoxWaiting().waiting.push_back(std::move(then));
}

std::function<void()> ModalWindowOpened()
{
    ++BoxCount();
    ++UnansweredCount();
    ++ModalWindows().open;
    return [closed = std::make_shared<bool>(false)] {
        if (std::exchange(*closed, true))
            return;
        --ModalWindows().open;
        --UnansweredCount();
        --BoxCount();
        LookAtNoBoxWaiters();
    };
}

Origin CurrentOrigin()
{
    return OriginSlot();
}

OriginNote::OriginNote(std::optional<Origin> origin) : before_(OriginSlot())
{
    if (origin)
        OriginSlot() = *origin;
}

OriginNote::~OriginNote()
{
    OriginSlot() = before_;
}

ModalWindowCode::ModalWindowCode(int window) : before_(std::exchange(ModalWindows().codeRuns, std::max(window, 0))) {}

ModalWindowCode::~ModalWindowCode()
{
    ModalWindows().codeRuns = before_;
}

MsgResult MsgBoxAfterOpenBoxes(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title,
                               int defaultButton)
{
    WaitForEveryOpenBox();
    return MsgBox(text, buttons, icon, title, defaultButton);
}

std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText)
{
    const Origin origin = CurrentOrigin();
    MakeWayForBox();
    InputBoxRequest request{prompt, ResolveTitle(title), defaultText};
    request.origin = origin;
    if (DialogService* service = InstalledService()) {
        const OpenBox open;
        request.answered = open.Answered();
        return service->InputBox(request).value_or(std::string{});
    }
    std::fprintf(stderr, "[%s] %s (no input box, cancelled)\n", request.title.c_str(), prompt.c_str());
    return {};
}

std::optional<std::string> FileDialog(const FileDialogRequest& asked)
{
    const Origin origin = CurrentOrigin();
    MakeWayForBox();
    if (DialogService* service = InstalledService()) {
        const OpenBox open;
        FileDialogRequest request = asked;
        request.answered = open.Answered();
        request.origin = origin;
        return service->FileDialog(request);
    }
    return std::nullopt;
}

} // namespace Platform
