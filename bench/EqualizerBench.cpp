// The IIR equalizer element with 8 enabled bells on a stereo 48 kHz signal, in blocks of 64, 512 and
// 4096 frames, static and while every band cross-fades to new coefficients, in ns per frame, beside a
// plain transposed direct-form II cascade of the same 8 biquads (and, for the fades, two cascades run
// side by side and mixed). Then the UI-side cost of preparing one band change (mark, design, copy),
// beside the closed-form cookbook peaking design.
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/blocks/FilterDesign.h"
#include "dsp/eq/EqualizerIIR.h"
#include "dsp/eq/EqualizerIIRCommands.h"
#include "dsp/filters/IIRDesign.h"
#include "dsp/host/PluginElementHost.h"

#include "bench/BenchSignals.h"
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

namespace {

namespace Eq = DSP::Shared::EqualizerIIR;

constexpr float kRate = 48000.0f;
constexpr int kBands = 8;
constexpr float kFrequencies[kBands] = {60, 150, 400, 900, 2000, 4500, 9000, 15000};

std::vector<float> Noise(std::size_t n, unsigned seed)
{
    return Bench::Noise(n, seed, 0.3f);
}

void SetFrameCounter(benchmark::State& state, std::uint32_t frames)
{
    // Seconds per frame, printed with its SI prefix (n: nanoseconds).
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct Equalizer {
    explicit Equalizer(std::uint32_t maxBlock)
    {
        host.SetMaxBlockSize(maxBlock);
        eq = std::make_unique<Eq::EqualizerIIR>(&host, kRate, DSP::kConfigStereo, kBands, nullptr);
        host.SetInSetupState(false);
        (void)eq->SetParamValueOnThread<bool>(DSP::UIThread, Eq::EqualizerIIR::kBypass, false);
        for (std::uint32_t b = 0; b < kBands; ++b) {
            (void)eq->SetParamValueOnThread<bool>(DSP::UIThread,
                                                  eq->GetParamIndex(Eq::EqualizerIIR::kEnable, b), true);
            (void)eq->SetParamValueOnThread<float>(
                DSP::UIThread, eq->GetParamIndex(Eq::EqualizerIIR::kFrequency, b), kFrequencies[b]);
            (void)eq->SetParamValueOnThread<float>(
                DSP::UIThread, eq->GetParamIndex(Eq::EqualizerIIR::kGain, b), b % 2 ? 4.0f : -5.0f);
            (void)eq->SetParamValueOnThread<float>(DSP::UIThread, eq->GetParamIndex(Eq::EqualizerIIR::kQ, b),
                                                   1.5f);
        }
    }

    DSP::PluginElementHost host;
    std::unique_ptr<Eq::EqualizerIIR> eq;
};

void EqualizerProcess(benchmark::State& state, bool fading)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    Equalizer e(frames);
    auto l = Noise(frames, 1), r = Noise(frames, 2);
    float* ch[2] = {l.data(), r.data()};
    // Two designs per band to alternate between; a new set is taken when the running fade ends.
    std::vector<std::array<std::vector<double>, 2>> designs(kBands);
    DSP::IIRDesign designer(kRate);
    for (std::uint32_t b = 0; b < kBands; ++b)
        for (int k = 0; k < 2; ++k)
            Eq::DesignBand(designs[b][k],
                           Eq::BandDesignParams{100, 100, Eq::kBell, kFrequencies[b], k ? 6.0f : -6.0f, 1.5f},
                           designer, Eq::kDefaultQRange, {-30, 15}, {20, 20000}, 1);
    DSP::ProcessCallScope warm(e.host, nullptr);
    e.eq->ProcessInPlace(frames, ch);
    std::uint64_t sinceChange = 0;
    int which = 0;
    for (auto _ : state) {
        if (fading && sinceChange >= 1920) {
            which ^= 1;
            for (std::uint32_t b = 0; b < kBands; ++b)
                e.eq->UpdateBandFilters(b, designs[b][which].data(), 6);
            sinceChange = 0;
        }
        e.eq->ProcessInPlace(frames, ch);
        sinceChange += frames;
        benchmark::ClobberMemory();
    }
    SetFrameCounter(state, frames);
}

void EqualizerStatic(benchmark::State& state)
{
    EqualizerProcess(state, false);
}
void EqualizerCrossfading(benchmark::State& state)
{
    EqualizerProcess(state, true);
}

// The peer: 8 biquads per channel, transposed direct form II in doubles, converted once per block.
struct Cascade {
    std::array<DSP::BiquadCoefficients, kBands> c;
    std::array<std::array<double, 2>, kBands * 2> z{};

