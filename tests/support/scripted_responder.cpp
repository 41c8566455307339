#include "scripted_responder.h"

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
    boxes_.push_back(box);
    if (whileOpen_)
        whileOpen_(box); // a copy: the hook may show further boxes
    return box.answer;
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
