// The text logs of the diagnostics windows: the save dialog that chooses the file, the
// question for a file that exists already (overwrite, append or nothing), and a writer that
// ends every line with CR LF and goes on past a line it could not write.
#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace DiagLog {

// The filter of the log dialogs; the second entry (text files) is selected.
inline constexpr const char* LogFilter = "All Files (*.*)|*.*|Text Files (*.txt)|*.txt";

// The save dialog titled title, opened on the folder and file name of currentPath, proposing
// the extension "txt". std::nullopt when it was cancelled or gave an empty name.
std::optional<std::string> ChooseLogFile(const std::string& title, const std::string& currentPath);

enum class OpenMode { Create, Overwrite, Append };

// Create for a path that names no existing file. Otherwise asks, titled title, the path
// followed by " already exists!" and the lines of question (Yes, No, Cancel): Yes overwrites,
// No appends, Cancel gives std::nullopt.
std::optional<OpenMode> AskOpenMode(const std::string& path, const std::string& title,
                                    const std::string& question);

bool FileExists(const std::string& path);

// A log file opened for writing from its start or for appending.
class LogWriter {
public:
    LogWriter(const std::string& path, OpenMode mode);
    bool IsOpen() const { return file_.is_open(); }
    // The text and CR LF; a line that cannot be written is skipped.
    void WriteLine(std::string_view text);
    void Close();

private:
    std::ofstream file_;
};

} // namespace DiagLog
