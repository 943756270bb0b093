#pragma once

#include "PluginCore/Protocol/CoreProtocol.h"

#include <cstdint>

// The core-to-module entry: the core asks its module for host information and host actions
// through it. Exported from the module; any thread, usually inside a module-to-core call on the
// same thread. Never throws.
extern "C" __attribute__((visibility("default"))) std::int32_t
PluginHookCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                   PluginHookInstance* instance, void* data);

namespace Hook {

class PluginHook;

// The dispatch behind the export, for a hook given directly.
std::int32_t DispatchHookCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                  PluginHook* hook, void* data) noexcept;

} // namespace Hook
