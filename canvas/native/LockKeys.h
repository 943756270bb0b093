#pragma once

namespace UI::Native {

// Lock-key states through the installed platform services; false without any.
// UI thread; no allocation.
bool IsNumLockOn();
bool IsScrollLockOn();
// Whether the Scroll Lock key is held down at this moment.
bool IsScrollLockDown();

} // namespace UI::Native
