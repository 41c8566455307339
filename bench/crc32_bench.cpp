// CRC-32 throughput over a 64 KiB block (a firmware sector's worth of data and more).
#include "foundation/general.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void BM_Crc32Block64KiB(benchmark::State& state)
{
    General::ByteBuffer data(64 * 1024);
    // The fixed seed fills the block identically on every run.
    std::uint32_t seed = 12345;
    for (auto& byte : data) {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the generator's low bits repeat after short cycles; the
        // first byte comes out as 220.
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    const auto count = static_cast<std::int32_t>(data.size());
    for (auto _ : state) {
        const std::uint32_t crc = General::Crc32Block(data, count, 0xFFFFFFFFu, 0);
        // The result is otherwise unused, so the compiler could drop the calculation being timed.
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_Crc32Block64KiB);

} // namespace
