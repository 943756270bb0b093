/*
 * Draws flattened paths into a pixel buffer with AGG's anti-aliasing rasteriser. The rectangle and
 * line calls build a small path and go through Fill or Stroke, which convert it to device
 * coordinates and hand it to Render. Render rasterises it within the clip, asks a SpanPaint for
 * the colours of the covered spans and blends them by coverage. The clip is cut to the buffer
 * once, at construction, and the later pixel addressing relies on that.
 */
#include "canvas/meters/SpectrumCanvas.h"

#include "canvas/draw/AGGRenderHelper.h"

#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

// Segments per cubic, fixed whatever the display scale, because flattening happens in logical
// coordinates before scaling.
constexpr int kCubicSteps = 12;

PointF Cubic(PointF a, PointF b, PointF c, PointF d, float t)
{
    const float u = 1.0f - t;
    const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    return {w0 * a.x + w1 * b.x + w2 * c.x + w3 * d.x, w0 * a.y + w1 * b.y + w2 * c.y + w3 * d.y};
}

// Halves away from zero, as lround gives them, without its call: a float below 2^29 plus one half
// is exact in double precision.
int RoundHalfAway(float v)
{
    const double d = v;
    return d >= 0.0 ? static_cast<int>(d + 0.5) : -static_cast<int>(0.5 - d);
}

// Mixes the four 8-bit channels separately, alpha included; 0x00 and 0xFF at t = 0.5 give 127.5,
// rounded to 0x80. With t in [0, 1] no channel can spill into its neighbour.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, float t)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(RoundHalfAway(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Where a point lies along a gradient, clamped to [0, 1].
float GradientPosition(const SpectrumPaint& paint, PointF p)
{
    const float dx = paint.to.x - paint.from.x, dy = paint.to.y - paint.from.y;
    const float length2 = dx * dx + dy * dy;
    // The point is projected onto the gradient's line; a gradient whose ends coincide has no
    // direction and takes position 0.
    const float t = length2 > 0.0f ? ((p.x - paint.from.x) * dx + (p.y - paint.from.y) * dy) / length2 : 0.0f;
    return std::clamp(t, 0.0f, 1.0f);
}

// The colour at position t of the first n stops: the first stop at or after t, mixed with the one
// before it. Ascending stops may be bisected, which finds the same stop.
std::uint32_t StopColour(const SpectrumPaint& paint, std::size_t n, float t, bool ascending)
{
    const std::vector<float>& stops = paint.stops;
    const std::vector<std::uint32_t>& colours = paint.colours;
    if (t <= stops[0])
        return colours[0];
    std::size_t i = 1;
    // A NaN position must take the walk below, which runs off the end to the last colour;
    // bisection would stop at index 1 instead.
    if (ascending && !std::isnan(t)) {
        i = static_cast<std::size_t>(std::lower_bound(stops.begin() + 1, stops.begin() + static_cast<std::ptrdiff_t>(n), t) -
                                     stops.begin());
    } else {
        while (i < n && !(t <= stops[i]))
            ++i;
    }
    if (i >= n)
        return colours[n - 1];
    // Stops 0, 0.5 and 1 with t = 0.75 give i = 2 and an even mix of colours 1 and 2. A NaN stop
    // before i fails the test and leaves colours[i] unmixed.
    const float span = stops[i] - stops[i - 1];
    return span > 0.0f ? Mix(colours[i - 1], colours[i], (t - stops[i - 1]) / span) : colours[i];
}

// A paint made ready for one fill of a clip `width` device columns wide from column `left`. A
// gradient along y has one colour per device row; one along x has one per device column, found
// once for the fill; ascending stops are bisected.
class SpanPaint {
public:
    SpanPaint(const SpectrumPaint& paint, std::vector<std::uint32_t>& colours, int left, int width, float scale,
              Point offset)
        : m_paint(paint), m_colours(colours), m_count(std::min(paint.colours.size(), paint.stops.size())),
          m_left(left), m_scale(scale), m_offset(offset)
    {
        const auto first = paint.stops.begin(), last = first + static_cast<std::ptrdiff_t>(m_count);
        // Bisection needs sorted stops, and a NaN would break the ordering that is_sorted checks.
        m_ascending = std::none_of(first, last, [](float s) { return std::isnan(s); }) && std::is_sorted(first, last);
        m_rowConstant = !paint.gradient || m_count == 0 || paint.to.x - paint.from.x == 0.0f;
        m_columnConstant = !m_rowConstant && paint.to.y - paint.from.y == 0.0f;
        if (m_rowConstant)
            return;
        m_colours.resize(static_cast<std::size_t>(std::max(width, 0)));
        // Along x the row does not matter: any finite y gives the same position.
        if (m_columnConstant)
            for (int x = 0; x < width; ++x)
                m_colours[static_cast<std::size_t>(x)] = At({LogicalX(left + x), paint.from.y});
    }

