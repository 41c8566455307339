// Small text helpers shared by the reply parsers (internal to the modem library).
#pragma once

#include <string>
#include <string_view>

namespace GlobalX::Detail {

inline constexpr auto npos = std::string::npos;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The marker of a version banner after the unit number ("001:LUMENWAVE v2.10 ..."): where a
// line holds it, the line is a banner. npos when it holds none.
inline constexpr std::string_view BannerMarker = ":LUMENWAVE v";
inline std::size_t FindBannerMarker(std::string_view line) { return line.find(BannerMarker); }

// Every field of a reply ends at a blank: the line's final CR becomes one, or one is added.
inline void EndWithBlank(std::string& line)
{
    if (!line.empty() && line.back() == '\r')
        line.back() = ' ';
    else
        line.push_back(' ');
}

// The characters from `from` up to (not including) `to`; "" when the range is empty or
// outside the text.
inline std::string Between(std::string_view text, std::size_t from, std::size_t to)
{
    if (from >= to || from >= text.size())
        return {};
    return std::string(text.substr(from, to - from));
}

// The text from `from` on ("" past the end).
inline std::string From(std::string_view text, std::size_t from)
{
    if (from >= text.size())
        return {};
    return std::string(text.substr(from));
}

// Position of needle at or after `from` (npos when `from` lies past the text).
inline std::size_t FindFrom(std::string_view text, std::string_view needle, std::size_t from)
{
    if (from > text.size())
        return npos;
    return text.find(needle, from);
}

} // namespace GlobalX::Detail
