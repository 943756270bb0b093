// One hop (1024 frames, two channels, mid/side) of the spectral source separator at 48 kHz: with a
// model step that only copies a spectrum (the separator's own cost: framing, windows, one forward
// and four inverse transforms per channel pair, history, residual) and with the stand-in ONNX
// model. The peer does the same hop's transforms with FFTW directly: window, two forward
// transforms, four inverse ones, window and overlap-add, mid/side and the residual.
#include "ml/SpectralSourceSeparator.h"

#include "BenchSignals.h"
#include "PeerTiming.h"
#include "XqBase/Util/ResourceManager.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace S = SourceSeparationTwo;

// The hop is half the transform, so a 2048-sample frame is the previous 1024 samples followed by
// the new 1024. FftwHop::Run splits its frames at kHop and would break with another ratio.
constexpr int kHop = 1024;
constexpr int kFft = 2048;
// A real transform of 2048 samples gives 1025 complex bins, which is why the spectra hold 2 * 1025
// = 2050 floats.
constexpr int kBins = kFft / 2 + 1;

class CopyStep final : public S::SpectralSourceSeparatorInference {
public:
    void Process(const S::InferenceInput& input, const S::InferenceOutput& output) noexcept override
    {
        // Zeroing comes first because the copy below fills just buffer 0; further output buffers
        // stay silent instead of keeping stale values.
        for (std::uint64_t b = 0; b < output.bufferCount; ++b)
            std::fill_n(output.buffers[b], output.count, 0.0f);
        std::copy_n(input.buffers[0], 2 * kBins, output.buffers[0]);
    }
    // An empty span says that this step carries no state from one hop to the next.
    std::span<const std::span<float>> RecurrentStates() noexcept override { return {}; }
    bool IsUsable() const noexcept override { return true; }
    std::uint64_t FailedRuns() const noexcept override { return 0; }
};

// The FFTW hop: the transforms and the arithmetic around them, no framing or history.
struct FftwHop {
    // Buffers are allocated in the initialiser list so that the plans in the body can be made on
    // their final addresses.
    FftwHop() : time(kFft), spectra(4, std::vector<float>(2 * kBins)), window(kFft), tails(4, std::vector<float>(kHop))
    {
        // Run executes both plans on other arrays than these, which FFTW allows when length,
        // layout and alignment match those used for planning. FFTW_ESTIMATE picks a plan without
        // timing trials and leaves the arrays untouched.
        plans[0] = fftwf_plan_dft_r2c_1d(kFft, time.data(), reinterpret_cast<fftwf_complex*>(spectra[0].data()),
                                         FFTW_ESTIMATE);
        plans[1] = fftwf_plan_dft_c2r_1d(kFft, reinterpret_cast<fftwf_complex*>(spectra[0].data()), time.data(),
                                         FFTW_ESTIMATE);
        // The half-sample offset makes the Hann window symmetric, window[i] == window[kFft - 1 -
        // i], with no exact zero at the ends: window[0] is about 5.9e-7.
        for (int i = 0; i < kFft; ++i)
            window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / kFft));
        // Silent history makes the first half of the first frame zero, as if silence had come
        // before the input.
        history.assign(2, std::vector<float>(kHop, 0.0f));
    }
    // The struct owns both plans as raw handles, so a copy of it would destroy them a second time.
    ~FftwHop()
    {
        fftwf_destroy_plan(plans[0]);
        fftwf_destroy_plan(plans[1]);
    }
    void Run(const float* left, const float* right)
    {
        // Side is mid less right, which equals half of left less right. With left 0.5 and right
        // 0.25, mid is 0.375 and side 0.125; the last loop gets back 0.375 + 0.125 = 0.5 and 0.375
        // - 0.125 = 0.25.
        for (int i = 0; i < kHop; ++i) {
            mid[0][i] = 0.5f * (left[i] + right[i]);
            mid[1][i] = mid[0][i] - right[i];
        }
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < kHop; ++i) {
                time[i] = history[c][i] * window[i];
                time[kHop + i] = mid[c][i] * window[kHop + i];
            }
            // The hop becomes history after the frame is built; copied earlier, it would fill both
            // halves of the frame.
            std::copy_n(mid[c].data(), kHop, history[c].data());
            // The mix spectra go to slots 2 and 3, leaving 0 and 1 for the stems.
            fftwf_execute_dft_r2c(plans[0], time.data(), reinterpret_cast<fftwf_complex*>(spectra[2 + c].data()));
        }
        // Stems: the mid spectrum, a silent side; residuals: the mix less the stems.
        std::copy(spectra[2].begin(), spectra[2].end(), spectra[0].begin());
        std::fill(spectra[1].begin(), spectra[1].end(), 0.0f);
        // Subtraction follows the stem copy, so stem plus residual still adds up to the mix. Here
        // the mid residual becomes zero and the side residual is the whole side, as its stem is
        // silent.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 2 * kBins; ++i)
                spectra[2 + c][i] -= spectra[c][i];
        // Two spectra are added into each output channel below, so both channels start from zero.
        for (int c = 0; c < 2; ++c)
            std::fill(out[c].begin(), out[c].end(), 0.0f);
        // Slots run mid stem, side stem, mid residual, side residual, so o % 2 picks the channel.
        // The inverse transform may overwrite its spectrum, which is harmless because the next Run
        // refills the four slots. It is also unnormalised: a forward and inverse pair scales by
        // 2048.
        for (int o = 0; o < 4; ++o) {
            fftwf_execute_dft_c2r(plans[1], reinterpret_cast<fftwf_complex*>(spectra[o].data()), time.data());
            float* into = out[o % 2].data();
            for (int i = 0; i < kHop; ++i) {
                // The tail from the previous hop is read before the next line replaces it. Tails
                // are kept per spectrum, since each one overlaps with its own next frame.
                into[i] += tails[o][i] + time[i] * window[i];
                tails[o][i] = time[kHop + i] * window[kHop + i];
            }
        }
        for (int i = 0; i < kHop; ++i) {
            // The new left value waits in l because the right value still needs the old out[0][i].
            const float l = out[0][i] + out[1][i];
            out[1][i] = out[0][i] - out[1][i];
            out[0][i] = l;
        }
    }
    std::vector<std::vector<float>> mid = std::vector<std::vector<float>>(2, std::vector<float>(kHop));
    std::vector<std::vector<float>> out = std::vector<std::vector<float>>(2, std::vector<float>(kHop));
    std::vector<float> time;
    std::vector<std::vector<float>> spectra;
    std::vector<float> window;
    std::vector<std::vector<float>> tails;
    std::vector<std::vector<float>> history;
    fftwf_plan plans[2];
};

