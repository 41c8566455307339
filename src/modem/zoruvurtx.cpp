/*
 * Turns modem commands into single text lines and sends them. The text builders join command and
 * arguments without sending; the senders pass the result to Transmit, which strips control
 * characters, addresses the line through AddressCommand and hands both forms to the Primary link's
 * LineTurn. Block numbers are checked while the text is built, and a rejected one comes back as
 * std::nullopt, so nothing reaches Transmit. No state is kept here between calls.
 */
#include "modem/zoruvurtx.h"

#include "foundation/general.h"
#include "link/classcomm.h"
#include "modem/lineturn.h"

#include <algorithm>
#include <cstdlib>

// Ties the mode number written in the header to TxModeQsp: a change of either one alone stops the
// build.
static_assert(ZoruvurTx::CommandTxMode == TxModeQsp);

namespace ZoruvurTx {

namespace {

// A number in decimal with at least three digits, the sign in front ("-005").
std::string ThreeDigits(std::int16_t value)
{
    // Widened to 32 bits because the magnitude of -32768 is 32768, one more than std::int16_t can
    // hold.
    const std::int32_t magnitude = std::abs(std::int32_t{value});
    std::string digits = std::to_string(magnitude);
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// The highest block, 1023, has the offset 1023 * 32 = 32736, hex 7FE0, so four digits hold every
// accepted block.
bool BlockInRange(std::int16_t block) { return block >= 0 && block <= MaxBlockNumber; }

std::int32_t BlockOffset(std::int16_t block)
{
    return std::int32_t{block} * static_cast<std::int32_t>(deckBlockSize);
}

// The common tail of every sender: one line of command text, addressed, on the Primary link,
// when the line's turn is the sender's (LineTurn).
void Transmit(std::string_view text, UnitAddress unit, std::int16_t qspFunction)
{
    // Cleaning comes before addressing, because AddressCommand may append CR LF, which has to
    // survive.
    const std::string clean = RemoveControlCharacters(text);
    LineTurn::Primary().Transmit(clean, AddressCommand(clean, unit, qspFunction));
}

} // namespace

std::string RemoveControlCharacters(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        // Where char is signed, codes from 128 up would be negative and fail the test below; as
        // unsigned values they are kept.
        const auto code = static_cast<unsigned char>(c);
        if (code >= 32 && code != 127)
            clean.push_back(c);
    }
    return clean;
}

std::string QuotedFieldText(std::string_view text)
{
    std::string clean = RemoveControlCharacters(text);
    clean.erase(std::remove(clean.begin(), clean.end(), '"'), clean.end());
    return clean;
}

std::string CommandByteText(std::string_view command, std::int16_t value)
{
    return std::string(command) + General::Hex2(value);
}

std::string CommandPairText(std::string_view command, std::int16_t parmNumber,
                            std::int16_t parmValue)
{
    return std::string(command) + ThreeDigits(parmNumber) + ":" + ThreeDigits(parmValue);
}

std::optional<std::string> CommandWordText(std::string_view command, std::int16_t block)
{
    if (!BlockInRange(block))
        return std::nullopt;
    return std::string(command) + General::Hex4(BlockOffset(block));
}

std::optional<std::string> DeckTableBlockText(std::string_view command, const DeckTable& table,
                                              std::int16_t block)
{
    if (!BlockInRange(block))
        return std::nullopt;
    std::int32_t offset = BlockOffset(block);
    std::string text = std::string(command) + General::Hex4(offset);
    // The offset is tested for each value, so a block that crosses the table's end gives fewer
    // values, and one wholly past it gives only the command and offset.
    for (std::size_t i = 0; i < deckBlockSize; ++i, ++offset) {
        if (offset < static_cast<std::int32_t>(deckTableLength))
            text += General::Hex2(table[static_cast<std::size_t>(offset)]);
    }
    return text;
}

std::string CommandBytesText(std::string_view command, const std::vector<std::uint8_t>& block,
                             std::int32_t count)
{
    const std::int32_t available = static_cast<std::int32_t>(block.size());
    // A negative count gives no values, and one above the block's size is cut: 10 asked of a
    // 4-byte block gives 4.
    const std::int32_t n = count < 0 ? 0 : (count > available ? available : count);
    return std::string(command) + General::BytesToHex(block, n);
}

std::string AddressCommand(std::string_view text, UnitAddress unit, std::int16_t qspFunction)
{
    if (unit == NoUnitAddress)
        return std::string(text) + "\r\n";
    return ComGen::PrimaryComm().MessQsp(text, unit, qspFunction, CommandQspPort);
}

void SendCommand(std::string_view command, UnitAddress unit, std::int16_t qspFunction)
{
    Transmit(command, unit, qspFunction);
}

void SendCommandByte(std::string_view command, std::int16_t value, UnitAddress unit,
                     std::int16_t qspFunction)
{
    Transmit(CommandByteText(command, value), unit, qspFunction);
}

void SendCommandPair(std::string_view command, std::int16_t parmNumber, std::int16_t parmValue,
                     UnitAddress unit)
{
    Transmit(CommandPairText(command, parmNumber, parmValue), unit, QspFuncText);
}

void SendCommandWord(std::string_view command, std::int16_t block, UnitAddress unit)
{
    if (const auto text = CommandWordText(command, block))
        Transmit(*text, unit, QspFuncText);
}

void SendDeckTableBlock(std::string_view command, const DeckTable& table, std::int16_t block,
                        UnitAddress unit)
{
    if (const auto text = DeckTableBlockText(command, table, block))
        Transmit(*text, unit, QspFuncText);
}

void SendCommandBytes(std::string_view command, const std::vector<std::uint8_t>& block,
                      std::int32_t count, UnitAddress unit)
{
    Transmit(CommandBytesText(command, block, count), unit, QspFuncText);
}

} // namespace ZoruvurTx
