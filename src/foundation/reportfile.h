// The text reports and logs of the test and diagnostics windows: the save dialog that
// chooses the file, the question for a file that exists already (overwrite, append or
// nothing), and writing lines that each end with CR LF.
#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ReportFile {

// The filter of every report's save dialog; the second entry (text files) is selected.
inline constexpr const char* Filter = "All Files (*.*)|*.*|Text Files (*.txt)|*.txt";

// The question after "<path> already exists!" that most reports ask.
inline constexpr const char* OverwriteAppendQuestion =
    "Click Yes to Over-Write.\r\n"
    "Click No to Append data to end of file.\r\n"
    "Click Cancel to do nothing.";

// How a report file is opened.
enum class Mode {
    Create,    // no such file: a new one, header first
    Overwrite, // Yes at the question: the old content goes, header first
    Append,    // No at the question: the lines go after the old content, no header
};

// The save dialog titled title, opened on the folder and file name of currentPath, proposing
// the extension "txt". A new file is a normal choice and the question about an existing one
// is the report's own (AskMode). std::nullopt when cancelled or given an empty name.
std::optional<std::string> ChooseFile(const std::string& title, const std::string& currentPath);

// True when path names an existing regular file.
bool FileExists(const std::string& path);

// Create for a path that names no existing file. Otherwise asks, titled title, the path
// followed by " already exists!" and the lines of question (Yes, No, Cancel): Yes overwrites,
// No appends, Cancel gives std::nullopt.
std::optional<Mode> AskMode(const std::string& path, const std::string& title,
                            const std::string& question = OverwriteAppendQuestion);

// A report file opened for writing from its start or for appending.
class Writer {
public:
    Writer(const std::string& path, Mode mode);
    bool IsOpen() const { return file_.is_open(); }
    // The text and CR LF; a line that cannot be written is skipped and the next one tried.
    void WriteLine(std::string_view text);
    // Whether every line so far was written.
    bool Ok() const { return ok_; }
    void Close();

private:
    std::ofstream file_;
    bool ok_ = true;
};

// Writes the lines, each followed by CR LF: the header lines only when the mode is not
// Append. False when the file could not be opened or a line not written (nothing is shown).
bool WriteLines(const std::string& path, Mode mode, const std::vector<std::string>& headerLines,
                const std::vector<std::string>& lines);

} // namespace ReportFile
