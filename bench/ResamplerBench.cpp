// Stereo float conversions through the exported converter beside libsoxr: between 44.1, 48 and
// 96 kHz and from 48 to 32 kHz, block 1024; our FixedOutput with default settings against libsoxr's
// very-high quality recipe, FixedInput and FixedOutput at quality 0.7 against its high quality one
// (split channels, streamed block by block). Items are input frames, so items/s compare directly;
// the peers of the FixedOutput rows take, call by call, the input frames ours takes, so that their
// times per iteration compare too.
// Engine creation (filter design and tables) is timed on its own, beside soxr_create.
#include "dsp/filters/ResamplerEngine.h"

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace XqResampler;

// Frames per call on the side that the buffering mode holds fixed: input for FixedInput, output
// for FixedOutput.
constexpr std::uint32_t kBlock = 1024;

// Sums two sines with a peak of at most 0.6. The angles are per sample, not per second, so the
// pitch follows the input rate: w = 0.05 is about 382 Hz at 48 kHz.
std::vector<float> Signal(std::size_t n, double w)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(0.5 * std::sin(w * static_cast<double>(i)) + 0.1 * std::sin(0.37 * i));
    }
    return x;
}

void Ours(benchmark::State& state, std::uint32_t in, std::uint32_t out, BufferingMode mode,
          FilterParams params)
{
    // Starts as null so that a refused configuration can be told from a created engine after
    // Create; the row is then reported as an error instead of a time.
    ResamplerEngine* e = nullptr;
    ResamplerEngine::Create(0, &e, in, out, 2, mode, kBlock, params);
    if (e == nullptr) {
        state.SkipWithError("refused");
        return;
    }
    // One side of a call has kBlock frames and the other a varying number, and which is which
    // depends on the mode. Sizing all four buffers for the larger count covers both modes.
    const std::size_t size = std::max(kBlock, e->GetMaxFrameCount());
    const std::vector<float> l = Signal(size, 0.05), r = Signal(size, 0.07);
    std::vector<float> ol(size), orr(size);
    const float* ip[2] = {l.data(), r.data()};
    float* op[2] = {ol.data(), orr.data()};
    std::int64_t frames = 0;
    for (auto _ : state) {
        // Asked before Process, because it describes the call about to be made. For FixedOutput
        // from 44.1 to 48 kHz, 1024 output frames need 940.8 input frames on average, so the
        // whole-number counts vary from call to call.
        const std::uint32_t n = e->GetBlockFrameCount(0);
        e->Process(ip, op);
        // Counts input frames in both modes: with FixedInput that is the fixed block and n is the
        // output count, with FixedOutput n is the input count itself.
        frames += mode == FixedInput ? kBlock : n;
        benchmark::DoNotOptimize(ol.data());
    }
    state.SetItemsProcessed(frames);
    ResamplerEngine::Destroy(e);
}

// The input frames a FixedOutput engine of ours takes call after call, so that a peer fed the same
// counts does the same work per iteration (FixedInput takes kBlock every call).
std::vector<std::uint32_t> FixedOutputInputs(std::uint32_t in, std::uint32_t out, FilterParams params)
{
    ResamplerEngine* e = nullptr;
    ResamplerEngine::Create(0, &e, in, out, 2, FixedOutput, kBlock, params);
    std::vector<std::uint32_t> counts;
    // The counts are read ahead by index without processing any audio. A refused engine leaves the
    // list empty, which Soxr takes as a request for plain kBlock input.
    for (std::uint32_t k = 0; e != nullptr && k < 4096; ++k) {
        counts.push_back(e->GetBlockFrameCount(k));
    }
    ResamplerEngine::Destroy(e);
    return counts;
}

void Soxr(benchmark::State& state, std::uint32_t in, std::uint32_t out, unsigned long recipe,
          std::vector<std::uint32_t> counts)
{
    // The vector is a by-value copy, so adding the default count here does not alter the
    // registered argument.
    if (counts.empty()) {
        counts.push_back(kBlock);
    }
    // The _S formats mean split channels: soxr then takes arrays of channel pointers, as the
    // engine in Ours does.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t q = soxr_quality_spec(recipe, 0);
    soxr_error_t error = nullptr;
    soxr_t s = soxr_create(in, out, 2, &error, &io, &q, nullptr);
    const std::size_t most = *std::max_element(counts.begin(), counts.end());
    // Output room is four times the longest input times the rate ratio rounded up, as soxr may
    // release buffered output unevenly. From 44.1 to 96 kHz with 1024 frames the ratio rounds up
    // to 3 and the room is 12,288 frames; when downsampling it is 1, giving 4096.
    const std::size_t size = 4 * most * std::max<std::size_t>(1, (out + in - 1) / in);
    const std::vector<float> l = Signal(most, 0.05), r = Signal(most, 0.07);
    std::vector<float> ol(size), orr(size);
    const float* ip[2] = {l.data(), r.data()};
    float* op[2] = {ol.data(), orr.data()};
    std::int64_t frames = 0;
    std::size_t call = 0;
    for (auto _ : state) {
        std::size_t used = 0;
        std::size_t done = 0;
        soxr_process(s, ip, counts[call], &used, op, size, &done);
        // Steps through the counts and starts over at the end, so any number of iterations can
        // run; with a single count the index stays 0.
        call = call + 1 == counts.size() ? 0 : call + 1;
        // Adds what soxr reports as consumed, not what was offered, so items remain true input
        // frames.
        frames += static_cast<std::int64_t>(used);
        benchmark::DoNotOptimize(ol.data());
    }
    state.SetItemsProcessed(frames);
    soxr_delete(s);
}

