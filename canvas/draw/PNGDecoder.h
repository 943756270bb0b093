#pragma once

#include <cstdint>
#include <memory>

namespace UI {

class DIBits;

// Decodes PNG bytes into a 32-bit straight-alpha bitmap: palette, grey and 16-bit images are
// expanded or reduced to 8 bits per channel; hasAlpha is set when any pixel is not opaque. A
// gamma adjustment g in -100 ... 100 (0 none) maps colour channels through (c/255)^(1.4 - (g +
// 100)/200 x 0.8). Null for anything that does not decode; nothing is thrown or reported.
// Any thread; the bytes are read only during the call.
std::shared_ptr<DIBits> DecodePNG(std::uint32_t byteCount, const void* bytes, float gammaAdjustment);

} // namespace UI
