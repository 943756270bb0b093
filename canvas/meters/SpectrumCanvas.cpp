#include "canvas/meters/SpectrumCanvas.h"

#include "canvas/draw/AGGRenderHelper.h"

#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

constexpr int kCubicSteps = 12;

PointF Cubic(PointF a, PointF b, PointF c, PointF d, float t)
{
    const float u = 1.0f - t;
    const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    return {w0 * a.x + w1 * b.x + w2 * c.x + w3 * d.x, w0 * a.y + w1 * b.y + w2 * c.y + w3 * d.y};
}

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, float t)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

} // namespace

void SpectrumPath::MoveTo(PointF p)
{
    m_subPaths.push_back({p});
    m_closed.push_back(false);
}

void SpectrumPath::LineTo(PointF p)
{
    if (m_subPaths.empty())
        MoveTo(p);
    else
        m_subPaths.back().push_back(p);
}

void SpectrumPath::CubicTo(PointF c1, PointF c2, PointF p)
{
    if (m_subPaths.empty()) {
        MoveTo(p);
        return;
    }
    const PointF start = m_subPaths.back().back();
    for (int i = 1; i <= kCubicSteps; ++i)
        m_subPaths.back().push_back(Cubic(start, c1, c2, p, static_cast<float>(i) / kCubicSteps));
}

void SpectrumPath::Close()
{
    if (!m_closed.empty())
        m_closed.back() = true;
}

void SpectrumPath::Append(const SpectrumPath& other)
{
    if (other.m_subPaths.empty())
        return;
    for (PointF p : other.m_subPaths.front())
        LineTo(p);
}

SpectrumPaint SpectrumPaint::Solid(std::uint32_t argb)
{
    SpectrumPaint p;
    p.colour = argb;
    return p;
}

SpectrumPaint SpectrumPaint::Linear(PointF from, PointF to, std::vector<std::uint32_t> colours, std::vector<float> stops)
{
    SpectrumPaint p;
    p.gradient = true;
    p.from = from;
    p.to = to;
    p.colours = std::move(colours);
    p.stops = std::move(stops);
    return p;
}

std::uint32_t SpectrumPaint::At(PointF p) const
{
    if (!gradient)
        return colour;
    const std::size_t n = std::min(colours.size(), stops.size());
    if (n == 0)
        return 0;
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0.0f ? ((p.x - from.x) * dx + (p.y - from.y) * dy) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    if (t <= stops[0])
        return colours[0];
    for (std::size_t i = 1; i < n; ++i) {
        if (t <= stops[i]) {
            const float span = stops[i] - stops[i - 1];
            return span > 0.0f ? Mix(colours[i - 1], colours[i], (t - stops[i - 1]) / span) : colours[i];
        }
    }
    return colours[n - 1];
}

SpectrumCanvas::SpectrumCanvas(std::uint32_t* pixels, Size size, int stride, float scale, Point offset, Rect clip)
    : m_pixels(pixels), m_size(size), m_stride(stride), m_scale(scale > 0.0f ? scale : 1.0f), m_offset(offset),
      m_clip{std::max(clip.left, 0), std::min(clip.right, size.width - 1), std::max(clip.top, 0),
             std::min(clip.bottom, size.height - 1)}
{
}

template <class Source> void SpectrumCanvas::Render(Source& source, const SpectrumPaint& paint)
{
    if (m_pixels == nullptr || m_clip.right < m_clip.left || m_clip.bottom < m_clip.top)
        return;
    agg::rasterizer_scanline_aa<> ras;
    ras.clip_box(m_clip.left, m_clip.top, m_clip.right + 1, m_clip.bottom + 1);
    ras.filling_rule(agg::fill_non_zero);
    ras.add_path(source);
    agg::scanline_u8 sl;
    if (!ras.rewind_scanlines())
        return;
    sl.reset(ras.min_x(), ras.max_x());
    while (ras.sweep_scanline(sl)) {
        const int y = sl.y();
        unsigned spans = sl.num_spans();
        for (auto span = sl.begin(); spans != 0; --spans, ++span) {
            for (int i = 0; i < span->len; ++i) {
                const int x = span->x + i;
                const PointF logical{(static_cast<float>(x) + 0.5f) / m_scale - static_cast<float>(m_offset.x),
                                     (static_cast<float>(y) + 0.5f) / m_scale - static_cast<float>(m_offset.y)};
                const std::uint32_t c = paint.At(logical);
                const int alpha = static_cast<int>((c >> 24) * span->covers[i] + 127) / 255;
                if (alpha == 0)
                    continue;
                auto* pixel = reinterpret_cast<std::uint8_t*>(m_pixels + static_cast<std::ptrdiff_t>(y) * m_stride + x);
                BlendStraightOver(pixel, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, alpha);
            }
        }
    }
}

namespace {

agg::path_storage DevicePath(const SpectrumPath& path, float scale, Point offset, bool closeAll)
{
    agg::path_storage storage;
    for (std::size_t s = 0; s < path.SubPaths().size(); ++s) {
        const auto& points = path.SubPaths()[s];
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double x = (points[i].x + offset.x) * scale;
            const double y = (points[i].y + offset.y) * scale;
            i == 0 ? storage.move_to(x, y) : storage.line_to(x, y);
        }
        if (closeAll || path.Closed()[s])
            storage.close_polygon();
    }
    return storage;
}

} // namespace

void SpectrumCanvas::Fill(const SpectrumPath& path, const SpectrumPaint& paint)
{
    agg::path_storage storage = DevicePath(path, m_scale, m_offset, true);
    Render(storage, paint);
}

void SpectrumCanvas::Stroke(const SpectrumPath& path, float width, std::uint32_t argb)
{
    agg::path_storage storage = DevicePath(path, m_scale, m_offset, false);
    agg::conv_stroke<agg::path_storage> stroke(storage);
    stroke.width(width * m_scale);
    const SpectrumPaint paint = SpectrumPaint::Solid(argb);
    Render(stroke, paint);
}

namespace {

SpectrumPath RectPath(float left, float top, float right, float bottom)
{
    SpectrumPath path;
    path.MoveTo({left, top});
    path.LineTo({right, top});
    path.LineTo({right, bottom});
    path.LineTo({left, bottom});
    path.Close();
    return path;
}

} // namespace

void SpectrumCanvas::FillRect(float left, float top, float right, float bottom, const SpectrumPaint& paint)
{
    Fill(RectPath(left, top, right, bottom), paint);
}

void SpectrumCanvas::StrokeRect(float left, float top, float right, float bottom, float width, std::uint32_t argb)
{
    Stroke(RectPath(left, top, right, bottom), width, argb);
}

void SpectrumCanvas::Line(PointF from, PointF to, float width, std::uint32_t argb)
{
    SpectrumPath path;
    path.MoveTo(from);
    path.LineTo(to);
    Stroke(path, width, argb);
}

void SpectrumCanvas::Clear()
{
    if (m_pixels == nullptr)
        return;
    for (int y = m_clip.top; y <= m_clip.bottom; ++y)
        std::fill(m_pixels + static_cast<std::ptrdiff_t>(y) * m_stride + m_clip.left,
                  m_pixels + static_cast<std::ptrdiff_t>(y) * m_stride + m_clip.right + 1, 0u);
}

} // namespace UI
