#include "scripted_responder.h"

#include <algorithm>

ScriptedResponder::ScriptedResponder()
    : previous_(Platform::SetDialogService(this))
{
}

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

void ScriptedResponder::Clear()
{
    msgAnswers_.clear();
    inputAnswers_.clear();
    fileAnswers_.clear();
    boxes_.clear();
    open_ = 0;
    notices_.clear();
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
    box.openBeneath = open_;
    box.notice = static_cast<bool>(request.answered);
    boxes_.push_back(box);
    ++open_;
    const std::size_t index = boxes_.size() - 1;
    bool closed = false;
    if (box.notice) {
        // Answered once: when a later box waits for it, or as its hook returns.
        notices_.push_back({index, [this, index, &closed, answered = request.answered] {
                                if (index < boxes_.size())
                                    boxes_[index].answeredForLater = true;
                                closed = true; // counted as no longer open
                                open_ -= open_ > 0 ? 1 : 0;
                                answered();
                            }});
    }
    if (request.closer != nullptr) {
        request.closer->SetCloseAction([this, index, &closed] {
            if (index < boxes_.size())
                boxes_[index].closed = true; // (unless the test cleared the record meanwhile)
            closed = true;
            open_ -= open_ > 0 ? 1 : 0;
        });
    }
    if (whileOpen_)
        whileOpen_(box); // a copy: the hook may show further boxes
    if (box.notice) {
        const auto it = std::find_if(notices_.begin(), notices_.end(),
                                     [index](const OpenNotice& notice) { return notice.index == index; });
        if (it != notices_.end()) {
            // Not answered for a later box: answered now, as the hook returns.
            notices_.erase(it);
            if (request.answered)
                request.answered();
        }
    }
    if (request.closer != nullptr)
        request.closer->SetCloseAction({});
    if (!closed)
        open_ -= open_ > 0 ? 1 : 0;
    return box.answer;
}

void ScriptedResponder::LaterBoxWaits()
{
    while (!notices_.empty()) {
        const OpenNotice notice = std::move(notices_.back());
        notices_.pop_back();
        notice.answer();
    }
}

std::optional<std::string> ScriptedResponder::InputBox(const Platform::InputBoxRequest& request)
{
    std::optional<std::string> answer = request.defaultText;
    if (!inputAnswers_.empty()) {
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
