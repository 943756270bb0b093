// Forward and inverse real single-precision FFTs of 512 to 65536 points: the FFT pool and vector
// layer against FFTW called directly, out of place on aligned buffers, with measured plans ("Fftw",
// "FftwKeep", "FftwKeepScaled") and with estimated ones ("FftwEstimate", "FftwEstimateKeepScaled").
// Each size runs its peers back to back. The layer's inverse keeps the caller's spectrum and
// divides by N; "FftwKeep" does the first (copy, then the input-destroying transform),
// "FftwKeepScaled" both, so the last is the like-for-like peer.
// Complex single-precision FFTs of 512 to 8192 points, out of place, on 64-byte aligned buffers
// and on buffers one float past that: the vector layer against FFTW with measured plans made for
// that alignment ("Fftw") and with the layer's own estimated plans ("FftwEstimate"). Both
// inverses keep the spectrum and divide by N (the peers scale while copying, as the layer does).
// FFTW's wisdom is process-wide and an estimated plan takes whatever a measured plan of the same
// problem left there, so every row forgets it before planning: each row's plan is its own. The
// layer runs measured plans, from the machine's wisdom in the cache folder or measured in the
// background on first use; its rows wait for them before timing.
#include "XqBase/common/FFTPool.h"
#include "platform/vector/AlignedMemory.h"
#include "platform/vector/Fft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace V = XqPlatform::Vector;

using AlignedFloats = std::vector<float, V::AlignedAllocator<float>>;

AlignedFloats Signal(std::size_t n)
{
    AlignedFloats x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(std::sin(0.001 * static_cast<double>(i * i)) + 0.25 * std::cos(0.3 * i));
    }
    return x;
}

Util::FFTPool& Pool()
{
    static Util::FFTPool pool("Bench FFTPool");
    return pool;
}

unsigned OrderOf(std::size_t n)
{
    return Util::FFTPool::OrderOf(static_cast<unsigned>(n));
}

// Planned as a program's first plan of this problem would be.
void PrepareLayer(std::size_t n)
{
    if (!Pool().IsPrepared(OrderOf(n))) {
        fftwf_forget_wisdom();
        V::FftEnableMeasuredPlans(true);
        Pool().Prepare(OrderOf(n));
        (void)V::FftWaitForMeasuredPlans(600000);
    }
}

bool Measured(benchmark::State& state, const V::FftSpec* setup)
{
    if (!V::FftHasMeasuredPlans(setup)) {
        state.SkipWithError("no measured plans");
        return false;
    }
    return true;
}

void ForwardFftw(benchmark::State& state, unsigned flags)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    AlignedFloats x = Signal(n), spectrum(n + 2), scratch(n);
    // Planned on scratch (measuring overwrites its arrays), run on the benchmark's buffers.
    fftwf_forget_wisdom();
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), scratch.data(),
                                            reinterpret_cast<fftwf_complex*>(spectrum.data()), flags);
    for (auto _ : state) {
        fftwf_execute_dft_r2c(plan, x.data(), reinterpret_cast<fftwf_complex*>(spectrum.data()));
        benchmark::DoNotOptimize(spectrum.data());
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
}

void ForwardLayer(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    AlignedFloats x = Signal(n), spectrum(n + 2);
    PrepareLayer(n);
    if (!Measured(state, Pool().Get(OrderOf(n))->fftSpec)) {
        return;
    }
    for (auto _ : state) {
        IPP::FFTState_Float* fft = Pool().Get(OrderOf(n));
        V::FftForwardRToCCS(fft->fftSpec, x.data(), spectrum.data(), Pool().GetWorkBuffer());
        benchmark::DoNotOptimize(spectrum.data());
        benchmark::ClobberMemory();
    }
}

void InverseFftw(benchmark::State& state, bool scaled, unsigned flags)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    AlignedFloats x = Signal(n), spectrum(n + 2), scratch(n + 2), y(n);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(
        static_cast<int>(n), x.data(), reinterpret_cast<fftwf_complex*>(spectrum.data()), FFTW_ESTIMATE);
    fftwf_execute(forward);
    fftwf_destroy_plan(forward);
    // Scratch and y are rewritten on every run, so measuring may overwrite them.
    fftwf_forget_wisdom();
    fftwf_plan plan =
        fftwf_plan_dft_c2r_1d(static_cast<int>(n), reinterpret_cast<fftwf_complex*>(scratch.data()), y.data(),
                              flags | FFTW_DESTROY_INPUT);
    const float scale = 1.0f / static_cast<float>(n);
    for (auto _ : state) {
        std::memcpy(scratch.data(), spectrum.data(), (n + 2) * sizeof(float));
        fftwf_execute_dft_c2r(plan, reinterpret_cast<fftwf_complex*>(scratch.data()), y.data());
        if (scaled) {
            for (std::size_t i = 0; i < n; ++i) {
                y[i] *= scale;
            }
        }
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
}

