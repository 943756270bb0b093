#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Draw2D {

// An immutable bitmap of premultiplied BGRA pixels, rows packed. Copies share the pixels.
// The last tinted copy is kept with the pixels, so drawing with one tint again costs nothing.
// One thread at a time per image.
class Image {
public:
    Image() = default;
    // A copy of `width` × `height` pixels read `stride` bytes apart; empty when the size is not
    // positive or the memory is null.
    static Image CopyPixels(const void* pixels, int width, int height, int stride);
    // Takes the pixels over (rows packed); empty unless pixels.size() == width × height.
    static Image Adopt(std::vector<std::uint32_t> pixels, int width, int height);

    bool IsEmpty() const { return !m_data; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::uint32_t* Pixels() const;

    // The pixels of a rectangle (clipped to the image); empty when nothing is left.
    Image Subset(int x, int y, int width, int height) const;
    // Rescaled to `width` × `height` with bilinear filtering; empty for a size that is not positive.
    Image Scaled(int width, int height) const;
    // Red, green and blue scaled by the factors (clamped to 0..1), alpha kept.
    Image Tinted(const std::array<float, 3>& factors) const;

    // The Cairo image surface over the pixels (cairo_surface_t*), made on first use.
    void* Surface() const;

private:
    struct Data;
    std::shared_ptr<Data> m_data;
    int m_width = 0;
    int m_height = 0;
};

} // namespace Draw2D
