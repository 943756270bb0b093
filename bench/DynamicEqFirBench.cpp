// The dynamic equalizer in its "FIR" filter mode: 8 dynamic bands on a stereo signal, one kernel
// designed per block of B frames and applied through the crossfading convolver, in host buffers of
// 128 to 8192 frames, at 48 kHz (4096 taps, B = 512) and 192 kHz (16384 taps, B = 2048). Figures:
// real-time factor ("rtf": seconds of audio per second of CPU) of the element, of its convolver
// alone, and of the peer: FFTW overlap-add of the same signal with one fixed kernel of the same
// length in the same fixed blocks (one forward and one inverse transform per channel and block),
// with the ratio of the element's CPU time to the peer's.

#include "XqBase/Util/ChannelConfig.h"
#include "dsp/eq/CrossfadeConvolver.h"
#include "dsp/eq/DynamicEQ.h"
#include "dsp/host/PluginElementHost.h"

#include "bench/BenchSignals.h"
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

namespace Dy = DSP::Shared::DynamicEQ;

constexpr std::uint32_t kBands = 8;
constexpr float kFrequencies[kBands] = {60, 150, 400, 900, 2000, 4500, 9000, 15000};

std::vector<float> Noise(std::size_t n, unsigned seed)
{
    return Bench::Noise(n, seed, 0.3f);
}

struct Element {
    Element(float fs, std::uint32_t maxBlock)
    {
        host.SetMaxBlockSize(maxBlock);
        Dy::DynamicEQ::Options options;
        options.firAvailable = true;
        eq = std::make_unique<Dy::DynamicEQ>(&host, fs, DSP::kConfigStereo, kBands, options);
        host.ReserveProcessingMemory(eq->GetTotalMemoryRequirement());
        host.SetInSetupState(false);
        eq->Reset();
        (void)eq->SetParamValueOnThread<unsigned int>(DSP::UIThread, Dy::DynamicEQ::kFilterMode, 1u);
        for (std::uint32_t b = 0; b < kBands; ++b) {
            Set<float>(Dy::DynamicEQ::kFrequency, b, kFrequencies[b]);
            Set<float>(Dy::DynamicEQ::kGain, b, b % 2 ? 4.0f : -6.0f);
            Set<bool>(Dy::DynamicEQ::kLinkThreshold, b, false);
            Set<float>(Dy::DynamicEQ::kThreshold, b, -30.0f);
            Set<float>(Dy::DynamicEQ::kQ, b, 1.5f);
            Set<unsigned int>(Dy::DynamicEQ::kShape, b, b == 0 ? 6u : (b == 7 ? 5u : 0u));
        }
    }
    template <class T> void Set(std::uint32_t kind, std::uint32_t band, T v)
    {
        (void)eq->SetParamValueOnThread<T>(DSP::UIThread, eq->GetParamIndex(kind, band), v);
    }
    void Process(std::uint32_t frames, float** ch)
    {
        DSP::ProcessCallScope call(host, nullptr);
        eq->ProcessInPlace(frames, ch);
    }

    DSP::PluginElementHost host;
    std::unique_ptr<Dy::DynamicEQ> eq;
};

// FFTW overlap-add of fixed blocks with one kernel, per channel.
class OverlapAdd {
public:
    OverlapAdd(std::uint32_t taps, std::uint32_t block, std::uint32_t channels) : m_block(block)
    {
        m_n = 1;
        while (m_n < taps + block - 1)
            m_n *= 2;
        m_time = fftwf_alloc_real(m_n);
        m_spectrum = fftwf_alloc_complex(m_n / 2 + 1);
        m_kernel = fftwf_alloc_complex(m_n / 2 + 1);
        m_forward = fftwf_plan_dft_r2c_1d(static_cast<int>(m_n), m_time, m_spectrum, FFTW_ESTIMATE);
        m_inverse = fftwf_plan_dft_c2r_1d(static_cast<int>(m_n), m_spectrum, m_time, FFTW_ESTIMATE);
        const auto h = Noise(taps, 9);
        std::memset(m_time, 0, sizeof(float) * m_n);
        std::memcpy(m_time, h.data(), sizeof(float) * taps);
        fftwf_execute(m_forward);
        std::memcpy(m_kernel, m_spectrum, sizeof(fftwf_complex) * (m_n / 2 + 1));
        m_overlap.assign(channels, std::vector<float>(m_n, 0.0f));
    }
    ~OverlapAdd()
    {
        fftwf_destroy_plan(m_forward);
        fftwf_destroy_plan(m_inverse);
        fftwf_free(m_time);
        fftwf_free(m_spectrum);
        fftwf_free(m_kernel);
    }
    // frames: a multiple of the block.
    void Process(std::uint32_t frames, float* const* channels)
    {
        const float scale = 1.0f / static_cast<float>(m_n);
        for (std::size_t c = 0; c < m_overlap.size(); ++c) {
            std::vector<float>& acc = m_overlap[c];
            for (std::uint32_t at = 0; at + m_block <= frames; at += m_block) {
                std::memset(m_time, 0, sizeof(float) * m_n);
                std::memcpy(m_time, channels[c] + at, sizeof(float) * m_block);
                fftwf_execute(m_forward);
                for (std::uint32_t k = 0; k <= m_n / 2; ++k) {
                    const float re = m_spectrum[k][0] * m_kernel[k][0] - m_spectrum[k][1] * m_kernel[k][1];
                    const float im = m_spectrum[k][0] * m_kernel[k][1] + m_spectrum[k][1] * m_kernel[k][0];
                    m_spectrum[k][0] = re * scale;
                    m_spectrum[k][1] = im * scale;
                }
                fftwf_execute(m_inverse);
                for (std::uint32_t i = 0; i < m_n; ++i)
                    acc[i] += m_time[i];
                std::memcpy(channels[c] + at, acc.data(), sizeof(float) * m_block);
                std::memmove(acc.data(), acc.data() + m_block, sizeof(float) * (m_n - m_block));
                std::memset(acc.data() + m_n - m_block, 0, sizeof(float) * m_block);
            }
        }
    }

private:
    std::uint32_t m_block;
    std::uint32_t m_n;
    float* m_time;
    fftwf_complex* m_spectrum;
    fftwf_complex* m_kernel;
    fftwf_plan m_forward;
    fftwf_plan m_inverse;
    std::vector<std::vector<float>> m_overlap;
};

