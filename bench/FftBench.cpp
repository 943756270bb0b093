// Forward and inverse real single-precision FFTs of 512 to 65536 points: the FFT pool and vector
// layer against FFTW called directly with the same plan flags (estimated, out of place, aligned).
// Each size runs its peers back to back. The layer's inverse keeps the caller's spectrum and
// divides by N; "FftwKeep" does the first (copy, then the input-destroying transform),
// "FftwKeepScaled" both, so the last is the like-for-like peer.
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

void ForwardFftw(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    AlignedFloats x = Signal(n), spectrum(n + 2);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), x.data(),
                                            reinterpret_cast<fftwf_complex*>(spectrum.data()), FFTW_ESTIMATE);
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
    Pool().Prepare(OrderOf(n));
    for (auto _ : state) {
        IPP::FFTState_Float* fft = Pool().Get(OrderOf(n));
        V::FftForwardRToCCS(fft->fftSpec, x.data(), spectrum.data(), Pool().GetWorkBuffer());
        benchmark::DoNotOptimize(spectrum.data());
        benchmark::ClobberMemory();
    }
}

void InverseFftw(benchmark::State& state, bool scaled)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    AlignedFloats x = Signal(n), spectrum(n + 2), scratch(n + 2), y(n);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(
        static_cast<int>(n), x.data(), reinterpret_cast<fftwf_complex*>(spectrum.data()), FFTW_ESTIMATE);
    fftwf_execute(forward);
    fftwf_destroy_plan(forward);
    fftwf_plan plan =
        fftwf_plan_dft_c2r_1d(static_cast<int>(n), reinterpret_cast<fftwf_complex*>(scratch.data()), y.data(),
                              FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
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
    Pool().Prepare(OrderOf(n));
    IPP::FFTState_Float* fft = Pool().Get(OrderOf(n));
    V::FftForwardRToCCS(fft->fftSpec, x.data(), spectrum.data(), Pool().GetWorkBuffer());
    for (auto _ : state) {
        IPP::FFTState_Float* s = Pool().Get(OrderOf(n));
        V::FftInverseCCSToR(s->fftSpec, spectrum.data(), y.data(), Pool().GetWorkBuffer());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
}

const bool registered = [] {
    for (long n = 512; n <= 65536; n *= 2) {
        benchmark::RegisterBenchmark("RealForward/Fftw", ForwardFftw)->Arg(n);
        benchmark::RegisterBenchmark("RealForward/Layer", ForwardLayer)->Arg(n);
        benchmark::RegisterBenchmark("RealInverse/FftwKeep", [](benchmark::State& s) {
            InverseFftw(s, false);
        })->Arg(n);
        benchmark::RegisterBenchmark("RealInverse/FftwKeepScaled", [](benchmark::State& s) {
            InverseFftw(s, true);
        })->Arg(n);
        benchmark::RegisterBenchmark("RealInverse/Layer", InverseLayer)->Arg(n);
    }
    return true;
}();

} // namespace
