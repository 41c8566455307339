// S-record bodies and CR/LF text lines: builder and stream decoders.
#pragma once

#include "link/qsp.h"
#include "link/rings.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

// Cuts received text into lines ended by CR or LF, kept in this link's own ring of 33
// strings (positions 0..31 used in a circle, without the line end). A control character
// other than CR and LF abandons the line in progress, and so does growing beyond 8192
// characters.
// A QSP frame among the text (SOH, its address and function, the text, EOT and the block
// check), as the QSP decoder reads it, is no line: its text is a unit's reply to a command,
// which the frame carries and the QSP decoder delivers, so it never comes out a second time
// as a line of its own. Its characters are held until the frame ends; a frame given up (a
// broken header, text longer than a frame's, a new frame beginning, the link closing or
// opening) gives them back as the text they then are, so no line is lost to a frame whose
// end never comes. Frames are followed through every character, also past the 32 lines a
// chunk may complete.
class CrLfLineDecoder {
public:
    // Returns 0 or count * 256 + first (first = position of the first completed line);
    // at most 32 lines per chunk (the text after the 32nd is skipped).
    std::uint16_t Decode(std::string_view chunk);

    // The link closed or opened: a frame in progress never ends. Its characters are text,
    // taken before the next chunk.
    void GiveUpFrame();
    // Characters of a frame in progress are held.
    bool HoldsFrame() const { return frames_.InFrame(); }

    // The line at a position 0..32 (empty outside that range or never written).
    const std::string& Line(int position) const;

private:
    // One character of text: the line splitting proper.
    void TakeText(char ch, int& count, int& first);

    std::array<std::string, 33> lines_;
    int state_ = 0;
    int writeIndex_ = 0;
    QspFrameReader frames_{true};
    std::string held_;     // the characters of the frame in progress
    std::string released_; // a frame's characters given up between chunks
};

} // namespace LinkCodec
