// One hop (1024 frames, stereo, 44.1 kHz) of the four-stem separator with a model whose invocation
// costs nothing: framing, the 4096-point analysis of two channels, the model input frame, the
// masks of four stems, the resynthesis of ten channels (four stems and the mixture per channel)
// and, once per 512 hops, the window's weighting on both sides of the model. Windows of
// 512 frames × 1024 bins × 2 values. The peer does the hop's transforms with FFTW directly: two
// windowed forward transforms and ten inverse ones with window and overlap-add.
#include "ml/SourceSeparator.h"
#include "ml/tests/FakeSeparationRunner.h"

#include "BenchSignals.h"
#include "PeerTiming.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kHop = 1024;
constexpr int kFft = 4096;
constexpr int kBins = kFft / 2 + 1;
constexpr int kChannels = 2;
constexpr int kSynthesised = kChannels * 5;

// Carries two kinds of state from hop to hop: the last 3072 input samples per channel and the
// unfinished 3072-sample tail of each output. The time buffer is scratch shared by both plans. The
// plans are raw handles freed by the destructor, so an object must not be copied.
struct FftwHop {
    FftwHop()
        : time(kFft), window(kFft), history(kChannels, std::vector<float>(kFft - kHop, 0.0f)),
          spectra(kSynthesised, std::vector<float>(2 * kBins)),
          overlap(kSynthesised, std::vector<float>(kFft - kHop, 0.0f)),
          out(kSynthesised, std::vector<float>(kHop))
    {
        // Both plans are made on the first spectrum but executed on others. FFTW allows that only
        // for arrays of the same size and alignment as the planned ones, with input and output
        // separate as here. FFTW_ESTIMATE plans without running trial transforms.
        plans[0] = fftwf_plan_dft_r2c_1d(kFft, time.data(), reinterpret_cast<fftwf_complex*>(spectra[0].data()),
                                         FFTW_ESTIMATE);
        plans[1] = fftwf_plan_dft_c2r_1d(kFft, reinterpret_cast<fftwf_complex*>(spectra[0].data()), time.data(),
                                         FFTW_ESTIMATE);
        // A Hann window shifted by half a sample, which makes it symmetric: entries 0 and 4095 are
        // equal. It is applied before the forward and again after the inverse transform.
        for (int i = 0; i < kFft; ++i)
            window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / kFft));
    }
    ~FftwHop()
    {
        fftwf_destroy_plan(plans[0]);
        fftwf_destroy_plan(plans[1]);
    }
    void Run(const float* const* input)
    {
        constexpr int kKeep = kFft - kHop;
        for (int c = 0; c < kChannels; ++c) {
            // The frame is 3072 remembered samples followed by the 1024 new ones. The history then
            // moves down by 1024 and takes the new samples at 2048 to 3071; it must be read first,
            // as the move overwrites it.
            std::vector<float>& h = history[c];
            for (int i = 0; i < kKeep; ++i)
                time[i] = h[i] * window[i];
            for (int i = 0; i < kHop; ++i)
                time[kKeep + i] = input[c][i] * window[kKeep + i];
            std::copy(h.begin() + kHop, h.end(), h.begin());
            std::copy_n(input[c], kHop, h.begin() + (kKeep - kHop));
            fftwf_execute_dft_r2c(plans[0], time.data(), reinterpret_cast<fftwf_complex*>(spectra[c].data()));
        }
        // Even outputs copy channel 0 and odd ones channel 1. The copies have to be made before
        // any inverse transform, because FFTW's complex-to-real transform overwrites its input.
        for (int s = kChannels; s < kSynthesised; ++s)
            std::copy(spectra[s % kChannels].begin(), spectra[s % kChannels].end(), spectra[s].begin());
        for (int s = 0; s < kSynthesised; ++s) {
            fftwf_execute_dft_c2r(plans[1], reinterpret_cast<fftwf_complex*>(spectra[s].data()), time.data());
            std::vector<float>& o = overlap[s];
            // The first 1024 samples are complete and go out. The tail moves down by 1024 while
            // the new frame is added, and its last 1024 places have no older content, so they are
            // assigned. FFTW does not normalise and the squared windows sum to 1.5, so the output
            // carries a factor of 4096 × 1.5 = 6144; it serves for timing only.
            for (int i = 0; i < kHop; ++i)
                out[s][i] = o[i] + time[i] * window[i];
            for (int i = 0; i < kKeep - kHop; ++i)
                o[i] = o[i + kHop] + time[kHop + i] * window[kHop + i];
            for (int i = kKeep - kHop; i < kKeep; ++i)
                o[i] = time[kHop + i] * window[kHop + i];
        }
    }
    std::vector<float> time;
    std::vector<float> window;
    std::vector<std::vector<float>> history;
    std::vector<std::vector<float>> spectra;
    std::vector<std::vector<float>> overlap;
    std::vector<std::vector<float>> out;
    fftwf_plan plans[2];
};

