/*
 * Acts as the program's dialog service, recording each request and answering it from a queue or
 * with a default, without showing anything. A message box stays on the open list while the test's
 * hook runs; in that time a waiting later box or the box's closer can settle it early. Whichever
 * path comes first reports the answer, and the later ones find it already given.
 */
#include "scripted_responder.h"

#include <algorithm>
#include <utility>

ScriptedResponder::ScriptedResponder()
    : previous_(Platform::SetDialogService(this))
{
}

// Responders that overlap must end in the reverse order of their creation, or an ended one would
// be installed again.
ScriptedResponder::~ScriptedResponder()
{
    Platform::SetDialogService(previous_);
}

std::size_t ScriptedResponder::CountBoxesContaining(const std::string& text) const
{
    std::size_t count = 0;
    for (const auto& box : boxes_)
        if (box.text.find(text) != std::string::npos)
            ++count;
    return count;
}

// The two hooks stay installed. A hook may call this while its box is still open, which is why
// MsgBox checks its index and the open count before using them.
void ScriptedResponder::Clear()
{
    msgAnswers_.clear();
    inputAnswers_.clear();
    fileAnswers_.clear();
    boxes_.clear();
    finalWaits_ = 0;
    modalWindowWaits_ = 0;
    open_ = 0;
    openBoxes_.clear();
    inputs_.clear();
    files_.clear();
}

Platform::MsgResult ScriptedResponder::MsgBox(const Platform::MsgBoxRequest& request)
{
    Box box{request.text, request.title, request.icon, request.buttons, request.defaultButton,
            Platform::DefaultAnswer(request.buttons, request.defaultButton)};
    if (!msgAnswers_.empty()) {
        box.answer = msgAnswers_.front();
        msgAnswers_.pop_front();
    }
    // Read before this box is counted: a first box gets 0, and one shown from its hook gets 1.
    box.openBeneath = open_;
    box.notice = request.notice;
    box.origin = request.origin;
    boxes_.push_back(box);
    ++open_;
    // An index, because boxes shown from the hook can make the vector reallocate.
    const std::size_t index = boxes_.size() - 1;
    bool closed = false;   // counted as no longer open
    bool answered = false; // the service told the program so
    const auto answer = [this, &closed, &answered, &request](Platform::MsgResult given) {
        if (!closed) {
            closed = true;
            open_ -= open_ > 0 ? 1 : 0;
        }
        // The flag is set before the callback runs, so a callback that leads back here does not
        // report twice.
        if (!std::exchange(answered, true) && request.answered)
            request.answered(given);
    };
    const auto leaveOpenList = [this, index] {
        std::erase_if(openBoxes_, [index](const OpenBox& open) { return open.index == index; });
    };
    // Answered once: when a later box waits for it, as the program closes it, or as its hook
    // returns.
    const Platform::MsgResult byDefault = Platform::DefaultAnswer(request.buttons, request.defaultButton);
    // The stored answer refers to locals of this call, so the entry must leave the list before
    // MsgBox returns.
    openBoxes_.push_back({index, request.laterBoxesWait, [this, index, answer, given = box.answer] {
                              if (index < boxes_.size())
                                  boxes_[index].answeredForLater = true;
                              answer(given);
                          }});
    if (request.closer != nullptr) {
        request.closer->SetCloseAction([this, index, answer, leaveOpenList, byDefault] {
            if (index < boxes_.size())
                boxes_[index].closed = true; // (unless the test cleared the record meanwhile)
            leaveOpenList();
            answer(byDefault);
        });
    }
    if (whileOpen_)
        whileOpen_(box); // a copy: the hook may show further boxes
    leaveOpenList();
    // The close action refers to the same locals and must not outlive them.
    if (request.closer != nullptr)
        request.closer->SetCloseAction({});
    answer(box.answer);
    return box.answer;
}

void ScriptedResponder::AnswerOpenBoxes(bool noticesOnly)
{
    // Innermost first; an answer may not show boxes, but the list is read afresh each time.
    for (std::size_t i = openBoxes_.size(); i-- > 0;) {
        if (i >= openBoxes_.size() || (noticesOnly && !openBoxes_[i].notice))
            continue;
        const OpenBox open = std::move(openBoxes_[i]);
        // Removed before it is answered, so that a nested wait cannot find the same box again.
        openBoxes_.erase(openBoxes_.begin() + static_cast<std::ptrdiff_t>(i));
        open.answer();
    }
}

void ScriptedResponder::LaterBoxWaits()
{
    if (beforeAnsweringForLater_) {
        // Once per wait: the hook may run events, and a box that waits meanwhile waits with it.
        const auto hook = std::exchange(beforeAnsweringForLater_, {});
        hook();
    }
    AnswerOpenBoxes(true);
}

void ScriptedResponder::FinalBoxWaits()
{
    ++finalWaits_;
    AnswerOpenBoxes(false);
}

void ScriptedResponder::BoxWaitsForModalWindow()
{
    ++modalWindowWaits_;
    AnswerOpenBoxes(false);
}

std::optional<std::string> ScriptedResponder::InputBox(const Platform::InputBoxRequest& request)
{
    std::optional<std::string> answer = request.defaultText;
    if (!inputAnswers_.empty()) {
        // A queued nullopt is an answer too, namely a cancelled box, unlike an empty queue, which
        // gives the default text.
        answer = std::move(inputAnswers_.front());
        inputAnswers_.pop_front();
    }
    inputs_.push_back({request, answer});
    return answer;
}

std::optional<std::string> ScriptedResponder::FileDialog(const Platform::FileDialogRequest& request)
{
    std::optional<std::string> answer;
    if (!fileAnswers_.empty()) {
        answer = std::move(fileAnswers_.front());
        fileAnswers_.pop_front();
    }
    files_.push_back({request, answer});
    return answer;
}
