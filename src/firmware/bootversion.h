// The bootloader's identification text ("Bootloader V2.10.05 Jan 9>") read into a version
// record, as the modem's bootloader sends it in its banner and as a boot-code file carries it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A parsed bootloader identification text.
struct BootloaderVersion {
    std::string name;            // the text before the version, normally "Bootloader"
    std::int16_t major = 0;
    std::int16_t minor = 0;
    std::int16_t sub = 0;
    bool hasSub = false;         // the text has three numbers
    double versionNumber = 0.0;  // major * 100 + minor + sub / 100
    std::string suffix;          // characters right after the last number, up to a blank
    std::string trailer;         // the printable run after that

    bool operator==(const BootloaderVersion&) const = default;
};

namespace ProgFlash {

// Reads a bootloader identification text. The text is complete when it has 20 characters
// or more, holds "Bootloader" followed (from the character after that word) by a "v" (or,
// when there is none, a "V") and, with requirePrompt, a ">" somewhere after that letter.
// A complete text fills version (cleared first) and gives ""; an incomplete one leaves
// version as it was and comes back unchanged, to be kept for the next received chunk.
// A number that cannot be read stays 0. The empty text, never complete, also comes back as
// ""; IsBannerComplete tells the two apart.
std::string ParseBanner(BootloaderVersion& version, std::string_view text, bool requirePrompt);

// True when ParseBanner would take the text as complete (version left alone).
bool IsBannerComplete(std::string_view text, bool requirePrompt);

// The version as the programming window shows it: name, " V", major, ".", minor as two
// digits, with three numbers "." and sub as two digits, then suffix, a blank and trailer
// ("Bootloader V2.10.05 Jan 9>").
std::string BootloaderVersionText(const BootloaderVersion& version);

} // namespace ProgFlash
