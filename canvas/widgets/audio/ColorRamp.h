#pragma once

#include <cstdint>
#include <vector>

namespace UI {

// Ten opaque steps from start to end (0xAARRGGBB), each channel rounded half away from zero; the
// inputs' alpha is dropped unless both colours are identical, which gives ten copies of it.
std::vector<std::uint32_t> MakeColorRamp(std::uint32_t start, std::uint32_t end);

} // namespace UI
