// What the terminal windows make of received entries and of the entry line: the monitor lines
// of QSP frames and S-records, the echo of a sent QSP frame, the numbering of sent lines and
// hex blocks, the transmit mode of a text line, the hex entry line's editing rules, the
// receive guard after a TCP connect and the link words of DDE texts. No windows here.
#pragma once

#include "foundation/general.h"
#include "link/rings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class classComm;

namespace TerminalText {

// A counter as three digits ("007"); numbers outside 0..999 as they are.
std::string Format000(std::int32_t value);

// The tag of a QSP function in a monitor line: "A " ACK, "N " NAK, "W " DC3, "E " ENQ, "G "
// online report, "!ReStart! " restart, else the function's character and a blank.
std::string QspMonitorTag(std::int16_t func);
// The tag of a sent frame's echo: as above without the online-report and restart words.
std::string QspEchoTag(std::int16_t func);

// The line a text terminal shows for a received QSP entry (before its line ends are
// normalised). With packetNumbers the line starts with the counter ("000 -> "), which then
// moves on (modulo 1000).
std::string QspMonitorLine(const QspRxEntry& entry, bool packetNumbers, std::int16_t& lineNumber);

// The line shown for a received S-record: "S1 03 1000  01 02 03". The address has as many
// digit pairs as the record's type carries address bytes (type 2: three, 8: one, else two).
std::string SRecordDisplayLine(const SRecordLine& line);

// The echo of a sent QSP frame: the unit's letters right-aligned in 8 characters, a blank,
// the port, a blank, the echo tag and the text.
std::string QspEchoLine(std::int64_t unitAddress, std::int16_t port, std::int16_t func,
                        std::string_view text);

// The transmit mode in which a text terminal sends under a link mode: the SYNC/ESC modes as
// their buffered twins, the keyed S-record and QSP modes as plain S-record (7) or QSP (8).
std::int32_t TextTxMode(std::int32_t linkMode);

// "000 " in front of a sent line; the counter moves on modulo 1000.
std::string NumberLine(std::string_view text, std::int16_t& lineNumber);
// Bytes 0, 16, 32 ... (below count) replaced by the counter, which moves on modulo 256 after
// each.
void NumberHexBlocks(General::ByteBuffer& bytes, std::int32_t count, std::int16_t& lineNumber);

// The S-record line an entry makes: the first four characters are the address in hex, every
// two characters after them one data byte (a last single digit as if "0" came first). The
// line is "S1" and the link's body, or "S2" when the body had to carry a 24-bit address (the
// data runs past FFFF). No line end.
std::string SRecordFromEntry(const classComm& link, std::string_view entry);

// ---- The hex entry line -------------------------------------------------------------------

struct EntryEdit {
    std::string text;
    std::int32_t caret = 0;

    bool operator==(const EntryEdit&) const = default;
};

// One pass of the byte-group rules over the text with the caret: a second blank after a
// blank goes, a blank goes after every two digits that a third follows, and one after a final
// pair; every insertion or removal moves the caret by one; a caret at the old end goes to the
// new end. An empty text is left alone. The caret that comes back is 0 when the pass gave
// less than 1.
EntryEdit HexEntryPass(std::string_view text, std::int32_t caret);
// The rules applied until the text no longer changes (writing a changed text raises the
// change again); the caret is the first pass's.
EntryEdit HexEntryReshape(std::string_view text, std::int32_t caret);

// What a key press does to the hex entry line (Enter is the window's). keyAscii is the
// character to type (0: discarded, the same code: normal work); edit, when set, is what the
// line becomes instead.
struct HexKeyResult {
    int keyAscii = 0;
    std::optional<EntryEdit> edit;
};
HexKeyResult HexEntryKey(int keyAscii, std::string_view text, std::int32_t caret);

// The test pattern of F12: sixteen bytes 00 .. FF in entry form (48 characters).
inline constexpr const char* TestPattern = "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF ";

// ---- Receiving over TCP ---------------------------------------------------------------------

// Characters a TCP terminal drops after a connect to a port other than 23.
inline constexpr std::int32_t ConnectGuardCount = 9;
// The part of a received chunk that is kept while the connect guard runs: up to 9 characters
// since the connect are dropped, counted in rxSkipCount.
std::string ApplyConnectGuard(const std::string& rxStr, bool guardRunning,
                              std::int32_t& rxSkipCount);

// ---- DDE texts --------------------------------------------------------------------------------

// The value after the first occurrence of key (exact case) up to the next blank or the end;
// std::nullopt when the key does not occur.
std::optional<std::string> DdeKeyValue(std::string_view text, std::string_view key);

} // namespace TerminalText
