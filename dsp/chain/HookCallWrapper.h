#pragma once

#include <cstdint>

// The callable through which every request of the core to the hook passes: the owner's before-
// and after-call operations run immediately around the hook's callback, whose result is passed on
// unchanged. Runs on whichever thread makes the request; no lock, no allocation, no state.
namespace DSP {

template <class Owner, class HookInstance> struct HookCallWrapper {
    using MemberCall = void (Owner::*)();
    using HookCallback = std::int32_t (*)(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                          HookInstance* instance, void* data);

    Owner* owner = nullptr;
    MemberCall beforeCall = nullptr;
    MemberCall afterCall = nullptr;
    HookCallback hookCallback = nullptr;

    std::int32_t operator()(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                            HookInstance* instance, void* data) const
    {
        (owner->*beforeCall)();
        const std::int32_t result = hookCallback(version, selector, thread, instance, data);
        (owner->*afterCall)();
        return result;
    }
};

} // namespace DSP
