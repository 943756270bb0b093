/*
 * Gives the preset tests one fixed preset kind to work on: Layout() builds the parameters,
 * categories and extra-byte block, and TestPresetFile supplies the names, versions and acceptance
 * rules that the preset file base class asks for through virtual calls. Without a DSP interface
 * the object starts from Layout(), so a test can change presetData, save it, and load it into a
 * second object that started out the same. Small helpers read and write raw files, fetch typed
 * values and build compressed containers.
 */
#pragma once

#include "PluginCore/Preset/LegacyPresetFileHandlerBase.h"
#include "PluginCore/Preset/PresetFileBase.h"
#include "tools/testsupport/TempFolder.h"

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

namespace PresetTest {

using Str = XqCore::Private::String;

template <class T>
Preset::PresetParamVariant Param(const char* category, T defaultValue, value_range<T> range)
{
    Preset::PresetParam<T> p;
    p.idPresetCategory = Str(category);
    p.defaultValue = defaultValue;
    p.tValue = defaultValue;
    p.range = range;
    return p;
}

// Three categories; a float, a bool, an enumeration with the whole unsigned range and a small
// float; one extra-byte block.
inline Preset::Preset Layout()
{
    Preset::Preset p;
    p.bActivePresetCategories = {{"Dynamics", true}, {"Texts", true}, {"Tone", true}};
    p.params.emplace(Preset::ParamKey{"Amp", "Gain"}, Param<float>("Tone", 0.0f, {-20.0f, 20.0f}));
    p.params.emplace(Preset::ParamKey{"Amp", "Fine"}, Param<float>("Tone", 0.0f, {-1.0f, 1.0f}));
    p.params.emplace(Preset::ParamKey{"Amp", "Enabled"}, Param<bool>("Dynamics", true, {false, true}));
    p.params.emplace(Preset::ParamKey{"Amp", "Mode"},
                     Param<unsigned int>("Dynamics", 1u, {0u, std::numeric_limits<unsigned int>::max()}));
    p.extraBytes[Str("State")] = Preset::ExtraBytes{{}, Str("Texts")};
    return p;
}

// Root "TestPreset", plug-in 2.100 (build 7), params version 3. A root with a "Refused" attribute
// fails the layout test although its versions pass.
class TestPresetFile : public Preset::PresetFileBase {
public:
    explicit TestPresetFile(Preset::PresetDSPInterfaceBase* dsp = nullptr) : m_dsp(dsp)
    {
        if (dsp) {
            Initialise();
        } else {
            // The reset has to run in this constructor: during the base constructor a virtual call
            // would not yet reach the override that installs Layout().
            CreateLegacyHandler();
            ResetToDefaults();
        }
    }
    Preset::PresetDSPInterfaceBase* GetDSPInterface() override { return m_dsp; }
    void ResetToDefaults() override
    {
        if (m_dsp)
            PresetFileBase::ResetToDefaults();
        else
            presetData = Layout();
    }
    Str GetRootElementName() const override { return Str("TestPreset"); }
    std::uint32_t GetPluginVersion() const override { return 2100; }
    std::uint32_t GetPluginBuild() const override { return 7; }
    std::uint32_t GetParamsVersion() const override { return 3; }
    bool IsParamsVersionSupported(std::optional<std::uint32_t> v) const override { return v && *v >= 2 && *v <= 3; }
    // Integer division keeps the major number: 2000 and 2999 give 2 and pass, 3000 gives 3 and
    // fails, and a missing version fails before it is read.
    bool IsPluginVersionSupported(std::optional<std::uint32_t> v) const override { return v && *v / 1000 == 2; }
    bool IsFileTypeSupported(const Str& name) const override { return name == "TestPreset"; }
    bool AcceptsFile(const Preset::XqTiXmlElement& root) override
    {
        return !root.Attribute("Refused") && PresetFileBase::AcceptsFile(root);
    }
    // Version 2 knew "Amp/Volume", renamed to "Amp/Gain".
    Preset::SerializedPreset UpgradeData(Preset::SerializedPreset record, std::uint32_t from) override
    {
        upgradedFrom = from;
        const Preset::ParamKey old{"Amp", "Volume"};
        if (auto it = record.parameters.find(old); it != record.parameters.end()) {
            // The value is copied to the new key before the old entry is erased, since erasing
            // makes the iterator unusable. If a record holds both keys, the value of Volume wins.
            record.parameters.insert_or_assign(Preset::ParamKey{"Amp", "Gain"}, it->second);
            record.parameters.erase(it);
        }
        return record;
    }
    std::optional<std::uint32_t> upgradedFrom;

private:
    Preset::PresetDSPInterfaceBase* m_dsp;
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

template <class T> T ValueOf(const Preset::Preset& preset, const char* element, const char* param)
{
    // A missing key or a T other than the stored kind throws, which gtest reports as a failure of
    // the running test.
    return std::get<Preset::PresetParam<T>>(preset.params.at(Preset::ParamKey{element, param})).tValue.value;
}

// The compressed container: a little-endian length (announced, not necessarily the true one), then
// the zlib stream of the text.
inline std::string Container(const std::string& text, std::uint32_t announced)
{
    // compressBound gives the worst-case size; compress then overwrites size with the real length,
    // and out is cut to it below.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(4 + size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data() + 4), &size, reinterpret_cast<const Bytef*>(text.data()),
             static_cast<uLong>(text.size()));
    out.resize(4 + size);
    // Lowest byte first: 300 is 0x12C and is stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(announced >> (8 * i));
    return out;
}

inline std::string MessageOf(const Preset::PresetError& error)
{
    return error.GetFormattedMessage().StdString();
}

} // namespace PresetTest
