// The crossover core of each type (2 to 4 bands, stereo, 48 kHz, 512-frame blocks) beside a plain
// Linkwitz-Riley biquad cascade written out here (transposed direct form II in double precision,
// what a scipy sosfilt of the same sections computes), measured in the same run.
#include "dsp/filters/CrossOverBandDesign.h"
#include "dsp/filters/CrossOverCore.h"

#include "bench/BenchSignals.h"
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;
constexpr std::uint32_t kBlock = 512;
constexpr std::uint32_t kChannels = 2;
// A run with N bands takes the first N - 1 entries: 2 bands split at 150 Hz alone, 4 bands use all
// three. The array therefore limits the benchmark to 4 bands.
const std::array<float, 3> kCutoffs{150.0f, 1500.0f, 8000.0f};

std::vector<float> Noise(std::size_t n, unsigned seed)
{
    return Bench::Noise(n, seed, 0.5f);
}

// The peer: every band's sections run one after another per channel, gain applied.
class BiquadCascadeCrossover {
public:
    explicit BiquadCascadeCrossover(std::uint32_t bands)
    {
        std::array<DSP::CrossOver::BandDesign, DSP::CrossOver::kMaxBands> designs;
        DSP::CrossOver::DesignAnalogBands(designs, std::span<const float>(kCutoffs.data(), bands - 1), kRate);
        for (std::uint32_t b = 0; b < bands; ++b) {
            Band band;
            band.sections = designs[b].coefficients;
            band.gain = designs[b].narrowBandGain;
            // Six coefficients make one section, and each section needs two delay values per
            // channel. Two sections give 2 * 12 / 6 * 2 = 8 doubles, cleared to silence.
            band.state.assign(kChannels * band.sections.size() / 6 * 2, 0.0);
            m_bands.push_back(std::move(band));
        }
        m_out.assign(bands * kChannels, std::vector<float>(kBlock));
    }

    // Reads kBlock frames from each of the kChannels inputs. The filter state stays in the bands
    // between calls, so consecutive calls filter one continuous signal.
    void Process(const float* const* input)
    {
        for (std::size_t b = 0; b < m_bands.size(); ++b) {
            Band& band = m_bands[b];
            const std::size_t sections = band.sections.size() / 6;
            for (std::uint32_t c = 0; c < kChannels; ++c) {
                float* out = m_out[b * kChannels + c].data();
                // A channel's delay values lie together, so channel 1 starts after the sections *
                // 2 values of channel 0 and the channels never share state.
                double* z = band.state.data() + c * sections * 2;
                for (std::uint32_t n = 0; n < kBlock; ++n) {
                    double x = input[c][n];
                    for (std::size_t s = 0; s < sections; ++s) {
                        const double* k = band.sections.data() + 6 * s;
                        // k[0] to k[2] are the feed-forward terms, k[4] and k[5] the feedback
                        // terms. k[3] is not read, so the sections must be scaled for a leading
                        // feedback coefficient of 1.
                        const double y = k[0] * x + z[2 * s];
                        // This must come before the next line, because it needs the second delay
                        // value from the previous sample.
                        z[2 * s] = k[1] * x - k[4] * y + z[2 * s + 1];
                        z[2 * s + 1] = k[2] * x - k[5] * y;
                        x = y;
                    }
                    out[n] = static_cast<float>(x * band.gain);
                }
            }
        }
    }

private:
    struct Band {
        std::vector<double> sections;
        double gain = 1.0;
        std::vector<double> state;
    };
    std::vector<Band> m_bands;
    std::vector<std::vector<float>> m_out;
};

// Runs 20 untimed calls to warm caches and filter state, then divides the wall time of 400 calls
// by 400 * 512 = 204,800 frames. The callable must process exactly kBlock frames per call, or the
// figure is scaled wrongly.
template <typename F> double NanosecondsPerFrame(F&& f)
{
    constexpr int kCalls = 400;
    for (int i = 0; i < 20; ++i) {
        f();
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) {
        f();
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / (kCalls * static_cast<double>(kBlock));
}

void BM_CrossOverCore(benchmark::State& state)
{
    const auto type = static_cast<std::int32_t>(state.range(0));
    const auto bands = static_cast<std::uint32_t>(state.range(1));
    DSP::CrossOver::CrossOverCore core(kRate, kChannels);
    core.SetQ(5.0f);
    core.SetBufferSize(2); // 512
    core.SetType(type);
    core.SetCutoffs(std::span<const float>(kCutoffs.data(), bands - 1));
    const auto left = Noise(kBlock, 1);
    const auto right = Noise(kBlock, 2);
    const float* input[kChannels] = {left.data(), right.data()};
    for (auto _ : state) {
        const auto out = core.Process(kBlock, input);
        benchmark::DoNotOptimize(out.bands);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    // The comparison runs after the benchmark loop, so it does not enter the library's own timing.
    // Both sides go through the same helper on the same input, and a ratio below 1 means the core
    // took less time than the cascade.
    BiquadCascadeCrossover peer(bands);
    const double ours =
        NanosecondsPerFrame([&] { benchmark::DoNotOptimize(core.Process(kBlock, input).bands); });
    const double theirs = NanosecondsPerFrame([&] {
        peer.Process(input);
        benchmark::ClobberMemory();
    });
    state.counters["ns_per_frame"] = ours;
    state.counters["peer_biquad_ns_per_frame"] = theirs;
    state.counters["ratio_vs_peer"] = ours / theirs;
}

} // namespace

// Types 0 Analog, 1 Digital, 2 Hybrid; 2 to 4 bands.
BENCHMARK(BM_CrossOverCore)->ArgsProduct({{0, 1, 2}, {2, 3, 4}})->ArgNames({"type", "bands"});
