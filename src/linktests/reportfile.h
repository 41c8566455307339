// The columns, time stamps and default places of the link, packet and ping test reports
// (the files themselves are chosen and written through foundation/reportfile.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace LinkTests {

// The text right-aligned in width characters (blanks in front); a longer text is kept whole.
std::string RightAlign(std::string_view text, std::size_t width);
// The text without its last count characters ("" when it is shorter).
std::string DropLast(std::string_view text, std::size_t count);

// The date and time now as the reports write it: "hh:mm:ss  mm/dd/yyyy".
std::string ReportTimeStamp();

// A report's default path: the program's folder and the file name.
std::string DefaultReportPath(std::string_view fileName);

} // namespace LinkTests
