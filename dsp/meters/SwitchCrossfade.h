#pragma once

#include <cstdint>
#include <vector>

// Switches a multichannel destination between its own content (disengaged) and a source signal
// (engaged) with a raised-cosine ramp of N samples; a change of mind mid-ramp reverses from the
// mirrored position. Owned by one thread (the processing thread of its element). Process,
// ProcessSmooth, SetTarget, Snap and Apply never allocate; Capture allocates only beyond the
// capacity set by EnsureCapacity; construction and SetRampLength allocate.
namespace DSP {

class SwitchCrossfade {
public:
    enum State : std::uint32_t { kDisengaged = 0, kEngaging = 1, kEngaged = 2, kDisengaging = 3 };

    SwitchCrossfade(std::uint32_t channels, std::uint32_t rampLength);

    // Below 2 becomes 1.
    void SetRampLength(std::uint32_t n);
    void SetTarget(bool engaged);
    // Settles at the target's state, stops any ramp, and makes the next switch immediate.
    void Snap();
    void Process(std::uint32_t frames, const float* const* source, float* const* destination);
    // Clears immediate first: every switch after this ramps.
    void ProcessSmooth(std::uint32_t frames, const float* const* source, float* const* destination);
    // Saves the destination's current content (the dry signal); Apply fades towards it.
    void Capture(std::uint32_t frames, float* const* destination);
    void Apply();
    void EnsureCapacity(std::uint32_t frames);

    State GetState() const { return m_state; }
    bool GetTarget() const { return m_target; }
    std::uint32_t GetRampPosition() const { return m_position; }
    bool IsRamping() const { return m_ramping; }
    std::uint32_t GetRampLength() const { return m_rampLength; }
    const std::vector<float>& GetRamp() const { return m_ramp; }

private:
    void UpdateState();

    std::uint32_t m_channels;
    std::uint32_t m_rampLength = 1;
    State m_state = kDisengaged;
    bool m_target = false;
    bool m_immediate = true;
    std::uint32_t m_position = 0;
    bool m_ramping = false;
    std::vector<float> m_ramp;
    std::uint32_t m_capturedFrames = 0;
    bool m_captureValid = false;
    float* const* m_destination = nullptr;
    bool m_capturePending = false;
    std::vector<std::vector<float>> m_saved;
    std::vector<const float*> m_savedPointers;
};

} // namespace DSP
