#pragma once

#include "XqBase/Util/ResourceManager.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/Profiler.h"
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/chain/TransformBase.h"
#include "dsp/host/PluginElementHost.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <map>
#include <string>

namespace ChainTest {

// Keeps every settings read of the test inside a fresh folder.
inline const XqTest::TempFolder& IsolatedSettingsRoot()
{
    return XqTest::IsolatedRegistryRoots();
}

// A settings store that answers texts from a map.
class FakeSettings : public XqCore::Private::ConfigFileImpl {
public:
    FakeSettings() : ConfigFileImpl((IsolatedSettingsRoot(), "SOFTWARE/ChainTest")) {}
    XqCore::Private::String GetString(const XqCore::Private::String& key,
                                      const XqCore::Private::String& fallback) const override
    {
        const auto entry = texts.find(key.StdString());
        return entry == texts.end() ? fallback : XqCore::Private::String(entry->second);
    }
    std::map<std::string, std::string> texts;
};

// The plug-in object's part that a transform reads.
class FakePlugin : public DSP::TransformOwner {
public:
    static constexpr std::uint32_t kMaxBlock = 512;

    FakePlugin() : profiler(settings)
    {
        host.SetMaxBlockSize(kMaxBlock);
        // What the core does at start-up: the embedded archive becomes a resource source.
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    }

    const XqCore::Private::ConfigFileImpl& GetSettings() const override { return settings; }
    float GetSamplingRate() const override { return rate; }
    DSP::ChannelConfig GetChannelConfig() const override { return config; }
    std::uint32_t GetNumChannels() const override { return DSP::GetNumChannels(config); }
    DSP::ElementHost* GetElementHost() override { return &host; }
    Util::Profiler& GetProfilerRegistry() override { return profiler; }

    FakeSettings settings;
    Util::Profiler profiler;
    DSP::PluginElementHost host;
    float rate = 48000.0f;
    DSP::ChannelConfig config = DSP::kConfigStereo;
};

} // namespace ChainTest
