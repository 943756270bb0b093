// One instrument and one genre network prediction on generated weights, beside the same forward
// pass in numpy on one thread. Both sides are timed in the calling thread's CPU time: ours by
// Google Benchmark, the peer by Python itself (reported as manual time), measured afresh for every
// repetition.
#include "ml/ClassifierFrontEnd.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using NeuralNet::ClassifierType;

// Runs a shell command and returns what it printed on standard output, or an empty string if it
// could not be started. The exit status is dropped, so callers judge success by the result:
// whether the archive loads, or whether a positive time was printed.
std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            out += buffer;
        }
        ::pclose(pipe);
    }
    return out;
}

// The net stays null unless the archive loaded and the network was built from it. The path is
// filled in after an attempt even if that failed.
struct Network {
    Util::NumpyArchive archive;
    std::shared_ptr<NeuralNet::ClassifierNeuralNet> net;
    std::string path;
};

// Makes each kind of network once and keeps it for later benchmarks and repetitions. The generated
// archives live in a randomly named temporary folder, which is removed with this object.
class Networks {
public:
    Networks()
        : m_folder(fs::temp_directory_path() /
                   ("veltrane-bench-classifier-" + std::to_string(std::random_device()())))
    {
        fs::create_directories(m_folder);
    }
    ~Networks() { fs::remove_all(m_folder); }

    const Network& Get(const std::string& kind, ClassifierType type)
    {
        // Map elements do not move when others are added, so a returned reference stays valid. A
        // kind whose net is still null is generated again on the next call.
        Network& n = m_made[kind];
        if (!n.net) {
            const std::string source = XQ_BENCH_SOURCE_DIR;
            const std::string path = (m_folder / (kind + ".npz")).string();
            Run("/usr/bin/python3 " + source + "/ml/tests/python/classifier_net.py " + kind + " " + path);
            auto archive = Util::NumpyArchive::LoadNpzFile(XqCore::Private::String(path));
            if (archive) {
                n.archive = std::move(archive).value();
                // The 10 agrees with the size of the output vector in Predict; change them
                // together.
                auto net = NeuralNet::MakeClassifierNetwork(type, n.archive, 10);
                if (net) {
                    n.net = std::move(net).value();
                }
            }
            n.path = path;
        }
        return n;
    }

    // Milliseconds of thread CPU time per forward pass in numpy; 0 when the peer did not run.
    static double PeerMilliseconds(const Network& n, const std::string& kind, ClassifierType type)
    {
        const int runs = type == ClassifierType::Genre ? 20 : 200;
        // The variables hold numpy's BLAS and OpenMP to one thread. Output that is empty or not a
        // number is parsed as 0, which NumpyPeer reports as an error.
        return std::atof(Run("OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 /usr/bin/python3 " +
                             std::string(XQ_BENCH_SOURCE_DIR) + "/bench/classifier_peer.py " + kind + " " + n.path +
                             " " + std::to_string(runs))
                             .c_str());
    }

private:
    fs::path m_folder;
    std::map<std::string, Network> m_made;
};

// Built on first use and shared by all benchmarks here, so the folder lasts until the program
// exits normally.
Networks& Made()
{
    static Networks networks;
    return networks;
}

void Predict(benchmark::State& state, const char* kind, ClassifierType type)
{
    const Network& n = Made().Get(kind, type);
    if (!n.net) {
        state.SkipWithError("the generated archive did not load");
        return;
    }
    const int frames = n.net->GetNumFrames();
    std::mt19937 rng(0);
    std::uniform_real_distribution<float> db(-100.0f, 0.0f);
    std::vector<float> values(static_cast<std::size_t>(frames) * 80);
    for (float& v : values) {
        v = db(rng);
    }
    // Each row points into the flat array, row 3 starting at value 240, so the array must not be
    // resized while the rows are in use.
    std::vector<const float*> rows;
    for (int t = 0; t < frames; ++t) {
        rows.push_back(values.data() + static_cast<std::size_t>(t) * 80);
    }
    std::vector<float> out(10);
    for (auto _ : state) {
        n.net->Predict(rows.data(), out);
        benchmark::DoNotOptimize(out.data());
    }
}

void NumpyPeer(benchmark::State& state, const char* kind, ClassifierType type)
{
    const Network& n = Made().Get(kind, type);
    const double ms = n.path.empty() ? 0.0 : Networks::PeerMilliseconds(n, kind, type);
    if (ms <= 0.0) {
        state.SkipWithError("numpy peer did not run");
        return;
    }
    for (auto _ : state) {
        // The loop does no work; it only hands over the measured time in seconds, 1.5 ms becoming
        // 0.0015.
        state.SetIterationTime(ms / 1000.0);
    }
}

} // namespace

BENCHMARK_CAPTURE(Predict, Instrument, "instrument", ClassifierType::Instrument)
    ->Unit(benchmark::kMillisecond);
// Manual time makes the library report the value handed over instead of the empty loop's duration,
// and one iteration is enough because that value is already an average per pass.
BENCHMARK_CAPTURE(NumpyPeer, Instrument, "instrument", ClassifierType::Instrument)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Predict, Genre, "genre", ClassifierType::Genre)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NumpyPeer, Genre, "genre", ClassifierType::Genre)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