    Cascade(float gainSign)
    {
        for (int b = 0; b < kBands; ++b)
            DSP::DesignPeakingBiquad(c[b], kRate, kFrequencies[b], (b % 2 ? 4.0 : -5.0) * gainSign, 1.5);
    }
    void Run(int channel, double* x, std::uint32_t n)
    {
        for (int b = 0; b < kBands; ++b) {
            const DSP::BiquadCoefficients& k = c[b];
            double z1 = z[channel * kBands + b][0], z2 = z[channel * kBands + b][1];
            for (std::uint32_t i = 0; i < n; ++i) {
                const double in = x[i];
                const double out = k.b0 * in + z1;
                z1 = k.b1 * in - k.a1 * out + z2;
                z2 = k.b2 * in - k.a2 * out;
                x[i] = out;
            }
            z[channel * kBands + b] = {z1, z2};
        }
    }
};

void DirectFormProcess(benchmark::State& state, bool fading)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    auto l = Noise(frames, 1), r = Noise(frames, 2);
    float* ch[2] = {l.data(), r.data()};
    Cascade current(1.0f), old(-1.0f);
    std::vector<double> a(frames), b(frames);
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c) {
            for (std::uint32_t i = 0; i < frames; ++i)
                a[i] = b[i] = ch[c][i];
            current.Run(c, a.data(), frames);
            if (fading) {
                old.Run(c, b.data(), frames);
                for (std::uint32_t i = 0; i < frames; ++i)
                    a[i] = b[i] + 0.5 * (a[i] - b[i]);
            }
            for (std::uint32_t i = 0; i < frames; ++i)
                ch[c][i] = static_cast<float>(a[i]);
        }
        benchmark::ClobberMemory();
    }
    SetFrameCounter(state, frames);
}

void DirectFormStatic(benchmark::State& state)
{
    DirectFormProcess(state, false);
}
void DirectFormTwoCascadesMixed(benchmark::State& state)
{
    DirectFormProcess(state, true);
}

// UI side: one band change prepared as its command is built (mark, UI copies, display design),
// then destroyed unposted (which clears the marks).
void PrepareBandChange(benchmark::State& state)
{
    Equalizer e(512);
    float gain = 1.0f;
    for (auto _ : state) {
        gain = gain > 10.0f ? 1.0f : gain + 0.37f;
        Eq::SetBandParamsCommand command(e.eq.get(), 3, Eq::BandParams().SetGain(gain));
        benchmark::DoNotOptimize(command.GetDesign().data());
    }
}

void CookbookPeakingDesign(benchmark::State& state)
{
    DSP::BiquadCoefficients c;
    double gain = 1.0;
    for (auto _ : state) {
        gain = gain > 10.0 ? 1.0 : gain + 0.37;
        DSP::DesignPeakingBiquad(c, kRate, 900.0, gain, 1.5);
        benchmark::DoNotOptimize(c);
    }
}

} // namespace

BENCHMARK(EqualizerStatic)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(DirectFormStatic)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(EqualizerCrossfading)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(DirectFormTwoCascadesMixed)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(PrepareBandChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(CookbookPeakingDesign)->Unit(benchmark::kMicrosecond);
