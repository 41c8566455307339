#include "linktests/reportfile.h"

#include "diagnostics/diagrecords.h"
#include "foundation/general.h"
#include "platform/dialogs.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace LinkTests {

std::optional<std::string> ChooseReportFile(const std::string& title,
                                            const std::string& currentPath)
{
    Platform::FileDialogRequest request;
    request.mode = Platform::FileDialogMode::Save;
    request.title = title;
    request.filter = ReportFilter;
    request.filterIndex = 2;
    request.defaultExtension = "txt";
    request.initialFolder = General::GetPathPart(currentPath);
    request.fileName = General::GetFileNamePart(currentPath);
    // The report asks itself whether an existing file is replaced or appended to, and a new
    // file is a normal choice: neither the dialog's own prompt nor "must exist" applies.
    request.overwritePrompt = false;
    request.fileMustExist = false;
    std::optional<std::string> chosen = Platform::FileDialog(request);
    if (!chosen || chosen->empty())
        return std::nullopt;
    return chosen;
}

std::optional<ReportMode> AskReportMode(const std::string& path, const std::string& title)
{
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::path(path), error))
        return ReportMode::Create;
    const std::string text = path + " already exists!\r\n" + "Click Yes to Over-Write.\r\n" +
                             "Click No to Append data to end of file.\r\n" +
                             "Click Cancel to do nothing.";
    switch (Platform::MsgBox(text, Platform::MsgButtons::YesNoCancel, Platform::MsgIcon::None,
                             title)) {
    case Platform::MsgResult::Yes:
        return ReportMode::Overwrite;
    case Platform::MsgResult::No:
        return ReportMode::Append;
    default:
        return std::nullopt;
    }
}

bool WriteReport(const std::string& path, ReportMode mode,
                 const std::vector<std::string>& headerLines,
                 const std::vector<std::string>& lines)
{
    std::ios::openmode openMode = std::ios::binary | std::ios::out;
    openMode |= mode == ReportMode::Append ? std::ios::app : std::ios::trunc;
    std::ofstream file(std::filesystem::path(path), openMode);
    if (!file)
        return false;
    if (mode != ReportMode::Append) {
        for (const std::string& line : headerLines)
            file << line << "\r\n";
    }
    for (const std::string& line : lines)
        file << line << "\r\n";
    file.flush();
    return static_cast<bool>(file);
}

std::string RightAlign(std::string_view text, std::size_t width)
{
    if (text.size() >= width)
        return std::string(text);
    return std::string(width - text.size(), ' ') + std::string(text);
}

std::string DropLast(std::string_view text, std::size_t count)
{
    if (text.size() <= count)
        return {};
    return std::string(text.substr(0, text.size() - count));
}

std::string ReportTimeStamp()
{
    return Diagnostics::FormatTimeStamp(Diagnostics::CurrentDateTime());
}

std::string DefaultReportPath(std::string_view fileName)
{
    return General::ExecutableFolder() + "/" + std::string(fileName);
}

} // namespace LinkTests
