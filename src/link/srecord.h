// S-record bodies and CR/LF text lines: builder and stream decoders.
#pragma once

#include "link/qsp.h"
#include "link/rings.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace LinkCodec {

// Longest line the CR/LF splitter keeps; a longer line is abandoned.
inline constexpr std::size_t kMaxCrLfLine = 8192;

// The hexadecimal body of one S-record (no type letters, no line end): 2-digit count, 4-digit
// address (6 digits when the address or the address of the last data byte exceeds 65535),
// the data bytes, and the checksum (one's complement of the low byte of the sum of count,
// address and data bytes). The address is taken modulo 2^24; data beyond what the 255 count
// allows (252 bytes with a 16-bit, 251 with a 24-bit address) is cut.
// Example: address 4096, data 1, 2, 3 gives "061000010203E3".
std::string MessSRecord(std::uint32_t tmpAddr, std::span<const std::uint8_t> dataBuf);

// Finds S-records in received characters and stores them in SRecordRing(); one decoder per
// link. A record is complete at its checksum byte (no line end needed); records with a wrong
// checksum or a count smaller than their address bytes plus one are dropped.
class SRecordDecoder {
public:
    // ringBase: 0 for the Primary link, 32 for the Secondary link (any other value means 32).
    explicit SRecordDecoder(int ringBase = kPrimaryRingBase);

    // Returns 0 or count * 256 + first; at most 32 records per chunk (the rest is skipped).
    std::uint16_t Decode(std::string_view chunk);

    int RingBase() const { return ringBase_; }

private:
    int ringBase_;
    int state_ = 0;
    int dataIndex_ = 0;
    int addressBytes_ = 0;
    int writeIndex_ = 0;
    std::int32_t weight_ = 0;
    int byteValue_ = 0;
    int checksum_ = 0;
    int bytesExpected_ = 0;
    int overhead_ = 0;
};

// Cuts received text into lines ended by CR or LF. A control character other than CR and LF
// abandons the line in progress, and so does growing beyond 8192 characters. Each received
// chunk completes at most 32 lines of its own characters; the rest of its text is skipped.
// A QSP frame among the text is no line: its text is a unit's reply, which the frame carries
// and the QSP decoder delivers. Frames are read exactly as the QSP decoder reads them (the
// same reader, chunk by chunk, across the link closing and opening as well), so a frame the
// decoder delivers is passed over as one control character (it ends the line in progress),
// and nothing else is. The characters of a frame in progress are held until the frame ends; a
// frame the decoder gives up or discards (a broken header, a DLE in a plain frame's text, text
// longer than a frame's, a wrong block check) gives them back as the text they then are, each
// still counted against the 32 lines of the chunk it arrived in, so it makes the lines it
// would have made had no frame begun, only later. The splitter alone also gives up a frame
// when the line goes quiet in the middle of it (GiveUpFrame): a frame that lost its end then
// holds the lines behind it for no longer than that quiet.
// The last 32 lines are also kept in this link's own ring (positions 0..31 used in a circle).
class CrLfLineDecoder {
public:
    // The lines (without their line ends) that this chunk completes, in order: those of its
    // own text and those of text a frame gave back.
    std::vector<std::string> Decode(std::string_view chunk);

    // The line went quiet with a frame in progress: the splitter gives it up (the QSP decoder
    // keeps it) and its characters are text. Returns the lines they complete (none when no
    // frame was in progress), each counted against the chunk its characters arrived in.
    std::vector<std::string> GiveUpFrame();
    // Characters of a frame in progress are held.
    bool HoldsFrame() const { return frames_.InFrame(); }

    // The line at a position 0..32 (empty outside that range or never written).
    const std::string& Line(int position) const;

private:
    // Held characters that arrived in one chunk: up to end in held_; lines is the count of
    // lines that chunk completed before its held characters (once the chunk is over).
    struct HeldPart {
        std::uint64_t chunk = 0;
        std::size_t end = 0;
        int lines = 0;
    };

    // One character of text counted against a chunk's lines: the line splitting proper.
    void TakeText(char ch, int& chunkLines, std::vector<std::string>& out);
    void Hold(char ch);
    // The held characters become text.
    void GiveBack(std::vector<std::string>& out);

    std::array<std::string, 33> lines_;
    int state_ = 0;
    int writeIndex_ = 0;
    QspFrameReader frames_;
    std::uint64_t chunk_ = 0;   // the chunk being decoded
    int chunkLines_ = 0;        // lines its own characters completed
    std::string held_;          // the characters of the frame in progress, or given up
    std::vector<HeldPart> heldParts_;
};

} // namespace LinkCodec
