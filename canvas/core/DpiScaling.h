#pragma once

namespace UI::Native {

// The process-wide DPI scaling switch; while off every window counts as 96 DPI with scale factor
// 1. Every canvas sets it when made; the last one decides. Any thread, no lock.
bool IsDpiScalingEnabled();
void SetDpiScalingEnabled(bool enabled);

} // namespace UI::Native
