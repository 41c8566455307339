// Preparing a two-bank firmware image with the bootloader's default layout: bank CRCs,
// sector table, and every write frame of the stage.
#include "firmware/images.h"
#include "firmware/sectors.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

FlashImages TwoBankImages()
{
    std::mt19937 rng(1);
    General::ByteBuffer bytes(65536);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    bytes[0xC04] = 0xFB; // code length 29691
    bytes[0xC05] = 0x73;
    bytes[0xC0E] = 2;    // two banks
    FlashImages images;
    ProgFlash::LoadImageBytes(images, FlashImageKind::Firmware, bytes);
    return images;
}

void BM_PrepareAndEncodeFirmwareStage(benchmark::State& state)
{
    FlashImages images = TwoBankImages();
    const BootloaderStatistics stats;
    ProgFlash::SectorTable table;
    for (auto _ : state) {
        ProgFlash::PrepareSectors(table, FlashStage::StageFirmware, stats, images, false, false);
        const SectorRange range = table.Range(FlashImageKind::Firmware);
        std::size_t bytes = 0;
        for (int t = table.NextUsedSector(range.firstSector, range.lastSector); t >= 0;
             t = table.NextUsedSector(t + 1, range.lastSector))
            bytes += table.SectorFrame(t)->size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_PrepareAndEncodeFirmwareStage)->Unit(benchmark::kMillisecond);

} // namespace
