#pragma once

#include "dsp/element/ElementDispatcher.h"

#include <cstdint>

// The output gain stage: every channel times one gain set in dB, changes smoothed by a 50 ms
// one-pole so they do not click.
// Threads: construction on the UI thread; the parameter handler, ProcessInPlaceInternal and
// ResetInternal on the processing side under the host's processing lock; no allocation, no lock.
namespace DSP {

class SimpleGain : public ElementDispatcher {
public:
    SimpleGain(ElementHost* host, float samplingRate, ChannelConfig config);
    ~SimpleGain() override;

    float GetGainDB() const { return m_gainDB; }
    float GetTargetGain() const { return m_targetGain; }
    float GetSmoothedGain() const { return m_smoothedGain; }
    float GetSmoothingCoefficient() const { return m_coefficient; }

protected:
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override;
    void ResetInternal() override;

private:
    void OnGain(float gainDB);

    float m_gainDB = 0.0f;
    float m_targetGain = 0.0f;
    float m_smoothedGain = 0.0f;
    float m_coefficient;
    // While set, a new gain applies at once: nothing has been heard since construction or reset.
    bool m_snap = true;
};

} // namespace DSP
