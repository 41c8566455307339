// The senders of the modem's text commands. Each appends the command's arguments in the
// text form the modem expects, addresses the result and hands it to the Primary link:
// a QSP frame (function as given, port 0) for a unit address, or a plain text line ending
// in CR LF for NoUnitAddress. Replies come back through the link's receive dispatch.
//
// Command texts are single lines: control characters (CR, LF, NUL, ...) in a command text,
// including operator or file text joined into it (a comment, a CWID text), are removed
// before it is sent.
#pragma once

#include "modem/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZoruvurTx {

// Transmit mode of every command: QSP framing, no handshake.
inline constexpr std::int32_t CommandTxMode = 8;
// QSP port of every command.
inline constexpr std::int16_t CommandQspPort = 0;
// Highest block number whose offset (block * 32) fits the four hex digits of the text.
inline constexpr std::int16_t MaxBlockNumber = 1023;

// --- Command texts, before addressing ---------------------------------------------------

// The text without its control characters (codes 0..31 and 127).
std::string RemoveControlCharacters(std::string_view text);
// A text the modem keeps in double quotes (the CWID text of the CWID command, the comment its
// banner shows): control characters and double quotes removed, so that it cannot end the
// quoting early.
std::string QuotedFieldText(std::string_view text);
// command & Hex2(value)
std::string CommandByteText(std::string_view command, std::int16_t value);
// command & number "000" & ":" & value "000" (at least three digits: 7 "007", 1023 "1023")
std::string CommandPairText(std::string_view command, std::int16_t parmNumber,
                            std::int16_t parmValue);
// command & Hex4(block * 32); std::nullopt for a block outside 0..1023.
std::optional<std::string> CommandWordText(std::string_view command, std::int16_t block);
// command & Hex4(block * 32) & the block's values (those inside the table), Hex2 each;
// std::nullopt for a block outside 0..1023.
std::optional<std::string> DeckTableBlockText(std::string_view command, const DeckTable& table,
                                              std::int16_t block);

// command & the first count values of block (a byte buffer), two hex digits each (count is limited to
// the block's size).
std::string CommandBytesText(std::string_view command, const std::vector<std::uint8_t>& block,
                             std::int32_t count);

// --- Senders ------------------------------------------------------------------------------

// The command text unchanged (it may be empty: an empty frame asks for the banner).
void SendCommand(std::string_view command, UnitAddress unit, std::int16_t qspFunction);
void SendCommandByte(std::string_view command, std::int16_t value, UnitAddress unit,
                     std::int16_t qspFunction);
void SendCommandPair(std::string_view command, std::int16_t parmNumber, std::int16_t parmValue,
                     UnitAddress unit);
// Sends the offset of the block (block * 32), not the block number. A block outside
// 0..1023 sends nothing.
void SendCommandWord(std::string_view command, std::int16_t block, UnitAddress unit);
// Sends one block of the deck table at its offset. A block outside 0..1023 sends nothing.
void SendDeckTableBlock(std::string_view command, const DeckTable& table, std::int16_t block,
                        UnitAddress unit);

// Sends command & the first count values of block as hex (the carrier of the deck
// blocks: see modem/zoruvurtxblocks.h for the senders that build them).
void SendCommandBytes(std::string_view command, const std::vector<std::uint8_t>& block,
                      std::int32_t count, UnitAddress unit);

// The addressed text as it goes to the Primary link: text & CR LF for NoUnitAddress,
// otherwise the link's QSP frame for the unit (itself a plain line while the link goes to
// the Zova port).
std::string AddressCommand(std::string_view text, UnitAddress unit, std::int16_t qspFunction);

} // namespace ZoruvurTx
