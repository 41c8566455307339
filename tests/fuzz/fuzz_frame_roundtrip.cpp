// Frame builders against their decoders: a QSP frame, an S-record, a SYNC/ESC frame or an
// RS485 frame built from any content decodes, alone or after line noise and cut anywhere,
// to exactly that content.
#include "fuzz_support.h"

#include "link/qsp.h"
#include "link/rings.h"
#include "link/srecord.h"
#include "link/syncesc.h"
#include "syncesc_framing.h"

namespace {

// Works out the expected text, port and ID independently of the decoder, then compares them with
// the single entry the chunks must give.
void QspRoundTrip(Fuzz::Input& in)
{
    // Subtracting the low bit lets the ID reach -1, when the number is 0 and the bit is set; a
    // negative ID must arrive as 0.
    const std::int64_t id = static_cast<std::int64_t>(in.U32()) - (in.Byte() & 1);
    // Gives -1 to 10, one step beyond the valid ports 0 to 9 on either side; both outsiders must
    // arrive as -1.
    const int port = static_cast<int>(in.Byte() % 12) - 1;
    const int func = 'a' + in.Byte() % 26;
    const std::uint32_t seed = in.U32();
    const std::string text = in.Bytes(1024);
    const std::string frame = LinkCodec::MessQsp(text, id, func, port, false);

    // A text holding 0x04 or 0x10 must arrive in DLE mode, unchanged. Otherwise a CR is expected
    // at the end unless the function is 'r': "AB" sent with 'a' comes back as "AB\r".
    const bool transparent = text.find('\x04') != std::string::npos || text.find('\x10') != std::string::npos;
    std::string expected = text;
    if (!transparent && func != 'r')
        expected += '\r';
    LinkCodec::QspDecoder decoder(kPrimaryRingBase);
    // Holds pointers to ring entries, not copies, so the checks see each entry as it stands after
    // the last chunk.
    std::vector<const QspRxEntry*> got;
    // Noise before the frame that no decoder takes as a start or a lone character.
    for (const std::string& chunk : Fuzz::Chunks("~~" + frame, seed, 40)) {
        const std::uint16_t result = decoder.Decode(chunk);
        for (int k = 0; k < DecodedCount(result); ++k)
            got.push_back(FindQspRxEntry(kPrimaryRingBase + DecodedPosition(result, k)));
    }
    // Must come before the checks that index got[0]; it also catches a frame reported twice.
    FUZZ_CHECK(got.size() == 1);
    FUZZ_CHECK(got[0]->id == (id < 0 ? 0 : id));
    FUZZ_CHECK(got[0]->port == ((port >= 0 && port <= 9) ? port : -1));
    FUZZ_CHECK(got[0]->func == func);
    FUZZ_CHECK(got[0]->dleMode == transparent);
    FUZZ_CHECK(got[0]->data == expected);
}

void SRecordRoundTrip(Fuzz::Input& in)
{
    const std::uint32_t address = in.U32() & 0xFFFFFF;
    const std::uint32_t seed = in.U32();
    // An S-record's count byte covers address, data and checksum, so with a three-byte address 251
    // data bytes reach its limit: 3 + 251 + 1 = 255.
    const std::string bytes = in.Bytes(251);
    const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    const std::string body = LinkCodec::MessSRecord(address, data);
    // Reads the chosen form off the body's length. Count, address and checksum take 5 bytes in S2
    // and 4 in S1, two hex digits each: 16 data bytes give 42 characters for S2 and 40 for S1.
    const bool longForm = body.size() == 2 * (data.size() + 5);
    const std::string line = "\r\n" + std::string(longForm ? "S2" : "S1") + body + "\r\n";
    LinkCodec::SRecordDecoder decoder(kPrimaryRingBase);
    std::vector<const SRecordLine*> got;
    for (const std::string& chunk : Fuzz::Chunks(line, seed, 40)) {
        const std::uint16_t result = decoder.Decode(chunk);
        for (int k = 0; k < DecodedCount(result); ++k)
            got.push_back(FindSRecordLine(kPrimaryRingBase + DecodedPosition(result, k)));
    }
    FUZZ_CHECK(got.size() == 1);
    FUZZ_CHECK(got[0]->typeLetter == 'S');
    FUZZ_CHECK(got[0]->typeDigit == (longForm ? 2 : 1));
    FUZZ_CHECK(got[0]->address == static_cast<std::int32_t>(address));
    FUZZ_CHECK(got[0]->dataCount == static_cast<std::int32_t>(data.size()));
    // Compares only the bytes sent; dataCount above has already fixed how many of the entry's
    // bytes count.
    FUZZ_CHECK(std::equal(data.begin(), data.end(), got[0]->data.begin()));
}

// Runs plain or RS485 framing, as the settings drawn from the input say, and ends early when they
// give no framing. Builder and decoder must get the same framing object.
void SyncEscRoundTrip(Fuzz::Input& in)
{
    const auto settings = Fuzz::TakeFraming(in);
    if (!settings)
        return;
    const LinkCodec::SyncEscFraming& framing = settings->framing;
    const bool rs485 = settings->rs485;
    const int mask = settings->mask;
    const int sync = settings->sync;
    // The mask keeps the op code, like the data below, to characters this framing can carry, so
    // the decoder can return it unchanged.
    const auto opCode = static_cast<std::uint8_t>(in.Byte() & mask);
    const std::int32_t dst = static_cast<std::int32_t>(in.U32() & 0xFFFF);
    const std::uint32_t seed = in.U32();
    // Takes the characters that are not data off the longest message, 5 for RS485 and 1 for a
    // plain frame. The data is also capped at kRxDataCapacity, so it fits the receive array.
    const std::size_t room = static_cast<std::size_t>(LinkCodec::MaxMessageLength(framing)) - (rs485 ? 5 : 1);
    // Masked and padded in place below, because this same string is the expected result at the
    // end.
    std::string bytes = in.Bytes(std::min<std::size_t>(room, kRxDataCapacity));
    for (char& c : bytes)
        c = static_cast<char>(static_cast<unsigned char>(c) & mask);
    if (!rs485 && bytes.empty())
        bytes.push_back('\0'); // a plain frame always carries a data character
    const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    const auto frame = rs485 ? LinkCodec::MessSyncEscRS485(opCode, dst, data, framing)
                             : LinkCodec::MessSyncEsc(opCode, data, framing);
    // Noise in front of the frame: any character but the sync character.
    const std::string noise(1, static_cast<char>(sync == 0 ? 1 : 0));
    const std::string stream = noise + std::string(frame.begin(), frame.end());

    // Holds copies cut to rxLength, since the entry's array can be longer than the message.
    std::vector<std::string> got;
    if (rs485) {
        LinkCodec::SyncEscRS485Decoder decoder(kPrimaryRingBase);
        for (const std::string& chunk : Fuzz::Chunks(stream, seed, 64)) {
            const std::uint16_t result = decoder.Decode(chunk, framing);
            for (int k = 0; k < DecodedCount(result); ++k) {
                const auto* e = FindDecodedMessageRS485(kPrimaryRingBase + DecodedPosition(result, k));
                FUZZ_CHECK(e->rxOpCode == opCode);
                FUZZ_CHECK(e->dstAddr == dst);
                // The builder is given no source address, so the link's own address is expected
                // here.
                FUZZ_CHECK(e->srcAddr == LinkCodec::kRS485OwnAddress);
                got.emplace_back(e->rxData.begin(), e->rxData.begin() + e->rxLength);
            }
        }
    } else {
        LinkCodec::SyncEscDecoder decoder(kPrimaryRingBase);
        for (const std::string& chunk : Fuzz::Chunks(stream, seed, 64)) {
            const std::uint16_t result = decoder.Decode(chunk, framing);
            for (int k = 0; k < DecodedCount(result); ++k) {
                const auto* e = FindDecodedMessage(kPrimaryRingBase + DecodedPosition(result, k));
                FUZZ_CHECK(e->rxOpCode == opCode);
                got.emplace_back(e->rxData.begin(), e->rxData.begin() + e->rxLength);
            }
        }
    }
    FUZZ_CHECK(got.size() == 1);
    FUZZ_CHECK(got[0] == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    // The first byte picks the frame kind, and the chosen function reads on from the same input
    // after it.
    switch (in.Byte() % 3) {
    case 0:
        QspRoundTrip(in);
        break;
    case 1:
        SRecordRoundTrip(in);
        break;
    default:
        SyncEscRoundTrip(in);
        break;
    }
    return 0;
}
