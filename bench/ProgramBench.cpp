// The standalone program as a user runs it, in real time: VeltraneApp on a virtual display, a
// private sound server playing noise to a null sink at 48 kHz or 44.1 kHz, and beside it parec
// recording the same monitor to nowhere (the least a capturing program can do). Figures: CPU
// seconds per second of captured audio of each process (the program: capture, the seven modules,
// its window's master updates), their ratio, and the program's peak resident memory over the run.
#include "ProcessCpu.h"
#include "tools/testsupport/PulseServer.h"
#include "tools/testsupport/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

long PeakKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// A child with extra variables in its environment, its output to /dev/null.
pid_t Spawn(std::vector<std::string> argv, const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp, args;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

void WriteNoise(const std::string& path, std::uint32_t rate, int seconds)
{
    std::vector<float> samples(static_cast<std::size_t>(rate) * seconds * 2);
    std::uint32_t state = 12345;
    for (float& s : samples) {
        state = state * 1664525u + 1013904223u;
        s = 0.2f * (static_cast<float>(state >> 8) / 16777216.0f - 0.5f);
    }
    PulseTest::WriteFloatWav(path, rate, 2, samples);
}

void ProgramCpu(benchmark::State& state, std::uint32_t rate, int seconds)
{
    double ours = -1.0, peer = -1.0;
    long peak = 0;
    for (auto _ : state) {
        X11Test::XvfbServer display(96, "1920x1080x24");
        PulseTest::PulseServer server({{"sink", rate}});
        if (display.Display().empty() || server.Address().empty())
            break;
        const std::string noise = server.Folder() + "/noise.wav";
        WriteNoise(noise, rate, seconds + 10);
        const std::vector<std::string> env = {"DISPLAY=" + display.Display(), "PULSE_SERVER=" + server.Address()};
        const pid_t app = Spawn({XQ_VELTRANE_APP}, env);
        const pid_t recorder = Spawn({"parec", "--device=sink.monitor", "--format=float32le", "--channels=2",
                                      "--rate=" + std::to_string(rate), "/dev/null"},
                                     env);
        // The window and the capture are up well within this; the figures start after it.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        server.Wake("sink");
        PulseTest::PulseServer::Playback playback(server.Address(), noise, "sink");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double appStart = Bench::ProcessCpuSeconds(app), recorderStart = Bench::ProcessCpuSeconds(recorder);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        ours = (Bench::ProcessCpuSeconds(app) - appStart) / seconds;
        peer = (Bench::ProcessCpuSeconds(recorder) - recorderStart) / seconds;
        peak = PeakKiB(app);
        Stop(recorder);
        Stop(app);
    }
    if (ours < 0 || peer < 0) {
        state.SkipWithError("Xvfb, the sound server, the program or parec did not run");
        return;
    }
    state.counters["program_cpu_per_audio_s"] = ours;
    state.counters["parec_cpu_per_audio_s"] = peer;
    state.counters["ratio_vs_parec"] = peer > 0 ? ours / peer : 0.0;
    state.counters["program_peak_MiB"] = static_cast<double>(peak) / 1024.0;
}

BENCHMARK_CAPTURE(ProgramCpu, 48000_60s, 48000, 60)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(ProgramCpu, 44100_20s, 44100, 20)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
