/*
 * Turns a DDE partner's line into a DdeCommandLine by searching for each keyword on its own, so
 * the order of the commands in the text is not kept. The flags say what was asked; numbers that do
 * not convert fall back to 0 or, for the pair, to the current one. AsksForCommands and
 * ReadingAsked then split the result into work to do and one reading, and the remaining functions
 * form or check the answer texts.
 */
#include "prodtest/ddecommand.h"

#include "foundation/convert.h"

#include <cmath>

namespace TestConsole {

namespace {

// The value after a keyword found at pos: up to the next blank at or after its start.
std::string ValueAfter(const std::string& line, std::size_t pos, std::size_t keywordLength)
{
    // In "App=Foo Topic=Bar" the value of "App=" starts at 4 and ends before the blank at 7,
    // giving "Foo". A blank right after the keyword gives an empty value.
    const std::size_t start = pos + keywordLength;
    if (start >= line.size())
        return {};
    const std::size_t blank = line.find(' ', start);
    return line.substr(start, (blank == std::string::npos ? line.size() : blank) - start);
}

std::optional<std::int32_t> MegahertzToHz(const std::string& text)
{
    const auto mhz = Convert::ParseNumber(text);
    if (!mhz)
        return std::nullopt;
    const double hz = *mhz * 1000000.0;
    // A huge number can overflow to infinity in the product, so that is refused before the
    // conversion to an integer.
    if (!std::isfinite(hz))
        return std::nullopt;
    return Convert::CLng(hz); // halves to even; nullopt outside 32 bits
}

} // namespace

DdeCommandLine ParseDdeCommandLine(std::string_view text, ConsoleKind kind, std::int16_t currentPair)
{
    // A blank at the end, so that a value at the end of the line is followed by one too.
    const std::string line = std::string(text) + " ";
    DdeCommandLine command;
    command.pairCode = currentPair;

    const auto find = [&line](const char* keyword) { return line.find(keyword); };
    struct NameKey {
        const char* keyword;
        std::optional<std::string>* value;
    };
    // A name that is absent stays std::nullopt, while a keyword with nothing after it stores an
    // empty string; callers can tell the two apart.
    for (const NameKey& key : {NameKey{"App=", &command.app}, NameKey{"Topic=", &command.topic},
                               NameKey{"Item=", &command.item}}) {
        const std::string_view keyword = key.keyword;
        const std::size_t pos = find(key.keyword);
        if (pos != std::string::npos)
            *key.value = ValueAfter(line, pos, keyword.size());
    }

    if (kind == ConsoleKind::Engineering) {
        const std::size_t pos = find("Freq=");
        if (pos != std::string::npos) {
            command.freq = true;
            command.freqHz = MegahertzToHz(ValueAfter(line, pos, 5)).value_or(0);
        }
    } else {
        const std::size_t pos = find("Pair=");
        if (pos != std::string::npos) {
            command.pair = true;
            if (const auto code = Convert::ParseInt16(ValueAfter(line, pos, 5)))
                command.pairCode = *code;
        }
    }

    // For "Adjust5=-3" the kind is the text between the keyword and the "=", 5, and the value is
    // the rest, -3. Without a "=" the command is not set at all.
    if (const std::size_t pos = find("Adjust"); pos != std::string::npos) {
        const std::size_t start = pos + 6;
        const std::size_t equals = line.find('=', start);
        if (equals != std::string::npos) {
            command.adjust = true;
            command.adjustKind = Convert::ParseInt16(line.substr(start, equals - start)).value_or(0);
            command.adjustValue = Convert::ParseInt16(line.substr(equals + 1)).value_or(0);
        }
    }

    if (const std::size_t pos = find("TXON "); pos != std::string::npos) {
        command.txOn = true;
        const std::size_t at = pos + 5;
        // For "TXON" at the very end of the line the added blank completes the keyword, at equals
        // the line's size, and the mode keeps its 0.
        if (at < line.size())
            command.txMode = Convert::ParseInt16(line.substr(at, 1)).value_or(0);
    }
    command.txOff = find("TXOFF") != std::string::npos;
    command.getPower = find("GETFWPOWER") != std::string::npos;
    command.getRssi = find("GETRSSI") != std::string::npos;
    command.getStatus = find("DIAG") != std::string::npos;
    command.keyingState = find("TXSTATE") != std::string::npos;
    return command;
}

bool AsksForCommands(const DdeCommandLine& command)
{
    return command.freq || command.pair || command.adjust || command.txOn || command.txOff ||
           command.keyingState;
}

std::optional<PartnerReading> ReadingAsked(const DdeCommandLine& command)
{
    // The order of the tests is the priority: a line with both GETRSSI and DIAG yields only Rssi.
    if (command.getPower)
        return PartnerReading::Power;
    if (command.getRssi)
        return PartnerReading::Rssi;
    if (command.getStatus)
        return PartnerReading::Status;
    return std::nullopt;
}

std::string_view ReadingRefused(PartnerReading reading)
{
    switch (reading) {
    case PartnerReading::Power:
        return "NO Power";
    case PartnerReading::Rssi:
        return "NO RSSI";
    case PartnerReading::Status:
        break;
    }
    return "NO DIAG";
}

std::string KeyingReport(bool transmitting)
{
    return std::string(KeyingReportKey) + (transmitting ? "1" : "0");
}

std::optional<bool> ParseKeyingReport(std::string_view text)
{
    // The whole text must match, so a report with a blank after it is not accepted.
    if (text == KeyingReport(true))
        return true;
    if (text == KeyingReport(false))
        return false;
    return std::nullopt;
}

std::optional<float> ParsePartnerPower(std::string_view value)
{
    // A radix form ("&O777") is no reading a unit gives, whatever number it spells.
    if (value.find('&') != std::string_view::npos)
        return std::nullopt;
    const auto watts = Convert::ParseNumber(value);
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
    if (!watts || !(*watts >= 0.0 && *watts <= MaxReportedWatts))
        return std::nullopt;
    return Convert::CSng(*watts);
}

} // namespace TestConsole
