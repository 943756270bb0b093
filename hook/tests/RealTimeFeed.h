#pragma once

#include "VST3TestHost.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace HookTest {

// Audio fed in 512-frame blocks paced to the sample rate from a processing thread of its own,
// with the host's automation in the block after it was asked for. The source fills each block;
// by default pink noise (Voss-McCartney, eight rows) and a 1 kHz tone, identical in both channels.
class RealTimeFeed {
public:
    static constexpr int kFrames = 512;
    static constexpr double kRate = 48000.0;
    // Fills both channels of the block that starts at frame `first`.
    using Source = std::function<void(long first, float* left, float* right)>;

    static Source PinkNoiseAndTone()
    {
        return [random = std::mt19937(7), rows = std::array<float, 8>{}, counter = std::uint32_t(0)](
                   long first, float* left, float* right) mutable {
            std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
            for (int k = 0; k < kFrames; ++k) {
                ++counter;
                rows[__builtin_ctz(counter) & 7] = uniform(random);
                float pink = 0.0f;
                for (const float r : rows)
                    pink += r;
                const double t = double(first + k) / kRate;
                left[k] = right[k] = 0.02f * pink + static_cast<float>(0.1 * std::sin(2.0 * M_PI * 1000.0 * t));
            }
        };
    }

    explicit RealTimeFeed(Vst3::IAudioProcessor* processor, Source source = PinkNoiseAndTone())
        : m_processor(processor), m_source(std::move(source))
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~RealTimeFeed()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    RealTimeFeed(const RealTimeFeed&) = delete;
    RealTimeFeed& operator=(const RealTimeFeed&) = delete;

    long Blocks() const { return m_blocks.load(); }
    // The transport's state in the blocks from the next one on (playing from the start).
    void SetPlaying(bool playing) { m_playing.store(playing); }
    // Paused, the thread processes nothing until resumed; returns once a block under way is done.
    void Pause(bool paused)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_paused = paused;
        m_wake.notify_all();
        if (paused)
            m_wake.wait(lock, [this] { return m_idle || m_stop; });
    }
    // The change goes out with the next block; true once a block has carried it.
    bool Automate(Vst3::ParamID id, double value)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending.emplace_back(id, value);
        }
        const long asked = ++m_asked;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_carried.load() < asked)
            if (std::chrono::steady_clock::now() > end)
                return false;
            else
                std::this_thread::yield();
        return true;
    }

private:
    void Run()
    {
        std::vector<Vst3TestHost::Bus> in = {{std::vector<float>(kFrames), std::vector<float>(kFrames)}};
        std::vector<Vst3TestHost::Bus> out = in;
        Vst3::ProcessContext context{};
        context.sampleRate = kRate;
        m_processor->setProcessing(1);
        auto next = std::chrono::steady_clock::now();
        const auto period = std::chrono::nanoseconds(static_cast<long>(1e9 * kFrames / kRate));
        for (;;) {
            HookTest::ParameterChanges* changes = nullptr;
            long carried = 0;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (m_paused) {
                    m_idle = true;
                    m_wake.notify_all();
                    m_wake.wait(lock, [this] { return !m_paused || m_stop; });
                    m_idle = false;
                    next = std::chrono::steady_clock::now();
                }
                if (m_stop)
                    break;
                if (!m_pending.empty()) {
                    changes = new HookTest::ParameterChanges;
                    for (const auto& [id, value] : m_pending)
                        changes->Add(id, 0, value);
                    carried = static_cast<long>(m_pending.size());
                    m_pending.clear();
                }
            }
            context.state = m_playing.load() ? Vst3::uint32{Vst3::ProcessContext::kPlaying} : Vst3::uint32{0};
            m_source(static_cast<long>(context.projectTimeSamples), in[0][0].data(), in[0][1].data());
            Vst3TestHost::Process(m_processor, in, out, kFrames, changes, nullptr, &context);
            if (changes)
                changes->release();
            m_carried += carried;
            context.projectTimeSamples += kFrames;
            m_blocks.fetch_add(1);
            next += period;
            std::this_thread::sleep_until(next);
        }
        m_processor->setProcessing(0);
    }

    Vst3::IAudioProcessor* m_processor;
    Source m_source;
    std::atomic<long> m_blocks{0};
    std::atomic<bool> m_playing{true};
    std::atomic<long> m_asked{0}, m_carried{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false, m_paused = false, m_idle = false;
    std::vector<std::pair<Vst3::ParamID, double>> m_pending;
    std::thread m_thread;
};

} // namespace HookTest
