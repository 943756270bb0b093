#pragma once

#include <cstdint>
#include <string>

// Shaping of raw system facts into the texts and numbers of the system-information functions.
namespace Util::detail {

// Bytes as millions of bytes, taken through single precision and rounded half away from zero.
std::int64_t RoundedMegabytes(std::uint64_t bytes);

} // namespace Util::detail