void InverseLayer(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    AlignedFloats x = Signal(n), spectrum(n + 2), y(n);
    PrepareLayer(n);
    IPP::FFTState_Float* fft = Pool().Get(OrderOf(n));
    if (!Measured(state, fft->fftSpec)) {
        return;
    }
    V::FftForwardRToCCS(fft->fftSpec, x.data(), spectrum.data(), Pool().GetWorkBuffer());
    for (auto _ : state) {
        IPP::FFTState_Float* s = Pool().Get(OrderOf(n));
        V::FftInverseCCSToR(s->fftSpec, spectrum.data(), y.data(), Pool().GetWorkBuffer());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
}

// Interleaved complex values in aligned memory, optionally starting one float later.
struct ComplexBuffers {
    ComplexBuffers(std::size_t n, bool aligned) : offset(aligned ? 0 : 1), x(2 * n + 1), y(2 * n + 1), z(2 * n + 1)
    {
        const AlignedFloats s = Signal(2 * n);
        std::copy(s.begin(), s.end(), x.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    fftwf_complex* X() { return reinterpret_cast<fftwf_complex*>(x.data() + offset); }
    fftwf_complex* Y() { return reinterpret_cast<fftwf_complex*>(y.data() + offset); }
    fftwf_complex* Z() { return reinterpret_cast<fftwf_complex*>(z.data() + offset); }
    std::size_t offset;
    AlignedFloats x, y, z;
};

void ComplexFftw(benchmark::State& state, int sign, unsigned flags, bool aligned)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    ComplexBuffers b(n, aligned);
    const unsigned alignment = aligned ? 0u : static_cast<unsigned>(FFTW_UNALIGNED);
    // Planned on scratch (measuring overwrites its arrays), run on the benchmark's buffers.
    fftwf_forget_wisdom();
    fftwf_plan plan = fftwf_plan_dft_1d(static_cast<int>(n), b.Z(), b.Y(), sign, flags | alignment);
    const float scale = 1.0f / static_cast<float>(n);
    const float* from = reinterpret_cast<const float*>(b.X());
    float* staged = reinterpret_cast<float*>(b.Z());
    for (auto _ : state) {
        if (sign == FFTW_BACKWARD) {
            for (std::size_t i = 0; i < 2 * n; ++i)
                staged[i] = from[i] * scale;
            fftwf_execute_dft(plan, b.Z(), b.Y());
        } else {
            fftwf_execute_dft(plan, b.X(), b.Y());
        }
        benchmark::DoNotOptimize(b.y.data());
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
}

void ComplexLayer(benchmark::State& state, bool forward, bool aligned)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const int order = static_cast<int>(OrderOf(n));
    ComplexBuffers b(n, aligned);
    V::FftSizes sizes;
    V::FftSpec* setup = nullptr;
    std::vector<std::uint8_t> setupMemory, init, work;
    if (V::FftGetSize(V::FftKind::ComplexFloat, order, &sizes) == V::Status::Ok) {
        setupMemory.resize(sizes.specBytes);
        init.resize(sizes.initBytes);
        work.resize(sizes.workBytes);
        fftwf_forget_wisdom();
        V::FftEnableMeasuredPlans(true);
        (void)V::FftInit(V::FftKind::ComplexFloat, order, setupMemory.data(), sizes.specBytes, init.data(), &setup);
        (void)V::FftWaitForMeasuredPlans(600000);
    }
    if (setup == nullptr) {
        state.SkipWithError("no complex FFT set-up");
        return;
    }
    if (!Measured(state, setup)) {
        V::FftRelease(setup);
        return;
    }
    auto* x = reinterpret_cast<V::Complex32*>(b.X());
    auto* y = reinterpret_cast<V::Complex32*>(b.Y());
    for (auto _ : state) {
        if (forward)
            V::FftForwardCToC(setup, x, y, work.data());
        else
            V::FftInverseCToC(setup, x, y, work.data());
        benchmark::DoNotOptimize(b.y.data());
        benchmark::ClobberMemory();
    }
    V::FftRelease(setup);
}

const bool registered = [] {
    for (long n = 512; n <= 65536; n *= 2) {
        benchmark::RegisterBenchmark("RealForward/Fftw", [](benchmark::State& s) {
            ForwardFftw(s, FFTW_MEASURE);
        })->Arg(n);
        benchmark::RegisterBenchmark("RealForward/FftwEstimate", [](benchmark::State& s) {
            ForwardFftw(s, FFTW_ESTIMATE);
        })->Arg(n);
        benchmark::RegisterBenchmark("RealForward/Layer", ForwardLayer)->Arg(n);
        benchmark::RegisterBenchmark("RealInverse/FftwKeep", [](benchmark::State& s) {
            InverseFftw(s, false, FFTW_MEASURE);
        })->Arg(n);
        benchmark::RegisterBenchmark("RealInverse/FftwKeepScaled", [](benchmark::State& s) {
            InverseFftw(s, true, FFTW_MEASURE);
        })->Arg(n);
        benchmark::RegisterBenchmark("RealInverse/FftwEstimateKeepScaled", [](benchmark::State& s) {
            InverseFftw(s, true, FFTW_ESTIMATE);
        })->Arg(n);
        benchmark::RegisterBenchmark("RealInverse/Layer", InverseLayer)->Arg(n);
    }
    for (const bool aligned : {true, false}) {
        const std::string alignment = aligned ? "/aligned" : "/unaligned";
        for (long n = 512; n <= 8192; n *= 2) {
            for (const bool forward : {true, false}) {
                const std::string kind = forward ? "ComplexForward" : "ComplexInverse";
                const int sign = forward ? FFTW_FORWARD : FFTW_BACKWARD;
                benchmark::RegisterBenchmark((kind + "/Fftw" + alignment).c_str(), [=](benchmark::State& s) {
                    ComplexFftw(s, sign, FFTW_MEASURE, aligned);
                })->Arg(n);
                benchmark::RegisterBenchmark((kind + "/FftwEstimate" + alignment).c_str(), [=](benchmark::State& s) {
                    ComplexFftw(s, sign, FFTW_ESTIMATE, aligned);
                })->Arg(n);
                benchmark::RegisterBenchmark((kind + "/Layer" + alignment).c_str(), [=](benchmark::State& s) {
                    ComplexLayer(s, forward, aligned);
                })->Arg(n);
            }
        }
    }
    return true;
}();

} // namespace
