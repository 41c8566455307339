// CRC-32 over part of a byte buffer.
#include "foundation/general.h"

#include <algorithm>

namespace General {

std::uint32_t Xor32(std::uint32_t a, std::uint32_t b)
{
    return a ^ b;
}

std::uint32_t Crc32Block(const ByteBuffer& data, std::int32_t count, std::uint32_t startRegister,
                         std::int32_t firstIndex)
{
    std::uint32_t reg = startRegister;
    if (count > 0) {
        // Only the part of [firstIndex, firstIndex + count) that lies inside the buffer is read.
        const std::int64_t size = static_cast<std::int64_t>(data.size());
        const std::int64_t begin = std::max<std::int64_t>(firstIndex, 0);
        const std::int64_t end =
            std::min<std::int64_t>(static_cast<std::int64_t>(firstIndex) + count, size);
        for (std::int64_t k = begin; k < end; ++k) {
            const std::uint8_t i = static_cast<std::uint8_t>((reg ^ data[static_cast<std::size_t>(k)]) & 0xFFu);
            reg = Crc32Table[i] ^ (reg >> 8);
        }
    }
    // An all-ones start register marks the callers that complement the result themselves.
    if (startRegister != 0xFFFFFFFFu)
        reg = Xor32(reg, 0xFFFFFFFFu);
    return ByteSwap32(reg);
}

} // namespace General
