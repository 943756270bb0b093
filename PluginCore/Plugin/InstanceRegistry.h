#pragma once

#include <atomic>
#include <cstddef>

namespace XqPluginCore {

class PluginCore;

// The plug-in instances of this process that are alive. An instance address that comes from the
// module is used only while it names one of them, so a call after DestroyInstance answers "null
// instance" instead of touching freed memory. A fixed table of atomic slots, so that a look-up on
// the audio thread neither locks nor allocates.
//
// Register / Unregister: the thread that creates or destroys the instance; lock-free, no
// allocation. Contains: any thread, the audio thread included; lock-free, no allocation.
class InstanceRegistry {
public:
    static constexpr std::size_t kCapacity = 4096;

    // False when the table is full: the instance must not be handed out.
    static bool Register(const PluginCore* core) noexcept;
    // Idempotent: an address that is not listed is ignored.
    static void Unregister(const PluginCore* core) noexcept;
    static bool Contains(const void* instance) noexcept;
};

} // namespace XqPluginCore
