/*
 * Writes preset records as nested, human-readable text for diagnostics. Output runs from the whole
 * preset down through its maps and lists to single parameters and scalars, each operator handing
 * its members to the next one. WriteScalar, WriteChecked, WriteEntries and WriteList hold the
 * shared formatting. Nothing here sets stream flags, so precision and bool format are whatever the
 * caller left on the stream.
 */
#include "PluginCore/Preset/PresetText.h"

namespace Preset {

namespace {

// Must stay ahead of the templates below: argument-dependent lookup on a String does not search
// this namespace, so they find the operator only by its earlier declaration.
std::ostream& operator<<(std::ostream& os, const XqCore::Private::String& text)
{
    return os << text.c_str();
}

void WriteScalar(std::ostream& os, float v)
{
    os << static_cast<double>(v);
}
void WriteScalar(std::ostream& os, bool v)
{
    os << v;
}
void WriteScalar(std::ostream& os, unsigned int v)
{
    os << v;
}

template <class T> std::ostream& WriteChecked(std::ostream& os, const checked_value<T>& value)
{
    // An absent value prints fixed text in which T is literal, the same for all three types; any
    // value left in the record is not shown.
    if (value.valid)
        WriteScalar(os, value.value);
    else
        os << "checked_value<T>()";
    return os;
}

// "{{ key, value }}" per entry, nothing between entries.
template <class Map> std::ostream& WriteEntries(std::ostream& os, const Map& map)
{
    // A ParamKey brings its own braces, so a parameter entry starts as {{ {{ Amp, Gain }},
    // PresetParam{ and so on.
    for (const auto& [key, value] : map)
        os << "{{ " << key << ", " << value << " }}";
    return os;
}

template <class List> std::ostream& WriteList(std::ostream& os, const List& list)
{
    os << "[";
    bool first = true;
    for (const auto& item : list) {
        // Puts the comma before each item but the first, so one item gives [a], two give [a,b] and
        // none gives [].
        if (!first)
            os << ",";
        first = false;
        os << item;
    }
    return os << "]";
}

} // namespace

std::ostream& operator<<(std::ostream& os, const checked_value<float>& value)
{
    return WriteChecked(os, value);
}
std::ostream& operator<<(std::ostream& os, const checked_value<bool>& value)
{
    return WriteChecked(os, value);
}
std::ostream& operator<<(std::ostream& os, const checked_value<unsigned int>& value)
{
    return WriteChecked(os, value);
}

std::ostream& operator<<(std::ostream& os, const BoundBools& pairs)
{
    for (const auto& [a, b] : pairs)
        os << "{{ " << a << ", " << b << " }}";
    return os;
}

std::ostream& operator<<(std::ostream& os, const HyperSlider& s)
{
    os << "HyperSlider{ " << "strName: " << s.strName << "iSliderID: " << s.iSliderID
       << ", iSliderType: " << s.iSliderType << "fMin: ";
    WriteScalar(os, s.fMin);
    os << "fMax: ";
    WriteScalar(os, s.fMax);
    os << ", fDefault: ";
    WriteScalar(os, s.fDefault);
    os << "fCurrentValue: ";
    WriteScalar(os, s.fCurrentValue);
    os << ", fSavedValue: ";
    WriteScalar(os, s.fSavedValue);
    os << "bBiDirectional: " << s.bBiDirectional << ", iBoundBools: " << s.iBoundBools << " }";
    return os;
}

std::ostream& operator<<(std::ostream& os, const MacroCheckBox& c)
{
    return os << "MacroCheckBox{ " << "strName: " << c.strName << ", iCheckBoxID: " << c.iCheckBoxID
              << ", bCurrentValue: " << c.bCurrentValue << ", bSavedValue: " << c.bSavedValue
              << ", iBoundBools: " << c.iBoundBools << " }";
}

std::ostream& operator<<(std::ostream& os, const std::vector<HyperSlider>& sliders)
{
    return WriteList(os, sliders);
}
std::ostream& operator<<(std::ostream& os, const std::vector<MacroCheckBox>& checkBoxes)
{
    return WriteList(os, checkBoxes);
}

std::ostream& operator<<(std::ostream& os, const ExtraBytes& block)
{
    os << "ExtraBytes{ " << "bytes: " << "[";
    for (std::size_t i = 0; i < block.bytes.size(); ++i) {
        if (i)
            os << ",";
        // The cast writes the byte itself and not its number: 65 comes out as A, and a 0 puts a
        // NUL into the text, so the result needs a length-aware string.
        os << static_cast<char>(block.bytes[i]);
    }
    return os << "]" << ", idPresetCategory: " << block.idPresetCategory << " }";
}

std::ostream& operator<<(std::ostream& os, const ExtraBytesMap& blocks)
{
    return WriteEntries(os, blocks);
}
std::ostream& operator<<(std::ostream& os, const CategoryMap& categories)
{
    return WriteEntries(os, categories);
}

// Range and bAssigned are not printed. Two parameters that differ only in range therefore compare
// unequal yet read the same.
template <class T> std::ostream& operator<<(std::ostream& os, const PresetParam<T>& p)
{
    os << "PresetParam{ " << "tValue: " << p.tValue << ", tStartValue: " << p.tStartValue
       << ", tEndValue: " << p.tEndValue << ", idPresetCategory: " << p.idPresetCategory
       << ", iSliderID: " << p.iSliderID << ", iCheckBoxID: " << p.iCheckBoxID << ", iScaleType: " << p.iScaleType
       << ", bInvert: " << p.bInvert << ", defaultValue: ";
    WriteScalar(os, p.defaultValue);
    return os << " }";
}
// The header only declares the template, so other files link against these three instantiations; a
// new kind in PresetParamVariant needs one here too.
template std::ostream& operator<<(std::ostream&, const PresetParam<float>&);
template std::ostream& operator<<(std::ostream&, const PresetParam<bool>&);
template std::ostream& operator<<(std::ostream&, const PresetParam<unsigned int>&);

std::ostream& operator<<(std::ostream& os, const PresetParamVariant& param)
{
    // Prints the held alternative without naming its type: an unsigned 1 and a float 1 look alike.
    std::visit([&](const auto& p) { os << p; }, param);
    return os;
}

std::ostream& operator<<(std::ostream& os, const ParamKey& key)
{
    return os << "{{ " << key.first << ", " << key.second << " }}";
}

std::ostream& operator<<(std::ostream& os, const SerializedParamValue& value)
{
    if (const float* f = std::get_if<float>(&value))
        WriteScalar(os, *f);
    else
        WriteScalar(os, std::get<unsigned int>(value));
    return os;
}

std::ostream& operator<<(std::ostream& os, const ParamMap& params)
{
    return WriteEntries(os, params);
}
// std::map walks its keys by ParamKey's operator<, element first and then parameter, so equal maps
// print in the same order.
std::ostream& operator<<(std::ostream& os, const std::map<ParamKey, SerializedParamValue>& parameters)
{
    return WriteEntries(os, parameters);
}

std::ostream& operator<<(std::ostream& os, const Preset& preset)
{
    // The params part follows an unordered map, so equal presets can print differently; compare
    // them with operator== and not by their text.
    return os << "Preset{ " << "params: " << preset.params << ", extraBytes: " << preset.extraBytes
              << ", bActivePresetCategories: " << preset.bActivePresetCategories << ", sliders: " << preset.sliders
              << ", checkBoxes: " << preset.checkBoxes << " }";
}

std::ostream& operator<<(std::ostream& os, const SerializedPreset& preset)
{
    return os << "SerializedPreset{ " << " parameters: " << preset.parameters << ", extraBytes: " << preset.extraBytes
              << ", sliders: " << preset.sliders << ", checkBoxes " << preset.checkBoxes << " }";
}

} // namespace Preset
