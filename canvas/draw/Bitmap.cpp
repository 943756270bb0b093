/*
 * Keeps planar float images whose row-pointer tables match their planes. Resizing and copying both
 * finish by rebuilding the tables through one helper, because the pointers go stale whenever a
 * plane's storage changes.
 */
#include "canvas/draw/Bitmap.h"

namespace UI::Bmp {

namespace {


void PointRows(std::vector<float>& plane, std::vector<float*>& rows, std::uint32_t width, std::uint32_t height)
{
    rows.clear();
    if (plane.empty())
        return;
    rows.resize(height);
    for (std::uint32_t y = 0; y < height; ++y)
        rows[y] = plane.data() + static_cast<std::size_t>(y) * width;
}

// An absent plane becomes empty, which is what HasAlpha reads; a present one loses its old values
// to zeros.
void SizePlane(std::vector<float>& plane, std::vector<float*>& rows, std::uint32_t width, std::uint32_t height,
               bool present)
{
    const std::size_t n = present ? static_cast<std::size_t>(width) * height : 0;
    plane.assign(n, 0.0f);
    PointRows(plane, rows, width, height);
}

} // namespace

Bitmap::Bitmap(const Bitmap& other)
{
    *this = other;
}

Bitmap& Bitmap::operator=(const Bitmap& other)
{
    if (this == &other)
        return *this;
    width = other.width;
    height = other.height;
    R = other.R;
    G = other.G;
    B = other.B;
    A = other.A;
    // Copied tables would still point into the other image's planes.
    PointRows(R, rowR, width, height);
    PointRows(G, rowG, width, height);
    PointRows(B, rowB, width, height);
    PointRows(A, rowA, width, height);
    return *this;
}

void Bitmap::Resize(std::uint32_t w, std::uint32_t h, bool withAlpha)
{
    if (w == width && h == height && withAlpha == HasAlpha())
        return;
    // One zero side clears both: 0 x 7 is stored as 0 x 0.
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
