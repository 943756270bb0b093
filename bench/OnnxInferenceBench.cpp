// One step of the stand-in separation model (real tensor shapes, a tiny graph, so the figure is
// mostly the layer's own cost: packing, the bound run, unpacking, the state copy) beside the same
// run through the runtime's JavaScript binding on tensors built once, timed by node itself and
// reported as manual time. Both sides are wall time (the runtime may use threads of its own, which
// the caller's CPU time would not see), and the peer is measured afresh for every repetition.
#include "ml/OnnxInference.h"

#include "XqBase/Util/ResourceManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr int kBins = 1025;

std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

struct Setup {
    Setup()
        : folder(fs::temp_directory_path() / ("veltrane-bench-onnx-" + std::to_string(std::random_device()())))
    {
        const std::string source = XQ_BENCH_SOURCE_DIR;
        const std::string runtime = XQ_BENCH_ONNXRUNTIME_DIR;
        fs::create_directories(folder / "models");
        const std::string model = (folder / "models" / "standin_vocal.onnx").string();
        Run("/usr/bin/python3 " + source + "/ml/tests/python/standin_separation_model.py " + model);
        auto& resources = Util::ResourceManager::Instance();
        resources.LoadModuleResources("XqResEmbed");
        resources.SetOverrideFolder(XqCore::Private::String(folder.string().c_str()));
        loader = std::make_unique<OnnxRuntime::Loader>([runtime] { return runtime + "/lib/libonnxruntime.so"; });
        SourceSeparationTwo::SpectralSourceSeparatorOptions options;
        options.modelPath = "models/standin_vocal";
        inference = std::make_unique<SourceSeparationTwo::OnnxInference>(options, 0, *loader);

        std::mt19937 rng(1);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        input.assign(2, std::vector<float>(kBins * 3 * 2));
        for (auto& channel : input)
            for (float& v : channel)
                v = value(rng);
        output.assign(2, std::vector<float>(kBins * 2));

        // The peer gets one step's input as JSON and times 2000 further runs.
        const fs::path request = folder / "request.json";
        if (FILE* f = std::fopen(request.string().c_str(), "w")) {
            std::fprintf(f, "{\"model\":\"%s\",\"bins\":%d,\"timedRuns\":2000,\"steps\":[[", model.c_str(), kBins);
            for (std::size_t c = 0; c < input.size(); ++c) {
                std::fprintf(f, c == 0 ? "[" : ",[");
                for (std::size_t i = 0; i < input[c].size(); ++i)
                    std::fprintf(f, i == 0 ? "%.9g" : ",%.9g", static_cast<double>(input[c][i]));
                std::fprintf(f, "]");
            }
            std::fprintf(f, "]]}");
            std::fclose(f);
        }
        peerCommand = "NODE_PATH=" + runtime + "/node_modules node " + source + "/ml/tests/separation_oracle.js < " +
                      request.string() +
                      " | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)[\"secondsPerRun\"])'";
    }
    // Microseconds per run through the JavaScript binding; 0 when it did not run.
    double PeerMicroseconds() const { return std::atof(Run(peerCommand).c_str()) * 1e6; }
    ~Setup() { fs::remove_all(folder); }

    fs::path folder;
    std::unique_ptr<OnnxRuntime::Loader> loader;
    std::unique_ptr<SourceSeparationTwo::OnnxInference> inference;
    std::vector<std::vector<float>> input;
    std::vector<std::vector<float>> output;
    std::string peerCommand;
};

Setup& Made()
{
    static Setup setup;
    return setup;
}

void Step(benchmark::State& state)
{
    Setup& s = Made();
    if (!s.inference->IsUsable()) {
        state.SkipWithError(("no inference: " + s.inference->FailureReason()).c_str());
        return;
    }
    const float* in[2] = {s.input[0].data(), s.input[1].data()};
    float* out[2] = {s.output[0].data(), s.output[1].data()};
    const SourceSeparationTwo::InferenceInput inputView{s.input[0].size(), in, 2};
    const SourceSeparationTwo::InferenceOutput outputView{s.output[0].size(), out, 2};
    for (auto _ : state) {
        s.inference->Process(inputView, outputView);
        benchmark::DoNotOptimize(out[0]);
    }
}

void NodePeer(benchmark::State& state)
{
    const double us = Made().PeerMicroseconds();
    if (us <= 0.0) {
        state.SkipWithError("the JavaScript binding did not run");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(us / 1e6);
}

} // namespace

BENCHMARK(Step)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(NodePeer)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
