// The reply-line cutter, the version banner and the board-revision reply.
#include "modem/globalx.h"
#include "modem/replytext.h"

#include "foundation/convert.h"
#include "foundation/general.h"

#include <algorithm>

namespace GlobalX {

using namespace Detail;

std::string GetReplyLines(std::string_view text, std::string_view key, std::string_view suffix,
                          std::int16_t extra)
{
    const std::size_t keyPos = text.find(key);
    if (keyPos == npos)
        return {};

    // Back over the unit number in front of the key; without one the key's line starts
    // after the CR before it.
    const std::size_t crBefore = keyPos == 0 ? npos : text.rfind('\r', keyPos - 1);
    std::size_t lineStart = crBefore == npos ? 0 : crBefore + 1;
    for (std::size_t i = keyPos; i > 0 && IsDigit(text[i - 1]); --i)
        lineStart = i - 1;

    // The key's line and `extra` further lines; the end of the text when fewer CRs follow.
    std::size_t end = text.size();
    std::size_t cr = FindFrom(text, "\r", lineStart + 1);
    if (cr != npos) {
        for (int i = 0; i <= std::max<int>(extra, 0); ++i) {
            end = cr;
            cr = FindFrom(text, "\r", end + 1);
            if (cr == npos) {
                end = text.size();
                break;
            }
        }
    }

    std::string result(text.substr(lineStart, end - lineStart));
    result.append(suffix);
    return result;
}

std::int32_t ModelCodeOf(std::string_view modelWord)
{
    if (modelWord.find("Zoruvur-MX") != npos)
        return ModelCode::ZoruvurMX;
    if (modelWord.find("Zoruvur-M") != npos)
        return ModelCode::ZoruvurM;
    if (modelWord.find("Zoruvur-K") != npos)
        return ModelCode::ZoruvurK;
    if (modelWord.find("Zoruvur-Zova") != npos)
        return ModelCode::ZoruvurZova;
    return ModelCode::Other;
}

namespace {

// The run of decimal digits starting at `from`; returns the position after it.
std::size_t DigitRunEnd(std::string_view text, std::size_t from)
{
    std::size_t i = from;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i;
}

void SetInt16(std::int16_t& field, std::string_view text)
{
    if (const auto value = Convert::ParseInt16(text))
        field = *value;
}

} // namespace

std::string ParseVersionReply(ModemIdentity& identity, const std::string& text, bool* commentQuoted)
{
    std::string line = GetReplyLines(text, ":", "", 2);
    if (line.empty())
        return text;

    const std::size_t banner = FindBannerMarker(line);
    if (banner == npos)
        return line;
    if (FindFrom(line, "Zoruvur-", banner + 1) == npos)
        return line;

    EndWithBlank(line);

    const std::int16_t boardRev = identity.boardRev;
    identity = ModemIdentity{};
    identity.boardRev = boardRev;

    // Comment: between the first double quote and the last one after it.
    bool quoted = false;
    const std::size_t q1 = line.find('"');
    if (q1 != npos) {
        const std::size_t q2 = line.rfind('"');
        quoted = q2 != npos && q2 > q1;
        if (quoted)
            identity.comment = General::StorableText(Between(line, q1 + 1, q2));
        line.erase(q1);
    }
    if (commentQuoted != nullptr)
        *commentQuoted = quoted;

    // Serial number: the last word, when it is made of the address letters A..P.
    const std::size_t s2 = line.rfind(' ');
    if (s2 != npos && s2 > 0) {
        const std::size_t s1 = line.rfind(' ', s2 - 1);
        if (s1 != npos) {
            const std::string letters = Between(line, s1 + 1, s2);
            const bool allLetters = std::all_of(letters.begin(), letters.end(),
                                                [](char c) { return c >= 'A' && c <= 'P'; });
            if (allLetters) {
                identity.serialNumber = General::LettersToUnitId(letters);
                line.erase(s1 + 1);
            }
        }
    }

    // Model word.
    const std::size_t model = line.find("Zoruvur-");
    const std::size_t modelEnd = model == npos ? npos : line.find(' ', model);
    if (model != npos && modelEnd != npos) {
        identity.modelWord = General::StorableText(Between(line, model, modelEnd));
        identity.modelCode = ModelCodeOf(identity.modelWord);
    } else {
        identity.modelCode = ModelCode::Other;
    }
    if (model != npos)
        line.erase(model);

    // Firmware version.
    const std::size_t v = line.find('v');
    const std::size_t d1 = v == npos ? npos : line.find('.', v + 1);
    if (v != npos && d1 != npos) {
        SetInt16(identity.major, Between(line, v + 1, d1));
        std::size_t versionEnd;
        const std::size_t d2 = line.find('.', d1 + 1);
        if (d2 != npos) {
            SetInt16(identity.minor, Between(line, d1 + 1, d2));
            versionEnd = DigitRunEnd(line, d2 + 1);
            SetInt16(identity.revision, Between(line, d2 + 1, versionEnd));
            identity.revisionFound = true;
        } else {
            versionEnd = DigitRunEnd(line, d1 + 1);
            SetInt16(identity.minor, Between(line, d1 + 1, versionEnd));
        }
        // Whole-number part in 32 bits, so that no major version overflows it.
        const std::int32_t whole = std::int32_t{identity.major} * 100 + identity.minor;
        identity.versionNumber = static_cast<double>(whole) + identity.revision / 100.0;
        // The text between the version and the blank in front of the model word.
        if (model != npos && model > 0)
            identity.versionText = General::StorableText(Between(line, versionEnd, model - 1));
    }
    if (v != npos)
        line.erase(v);

    // Unit number.
    const std::size_t unit = line.find(":LUMENWAVE ");
    if (unit != npos) {
        if (unit == 0)
            identity.shortId = 0;
        else if (const auto id = Convert::ParseInt32(line.substr(0, unit)))
            identity.shortId = *id;
    }
    return {};
}

std::string ParseBoardRevReply(ModemIdentity& identity, const std::string& text)
{
    // Line by line: the first line of this unit that is no version banner answers (a banner
    // may arrive late, in frames of its own, ahead of the answer). Its text after the colon,
    // leading CR, LF and NUL skipped, up to the next CR, is the revision: the number it holds,
    // or -1 when it holds none. That text is read only once its CR has come: until then more
    // digits may be on their way, or its digits may be the unit number of the line after an
    // empty answer line (a late banner's, another unit's). An empty answer line with nothing
    // after it yet but line ends answers -1.
    for (std::size_t lineStart = 0; lineStart < text.size();) {
        const std::size_t lineEnd = std::min(text.find('\r', lineStart), text.size());
        const std::string_view line = std::string_view(text).substr(lineStart, lineEnd - lineStart);
        const std::size_t next = lineEnd + 1;

        // The unit number: the digits in front of the line's first colon that has any.
        std::size_t colon = line.find(':');
        while (colon != npos && (colon == 0 || !IsDigit(line[colon - 1])))
            colon = line.find(':', colon + 1);
        if (colon == npos || FindBannerMarker(line) != npos) {
            lineStart = next;
            continue;
        }
        std::size_t unitStart = colon;
        while (unitStart > 0 && IsDigit(line[unitStart - 1]))
            --unitStart;
        const auto unit = Convert::ParseInt32(line.substr(unitStart, colon - unitStart));
        if (!unit || *unit != identity.shortId) {
            lineStart = next;
            continue;
        }

        std::size_t start = lineStart + colon + 1;
        while (start < text.size() && (text[start] == '\r' || text[start] == '\n' || text[start] == '\0'))
            ++start;
        if (start == text.size()) {
            if (lineEnd == text.size())
                return text; // the line is still arriving
            identity.boardRev = -1;
            return {};
        }
        const std::size_t cr = FindFrom(text, "\r", start);
        if (cr == npos)
            return text; // the answer is still arriving
        std::string rest = Between(text, start, cr);
        while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\0'))
            rest.pop_back();
        identity.boardRev = Convert::ParseInt16(rest).value_or(std::int16_t{-1});
        return {};
    }
    return text;
}

} // namespace GlobalX
