// The command lines a DDE partner sends a test console: one text holding one or more
// commands separated by blanks. Keywords are case-sensitive and may stand anywhere in the
// line (also inside another command's value); only the first occurrence of each counts.
//
//   App=<name> Topic=<name> Item=<name>   the partner's item the console links back to
//   Freq=<MHz>      engineering console: both test frequencies, tune DACs recomputed
//   Pair=<code>     production console: the frequency pair (0 LOW, 1 MID, 2 HIGH)
//   Adjust<k>=<v>   adjustment k takes v; the value is the whole rest of the line
//   TXON <mode>     key the transmitter in mode (one character)
//   TXOFF           back to receive, answered "OK Rx"; while another window's job holds the
//                   console's line it is kept, answered with the keying as it stands
//                   ("ddeTx=1" or "ddeTx=0"), and carried out (and answered "OK Rx") once the
//                   job has let go of the line
//   GETFWPOWER, GETRSSI, DIAG   a reading (only the first of them present is taken)
//   TXSTATE         the console's keying, answered "ddeTx=1" or "ddeTx=0"; from then on, while
//                   the link stands, every change of the keying that no TXON or TXOFF of the
//                   partner made is told the same way (a controller console asks for it)
//
// Every request is answered: carried out, or refused at once with its refusal ("NO Freq",
// "NO Pair", "NO Adjust", "NO Tx", "NO Power", "NO RSSI", "NO DIAG") while another window's job
// holds the console's line or beyond the requests the console keeps; a switch-off is never
// refused. A keying asked while the console's unit is away (or back and not read since), or
// still waiting when a line event comes, is refused with "NO Tx", whatever stands ahead of it.
//
// The names take effect when the line arrives. The rest of a line is two requests, its
// commands and then its reading, which the console carries out in the order the partner asked,
// behind the requests of its earlier lines: a partner may send its lines without waiting for
// the answers, and each reading is taken and answered in the state the commands before it left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace TestConsole {

enum class ConsoleKind { Engineering, Production };

struct DdeCommandLine {
    // The names given by "App=", "Topic=", "Item=" (a name may be empty).
    std::optional<std::string> app;
    std::optional<std::string> topic;
    std::optional<std::string> item;
    // "Freq=": the frequency in Hz; 0 when the value is no number or does not fit 32 bits.
    bool freq = false;
    std::int32_t freqHz = 0;
    // "Pair=": the pair code; the current pair when the value is no 16-bit number.
    bool pair = false;
    std::int16_t pairCode = 0;
    // "Adjust": found with a "=" after it. Numbers that do not convert count as 0.
    bool adjust = false;
    std::int16_t adjustKind = 0;
    std::int16_t adjustValue = 0;
    // "TXON ": the mode (0 when the character after it is no digit, or there is none).
    bool txOn = false;
    std::int16_t txMode = 0;
    bool txOff = false;
    bool getPower = false;
    bool getRssi = false;
    bool getStatus = false;
    // "TXSTATE": the partner asks for the console's keying and its later changes.
    bool keyingState = false;
};

// The answers to a partner's "TXON": "OK Tx" when the console keyed its unit (or keys it as
// soon as the step outstanding on that unit ends), "NO Tx" when it did not and keeps nothing
// for later (its unit away, or back and not read again since a line event, or its line held
// for another window's job).
inline constexpr std::string_view KeyingTaken = "OK Tx";
inline constexpr std::string_view KeyingRefused = "NO Tx";

// The answers to a request the console refuses at once ("NO Tx" for a keying, above): it keeps
// no more of the partner's requests, or another window's job holds its line. A switch-off is
// never refused: it is kept and carried out in its turn.
inline constexpr std::string_view FrequencyRefused = "NO Freq";
inline constexpr std::string_view PairRefused = "NO Pair";
inline constexpr std::string_view AdjustRefused = "NO Adjust";

// The answer that tells a partner the console's keying: "ddeTx=1" or "ddeTx=0".
inline constexpr std::string_view KeyingReportKey = "ddeTx=";
std::string KeyingReport(bool transmitting);
// The keying a report tells; std::nullopt for any other text.
std::optional<bool> ParseKeyingReport(std::string_view text);

// The largest power a unit reports, in watts: its forward power is told in tenths of a watt
// in 16 bits.
inline constexpr double MaxReportedWatts = 3276.7;
// The power a partner console tells after "ddePower=" (watts): a plain decimal number in the
// locale's form (an exponent allowed, no "&H" or "&O" radix form) from 0 to MaxReportedWatts,
// in single precision; std::nullopt for any other text.
std::optional<float> ParsePartnerPower(std::string_view value);

// The line asks the console to do something (a frequency, pair, adjustment, keying, switch-off
// or the keying reports), beyond its names and its reading.
bool AsksForCommands(const DdeCommandLine& command);

// The reading a line asks for.
enum class PartnerReading { Power, Rssi, Status };
std::optional<PartnerReading> ReadingAsked(const DdeCommandLine& command);
// The answer to a reading the console refuses at once: "NO Power", "NO RSSI" or "NO DIAG".
std::string_view ReadingRefused(PartnerReading reading);

// Reads one command line as the console kind understands it; currentPair is the pair code
// of the pair selected when the line arrives (the production console's default pair).
DdeCommandLine ParseDdeCommandLine(std::string_view text, ConsoleKind kind, std::int16_t currentPair);

} // namespace TestConsole
