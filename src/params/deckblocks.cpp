/*
 * Converts the radio section, the channel settings and the calibration tables between parameter
 * records and the byte blocks of the radio deck. Reading starts from reply text: the lines are
 * located and checked, their hex is joined into one byte stream, and the stream is decoded into
 * copies that replace the image's records only at the end. Building goes from one channel record
 * to bytes at the same offsets, so an offset changed in a decoder has to change in its builder
 * too. The calibration tables travel as one block with a CRC, and a block that fails it leaves the
 * tables cleared.
 */
#include "params/deckblocks.h"

#include "diagnostics/levelconv.h"
#include "foundation/convert.h"
#include "modem/globalx.h"
#include "radio/channelparms.h"
#include "radio/freqplan.h"
#include "radio/radspecs.h"
#include "radio/synthesizer.h"

#include <algorithm>
#include <optional>
#include <vector>
#include <string_view>

namespace DidararIVParms {
namespace {

using General::ByteBuffer;

constexpr std::size_t kParseBufferSize = 1281;

// Stores the low 8 bits of value at index when the buffer has that element.
void PutByte(ByteBuffer& buffer, std::int32_t index, std::int32_t value)
{
    // An index outside the buffer is dropped silently. A negative value keeps its low 8 bits: -3
    // is stored as 253.
    if (index >= 0 && static_cast<std::size_t>(index) < buffer.size())
        buffer[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value & 0xFF);
}

// Reads 0 outside the buffer, so a short buffer decodes as zeros and its length must be checked
// separately.
std::int16_t ByteAt(const ByteBuffer& buffer, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= buffer.size())
        return 0;
    return buffer[static_cast<std::size_t>(index)];
}

// Undoes the wrap of PutByte: 253 gives 253 - 256 = -3, while 127 stays 127.
std::int16_t SignedByte(std::int16_t value) { return static_cast<std::int16_t>(value > 127 ? value - 256 : value); }

// One line of the reply: where its data starts and ends (the CR, or the end of the text).
struct ReplyLine {
    std::size_t dataStart = 0;
    std::size_t dataEnd = 0;
    bool terminated = false; // the line's CR has arrived
};

// textEndsAtCr: the text was cut just before a CR of the reply, so a line reaching its end
// is terminated all the same.
std::optional<ReplyLine> FindLine(const std::string& text, std::string_view key, std::size_t from,
                                  bool textEndsAtCr)
{
    if (from > text.size())
        return std::nullopt;
    const std::size_t at = text.find(key, from);
    if (at == std::string::npos)
        return std::nullopt;
    ReplyLine line;
    line.dataStart = at + key.size();
    const std::size_t cr = text.find('\r', line.dataStart);
    line.dataEnd = cr == std::string::npos ? text.size() : cr;
    line.terminated = cr != std::string::npos || textEndsAtCr;
    return line;
}

// The bytes of a line's hex data (any other character skipped).
ByteBuffer LineBytes(const std::string& text, const ReplyLine& line)
{
    // Room for more than one channel block lets a line with surplus bytes come out too long, so
    // that IsCompleteBlock can reject it.
    ByteBuffer bytes(2 * static_cast<std::size_t>(ChannelBlockByteCount) + 1, 0);
    const std::string_view data(text.data() + line.dataStart, line.dataEnd - line.dataStart);
    const std::int32_t count = General::HexTextToBytes(bytes, data, 0);
    bytes.resize(static_cast<std::size_t>(std::max(0, count)));
    return bytes;
}

// A line is complete when its CR has arrived, it holds at least two characters per byte and
// its hex data yields exactly one block: a short or garbled line never shifts the data of
// the lines after it.
bool IsCompleteBlock(const std::string& text, const ReplyLine& line, std::int16_t byteCount)
{
    return line.terminated && line.dataEnd - line.dataStart >= 2 * static_cast<std::size_t>(byteCount)
        && LineBytes(text, line).size() == static_cast<std::size_t>(byteCount);
}

std::string LineKey(int number)
{
    std::string key = Convert::FormatNumber(number, "000");
    key += ':';
    return key;
}

// Copies 13 synthesizer bytes from the stream and tells whether they carry the SA7026 mark.
ByteBuffer SynthBytesAt(const ByteBuffer& stream, std::int32_t first, bool& sa7026)
{
    ByteBuffer bytes(SynthByteCount, 0);
    for (int i = 0; i < SynthByteCount; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ByteAt(stream, first + i));
    ByteBuffer mirrored(SynthByteCount, 0);
    DidararIVSynthesizer::MirrorBytes(mirrored, bytes, SynthByteCount);
    // The flag is set but never cleared here, so a mark found in one block also holds for the
    // blocks decoded after it. Only the test uses the mirrored copy; the bytes go back unmirrored.
    if ((mirrored[0] & 0x10) != 0)
        sa7026 = true;
    return bytes;
}

void DecodeRadioSection(RadioTuneParms& t, const ByteBuffer& s)
{
    // Type and bandwidth go first, so that the record already carries them when RangeCodeToIndex
    // gets it.
    DidararIVSynthesizer::DeckCodeToTypeBandwidth(t, ByteAt(s, 0));
    t.BandLowFreq = General::GetWord(s, 1);
    t.BandHighFreq = General::GetWord(s, 3);
    DidararIVSynthesizer::RangeCodeToIndex(t, ByteAt(s, 5));
    t.RssiCalAdj = SignedByte(ByteAt(s, 6));
    t.PwrCalAdj = ByteAt(s, 7);
    for (int p = 0; p < 3; ++p) {
        const auto k = static_cast<std::size_t>(p);
        t.FrontAdj[k] = ByteAt(s, 8 + p);
        t.ModAdj[k] = ByteAt(s, 11 + p);
        t.PwrAdj[k] = ByteAt(s, 14 + p);
    }
    t.RssiThresh = Diagnostics::DbmToRawRssi(ByteAt(s, 17));
    t.SpecialChanFreqWarp = SignedByte(ByteAt(s, 18));
    for (int p = 0; p < 3; ++p) {
        const auto k = static_cast<std::size_t>(p);
        t.RxMod8[k] = ByteAt(s, 19 + p);
        t.RxMod5[k] = ByteAt(s, 22 + p);
        t.TxMod8[k] = ByteAt(s, 25 + p);
        t.TxMod5[k] = ByteAt(s, 28 + p);
    }
}

// Decodes the block starting at base: receive synthesizer bytes at 0 to 12, transmit ones at 15 to
// 27, single settings between and after them. t must already hold the type, range and bandwidth,
// which are passed on to the frequency functions.
void DecodeChannel(const RadioTuneParms& t, ChannelFreqEntry& c, const ByteBuffer& s,
                   std::int32_t base, bool& sa7026)
{
    const ByteBuffer rx = SynthBytesAt(s, base, sa7026);
    c.RxFreq = DidararIVSynthesizer::DecodeSynthWords(rx, t.RadioType, t.RadioRange, sa7026);
    c.FrontSet = ByteAt(s, base + 13);
    c.GainSet = ByteAt(s, base + 14);
    const ByteBuffer tx = SynthBytesAt(s, base + 15, sa7026);
    c.TxFreq = DidararIVSynthesizer::DecodeSynthWords(tx, t.RadioType, t.RadioRange, sa7026);
    c.ModSet = ByteAt(s, base + 28);
    c.UserPwrSet = ByteAt(s, base + 29);
    c.PwrSet = ByteAt(s, base + 30);
    c.PwrMeter = ByteAt(s, base + 31);
    // The byte is offset by 128: 128 means no warp and 140 gives 12. On a splinter frequency with
    // a SpecialChanFreqWarp of 5, that 12 becomes 7.
    std::int32_t warp = ByteAt(s, base + 32) - 128;
    c.DevSet = ByteAt(s, base + 33);
    c.DevAdj = ByteAt(s, base + 34);
    // A zero adjustment byte falls back to the set value, here and for the gain below.
    if (c.DevAdj == 0)
        c.DevAdj = c.DevSet;
    c.GainAdj = ByteAt(s, base + 35);
    if (c.GainAdj == 0)
        c.GainAdj = c.GainSet;
    // The deck keeps channel 0's splinter correction in every warp value.
    if (DidararIVSynthesizer::FindSplinterFreq(c.RxFreq, t.RadioType, t.RadioRange, t.ChanBW) >= 0
        || DidararIVSynthesizer::FindSplinterFreq(c.TxFreq, t.RadioType, t.RadioRange, t.ChanBW) >= 0)
        warp -= t.SpecialChanFreqWarp;
    // Taking the correction off can leave the range of a signed byte: 0 - 128 - 5 = -133 is held
    // at -128.
    c.FreqWarpAdj = static_cast<std::int16_t>(Convert::Clamp<std::int32_t>(warp, -128, 127));
}

} // namespace

