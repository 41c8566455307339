// S-record bodies: builder and stream decoder (the CR/LF lines: rxreader.h).
#pragma once

#include "link/rings.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace LinkCodec {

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

} // namespace LinkCodec
