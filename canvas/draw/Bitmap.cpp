#include "canvas/draw/Bitmap.h"

namespace UI::Bmp {

namespace {

void SizePlane(std::vector<float>& plane, std::vector<float*>& rows, std::uint32_t width, std::uint32_t height,
               bool present)
{
    const std::size_t n = present ? static_cast<std::size_t>(width) * height : 0;
    plane.assign(n, 0.0f);
    rows.clear();
    if (n == 0)
        return;
    rows.resize(height);
    for (std::uint32_t y = 0; y < height; ++y)
        rows[y] = plane.data() + static_cast<std::size_t>(y) * width;
}

} // namespace

void Bitmap::Resize(std::uint32_t w, std::uint32_t h, bool withAlpha)
{
    if (w == width && h == height && withAlpha == HasAlpha())
        return;
    if (w == 0 || h == 0)
        w = h = 0;
    width = w;
    height = h;
    SizePlane(R, rowR, w, h, true);
    SizePlane(G, rowG, w, h, true);
    SizePlane(B, rowB, w, h, true);
    SizePlane(A, rowA, w, h, withAlpha);
}

} // namespace UI::Bmp
