#pragma once

#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/blocks/RunningExp.h"

#include <cstdint>
#include <memory>

// RMS level over all channels of a block, smoothed by a one-pole smoother; a full-scale sine reads 1.
// Owned by the thread that measures (the audio thread for meters): no allocation, no lock.
namespace DSP {

class RMSLevelMeter {
public:
    explicit RMSLevelMeter(std::uint32_t channels = 1);
    virtual ~RMSLevelMeter() = default;
    RMSLevelMeter(const RMSLevelMeter& other);
    RMSLevelMeter& operator=(const RMSLevelMeter& other);

    // Smoother time constant 2T (set-up).
    void SetIntegrationTime(float sampleRate, float integrationTime);
    RunningExp<float>& GetSmoother() { return *m_smoother; }

    float MeasureFrame(const float* values);
    void Reset();

    std::uint32_t GetChannelCount() const { return m_channels; }
    float GetLevel() const { return m_level; }

private:
    friend float MeasureRMSLevel(RMSLevelMeter&, std::uint32_t, const float* const*, float*);
    friend void MeasureRMSLevels(RMSLevelMeter* const*, std::uint32_t, std::uint32_t, const float* const* const*,
                                 float* const*);
    std::uint32_t m_channels;
    float m_reciprocal;
    std::unique_ptr<RunningExp<float>> m_smoother;
    float m_level = 0.0f;
};

// Returns the last level (the stored level for 0 frames); writes every frame's level when output is given.
// Without output the smoother runs in a look-ahead form: within 1.5e-6 of the exact level, and
// within 3e-5 of the per-frame recurrence, whose rounding it does not share.
float MeasureRMSLevel(RMSLevelMeter& meter, std::uint32_t frames, const float* const* channels,
                      float* output = nullptr);
float MeasureRMSLevel(RMSLevelMeter& meter, const MultichannelBufferView<const float>& view,
                      float* output = nullptr);
// MeasureRMSLevel of several meters over the same frame count, meters[i] over channels[i] into
// outputs[i] (required, apart from every channel), side by side so that the smoothers' latencies
// overlap. The same results.
void MeasureRMSLevels(RMSLevelMeter* const* meters, std::uint32_t count, std::uint32_t frames,
                      const float* const* const* channels, float* const* outputs);

// The one-channel form.
class RMSLevelMeterMono {
public:
    RMSLevelMeterMono() : m_smoother(RunningExp<float>::Create()) {}
    virtual ~RMSLevelMeterMono() = default;
    RMSLevelMeterMono(const RMSLevelMeterMono& other)
        : m_smoother(std::make_unique<RunningExp<float>>(*other.m_smoother)), m_level(other.m_level)
    {
    }

    void SetIntegrationTime(float sampleRate, float integrationTime);
    float Process(float x);
    // Replaces every sample by its level.
    float ProcessBuffer(std::uint32_t count, float* values);
    void Reset();
    float GetLevel() const { return m_level; }

private:
    std::unique_ptr<RunningExp<float>> m_smoother;
    float m_level = 0.0f;
};

} // namespace DSP
