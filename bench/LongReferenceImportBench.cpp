// Importing a long reference as a user does (the analyzer: load, then every analysis on a pool of
// its own, of four threads): a 1-hour and a 3-hour 44.1 kHz stereo 16-bit WAV, generated once into $TMPDIR.
// Beside it, its peer: libsndfile reading the same file whole as floats, the memory the decoded audio takes.
// The same for a 1-hour and a 3-hour MP3 and M4A (a minute of the WAV's material encoded by ffmpeg and
// repeated without encoding again), beside ffmpeg decoding the same file whole into memory as floats.
// Counters: peak_MiB (resident memory one run added at its peak, in a forked child) and, for the import, the
// run's wall time; the label carries a hash of the learned target (its UUID cleared), so that two builds can
// be compared for identical results.
#include "platform/threadpool/ThreadPool.h"
#include "targets/ReferenceAnalyzer.h"
#include "targets/TargetCurveEncoding.h"

#include "bench/ChildPeakMemory.h"
#include "bench/StereoFileWriter.h"
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kRate = 44100;

// Music-like material: a bass line, two tones that move, noise and a kick every half second.
const std::string& File(int hours)
{
    static std::string files[4];
    std::string& path = files[hours];
    if (path.empty()) {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        path = Bench::WriteStereoFile(
            Bench::TempFilePath("xq_bench_long_reference_" + std::to_string(hours) + "h.wav"), kRate,
            hours * 3600u * kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
            [&](unsigned at, unsigned n, float* block) {
                for (unsigned i = 0; i < n; ++i) {
                    const double t = double(at + i) / kRate;
                    const double beat = std::fmod(t, 0.5);
                    const double tone = 440 + 220 * std::sin(t / 60);
                    const float kick = float(0.5 * std::exp(-beat / 0.05) * std::sin(2 * M_PI * 60 * beat));
                    const float bass = 0.2f * float(std::sin(2 * M_PI * 55 * t));
                    block[2 * i] = kick + bass + 0.15f * float(std::sin(2 * M_PI * tone * t)) + noise(rng);
                    block[2 * i + 1] =
                        kick + bass + 0.15f * float(std::sin(2 * M_PI * 1.5 * tone * t)) + noise(rng);
                }
            });
    }
    return path;
}

// kinds[0] "mp3" or kinds[1] "m4a", `hours` long: the first minute of File(1) encoded, then repeated.
const std::string& CompressedFile(int kind, int hours)
{
    static const char* const kinds[] = {"mp3", "m4a"};
    static const char* const codecs[] = {"-c:a libmp3lame -b:a 192k", "-c:a aac -b:a 192k"};
    static std::string files[2][4];
    std::string& path = files[kind][hours];
    if (path.empty()) {
        const std::string minute =
            Bench::TempFilePath(std::string("xq_bench_long_reference_minute.") + kinds[kind]);
        path = Bench::TempFilePath("xq_bench_long_reference_" + std::to_string(hours) + "h." + kinds[kind]);
        const std::string encode = "ffmpeg -nostdin -loglevel error -y -t 60 -i " + File(1) + " " +
                                   codecs[kind] + " " + minute +
                                   " && ffmpeg -nostdin -loglevel error -y -stream_loop " +
                                   std::to_string(60 * hours - 1) + " -i " + minute + " -c copy " + path;
        if (std::system(encode.c_str()) != 0)
            std::abort();
    }
    return path;
}

