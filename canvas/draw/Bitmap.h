#pragma once

#include <cstdint>
#include <vector>

namespace UI::Bmp {

// Floating-point planar image, values nominally 0 to 255, each plane row-major with a pointer
// per row. A plain value: one thread at a time.
class Bitmap {
public:
    Bitmap() = default;
    // Zero planes of that size, without alpha.
    Bitmap(std::uint32_t w, std::uint32_t h) { Resize(w, h, false); }
    // A copy's row pointers point into its own planes.
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&&) noexcept = default;
    Bitmap& operator=(Bitmap&&) noexcept = default;
    virtual ~Bitmap() = default;

    // Does nothing when the size and the presence of the A plane already match; a zero width or
    // height empties every plane.
    void Resize(std::uint32_t width, std::uint32_t height, bool withAlpha);

    bool HasAlpha() const { return !A.empty(); }
    std::uint32_t GetWidth() const { return width; }
    std::uint32_t GetHeight() const { return height; }

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<float> R, G, B, A;
    std::vector<float*> rowR, rowG, rowB, rowA;
};

} // namespace UI::Bmp
