// Small builders shared by the firmware tests: image files made to measure, and a seeded
// random source.
#pragma once

#include "foundation/general.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace fwtest {

using General::ByteBuffer;

inline void Put(ByteBuffer& bytes, std::size_t at, std::string_view text)
{
    for (std::size_t i = 0; i < text.size() && at + i < bytes.size(); ++i)
        bytes[at + i] = static_cast<std::uint8_t>(text[i]);
}

// An image header at 0xC00 (or at that place of a later 32768-byte bank): stored CRC, code
// length, bank count (little-endian fields).
inline void PutHeader(ByteBuffer& bytes, std::uint32_t crc, std::uint16_t codeLength, std::uint8_t banks,
                      std::size_t h = 0xC00)
{
    if (bytes.size() < h + 0x11)
        return;
    for (int i = 0; i < 4; ++i)
        bytes[h + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    bytes[h + 4] = static_cast<std::uint8_t>(codeLength & 0xFF);
    bytes[h + 5] = static_cast<std::uint8_t>(codeLength >> 8);
    bytes[h + 6] = 1; // bank revisions
    bytes[h + 7] = 2;
    bytes[h + 8] = 3;
    bytes[h + 9] = 4;
    bytes[h + 0x0A] = 0x00; // EXE start 0x0E00
    bytes[h + 0x0B] = 0x0E;
    bytes[h + 0x0C] = 0x4C; // NMI vector 0x0C4C
    bytes[h + 0x0D] = 0x0C;
    bytes[h + 0x0E] = banks;
    bytes[h + 0x0F] = 1;
    bytes[h + 0x10] = 128;
}

// Bytes 0..size-1 of a pseudo-random pattern (the same for the same seed).
inline ByteBuffer RandomBytes(std::size_t size, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    ByteBuffer bytes(size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(byte(rng));
    return bytes;
}

// A firmware file: random code, a header naming the bank count and code length, and the
// model text at an offset.
inline ByteBuffer FirmwareBytes(std::size_t size, std::uint8_t banks, std::uint16_t codeLength,
                                std::string_view modelText = "Zoruvur-MX", std::size_t modelAt = 0x2000,
                                std::uint32_t seed = 7)
{
    ByteBuffer bytes = RandomBytes(size, seed);
    // Keep the random code clear of an accidental model mark.
    for (auto& b : bytes)
        if (b == 'Z')
            b = 'z';
    // Every bank of the image starts its code area with a header.
    for (std::size_t bank = 0; bank < std::max<std::size_t>(banks, 1); ++bank)
        PutHeader(bytes, 0xDEADBEEF, codeLength, banks, bank * 32768 + 0xC00);
    Put(bytes, modelAt, modelText);
    return bytes;
}

// A boot-code file with the bootloader version text at an offset.
inline ByteBuffer BootBytes(std::size_t size, std::size_t versionAt,
                            std::string_view versionText = "Bootloader v1.2", std::uint32_t seed = 11)
{
    ByteBuffer bytes = RandomBytes(size, seed);
    for (auto& b : bytes)
        if (b == 'B')
            b = 'b';
    PutHeader(bytes, 0, 0x73FB - 0x400, 1);
    // The text ends with NULs up to the 41 characters the search takes.
    for (std::size_t i = versionText.size(); i < 41 && versionAt + i < bytes.size(); ++i)
        bytes[versionAt + i] = 0;
    Put(bytes, versionAt, versionText);
    return bytes;
}

inline bool WriteFile(const QString& path, const ByteBuffer& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    return file.write(data) == data.size();
}

// Cuts a text at random places into 1..maxPieces chunks.
inline std::vector<std::string> RandomChunks(std::string_view text, std::mt19937& rng, int maxPieces = 12)
{
    std::vector<std::string> chunks;
    std::uniform_int_distribution<int> pieces(1, maxPieces);
    const int count = pieces(rng);
    std::size_t start = 0;
    for (int i = 1; i < count && start < text.size(); ++i) {
        std::uniform_int_distribution<std::size_t> cut(start, text.size());
        const std::size_t end = cut(rng);
        chunks.emplace_back(text.substr(start, end - start));
        start = end;
    }
    chunks.emplace_back(text.substr(start));
    return chunks;
}

} // namespace fwtest
