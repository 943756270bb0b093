// The smoothed spectrum calculator per analysed frame (N = 512 to 8192, one frame per call, mono,
// Hann, realtime averaging) beside FFTW called directly on the same windowed frame with the same
// magnitude step; and the spectrum statistics analyzer per minute of 44.1 kHz audio beside the bare
// FFTW short-time magnitudes of the same minute (window 4096, hop 2048).
#include "dsp/meters/SmoothSpectrumCalculator.h"
#include "dsp/meters/SpectrumStatisticsAnalyzer.h"
#include "platform/vector/AlignedMemory.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Floats = std::vector<float, XqPlatform::Vector::AlignedAllocator<float>>;

Floats Noise(std::size_t n)
{
    std::mt19937 rng(7);
    std::normal_distribution<float> d(0.0f, 0.3f);
    Floats v(n);
    for (float& x : v) {
        x = d(rng);
    }
    return v;
}

DSP::SmoothSpectrumCalculatorConstants::FFTSize SizeOf(int n)
{
    using S = DSP::SmoothSpectrumCalculatorConstants::FFTSize;
    switch (n) {
    case 512:
        return S::SIZE_512;
    case 1024:
        return S::SIZE_1024;
    case 2048:
        return S::SIZE_2048;
    case 4096:
        return S::SIZE_4096;
    default:
        return S::SIZE_8192;
    }
}

void Calculator(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    DSP::SmoothSpectrumCalculator calc(48000.0f, 1);
    calc.SetFFTSize(SizeOf(n));
    const Floats x = Noise(static_cast<std::size_t>(n));
    const float* ch[1] = {x.data()};
    for (auto _ : state) {
        calc.Process(DSP::MultichannelBufferView<const float>(1, static_cast<std::uint32_t>(n), ch));
        benchmark::DoNotOptimize(calc.GetSpectrum().data());
    }
    state.SetLabel("per frame");
}

void FftwFrame(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Floats x = Noise(static_cast<std::size_t>(n));
    Floats window(static_cast<std::size_t>(n)), frame(static_cast<std::size_t>(n)),
        spectrum(static_cast<std::size_t>(n) + 2), smoothed(static_cast<std::size_t>(n) / 2 + 1);
    for (int i = 0; i < n; ++i) {
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / (n - 1)));
    }
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, frame.data(),
                                            reinterpret_cast<fftwf_complex*>(spectrum.data()), FFTW_ESTIMATE);
    const float fall = std::pow(10.0f, -0.1f), scale = 2.0f / static_cast<float>(n);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            frame[i] = x[i] * window[i];
        }
        fftwf_execute_dft_r2c(plan, frame.data(), reinterpret_cast<fftwf_complex*>(spectrum.data()));
        for (int k = 0; k <= n / 2; ++k) {
            const float a =
                std::sqrt(spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1]) *
                scale;
            smoothed[k] = std::max(smoothed[k] * fall, a);
        }
        benchmark::DoNotOptimize(smoothed.data());
    }
    fftwf_destroy_plan(plan);
    state.SetLabel("per frame, peer");
}

constexpr std::size_t kMinute = 44100 * 60;

void AnalyzerMinute(benchmark::State& state)
{
    const Floats x = Noise(kMinute);
    auto analyzer = DSP::SpectrumStatisticsAnalyzer::Create();
    for (auto _ : state) {
        analyzer->Feed(x.data(), x.size());
        benchmark::DoNotOptimize(analyzer->GetFramesAnalysed());
    }
    state.SetLabel("per minute of audio");
}

void FftwMinute(benchmark::State& state)
{
    const Floats x = Noise(kMinute);
    const int n = 4096;
    Floats window(n), frame(n), spectrum(n + 2), magnitude(n / 2 + 1);
    for (int i = 0; i < n; ++i) {
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / n));
    }
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, frame.data(),
                                            reinterpret_cast<fftwf_complex*>(spectrum.data()), FFTW_ESTIMATE);
    for (auto _ : state) {
        for (std::size_t start = 0; start + n <= x.size(); start += 2048) {
            for (int i = 0; i < n; ++i) {
                frame[i] = x[start + i] * window[i];
            }
            fftwf_execute_dft_r2c(plan, frame.data(), reinterpret_cast<fftwf_complex*>(spectrum.data()));
            for (int k = 0; k <= n / 2; ++k) {
                magnitude[k] =
                    std::sqrt(spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1]);
            }
            benchmark::DoNotOptimize(magnitude.data());
        }
    }
    fftwf_destroy_plan(plan);
    state.SetLabel("per minute of audio, peer");
}

} // namespace

BENCHMARK(Calculator)->RangeMultiplier(2)->Range(512, 8192)->Unit(benchmark::kMicrosecond);
BENCHMARK(FftwFrame)->RangeMultiplier(2)->Range(512, 8192)->Unit(benchmark::kMicrosecond);
BENCHMARK(AnalyzerMinute)->Unit(benchmark::kMillisecond);
BENCHMARK(FftwMinute)->Unit(benchmark::kMillisecond);
