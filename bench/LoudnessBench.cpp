// Loudness measurement of 10 minutes of stereo 48 kHz audio: the engine beside libebur128, with
// momentary, short-term, integrated loudness and loudness range enabled in both.
#include "dsp/blocks/LoudnessEngine.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <random>
#include <vector>

namespace {

constexpr unsigned kRate = 48000;
// 2,880,000 frames, which is exactly 5625 blocks of 512. The feeding loops have no tail handling
// and read a full block from every offset, so a new block size or segment length must still divide
// evenly or the last block runs past the vectors.
constexpr unsigned kSegmentFrames = 60 * kRate; // one minute, fed ten times
constexpr unsigned kRepeats = 10;
constexpr unsigned kBlock = 512;

struct Signal {
    std::vector<float> left, right, interleaved;
    Signal() : left(kSegmentFrames), right(kSegmentFrames), interleaved(2 * kSegmentFrames)
    {
        std::mt19937 rng(1);
        std::normal_distribution<float> noise(0.0f, 0.1f);
        for (unsigned i = 0; i < kSegmentFrames; ++i) {
            // A sawtooth level that climbs from 0.5 to just under 1 over seven seconds, about 6
            // dB, then drops back. At i = 168000, halfway up, it is 0.75. A minute holds eight
            // full ramps and four seconds of a ninth, so the level also jumps where the segment
            // repeats.
            const float slow = 0.5f + 0.5f * static_cast<float>(i % (7 * kRate)) / (7 * kRate);
            left[i] = slow * noise(rng);
            right[i] = slow * noise(rng);
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
    }
};

const Signal& TheSignal()
{
    // Built on the first call. Both benchmarks call this before their timed loop, so generating
    // the noise is not measured and both sides read the same samples.
    static const Signal signal;
    return signal;
}

// state.range(0): 1 reads momentary and short-term loudness after every block (a meter), 0 only at the end.
void BM_LoudnessEngine(benchmark::State& state)
{
    const bool readEveryBlock = state.range(0) != 0;
    const Signal& s = TheSignal();
    for (auto _ : state) {
        // A new engine per iteration, so no loudness history carries over; its creation is part of
        // the measured time.
        DSP::LoudnessEngine engine = DSP::LoudnessEngine::Create(DSP::kConfigStereo, 48000.0f, {});
        for (unsigned r = 0; r < kRepeats; ++r) {
            for (unsigned at = 0; at < kSegmentFrames; at += kBlock) {
                const float* p[2] = {s.left.data() + at, s.right.data() + at};
                engine.Process(DSP::MultichannelBufferView<const float>(2, kBlock, p));
                if (readEveryBlock) {
                    benchmark::DoNotOptimize(engine.GetMomentaryLoudness());
                    benchmark::DoNotOptimize(engine.GetShortTermLoudness());
                }
            }
        }
        // Runs once, after the last block and ahead of the integrated and range reads. The
        // per-block reads above do without it.
        engine.UpdateGatedValues();
        benchmark::DoNotOptimize(engine.GetMomentaryLoudness());
        benchmark::DoNotOptimize(engine.GetShortTermLoudness());
        benchmark::DoNotOptimize(engine.GetIntegratedLoudness());
        benchmark::DoNotOptimize(engine.GetRangeHigh() - engine.GetRangeLow());
    }
    // Items are stereo frames, 28,800,000 per iteration; items per second divided by 48000 gives
    // the speed relative to real time.
    state.SetItemsProcessed(state.iterations() * kRepeats * kSegmentFrames);
}
BENCHMARK(BM_LoudnessEngine)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Libebur128(benchmark::State& state)
{
    const bool readEveryBlock = state.range(0) != 0;
    const Signal& s = TheSignal();
    for (auto _ : state) {
        ebur128_state* st =
            ebur128_init(2, kRate, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA);
        double m = 0, sh = 0, i = 0, lra = 0;
        for (unsigned r = 0; r < kRepeats; ++r) {
            for (unsigned at = 0; at < kSegmentFrames; at += kBlock) {
                // The offset counts floats, hence 2 * at, while the length argument counts frames
                // per channel.
                ebur128_add_frames_float(st, s.interleaved.data() + 2 * at, kBlock);
                if (readEveryBlock) {
                    ebur128_loudness_momentary(st, &m);
                    ebur128_loudness_shortterm(st, &sh);
                    benchmark::DoNotOptimize(m);
                    benchmark::DoNotOptimize(sh);
                }
            }
        }
        ebur128_loudness_momentary(st, &m);
        ebur128_loudness_shortterm(st, &sh);
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(sh);
        // The gating work for the integrated value happens inside this call and the one for the
        // range, so it is timed here as UpdateGatedValues is for the engine.
        ebur128_loudness_global(st, &i);
        ebur128_loudness_range(st, &lra);
        benchmark::DoNotOptimize(i);
        benchmark::DoNotOptimize(lra);
        ebur128_destroy(&st);
    }
    state.SetItemsProcessed(state.iterations() * kRepeats * kSegmentFrames);
}
BENCHMARK(BM_Libebur128)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
