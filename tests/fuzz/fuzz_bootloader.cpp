// The bootloader's replies and the sector write frame: the reply decoder never holds more
// than its limit and agrees with the statistics reader, a statistics text is either read
// whole or handed back unchanged, and every write frame unescapes to its sector, data and CRC.
#include "fuzz_support.h"

#include "firmware/bootloader.h"

namespace {

// The seed picks both the expected reply, by its remainder modulo 5, and the way the stream is cut
// into chunks. Feeding goes on after a completed reply, so the decoder must also cope with what
// follows one.
void Replies(Fuzz::Input& in)
{
    ProgFlash::BootloaderReplyDecoder decoder;
    const std::uint32_t seed = in.U32();
    const std::string stream = in.Rest();
    decoder.Expect(static_cast<ProgFlash::BootloaderReply>(seed % 5));
    for (const std::string& chunk : Fuzz::Chunks(stream, seed, 300)) {
        const bool complete = decoder.Feed(chunk);
        FUZZ_CHECK(decoder.HeldText().size() <= ProgFlash::BootloaderReplyDecoder::kMaxHeldText);
        if (complete)
            FUZZ_CHECK(decoder.HeldText().empty());
    }

    BootloaderStatistics stats;
    // A recognisable value, so that a rejected text which still altered the record fails the
    // comparison with before.
    stats.SectorsPerBank = 12345;
    const BootloaderStatistics before = stats;
    const std::string kept = ProgFlash::ParseStatistics(stats, stream);
    if (ProgFlash::IsStatisticsComplete(stream)) {
        FUZZ_CHECK(kept.empty());
    } else {
        FUZZ_CHECK(kept == stream);
        FUZZ_CHECK(stats == before);
    }
    // The result is dropped; the call only has to cope with whatever values were read.
    ProgFlash::StatisticsLogText(stats, true);
}

void WriteFrame(Fuzz::Input& in)
{
    BootloaderWriteFrame frame;
    frame.Sector = static_cast<std::uint16_t>(in.U32());
    const std::string bytes = in.Bytes(300);
    frame.Data.assign(bytes.begin(), bytes.end());
    const auto encoded = ProgFlash::EncodeWriteFrame(frame);
    // Encoding must fail exactly when the data exceeds the limit, neither earlier nor later.
    FUZZ_CHECK(encoded.has_value() == (frame.Data.size() <= ProgFlash::kMaxFrameData));
    if (!encoded)
        return;
    const std::string& e = *encoded;
    FUZZ_CHECK(e.size() >= 2 && e.front() == ProgFlash::kFrameStart &&
               static_cast<std::uint8_t>(e.back()) == ProgFlash::kFrameEnd);
    std::vector<std::uint8_t> plain;
    for (std::size_t i = 1; i + 1 < e.size(); ++i) {
        auto c = static_cast<std::uint8_t>(e[i]);
        // Checked before unescaping: these two values may stand in the body only behind an escape
        // byte.
        FUZZ_CHECK(c != ProgFlash::kFrameEnd && c != 24);
        if (c == ProgFlash::kFrameEscape) {
            // An escape needs a partner before the closing byte, so it cannot be the last byte of
            // the body.
            FUZZ_CHECK(i + 2 < e.size());
            c = static_cast<std::uint8_t>(e[++i]);
            // The escaped byte is kept unchanged, and escaping a byte that does not need it counts
            // as an error.
            FUZZ_CHECK(ProgFlash::NeedsEscape(c));
        }
        plain.push_back(c);
    }
    // Two sector bytes, the data and four CRC bytes: 10 data bytes give 16.
    FUZZ_CHECK(plain.size() == 2 + frame.Data.size() + 4);
    FUZZ_CHECK(plain[0] == (frame.Sector & 0xFF) && plain[1] == (frame.Sector >> 8));
    FUZZ_CHECK(std::equal(frame.Data.begin(), frame.Data.end(), plain.begin() + 2));
    // The CRC covers the unescaped sector and data but not itself, and is stored lowest byte
    // first.
    const std::uint32_t crc = ProgFlash::WriteFrameCrc(std::span(plain.data(), plain.size() - 4));
    for (int k = 0; k < 4; ++k)
        FUZZ_CHECK(plain[plain.size() - 4 + static_cast<std::size_t>(k)] == ((crc >> (8 * k)) & 0xFF));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    if (in.Byte() % 2 == 0)
        Replies(in);
    else
        WriteFrame(in);
    return 0;
}
