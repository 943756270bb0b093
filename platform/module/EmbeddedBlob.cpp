/*
 * Keeps a list of named byte ranges and finds one by its name and by the module whose image holds
 * its first byte. Registration and lookup share one lock. The same name may be registered from
 * several modules, since the base address tells them apart; within one module the earliest
 * registration wins.
 */
#include "platform/module/EmbeddedBlob.h"

#include <link.h>

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

namespace XqPlatform {
namespace {

// The range is half-open. Only the name is copied, so the bytes must stay mapped while the entry
// can be looked up; entries are not removed.
struct BlobEntry {
    std::string name;
    const unsigned char* begin;
    const unsigned char* end;
};

struct Registry {
    std::mutex lock;
    std::vector<BlobEntry> blobs;
};

// Built on first use, because registrations run during static initialisation, possibly before a
// namespace-scope object here would have been constructed.
Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

// Folds only A to Z, independent of the locale: "TESTBLOB" equals "TestBlob", while other bytes
// must match exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

int FirstObjectCallback(dl_phdr_info* info, size_t, void* out)
{
    // The first object reported is the main program; dladdr on its program headers gives the
    // same base address that dladdr reports for any other address inside it.
    *static_cast<const void**>(out) = info->dlpi_phdr;
    // A nonzero result stops the iteration, so later objects cannot overwrite the first.
    return 1;
}

} // namespace

void RegisterEmbeddedBlob(const char* name, const unsigned char* begin, const unsigned char* end) noexcept
{
    try {
        auto& registry = GetRegistry();
        std::lock_guard guard(registry.lock);
        registry.blobs.push_back(BlobEntry{name ? name : "", begin, end});
    } catch (...) {
        // Out of memory at load time: the blob stays unknown, lookups answer nothing.
    }
}

const void* ModuleBaseOfAddress(const void* address) noexcept
{
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

const void* MainProgramBase() noexcept
{
    const void* phdr = nullptr;
    dl_iterate_phdr(&FirstObjectCallback, &phdr);
    return ModuleBaseOfAddress(phdr);
}

std::span<const std::byte> FindEmbeddedBlob(const void* moduleBase, std::string_view name) noexcept
{
    const void* base = moduleBase ? moduleBase : MainProgramBase();
    // Without this, a null base would match blobs for which ModuleBaseOfAddress also answers null.
    if (base == nullptr)
        return {};
    auto& registry = GetRegistry();
    std::lock_guard guard(registry.lock);
    for (const auto& blob : registry.blobs) {
        if (!EqualsIgnoringAsciiCase(blob.name, name))
            continue;
        if (ModuleBaseOfAddress(blob.begin) != base)
            continue;
        return {reinterpret_cast<const std::byte*>(blob.begin),
                static_cast<std::size_t>(blob.end - blob.begin)};
    }
    return {};
}

} // namespace XqPlatform
