#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Preset {

// Carried, copied and printed; nothing in the preset framework fills or reads the pairs.
using BoundBools = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// A macro slider of a preset; parameters refer to it by iSliderID.
struct HyperSlider {
    XqCore::Private::String strName;
    std::uint32_t iSliderID = 0;
    std::uint32_t iSliderType = 0;
    float fMin = 0.0f;
    float fMax = 0.0f;
    float fDefault = 0.0f;
    float fCurrentValue = 0.0f;
    float fSavedValue = 0.0f;
    bool bBiDirectional = false;
    BoundBools iBoundBools;

    HyperSlider() = default;
    // The scale type follows the five floats here, unlike its place among the members.
    HyperSlider(XqCore::Private::String name, std::uint32_t sliderID, float min, float max, float defaultValue,
                float currentValue, float savedValue, std::uint32_t sliderType, bool biDirectional)
        : strName(std::move(name)), iSliderID(sliderID), iSliderType(sliderType), fMin(min), fMax(max),
          fDefault(defaultValue), fCurrentValue(currentValue), fSavedValue(savedValue),
          bBiDirectional(biDirectional)
    {
    }

    // Floats exactly (a NaN equals nothing); iBoundBools takes no part.
    friend bool operator==(const HyperSlider& a, const HyperSlider& b)
    {
        return a.strName == b.strName && a.iSliderID == b.iSliderID && a.iSliderType == b.iSliderType &&
               a.fMin == b.fMin && a.fMax == b.fMax && a.fDefault == b.fDefault &&
               a.fCurrentValue == b.fCurrentValue && a.fSavedValue == b.fSavedValue &&
               a.bBiDirectional == b.bBiDirectional;
    }
};

// A macro check box of a preset; parameters refer to it by iCheckBoxID.
struct MacroCheckBox {
    XqCore::Private::String strName;
    std::uint32_t iCheckBoxID = 0;
    bool bCurrentValue = false;
    bool bSavedValue = false;
    BoundBools iBoundBools;

    MacroCheckBox() = default;
    MacroCheckBox(XqCore::Private::String name, std::uint32_t checkBoxID, bool currentValue, bool savedValue)
        : strName(std::move(name)), iCheckBoxID(checkBoxID), bCurrentValue(currentValue), bSavedValue(savedValue)
    {
    }

    // iBoundBools takes no part.
    friend bool operator==(const MacroCheckBox& a, const MacroCheckBox& b)
    {
        return a.strName == b.strName && a.iCheckBoxID == b.iCheckBoxID && a.bCurrentValue == b.bCurrentValue &&
               a.bSavedValue == b.bSavedValue;
    }
};

} // namespace Preset
