/*
 * Takes a text report from the choice of its file to the closed file. The path from ChooseFile
 * suits AskMode, whose Mode then tells WriteLines or a Writer whether old content is kept. Write
 * errors show no message: Writer gathers them in one flag, which Ok returns.
 */
#include "foundation/reportfile.h"

#include "foundation/general.h"
#include "platform/dialogs.h"

#include <filesystem>
#include <system_error>

namespace ReportFile {

std::optional<std::string> ChooseFile(const std::string& title, const std::string& currentPath)
{
    Platform::FileDialogRequest request;
    request.mode = Platform::FileDialogMode::Save;
    request.title = title;
    request.filter = Filter;
    // Counts from 1, so 2 selects the text files entry of Filter.
    request.filterIndex = 2;
    request.defaultExtension = "txt";
    request.initialFolder = General::GetPathPart(currentPath);
    request.fileName = General::GetFileNamePart(currentPath);
    // AskMode puts its own question about an existing file; a prompt here would ask the user
    // twice.
    request.overwritePrompt = false;
    request.fileMustExist = false;
    std::optional<std::string> chosen = Platform::FileDialog(request);
    if (!chosen || chosen->empty())
        return std::nullopt;
    return chosen;
}

bool FileExists(const std::string& path)
{
    // With an error_code the check does not throw: a path that cannot be examined counts as no
    // file.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

std::optional<Mode> AskMode(const std::string& path, const std::string& title,
                            const std::string& question)
{
    if (!FileExists(path))
        return Mode::Create;
    switch (Platform::MsgBox(path + " already exists!\r\n" + question,
                             Platform::MsgButtons::YesNoCancel, Platform::MsgIcon::None, title)) {
    case Platform::MsgResult::Yes:
        return Mode::Overwrite;
    case Platform::MsgResult::No:
        return Mode::Append;
    default:
        return std::nullopt;
    }
}

Writer::Writer(const std::string& path, Mode mode)
{
    // Binary mode keeps the CR LF of WriteLine as it is; text mode on Windows would turn it into
    // CR CR LF.
    const auto flags = std::ios::binary | std::ios::out
                       | (mode == Mode::Append ? std::ios::app : std::ios::trunc);
    file_.open(std::filesystem::path(path), flags);
    ok_ = file_.is_open();
}

void Writer::WriteLine(std::string_view text)
{
    if (!file_.is_open())
        return;
    file_.write(text.data(), static_cast<std::streamsize>(text.size()));
    file_.write("\r\n", 2);
    // A failed stream refuses all further output, so its state is cleared to let the next line be
    // tried, while ok_ stays false for good.
    if (!file_) {
        ok_ = false;
        file_.clear();
    }
}

void Writer::Close()
{
    if (!file_.is_open())
        return;
    // Lines may still sit in the stream's buffer; flushing first lets a late write error reach
    // ok_.
    file_.flush();
    if (!file_)
        ok_ = false;
    file_.close();
}

bool WriteLines(const std::string& path, Mode mode, const std::vector<std::string>& headerLines,
                const std::vector<std::string>& lines)
{
    Writer writer(path, mode);
    if (!writer.IsOpen())
        return false;
    if (mode != Mode::Append) {
        for (const std::string& line : headerLines)
            writer.WriteLine(line);
    }
    for (const std::string& line : lines)
        writer.WriteLine(line);
    // Must come before Ok, since the final flush may be the first write to fail.
    writer.Close();
    return writer.Ok();
}

} // namespace ReportFile
