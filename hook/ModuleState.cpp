#include "hook/ModuleState.h"

#include "XqBase/common/String.h"
#include "hook/CoreLoader.h"
#include "hook/HookConfiguration.h"
#include "hook/PluginHook.h"
#include "platform/messages/WindowMessages.h"

#include <atomic>
#include <cstring>

namespace Hook {
namespace {

std::atomic<float> g_lastSampleRate{kInitialSampleRate};
std::atomic<std::uint32_t> g_lastChannelConfig{kChannelConfigNone};
std::atomic<void*> g_moduleHandle{nullptr};
std::atomic<std::uint32_t> g_editorMessage{0};

std::mutex g_araMutex;
LoadedCore g_pinnedCore;
bool g_araCopied = false;
std::uint8_t g_araRecord[sizeof(PluginInfo::araBlock)] = {};

} // namespace

PluginInfoCache::PluginInfoCache(CoreSource coreSource, Query query)
    : m_coreSource(std::move(coreSource)), m_query(std::move(query))
{
}

const CachedPluginInfo& PluginInfoCache::Get(std::uint32_t format)
{
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(format);
    if (found != m_entries.end())
        return *found->second;
    auto entry = std::make_unique<CachedPluginInfo>();
    // Held only for the query: the library stays loaded only if other holders exist.
    if (LoadedCore core = m_coreSource())
        entry->valid = m_query(*core, format, entry->info);
    const CachedPluginInfo& result = *entry;
    m_entries.emplace(format, std::move(entry));
    return result;
}

const CachedPluginInfo& GetCachedPluginInfo(std::uint32_t format)
{
    static PluginInfoCache cache([] { return GetLoadedCore(); }, &PluginHook::GetPluginInfo);
    return cache.Get(format);
}

const PluginInfo* GetValidPluginInfo()
{
    const CachedPluginInfo& entry = GetCachedPluginInfo(static_cast<std::uint32_t>(PluginFormat::VST3));
    return entry.valid ? &entry.info : nullptr;
}

const void* GetAraFactoryInfo()
{
    constexpr std::uint32_t kAraFormat = 12;
    const CachedPluginInfo& entry = GetCachedPluginInfo(kAraFormat);
    if (!entry.valid || entry.info.hasAraBlock == 0)
        return nullptr;
    std::lock_guard lock(g_araMutex);
    if (!g_araCopied) {
        LoadedCore core = GetLoadedCore();
        if (!core)
            return nullptr;
        g_pinnedCore = std::move(core);
        std::memcpy(g_araRecord, entry.info.araBlock, sizeof(g_araRecord));
        g_araCopied = true;
    }
    return g_araRecord;
}

float GetLastSampleRate()
{
    return g_lastSampleRate.load(std::memory_order_relaxed);
}

std::uint32_t GetDefaultChannelConfig()
{
    std::uint32_t current = g_lastChannelConfig.load(std::memory_order_relaxed);
    if (current != kChannelConfigNone)
        return current;
    const PluginInfo* info = GetValidPluginInfo();
    const std::uint32_t initial = info ? info->defaultChannelConfig : kChannelConfigStereo;
    // A concurrent first caller's value wins.
    if (g_lastChannelConfig.compare_exchange_strong(current, initial, std::memory_order_relaxed))
        return initial;
    return current;
}

void RecordAudioConfiguration(float sampleRate, std::uint32_t channelConfig)
{
    g_lastSampleRate.store(sampleRate, std::memory_order_relaxed);
    g_lastChannelConfig.store(channelConfig, std::memory_order_relaxed);
}

void ModuleStartup(void* moduleHandle)
{
    if (moduleHandle)
        g_moduleHandle.store(moduleHandle, std::memory_order_relaxed);
    static std::once_flag once;
    std::call_once(once, [] {
        g_editorMessage.store(Platform::WindowMessages::Register("XqAudio_WM_XQ_AUDIO_VST3_EDITOR"),
                              std::memory_order_relaxed);
        // The decimal separator is read on first use, not here: a scan must not wait on the C
        // library's locale lock, which the host may hold (or, with a sanitizer runtime preloaded,
        // may have left locked for good).
    });
}

void ModuleShutdown()
{
    LoadedCore released;
    {
        std::lock_guard lock(g_araMutex);
        released = std::move(g_pinnedCore);
        // The record points into the core: a later request copies it again from a pinned core.
        g_araCopied = false;
    }
}

void* GetModuleHandle()
{
    return g_moduleHandle.load(std::memory_order_relaxed);
}

std::uint32_t GetVst3EditorMessage()
{
    return g_editorMessage.load(std::memory_order_relaxed);
}

} // namespace Hook