// Returns an empty string once the image has been updated, otherwise the reply text, whole or cut
// to its lines. Each of those early returns leaves dstParms untouched. dstLinesDone counts
// complete channel lines, without the 000 line; it advances even if a later line is still
// incomplete, and keeps its old value if none is complete.
std::string ParseRadioDeckText(std::int16_t& dstLinesDone, ModemParmImage& dstParms,
                               const std::string& rxText, std::int16_t tmpDeckNumber,
                               std::int16_t tmpMinBytes, bool tmpSixteenChannels)
{
    const int lineCount = tmpSixteenChannels ? 16 : 1;
    const int lastChannel = lineCount - 1;

    std::string w = GlobalX::GetReplyLines(rxText, ":", "", static_cast<std::int16_t>(lineCount + 2));
    if (w.empty())
        return rxText;
    // Where the cut text sits in the reply, to tell whether its last line's CR has arrived.
    const std::size_t offset = rxText.find(w);
    const bool endsAtCr = offset != std::string::npos && offset + w.size() < rxText.size()
        && rxText[offset + w.size()] == '\r';

    // Past the last header line (":Radio Deck", up to four blanks, the deck number).
    std::size_t position = 0;
    bool headerFound = false;
    // Each round moves position past another header, so the data read follows the last header in
    // the text and not that of an earlier, broken-off reply. The loop ends because every match
    // moves position forward.
    for (;;) {
        bool found = false;
        for (int blanks = 0; blanks <= 4; ++blanks) {
            const std::string key =
                ":Radio Deck" + std::string(static_cast<std::size_t>(blanks), ' ') + std::to_string(tmpDeckNumber);
            const std::size_t at = w.find(key, position);
            if (at != std::string::npos) {
                position = at + key.size();
                found = headerFound = true;
                break;
            }
        }
        if (!found)
            break;
    }
    if (!headerFound)
        return w;

    // Every line must be there with exactly its 40 bytes; a short or malformed line means
    // more is to come (or the caller's resend will replace the reply).
    std::vector<ReplyLine> lines;
    const auto section = FindLine(w, "000:", position, endsAtCr);
    if (!section || !IsCompleteBlock(w, *section, RadioInfoByteCount))
        return w;
    lines.push_back(*section);
    for (int i = 1; i <= lineCount; ++i) {
        const auto line = FindLine(w, LineKey(i), lines.back().dataEnd + 1, endsAtCr);
        if (!line || !IsCompleteBlock(w, *line, ChannelBlockByteCount))
            return w;
        lines.push_back(*line);
        // Appending leaves the stored lines valid: they hold positions in w, not pointers, so a
        // reallocation does not matter.
        if (i == lineCount)
            w += "\r\n";
        dstLinesDone = static_cast<std::int16_t>(i);
    }

    ByteBuffer stream(kParseBufferSize, 0);
    std::int32_t count = 0;
    for (const ReplyLine& line : lines) {
        const std::string_view data(w.data() + line.dataStart, line.dataEnd - line.dataStart);
        // count is both the number of bytes so far and the next write position, so the blocks join
        // without gaps and channel c starts at RadioInfoByteCount + ChannelBlockByteCount * c.
        count = General::HexTextToBytes(stream, data, count);
    }
    if (count < tmpMinBytes)
        return w;

    // The copies start from the current image, so channels beyond lastChannel keep their values.
    RadioTuneParms tune = dstParms.Tune;
    ChannelFreqTable freq = dstParms.Freq;
    DecodeRadioSection(tune, stream);
    bool sa7026 = false;
    for (int c = 0; c <= lastChannel; ++c) {
        ChannelFreqEntry& entry = freq[static_cast<std::size_t>(c)];
        DecodeChannel(tune, entry, stream, RadioInfoByteCount + ChannelBlockByteCount * c, sa7026);
        // A channel lacking either frequency takes over the whole entry of channel 0, which the
        // first pass has already decoded.
        if (c > 0 && (entry.RxFreq <= 0 || entry.TxFreq <= 0))
            entry = freq[0];
    }
    tune.Sa7026Synth = sa7026;
    dstParms.Tune = tune;
    dstParms.Freq = freq;
    return {};
}

