#pragma once

#include "glass/draw/BitmapSurface.h"
#include "glass/draw/Image.h"
#include "glass/draw/Typeface.h"
#include "glass/style/Color.h"
#include "glass/style/Geometry.h"
#include "glass/style/LinearGradient.h"
#include "glass/style/TextForms.h"

#include <boost/variant/get.hpp>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace UI {
class DrawContext;
}

namespace Glass {

using Float4Dim = Private::Float4Dim;

// Marks the classes that draw with the 2-D kit.
class DrawsWithSkia {};

// The drawing interface of every Glass view. Geometry is in points; state fields persist for
// the rest of the paint call. UI thread, one paint call.
class DrawContext {
public:
    using Rect = Geometry::RectType<float>;
    using Point = Geometry::PointType<float>;
    using Size = Geometry::SizeType<float>;

    Color fillColor{1.0f, 1.0f, 1.0f, 0.0f};
    Color strokeColor{1.0f, 1.0f, 1.0f, 1.0f};
    float opacity = 1.0f;
    float strokeWidth = 1.0f;
    bool lightenThinStrokes = false;
    bool antiAlias = false;

    virtual ~DrawContext() = default;
    virtual void Clear() = 0;
    virtual void FillRect(const Rect& rect) = 0;
    virtual void FillRoundedRect(const Rect& rect, const Float4Dim& radii) = 0;
    virtual void FillGradient(const LinearGradient& gradient, const Rect& rect, const Float4Dim& radii) = 0;
    virtual void FillGradientBetween(const Rect& rect, Point start, Point end, std::vector<Color> colours,
                                     const Float4Dim& radii) = 0;
    virtual void FillEllipse(const Rect& rect) = 0;
    virtual void StrokeRect(const Rect& rect) = 0;
    virtual void StrokeRoundedRect(const Rect& rect, const Float4Dim& radii) = 0;
    virtual void StrokeEllipse(const Rect& rect) = 0;
    virtual void DrawPoint(Point point) = 0;
    virtual void DrawLine(Point start, Point end) = 0;
    virtual void DrawLines(const std::vector<std::pair<Point, Point>>& segments) = 0;
    virtual void DrawImage(const Image& image, const Rect& source, const Rect& destination) = 0;
    virtual void DrawImage(const Image& image, const Rect& source, Point point) = 0;
    virtual void DrawImage(const Image& image, Point point) = 0;
    // Alignment 0 left, 1 centre, 2 right of the point; the point's y is the baseline.
    virtual void DrawText(const FontSpec& font, const std::string& text, Point point, int alignment) = 0;
    virtual void DrawText(const Typeface& typeface, const std::string& text, Point point, int alignment) = 0;
    // The ink bounds' width and height, not the advance.
    virtual Size MeasureText(const Typeface& typeface, const std::string& text) = 0;
    // The canvas the context draws on, in the context's coordinates; callers leave its matrix and
    // clip as they found them. Null when the context has no pixels.
    virtual Draw2D::Canvas* GetSkiaCanvas() = 0;
    Draw2D::Canvas* GetCanvas() { return GetSkiaCanvas(); }
};

namespace Private {
// Each radius through `change`, one radius or four.
template <class F> Float4Dim MapRadii(const Float4Dim& radii, F change)
{
    if (const float* one = boost::get<float>(&radii))
        return change(*one);
    std::array<float, 4> four = boost::get<std::array<float, 4>>(radii);
    for (float& r : four)
        r = change(r);
    return four;
}

// The rounded rectangle of one radius or four (upper-left, upper-right, lower-right, lower-left).
Draw2D::RRect MakeRoundedRect(const Geometry::RectType<float>& rect, const Float4Dim& radii);
} // namespace Private

} // namespace Glass

namespace Vuzizi {

// The draw context over a canvas draw context's pixels: made on the stack for one paint call,
// it draws straight into the canvas buffer with the buffer's scale, clip and offset. A context
// without pixels draws nothing. UI thread.
class DrawContext : public Glass::DrawContext, public Glass::DrawsWithSkia {
public:
    explicit DrawContext(UI::DrawContext& context);
    ~DrawContext() override;

    void Clear() override;
    void FillRect(const Rect& rect) override;
    void FillRoundedRect(const Rect& rect, const Glass::Float4Dim& radii) override;
    void FillGradient(const Glass::LinearGradient& gradient, const Rect& rect, const Glass::Float4Dim& radii) override;
    void FillGradientBetween(const Rect& rect, Point start, Point end, std::vector<Glass::Color> colours,
                             const Glass::Float4Dim& radii) override;
    void FillEllipse(const Rect& rect) override;
    void StrokeRect(const Rect& rect) override;
    void StrokeRoundedRect(const Rect& rect, const Glass::Float4Dim& radii) override;
    void StrokeEllipse(const Rect& rect) override;
    void DrawPoint(Point point) override;
    void DrawLine(Point start, Point end) override;
    void DrawLines(const std::vector<std::pair<Point, Point>>& segments) override;
    void DrawImage(const Glass::Image& image, const Rect& source, const Rect& destination) override;
    void DrawImage(const Glass::Image& image, const Rect& source, Point point) override;
    void DrawImage(const Glass::Image& image, Point point) override;
    void DrawText(const Glass::FontSpec& font, const std::string& text, Point point, int alignment) override;
    void DrawText(const Glass::Typeface& typeface, const std::string& text, Point point, int alignment) override;
    Size MeasureText(const Glass::Typeface& typeface, const std::string& text) override;
    Draw2D::Canvas* GetSkiaCanvas() override { return m_surface.canvas.get(); }

    // The coverage gamma of strokes at the current stroke width and scale.
    float StrokeGamma() const;

private:
    Draw2D::Paint FillPaint() const;
    Draw2D::Paint StrokePaint() const;
    Draw2D::Paint TextPaint() const;
    void GradientFill(const Rect& rect, Point start, Point end, const std::vector<Glass::Color>& colours,
                      const Glass::Float4Dim& radii, const Glass::Color* paintColour);
    void DrawRun(const Draw2D::Font& font, const std::string& text, Point point, int alignment);

    UI::DrawContext& m_context;
    BitmapSurface m_surface;
};

} // namespace Vuzizi
