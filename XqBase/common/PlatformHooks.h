#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>

// Reports of memory allocations and releases on chosen threads. The process-wide hook thread
// filter says which threads report; the current hooks receive the reports through the two
// dispatchers. Nothing patches the allocator in this build, so the dispatchers are reached
// only when something calls them directly.
//
// Threads: every function may be called from any thread. The filter is one sequentially
// consistent atomic word; the hooks are held by an atomic shared pointer that each dispatcher
// copies for the length of its call, so replacing or clearing them never frees callbacks in
// use. The dispatchers do not allocate; the hook setters may.
namespace Util {

struct HookThreadNone {};
struct HookThreadOne {
    std::uint32_t threadId = 0;
};
struct HookThreadEvery {};
// Alternatives in this order: 0 none, 1 one thread, 2 every thread.
using HookThreadFilter = std::variant<HookThreadNone, HookThreadOne, HookThreadEvery>;

HookThreadFilter GetHookThreadFilter();
// Stores the filter; returns the previous stored word (0 none, 0xFFFFFFFF every thread, else
// the thread's identifier).
std::uint32_t ExchangeHookThreadFilter(const HookThreadFilter& filter);
bool HookThreadFilterMatchesCurrentThread(const HookThreadFilter& filter);
// The identifier the filter compares with: the calling thread's kernel thread id.
std::uint32_t CurrentHookThreadId();

struct PlatformHooks {
    // The pointer just returned by the allocation routine and the size it was asked for.
    std::function<void(void*, std::uint64_t)> afterAllocate;
    // The block about to be released.
    std::function<void(void*)> beforeFree;
};

std::shared_ptr<const PlatformHooks> GetCurrentPlatformHooks();
void SetCurrentPlatformHooks(std::shared_ptr<const PlatformHooks> hooks);
void SwapCurrentPlatformHooks(std::shared_ptr<const PlatformHooks>& hooks);
void ClearCurrentPlatformHooks();

// Call the current hooks when they are set, the calling thread passes the filter and the
// callback is set.
void PlatformHooksDispatchAllocate(void* pointer, std::uint64_t size);
void PlatformHooksDispatchFree(void* pointer);

// Owns whatever an installation put in place; ending it removes that.
class PlatformHooksInstalledToken {
public:
    virtual ~PlatformHooksInstalledToken() = default;
};

// Installs nothing: drops the given hooks and returns a token that does nothing. The current
// hooks are not changed.
std::unique_ptr<PlatformHooksInstalledToken> InstallPlatformHooks(PlatformHooks hooks);

} // namespace Util