struct Setup {
    // A random number in the folder name keeps runs at the same time from sharing, and deleting,
    // one another's model file.
    Setup()
        : folder(fs::temp_directory_path() / ("veltrane-bench-separator-" + std::to_string(std::random_device()()))),
          left(Bench::Noise(kHop, 1, 0.5f)), right(Bench::Noise(kHop, 2, 0.5f))
    {
        const std::string source = XQ_BENCH_SOURCE_DIR;
        const std::string runtime = XQ_BENCH_ONNXRUNTIME_DIR;
        fs::create_directories(folder / "models");
        const std::string model = (folder / "models" / "standin_mid.onnx").string();
        const std::string command =
            "/usr/bin/python3 " + source + "/ml/tests/python/standin_separation_model.py " + model + " mid";
        // A failed script is reported and set-up goes on, so the copying benchmark can still run.
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "the stand-in model was not written\n");
        auto& resources = Util::ResourceManager::Instance();
        resources.LoadModuleResources("XqResEmbed");
        // The model path given below is relative, so the override folder is set before the
        // inference instances are made.
        resources.SetOverrideFolder(XqCore::Private::String(folder.string().c_str()));
        // The lambda captures runtime by value because the string ends with this constructor while
        // the loader lives on.
        loader = std::make_unique<OnnxRuntime::Loader>([runtime] { return runtime + "/lib/libonnxruntime.so"; });

        S::SeparatorConfig config;
        config.midSide = true;
        std::vector<std::unique_ptr<S::SpectralSourceSeparatorInference>> own;
        own.push_back(std::make_unique<CopyStep>());
        separators[0] = std::make_unique<S::SpectralSourceSeparator>(48000.0f, 2, config, std::move(own));
        // The first separator is already built, so the same config can be reused with a model path
        // added; mid/side stays on for both.
        config.options.modelPath = "models/standin_mid";
        separators[1] = std::make_unique<S::SpectralSourceSeparator>(
            48000.0f, 2, config, S::MakeInferenceInstances(2, config.options, *loader));

        // The peer is timed once, over 4000 runs, and both separator variants are compared with
        // this one figure.
        FftwHop peer;
        peerMicroseconds = Bench::MicrosecondsPerRun(4000, [&] { peer.Run(left.data(), right.data()); });
    }
    ~Setup() { fs::remove_all(folder); }

    fs::path folder;
    std::vector<float> left, right;
    // Declared before the separators, the loader is destroyed after them.
    std::unique_ptr<OnnxRuntime::Loader> loader;
    std::unique_ptr<S::SpectralSourceSeparator> separators[2];
    double peerMicroseconds = 0.0;
};

Setup& Made()
{
    // Set-up runs on the first call, so listing the benchmarks or filtering these out starts no
    // Python script.
    static Setup setup;
    return setup;
}

// state.range(0): 0 the copying step, 1 the stand-in ONNX model.
void BM_SeparatorHop(benchmark::State& state)
{
    Setup& s = Made();
    S::SpectralSourceSeparator& separator = *s.separators[state.range(0)];
    // Tested before the loop, so an unusable model is reported as an error and not timed.
    if (!separator.HasUsableInstances()) {
        state.SkipWithError("the stand-in model cannot run (no runtime?)");
        return;
    }
    float* channels[2] = {s.left.data(), s.right.data()};
    const DSP::MultichannelBufferView<float> block(2, kHop, channels);
    const S::SeparatorCallbacks none;
    Bench::RunBesideFftw(state, s.peerMicroseconds, [&] {
        separator.Process(block, none);
        benchmark::DoNotOptimize(channels[0][0]);
    });
}

void BM_FftwHopPeer(benchmark::State& state)
{
    Setup& s = Made();
    // This instance starts with silent history and is separate from the one timed in Setup.
    FftwHop peer;
    for (auto _ : state) {
        peer.Run(s.left.data(), s.right.data());
        benchmark::DoNotOptimize(peer.out[0][0]);
    }
}

} // namespace

// The arguments index Setup::separators, which has two entries, so 0 and 1 are the valid values.
BENCHMARK(BM_SeparatorHop)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftwHopPeer)->Unit(benchmark::kMicrosecond);
