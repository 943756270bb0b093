#pragma once

#include "canvas/core/Window.h"

#include <cstdint>

namespace UI {

// Black as the design tools draw it (0xAARRGGBB).
inline constexpr std::uint32_t kToolBlack = 0xFF000000u;

// Gives `window` (if any) the tip shown while the pointer rests on it.
inline void SetToolTip(Window* window, const Window::String& text)
{
    if (window)
        window->SetValue<Window::String>(Window::String("ToolTip"), text);
}

} // namespace UI
