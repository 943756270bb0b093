#pragma once

// Peak envelope of a multichannel signal: the largest magnitude across the channels, held and
// released by a constant factor per sample until a larger peak arrives.
// Setters: between blocks on the processing thread. Process: audio thread, no allocation, no lock.
namespace DSP {

class PeakEnvelope {
public:
    explicit PeakEnvelope(int channels) : m_channels(channels) {}

    // After `time` seconds without a new peak the held value is 1 - 1/e of the peak.
    void SetReleaseTime(float time, float sampleRate);
    // Nothing changes when fraction > 1.
    void SetRelease(float time, float sampleRate, float fraction);
    static float ReleaseFactor(float time, float sampleRate, float fraction);
    void SetReleaseFactor(float factor) { m_release = factor; }

    float ProcessFrame(const float* frame);
    // One held value per frame into output.
    void Process(unsigned frames, const float* const* channels, float* output);
    // Process without the per-frame values, only the held one: eight frames a step, the held
    // value released by r^8 and each frame's peak by r^(7 - j) (powers taken as the recursion
    // takes them), so that one multiplication per step waits on the last. Within 2e-4 (relative)
    // of Process, whose roundings it does not share.
    void ProcessHeld(unsigned frames, const float* const* channels);
    // Process of several envelopes over the same frame count, envelopes[i] over channels[i] into
    // outputs[i] (no output shared with another or with any channel), four recursions per
    // register so that their latencies overlap. The same results.
    static void ProcessSeveral(PeakEnvelope* const* envelopes, unsigned count, unsigned frames,
                               const float* const* const* channels, float* const* outputs);

    void Reset() { m_held = 0.0f; }
    float GetHeld() const { return m_held; }
    float GetReleaseFactor() const { return m_release; }
    int GetChannelCount() const { return m_channels; }

private:
    int m_channels;
    float m_held = 0.0f;
    float m_release = 0.0f;
};

} // namespace DSP