// Writes bytes 0 to 30 in the layout that DecodeRadioSection reads. Bytes 1 to 4 are left alone
// when a tune point is not found, so the buffer should arrive cleared.
std::int16_t BuildRadioInfoBytes(ByteBuffer& dstBuf, const ChannelRadioParms& ch)
{
    PutByte(dstBuf, 0, DidararIVSynthesizer::TypeBandwidthToDeckCode(ch.RadioType, ch.ChanBW));
    const RadSpecsPoint* low = TunePoint(WorkingRadSpecs, ch.RadioType, ch.RadioRange, 0);
    const RadSpecsPoint* high = TunePoint(WorkingRadSpecs, ch.RadioType, ch.RadioRange, 2);
    if (low != nullptr && high != nullptr && dstBuf.size() >= 5) {
        // The band edges are sent divided by 100000: an RxFreq of 450000000 becomes 4500.
        General::PutWord(dstBuf, low->RxFreq / 100000, 1);
        General::PutWord(dstBuf, high->RxFreq / 100000, 3);
    }
    PutByte(dstBuf, 5, DidararIVSynthesizer::RangeIndexToCode(ch.RadioType, ch.RadioRange, ch.HiBand));
    PutByte(dstBuf, 6, ch.RssiCalAdj);
    PutByte(dstBuf, 7, ch.PwrCalAdj);
    for (int p = 0; p < 3; ++p) {
        const auto k = static_cast<std::size_t>(p);
        PutByte(dstBuf, 8 + p, ch.FrontAdj[k]);
        PutByte(dstBuf, 11 + p, ch.ModAdj[k]);
        PutByte(dstBuf, 14 + p, ch.PwrAdj[k]);
    }
    PutByte(dstBuf, 17, Diagnostics::RawRssiToDbm(ch.RssiThresh));
    PutByte(dstBuf, 18, ch.SpecialChanFreqWarp);
    for (int p = 0; p < 3; ++p) {
        const auto k = static_cast<std::size_t>(p);
        PutByte(dstBuf, 19 + p, ch.RxMod8[k]);
        PutByte(dstBuf, 22 + p, ch.RxMod5[k]);
        PutByte(dstBuf, 25 + p, ch.TxMod8[k]);
        PutByte(dstBuf, 28 + p, ch.TxMod5[k]);
    }
    return RadioInfoByteCount;
}

