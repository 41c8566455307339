// The bootloader identification text.
#include "firmware/bootversion.h"

#include "foundation/convert.h"

namespace ProgFlash {

namespace {

constexpr std::string_view kBootloaderWord = "Bootloader";
constexpr std::size_t kMinimumBannerLength = 20;

// Where the marks of a complete identification text lie.
struct BannerMarks {
    std::size_t word = 0;    // start of "Bootloader"
    std::size_t letter = 0;  // the version letter "v" or "V"
};

// The marks, or false while the text is not complete.
bool FindBannerMarks(std::string_view text, bool requirePrompt, BannerMarks& marks)
{
    if (text.size() < kMinimumBannerLength)
        return false;
    const std::size_t word = text.find(kBootloaderWord);
    if (word == std::string_view::npos)
        return false;
    const std::size_t from = word + kBootloaderWord.size();
    std::size_t letter = text.find('v', from);
    if (letter == std::string_view::npos)
        letter = text.find('V', from);
    if (letter == std::string_view::npos)
        return false;
    if (requirePrompt && text.find('>', letter + 1) == std::string_view::npos)
        return false;
    marks.word = word;
    marks.letter = letter;
    return true;
}

// A number part of the version: the whole piece read as a number, 0 when it is none.
std::int16_t NumberOf(std::string_view piece)
{
    return Convert::ParseInt16(piece).value_or(0);
}

// The run of decimal digits starting at pos (empty past the end).
std::string_view DigitsAt(std::string_view text, std::size_t pos)
{
    std::size_t end = pos;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return pos < text.size() ? text.substr(pos, end - pos) : std::string_view{};
}

} // namespace

bool IsBannerComplete(std::string_view text, bool requirePrompt)
{
    BannerMarks marks;
    return FindBannerMarks(text, requirePrompt, marks);
}

std::string ParseBanner(BootloaderVersion& version, std::string_view text, bool requirePrompt)
{
    BannerMarks marks;
    if (!FindBannerMarks(text, requirePrompt, marks))
        return std::string(text);

    version = BootloaderVersion{};
    // The name ends two characters before the version letter (a blank normally sits between).
    const std::size_t nameEnd = marks.letter >= 1 ? marks.letter - 1 : marks.word;
    version.name = std::string(text.substr(marks.word, nameEnd > marks.word ? nameEnd - marks.word : 0));

    const std::size_t firstDot = text.find('.', marks.letter + 1);
    if (firstDot == std::string_view::npos)
        return {};
    version.major = NumberOf(text.substr(marks.letter + 1, firstDot - marks.letter - 1));

    std::size_t afterLastDigit = 0;
    const std::size_t secondDot = text.find('.', firstDot + 1);
    if (secondDot != std::string_view::npos) {
        version.minor = NumberOf(text.substr(firstDot + 1, secondDot - firstDot - 1));
        const std::string_view subDigits = DigitsAt(text, secondDot + 1);
        version.sub = NumberOf(subDigits);
        version.hasSub = true;
        afterLastDigit = secondDot + 1 + subDigits.size();
    } else {
        const std::string_view minorDigits = DigitsAt(text, firstDot + 1);
        version.minor = NumberOf(minorDigits);
        afterLastDigit = firstDot + 1 + minorDigits.size();
    }
    version.versionNumber = version.major * 100.0 + version.minor + version.sub / 100.0;

    if (afterLastDigit < text.size()) {
        const std::size_t blank = text.find(' ', afterLastDigit);
        if (blank != std::string_view::npos)
            version.suffix = std::string(text.substr(afterLastDigit, blank - afterLastDigit));
    }
    // The trailer starts one character on (the blank that normally follows the version).
    std::size_t pos = afterLastDigit + 1;
    std::size_t end = pos;
    while (end < text.size() && text[end] >= ' ' && text[end] <= '~')
        ++end;
    if (pos < text.size())
        version.trailer = std::string(text.substr(pos, end - pos));
    return {};
}

std::string BootloaderVersionText(const BootloaderVersion& version)
{
    std::string text = version.name + " V" + Convert::CStr(version.major) + "." +
                       Convert::FormatNumber(version.minor, "00");
    if (version.hasSub)
        text += "." + Convert::FormatNumber(version.sub, "00");
    text += version.suffix + " " + version.trailer;
    return text;
}

} // namespace ProgFlash
