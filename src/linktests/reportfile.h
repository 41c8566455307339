// The text reports of the link, packet and ping tests: the save dialog that chooses the file,
// the Yes/No/Cancel question for a file that exists already, right-aligned columns, and
// writing the lines with CR LF line ends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LinkTests {

// The filter of every report's save dialog; the second entry (text files) is selected.
inline constexpr const char* ReportFilter = "All Files (*.*)|*.*|Text Files (*.txt)|*.txt";

// How a report file is opened.
enum class ReportMode {
    Create,    // no such file: a new one, header first
    Overwrite, // Yes at the prompt: the old content goes, header first
    Append,    // No at the prompt: the lines go after the old content, no header
};

// Shows the save dialog titled title, opened on the folder and name of currentPath.
// std::nullopt when it was cancelled or returned an empty name.
std::optional<std::string> ChooseReportFile(const std::string& title,
                                            const std::string& currentPath);

// Create for a file that does not exist; otherwise asks "<path> already exists!" with
// Yes (overwrite), No (append) and Cancel (std::nullopt), titled title.
std::optional<ReportMode> AskReportMode(const std::string& path, const std::string& title);

// Writes the lines, each followed by CR LF: the header lines only when the mode is not
// Append. False when the file could not be opened or written (nothing is shown).
bool WriteReport(const std::string& path, ReportMode mode,
                 const std::vector<std::string>& headerLines,
                 const std::vector<std::string>& lines);

// The text right-aligned in width characters (blanks in front); a longer text is kept whole.
std::string RightAlign(std::string_view text, std::size_t width);
// The text without its last count characters ("" when it is shorter).
std::string DropLast(std::string_view text, std::size_t count);

// The date and time now as the reports write it: "hh:mm:ss  mm/dd/yyyy".
std::string ReportTimeStamp();

// A report's default path: the program's folder and the file name.
std::string DefaultReportPath(std::string_view fileName);

} // namespace LinkTests