std::int16_t BuildChannelSynthBytes(ByteBuffer& dstBuf, const ChannelRadioParms& ch, bool tmpFullUserPower)
{
    ByteBuffer synth(SynthByteCount, 0);
    DidararIVSynthesizer::EncodeSynthWords(synth, ch.RxFreq, ch.RadioType, ch.RadioRange, false,
                                           ch.Sa7026Synth, ch.FcAdjust(), ch.RxFcSet);
    for (int i = 0; i < SynthByteCount; ++i)
        PutByte(dstBuf, i, synth[static_cast<std::size_t>(i)]);
    PutByte(dstBuf, 13, ch.FrontSet);
    PutByte(dstBuf, 14, ch.GainSet);
    // Cleared so that no receive byte can remain among the transmit bytes.
    synth.assign(SynthByteCount, 0);
    DidararIVSynthesizer::EncodeSynthWords(synth, ch.TxFreq, ch.RadioType, ch.RadioRange, true,
                                           ch.Sa7026Synth, ch.FcAdjust(), ch.TxFcSet);
    for (int i = 0; i < SynthByteCount; ++i)
        PutByte(dstBuf, 15 + i, synth[static_cast<std::size_t>(i)]);
    PutByte(dstBuf, 28, ch.ModSet);
    PutByte(dstBuf, 29, tmpFullUserPower ? 255 : ch.UserPwrSet);
    PutByte(dstBuf, 30, ch.PwrSet);
    PutByte(dstBuf, 31, ch.PwrMeter);
    // Reverses the offset taken off in DecodeChannel: -10 is sent as 118. A value outside -128 to
    // 127 would wrap in PutByte.
    PutByte(dstBuf, 32, ch.FreqWarpAdj + 128);
    PutByte(dstBuf, 33, ch.DevSet);
    PutByte(dstBuf, 34, ch.DevAdj);
    PutByte(dstBuf, 35, ch.GainAdj);
    return ChannelBlockByteCount;
}

