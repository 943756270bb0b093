#pragma once

#include "dsp/blocks/RegionRunner.h"
#include "dsp/element/ElementImpl.h"

namespace DSP {

// Region runs of an element of the framework, through its public face. The framework has no
// region-specific hooks for full-block processing, partial resets or aux input, so every element
// is reset fully between pieces, takes blocks of any length and ignores aux input.
// Threads: the thread that runs the region; it takes the host's processing lock.
class ElementRegionRunElement : public RegionRunElement {
public:
    explicit ElementRegionRunElement(ElementImpl& element) : m_element(element) {}

    std::uint32_t GetNumChannels() const override { return m_element.GetNumChannels(); }
    float GetSamplingRate() const override { return m_element.GetSamplingRate(); }
    std::uint32_t GetProcessingLatency() const override { return m_element.GetLatency(DSPThread); }
    std::uint32_t GetMaxBlockSize() const override { return m_element.GetMaxBlockSize(); }
    bool ModifiesAudio() const override { return m_element.WritesAudio(); }
    void Reset() override { m_element.Reset(); }
    void ResetLaneBuffers() override { m_element.ResetLaneBuffers(); }
    void SetRegionTimeline(std::uint64_t samplePosition) override;
    void ClearRegionTimeline() override { m_element.ClearTimelineOverride(); }
    void ProcessInPlace(std::uint32_t numFrames, float** channels) override
    {
        m_element.ProcessInPlace(numFrames, channels);
    }
    std::string GetRunName() const override;
    std::uint32_t GetRegionMargin() const override { return m_element.GetRegionMargin(); }

private:
    ElementImpl& m_element;
};

// The whole run: under the host's processing lock, deliver pending commands, hand the run settings
// to the job, leave the reset state, run every piece and drop the transport override again.
bool RunRegionProcessing(ElementImpl& element, RegionJob& job);

} // namespace DSP
