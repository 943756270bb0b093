/*
 * Supplies a small set of DSP elements, a category provider and an interface on which preset code
 * can run without a real plug-in. Elements owns the modules and the name map, TestInterface
 * exposes that map to its base class, and Categories says which parameters and blocks belong to a
 * preset. The modules and the interface record what is done to them, so tests can check counts,
 * received bytes and call order.
 */
#pragma once

#include "PluginCore/Preset/PresetDSPInterfaceBase.h"
#include "PluginCore/Preset/PresetState.h"
#include "PluginCore/Preset/PresetText.h"
#include "dsp/element/ElementDispatcher.h"
#include "tools/testsupport/TestElementHost.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PresetTest {

using String = XqCore::Private::String;

// "Gain" and "Meter" (kind 2: never in presets) are Tone, "Enabled" and "Mode" Dynamics; "Trim"
// has no category. Counts its update brackets.
class ChannelModule : public DSP::ElementDispatcher {
public:
    static constexpr const char* kModeLabels[] = {"A", "B", "C", "D"};

    // The fields are registered by address, so they must stay at the same place while the element
    // uses them. The counters are reset last, since finishing registration may already have raised
    // them.
    ChannelModule(DSP::ElementHost* host, const char* name)
        : DSP::ElementDispatcher(host, name, 48000.0f, DSP::kConfigMono)
    {
        AddParam<float>(0, "Gain", value_range<float>{-20.0f, 20.0f}, 0.0f, &gain);
        AddParam<bool>(1, "Enabled", true, &enabled);
        AddParam<unsigned int>(2, "Mode", value_range<unsigned int>{0, 3}, 1u, kModeLabels, &mode);
        AddParam<float>(3, "Meter", value_range<float>{0.0f, 1.0f}, 0.0f, &meter).SetKind(2);
        AddParam<float>(4, "Trim", value_range<float>{-1.0f, 1.0f}, 0.0f, &trim);
        FinishParamRegistration();
        // Registration brackets the initial values; count only what follows.
        begins = ends = 0;
    }

    // These starting values differ from the registered defaults, and the numeric ones lie outside
    // their ranges. A test can therefore tell a field that was written from one that was not.
    float gain = -99.0f;
    bool enabled = false;
    unsigned int mode = 99;
    float meter = -99.0f;
    float trim = -99.0f;
    int begins = 0;
    int ends = 0;

protected:
    void OnBeginParamChanges() override { ++begins; }
    void OnEndParamChanges() override { ++ends; }
};

// An element whose extra-byte block has no fixed size; keeps what it was handed.
class BlobModule : public DSP::ElementDispatcher {
public:
    explicit BlobModule(DSP::ElementHost* host) : DSP::ElementDispatcher(host, "Blob", 48000.0f, DSP::kConfigMono)
    {
        FinishParamRegistration();
    }
    bool HasVariableSizeExtraBytes() const override { return true; }
    // The span does not own its bytes, so they are copied. Each call adds one entry, also for an
    // empty block, which keeps the number of calls visible.
    void ReadExtraBytes(std::span<const std::uint8_t> bytes) override
    {
        received.emplace_back(bytes.begin(), bytes.end());
    }
    std::vector<std::vector<std::uint8_t>> received;
};

class Categories : public Preset::PresetCategoryProvider {
public:
    std::map<String, String> GetCategories() const override
    {
        return {{"Dynamics", "Dynamics"}, {"Texts", "Texts"}, {"Tone", "Tone"}};
    }
    // The element name is ignored, so Amp and Bus get the same answers. No value means the
    // parameter has no category, as for "Trim".
    std::optional<String> GetParamCategory(const String&, const String& param) const override
    {
        if (param == "Gain" || param == "Meter")
            return String("Tone");
        if (param == "Enabled" || param == "Mode")
            return String("Dynamics");
        return std::nullopt;
    }
    std::optional<String> GetExtraBytesCategory(const String& element) const override
    {
        const auto it = extraBytes.find(element);
        return it == extraBytes.end() ? std::nullopt : std::optional<String>(it->second);
    }
    // Public so that a test can add, move or remove a block's category before running the preset
    // code.
    std::map<String, String> extraBytes = {{"PresetState", "Texts"}, {"Blob", "Texts"}};
};

// Two channels, a preset-state element (2 entries; slots 8, 4 and 16 bytes) and a blob element.
struct Elements {
    // The map shares ownership with the named members, so both reach the same objects. The host is
    // passed on by address and must outlive this set.
    explicit Elements(XqTest::TestElementHost& host)
        : amp(std::make_shared<ChannelModule>(&host, "Amp")), bus(std::make_shared<ChannelModule>(&host, "Bus")),
          state(std::make_shared<DSP::PresetState>(&host, 48000.0f, DSP::kConfigMono, 2, 8, 4, 16)),
          blob(std::make_shared<BlobModule>(&host))
    {
        map = {{"Amp", amp}, {"Blob", blob}, {"Bus", bus}, {"PresetState", state}};
    }
    std::shared_ptr<ChannelModule> amp;
    std::shared_ptr<ChannelModule> bus;
    std::shared_ptr<DSP::PresetState> state;
    std::shared_ptr<BlobModule> blob;
    Preset::ElementMap map;
};

class TestInterface : public Preset::PresetDSPInterfaceBase {
public:
    // Keeps the address of the map, not a copy: the map must outlive the interface, and later
    // changes to it are seen.
    TestInterface(Preset::PresetCategoryProvider* provider, bool allowPartial, const Preset::ElementMap& elements)
        : PresetDSPInterfaceBase(provider, allowPartial), m_elements(&elements)
    {
    }
    const Preset::ElementMap& GetElements() override { return *m_elements; }
    void OnBeforeApply(const Preset::Preset&) override { calls.push_back("before"); }
    void OnAfterApply() override { calls.push_back("after"); }

    std::vector<std::string> calls;

private:
    const Preset::ElementMap* m_elements;
};

} // namespace PresetTest