// The table count is at 0, the three IDs are words at 1, 3 and 5, and the tables take 256 bytes
// each from 7, 263 and 519, so the data ends at byte 774. The CRC is computed from the finished
// bytes and therefore has to come last.
std::int16_t EncodeRssiTempTable(ByteBuffer& dstBuf, const ModemParmImage& tmpParms)
{
    const CalibrationTables& t = tmpParms.Table;
    PutByte(dstBuf, 0, t.NumTablesPresent);
    General::PutWord(dstBuf, t.RssiTableID & 0xFFFF, 1);
    General::PutWord(dstBuf, t.RssiTempTableID & 0xFFFF, 3);
    General::PutWord(dstBuf, t.PwrTableID & 0xFFFF, 5);
    for (int i = 0; i < 256; ++i)
        PutByte(dstBuf, 7 + i, t.RssiTable[static_cast<std::size_t>(i)]);
    // The block holds the cells row by row, row 2 column 3 at 263 + 32 + 3 = 298, whatever place
    // RssiTempCell gives them in the image.
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            PutByte(dstBuf, 263 + 16 * r + c, t.RssiTempTable[static_cast<std::size_t>(RssiTempCell(r, c))]);
    for (int i = 0; i < 256; ++i)
        PutByte(dstBuf, 519 + i, t.PwrTable[static_cast<std::size_t>(i)]);
    const std::uint32_t crc = General::Crc32Block(dstBuf, TableBlockCrcSpan, TableBlockCrcStart, 0);
    General::PutDword(dstBuf, crc, TableBlockCrcSpan);
    return TableBlockByteCount;
}

// Fills the tables first and judges them afterwards. Nothing is returned, so TablesValid is where
// a caller learns the outcome; TablesCrc keeps the received value even when the tables are
// cleared.
void DecodeRssiTempTable(ModemParmImage& dstParms, const ByteBuffer& srcBuf)
{
    CalibrationTables& t = dstParms.Table;
    t.NumTablesPresent = ByteAt(srcBuf, 0);
    t.RssiTableID = General::GetWord(srcBuf, 1);
    t.RssiTempTableID = General::GetWord(srcBuf, 3);
    t.PwrTableID = General::GetWord(srcBuf, 5);
    for (int i = 0; i < 256; ++i)
        t.RssiTable[static_cast<std::size_t>(i)] = ByteAt(srcBuf, 7 + i);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            t.RssiTempTable[static_cast<std::size_t>(RssiTempCell(r, c))] = ByteAt(srcBuf, 263 + 16 * r + c);
    for (int i = 0; i < 256; ++i)
        t.PwrTable[static_cast<std::size_t>(i)] = ByteAt(srcBuf, 519 + i);
    const std::uint32_t received = General::GetDword(srcBuf, TableBlockCrcSpan);
    t.TablesCrc = received;

    // ByteAt reads missing bytes as 0, so a short block needs a length test of its own besides the
    // CRC.
    const bool complete = srcBuf.size() >= static_cast<std::size_t>(TableBlockByteCount);
    const std::uint32_t computed = General::Crc32Block(srcBuf, TableBlockCrcSpan, TableBlockCrcStart, 0);
    if (!complete || computed != received) {
        t.NumTablesPresent = 0;
        t.RssiTableID = t.RssiTempTableID = t.PwrTableID = 0;
        t.RssiTable.fill(0);
        t.RssiTempTable.fill(0);
        t.PwrTable.fill(0);
        t.TablesValid = false;
    } else {
        t.TablesValid = true;
    }
}

} // namespace DidararIVParms
