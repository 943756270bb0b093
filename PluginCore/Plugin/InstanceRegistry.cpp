/*
 * Keeps the addresses of live instances in atomic slots. Register claims the first empty slot by
 * compare-and-swap, Unregister empties it again, and Contains compares addresses without
 * dereferencing them.
 */
#include "PluginCore/Plugin/InstanceRegistry.h"

#include <array>

namespace XqPluginCore {

namespace {

constinit std::array<std::atomic<const void*>, InstanceRegistry::kCapacity> g_slots{};
// One past the highest slot ever used: look-ups scan only that far.
constinit std::atomic<std::size_t> g_used{0};

} // namespace

bool InstanceRegistry::Register(const PluginCore* core) noexcept
{
    if (!core)
        return false;
    for (std::size_t i = 0; i < kCapacity; ++i) {
        // Reset for each slot, because a failed exchange overwrites it with the slot's content.
        const void* expected = nullptr;
        if (g_slots[i].compare_exchange_strong(expected, core, std::memory_order_acq_rel)) {
            std::size_t used = g_used.load(std::memory_order_relaxed);
            // Raises the mark but does not lower it. With slots 0 to 2 used and slot 1 freed, the
            // next Register takes slot 1 and the mark stays 3. A failed exchange reloads used, so
            // the loop ends once another thread has raised it far enough.
            while (used < i + 1 && !g_used.compare_exchange_weak(used, i + 1, std::memory_order_acq_rel)) {
            }
            return true;
        }
    }
    return false;
}

void InstanceRegistry::Unregister(const PluginCore* core) noexcept
{
    if (!core)
        return;
    const std::size_t used = g_used.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < used; ++i) {
        const void* expected = core;
        if (g_slots[i].compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
            return;
    }
}

bool InstanceRegistry::Contains(const void* instance) noexcept
{
    if (!instance)
        return false;
    const std::size_t used = g_used.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < used; ++i) {
        if (g_slots[i].load(std::memory_order_acquire) == instance)
            return true;
    }
    return false;
}

} // namespace XqPluginCore