// FNV-1a of the learned target's encoding; "error: ..." when the import failed.
std::string Import(const std::string& path)
{
    Platform::ThreadPool::Pool pool(4);
    Util::TaskQueue queue(false, pool);
    Referencing::ReferenceAnalyzer analyzer(std::shared_ptr<Util::TaskQueue>(&queue, [](Util::TaskQueue*) {}),
                                            {});
    analyzer.Queue(FilePath(path.c_str()));
    for (;;) {
        Referencing::FileAnalysisStatus status = analyzer.Poll();
        if (auto* outcome = std::get_if<Referencing::FileAnalysisOutcome>(&status)) {
            if (!outcome->second)
                return "error: " + outcome->second.error().GetFormattedMessage().StdString();
            Referencing::ReferenceData record = *outcome->second.value();
            record.uuid = {};
            std::uint64_t hash = 1469598103934665603ull;
            for (std::uint8_t byte : Plumbline::EncodeTargetCurve(record))
                hash = (hash ^ byte) * 1099511628211ull;
            char text[32];
            std::snprintf(text, sizeof text, "target %016llx", static_cast<unsigned long long>(hash));
            return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Imports `path` in a child, which reports its outcome through a pipe of its own; the item's label
// is `label` and the outcome, its counter the child's resident peak.
void ImportInAChild(benchmark::State& state, const std::string& path, const std::string& label)
{
    double peak = 0;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0)
            std::abort();
        peak = Bench::PeakMiBInChild([&] {
            const std::string outcome = Import(path);
            (void)!write(fds[1], outcome.data(), outcome.size());
        });
        close(fds[1]);
        char text[512] = {};
        (void)!read(fds[0], text, sizeof text - 1);
        close(fds[0]);
        state.SetLabel(label + ": " + text);
    }
    state.counters["peak_MiB"] = peak;
}

void BM_ImportLongReference(benchmark::State& state)
{
    ImportInAChild(state, File(static_cast<int>(state.range(0))), std::to_string(state.range(0)) + " h");
}

// The peer: the whole file read by libsndfile as floats.
void BM_LoadSndfileWhole(benchmark::State& state)
{
    const std::string& path = File(static_cast<int>(state.range(0)));
    double peak = 0;
    for (auto _ : state)
        peak = Bench::PeakMiBInChild([&] {
            SF_INFO info{};
            SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
            if (!file)
                std::abort();
            std::vector<float> samples(static_cast<std::size_t>(info.frames) * info.channels);
            sf_readf_float(file, samples.data(), info.frames);
            sf_close(file);
            benchmark::DoNotOptimize(samples.data());
        });
    state.SetLabel(std::to_string(state.range(0)) + " h");
    state.counters["peak_MiB"] = peak;
}

// The import of a long MP3 (0) or M4A (1) of range(1) hours.
void BM_ImportLongCompressedReference(benchmark::State& state)
{
    const auto kind = static_cast<int>(state.range(0));
    const auto hours = static_cast<int>(state.range(1));
    ImportInAChild(state, CompressedFile(kind, hours),
                   std::string(kind == 0 ? "mp3 " : "m4a ") + std::to_string(hours) + " h");
}

// The peer: ffmpeg decoding the same file whole, its floats read into memory.
void BM_FfmpegDecodeWhole(benchmark::State& state)
{
    const auto kind = static_cast<int>(state.range(0));
    const auto hours = static_cast<int>(state.range(1));
    const std::string& path = CompressedFile(kind, hours);
    double peak = 0;
    for (auto _ : state)
        peak = Bench::PeakMiBInChild([&] {
            std::FILE* pipe =
                popen(("ffmpeg -nostdin -loglevel error -i " + path + " -f f32le -").c_str(), "r");
            if (!pipe)
                std::abort();
            std::vector<float> samples;
            float block[8192];
            for (std::size_t n; (n = std::fread(block, sizeof(float), 8192, pipe)) > 0;)
                samples.insert(samples.end(), block, block + n);
            pclose(pipe);
            benchmark::DoNotOptimize(samples.data());
        });
    state.SetLabel(std::string(kind == 0 ? "mp3 " : "m4a ") + std::to_string(hours) + " h");
    state.counters["peak_MiB"] = peak;
}

} // namespace

BENCHMARK(BM_ImportLongCompressedReference)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 3})
    ->Args({1, 3})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_FfmpegDecodeWhole)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 3})
    ->Args({1, 3})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ImportLongReference)->Arg(1)->Arg(3)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LoadSndfileWhole)->Arg(1)->Arg(3)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
