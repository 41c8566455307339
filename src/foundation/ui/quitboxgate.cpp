#include "foundation/ui/quitboxgate.h"

#include "foundation/ui/windowservices.h"

#include <cstdint>
#include <optional>

namespace QuitBoxGate {

namespace {

struct GateState {
    // The quit's boxes shown so far; the one open now, if any, is the last.
    std::uint64_t shown = 0;
    bool open = false;
    // The last box answered, and whether its answer went on with the quit.
    std::uint64_t answered = 0;
    bool wentOn = false;
};

GateState& State()
{
    static GateState state;
    return state;
}

} // namespace

Platform::MsgResult Ask(const std::string& text, Platform::MsgButtons buttons, Platform::MsgIcon icon,
                        const std::string& title, int defaultButton, Platform::MsgResult goesOn)
{
    GateState& state = State();
    const std::uint64_t box = ++state.shown;
    state.open = true;
    const auto answered = [box, goesOn](Platform::MsgResult answer) {
        GateState& now = State();
        if (now.shown != box)
            return;
        now.open = false;
        now.answered = box;
        now.wentOn = answer == goesOn;
    };
    return Platform::MsgBoxFirst(text, buttons, icon, title, defaultButton, answered);
}

bool Open()
{
    return State().open;
}

bool QuestionMoot()
{
    if (!Open())
        return false;
    const std::uint64_t box = State().shown;
    // Every box waits for the quit's box: this one knows its answer once it may show.
    Platform::WaitUntilBoxMayOpen();
    const GateState& state = State();
    return state.answered == box && state.wentOn;
}

} // namespace QuitBoxGate

namespace General {

bool AskSameUnit(const std::string& question)
{
    if (QuitBoxGate::QuestionMoot())
        return false;
    return Platform::MsgBox(question, Platform::MsgButtons::YesNo, Platform::MsgIcon::Question, SameUnitTitle, 2) ==
           Platform::MsgResult::Yes;
}

} // namespace General
