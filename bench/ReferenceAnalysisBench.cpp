// Analysis of a three-minute 44.1 kHz stereo reference: loading a 16-bit WAV and a FLAC file into
// an audio cache beside libsndfile reading the same file into memory; each measurement on the
// loaded cache (the extra meters beside libebur128's integrated and short-term loudness over the
// same blocks); and the four together, one after another (with each one's share of the time) and
// in parallel on a pool of four threads. Counters: x_realtime (audio seconds per second) and
// peak_MiB (resident memory one run added at its peak, in a forked child).
#include "dsp/chain/AudioCacheReader.h"
#include "platform/threadpool/ThreadPool.h"
#include "targets/ImagerTargetExtraction.h"
#include "targets/ImpactTargetExtraction.h"
#include "targets/LoadReferenceAudio.h"
#include "targets/ReferenceAnalysisTasks.h"
#include "targets/SpectralCurveExtraction.h"
#include "targets/VLTExtraMetersAccumulator.h"

#include "bench/ChildPeakMemory.h"
#include "bench/StereoFileWriter.h"
#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// With kRate, this fixes the length of the generated audio and the numerator of x_realtime, so
// changing either keeps the counters consistent.
constexpr unsigned kRate = 44100;
constexpr unsigned kSeconds = 180;
// 180 × 44,100 gives 7,938,000 frames per channel, well within the range of unsigned.
constexpr unsigned kFrames = kSeconds * kRate;
constexpr unsigned kBlock = 8192;

// Music-like material: a bass line, two tones, noise and a kick every half second.
std::string Write(const std::string& name, int format)
{
    // The generator starts from the fixed seed 1 on each call, so the WAV and the FLAC file are
    // built from the same noise sequence and repeated runs measure the same material.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    const std::string path = Bench::TempFilePath("xq_bench_reference_" + name);
    return Bench::WriteStereoFile(path, kRate, kFrames, format, [&](unsigned at, unsigned n, float* block) {
        for (unsigned i = 0; i < n; ++i) {
            // Time comes from the absolute frame, at + i, not from the index within the block, so
            // the tones and the beat run on without a jump where one block ends and the next
            // begins.
            const double t = double(at + i) / kRate;
            const double beat = std::fmod(t, 0.5);
            // A 60 Hz sine whose envelope falls by a factor of e every 0.05 s: 0.05 s after a beat
            // it is 0.5 / e, about 0.18. With the bass at 0.2, a tone at 0.15 and noise at 0.05,
            // the sum stays within 0.9, below full scale for the 16-bit formats.
            const float kick = float(0.5 * std::exp(-beat / 0.05) * std::sin(2 * M_PI * 60 * beat));
            const float bass = 0.2f * float(std::sin(2 * M_PI * 55 * t));
            block[2 * i] = kick + bass + 0.15f * float(std::sin(2 * M_PI * 440 * t)) + noise(rng);
            // A second draw from the generator gives the right channel its own noise, so the
            // channels differ in noise as well as in tone and the material is not mono.
            block[2 * i + 1] = kick + bass + 0.15f * float(std::sin(2 * M_PI * 660 * t)) + noise(rng);
        }
    });
}

const char* const kFileNames[] = {"wav16", "flac16"};

