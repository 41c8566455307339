/*
 * Decides whether refused restore steps account for a whole read-back report, both given as
 * CRLF-separated text. OnlyRefusedValuesDiffer splits the two texts and asks RefusalExplains about
 * the pairs. The split lines are views into the arguments, so they must not be kept beyond the
 * call.
 */
#include "firmware/ui/refusedvalues.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ProgFlashRefusals {

namespace {

// The name of a report line: its text before " = " (the whole line without one).
std::string_view ReportKey(std::string_view line)
{
    return line.substr(0, line.find(" = "));
}

std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> found;
    while (!text.empty()) {
        // Without a further CRLF, end is npos and substr takes the rest, so an unterminated last
        // line still counts.
        const std::size_t end = text.find("\r\n");
        const std::string_view line = text.substr(0, end);
        if (!line.empty())
            found.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 2);
    }
    return found;
}

constexpr std::string_view RadioSettingsStep = "Radio Settings";
constexpr std::string_view ChannelStep = "Channel ";
constexpr std::string_view TableBlockStep = "Table Block ";

} // namespace

bool RefusalExplains(std::string_view refused, std::string_view reportLine)
{
    if (refused == RadioSettingsStep)
        return reportLine.starts_with("Tune:");
    if (refused.starts_with(ChannelStep)) {
        const std::string_view channel = refused.substr(ChannelStep.size());
        // The parentheses are part of the match: "Channel 3" accepts "Freq:TxFreq(3)" but not one
        // ending in "(13)".
        return !channel.empty() && reportLine.starts_with("Freq:") &&
               reportLine.ends_with("(" + std::string(channel) + ")");
    }
    // The tables are compared as a whole: their difference is the refused block's.
    if (refused.starts_with(TableBlockStep))
        return reportLine.starts_with("Table:");
    // Only names are compared, so "CWID = 30" explains a CWID line whatever values it shows.
    return ReportKey(refused) == ReportKey(reportLine);
}

bool OnlyRefusedValuesDiffer(std::string_view report, std::string_view refused)
{
    const auto refusedLines = Lines(refused);
    const auto reportLines = Lines(report);
    // A non-empty report with no refused steps gives false.
    return std::all_of(reportLines.begin(), reportLines.end(), [&](std::string_view line) {
        return std::any_of(refusedLines.begin(), refusedLines.end(),
                           [&](std::string_view r) { return RefusalExplains(r, line); });
    });
}

} // namespace ProgFlashRefusals
