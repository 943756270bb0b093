#pragma once

#include "canvas/draw/VeruzorAruzovInterface.h"
#include "platform/gl/RecordingGl.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <memory>
#include <random>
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

// Random pixels; with `opaque` alpha is 255, otherwise colours are premultiplied by a random alpha.
inline PixelBuffer RandomImage(int width, int height, bool opaque, std::uint32_t seed)
{
    PixelBuffer image = MakeImage(width, height);
    std::mt19937 random(seed);
    for (int i = 0; i < width * height; ++i) {
        const std::uint32_t a = opaque ? 255u : random() % 256u;
        const auto channel = [&] { return a == 0 ? 0u : random() % (a + 1u); };
        image.pixels[i] = a << 24 | channel() << 16 | channel() << 8 | channel();
    }
    return image;
}

// Raw little-endian 32-bit pixels for a numpy oracle; answers the path.
inline std::string SaveRaw(const std::string& path, const std::uint32_t* pixels, std::size_t count)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(pixels), static_cast<std::streamsize>(count * sizeof(std::uint32_t)));
    return path;
}

} // namespace VeruzorAruzov::Internal::Testing