const std::string& File(int which)
{
    // The first call writes both files, whichever one is asked for, and later calls return the
    // stored paths. Code that times a load therefore has to call File beforehand.
    static const std::string files[2] = {Write("a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16),
                                         Write("a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16)};
    return files[which];
}

std::shared_ptr<const Tavi::AudioCache> Load(int which)
{
    // The callback answers Continue whenever it is asked, so the load is never cancelled from
    // here. Aborting on an empty result keeps a benchmark from reporting times for audio that was
    // not loaded.
    auto loaded = Referencing::LoadReferenceAudio(FilePath(File(which).c_str()), {}, [] {
        return Tavi::CancelTaskStatus::Continue;
    });
    if (!loaded)
        std::abort();
    return loaded.value();
}

const std::shared_ptr<const Tavi::AudioCache>& TheCache()
{
    // Loaded from the WAV file on the first call and kept until the program ends, so the analysis
    // benchmarks share one copy. They call this before their timed loop and before the memory run,
    // which keeps the load out of both figures.
    static const std::shared_ptr<const Tavi::AudioCache> cache = Load(0);
    return cache;
}

Tavi::CancelTaskStatus Continue()
{
    return Tavi::CancelTaskStatus::Continue;
}

void SetCounters(benchmark::State& state, double peak)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
    // kIsRate divides the value by the elapsed time: three iterations taking 2.7 s in all cover
    // 540 s of audio and show 200.
    state.counters["x_realtime"] =
        benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = peak;
}

void BM_LoadReference(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(kFileNames[which]);
    // Makes sure the files exist, so their synthesis falls outside the timed loop.
    File(which);
    for (auto _ : state)
        benchmark::DoNotOptimize(Load(which));
    // The memory figure comes from one extra load after the loop, so it adds nothing to the
    // measured time.
    SetCounters(state, Bench::PeakMiBInChild([&] { benchmark::DoNotOptimize(Load(which)); }));
}

// The peer: the whole file read by libsndfile, then spread into channel buffers.
void SndfileLoad(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        std::abort();
    // This buffer and the planar copy below are alive together, which sets the peak of this
    // loader: twice 15,876,000 floats of four bytes, about 121 MiB for the stereo reference.
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * info.channels);
    sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    std::vector<std::vector<float>> planar(info.channels, std::vector<float>(info.frames));
    for (sf_count_t i = 0; i < info.frames; ++i)
        for (int c = 0; c < info.channels; ++c)
            planar[c][i] = interleaved[i * info.channels + c];
    benchmark::DoNotOptimize(planar.data());
}

void BM_LoadSndfile(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(kFileNames[which]);
    const std::string& path = File(which);
    for (auto _ : state)
        SndfileLoad(path);
    SetCounters(state, Bench::PeakMiBInChild([&] { SndfileLoad(path); }));
}

const char* const kTaskNames[] = {"curve", "meters", "impact", "imager"};

// The order of the cases must match kTaskNames, because callers use one number both to run a task
// and to label it; any value other than 0, 1 or 2 runs the imager extraction. Handing each result
// to DoNotOptimize keeps the compiler from dropping the work.
void RunTask(int which, const Tavi::AudioCacheReader& reader)
{
    switch (which) {
    case 0:
        benchmark::DoNotOptimize(Plumbline::ExtractSpectralCurve(reader, Continue));
        break;
    case 1:
        benchmark::DoNotOptimize(Referencing::AccumulateExtraMeters(reader, Continue).GetLoudnessTarget());
        break;
    case 2:
        benchmark::DoNotOptimize(Referencing::ExtractImpactTarget(reader, Continue));
        break;
    default:
        benchmark::DoNotOptimize(Referencing::ExtractImagerTarget(reader, Continue));
        break;
    }
}

void BM_Task(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(kTaskNames[which]);
    const Tavi::AudioCacheReader reader(TheCache());
    for (auto _ : state)
        RunTask(which, reader);
    SetCounters(state, Bench::PeakMiBInChild([&] { RunTask(which, reader); }));
}

// The peer of the meters: libebur128's integrated and short-term loudness over the same blocks.
void Ebur128Meters(const Tavi::AudioCache& cache)
{
    // A fresh state for each call limits the integrated loudness to one pass over the cache. Both
    // mode flags are needed, because the library answers the global and short-term queries only
    // for modes requested at creation.
    ebur128_state* st = ebur128_init(2, kRate, EBUR128_MODE_I | EBUR128_MODE_S);
    // The reader takes a shared_ptr, but the cache belongs to the caller. The empty deleter lets
    // the pointer go without freeing the cache, which must therefore outlive this call.
    const Tavi::AudioCacheReader reader(std::shared_ptr<const Tavi::AudioCache>(&cache, [](const Tavi::AudioCache*) {}));
    // Holds 8192 stereo frames, so a block handed over by the reader must not be longer than
    // kBlock.
    std::vector<float> interleaved(2 * kBlock);
    reader.ForEachBlock(2, Continue, [&](const DSP::MultichannelBufferView<float>& block) {
        const float* const* p = block.ChannelPointers();
        for (std::uint32_t i = 0; i < block.frames; ++i) {
            interleaved[2 * i] = p[0][i];
            interleaved[2 * i + 1] = p[1][i];
        }
        ebur128_add_frames_float(st, interleaved.data(), block.frames);
        double shortTerm = 0;
        // Short-term loudness is asked for after each block, as a running meter would; the
        // integrated value is asked for once, after the last block.
        ebur128_loudness_shortterm(st, &shortTerm);
        benchmark::DoNotOptimize(shortTerm);
    });
    double integrated = 0;
    ebur128_loudness_global(st, &integrated);
    benchmark::DoNotOptimize(integrated);
    ebur128_destroy(&st);
}

void BM_MetersLibebur128(benchmark::State& state)
{
    const Tavi::AudioCache& cache = *TheCache();
    for (auto _ : state)
        Ebur128Meters(cache);
    SetCounters(state, Bench::PeakMiBInChild([&] { Ebur128Meters(cache); }));
}

// The four measurements one after another; counters give each one's share of the time in percent.
void BM_AnalysisSerial(benchmark::State& state)
{
    const Tavi::AudioCacheReader reader(TheCache());
    double seconds[4] = {};
    for (auto _ : state) {
        for (int t = 0; t < 4; ++t) {
            const auto start = std::chrono::steady_clock::now();
            RunTask(t, reader);
            // Only time spent inside RunTask is added, so the shares are fractions of the four
            // tasks' sum: 0.2, 0.1, 0.1 and 0.1 s give 40, 20, 20 and 20 percent.
            seconds[t] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    const double total = seconds[0] + seconds[1] + seconds[2] + seconds[3];
    SetCounters(state, Bench::PeakMiBInChild([&] {
                    for (int t = 0; t < 4; ++t)
                        RunTask(t, reader);
                }));
    for (int t = 0; t < 4; ++t)
        state.counters[std::string(kTaskNames[t]) + "_pct"] = 100.0 * seconds[t] / total;
}

// The four launchers on a queue of their own pool, as the analysis starts them.
void RunParallel()
{
    // The pool is built inside the function, so its setup and teardown count towards each
    // iteration. It also lets the memory run work: a forked child inherits only the calling
    // thread, and here it starts its own workers. The queue is declared after the pool it refers
    // to and is destroyed before it.
    Platform::ThreadPool::Pool pool(4, 4);
    Util::TaskQueue queue(false, pool);
    // Each launcher gets a reader of its own, while all four readers share the one loaded cache.
    const auto reader = [] { return std::make_shared<Tavi::AudioCacheReader>(TheCache()); };
    auto curve = Referencing::runExtractCurveAsync(queue, reader());
    auto meters = Referencing::runVeltraneMetersAsync(queue, reader());
    auto impact = Referencing::runCalculatePunchTargetAsync(queue, reader());
    auto imager = Referencing::runCalculateImagerTargetAsync(queue, reader());
    // Waiting comes first, because TryGetResult is meant to find finished tasks, and the iteration
    // has to cover all four.
    queue.WaitForAll();
    benchmark::DoNotOptimize(curve->TryGetResult());
    benchmark::DoNotOptimize(meters->TryGetResult());
    benchmark::DoNotOptimize(impact->TryGetResult());
    benchmark::DoNotOptimize(imager->TryGetResult());
}

void BM_AnalysisParallel(benchmark::State& state)
{
    TheCache();
    for (auto _ : state)
        RunParallel();
    SetCounters(state, Bench::PeakMiBInChild(RunParallel));
}

} // namespace

BENCHMARK(BM_LoadReference)->DenseRange(0, 1)->ArgName("file")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadSndfile)->DenseRange(0, 1)->ArgName("file")->Unit(benchmark::kMillisecond)->UseRealTime();
// Each argument indexes kTaskNames, so the range must stay within its four entries.
BENCHMARK(BM_Task)->DenseRange(0, 3)->ArgName("task")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MetersLibebur128)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnalysisSerial)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Wall time matters most here: the work runs on the pool while the benchmark thread waits, so that
// thread's CPU time would miss nearly all of it.
BENCHMARK(BM_AnalysisParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
