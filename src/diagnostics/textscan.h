// Small text helpers of the diagnostics parsers (internal to the diagnostics library).
#pragma once

#include <string>
#include <string_view>

namespace Diagnostics::Detail {

inline constexpr auto npos = std::string::npos;

// The text with a..z made upper case; other bytes as they are.
inline std::string UpperAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The characters from `from` on ("" past the end).
inline std::string_view From(std::string_view text, std::size_t from)
{
    return from >= text.size() ? std::string_view() : text.substr(from);
}

} // namespace Diagnostics::Detail
