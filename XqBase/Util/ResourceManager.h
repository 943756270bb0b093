#pragma once

#include "XqBase/Util/FolderPath.h"
#include "XqBase/Util/ResourceEmbed.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/CriticalSection.h"
#include "XqBase/common/String.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Util {

// The one process-wide answer to "the bytes of shipped file X": up to two development override
// folders on disk, then the archive linked into the module. Spans handed out stay valid until
// the process ends (sources that are replaced are retired, never destroyed early).
//
// Threads: every operation may be called from any thread (the host thread loads, the UI thread
// and background tasks look up); each takes the manager's lock, may block on the file system
// (override folders) and allocates.
class ResourceManager {
public:
    using ModuleHandle = FolderPath::ModuleHandle;
    struct ModuleResource {
        ModuleHandle module = nullptr;
        String name;
    };
    // Reads one setting by name; returns the empty text when it is not set.
    using SettingReader = std::function<String(const String& key)>;

    static ResourceManager& Instance();

    // Loads the archive `name` of the module that holds the manager's own code.
    void LoadModuleResources(std::string_view name);
    bool LoadModuleResources(ModuleHandle module, const String& name);
    bool LoadModuleResources(const ModuleResource& resource)
    {
        return LoadModuleResources(resource.module, resource.name);
    }
    // The own module's "XqResEmbed" archive, with an archive file ahead of it.
    void LoadModuleResourcesWithFile(std::string_view archivePath, std::string_view name);
    String GetFileArchiveName() const;
    bool LoadEmpty();
    bool IsLoaded() const;

    void SetOverrideFolder(const String& folder);
    void SetSecondaryOverrideFolder(const String& folder);
    // Sets both folders from the settings "ResourceOverridePath" and "SecondaryResourceOverridePath".
    void ApplyOverrideSettings(const SettingReader& readSetting);
    // The same from the caller's settings store (the UI framework's, at start-up and on change).
    void ApplyOverrideSettings(const XqCore::Private::ConfigFileImpl& settings);
    // The name of the development override in force (the last component of the first override
    // folder that is set); empty when no override is in force.
    String GetOverrideName() const;
    // Override folder 0 or 1 as set; empty when unset.
    std::optional<FolderPath> GetOverrideFolder(int slot) const { return GetFolder(slot); }

    // The bytes of an archive path; the empty span (null data) when not found or when the first
    // answer is an empty override file.
    std::span<const std::byte> Find(const String& path);
    // The first answer unchanged; false when no source answered.
    bool Find(const String& path, const std::byte*& data, std::uint32_t& size);

    ResourceManager();
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

private:
    struct Loaded {
        std::vector<XqBase::ResourceSource> sources;
        String name;
    };

    std::optional<std::span<const std::byte>> Lookup(const String& path);
    void RegisterSources(XqBase::ResourceSource archive, std::optional<XqBase::ResourceSource> named,
                         String name);
    std::optional<FolderPath> GetFolder(int slot) const;

    mutable Atomic::CriticalSection m_lock{String("Resource Manager Critical Section")};
    std::optional<FolderPath> m_folders[2];
    std::optional<Loaded> m_loaded;
    std::vector<Loaded> m_retired;
};

// Whether an archive path may be looked up on disk below an override folder: relative, no ".."
// component, no backslash, no NUL.
bool IsSafeResourcePath(std::string_view path);

std::function<std::shared_ptr<std::span<const std::byte>>(std::string_view)>
MakeResourceGetter(ResourceManager& manager);

} // namespace Util

namespace XqBase {
// A source over one override folder slot, read afresh at every lookup; it owns its cache of file
// versions by modification time. The manager builds two.
ResourceSource CreateResourceOverrideSource(std::function<std::optional<FolderPath>()> folder);
} // namespace XqBase
