// The smoothed spectrum calculator per analysed frame (N = 512 to 8192, one frame per call, mono,
// Hann, realtime averaging) beside FFTW called directly on the same windowed frame with the same
// magnitude step; and the spectrum statistics analyzer per minute of 44.1 kHz audio beside the bare
// FFTW short-time magnitudes of the same minute (window 4096, hop 2048).
#include "dsp/meters/SmoothSpectrumCalculator.h"
#include "dsp/meters/SpectrumStatisticsAnalyzer.h"
#include "platform/vector/AlignedMemory.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

using Floats = std::vector<float, XqPlatform::Vector::AlignedAllocator<float>>;

Floats Noise(std::size_t n)
{
    // The fixed seed gives the same samples for the same length, so calculator and peer work on
    // identical input.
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
    // Sizes not listed above end up as 8192 as well, so a new size in the benchmark range needs
    // its own case here.
    default:
        return S::SIZE_8192;
    }
}

// Nanoseconds per call of f, timed over about 50 ms right after the measured loop.
template <typename F> double NanosecondsPerCall(F&& f)
{
    using Clock = std::chrono::steady_clock;
    std::size_t calls = 0;
    const auto start = Clock::now();
    auto now = start;
    // The clock is read once per 16 calls to spread its cost. The first batch runs in any event,
    // so calls is at least 16 at the division, and a slow f, such as a minute of audio, runs 16
    // times even if that takes far longer than 50 ms.
    while (now - start < std::chrono::milliseconds(50)) {
        for (int i = 0; i < 16; ++i) {
            f();
        }
        calls += 16;
        // Read after the batch, so the elapsed time covers exactly the calls counted.
        now = Clock::now();
    }
    return std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(calls);
}

// Window, FFTW transform and the realtime magnitude step on one frame.
struct FftwFramePeer {
    // The spectrum needs n + 2 floats for n / 2 + 1 complex bins: 514 floats for the 257 bins of a
    // 512-point transform.
    explicit FftwFramePeer(int n)
        : n(n), x(Noise(static_cast<std::size_t>(n))), window(static_cast<std::size_t>(n)),
          frame(static_cast<std::size_t>(n)), spectrum(static_cast<std::size_t>(n) + 2),
          smoothed(static_cast<std::size_t>(n) / 2 + 1)
    {
        // Dividing by n - 1 gives the symmetric Hann window whose first and last samples are zero.
        for (int i = 0; i < n; ++i) {
            window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / (n - 1)));
        }
        // Planned once the vectors have their final storage; they are not resized afterwards.
        plan = fftwf_plan_dft_r2c_1d(n, frame.data(), reinterpret_cast<fftwf_complex*>(spectrum.data()),
                                     FFTW_ESTIMATE);
    }
    ~FftwFramePeer() { fftwf_destroy_plan(plan); }
    void Run()
    {
        // Multiplying by fall lowers a magnitude by 2 dB per frame. FFTW does not normalise, so a
        // unit sine centred on a bin sums to n / 2 without a window, and 2 / n brings that back to
        // 1.
        const float fall = 0.7943282f, scale = 2.0f / static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            frame[i] = x[i] * window[i];
        }
        fftwf_execute_dft_r2c(plan, frame.data(), reinterpret_cast<fftwf_complex*>(spectrum.data()));
        // The upper bound is inclusive to take in the Nyquist bin, whose imaginary part at index n
        // + 1 is the last float of the spectrum.
        for (int k = 0; k <= n / 2; ++k) {
            const float a =
                std::sqrt(spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1]) *
                scale;
            // Rises are taken at once and falls are limited: from 1.0 with new magnitudes of 0.5,
            // the value goes to 0.794, 0.631 and then 0.501 before settling at 0.5.
            smoothed[k] = std::max(smoothed[k] * fall, a);
        }
        benchmark::DoNotOptimize(smoothed.data());
    }

    int n;
    Floats x, window, frame, spectrum, smoothed;
    fftwf_plan plan;
};

