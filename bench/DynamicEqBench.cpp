// The hybrid dynamic equalizer with 8 dynamic bands on a stereo 48 kHz signal, in blocks of 64, 512
// and 4096 frames, steady and with every band changing its gain each block: real-time factor
// ("rtf": seconds of audio per second of CPU), ns per frame and ns per sample per band. Beside it
// the peer: per band a band-pass detector biquad, a one-pole envelope follower and a peaking
// biquad redesigned once per block, in transposed direct form II doubles.

#include "XqBase/Util/ChannelConfig.h"
#include "dsp/blocks/FilterDesign.h"
#include "dsp/eq/HybridDynamicEQ.h"
#include "dsp/host/PluginElementHost.h"

#include "bench/BenchSignals.h"
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

namespace Hy = DSP::Shared::HybridDynamicEQ;

constexpr float kRate = 48000.0f;
constexpr int kBands = 8;
constexpr float kFrequencies[kBands] = {60, 150, 400, 900, 2000, 4500, 9000, 15000};

std::vector<float> Noise(std::size_t n, unsigned seed)
{
    return Bench::Noise(n, seed, 0.3f);
}

// The inverted rates are CPU seconds per unit, which the library prints with a prefix such as n.
// If 512,000 frames take 51.2 ms, per_frame is 100 ns and per_sample_band is 100 / 16 = 6.25 ns.
void SetCounters(benchmark::State& state, std::uint32_t frames)
{
    const double n = static_cast<double>(state.iterations()) * frames;
    state.counters["per_frame"] =
        benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Two channels, eight bands.
    state.counters["per_sample_band"] =
        benchmark::Counter(n * 2 * kBands, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["rtf"] = benchmark::Counter(n / kRate, benchmark::Counter::kIsRate);
}

// The equalizer is constructed on the host's address, so host is declared first and destroyed
// last.
struct Hybrid {
    explicit Hybrid(std::uint32_t maxBlock)
    {
        host.SetMaxBlockSize(maxBlock);
        eq = std::make_unique<Hy::HybridDynamicEQ>(&host, kRate, DSP::kConfigStereo,
                                                   Hy::HybridDynamicEQ::Options{});
        // The order matters: the block size is set before the equalizer is built, the equalizer
        // then reports how much memory it needs, and setup ends after the reservation.
        host.ReserveProcessingMemory(eq->GetTotalMemoryRequirement());
        host.SetInSetupState(false);
        for (std::uint32_t b = 0; b < kBands; ++b) {
            Set<unsigned int>(Hy::HybridDynamicEQ::kShape, b, Hy::kBell);
            Set<bool>(Hy::HybridDynamicEQ::kIsStatic, b, false);
            Set<float>(Hy::HybridDynamicEQ::kFrequency, b, kFrequencies[b]);
            Set<float>(Hy::HybridDynamicEQ::kGain, b, b % 2 ? 4.0f : -6.0f);
            Set<float>(Hy::HybridDynamicEQ::kThreshold, b, -30.0f);
            Set<float>(Hy::HybridDynamicEQ::kQ, b, 1.5f);
        }
    }
    // Callers spell out T, so the value is converted to the parameter's type here and not deduced
    // from the literal.
    template <class T> void Set(std::uint32_t kind, std::uint32_t band, T v)
    {
        (void)eq->SetParamValueOnThread<T>(DSP::UIThread, eq->GetParamIndex(kind, band), v);
    }

    DSP::PluginElementHost host;
    std::unique_ptr<Hy::HybridDynamicEQ> eq;
};

void HybridProcess(benchmark::State& state, bool changing)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    Hybrid h(frames);
    auto l = Noise(frames, 1), r = Noise(frames, 2);
    float* ch[2] = {l.data(), r.data()};
    // Let the initial shape change fade through before measuring.
    for (std::uint32_t done = 0; done < 24000; done += frames) {
        // At least 24,000 frames, half a second, pass through whatever the block size: 375 calls
        // of 64 frames, or 6 calls of 4096.
        DSP::ProcessCallScope call(h.host, nullptr);
        h.eq->ProcessInPlace(frames, ch);
    }
    int k = 0;
    for (auto _ : state) {
        if (changing) {
            // Odd blocks use 4 dB and even blocks -6 dB plus a small offset: k = 1 gives 4.01, k =
            // 2 gives -5.98. Each block therefore moves every band by about 10 dB, and the values
            // repeat only after 14 blocks. Setting them is part of the measured time.
            ++k;
            for (std::uint32_t b = 0; b < kBands; ++b)
                h.Set<float>(Hy::HybridDynamicEQ::kGain, b,
                             (k % 2 ? 4.0f : -6.0f) + 0.01f * static_cast<float>(k % 7));
        }
        {
            DSP::ProcessCallScope call(h.host, nullptr);
            h.eq->ProcessInPlace(frames, ch);
        }
        // The UI thread's share: finished commands are handed back and freed.
        h.eq->ServiceCommandQueues();
        // The two inner equalizers are serviced separately from the outer one, after the call
        // scope has closed.
        h.eq->GetDynamicEQ().ServiceCommandQueues();
        h.eq->GetStaticEQ().ServiceCommandQueues();
        benchmark::ClobberMemory();
    }
    SetCounters(state, frames);
}

