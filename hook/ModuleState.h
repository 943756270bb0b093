#pragma once

#include "PluginCore/Protocol/PluginInfo.h"
#include "hook/HmoduleWithLoadedCore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// State that belongs to the loaded module rather than to one instance: the core's descriptions per
// plug-in format, the last audio configuration any instance used, the ARA factory record and the
// start-up steps. Everything here is safe on any thread.
namespace Hook {

struct CachedPluginInfo {
    PluginInfo info{};
    bool valid = false;
};

// The core's description per format code, queried once per code for the life of the cache (a
// failed query is kept too). The query (which may load the core and show its boxes) runs under
// the cache's mutex, so concurrent first requests share one answer. Entries never move.
class PluginInfoCache {
public:
    using CoreSource = std::function<LoadedCore()>;
    using Query = std::function<bool(const HmoduleWithLoadedCore&, std::uint32_t, PluginInfo&)>;

    PluginInfoCache(CoreSource coreSource, Query query);
    const CachedPluginInfo& Get(std::uint32_t format);

private:
    CoreSource m_coreSource;
    Query m_query;
    std::mutex m_mutex;
    std::map<std::uint32_t, std::unique_ptr<CachedPluginInfo>> m_entries;
};

// The module's cache (over GetLoadedCore and PluginHook::GetPluginInfo).
const CachedPluginInfo& GetCachedPluginInfo(std::uint32_t format);
// The VST 3 description when valid, else null.
const PluginInfo* GetValidPluginInfo();

// The ARA factory record (128 bytes of the ARA description), or null when the product offers none.
// The first successful call pins the core until ModuleShutdown, since the record points into it.
const void* GetAraFactoryInfo();

inline constexpr float kInitialSampleRate = 44100.0f;
float GetLastSampleRate();
// The last configuration any instance sent; on first use the description's default (stereo when
// there is no valid description).
std::uint32_t GetDefaultChannelConfig();
// Written by PluginHook::SetAudioConfiguration.
void RecordAudioConfiguration(float sampleRate, std::uint32_t channelConfig);

// Start-up: records the module handle and registers the editor's window message (the locale's
// decimal separator is read on first use). Runs once, whichever of ModuleEntry and
// GetPluginFactory comes first.
void ModuleStartup(void* moduleHandle);
// Releases what the module pinned (the core behind the ARA record).
void ModuleShutdown();
void* GetModuleHandle();
// The identifier of "XqAudio_WM_XQ_AUDIO_VST3_EDITOR" (0 before start-up).
std::uint32_t GetVst3EditorMessage();

} // namespace Hook
