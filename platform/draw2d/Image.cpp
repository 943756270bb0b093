/*
 * Builds images from raw pixels and derives cropped, rescaled and tinted ones, with Cairo doing
 * the rescaling. CopyPixels, Subset, Scaled and Tinted all end in Adopt, which checks the size and
 * creates the shared Data. Derived images get pixel storage of their own, while plain copies point
 * at one Data and so also share its surface and remembered tint.
 */
#include "platform/draw2d/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Draw2D {

struct Image::Data {
    std::vector<std::uint32_t> pixels;
    cairo_surface_t* surface = nullptr;
    // The last tinted copy and its factors.
    std::array<float, 3> tint{};
    std::shared_ptr<Image> tinted;

    // The surface only borrows the pixel memory. This body runs before the members are destroyed,
    // so the surface goes while the pixels still exist.
    ~Data()
    {
        if (surface)
            cairo_surface_destroy(surface);
    }
};

Image Image::Adopt(std::vector<std::uint32_t> pixels, int width, int height)
{
    Image image;
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return image;
    image.m_data = std::make_shared<Data>();
    image.m_data->pixels = std::move(pixels);
    image.m_width = width;
    image.m_height = height;
    return image;
}

Image Image::CopyPixels(const void* pixels, int width, int height, int stride)
{
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4)
        return {};
    std::vector<std::uint32_t> copy(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(copy.data() + static_cast<std::size_t>(y) * width,
                    static_cast<const std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * stride,
                    static_cast<std::size_t>(width) * 4);
    return Adopt(std::move(copy), width, height);
}

const std::uint32_t* Image::Pixels() const
{
    return m_data ? m_data->pixels.data() : nullptr;
}

Image Image::Subset(int x, int y, int width, int height) const
{
    if (!m_data)
        return {};
    // Clipped in 64 bits so that x + width cannot overflow an int. On an image 10 wide, x = -5
    // with width 20 gives x0 = 0 and x1 = 10.
    const long long x0 = std::max(0LL, static_cast<long long>(x));
    const long long y0 = std::max(0LL, static_cast<long long>(y));
    const long long x1 = std::min(static_cast<long long>(m_width), static_cast<long long>(x) + width);
    const long long y1 = std::min(static_cast<long long>(m_height), static_cast<long long>(y) + height);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return CopyPixels(Pixels() + y0 * m_width + x0, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), m_width * 4);
}

Image Image::Scaled(int width, int height) const
{
    if (!m_data || width <= 0 || height <= 0)
        return {};
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    cairo_surface_t* target = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out.data()),
                                                                  CAIRO_FORMAT_ARGB32, width, height, width * 4);
    cairo_t* cr = cairo_create(target);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(static_cast<cairo_surface_t*>(Surface()));
    cairo_matrix_t m;
    // A pattern matrix maps target coordinates to source ones, hence source over target: shrinking
    // 100 pixels to 50 gives 2.
    cairo_matrix_init_scale(&m, static_cast<double>(m_width) / width, static_cast<double>(m_height) / height);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    // Samples past the border repeat the edge pixels instead of blending with transparency, which
    // would fade the rim.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    // Cairo must finish writing and let go of the buffer before it moves into the result.
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    return Adopt(std::move(out), width, height);
}

Image Image::Tinted(const std::array<float, 3>& factors) const
{
    if (!m_data)
        return {};
    std::array<float, 3> f{};
    // NaN never equals itself, so turning it into 0 also lets the remembered tint match next time.
    for (std::size_t i = 0; i < 3; ++i)
        f[i] = std::isfinite(factors[i]) ? std::clamp(factors[i], 0.0f, 1.0f) : 0.0f;
    // The pointer is tested too because tint starts as zeros, which would match a request for
    // black before any copy exists.
    if (m_data->tinted && m_data->tint == f)
        return *m_data->tinted;
    std::vector<std::uint32_t> out(m_data->pixels.size());
    auto scale = [](std::uint32_t v, float k) {
        return static_cast<std::uint32_t>(std::lround(static_cast<float>(v) * k));
    };
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint32_t p = m_data->pixels[i];
        // Premultiplied: scaling a channel by k < 1 keeps it within alpha.
        out[i] = (p & 0xFF000000u) | (scale((p >> 16) & 0xFF, f[0]) << 16) | (scale((p >> 8) & 0xFF, f[1]) << 8) |
                 scale(p & 0xFF, f[2]);
    }
    m_data->tint = f;
    m_data->tinted = std::make_shared<Image>(Adopt(std::move(out), m_width, m_height));
    return *m_data->tinted;
}

void* Image::Surface() const
{
    if (!m_data)
        return nullptr;
    // Stored in the shared Data, so a const call can fill it in and copies get the same surface.
    // Data keeps ownership; callers must not destroy it.
    if (!m_data->surface)
        m_data->surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(m_data->pixels.data()), CAIRO_FORMAT_ARGB32, m_width, m_height, m_width * 4);
    return m_data->surface;
}

} // namespace Draw2D
