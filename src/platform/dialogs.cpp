#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QEventLoop>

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

int& BoxCount()
{
    static int open = 0;
    return open;
}

// Boxes shown and not answered yet: a box counts until the operator has answered it (its
// service says so at once), or its service's call has returned.
int& UnansweredCount()
{
    static int open = 0;
    return open;
}

// Counts a box as open for as long as its service's call runs, and as unanswered until
// Answered() is called (or the call has returned).
class OpenBox {
public:
    OpenBox() : answered_(std::make_shared<bool>(false))
    {
        ++BoxCount();
        ++UnansweredCount();
    }
    ~OpenBox()
    {
        Answered()();
        --BoxCount();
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
};

// A box asked for while a notice is open waits for its answer. Without an event loop nothing
// could answer it: the box is not held back then.
void WaitForOpenNotices()
{
    while (NoticeCount() > 0) {
        if (DialogService* service = InstalledService())
            service->LaterBoxWaits();
        if (NoticeCount() == 0 || QCoreApplication::instance() == nullptr)
            return;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// A box that must come after every box open now waits until each has been answered (events
// go on meanwhile). Without an event loop nothing could answer them: the box is not held back.
void WaitForEveryOpenBox()
{
    while (UnansweredCount() > 0) {
        if (DialogService* service = InstalledService())
            service->FinalBoxWaits();
        if (UnansweredCount() == 0 || QCoreApplication::instance() == nullptr)
            return;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Before a box opens: it waits for the notices open, and the questions that give way close.
void MakeWayForBox()
{
    WaitForOpenNotices();
    for (MsgBoxCloser* open : std::vector<MsgBoxCloser*>(OpenClosableBoxes()))
        open->Close();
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
    MakeWayForBox();
    MsgBoxRequest request{text, buttons, icon, ResolveTitle(title), defaultButton, closer, {}};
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
        request.answered = [answered = open.Answered(), closer] {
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
    MakeWayForBox();
    MsgBoxRequest request{text, MsgButtons::OK, icon, ResolveTitle(title), 1, nullptr, {}, true};
    auto answered = std::make_shared<bool>(false);
    ++NoticeCount();
    request.answered = [answered] {
        if (!std::exchange(*answered, true))
            --NoticeCount();
    };
    // However the service's call ends, the notice holds back no later box.
    struct Answered {
        const std::function<void()>& answer;
        ~Answered() { answer(); }
    } const ends{request.answered};
    if (DialogService* service = InstalledService()) {
        const OpenBox open;
        request.answered = [noticeAnswered = request.answered, boxAnswered = open.Answered()] {
            noticeAnswered();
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

int OpenBoxes()
{
    return BoxCount();
}

std::function<void()> ModalWindowOpened()
{
    ++BoxCount();
    ++UnansweredCount();
    return [closed = std::make_shared<bool>(false)] {
        if (std::exchange(*closed, true))
            return;
        --UnansweredCount();
        --BoxCount();
    };
}

MsgResult MsgBoxAfterOpenBoxes(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title,
                               int defaultButton)
{
    WaitForEveryOpenBox();
    return MsgBox(text, buttons, icon, title, defaultButton);
}

std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText)
{
    WaitForOpenNotices();
    InputBoxRequest request{prompt, ResolveTitle(title), defaultText};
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
    WaitForOpenNotices();
    if (DialogService* service = InstalledService()) {
        const OpenBox open;
        FileDialogRequest request = asked;
        request.answered = open.Answered();
        return service->FileDialog(request);
    }
    return std::nullopt;
}

} // namespace Platform