// Destruction is inside the timed loop too, so a row shows the cost of a full create and destroy
// cycle, matching SoxrCreate, which deletes its resampler in each pass.
void OursCreate(benchmark::State& state, std::uint32_t in, std::uint32_t out, BufferingMode mode,
                FilterParams params)
{
    for (auto _ : state) {
        ResamplerEngine* e = nullptr;
        ResamplerEngine::Create(0, &e, in, out, 2, mode, kBlock, params);
        benchmark::DoNotOptimize(e);
        ResamplerEngine::Destroy(e);
    }
}

void SoxrCreate(benchmark::State& state, std::uint32_t in, std::uint32_t out, unsigned long recipe)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t q = soxr_quality_spec(recipe, 0);
    // soxr designs its filters lazily, on the first block: include one block.
    const std::vector<float> l = Signal(kBlock, 0.05);
    std::vector<float> o(4 * kBlock);
    const float* ip[2] = {l.data(), l.data()};
    float* op[2] = {o.data(), o.data()};
    for (auto _ : state) {
        soxr_error_t error = nullptr;
        soxr_t s = soxr_create(in, out, 2, &error, &io, &q, nullptr);
        std::size_t used = 0;
        std::size_t done = 0;
        soxr_process(s, ip, kBlock, &used, op, o.size() / 2, &done);
        benchmark::DoNotOptimize(done);
        soxr_delete(s);
    }
}

void Register()
{
    struct Rates {
        std::uint32_t in;
        std::uint32_t out;
        const char* name;
    };
    // Five rate pairs with ten rows each make 50 benchmarks, named like Process/44k1_48k/Soxr_HQ
    // so that a name filter can pick one pair or one engine.
    for (const Rates& r : {Rates{44100, 48000, "44k1_48k"}, Rates{48000, 44100, "48k_44k1"},
                           Rates{44100, 96000, "44k1_96k"}, Rates{96000, 48000, "96k_48k"},
                           Rates{48000, 32000, "48k_32k"}}) {
        const std::string n = r.name;
        benchmark::RegisterBenchmark(("Process/" + n + "/Ours_FixedOutput_Default").c_str(), Ours, r.in,
                                     r.out, FixedOutput, GetDefaultFilterParams());
        benchmark::RegisterBenchmark(("Process/" + n + "/Ours_FixedInput_Q0.7").c_str(), Ours, r.in, r.out,
                                     FixedInput, ComputeFilterParams(0.7f));
        benchmark::RegisterBenchmark(("Process/" + n + "/Ours_FixedOutput_Q0.7").c_str(), Ours, r.in, r.out,
                                     FixedOutput, ComputeFilterParams(0.7f));
        benchmark::RegisterBenchmark(("Process/" + n + "/Soxr_VHQ").c_str(), Soxr, r.in, r.out, SOXR_VHQ,
                                     std::vector<std::uint32_t>{});
        benchmark::RegisterBenchmark(("Process/" + n + "/Soxr_HQ").c_str(), Soxr, r.in, r.out, SOXR_HQ,
                                     std::vector<std::uint32_t>{});
        // The counts are worked out during registration, outside any timed loop. The filter
        // parameters must be those of the FixedOutput row being matched, default for VHQ and 0.7
        // for HQ, or the two would no longer take equal input.
        benchmark::RegisterBenchmark(("Process/" + n + "/Soxr_VHQ_MatchedInput").c_str(), Soxr, r.in, r.out,
                                     SOXR_VHQ, FixedOutputInputs(r.in, r.out, GetDefaultFilterParams()));
        benchmark::RegisterBenchmark(("Process/" + n + "/Soxr_HQ_MatchedInput").c_str(), Soxr, r.in, r.out,
                                     SOXR_HQ, FixedOutputInputs(r.in, r.out, ComputeFilterParams(0.7f)));
        benchmark::RegisterBenchmark(("Initialize/" + n + "/Ours_FixedOutput_Default").c_str(), OursCreate,
                                     r.in, r.out, FixedOutput, GetDefaultFilterParams())
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Initialize/" + n + "/Ours_FixedInput_Q0.7").c_str(), OursCreate, r.in,
                                     r.out, FixedInput, ComputeFilterParams(0.7f))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Initialize/" + n + "/Soxr_VHQ").c_str(), SoxrCreate, r.in, r.out,
                                     SOXR_VHQ)
            ->Unit(benchmark::kMillisecond);
    }
}

// The initializer runs Register before main, so the rows exist when the benchmarks are started;
// the comma expression only supplies a value for the constant.
const int kRegistered = (Register(), 0);

} // namespace
