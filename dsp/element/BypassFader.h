#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace DSP {

// Raised-cosine crossfade between an element's processed and dry signal.
// States: 0 processed, 1 fading to bypass, 2 bypassed, 3 fading back.
// Processing thread (Process, SetTarget, UpdateState): no allocation. SetLength: set-up only.
class BypassFader {
public:
    BypassFader(std::uint32_t numChannels, std::uint32_t length);

    void SetLength(std::uint32_t length);
    std::uint32_t GetLength() const { return m_length; }

    // Sets the target (true = bypassed) and moves the state along.
    void SetTarget(bool bypassed)
    {
        m_target = bypassed;
        UpdateState();
    }
    bool GetTarget() const { return m_target; }
    // Jumps to the end state of the current target.
    void JumpToTarget();
    void SetImmediate(bool immediate) { m_immediate = immediate; }
    void UpdateState();

    int GetState() const { return m_state; }
    bool IsRamping() const { return m_state == 1 || m_state == 3; }

    // Writes the crossfade of channels (processed) and dry into channels.
    void Process(std::uint32_t numFrames, float* const* dry, float* const* channels);

private:
    std::uint32_t m_numChannels;
    std::uint32_t m_length = 1;
    // Read by UI-thread queries while the processing thread moves it.
    std::atomic<int> m_state{0};
    bool m_target = false;
    bool m_immediate = true;
    std::uint32_t m_position = 0;
    bool m_ramping = false;
    std::vector<float> m_ramp;
};

} // namespace DSP
