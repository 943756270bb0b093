/*
 * Keeps the canvas diagnostics settings in file-local atomics, all zero or off at start. The mode
 * and the enabled flag stand alone, so relaxed access is enough, while the callback and context
 * are ordered as a pair.
 */
#include "PluginCore/Plugin/CanvasDiagnostics.h"

#include <atomic>

namespace UI {

namespace {

std::atomic<std::uint32_t> g_triggerMode{0};
std::atomic<bool> g_enabled{false};
std::atomic<std::uint64_t> g_callback{0};
std::atomic<std::uint64_t> g_context{0};

} // namespace

void CanvasDiagnostics::SetTriggerMode(std::uint32_t mode)
{
    g_triggerMode.store(mode, std::memory_order_relaxed);
}

std::uint32_t CanvasDiagnostics::GetTriggerMode()
{
    return g_triggerMode.load(std::memory_order_relaxed);
}

void CanvasDiagnostics::SetEnabled(bool enabled)
{
    g_enabled.store(enabled, std::memory_order_relaxed);
}

bool CanvasDiagnostics::IsEnabled()
{
    return g_enabled.load(std::memory_order_relaxed);
}

void CanvasDiagnostics::SetCallback(std::uint64_t callback, std::uint64_t context)
{
    // The context goes first and the callback is released after it, so a reader that acquires this
    // callback also sees this context or a later one.
    g_context.store(context, std::memory_order_relaxed);
    g_callback.store(callback, std::memory_order_release);
}

std::pair<std::uint64_t, std::uint64_t> CanvasDiagnostics::GetCallback()
{
    const std::uint64_t callback = g_callback.load(std::memory_order_acquire);
    return {callback, g_context.load(std::memory_order_relaxed)};
}

} // namespace UI
