#include "PluginCore/Preset/Preset.h"

#include <utility>

namespace Preset {

Preset::Preset(Preset&& other) noexcept
    : params(std::move(other.params)), extraBytes(std::move(other.extraBytes)),
      bActivePresetCategories(std::move(other.bActivePresetCategories)), sliders(std::move(other.sliders)),
      checkBoxes(std::move(other.checkBoxes))
{
    other.params.clear();
}

Preset& Preset::operator=(Preset&& other) noexcept
{
    if (this != &other) {
        params = std::move(other.params);
        other.params.clear();
        extraBytes = std::move(other.extraBytes);
        bActivePresetCategories = std::move(other.bActivePresetCategories);
        sliders = std::move(other.sliders);
        checkBoxes = std::move(other.checkBoxes);
    }
    return *this;
}

SerializedPreset::SerializedPreset(const Preset& preset)
    : extraBytes(preset.extraBytes), sliders(preset.sliders), checkBoxes(preset.checkBoxes)
{
    for (const auto& [key, param] : preset.params)
        parameters.emplace(key, SerializeParamValue(param));
}

void SerializedPreset::applyTo(Preset& target, ExtraBytesFinder finder) const
{
    // The finder is the caller's; it is released before this returns, whatever happens.
    const ExtraBytesFinder find = std::move(finder);
    for (const auto& [key, value] : parameters) {
        const auto it = target.params.find(key);
        if (it != target.params.end())
            AssignPlainValue(it->second, value);
    }
    for (const auto& [name, block] : extraBytes) {
        if (ExtraBytes* found = find(target.extraBytes, block.idPresetCategory, name)) {
            found->bytes = block.bytes;
            found->idPresetCategory = block.idPresetCategory;
        }
    }
    target.sliders.insert(target.sliders.end(), sliders.begin(), sliders.end());
    target.checkBoxes.insert(target.checkBoxes.end(), checkBoxes.begin(), checkBoxes.end());
}

} // namespace Preset
