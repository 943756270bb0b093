#pragma once

#include "PluginCore/Preset/Preset.h"

#include <ostream>

// Diagnostic text forms of the preset records. Scalars follow the stream's formatting (floats as
// doubles, bools as the stream writes them), texts end at their first NUL, bytes are written raw.
namespace Preset {

std::ostream& operator<<(std::ostream& os, const checked_value<float>& value);
std::ostream& operator<<(std::ostream& os, const checked_value<bool>& value);
std::ostream& operator<<(std::ostream& os, const checked_value<unsigned int>& value);
std::ostream& operator<<(std::ostream& os, const BoundBools& pairs);
std::ostream& operator<<(std::ostream& os, const HyperSlider& slider);
std::ostream& operator<<(std::ostream& os, const MacroCheckBox& checkBox);
std::ostream& operator<<(std::ostream& os, const std::vector<HyperSlider>& sliders);
std::ostream& operator<<(std::ostream& os, const std::vector<MacroCheckBox>& checkBoxes);
std::ostream& operator<<(std::ostream& os, const ExtraBytes& block);
std::ostream& operator<<(std::ostream& os, const ExtraBytesMap& blocks);
std::ostream& operator<<(std::ostream& os, const CategoryMap& categories);
template <class T> std::ostream& operator<<(std::ostream& os, const PresetParam<T>& param);
std::ostream& operator<<(std::ostream& os, const PresetParamVariant& param);
std::ostream& operator<<(std::ostream& os, const ParamKey& key);
std::ostream& operator<<(std::ostream& os, const SerializedParamValue& value);
// In the map's iteration order.
std::ostream& operator<<(std::ostream& os, const ParamMap& params);
std::ostream& operator<<(std::ostream& os, const std::map<ParamKey, SerializedParamValue>& parameters);
std::ostream& operator<<(std::ostream& os, const Preset& preset);
std::ostream& operator<<(std::ostream& os, const SerializedPreset& preset);

extern template std::ostream& operator<<(std::ostream&, const PresetParam<float>&);
extern template std::ostream& operator<<(std::ostream&, const PresetParam<bool>&);
extern template std::ostream& operator<<(std::ostream&, const PresetParam<unsigned int>&);

} // namespace Preset
