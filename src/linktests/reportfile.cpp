/*
 * Pads, cuts and stamps the text pieces of the report lines; widths count the bytes of the string,
 * not the characters seen.
 */
#include "linktests/reportfile.h"

#include "diagnostics/diagrecords.h"
#include "foundation/general.h"

namespace LinkTests {

std::string RightAlign(std::string_view text, std::size_t width)
{
    // Without this check the unsigned width - text.size() would wrap round for a longer text.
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
