#pragma once

#include <cstdint>

namespace UI {

// Images decoded from outside bytes (files, the archive) are refused above these sizes before
// anything is allocated for their pixels: a small file can announce gigabytes of them.
inline constexpr std::uint64_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxDecodedImageBytes = std::uint64_t(1) << 28;

// Whether a width x height image of `bytesPerPixel` decoded bytes a pixel stays within the limits.
constexpr bool IsDecodableImageSize(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height * bytesPerPixel <= kMaxDecodedImageBytes;
}

} // namespace UI
