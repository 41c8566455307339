// A dialog service for tests: records every message box, input box and file dialog, and
// answers each from its own queue. Installed for the lifetime of the object (the service
// installed before comes back when it ends).
//
// With an empty queue a message box answers with its default button, an input box with its
// default text (as pressing Enter would) and a file dialog with "cancelled".
#pragma once

#include "platform/dialogs.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ScriptedResponder final : public Platform::DialogService {
public:
    struct Box {
        std::string text;
        std::string title;
        Platform::MsgIcon icon = Platform::MsgIcon::None;
        Platform::MsgButtons buttons = Platform::MsgButtons::OK;
        int defaultButton = 1;
        Platform::MsgResult answer = Platform::MsgResult::OK;
        // The program closed the box unanswered (a question asked with a closer).
        bool closed = false;
        // Boxes still open beneath this one when it was shown (neither answered nor closed).
        std::size_t openBeneath = 0;
        // A notice (Platform::MsgBoxNotice): a later box waits until it is answered.
        bool notice = false;
        // A box answered when a later box came to wait for it (its while-open hook still
        // running), as the operator answers it before the later box can show: a notice, or any
        // box a job's final box waits for (Platform::MsgBoxAfterOpenBoxes).
        bool answeredForLater = false;
        // Whose the box is: the operator's own act, or the program's own work (shown without
        // the operator's keys).
        Platform::Origin origin = Platform::Origin::OperatorAct;
    };
    // An input box or a file dialog as asked for (whose it is: request.origin).
    struct Input {
        Platform::InputBoxRequest request;
        std::optional<std::string> answer;
    };
    struct File {
        Platform::FileDialogRequest request;
        std::optional<std::string> answer;
    };

    ScriptedResponder();
    ~ScriptedResponder() override;
    ScriptedResponder(const ScriptedResponder&) = delete;
    ScriptedResponder& operator=(const ScriptedResponder&) = delete;

    // Queue answers, used in order.
    void Answer(Platform::MsgResult answer) { msgAnswers_.push_back(answer); }
    void AnswerInput(std::optional<std::string> text) { inputAnswers_.push_back(std::move(text)); }
    void AnswerFile(std::optional<std::string> fileName) { fileAnswers_.push_back(std::move(fileName)); }

    // Runs while a message box "is open" (after it was recorded, before it answers), so a
    // test can deliver events that arrive behind a modal box.
    void SetWhileOpen(std::function<void(const Box&)> hook) { whileOpen_ = std::move(hook); }
    // Runs once, the next time a box waits for an open box that later boxes wait for (a notice,
    // Platform::MsgBoxFirst), before that box is answered: a test can deliver the events that
    // arrive while the later box waits, the earlier one still open.
    void SetBeforeAnsweringForLater(std::function<void()> hook) { beforeAnsweringForLater_ = std::move(hook); }

    const std::vector<Box>& Boxes() const { return boxes_; }
    const std::vector<Input>& Inputs() const { return inputs_; }
    const std::vector<File>& Files() const { return files_; }
    // The last box shown; a test must check Boxes() is not empty first.
    const Box& LastBox() const { return boxes_.back(); }
    // How many recorded boxes hold text (as a substring).
    std::size_t CountBoxesContaining(const std::string& text) const;
    // Answers still queued (a test can check all were used).
    std::size_t PendingAnswers() const
    {
        return msgAnswers_.size() + inputAnswers_.size() + fileAnswers_.size();
    }
    void Clear();

    Platform::MsgResult MsgBox(const Platform::MsgBoxRequest& request) override;
    std::optional<std::string> InputBox(const Platform::InputBoxRequest& request) override;
    std::optional<std::string> FileDialog(const Platform::FileDialogRequest& request) override;
    // A box waits for the open boxes that later boxes wait for (notices, Platform::MsgBoxFirst):
    // they are answered now, the innermost first.
    void LaterBoxWaits() override;
    // A box waits for every open box: each is answered now, the innermost first.
    void FinalBoxWaits() override;
    // How often a box has waited for every open box (a window of the program's own may still
    // be open then, which only its closing answers).
    std::size_t FinalWaits() const { return finalWaits_; }
    // A box waits until a modal window of the program's own has closed: the boxes open over
    // that window are answered now (the operator answers them before he can close it).
    void BoxWaitsForModalWindow() override;
    // How often a box has waited for a modal window of the program's own (only its closing,
    // which the test does, lets that box show).
    std::size_t ModalWindowWaits() const { return modalWindowWaits_; }

private:
    Platform::DialogService* previous_ = nullptr;
    std::deque<Platform::MsgResult> msgAnswers_;
    std::deque<std::optional<std::string>> inputAnswers_;
    std::deque<std::optional<std::string>> fileAnswers_;
    std::vector<Box> boxes_;
    std::vector<Input> inputs_;
    std::vector<File> files_;
    std::function<void(const Box&)> whileOpen_;
    std::function<void()> beforeAnsweringForLater_;
    std::size_t finalWaits_ = 0;
    std::size_t modalWindowWaits_ = 0;
    std::size_t open_ = 0; // boxes shown and neither answered nor closed yet
    // The message boxes open now and not answered yet, innermost last: their record, whether
    // later boxes wait for each (a notice, Platform::MsgBoxFirst), and their answer.
    struct OpenBox {
        std::size_t index;
        bool notice;
        std::function<void()> answer;
    };
    std::vector<OpenBox> openBoxes_;
    void AnswerOpenBoxes(bool noticesOnly);
};
