#pragma once

#include "canvas/draw/VeruzorAruzovInterface.h"
#include "platform/gl/RecordingGl.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VeruzorAruzov::Internal::Testing {

using RecordingGl = XqPlatform::Gl::RecordingGl;

// An image whose memory lives as long as the returned buffer's owner (or the `memory` kept here).
inline PixelBuffer MakeImage(int width, int height, std::uint32_t fill = 0xFF000000u,
                             std::weak_ptr<std::vector<std::uint32_t>>* memory = nullptr)
{
    auto pixels = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(width * height), fill);
    if (memory)
        *memory = pixels;
    PixelBuffer buffer;
    buffer.pixels = pixels->data();
    buffer.size = {width, height};
    buffer.rowLength = width;
    buffer.owner = pixels;
    return buffer;
}

} // namespace VeruzorAruzov::Internal::Testing
