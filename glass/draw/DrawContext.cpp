/*
 * Draws shapes, gradients, images and text for Glass into the pixel buffer of a canvas drawing
 * context. The constructor wraps that buffer once, with the context's clip and offset. The drawing
 * methods then turn the current colours, opacity and stroke settings into a paint at the time of
 * the call, so a later change to those settings affects only later drawing. When there is no
 * canvas they do nothing. The gradient, image and text overloads each converge on one shared
 * method that does the work.
 */
#include "glass/draw/DrawContext.h"

#include "canvas/draw/DrawContext.h"

#include <algorithm>
#include <cmath>

namespace Glass::Private {

// The radii hold either one value for all corners or four values, passed on in array order. Each
// corner gets the same radius in both directions, so corners are circular rather than elliptical.
Draw2D::RRect MakeRoundedRect(const Geometry::RectType<float>& rect, const Float4Dim& radii)
{
    const Draw2D::Rect r = Draw2D::Rect::FromXYWH(rect.X(), rect.Y(), rect.Width(), rect.Height());
    if (const float* one = boost::get<float>(&radii))
        return Draw2D::RRect::FromRectXY(r, *one, *one);
    const auto& four = boost::get<std::array<float, 4>>(radii);
    return Draw2D::RRect::FromRectRadii(r, {Draw2D::Point{four[0], four[0]}, Draw2D::Point{four[1], four[1]},
                                            Draw2D::Point{four[2], four[2]}, Draw2D::Point{four[3], four[3]}});
}

} // namespace Glass::Private

