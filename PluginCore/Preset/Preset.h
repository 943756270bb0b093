#pragma once

#include "PluginCore/Preset/HyperSlider.h"
#include "PluginCore/Preset/PresetParam.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace Preset {

// An opaque block of element bytes that a preset carries under a name.
struct ExtraBytes {
    std::vector<std::uint8_t> bytes;
    XqCore::Private::String idPresetCategory;

    friend bool operator==(const ExtraBytes&, const ExtraBytes&) = default;
};

using ExtraBytesMap = std::map<XqCore::Private::String, ExtraBytes>;
using CategoryMap = std::map<XqCore::Private::String, bool>;

// The working model of one preset. A plain value: copies are deep; a moved-from preset is empty.
class Preset {
public:
    ParamMap params;
    ExtraBytesMap extraBytes;
    // For each category identifier whether it is active.
    CategoryMap bActivePresetCategories;
    std::vector<HyperSlider> sliders;
    std::vector<MacroCheckBox> checkBoxes;

    Preset() = default;
    Preset(const Preset&) = default;
    Preset& operator=(const Preset&) = default;
    Preset(Preset&& other) noexcept;
    Preset& operator=(Preset&& other) noexcept;
    ~Preset() = default;

    friend bool operator==(const Preset&, const Preset&) = default;
};

// The target's extra-byte map, a block's category and its name -> the target's block to fill,
// or null to skip that block.
using ExtraBytesFinder = std::function<ExtraBytes*(ExtraBytesMap&, const XqCore::Private::String& idPresetCategory,
                                                   const XqCore::Private::String& name)>;

// The flattened values of a preset, as they travel from one model into another. Carries no
// active categories.
struct SerializedPreset {
    std::map<ParamKey, SerializedParamValue> parameters;
    ExtraBytesMap extraBytes;
    std::vector<HyperSlider> sliders;
    std::vector<MacroCheckBox> checkBoxes;

    SerializedPreset() = default;
    explicit SerializedPreset(const Preset& preset);

    // Assigns each value whose key the target holds as a plain value (other keys are skipped),
    // hands each block to the block the finder returns, and appends the sliders and check boxes.
    // An empty finder throws std::bad_function_call at the first block, after the values were
    // assigned.
    void applyTo(Preset& target, ExtraBytesFinder finder) const;

    friend bool operator==(const SerializedPreset&, const SerializedPreset&) = default;
};

} // namespace Preset
