/*
 * Provides two small modules for tests, one that multiplies audio by a gain and one that logs
 * changes to a mix value. Parameter callbacks append the new value to public vectors, with its
 * source for the float parameters, so a test can check what arrived and in which order.
 */
#pragma once

#include "dsp/element/ElementDispatcher.h"

#include <cmath>
#include <vector>

namespace DSPTest {

inline const DSP::ChannelConfig kMonoConfig = static_cast<DSP::ChannelConfig>(0);

struct SourceRecord {
    float value;
    DSP::ParamValueSource source;
};

// A gain module: "Gain" in dB drives a linear factor through its processing callback, so a module
// that never received its initial value would be silent.
class GainModule : public DSP::ElementDispatcher {
public:
    static constexpr const char* kModeLabels[] = {"Soft", "Medium", "Hard"};

    explicit GainModule(DSP::ElementHost* host, const char* name = "Gain")
        : DSP::ElementDispatcher(host, name, 48000.0f, kMonoConfig)
    {
        // The members are built before the constructor body runs, so a callback that fires during
        // registration finds its vectors ready.
        AddParam<float>(0, "Gain", value_range<float>{-24.0f, 24.0f}, 0.0f, &gainDb, [this](float db) {
            // Decibels become an amplitude factor: 0 dB gives 1, 20 dB gives 10, and -24 dB about
            // 0.063.
            linear = std::pow(10.0f, db / 20.0f);
            gainCalls.push_back({db, GetCurrentValueSource(DSP::DSPThread).value});
        });
        AddParam<bool>(1, "On", true, AllocateBoolStorage(), [this](bool on) { onCalls.push_back(on); });
        AddParam<unsigned int>(2, "Mode", value_range<unsigned int>{0, 2}, 1u, kModeLabels, &mode).SetKind(0);
    }
    // GainModule's constructor leaves registration open, so this call must follow it; MixModule
    // ends registration in its own constructor.
    void Finish() { FinishParamRegistration(); }

    // Starts outside the range of -24 to 24, so a value that was never written shows up.
    float gainDb = -100.0f;
    float linear = 0.0f;
    unsigned int mode = 0;
    std::vector<SourceRecord> gainCalls;
    std::vector<bool> onCalls;

protected:
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override
    {
        for (std::uint32_t i = 0; i < frames; ++i)
            channels[0][i] *= linear;
    }
};

// A target with a [0, 1] "Mix" whose processing callback counts calls.
class MixModule : public DSP::ElementDispatcher {
public:
    explicit MixModule(DSP::ElementHost* host, const char* name = "Mix")
        : DSP::ElementDispatcher(host, name, 48000.0f, kMonoConfig)
    {
        AddParam<float>(0, "Mix", value_range<float>{0.0f, 1.0f}, 0.25f, &mix, [this](float v) {
            calls.push_back({v, GetCurrentValueSource(DSP::DSPThread).value});
        });
        AddParam<bool>(1, "Enabled", true, &enabled);
        FinishParamRegistration();
    }
    float mix = 0.0f;
    bool enabled = false;
    std::vector<SourceRecord> calls;
};

} // namespace DSPTest
