// Equalizer band design and the smoothed state-variable cascade. Designs run while a user drags a
// control, so they are timed in microseconds beside the closed-form cookbook peaking biquad; the
// cascade (6 sections, stereo, 512 frames, static and gliding) runs beside a transposed direct-form
// biquad cascade and the vector library's biquad-cascade filter on the same sections.
#include "dsp/blocks/FilterDesign.h"
#include "dsp/fft/IIRFilter.h"
#include "dsp/filters/ButterworthDesign.h"
#include "dsp/filters/EllipticDesign.h"
#include "dsp/filters/IIRDesign.h"
#include "dsp/filters/SVFIIRFilter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;
constexpr unsigned kFrames = 512;

// Magnitude of an analog bell at 2 kHz, 6 dB and Q 0.7, sampled at 129 of the design object's
// frequencies. p holds the numerator, then the denominator, lowest power of s first; at s = jx the
// even powers give nr and dr. At x = w both are 0, leaving p[1] / p[4] = a * a, about 1.995, which
// is 6 dB; at x = 0 the result is 1.
std::array<float, 129> BellTarget(DSP::IIRDesign& d)
{
    const double w = 2.0 * std::numbers::pi * 2000.0;
    const double a = std::pow(10.0, 6.0 / 40.0);
    const double p[6] = {w * w, a * w / 0.7, 1.0, w * w, w / (a * 0.7), 1.0};
    std::array<float, 129> t{};
    for (int i = 0; i < 129; ++i) {
        const double x = d.AnalogFrequencyAt(i, kRate);
        const double nr = p[0] - x * x * p[2];
        const double dr = p[3] - x * x * p[5];
        t[static_cast<std::size_t>(i)] =
            static_cast<float>(std::sqrt((x * p[1] * x * p[1] + nr * nr) / (x * p[4] * x * p[4] + dr * dr)));
    }
    return t;
}

void FitBiquad(benchmark::State& state)
{
    DSP::IIRDesign d(kRate);
    const std::array<float, 129> target = BellTarget(d);
    double s[6];
    for (auto _ : state) {
        // Restores the target before each fit, so every iteration starts from the same data
        // whatever the fit does to the array.
        std::copy(target.begin(), target.end(), d.GetTarget());
        d.FitBiquad(s, kRate);
        benchmark::DoNotOptimize(s);
    }
}

void FitCascade10(benchmark::State& state)
{
    DSP::IIRDesign d(kRate);
    double analog[30];
    DSP::Filter::DesignButterworthLowPassAnalog(10, analog, 3000.0);
    // Multiplies the magnitudes of five second-order sections, six coefficients each, taking the
    // numerators as 1. The frequencies are read for a rate of 12,000, which must match the rate
    // given to FitCascade below.
    for (int i = 0; i < 129; ++i) {
        const double x = d.AnalogFrequencyAt(i, 12000.0f);
        double t = 1.0;
        for (int m = 0; m < 5; ++m) {
            const double* p = analog + 6 * m;
            const double dr = p[3] - x * x * p[5];
            t /= std::sqrt(x * p[4] * x * p[4] + dr * dr);
        }
        d.GetTarget()[i] = static_cast<float>(t);
    }
    // The target was built inside the design object, so a copy is kept to restore from.
    std::array<float, 129> target{};
    std::copy_n(d.GetTarget(), 129, target.begin());
    double s[30];
    for (auto _ : state) {
        std::copy(target.begin(), target.end(), d.GetTarget());
        d.FitCascade(s, 10, 12000.0f);
        benchmark::DoNotOptimize(s);
    }
}

void DesignBell(benchmark::State& state)
{
    DSP::IIRDesign d(kRate);
    // Benchmark arguments are integers, so Q comes in tenths: 20 means 2.0 and 5 means 0.5.
    const double q = static_cast<double>(state.range(0)) / 10.0;
    double s[6];
    double f = 1000.0;
    for (auto _ : state) {
        d.DesignBell(s, f, 6.0, q);
        // Climbs 1% per design from 1,000, passes 10,000 after 232 steps at about 10,059, then
        // starts over.
        f = f < 10000.0 ? f * 1.01 : 1000.0; // a dragged control
        benchmark::DoNotOptimize(s);
    }
}

// Uses the sweep, gain and Q of DesignBell with argument 20, so those two results compare
// directly.
void CookbookPeaking(benchmark::State& state)
{
    DSP::BiquadCoefficients s;
    double f = 1000.0;
    for (auto _ : state) {
        DSP::DesignPeakingBiquad(s, kRate, f, 6.0, 2.0);
        f = f < 10000.0 ? f * 1.01 : 1000.0;
        benchmark::DoNotOptimize(s);
    }
}

void Elliptic12(benchmark::State& state)
{
    std::array<double, 36> s{};
    double f = 1000.0;
    for (auto _ : state) {
        DSP::Filter::Elliptic::DesignEqualizerSections(DSP::Filter::Elliptic::kLowPass, s, kRate, f);
        f = f < 10000.0 ? f * 1.01 : 1000.0;
        benchmark::DoNotOptimize(s);
    }
}

