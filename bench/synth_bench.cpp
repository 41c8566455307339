// Synthesizer words per channel: encode both directions and decode them again, for each chip.
#include "radio/decktables.h"
#include "radio/radspecs.h"
#include "radio/synthesizer.h"

#include <benchmark/benchmark.h>

namespace {

struct Plan {
    int type;
    int range;
    std::int32_t firstFreq;
};

// Runs before the timed loop, so filling the shared tables is not counted in the figures.
void Prepare()
{
    InfoM610::InitTuneTable(WorkingRadSpecs);
    InfoM620::InitTuneTable(WorkingRadSpecs);
    InfoM690::InitTuneTable(WorkingRadSpecs);
    SplinterFreqs = BuiltInSplinterFreqs();
}

// Each pass walks sixteen channels upward from the plan's first frequency and handles both
// directions of each, so one iteration makes 32 encodings and 32 decodings.
void SynthChannels(benchmark::State& state, bool sa7026, Plan plan)
{
    Prepare();
    FcAdjustSet fc;
    fc.RxMod8 = fc.TxMod8 = {75, 76, 77};
    fc.RxMod5 = fc.TxMod5 = {120, 121, 122};
    // One buffer serves the whole run: each decode must directly follow its encode, before the
    // next direction overwrites the words.
    General::ByteBuffer words(SynthByteCount);
    std::int64_t channels = 0;
    for (auto _ : state) {
        for (std::int32_t n = 0; n < 16; ++n) {
            // With a first frequency of 450025000, n = 15 gives 450025000 + 15 * 1006250 =
            // 465118750.
            const std::int32_t freq = plan.firstFreq + n * 1006250;
            for (const bool tx : {false, true}) {
                DidararIVSynthesizer::EncodeSynthWords(words, freq, plan.type, plan.range, tx,
                                                       sa7026, fc, -1);
                // Without this the compiler could drop a decode whose result nobody uses.
                benchmark::DoNotOptimize(DidararIVSynthesizer::DecodeSynthWords(
                    words, plan.type, plan.range, sa7026));
            }
        }
        // Counts channels, not directions, so an item in the reported rate is a receive and
        // transmit pair.
        channels += 16;
    }
    state.SetItemsProcessed(channels);
}

void BM_Sa7025Uhf(benchmark::State& s) { SynthChannels(s, false, {0, 5, 450025000}); }
void BM_Sa7026Uhf(benchmark::State& s) { SynthChannels(s, true, {0, 5, 450025000}); }
void BM_Sa7025Vhf(benchmark::State& s) { SynthChannels(s, false, {1, 6, 150025000}); }
void BM_Sa7026Vhf(benchmark::State& s) { SynthChannels(s, true, {1, 6, 150025000}); }
void BM_Sa7025M690(benchmark::State& s) { SynthChannels(s, false, {2, 5, 928025000}); }
void BM_Sa7026M690(benchmark::State& s) { SynthChannels(s, true, {2, 5, 928025000}); }

} // namespace

BENCHMARK(BM_Sa7025Uhf);
BENCHMARK(BM_Sa7026Uhf);
BENCHMARK(BM_Sa7025Vhf);
BENCHMARK(BM_Sa7026Vhf);
BENCHMARK(BM_Sa7025M690);
BENCHMARK(BM_Sa7026M690);
