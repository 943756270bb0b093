/*
 * Supplies small dispatcher elements and UI-side helpers for the host tests. Each element
 * registers its parameters in the constructor, binding them to public fields, and closes with
 * FinishParamRegistration. UIValue and SetUI address parameters by name on the UI side, while
 * GainModule shows a change travelling on to processing, where its handler turns decibels into the
 * factor applied to the samples.
 */
#pragma once

#include "dsp/element/ElementDispatcher.h"

#include <cmath>
#include <cstdint>

namespace DSPHostTest {

inline const DSP::ChannelConfig kMono = static_cast<DSP::ChannelConfig>(0);

// Parameters of every type and every storage kind: kind 0 is saved with the state, 1 in the
// settings store, 2 nowhere.
class AllKindsModule : public DSP::ElementDispatcher {
public:
    static constexpr const char* kModes[] = {"Soft", "Medium", "Hard"};
    static constexpr const char* kStyles[] = {"A", "B", "C", "D"};

    explicit AllKindsModule(DSP::ElementHost* host, const char* name = "All Kinds")
        : DSP::ElementDispatcher(host, name, 48000.0f, kMono)
    {
        AddParam<float>(0, "Gain", value_range<float>{-24.0f, 24.0f}, 0.0f, &gain).SetKind(0);
        AddParam<bool>(1, "On", true, &on).SetKind(0);
        // Three labels match the range 0 to 2, so the default 1 selects "Medium".
        AddParam<unsigned int>(2, "Mode", value_range<unsigned int>{0, 2}, 1u, kModes, &mode).SetKind(0);
        AddParam<float>(3, "Cfg Level", value_range<float>{-60.0f, 0.0f}, -6.0f, &cfgLevel).SetKind(1);
        AddParam<bool>(4, "Cfg/Flag", false, &cfgFlag).SetKind(1);
        AddParam<unsigned int>(5, "Cfg\\Style", value_range<unsigned int>{0, 3}, 2u, kStyles, &cfgStyle)
            .SetKind(1);
        AddParam<float>(6, "Scratch", value_range<float>{0.0f, 1.0f}, 0.5f, &scratch).SetKind(2);
        AddParam<float>(7, "Width", value_range<float>{0.0f, 200.0f}, 100.0f, &width).SetKind(0);
        FinishParamRegistration();
    }

    // The fields start at zero, which differs from several registered defaults, such as 100 for
    // width.
    float gain = 0, cfgLevel = 0, scratch = 0, width = 0;
    bool on = false, cfgFlag = false;
    unsigned int mode = 0, cfgStyle = 0;
};

// Only parameters that are not saved with the state.
class ConfigOnlyModule : public DSP::ElementDispatcher {
public:
    explicit ConfigOnlyModule(DSP::ElementHost* host)
        : DSP::ElementDispatcher(host, "Config Only", 48000.0f, kMono)
    {
        AddParam<float>(0, "Level", value_range<float>{-60.0f, 0.0f}, -6.0f, &level).SetKind(1);
        AddParam<bool>(1, "Hidden", false, &hidden).SetKind(2);
        FinishParamRegistration();
    }
    float level = 0;
    bool hidden = false;
};

// An unknown name gives T{}, which looks the same as a stored zero or false. T has to be the
// parameter's own type, since std::get does not convert.
template <class T> T UIValue(const DSP::Element& element, const char* name)
{
    const auto& params = element.GetParams();
    const auto it = params.find(XqCore::Private::String(name));
    if (it == params.end())
        return T{};
    return std::get<T>(it->second.ReadValue(DSP::UIThread));
}

inline void SetUI(DSP::Element& element, const char* name, const DSP::ParamValue& value)
{
    element.SetParamValueByID(DSP::UIThread, XqCore::Private::String(name), value);
}

} // namespace DSPHostTest

namespace DSPHostTest {

// Multiplies by a linear gain that its processing-side handler derives from "Gain" in dB.
class GainModule : public DSP::ElementDispatcher {
public:
    explicit GainModule(DSP::ElementHost* host) : DSP::ElementDispatcher(host, "Gain", 48000.0f, kMono)
    {
        // The handler keeps linear in step with the parameter: 0 dB gives 1, and -20 dB gives 0.1.
        AddParam<float>(0, "Gain", value_range<float>{-24.0f, 24.0f}, 0.0f, &gainDb,
                        [this](float db) { linear = std::pow(10.0f, db / 20.0f); });
        FinishParamRegistration();
    }
    float gainDb = 0;
    float linear = 0;

protected:
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override
    {
        // Only channel 0 is touched, matching the mono configuration given to the base class.
        for (std::uint32_t i = 0; i < frames; ++i)
            channels[0][i] *= linear;
    }
};

} // namespace DSPHostTest
