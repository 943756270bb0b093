#pragma once

#include <cstdint>
#include <functional>

// Makes a discontinuous change inaudible: on a trigger the block fades out with a raised-cosine
// ramp, the owner's switch function runs at the bottom of the fade, the output holds (silence or
// a signal the owner supplies) and fades back in. No locking, no atomics: Trigger, Release, Stop
// and Process run on the owner's audio thread, between blocks; Process allocates nothing. The
// setters allocate when the function objects do (set-up).
class TransitionFader {
public:
    using SwitchFunction = std::function<void(TransitionFader&)>;
    // (fader, offset, count): per-channel pointers to count samples shown in place of the signal.
    using SourceFunction = std::function<const float* const*(TransitionFader&, std::uint32_t, std::uint32_t)>;

    enum Phase : std::int32_t { kIdle = 0, kFadingOut = 1, kHolding = 2, kFadingIn = 3 };

    TransitionFader(std::int32_t channels, std::uint32_t fadeOutLength, std::int32_t holdLength,
                    std::uint32_t fadeInLength);

    void SetSwitchFunction(SwitchFunction function) { m_switch.swap(function); }
    void SetSourceFunction(SourceFunction function) { m_source.swap(function); }

    void Trigger();
    void StartFadeOut();
    void Release();
    void Stop();
    // In place on the channel table.
    void Process(std::uint32_t frames, float* const* channels);

    std::int32_t GetPhase() const { return m_phase; }
    std::uint32_t GetPosition() const { return m_position; }
    bool IsInactive() const { return m_inactive; }
    bool IsHoldTimed() const { return m_timedHold; }
    bool IsRetriggerPending() const { return m_retriggerPending; }

private:
    void Ramp(std::uint32_t length, bool fadeIn, float* const* channels, std::uint32_t& offset,
              std::uint32_t& frames);
    void CallSwitch()
    {
        if (m_switch) {
            m_switch(*this);
        }
    }

    std::int32_t m_channels;
    std::int32_t m_phase = kIdle;
    std::uint32_t m_fadeOutLength;
    std::int32_t m_holdLength;
    std::uint32_t m_fadeInLength;
    std::uint32_t m_position = 0;
    std::uint32_t m_phaseStart = 0;
    bool m_timedHold = false;
    bool m_retriggerPending = false;
    bool m_releasePending = false;
    bool m_inactive = true;
    SwitchFunction m_switch;
    SourceFunction m_source;
};
