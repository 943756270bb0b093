/*
 * One atomic flag, initially off; relaxed order is enough because it publishes no other data.
 */
#include "canvas/core/DpiScaling.h"

#include <atomic>

namespace UI::Native {

namespace {
std::atomic<bool> g_dpiScaling{false};
}

bool IsDpiScalingEnabled() { return g_dpiScaling.load(std::memory_order_relaxed); }
void SetDpiScalingEnabled(bool enabled) { g_dpiScaling.store(enabled, std::memory_order_relaxed); }

} // namespace UI::Native
