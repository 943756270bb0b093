#include "XqBase/common/PlatformHooks.h"

#include "platform/threads/ThreadSupport.h"

#include <atomic>

namespace Util {
namespace {

constexpr std::uint32_t kEveryThread = 0xFFFFFFFFu;

std::atomic<std::uint32_t> g_filter{0};
std::atomic<std::shared_ptr<const PlatformHooks>> g_hooks;

std::uint32_t ToWord(const HookThreadFilter& filter)
{
    if (std::holds_alternative<HookThreadEvery>(filter))
        return kEveryThread;
    if (const auto* one = std::get_if<HookThreadOne>(&filter))
        return one->threadId;
    return 0;
}

HookThreadFilter FromWord(std::uint32_t word)
{
    if (word == 0)
        return HookThreadNone{};
    if (word == kEveryThread)
        return HookThreadEvery{};
    return HookThreadOne{word};
}

} // namespace

HookThreadFilter GetHookThreadFilter()
{
    return FromWord(g_filter.load());
}

std::uint32_t ExchangeHookThreadFilter(const HookThreadFilter& filter)
{
    return g_filter.exchange(ToWord(filter));
}

std::uint32_t CurrentHookThreadId()
{
    return XqPlatform::Threads::CurrentThreadId();
}

bool HookThreadFilterMatchesCurrentThread(const HookThreadFilter& filter)
{
    if (std::holds_alternative<HookThreadEvery>(filter))
        return true;
    if (const auto* one = std::get_if<HookThreadOne>(&filter))
        return one->threadId == CurrentHookThreadId();
    return false;
}

std::shared_ptr<const PlatformHooks> GetCurrentPlatformHooks()
{
    return g_hooks.load();
}

void SetCurrentPlatformHooks(std::shared_ptr<const PlatformHooks> hooks)
{
    g_hooks.store(std::move(hooks));
}

void SwapCurrentPlatformHooks(std::shared_ptr<const PlatformHooks>& hooks)
{
    hooks = g_hooks.exchange(std::move(hooks));
}

void ClearCurrentPlatformHooks()
{
    g_hooks.store(nullptr);
}

void PlatformHooksDispatchAllocate(void* pointer, std::uint64_t size)
{
    const std::shared_ptr<const PlatformHooks> hooks = g_hooks.load();
    if (hooks && HookThreadFilterMatchesCurrentThread(GetHookThreadFilter()) && hooks->afterAllocate)
        hooks->afterAllocate(pointer, size);
}

void PlatformHooksDispatchFree(void* pointer)
{
    const std::shared_ptr<const PlatformHooks> hooks = g_hooks.load();
    if (hooks && HookThreadFilterMatchesCurrentThread(GetHookThreadFilter()) && hooks->beforeFree)
        hooks->beforeFree(pointer);
}

std::unique_ptr<PlatformHooksInstalledToken> InstallPlatformHooks(PlatformHooks hooks)
{
    { // the hooks end here; nothing is installed
        PlatformHooks dropped = std::move(hooks);
    }
    return std::make_unique<PlatformHooksInstalledToken>();
}

} // namespace Util