// Process CPU time per call, over enough audio (at least 4 s) for a steady figure.
template <typename F> double CpuSecondsPerCall(F process, int calls)
{
    const std::clock_t start = std::clock();
    for (int i = 0; i < calls; ++i)
        process();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / calls;
}

void SetRtf(benchmark::State& state, const char* name, double frames, float fs)
{
    state.counters[name] = benchmark::Counter(static_cast<double>(state.iterations()) * frames / fs,
                                              benchmark::Counter::kIsRate);
}

void BM_DynamicEqFir(benchmark::State& state)
{
    const auto taps = static_cast<std::uint32_t>(state.range(0));
    const auto frames = static_cast<std::uint32_t>(state.range(1));
    const float fs = taps == 4096 ? 48000.0f : 192000.0f;
    Element e(fs, frames);
    if (e.eq->GetFIRKernelLength() != taps) {
        state.SkipWithError("unexpected kernel length");
        return;
    }
    auto l = Noise(frames, 1), r = Noise(frames, 2);
    float* ch[2] = {l.data(), r.data()};
    for (std::uint32_t done = 0; done < 2 * static_cast<std::uint32_t>(fs); done += frames)
        e.Process(frames, ch);
    for (auto _ : state) {
        e.Process(frames, ch);
        benchmark::ClobberMemory();
    }
    SetRtf(state, "rtf", frames, fs);

    // The peer on the same audio in the element's fixed blocks, and the ratio of CPU times.
    const std::uint32_t B = e.eq->GetFIRBlockLength();
    const std::uint32_t chunk = frames < B ? B : frames;
    auto pl = Noise(chunk, 1), pr = Noise(chunk, 2);
    float* pch[2] = {pl.data(), pr.data()};
    OverlapAdd peer(taps, B, 2);
    const int calls = static_cast<int>(4.0f * fs / static_cast<float>(frames)) + 1;
    const double ours = CpuSecondsPerCall([&] { e.Process(frames, ch); }, calls) / frames;
    const int peerCalls = static_cast<int>(4.0f * fs / static_cast<float>(chunk)) + 1;
    const double theirs = CpuSecondsPerCall([&] { peer.Process(chunk, pch); }, peerCalls) / chunk;
    state.counters["peer_fftw_ola_rtf"] = 1.0 / (theirs * fs);
    state.counters["ratio_vs_peer"] = ours / theirs;
}

void BM_CrossfadeConvolverAlone(benchmark::State& state)
{
    const auto taps = static_cast<std::uint32_t>(state.range(0));
    const float fs = taps == 4096 ? 48000.0f : 192000.0f;
    const std::uint32_t B = Dy::DynamicEQ::FIRBlockLengthOf(fs);
    Dy::CrossfadeConvolver conv(2);
    conv.Setup(taps, B);
    auto l = Noise(B, 1), r = Noise(B, 2);
    const auto k1 = Noise(taps, 3), k2 = Noise(taps, 4);
    float* ch[2] = {l.data(), r.data()};
    int i = 0;
    for (auto _ : state) {
        conv.Process(ch, (++i % 2) ? k1.data() : k2.data());
        benchmark::ClobberMemory();
    }
    SetRtf(state, "rtf", B, fs);
}

void FirArgs(benchmark::internal::Benchmark* b)
{
    for (int taps : {4096, 16384})
        for (int frames : {128, 512, 2048, 8192})
            b->Args({taps, frames});
    b->ArgNames({"taps", "frames"});
    b->MeasureProcessCPUTime();
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_DynamicEqFir)->Apply(FirArgs);
BENCHMARK(BM_CrossfadeConvolverAlone)->Arg(4096)->Arg(16384)->ArgName("taps")->MeasureProcessCPUTime()->Unit(
    benchmark::kMicrosecond);

} // namespace
