// Zero-latency partitioned convolution beside zita-convolver (configured for zero latency: its
// quantum equals its smallest partition) and a plain FFTW overlap-save convolver, all measured as
// process CPU time per block so that zita's worker threads count too; the crossover and the
// frame processor on their own.
#include "dsp/fft/Crossover.h"
#include "dsp/fft/PartConvNoLock.h"
#include "dsp/fft/STFTProcessor.h"

#include "bench/BenchSignals.h"
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <zita-convolver.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <tuple>
#include <random>
#include <vector>

namespace {

std::vector<float> Noise(std::size_t n, unsigned seed)
{
    return Bench::Noise(n, seed, 1.0f);
}

std::vector<float> Response(std::size_t taps)
{
    auto h = Noise(taps, 7);
    for (std::size_t i = 0; i < taps; ++i) {
        h[i] *= std::exp(-3.0f * static_cast<float>(i) / static_cast<float>(taps));
    }
    return h;
}

unsigned Log2(unsigned x)
{
    unsigned k = 0;
    while ((1u << k) < x) {
        ++k;
    }
    return k;
}

// One started convolver per configuration for the whole run: stopping zita's worker threads right
// after starting them (as a benchmark's first single-iteration run would) is not reliable. The
// largest partition is zita's own maximum unless a plan asks for a smaller one.
Convproc* ZitaFor(unsigned taps, unsigned block, unsigned largestPartition = Convproc::MAXPART)
{
    static std::map<std::tuple<unsigned, unsigned, unsigned>, std::unique_ptr<Convproc>> convolvers;
    auto& slot = convolvers[{taps, block, largestPartition}];
    if (!slot) {
        auto conv = std::make_unique<Convproc>();
        if (conv->configure(1, 1, taps, block, block, largestPartition, 0.0f) != 0) {
            return nullptr;
        }
        auto h = Response(taps);
        conv->impdata_create(0, 0, 1, h.data(), 0, static_cast<int>(taps));
        conv->start_process(0, 0);
        slot = std::move(conv);
    }
    return slot.get();
}

// Process CPU time per call of `process`, over enough calls for a steady figure.
template <typename F> double CpuNanosecondsPerCall(F process)
{
    const int calls = 2000;
    const std::clock_t start = std::clock();
    for (int i = 0; i < calls; ++i) {
        process();
    }
    return 1e9 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / calls;
}

// Largest partition exponent: 2^13 as zita's largest partition, never below the block.
constexpr unsigned kMaxExponent = 13;

void BM_PartConvNoLock(benchmark::State& state)
{
    const auto taps = static_cast<unsigned>(state.range(0));
    const auto block = static_cast<unsigned>(state.range(1));
    const unsigned e = Log2(block);
    // Largest partition: the block times 2^range(2), at most 2^13 and at most half the response.
    const unsigned largest =
        std::max(e, std::min({kMaxExponent, Log2(taps) - 1, e + static_cast<unsigned>(state.range(2))}));
    DSP::PartConvNoLock conv(taps, 1, 1, e, largest, nullptr, nullptr, false);
    const auto h = Response(taps);
    const float* ir = h.data();
    conv.SetImpulseResponse(taps, &ir);
    auto x = Noise(block, 1);
    for (auto _ : state) {
        conv.Process(block, x.data());
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block);
    // The peer's figure and the ratio, measured the same way right after, with the same largest
    // partition (the block itself for uniform plans).
    if (Convproc* zita = ZitaFor(taps, block, 1u << largest)) {
        const double ours = CpuNanosecondsPerCall([&] { conv.Process(block, x.data()); });
        const double peer = CpuNanosecondsPerCall([&] {
            std::memcpy(zita->inpdata(0), x.data(), sizeof(float) * block);
            zita->process(true);
        });
        state.counters["zita_cpu_ns"] = peer;
        state.counters["ratio_vs_zita"] = ours / peer;
    }
}

void BM_Zita(benchmark::State& state)
{
    const auto taps = static_cast<unsigned>(state.range(0));
    const auto block = static_cast<unsigned>(state.range(1));
    Convproc* conv = ZitaFor(taps, block);
    if (conv == nullptr) {
        state.SkipWithError("zita-convolver refused the configuration");
        return;
    }
    const auto x = Noise(block, 1);
    for (auto _ : state) {
        std::memcpy(conv->inpdata(0), x.data(), sizeof(float) * block);
        conv->process(true);
        benchmark::DoNotOptimize(conv->outdata(0));
    }
    state.SetItemsProcessed(state.iterations() * block);
}

// One transform of the whole response per block: the straightforward zero-latency baseline.
void BM_FFTWOverlapSave(benchmark::State& state)
{
    const auto taps = static_cast<unsigned>(state.range(0));
    const auto block = static_cast<unsigned>(state.range(1));
    unsigned n = 1;
    while (n < taps + block - 1) {
        n *= 2;
    }
    float* time = fftwf_alloc_real(n);
    fftwf_complex* spectrum = fftwf_alloc_complex(n / 2 + 1);
    fftwf_complex* response = fftwf_alloc_complex(n / 2 + 1);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(static_cast<int>(n), time, spectrum, FFTW_ESTIMATE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(static_cast<int>(n), spectrum, time, FFTW_ESTIMATE);
    const auto h = Response(taps);
    std::memset(time, 0, sizeof(float) * n);
    std::memcpy(time, h.data(), sizeof(float) * taps);
    fftwf_execute(forward);
    std::memcpy(response, spectrum, sizeof(fftwf_complex) * (n / 2 + 1));
    std::vector<float> history(n, 0.0f);
    auto x = Noise(block, 1);
    const float scale = 1.0f / static_cast<float>(n);
    for (auto _ : state) {
        std::memmove(history.data(), history.data() + block, sizeof(float) * (n - block));
        std::memcpy(history.data() + n - block, x.data(), sizeof(float) * block);
        std::memcpy(time, history.data(), sizeof(float) * n);
        fftwf_execute(forward);
        for (unsigned k = 0; k <= n / 2; ++k) {
            const float re = spectrum[k][0] * response[k][0] - spectrum[k][1] * response[k][1];
            const float im = spectrum[k][0] * response[k][1] + spectrum[k][1] * response[k][0];
            spectrum[k][0] = re * scale;
            spectrum[k][1] = im * scale;
        }
        fftwf_execute(inverse);
        std::memcpy(x.data(), time + n - block, sizeof(float) * block);
        benchmark::DoNotOptimize(x.data());
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(time);
    fftwf_free(spectrum);
    fftwf_free(response);
    state.SetItemsProcessed(state.iterations() * block);
}

void ConvolutionArgs(benchmark::internal::Benchmark* b)
{
    for (int taps : {4096, 65536}) {
        for (int block : {64, 512, 4096}) {
            b->Args({taps, block});
        }
    }
    b->ArgNames({"taps", "block"});
    b->MeasureProcessCPUTime();
}

void PartConvArgs(benchmark::internal::Benchmark* b)
{
    for (int taps : {4096, 65536}) {
        for (int block : {64, 512, 4096}) {
            for (int growth : {0, 2, 13}) {
                b->Args({taps, block, growth});
            }
        }
    }
    b->ArgNames({"taps", "block", "growth"});
    b->MeasureProcessCPUTime();
}

BENCHMARK(BM_PartConvNoLock)->Apply(PartConvArgs);
BENCHMARK(BM_Zita)->Apply(ConvolutionArgs);
BENCHMARK(BM_FFTWOverlapSave)->Apply(ConvolutionArgs);

void BM_Crossover3Bands(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    Crossover x;
    x.Prepare(2, 48000, block);
    const float edges[2] = {200.0f, 2500.0f};
    x.Setup(3, 1024, edges, 48000.0f, 1.0f, 15.0f);
    const auto l = Noise(block, 1), r = Noise(block, 2);
    std::vector<float> outL(3 * block), outR(3 * block);
    const float* in[2] = {l.data(), r.data()};
    float* out[2] = {outL.data(), outR.data()};
    for (auto _ : state) {
        x.Process(in, block, out);
        benchmark::DoNotOptimize(outL.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_Crossover3Bands)->Arg(64)->Arg(512)->Arg(4096)->ArgName("block")->MeasureProcessCPUTime();

void BM_STFTFrames(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int hop = n / 4;
    DSP::STFTProcessor stft;
    stft.Configure(1, 48000, hop);
    stft.Setup(n, hop, -1.0f);
    auto x = Noise(hop, 1);
    std::vector<float> spectrum(n + 2), y(hop);
    const float* in[1] = {x.data()};
    float* fftSpec[1] = {spectrum.data()};
    const float* specIn[1] = {spectrum.data()};
    float* out[1] = {y.data()};
    for (auto _ : state) {
        stft.Analyse(in, hop, fftSpec);
        stft.Synthesise(out, hop, specIn);
        benchmark::DoNotOptimize(y.data());
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_STFTFrames)->Arg(1024)->Arg(4096)->ArgName("fft");

} // namespace
