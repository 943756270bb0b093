#include "platform/clipboard/Clipboard.h"

#include <map>
#include <mutex>
#include <new>
#include <string>

namespace Platform::Clipboard {
namespace {

struct Store {
    std::mutex lock;
    std::map<std::u16string, std::uint32_t> registered;
    std::map<std::uint32_t, std::vector<std::uint8_t>> contents;
    std::shared_ptr<Backend> backend;
};

// Never destroyed, so that editors that a host ends from an exit handler registered before it
// loaded the core still reach it, but emptied with its module: the plug-in module, which hosts
// unload, holds a store of its own too, and what one held past its module would be lost at every
// unload. It sits in the module's own memory, which goes with the module.
alignas(Store) unsigned char g_storeMemory[sizeof(Store)];

struct StoreEmptier {
    Store& store;
    ~StoreEmptier()
    {
        std::shared_ptr<Backend> backend;
        std::lock_guard guard(store.lock);
        store.registered.clear();
        store.contents.clear();
        backend.swap(store.backend);
    }
};

Store& TheStore()
{
    static Store* const store = new (g_storeMemory) Store;
    static StoreEmptier emptier{*store};
    return *store;
}

constexpr std::uint32_t kFirstRegistered = 0xC000;
constexpr std::uint32_t kLastRegistered = 0xFFFF;

std::shared_ptr<Backend> CurrentBackend()
{
    Store& store = TheStore();
    std::lock_guard guard(store.lock);
    return store.backend;
}

} // namespace

void SetBackend(std::shared_ptr<Backend> backend)
{
    Store& store = TheStore();
    std::lock_guard guard(store.lock);
    store.backend = std::move(backend);
}

std::u16string GetFormatName(std::uint32_t format)
{
    Store& store = TheStore();
    std::lock_guard guard(store.lock);
    for (const auto& [name, id] : store.registered)
        if (id == format)
            return name;
    return {};
}

std::uint32_t RegisterFormat(std::u16string_view name)
{
    if (name.empty())
        return 0;
    Store& store = TheStore();
    std::lock_guard guard(store.lock);
    const std::u16string key(name);
    if (auto it = store.registered.find(key); it != store.registered.end())
        return it->second;
    const std::uint32_t id = kFirstRegistered + static_cast<std::uint32_t>(store.registered.size());
    if (id > kLastRegistered)
        return 0;
    store.registered.emplace(key, id);
    return id;
}

bool IsFormatAvailable(std::uint32_t format)
{
    if (auto backend = CurrentBackend())
        return backend->IsFormatAvailable(format);
    Store& store = TheStore();
    std::lock_guard guard(store.lock);
    return store.contents.count(format) != 0;
}

bool Replace(std::span<const std::pair<std::uint32_t, std::vector<std::uint8_t>>> items)
{
    std::map<std::uint32_t, std::vector<std::uint8_t>> fresh;
    for (const auto& [format, bytes] : items)
        if (format != 0)
            fresh[format] = bytes;
    // The backend is asked outside the lock: it may wait for the display.
    if (auto backend = CurrentBackend())
        return backend->Replace(fresh);
    Store& store = TheStore();
    std::lock_guard guard(store.lock);
    store.contents.swap(fresh);
    return true;
}

std::optional<std::vector<std::uint8_t>> GetData(std::uint32_t format)
{
    if (auto backend = CurrentBackend())
        return backend->GetData(format);
    Store& store = TheStore();
    std::lock_guard guard(store.lock);
    auto it = store.contents.find(format);
    if (it == store.contents.end())
        return std::nullopt;
    return it->second;
}

} // namespace Platform::Clipboard