    bool RowConstant() const { return m_rowConstant; }

    // Maps a pixel's centre back to logical units, the inverse of DevicePath: at scale 2 and
    // offset 0, column 3 is (3 + 0.5) / 2 = 1.75.
    float LogicalX(int x) const { return (static_cast<float>(x) + 0.5f) / m_scale - static_cast<float>(m_offset.x); }
    float LogicalY(int y) const { return (static_cast<float>(y) + 0.5f) / m_scale - static_cast<float>(m_offset.y); }

    std::uint32_t At(PointF p) const
    {
        if (!m_paint.gradient)
            return m_paint.colour;
        if (m_count == 0)
            return 0;
        return StopColour(m_paint, m_count, GradientPosition(m_paint, p), m_ascending);
    }

    // The colours of `length` pixels of device row y from column x, within the clip.
    const std::uint32_t* Colours(int x, int y, int length)
    {
        // Index 0 is the clip's left column. The result points into the canvas's shared buffer, so
        // it has to be used before the next fill rewrites it.
        std::uint32_t* out = m_colours.data() + (x - m_left);
        if (!m_columnConstant) {
            const float logicalY = LogicalY(y);
            for (int i = 0; i < length; ++i)
                out[i] = At({LogicalX(x + i), logicalY});
        }
        return out;
    }

private:
    const SpectrumPaint& m_paint;
    std::vector<std::uint32_t>& m_colours;
    std::size_t m_count;
    int m_left;
    float m_scale;
    Point m_offset;
    bool m_ascending = false;
    bool m_rowConstant = true;
    bool m_columnConstant = false;
};

} // namespace

void SpectrumPath::MoveTo(PointF p)
{
    // A sub-path starts with its point, so none is empty, and m_closed grows in step with
    // m_subPaths.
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
    // Without a current point there is no curve to start from, so the end point alone begins the
    // path.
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
    return StopColour(*this, n, GradientPosition(*this, p), false);
}

// The clip is inclusive, so a buffer 100 wide limits right to 99; a clip wholly outside ends up
// with right < left or bottom < top, and Render draws nothing. A scale that is not positive
// becomes 1, which keeps the division in LogicalX defined.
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
    // AGG clips to edges rather than pixels, hence the + 1 for the inclusive right and bottom. The
    // box must be set before add_path, because clipping happens as the path is added.
    ras.clip_box(m_clip.left, m_clip.top, m_clip.right + 1, m_clip.bottom + 1);
    // Non-zero winding keeps the overlaps of a stroke's outline filled where even-odd would leave
    // holes.
    ras.filling_rule(agg::fill_non_zero);
    ras.add_path(source);
    agg::scanline_u8 sl;
    if (!ras.rewind_scanlines())
        return;
    sl.reset(ras.min_x(), ras.max_x());
    SpanPaint colours(paint, m_spanColours, m_clip.left, m_clip.right - m_clip.left + 1, m_scale, m_offset);
    while (ras.sweep_scanline(sl)) {
        const int y = sl.y();
        std::uint32_t* row = m_pixels + static_cast<std::ptrdiff_t>(y) * m_stride;
        unsigned spans = sl.num_spans();
        for (auto span = sl.begin(); spans != 0; --spans, ++span) {
            // A colour that depends on y alone is worked out once for the span; the covers still
            // vary per pixel.
            if (colours.RowConstant()) {
                const std::uint32_t c = colours.At({colours.LogicalX(span->x), colours.LogicalY(y)});
                BlendStraightOverSpan(row + span->x, span->covers, span->len, c);
            } else {
                BlendStraightOverSpan(row + span->x, span->covers, span->len, colours.Colours(span->x, y, span->len));
            }
        }
    }
}

namespace {

// Fill closes the sub-paths whatever their flags, as an area needs a full outline; Stroke passes
// false so that open curves get no closing edge.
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
    // The stroke reads from storage while Render runs, so storage has to outlive it. The path is
    // already in device units, so the width is scaled too: 1.5 at scale 2 is 3 pixels.
    agg::conv_stroke<agg::path_storage> stroke(storage);
    stroke.width(width * m_scale);
    const SpectrumPaint paint = SpectrumPaint::Solid(argb);
    Render(stroke, paint);
}

namespace {

// Swapped edges only reverse the winding, which non-zero filling treats alike.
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
    // Written directly, because blending a transparent colour over the pixels would leave them as
    // they were.
    for (int y = m_clip.top; y <= m_clip.bottom; ++y)
        std::fill(m_pixels + static_cast<std::ptrdiff_t>(y) * m_stride + m_clip.left,
                  m_pixels + static_cast<std::ptrdiff_t>(y) * m_stride + m_clip.right + 1, 0u);
}

} // namespace UI