struct Setup {
    Setup() : left(Bench::Noise(kHop, 1, 0.5f)), right(Bench::Noise(kHop, 2, 0.5f))
    {
        // The configuration goes to the runner, and its tensor names also go to the model options,
        // so both sides refer to the same outputs.
        FakeRunnerConfig config;
        config.frames = 512;
        config.bins = 1024;
        config.values = 2;
        config.noWork = true;
        SourceSepTFLite::SourceSeparator::ModelOptions model;
        model.outputTensorNames = config.names;
        separator = std::make_unique<SourceSepTFLite::SourceSeparator>(
            44100.0f, kChannels, model, std::make_unique<FakeSeparationRunner>(config));
        // The stems' windows have wrapped, so every hop computes masks.
        std::vector<float> a(left), b(right);
        // Processing is in place, so the warm-up works on copies and leaves the source noise
        // unchanged for the benchmarks.
        float* channels[2] = {a.data(), b.data()};
        for (int i = 0; i < 600; ++i)
            separator->ProcessInPlace(DSP::MultichannelBufferView<float>(2, kHop, channels));

        FftwHop peer;
        const float* input[2] = {left.data(), right.data()};
        // Measured once, as a mean of 2000 hops, and used for every report of BM_FourStemHop.
        peerMicroseconds = Bench::MicrosecondsPerRun(2000, [&] { peer.Run(input); });
    }

    std::vector<float> left, right;
    std::unique_ptr<SourceSepTFLite::SourceSeparator> separator;
    double peerMicroseconds = 0.0;
};

// The warm-up and the peer timing run once, on first use. The separator keeps its state between
// benchmark repetitions, so they all start past the warm-up.
Setup& Made()
{
    static Setup setup;
    return setup;
}

void BM_FourStemHop(benchmark::State& state)
{
    Setup& s = Made();
    std::vector<float> a(s.left), b(s.right);
    float* channels[2] = {a.data(), b.data()};
    const DSP::MultichannelBufferView<float> block(2, kHop, channels);
    // The noise is copied back before each hop, since the separator would otherwise receive its
    // own output. These two copies are part of the measured time.
    Bench::RunBesideFftw(state, s.peerMicroseconds, [&] {
        std::copy(s.left.begin(), s.left.end(), a.begin());
        std::copy(s.right.begin(), s.right.end(), b.begin());
        s.separator->ProcessInPlace(block);
        benchmark::DoNotOptimize(channels[0][0]);
    });
}

void BM_FourStemFftwPeer(benchmark::State& state)
{
    Setup& s = Made();
    // Has its own history and overlap, separate from the peer timed in Setup.
    FftwHop peer;
    const float* input[2] = {s.left.data(), s.right.data()};
    for (auto _ : state) {
        peer.Run(input);
        benchmark::DoNotOptimize(peer.out[0][0]);
    }
}

} // namespace

BENCHMARK(BM_FourStemHop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FourStemFftwPeer)->Unit(benchmark::kMicrosecond);