namespace Vuzizi {

namespace {

Draw2D::Rect ToRect(const Glass::DrawContext::Rect& r)
{
    return Draw2D::Rect::FromXYWH(r.X(), r.Y(), r.Width(), r.Height());
}

Draw2D::Point ToPoint(const Glass::DrawContext::Point& p)
{
    return {p.x, p.y};
}

// Components clamped to 0..1 (a colour such as rgba(510, ...) stays opaque red instead of
// wrapping), alpha times the factor.
std::uint32_t ToARGB(Glass::Color c, float alphaFactor)
{
    // The colour is a copy, so the caller's stays unchanged. The factor is applied before the
    // conversion clamps: an alpha of 1.5 at 0.5 gives 0.75, not 0.5.
    c.alpha *= alphaFactor;
    return c.ToARGB();
}

} // namespace

DrawContext::DrawContext(UI::DrawContext& context) : m_context(context)
{
    const UI::Rect clip = context.GetClipRect();
    const UI::Point offset = context.GetOffset();
    SurfaceOptions options;
    // The clip's edges are inclusive, so one is added to get a size: 10 to 19 is 10 units wide.
    options.clip = Glass::Geometry::RectType<float>(static_cast<float>(clip.left), static_cast<float>(clip.top),
                                                    static_cast<float>(clip.right - clip.left + 1),
                                                    static_cast<float>(clip.bottom - clip.top + 1));
    options.offset = Glass::Geometry::PointType<float>{static_cast<float>(offset.x), static_cast<float>(offset.y)};
    m_surface = MakeBitmapSurface(options, context.GetPixelBuffer());
}

DrawContext::~DrawContext() = default;

// The correction fades with the square of the stroke's width in device pixels. At a width of 2 it
// is 1 + 0.45 / 4 = 1.1125 when lightening and 1 - 0.35 / 4 = 0.9125 otherwise. The floor of 1 in
// the divisor caps it at 1.45 or 0.65 for hairlines and avoids dividing by zero.
float DrawContext::StrokeGamma() const
{
    const float w = m_context.GetScaleFactor() * strokeWidth;
    const float b = lightenThinStrokes ? 0.45f : -0.35f;
    return 1.0f + b / std::max(1.0f, w * w);
}

Draw2D::Paint DrawContext::FillPaint() const
{
    Draw2D::Paint p;
    p.colour = ToARGB(fillColor, opacity);
    p.antiAlias = antiAlias;
    return p;
}

Draw2D::Paint DrawContext::StrokePaint() const
{
    Draw2D::Paint p;
    p.colour = ToARGB(strokeColor, opacity);
    p.antiAlias = antiAlias;
    p.stroke = true;
    p.strokeWidth = strokeWidth;
    p.coverageGamma = StrokeGamma();
    return p;
}

// Text takes the stroke colour, not the fill colour, and is smoothed whatever antiAlias says.
Draw2D::Paint DrawContext::TextPaint() const
{
    Draw2D::Paint p;
    p.colour = ToARGB(strokeColor, opacity);
    p.antiAlias = true;
    return p;
}

void DrawContext::Clear()
{
    m_context.Clear();
}

void DrawContext::FillRect(const Rect& rect)
{
    if (auto* canvas = GetSkiaCanvas())
        canvas->DrawRect(ToRect(rect), FillPaint());
}

void DrawContext::FillRoundedRect(const Rect& rect, const Glass::Float4Dim& radii)
{
    if (auto* canvas = GetSkiaCanvas())
        canvas->DrawRRect(Glass::Private::MakeRoundedRect(rect, radii), FillPaint());
}

void DrawContext::FillEllipse(const Rect& rect)
{
    if (auto* canvas = GetSkiaCanvas())
        canvas->DrawOval(ToRect(rect), FillPaint());
}

void DrawContext::StrokeRect(const Rect& rect)
{
    if (auto* canvas = GetSkiaCanvas())
        canvas->DrawRect(ToRect(rect), StrokePaint());
}

void DrawContext::StrokeRoundedRect(const Rect& rect, const Glass::Float4Dim& radii)
{
    if (auto* canvas = GetSkiaCanvas())
        canvas->DrawRRect(Glass::Private::MakeRoundedRect(rect, radii), StrokePaint());
}

void DrawContext::StrokeEllipse(const Rect& rect)
{
    if (auto* canvas = GetSkiaCanvas())
        canvas->DrawOval(ToRect(rect), StrokePaint());
}

void DrawContext::DrawPoint(Point point)
{
    if (auto* canvas = GetSkiaCanvas())
        canvas->DrawPoint(ToPoint(point), StrokePaint());
}

void DrawContext::DrawLine(Point start, Point end)
{
    if (auto* canvas = GetSkiaCanvas())
        canvas->DrawLine(ToPoint(start), ToPoint(end), StrokePaint());
}

void DrawContext::DrawLines(const std::vector<std::pair<Point, Point>>& segments)
{
    auto* canvas = GetSkiaCanvas();
    if (!canvas)
        return;
    // No setting changes within the loop, so one paint serves all segments.
    const Draw2D::Paint paint = StrokePaint();
    for (const auto& [a, b] : segments)
        canvas->DrawLine(ToPoint(a), ToPoint(b), paint);
}

void DrawContext::FillGradient(const Glass::LinearGradient& gradient, const Rect& rect, const Glass::Float4Dim& radii)
{
    // The quarter turn makes angle 0 run from the largest y to the smallest. For a rectangle of
    // 100 by 50 at the origin, angle 0 goes from (50, 50) to (50, 0), and angle 90 goes from (0,
    // 25) to (100, 25).
    const float a = std::fmod(gradient.angle + 90.0f, 360.0f) * 3.1415927f / 180.0f;
    const float cx = rect.X() + rect.Width() / 2, cy = rect.Y() + rect.Height() / 2;
    const Point start{cx + std::cos(a) * rect.Width() / 2, cy + std::sin(a) * rect.Height() / 2};
    const Point end{cx - std::cos(a) * rect.Width() / 2, cy - std::sin(a) * rect.Height() / 2};
    std::vector<Glass::Color> colours;
    for (const auto& stop : gradient.stops)
        colours.push_back(stop.color);
    GradientFill(rect, start, end, colours, radii, nullptr);
}

void DrawContext::FillGradientBetween(const Rect& rect, Point start, Point end, std::vector<Glass::Color> colours,
                                      const Glass::Float4Dim& radii)
{
    // Passing the fill colour, where FillGradient passes null, decides where GradientFill applies
    // the opacity.
    GradientFill(rect, start, end, colours, radii, &fillColor);
}

void DrawContext::GradientFill(const Rect& rect, Point start, Point end, const std::vector<Glass::Color>& colours,
                               const Glass::Float4Dim& radii, const Glass::Color* paintColour)
{
    auto* canvas = GetSkiaCanvas();
    if (!canvas)
        return;
    Draw2D::Paint paint;
    paint.antiAlias = antiAlias;
    // Opacity must enter only once. With a paint colour it goes into the paint and the stops keep
    // their own alpha; without one the paint is opaque black and the stops carry it.
    paint.colour = paintColour ? ToARGB(*paintColour, opacity) : 0xFF000000u;
    Draw2D::LinearGradient g{ToPoint(start), ToPoint(end), {}};
    for (const Glass::Color& c : colours)
        g.colours.push_back(ToARGB(c, paintColour ? 1.0f : opacity));
    paint.gradient = std::move(g);
    // No radius may exceed half the shorter side: in a rectangle of 100 by 20 a radius of 30
    // becomes 10. The clamping works on a copy because the caller's radii are const.
    const float limit = std::min(rect.Width(), rect.Height()) * 0.5f;
    Glass::Float4Dim clamped = radii;
    if (float* one = boost::get<float>(&clamped))
        *one = std::min(*one, limit);
    else
        for (float& r : boost::get<std::array<float, 4>>(clamped))
            r = std::min(r, limit);
    canvas->DrawRRect(Glass::Private::MakeRoundedRect(rect, clamped), paint);
}

void DrawContext::DrawImage(const Glass::Image& image, const Rect& s, const Rect& d)
{
    auto* canvas = GetSkiaCanvas();
    const float scale = m_context.GetScaleFactor();
    const Draw2D::Image bitmap = image.ImageForScale(scale);
    // Written as a negated comparison so that a NaN width is turned away along with zero and
    // negative ones before the division below.
    if (!canvas || bitmap.IsEmpty() || !(image.size.width > 0.0f))
        return;
    // Bitmap pixels per unit of image width: a 200-pixel bitmap for a 100-unit image gives 2.
    // Insets and the source rectangle are given in image units and are multiplied by this to
    // address pixels.
    const float c = static_cast<float>(bitmap.Width()) / image.size.width;
    if (!(c > 0.0f) || !std::isfinite(c))
        return;
    // The scaling below would otherwise stay in force for later drawing. The early returns all
    // come before it, so none of them can skip the restore at the end.
    const Draw2D::Matrix saved = canvas->GetMatrix();
    const float inverse = (scale / c) / scale;
    canvas->Scale(inverse, inverse);
    Draw2D::Paint paint;
    // Only the alpha byte of the paint is filled, rounded to the nearest step: an opacity of 0.5
    // gives 128.
    const std::uint32_t alpha =
        static_cast<std::uint32_t>(static_cast<int>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f + 0.5f) & 0xFF);
    paint.colour = alpha << 24;
    if (image.tint)
        paint.tint = std::array<float, 3>{image.tint->red, image.tint->green, image.tint->blue};
    const Draw2D::Rect destination{scale * d.X(), scale * d.Y(), scale * d.X() + scale * d.Width(),
                                   scale * d.Y() + scale * d.Height()};
    // Insets turn into cut positions in pixels. With 2 pixels per unit and a 200-pixel bitmap,
    // left and right insets of 4 cut at 8 and 192. A zero inset adds no cut. The lattice takes the
    // whole bitmap, so the source rectangle plays no part in this branch.
    if (image.insets) {
        const auto& in = *image.insets;
        std::vector<int> xs, ys;
        if (in.left != 0)
            xs.push_back(static_cast<int>(in.left * c));
        if (in.right != 0)
            xs.push_back(static_cast<int>(bitmap.Width() - in.right * c));
        if (in.top != 0)
            ys.push_back(static_cast<int>(in.top * c));
        if (in.bottom != 0)
            ys.push_back(static_cast<int>(bitmap.Height() - in.bottom * c));
        canvas->DrawImageLattice(bitmap, xs, ys, destination, paint);
    } else {
        const Draw2D::Rect source{c * s.X(), c * s.Y(), c * s.X() + c * s.Width(), c * s.Y() + c * s.Height()};
        canvas->DrawImageRect(bitmap, source, destination, paint);
    }
    canvas->SetMatrix(saved);
}