void HybridDynamicSteady(benchmark::State& state)
{
    HybridProcess(state, false);
}
void HybridDynamicEveryBandChanging(benchmark::State& state)
{
    HybridProcess(state, true);
}

// The peer.
struct Biquad {
    DSP::BiquadCoefficients c;
    double z1 = 0.0, z2 = 0.0;
    double Tick(double x)
    {
        const double y = c.b0 * x + z1;
        // Uses z2 from the previous sample, so it has to run before z2 is replaced. The recursion
        // takes the leading feedback coefficient as 1.
        z1 = c.b1 * x - c.a1 * y + z2;
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }
};

// Filters exist once per channel because they carry state, while the envelope is shared, so both
// channels get the same gain and the stereo image does not shift.
struct PeerBand {
    Biquad detector[2];
    Biquad eq[2];
    double envelope = 0.0;
    float frequency = 1000.0f;
    float gain = -6.0f;
};

void PeerProcess(benchmark::State& state, bool changing)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    auto l = Noise(frames, 1), r = Noise(frames, 2);
    std::array<PeerBand, kBands> bands;
    // Per-sample smoothing factors for time constants of 10 ms and 100 ms. At 48 kHz these are 480
    // and 4,800 samples, giving about 0.00208 and 0.000208.
    const double attack = 1.0 - std::exp(-1.0 / (0.01 * kRate));
    const double release = 1.0 - std::exp(-1.0 / (0.1 * kRate));
    for (int b = 0; b < kBands; ++b) {
        bands[b].frequency = kFrequencies[b];
        bands[b].gain = b % 2 ? 4.0f : -6.0f;
        for (int c = 0; c < 2; ++c)
            DSP::DesignBandPassBiquad(bands[b].detector[c].c, kRate, kFrequencies[b], 1.5);
    }
    std::vector<double> x(frames), level(frames);
    int k = 0;
    for (auto _ : state) {
        ++k;
        // Bands run in series on the same buffers, so each detector hears the signal as already
        // changed by the bands before it. The next iteration starts from this one's output.
        for (int b = 0; b < kBands; ++b) {
            PeerBand& p = bands[b];
            if (changing)
                p.gain = (k % 2 ? 4.0f : -6.0f) + 0.01f * static_cast<float>(k % 7);
            // Detection over both channels.
            for (std::uint32_t i = 0; i < frames; ++i) {
                // Takes the louder channel. Both detectors are evaluated for every sample, which
                // keeps their filter states moving together.
                const double d =
                    std::max(std::fabs(p.detector[0].Tick(l[i])), std::fabs(p.detector[1].Tick(r[i])));
                p.envelope += (d - p.envelope) * (d > p.envelope ? attack : release);
            }
            // The tiny offset keeps the logarithm finite in silence, where the level becomes -400
            // dB.
            const double levelDb = 20.0 * std::log10(p.envelope + 1e-20);
            // Maps -30 dB and below to 0 and 0 dB and above to 1. A level of -15 dB gives 0.5, so
            // a band set to -6 dB cuts by 3 dB.
            const double amount = std::clamp((levelDb + 30.0) / 30.0, 0.0, 1.0);
            // Only the coefficients are replaced; the delay values carry on, so the filter
            // continues across blocks. The gain comes from the envelope at the end of this same
            // block, and therefore has to be computed before the filtering below.
            for (int c = 0; c < 2; ++c)
                DSP::DesignPeakingBiquad(p.eq[c].c, kRate, p.frequency, p.gain * amount, 1.5);
            for (std::uint32_t i = 0; i < frames; ++i) {
                l[i] = static_cast<float>(p.eq[0].Tick(l[i]));
                r[i] = static_cast<float>(p.eq[1].Tick(r[i]));
            }
        }
        benchmark::ClobberMemory();
    }
    SetCounters(state, frames);
}

void PeerSteady(benchmark::State& state)
{
    PeerProcess(state, false);
}
void PeerEveryBandChanging(benchmark::State& state)
{
    PeerProcess(state, true);
}

} // namespace

// Both sides of each pair use the same three block sizes, so their rows can be compared directly.
BENCHMARK(HybridDynamicSteady)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(PeerSteady)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(HybridDynamicEveryBandChanging)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(PeerEveryBandChanging)->Arg(64)->Arg(512)->Arg(4096);
