#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace DSP {

// Whether processing is active: a call is running, or the last one started less than 2500 ms ago
// on a 64-bit millisecond clock; and which thread runs the current call.
// BeginProcessing / EndProcessing: the processing thread, at the start and end of every processing
// call. IsActive / IsProcessingThread: any thread. Nothing blocks or allocates.
class ProcessingActivity {
public:
    using Clock = std::uint64_t (*)();
    static constexpr std::uint64_t kActiveMs = 2500;

    // The clock is the monotonic millisecond tick unless a test injects another.
    explicit ProcessingActivity(Clock clock = nullptr);

    void BeginProcessing();
    void EndProcessing();
    // Any thread: forgets the last call, so processing reads as inactive until the next one
    // (deactivation, reconfiguration).
    void Clear();

    bool IsActive() const;
    // True only on the thread between its BeginProcessing and EndProcessing.
    bool IsProcessingThread() const;
    // 0 on the thread running the current processing call, 1 everywhere else.
    std::uint32_t GetCurrentThreadRole() const { return IsProcessingThread() ? 0 : 1; }

private:
    Clock m_clock;
    std::atomic<bool> m_processing{false};
    std::atomic<bool> m_everStarted{false};
    std::atomic<std::uint64_t> m_startTick{0};
    std::atomic<std::thread::id> m_thread{};
};

} // namespace DSP
