#pragma once

#include "dsp/eq/BandDesign.h"

#include <cstdint>

namespace DSP::Shared::EqualizerIIR {

// A change of the two global percentages; absent fields stay as they are. Setters chain.
struct GlobalParams {
    float boostFlattenGain = 100.0f;
    bool hasBoostFlattenGain = false;
    float narrowWidenQ = 100.0f;
    bool hasNarrowWidenQ = false;

    GlobalParams& SetBoostFlattenGain(float v)
    {
        boostFlattenGain = v;
        hasBoostFlattenGain = true;
        return *this;
    }
    GlobalParams& SetNarrowWidenQ(float v)
    {
        narrowWidenQ = v;
        hasNarrowWidenQ = true;
        return *this;
    }
};

// A change of one band's fields (its enable is not among them); absent fields stay. Setters chain.
struct BandParams {
    std::uint32_t shape = kBell;
    bool hasShape = false;
    float frequency = 1000.0f;
    bool hasFrequency = false;
    float gain = 0.0f;
    bool hasGain = false;
    float q = 0.707f;
    bool hasQ = false;
    bool saturationEnabled = false;
    bool hasSaturationEnabled = false;
    float saturationAmount = 0.0f;
    bool hasSaturationAmount = false;
    float saturationAsymmetry = 0.0f;
    bool hasSaturationAsymmetry = false;

    BandParams& SetShape(std::uint32_t v)
    {
        shape = v;
        hasShape = true;
        return *this;
    }
    BandParams& SetFrequency(float v)
    {
        frequency = v;
        hasFrequency = true;
        return *this;
    }
    BandParams& SetGain(float v)
    {
        gain = v;
        hasGain = true;
        return *this;
    }
    BandParams& SetQ(float v)
    {
        q = v;
        hasQ = true;
        return *this;
    }
    BandParams& SetSaturationEnabled(bool v)
    {
        saturationEnabled = v;
        hasSaturationEnabled = true;
        return *this;
    }
    BandParams& SetSaturationAmount(float v)
    {
        saturationAmount = v;
        hasSaturationAmount = true;
        return *this;
    }
    BandParams& SetSaturationAsymmetry(float v)
    {
        saturationAsymmetry = v;
        hasSaturationAsymmetry = true;
        return *this;
    }
    bool IsEmpty() const
    {
        return !(hasShape || hasFrequency || hasGain || hasQ || hasSaturationEnabled || hasSaturationAmount ||
                 hasSaturationAsymmetry);
    }
};

// A band design carried to the audio thread: coefficients (null when none) and their inputs.
struct PreparedDesign {
    const double* coefficients = nullptr;
    std::uint32_t count = 0;
    const BandDesignParams* inputs = nullptr;
};

} // namespace DSP::Shared::EqualizerIIR
