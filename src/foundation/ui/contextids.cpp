/*
 * Keeps one help state for the whole process: InitHelp fills it, CloseHelp empties it and HelpFile
 * reads it. The show calls use neither that state nor the topic number, so they raise the same box
 * whether or not InitHelp has run.
 */
#include "foundation/ui/contextids.h"

#include "foundation/general.h"
#include "platform/dialogs.h"

#include <optional>

namespace ContextIDs {

namespace {

// The owner window kept between InitHelp and CloseHelp, and the help file set then.
struct HelpState {
    std::optional<std::int32_t> ownerHandle;
    std::string helpFile;
};

HelpState& State()
{
    static HelpState state;
    return state;
}

std::string TrimSpaces(std::string text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

void TellHelpNotAvailable()
{
    Platform::MsgBox(HelpNotAvailableText, Platform::MsgButtons::OK, Platform::MsgIcon::Information);
}

} // namespace

void InitHelp(std::int32_t ownerHandle)
{
    HelpState& state = State();
    state.ownerHandle = ownerHandle;
    const std::string folder = TrimSpaces(General::ExecutableFolder());
    // Either kind of slash counts as an ending separator, so a folder that already has one does
    // not get a second.
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        state.helpFile = folder + HelpFileName;
    else
        state.helpFile = folder + "/" + HelpFileName;
}

void ShowHelpTopic(std::int32_t /*contextId*/)
{
    TellHelpNotAvailable();
}

void ShowHelpContents()
{
    TellHelpNotAvailable();
}

void CloseHelp()
{
    HelpState& state = State();
    // Both parts are dropped together, so HelpFile returns empty text until the next InitHelp.
    state.ownerHandle.reset();
    state.helpFile.clear();
}

std::string HelpFile()
{
    return State().helpFile;
}

} // namespace ContextIDs
