#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// In a test body: skips the test, with the message, when its server did not start.
#define XQ_SKIP_WITHOUT_PULSE(server)                                                                                  \
    if ((server).Address().empty())                                                                                    \
    GTEST_SKIP() << "pulseaudio could not start a private server"

namespace PulseTest {

// Writes a WAV file of interleaved 32-bit float frames (what paplay plays).
inline void WriteFloatWav(const std::string& path, std::uint32_t rate, std::uint16_t channels,
                          const std::vector<float>& samples)
{
    std::ofstream file(path, std::ios::binary);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 4);
    const auto u32 = [&file](std::uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&file](std::uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    file.write("RIFF", 4);
    u32(36 + dataBytes);
    file.write("WAVEfmt ", 8);
    u32(16);
    u16(3);
    u16(channels);
    u32(rate);
    u32(rate * channels * 4);
    u16(static_cast<std::uint16_t>(channels * 4));
    u16(32);
    file.write("data", 4);
    u32(dataBytes);
    file.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
}

// One null sink of the server: its monitor is what loopback capture records.
struct NullSink {
    std::string name;
    std::uint32_t rate = 48000;
    std::uint32_t channels = 2;
    std::string format = "float32le";
    // A channel map in the server's words ("mono", "front-left,front-right"); empty: the server's default for the count.
    std::string channelMap;
};

// A sound server of the test's own: a temporary 0700 folder serves as its HOME and
// XDG_RUNTIME_DIR and holds its unix socket; it starts with the given null sinks (the first one is
// the default), takes anonymous clients, never exits when idle, and is stopped by its pid with the
// object. Address() is empty while it does not run (pulseaudio missing or not starting).
class PulseServer {
public:
    explicit PulseServer(std::vector<NullSink> sinks = {NullSink{"s48"}}) : m_sinks(std::move(sinks))
    {
        char folder[] = "/tmp/xq-pulse-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        m_folder = folder;
        m_socket = m_folder + "/native";
        Start();
    }
    ~PulseServer()
    {
        Stop();
        if (!m_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // "unix:<socket>", what PULSE_SERVER takes; empty while the server does not run.
    const std::string& Address() const { return m_address; }
    const std::string& Folder() const { return m_folder; }
    // The server's process, -1 while it does not run.
    pid_t Pid() const { return m_pid; }

    // Starts the server (again) on the same socket with the sinks it was made with; true when it
    // answers.
    bool Start()
    {
        if (m_pid > 0 || m_folder.empty())
            return !m_address.empty();
        std::ofstream script(m_folder + "/default.pa");
        script << "load-module module-native-protocol-unix socket=" << m_socket << " auth-anonymous=1\n";
        for (const NullSink& sink : m_sinks)
            script << "load-module " << NullSinkArguments(sink) << "\n";
        if (!m_sinks.empty())
            script << "set-default-sink " << m_sinks.front().name << "\n";
        script.close();
        unlink(m_socket.c_str());
        m_pid = fork();
        if (m_pid == 0) {
            // The server ends with the test program, also when that one dies.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            setenv("HOME", m_folder.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
            setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
            unsetenv("PULSE_SERVER");
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            const int log = open((m_folder + "/server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(log, 1);
            dup2(log, 2);
            const std::string file = m_folder + "/default.pa";
            execlp("pulseaudio", "pulseaudio", "-n", "-F", file.c_str(), "--daemonize=no", "--exit-idle-time=-1",
                   "--use-pid-file=no", "--realtime=no", "--high-priority=no", "--disallow-exit",
                   "--log-target=stderr", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (m_pid < 0) {
            m_pid = -1;
            return false;
        }
        m_address = "unix:" + m_socket;
        // The socket appears when its module loads; the server answers once start-up is complete,
        // which a machine loaded far past its cores can delay by tens of seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            struct stat info{};
            if (stat(m_socket.c_str(), &info) == 0 && Pactl("info"))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Stop();
        return false;
    }

    // Ends the server: SIGTERM, or SIGKILL for a crash.
    void Stop(int signal = SIGTERM)
    {
        if (m_pid > 0) {
            kill(m_pid, signal);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
        m_address.clear();
    }

    // Runs pactl against this server; false when it fails.
    bool Pactl(const std::string& arguments) const { return Run("pactl " + arguments); }
    // Suspends and resumes a sink, which restarts its clock at the latency its streams ask for: a
    // fresh null sink sleeps two seconds before it first renders, and its monitor is silent till then.
    bool Wake(const std::string& sink) const
    {
        return Pactl("suspend-sink " + sink + " 1") && Pactl("suspend-sink " + sink + " 0");
    }
    // pactl's standard output, or empty when it fails.
    std::string PactlOutput(const std::string& arguments) const
    {
        std::string output;
        if (m_address.empty())
            return output;
        const std::string command = "PULSE_SERVER=" + m_address + " pactl " + arguments + " 2>/dev/null";
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            std::size_t n = 0;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                output.append(buffer, n);
            if (pclose(pipe) != 0)
                output.clear();
        }
        return output;
    }
    // Loads another null sink; its module index, or -1.
    int LoadNullSink(const NullSink& sink) const
    {
        const std::string index = PactlOutput("load-module " + NullSinkArguments(sink));
        return index.empty() ? -1 : std::atoi(index.c_str());
    }
    // Plays a sound file to a sink in the background until the object goes (paplay waits seconds for
    // a null sink to drain, so a test ends the player once it has captured what it needs).
    class Playback {
    public:
        Playback(const std::string& address, const std::string& file, const std::string& sink)
        {
            if (address.empty())
                return;
            m_pid = fork();
            if (m_pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                setenv("PULSE_SERVER", address.c_str(), 1);
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                const std::string device = "--device=" + sink;
                execlp("paplay", "paplay", device.c_str(), file.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
        }
        ~Playback()
        {
            if (m_pid > 0) {
                kill(m_pid, SIGTERM);
                waitpid(m_pid, nullptr, 0);
            }
        }
        Playback(const Playback&) = delete;
        Playback& operator=(const Playback&) = delete;
        bool Started() const { return m_pid > 0; }

    private:
        pid_t m_pid = -1;
    };

private:
    static std::string NullSinkArguments(const NullSink& sink)
    {
        std::string arguments = "module-null-sink sink_name=" + sink.name + " rate=" + std::to_string(sink.rate)
                                + " channels=" + std::to_string(sink.channels) + " format=" + sink.format;
        if (!sink.channelMap.empty())
            arguments += " channel_map=" + sink.channelMap;
        return arguments;
    }

    bool Run(const std::string& command) const
    {
        if (m_address.empty())
            return false;
        const std::string line = "PULSE_SERVER=" + m_address + " " + command + " >/dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    }

    std::vector<NullSink> m_sinks;
    std::string m_folder;
    std::string m_socket;
    std::string m_address;
    pid_t m_pid = -1;
};

} // namespace PulseTest
