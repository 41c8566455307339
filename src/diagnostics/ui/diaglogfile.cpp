/*
 * Chooses, checks and writes a text log. A window calls ChooseLogFile for a path, passes it to
 * AskOpenMode, and builds a LogWriter with the mode it gets; std::nullopt from either of the first
 * two means no log is to be opened. Lines then go through WriteLine until Close or the writer's
 * destruction ends the file.
 */
#include "diagnostics/ui/diaglogfile.h"

#include "foundation/general.h"
#include "platform/dialogs.h"

#include <filesystem>
#include <system_error>

namespace DiagLog {

std::optional<std::string> ChooseLogFile(const std::string& title, const std::string& currentPath)
{
    Platform::FileDialogRequest request;
    request.mode = Platform::FileDialogMode::Save;
    request.title = title;
    request.filter = LogFilter;
    request.filterIndex = 2;
    request.defaultExtension = "txt";
    request.initialFolder = General::GetPathPart(currentPath);
    request.fileName = General::GetFileNamePart(currentPath);
    // The question about an existing file is the window's own (it offers appending).
    request.overwritePrompt = false;
    request.fileMustExist = false;
    std::optional<std::string> chosen = Platform::FileDialog(request);
    if (!chosen || chosen->empty())
        return std::nullopt;
    return chosen;
}

bool FileExists(const std::string& path)
{
    // The error_code overload keeps a failing lookup from throwing; it then counts as no file. A
    // folder is not a regular file, so it gives false too.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

std::optional<OpenMode> AskOpenMode(const std::string& path, const std::string& title,
                                    const std::string& question)
{
    if (!FileExists(path))
        return OpenMode::Create;
    const Platform::MsgResult answer =
        Platform::MsgBox(path + " already exists!\r\n" + question,
                         Platform::MsgButtons::YesNoCancel, Platform::MsgIcon::None, title);
    if (answer == Platform::MsgResult::Yes)
        return OpenMode::Overwrite;
    if (answer == Platform::MsgResult::No)
        return OpenMode::Append;
    return std::nullopt;
}

LogWriter::LogWriter(const std::string& path, OpenMode mode)
{
    // Binary mode keeps the CR LF of WriteLine as two bytes on platforms that would expand LF.
    // Create and Overwrite open alike, both emptying what is there. A failed open does not throw;
    // IsOpen tells.
    const auto flags = std::ios::binary | std::ios::out |
                       (mode == OpenMode::Append ? std::ios::app : std::ios::trunc);
    file_.open(std::filesystem::path(path), flags);
}

void LogWriter::WriteLine(std::string_view text)
{
    if (!file_.is_open())
        return;
    file_.write(text.data(), static_cast<std::streamsize>(text.size()));
    file_.write("\r\n", 2);
    // Without clearing the error state, the stream would refuse every later write.
    if (!file_)
        file_.clear(); // this line is lost; the next one is tried
}

void LogWriter::Close()
{
    if (file_.is_open())
        file_.close();
}

} // namespace DiagLog