void DrawContext::DrawImage(const Glass::Image& image, const Rect& source, Point point)
{
    DrawImage(image, source, Rect(point.x, point.y, source.Width(), source.Height()));
}

void DrawContext::DrawImage(const Glass::Image& image, Point point)
{
    DrawImage(image, Rect(0.0f, 0.0f, image.size.width, image.size.height),
              Rect(point.x, point.y, image.size.width, image.size.height));
}

void DrawContext::DrawRun(const Draw2D::Font& font, const std::string& text, Point point, int alignment)
{
    auto* canvas = GetSkiaCanvas();
    if (!canvas || text.empty())
        return;
    const Draw2D::ShapedRun run = font.Shape(text);
    // The point is the start of the text for alignment 0, its middle for 1 and its end for 2. With
    // an advance of 80 and x at 100, drawing starts at 100, 60 or 20; other values behave like 0.
    const float shift = alignment == 1 ? run.advance / 2 : alignment == 2 ? run.advance : 0.0f;
    canvas->DrawGlyphRun(font, run, {point.x - shift, point.y}, TextPaint());
}

void DrawContext::DrawText(const Glass::FontSpec& fontSpec, const std::string& text, Point point, int alignment)
{
    DrawRun(Draw2D::Font(Glass::Private::ResolveFontSpec(fontSpec), fontSpec.size), text, point, alignment);
}

void DrawContext::DrawText(const Glass::Typeface& typeface, const std::string& text, Point point, int alignment)
{
    Draw2D::Font font(Glass::Private::ResolveTypeface(typeface), typeface.size);
    // The string returned here is the one drawn, and it may differ from the caller's text. The
    // FontSpec overload has no such step.
    const std::string drawn = Glass::Private::FallbackForText(text, font, typeface);
    DrawRun(font, drawn, point, alignment);
}

// Returns the extent of the ink, not the advance that DrawRun aligns by, so the width need not
// match the shift used there. No canvas is needed.
DrawContext::Size DrawContext::MeasureText(const Glass::Typeface& typeface, const std::string& text)
{
    const Draw2D::Font font(Glass::Private::ResolveTypeface(typeface), typeface.size);
    const Draw2D::Rect ink = font.InkBounds(font.Shape(text));
    return {ink.right - ink.left, ink.bottom - ink.top};
}

} // namespace Vuzizi
