/*
 * Answers resource lookups from an ordered list of sources, where the first one with an answer
 * wins. RegisterSources builds that list as folder slot 0, folder slot 1, an optional archive file
 * and the module's archive; Lookup walks it and both Find forms shape the result. Override sources
 * call back into GetFolder at each lookup, so a folder change acts without a reload, and m_lock
 * must let the same thread enter it again. Replaced lists move to m_retired, because callers may
 * still hold spans into them.
 */
#include "XqBase/Util/ResourceManager.h"

#include "XqBase/Util/File.h"
#include "platform/module/EmbeddedBlob.h"

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Util {
namespace {

// The versions of one override file, by modification time; a stored vector never moves, so its
// spans stay valid while the source exists.
using Versions = std::map<std::uint32_t, std::vector<std::byte>>;

struct OverrideRead {
    std::vector<std::byte> bytes;
    std::uint32_t modificationTime = 0;
};

// Reads from the position the file has after opening to its end: size 100 at position 3 gives 97
// bytes, and a position past the end gives none. A failed open, size, position or read yields
// nullopt; an unavailable modification time only becomes 0.
std::optional<OverrideRead> ReadOverrideFile(const FilePath& path)
{
    File file(path);
    if (!file.Open(File::OpenMode::Read))
        return std::nullopt;
    auto size = file.GetSize();
    auto position = file.Tell();
    if (!size || !position)
        return std::nullopt;
    const std::uint64_t at = static_cast<std::uint64_t>(*position);
    const std::uint64_t count = at > *size ? 0 : *size - at;
    if (count > UINT32_MAX) // lookups answer with a 32-bit size
        return std::nullopt;
    auto bytes = file.ReadBytes(count);
    if (!bytes)
        return std::nullopt;
    OverrideRead read;
    read.bytes.resize(bytes.value().size());
    std::copy(bytes.value().begin(), bytes.value().end(), reinterpret_cast<std::uint8_t*>(read.bytes.data()));
    auto times = File::GetModificationTime(path);
    read.modificationTime = times ? times.value().modificationTime : 0;
    (void)file.Close();
    return read;
}

std::uint32_t CurrentModificationTime(const FilePath& path)
{
    File file(path);
    if (!file.Open(File::OpenMode::Read))
        return 0;
    auto times = File::GetModificationTime(path);
    (void)file.Close();
    return times ? times.value().modificationTime : 0;
}

// Lock and cache sit behind pointers so that the source can be moved into a ResourceSource, which
// a plain std::mutex member would prevent.
struct OverrideSource {
    std::function<std::optional<FolderPath>()> folder;
    std::unique_ptr<std::mutex> lock = std::make_unique<std::mutex>();
    std::unique_ptr<std::unordered_map<std::string, Versions>> cache =
        std::make_unique<std::unordered_map<std::string, Versions>>();

    static std::span<const std::byte> SpanOf(const std::vector<std::byte>& bytes)
    {
        return {bytes.data(), bytes.size()};
    }

    std::optional<std::span<const std::byte>> operator()(std::string_view path)
    {
        // Asked before *lock is taken, so this source does not wait for the manager's lock while
        // holding its own.
        auto slot = folder();
        if (!slot || slot->IsEmpty() || !IsSafeResourcePath(path) || !slot->Exists())
            return std::nullopt;
        const FilePath file(slot->GetRawString() + String(std::string(path)));
        // Keyed by the file, not the resource path: the folder can change between lookups.
        const std::string key = file.GetRawString().StdString();
        std::lock_guard guard(*lock);
        auto entry = cache->find(key);
        if (entry == cache->end()) {
            if (!File::Exists(file))
                return std::nullopt;
            auto read = ReadOverrideFile(file);
            if (!read)
                return std::nullopt;
            // The entry is made only after a successful read, so a key in the cache has at least
            // one version.
            auto& versions = (*cache)[key];
            auto stored = versions.emplace(read->modificationTime, std::move(read->bytes)).first;
            return SpanOf(stored->second);
        }
        // A cached file that has since been deleted gives 0 here; unless a version is stored under
        // 0, the read below fails and the next source gets its turn.
        const std::uint32_t now = CurrentModificationTime(file);
        if (auto version = entry->second.find(now); version != entry->second.end())
            return SpanOf(version->second);
        auto read = ReadOverrideFile(file);
        if (!read)
            return std::nullopt;
        // An existing version under the same time stays; the new bytes are dropped.
        auto stored = entry->second.emplace(read->modificationTime, std::move(read->bytes)).first;
        return SpanOf(stored->second);
    }
};

} // namespace

// Compares whole components, so "a/../b" is refused while "a..b/c" passes. A trailing slash leaves
// an empty last component, which is allowed.
bool IsSafeResourcePath(std::string_view path)
{
    if (path.empty() || path.front() == '/')
        return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace Util

XqBase::ResourceSource XqBase::CreateResourceOverrideSource(std::function<std::optional<FolderPath>()> folder)
{
    return ResourceSource(Util::OverrideSource{std::move(folder)});
}

namespace Util {

ResourceManager::ResourceManager() = default;
ResourceManager::~ResourceManager() = default;

ResourceManager& ResourceManager::Instance()
{
    // Never destroyed: instances that a host ends from an exit handler still reach it.
    static auto* const manager = new ResourceManager;
    return *manager;
}

// The slot is not range-checked and must be 0 or 1.
std::optional<FolderPath> ResourceManager::GetFolder(int slot) const
{
    std::lock_guard guard(m_lock);
    return m_folders[slot];
}

String ResourceManager::GetOverrideName() const
{
    for (int slot = 0; slot < 2; ++slot) {
        const std::optional<FolderPath> folder = GetFolder(slot);
        if (folder && !folder->IsEmpty())
            return folder->GetName();
    }
    return String();
}

// Called with m_lock held. The override sources capture this, which stays valid because the
// manager can be neither copied nor moved.
void ResourceManager::RegisterSources(XqBase::ResourceSource archive,
                                      std::optional<XqBase::ResourceSource> named, String name)
{
    Loaded loaded;
    loaded.sources.push_back(XqBase::CreateResourceOverrideSource([this] { return GetFolder(0); }));
    loaded.sources.push_back(XqBase::CreateResourceOverrideSource([this] { return GetFolder(1); }));
    if (named)
        loaded.sources.push_back(std::move(*named));
    loaded.sources.push_back(std::move(archive));
    // Moving out the content left the optional engaged, so it still tells whether an archive file
    // was given.
    if (named)
        loaded.name = std::move(name);
    if (m_loaded)
        m_retired.push_back(std::move(*m_loaded));
    m_loaded = std::move(loaded);
}

void ResourceManager::LoadModuleResources(std::string_view name)
{
    // The address of this static lies inside the module the code is linked into, which is how that
    // module's base is found.
    static const int anchor = 0;
    LoadModuleResources(XqPlatform::ModuleBaseOfAddress(&anchor), String(std::string(name)));
}

// Keeps the first load: once anything is loaded, LoadEmpty's empty list included, it returns true
// without looking at module or name.
bool ResourceManager::LoadModuleResources(ModuleHandle module, const String& name)
{
    std::lock_guard guard(m_lock);
    if (m_loaded)
        return true;
    auto archive = XqBase::LoadModuleResourceEmbedSource(module, name.View());
    if (!archive)
        return false;
    RegisterSources(std::move(*archive), std::nullopt, String());
    return true;
}

// Unlike LoadModuleResources, it replaces what is loaded. Without the module's archive nothing
// changes; without the archive file the module's archive is registered alone and the name stays
// empty.
void ResourceManager::LoadModuleResourcesWithFile(std::string_view archivePath, std::string_view name)
{
    static const int anchor = 0;
    std::lock_guard guard(m_lock);
    auto archive =
        XqBase::LoadModuleResourceEmbedSource(XqPlatform::ModuleBaseOfAddress(&anchor), "XqResEmbed");
    if (!archive)
        return;
    auto file = XqBase::LoadFileResourceEmbedSource(archivePath);
    if (file)
        RegisterSources(std::move(*archive), std::move(*file), String(std::string(name)));
    else
        RegisterSources(std::move(*archive), std::nullopt, String());
}

String ResourceManager::GetFileArchiveName() const
{
    std::lock_guard guard(m_lock);
    return m_loaded ? m_loaded->name : String();
}

// Leaves a list with no sources, so lookups find nothing, not even in the override folders, while
// IsLoaded answers true.
bool ResourceManager::LoadEmpty()
{
    std::lock_guard guard(m_lock);
    if (m_loaded)
        m_retired.push_back(std::move(*m_loaded));
    m_loaded = Loaded{};
    return true;
}

bool ResourceManager::IsLoaded() const
{
    std::lock_guard guard(m_lock);
    return m_loaded.has_value();
}

void ResourceManager::SetOverrideFolder(const String& folder)
{
    std::lock_guard guard(m_lock);
    m_folders[0] = FolderPath(folder);
}

void ResourceManager::SetSecondaryOverrideFolder(const String& folder)
{
    std::lock_guard guard(m_lock);
    m_folders[1] = FolderPath(folder);
}

void ResourceManager::ApplyOverrideSettings(const SettingReader& readSetting)
{
    SetOverrideFolder(readSetting(String("ResourceOverridePath")));
    SetSecondaryOverrideFolder(readSetting(String("SecondaryResourceOverridePath")));
}

void ResourceManager::ApplyOverrideSettings(const XqCore::Private::ConfigFileImpl& settings)
{
    ApplyOverrideSettings([&settings](const String& key) { return settings.GetString(key, String()); });
}

std::optional<std::span<const std::byte>> ResourceManager::Lookup(const String& path)
{
    std::lock_guard guard(m_lock);
    if (!m_loaded)
        return std::nullopt;
    for (auto& source : m_loaded->sources)
        if (auto answer = source(path.View()))
            return answer;
    return std::nullopt;
}

std::span<const std::byte> ResourceManager::Find(const String& path)
{
    auto answer = Lookup(path);
    if (!answer || answer->data() == nullptr)
        return {};
    // The cast loses nothing: archive sizes come from 32-bit fields, and ReadOverrideFile refuses
    // larger files.
    return {answer->data(), static_cast<std::uint32_t>(answer->size())};
}

// Leaves data and size untouched on false. An empty override file still counts as found, with size
// 0.
bool ResourceManager::Find(const String& path, const std::byte*& data, std::uint32_t& size)
{
    auto answer = Lookup(path);
    if (!answer)
        return false;
    data = answer->data();
    size = static_cast<std::uint32_t>(answer->size());
    return true;
}

// The getter refers to the manager, which must outlive it. The pointer it returns is never null: a
// missing resource and an empty one both give an empty span.
std::function<std::shared_ptr<std::span<const std::byte>>(std::string_view)>
MakeResourceGetter(ResourceManager& manager)
{
    return [&manager](std::string_view path) {
        auto found = manager.Find(String(std::string(path)));
        if (found.empty())
            return std::make_shared<std::span<const std::byte>>();
        return std::make_shared<std::span<const std::byte>>(found);
    };
}

} // namespace Util
