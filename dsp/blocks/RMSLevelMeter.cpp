#include "dsp/blocks/RMSLevelMeter.h"

#include <cmath>

namespace DSP {
namespace {
constexpr float kSqrt2 = 1.41421356f;
}

RMSLevelMeter::RMSLevelMeter(std::uint32_t channels)
    : m_channels(channels), m_reciprocal(channels ? 1.0f / static_cast<float>(channels) : 0.0f),
      m_smoother(RunningExp<float>::Create())
{
}

RMSLevelMeter::RMSLevelMeter(const RMSLevelMeter& other)
    : m_channels(other.m_channels), m_reciprocal(other.m_reciprocal),
      m_smoother(std::make_unique<RunningExp<float>>(*other.m_smoother)), m_level(other.m_level)
{
}

RMSLevelMeter& RMSLevelMeter::operator=(const RMSLevelMeter& other)
{
    if (this != &other) {
        m_channels = other.m_channels;
        m_reciprocal = other.m_reciprocal;
        *m_smoother = *other.m_smoother;
        m_level = other.m_level;
    }
    return *this;
}

void RMSLevelMeter::SetIntegrationTime(float sampleRate, float integrationTime)
{
    m_smoother->SetTimeConstant(2.0f * integrationTime, sampleRate, 0.0f);
}

float RMSLevelMeter::MeasureFrame(const float* values)
{
    float sum = 0.0f;
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        sum += values[c] * values[c];
    }
    m_level = std::sqrt(m_smoother->Process(sum * m_reciprocal)) * kSqrt2;
    return m_level;
}

void RMSLevelMeter::Reset()
{
    m_level = 0.0f;
    m_smoother->Reset();
}

float MeasureRMSLevel(RMSLevelMeter& meter, std::uint32_t frames, const float* const* channels, float* output)
{
    if (frames == 0) {
        return meter.GetLevel();
    }
    // A local smoother keeps its state in a register: the output stores could alias the meter's.
    RunningExp<float> smoother = *meter.m_smoother;
    const std::uint32_t channelCount = meter.m_channels;
    const float reciprocal = meter.m_reciprocal;
    float level = meter.m_level;
    for (std::uint32_t i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (std::uint32_t c = 0; c < channelCount; ++c) {
            const float x = channels[c][i];
            sum += x * x;
        }
        level = std::sqrt(smoother.Process(sum * reciprocal)) * kSqrt2;
        if (output) {
            output[i] = level;
        }
    }
    *meter.m_smoother = smoother;
    meter.m_level = level;
    return level;
}

float MeasureRMSLevel(RMSLevelMeter& meter, const MultichannelBufferView<const float>& view, float* output)
{
    if (view.ChannelCount() == 0) {
        return MeasureRMSLevel(meter, 0, nullptr, output);
    }
    return MeasureRMSLevel(meter, view.frames, view.ChannelPointers(), output);
}

void RMSLevelMeterMono::SetIntegrationTime(float sampleRate, float integrationTime)
{
    m_smoother->SetTimeConstant(2.0f * integrationTime, sampleRate, 0.0f);
}

float RMSLevelMeterMono::Process(float x)
{
    m_level = std::sqrt(m_smoother->ProcessSquared(x)) * kSqrt2;
    return m_level;
}

float RMSLevelMeterMono::ProcessBuffer(std::uint32_t count, float* values)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        values[i] = Process(values[i]);
    }
    return m_level;
}

void RMSLevelMeterMono::Reset()
{
    m_level = 0.0f;
    m_smoother->Reset();
}

} // namespace DSP
