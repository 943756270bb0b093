#pragma once

#include "dsp/chain/DSPSet.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/host/ElementParamData.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace PluginStateTest {

inline const DSP::ChannelConfig kMono = static_cast<DSP::ChannelConfig>(0);

// Saved parameters of every type, one kept in the settings store, optional extra bytes and a
// parameter version whose upgrade hook records the stored version it was given.
class StateModule : public DSP::ElementDispatcher {
public:
    static constexpr const char* kModes[] = {"Low", "Mid", "High"};

    StateModule(DSP::ElementHost* host, const char* name, std::uint32_t version = 0)
        : DSP::ElementDispatcher(host, name, 48000.0f, kMono), m_version(version)
    {
        AddParam<float>(0, "Gain", value_range<float>{-24.0f, 24.0f}, 0.0f, &gain).SetKind(0).SetUnits("dB");
        AddParam<bool>(1, "On", true, &on).SetKind(0);
        AddParam<unsigned int>(2, "Mode", value_range<unsigned int>{0, 2}, 1u, kModes, &mode).SetKind(0);
        AddParam<float>(3, "Setting", value_range<float>{0.0f, 10.0f}, 5.0f, &setting).SetKind(1);
        FinishParamRegistration();
    }

    std::uint32_t GetParamVersion() const override { return m_version; }
    void UpgradeParamData(DSP::ElementParamData& record) override
    {
        upgradedFrom.push_back(record.GetParamVersion().value);
        // An upgrade that renames a parameter: version 0 called "Gain" "Level".
        if (auto level = record.Params().find(XqCore::Private::String("Level")); level != record.Params().end()) {
            record.SetParam("Gain", level->second);
        }
    }
    std::uint32_t GetExtraBytesSize() const override { return static_cast<std::uint32_t>(extra.size()); }
    std::uint32_t GetDefaultExtraBytesSize() const override { return static_cast<std::uint32_t>(extra.size()); }
    void WriteExtraBytes(std::span<std::uint8_t> bytes) const override
    {
        for (std::size_t i = 0; i < bytes.size() && i < extra.size(); ++i)
            bytes[i] = extra[i];
    }
    void WriteDefaultExtraBytes(std::span<std::uint8_t> bytes) const override
    {
        for (auto& b : bytes)
            b = 0;
    }
    void ReadExtraBytes(std::span<const std::uint8_t> bytes) override { extra.assign(bytes.begin(), bytes.end()); }

    float gain = 0, setting = 0;
    bool on = false;
    unsigned int mode = 0;
    std::vector<std::uint8_t> extra;
    std::vector<std::uint32_t> upgradedFrom;

private:
    std::uint32_t m_version;
};

template <class T> T UIValue(const DSP::Element& element, const char* name)
{
    const auto it = element.GetParams().find(XqCore::Private::String(name));
    return it == element.GetParams().end() ? T{} : std::get<T>(it->second.ReadValue(DSP::UIThread));
}

inline void SetUI(DSP::Element& element, const char* name, const DSP::ParamValue& value)
{
    element.SetParamValueByID(DSP::UIThread, XqCore::Private::String(name), value);
}

// A set of modules by name, with optional set bytes.
class TestSet : public DSP::DSPSetBase {
public:
    void Add(const char* key, std::shared_ptr<DSP::Element> element) { m_elements[XqCore::Private::String(key)] = element; }

    void CreateModules(float, DSP::ChannelConfig) override {}
    void ServiceCommandQueues() override {}
    void PollParamChanges() override {}
    std::shared_ptr<DSP::Element> FindElement(const XqCore::Private::String& name) const override
    {
        const auto it = m_elements.find(name);
        return it == m_elements.end() ? nullptr : it->second;
    }
    const ElementMap& GetElementMap() const override { return m_elements; }
    DSP::Element* GetElementPtr(const XqCore::Private::String& name) const override { return FindElement(name).get(); }
    const ElementMap& GetElements() const override { return m_elements; }
    Controller::KVCAny LookupKey(std::string_view) const override { return {}; }
    std::set<XqCore::Private::String> ListKeys() const override { return {}; }

    std::optional<std::vector<std::uint8_t>> GetExtraStateBytes() const override { return setBytes; }
    void SetExtraStateBytes(std::optional<std::span<const std::uint8_t>> bytes) override
    {
        ++setBytesCalls;
        if (bytes)
            restoredBytes = std::vector<std::uint8_t>(bytes->begin(), bytes->end());
        else
            restoredBytes.reset();
    }

    std::optional<std::vector<std::uint8_t>> setBytes;
    std::optional<std::vector<std::uint8_t>> restoredBytes;
    int setBytesCalls = 0;

private:
    ElementMap m_elements;
};

} // namespace PluginStateTest
