// What the fuzz targets share: a check that stops the run with a message (the fuzzer keeps
// the input), a reader that takes values off the front of the input, and a temporary folder
// for the file targets.
#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

namespace Fuzz {

// Takes values off the front of the input; past its end every value reads as 0 / empty.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : bytes_(reinterpret_cast<const char*>(data), size) {}

    std::uint8_t Byte()
    {
        if (pos_ >= bytes_.size())
            return 0;
        return static_cast<std::uint8_t>(bytes_[pos_++]);
    }
    std::uint32_t U32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | Byte();
        return v;
    }
    // Up to maxLength bytes.
    std::string Bytes(std::size_t maxLength)
    {
        const std::size_t n = std::min<std::size_t>(maxLength, bytes_.size() - pos_);
        std::string out(bytes_.substr(pos_, n));
        pos_ += n;
        return out;
    }
    std::string Rest() { return Bytes(bytes_.size()); }
    bool Empty() const { return pos_ >= bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// The stream cut into chunks of 1..maxChunk bytes, the sizes taken from seed.
inline std::vector<std::string> Chunks(const std::string& stream, std::uint32_t seed, std::size_t maxChunk)
{
    std::vector<std::string> chunks;
    std::uint32_t state = seed | 1u;
    for (std::size_t pos = 0; pos < stream.size();) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const std::size_t len = 1 + state % maxChunk;
        chunks.push_back(stream.substr(pos, len));
        pos += len;
    }
    return chunks;
}

// A folder of this process for the files a target writes and reads.
inline const std::string& TempFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + "/fuzz-XXXXXX");
    static const std::string path = dir.path().toStdString();
    return path;
}

inline void WriteFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace Fuzz
