#pragma once

#include "canvas/native/PlatformSupport.h"

#include <cstdint>

namespace UI::Native::PlatformSupportX11Detail {

// The X window a native window handle stands for.
inline std::uint32_t WindowId(NativeWindow window)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

} // namespace UI::Native::PlatformSupportX11Detail