void Calculator(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    DSP::SmoothSpectrumCalculator calc(48000.0f, 1);
    calc.SetFFTSize(SizeOf(n));
    const Floats x = Noise(static_cast<std::size_t>(n));
    const float* ch[1] = {x.data()};
    for (auto _ : state) {
        // The block is as long as the transform, so one call brings one full frame of new samples.
        calc.Process(DSP::MultichannelBufferView<const float>(1, static_cast<std::uint32_t>(n), ch));
        benchmark::DoNotOptimize(calc.GetSpectrum().data());
    }
    // Both sides are timed again by the same helper, outside the benchmark's own loop, so the
    // ratio compares like with like. Below 1, the calculator is faster than the peer.
    const double ours = NanosecondsPerCall([&] {
        calc.Process(DSP::MultichannelBufferView<const float>(1, static_cast<std::uint32_t>(n), ch));
    });
    FftwFramePeer peer(n);
    const double theirs = NanosecondsPerCall([&] { peer.Run(); });
    // The helper returns nanoseconds, hence the division by 1000 for microseconds.
    state.counters["fftw_us"] = theirs / 1000.0;
    state.counters["ratio_vs_fftw"] = ours / theirs;
    state.SetLabel("per frame");
}

void FftwFrame(benchmark::State& state)
{
    FftwFramePeer peer(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        peer.Run();
    }
    state.SetLabel("per frame, peer");
}

// That is 2646000 samples.
constexpr std::size_t kMinute = 44100 * 60;

// Short-time FFTW magnitudes of a minute of audio (window 4096, hop 2048).
struct FftwMinutePeer {
    FftwMinutePeer() : x(Noise(kMinute)), window(kN), frame(kN), spectrum(kN + 2), magnitude(kN / 2 + 1)
    {
        // Unlike FftwFramePeer, this window uses the half-sample offset over kN, so its end
        // samples are small but not zero.
        for (int i = 0; i < kN; ++i) {
            window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / kN));
        }
        plan = fftwf_plan_dft_r2c_1d(kN, frame.data(), reinterpret_cast<fftwf_complex*>(spectrum.data()),
                                     FFTW_ESTIMATE);
    }
    ~FftwMinutePeer() { fftwf_destroy_plan(plan); }
    void Run()
    {
        // Whole windows are analysed without padding the end: 1290 frames start at 0, 2048 and so
        // on up to 2639872, and the last 2032 samples are left out.
        for (std::size_t start = 0; start + kN <= x.size(); start += 2048) {
            for (int i = 0; i < kN; ++i) {
                frame[i] = x[start + i] * window[i];
            }
            fftwf_execute_dft_r2c(plan, frame.data(), reinterpret_cast<fftwf_complex*>(spectrum.data()));
            for (int k = 0; k <= kN / 2; ++k) {
                // Plain magnitudes, without the scale or the decay of the frame peer.
                magnitude[k] =
                    std::sqrt(spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1]);
            }
            benchmark::DoNotOptimize(magnitude.data());
        }
    }

    // Being static and constexpr, kN can size the buffers in the initialiser list above.
    static constexpr int kN = 4096;
    Floats x, window, frame, spectrum, magnitude;
    fftwf_plan plan;
};

void AnalyzerMinute(benchmark::State& state)
{
    const Floats x = Noise(kMinute);
    auto analyzer = DSP::SpectrumStatisticsAnalyzer::Create();
    for (auto _ : state) {
        // The one analyzer is fed the same minute again in each iteration and is not reset, so its
        // frame count covers what came before.
        analyzer->Feed(x.data(), x.size());
        benchmark::DoNotOptimize(analyzer->GetFramesAnalysed());
    }
    // The helper feeds at least 16 more minutes here, which adds to the run time of this benchmark
    // but not to its reported time.
    const double ours = NanosecondsPerCall([&] { analyzer->Feed(x.data(), x.size()); });
    FftwMinutePeer peer;
    const double theirs = NanosecondsPerCall([&] { peer.Run(); });
    state.counters["fftw_ms"] = theirs / 1e6;
    state.counters["ratio_vs_fftw"] = ours / theirs;
    state.SetLabel("per minute of audio");
}

void FftwMinute(benchmark::State& state)
{
    FftwMinutePeer peer;
    for (auto _ : state) {
        peer.Run();
    }
    state.SetLabel("per minute of audio, peer");
}

} // namespace

// Doubling from 512 gives 512, 1024, 2048, 4096 and 8192, the sizes that SizeOf maps.
BENCHMARK(Calculator)->RangeMultiplier(2)->Range(512, 8192)->Unit(benchmark::kMicrosecond);
BENCHMARK(FftwFrame)->RangeMultiplier(2)->Range(512, 8192)->Unit(benchmark::kMicrosecond);
BENCHMARK(AnalyzerMinute)->Unit(benchmark::kMillisecond);
BENCHMARK(FftwMinute)->Unit(benchmark::kMillisecond);