// Packs six sections as 36 consecutive doubles, six per section. shift scales every frequency but
// no gain or Q; at 1.5 the highest goes from 8 kHz to 12 kHz, still below half the sample rate.
std::vector<double> SixSections(double shift = 1.0)
{
    std::vector<DSP::BiquadCoefficients> s(6);
    DSP::DesignPeakingBiquad(s[0], kRate, 100.0 * shift, 4.0, 0.7);
    DSP::DesignLowShelfBiquad(s[1], kRate, 200.0 * shift, -3.0, 0.8);
    DSP::DesignPeakingBiquad(s[2], kRate, 1000.0 * shift, -6.0, 2.0);
    DSP::DesignPeakingBiquad(s[3], kRate, 3000.0 * shift, 5.0, 1.0);
    DSP::DesignHighShelfBiquad(s[4], kRate, 8000.0 * shift, 2.0, 1.0);
    DSP::DesignHighPassBiquad(s[5], kRate, 30.0 * shift, 0.7);
    std::vector<double> out;
    for (auto& b : s) {
        out.insert(out.end(), b.data(), b.data() + 6);
    }
    return out;
}

// The seed is fixed and unsigned arithmetic wraps, so every call yields the same sequence.
// Dropping the low 8 bits leaves 24, which a float holds exactly, and values lie in [-0.5, 0.5).
// The first is 3967065 / 16777216 - 0.5, about -0.264.
std::vector<float> Noise(std::size_t n)
{
    std::vector<float> x(n);
    unsigned v = 1;
    for (float& s : x) {
        v = v * 1664525u + 1013904223u;
        s = static_cast<float>(v >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}

// Interleaved stereo: 512 frames take 1,024 floats. Items count frames, not samples, as in the
// other cascade benchmarks.
void SvfStatic(benchmark::State& state)
{
    const std::vector<double> c = SixSections();
    DSP::SVFIIRFilter filter(kRate, 2, c.data(), 6);
    std::vector<float> x = Noise(2 * kFrames);
    for (auto _ : state) {
        filter.Process(x.data(), x.data(), kFrames);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void SvfGliding(benchmark::State& state)
{
    const std::vector<double> a = SixSections(1.0);
    const std::vector<double> b = SixSections(1.5);
    DSP::SVFIIRFilter filter(kRate, 2, a.data(), 6);
    std::vector<float> x = Noise(2 * kFrames);
    // False selects b first; the filter starts from a, so even the first block has a change to
    // follow.
    bool flip = false;
    for (auto _ : state) {
        // A new target every block keeps every smoother moving.
        filter.SetCoefficients(flip ? a.data() : b.data());
        flip = !flip;
        filter.Process(x.data(), x.data(), kFrames);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void SvfSaturating(benchmark::State& state)
{
    const std::vector<double> c = SixSections();
    DSP::SVFIIRFilter filter(kRate, 2, c.data(), 6);
    filter.SetSaturation(0.3, 0.2);
    std::vector<float> x = Noise(2 * kFrames);
    for (auto _ : state) {
        filter.Process(x.data(), x.data(), kFrames);
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The peer: transposed direct form II, double state, interleaved stereo in place.
void DirectFormCascade(benchmark::State& state)
{
    const std::vector<double> c = SixSections();
    std::vector<float> x = Noise(2 * kFrames);
    // Two delays per section and channel, zeroed once and carried from block to block.
    double z[6][2][2] = {};
    for (auto _ : state) {
        // Each section runs over the whole block before the next one, which reads what its
        // predecessor wrote in place.
        for (int s = 0; s < 6; ++s) {
            const double* k = c.data() + 6 * s;
            for (unsigned f = 0; f < kFrames; ++f) {
                for (int ch = 0; ch < 2; ++ch) {
                    const double in = x[2 * f + static_cast<unsigned>(ch)];
                    const double out = k[0] * in + z[s][ch][0];
                    // Reads the second delay before the next line overwrites it, so the order of
                    // these updates matters. k[3] is not read: the leading denominator coefficient
                    // is taken as 1.
                    z[s][ch][0] = k[1] * in - k[4] * out + z[s][ch][1];
                    z[s][ch][1] = k[2] * in - k[5] * out;
                    x[2 * f + static_cast<unsigned>(ch)] = static_cast<float>(out);
                }
            }
        }
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Takes one buffer per channel instead of interleaved samples. Both start with identical noise,
// since Noise restarts from the same seed.
void VectorLibraryCascade(benchmark::State& state)
{
    const std::vector<double> c = SixSections();
    DSP::IIRFilter filter(0, c.data(), 6, 2);
    std::vector<float> l = Noise(kFrames);
    std::vector<float> r = Noise(kFrames);
    float* ch[2] = {l.data(), r.data()};
    for (auto _ : state) {
        filter.ProcessInPlace(kFrames, ch);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace

BENCHMARK(FitBiquad)->Unit(benchmark::kMicrosecond);
BENCHMARK(FitCascade10)->Unit(benchmark::kMicrosecond);
BENCHMARK(DesignBell)->Arg(20)->Arg(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(CookbookPeaking)->Unit(benchmark::kMicrosecond);
BENCHMARK(Elliptic12)->Unit(benchmark::kMicrosecond);
BENCHMARK(SvfStatic)->Unit(benchmark::kMicrosecond);
BENCHMARK(SvfGliding)->Unit(benchmark::kMicrosecond);
BENCHMARK(SvfSaturating)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectFormCascade)->Unit(benchmark::kMicrosecond);
BENCHMARK(VectorLibraryCascade)->Unit(benchmark::kMicrosecond);
