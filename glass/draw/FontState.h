#pragma once

#include "glass/draw/Typeface.h"
#include "platform/draw2d/Canvas.h"
#include "platform/draw2d/Font.h"

#include <functional>
#include <optional>

namespace UI {
struct FontDescription;
}

namespace Vuzizi {

// The canvas font's face name as the one family (a resource when it ends in ".ttf" or ".otf",
// in any letter case), its size unchanged, normal weight and style.
Glass::Typeface ToTypeface(const UI::FontDescription& description);

struct LineMetricsTriple {
    int ascent = 0;
    int descent = 0;
    int height = 0;
    friend bool operator==(const LineMetricsTriple&, const LineMetricsTriple&) = default;
};

// The resolved font behind one canvas font; unchanged after construction. Built on the UI thread
// (the typeface caches take no lock); read anywhere.
class FontState {
public:
    using LineMetricsFunction = std::function<LineMetricsTriple(const Draw2D::FontMetrics&)>;

    FontState(const UI::FontDescription& description, LineMetricsFunction lineMetrics);

    const Glass::Typeface& GetTypeface() const { return m_typeface; }
    const Draw2D::Font& GetFont() const { return m_font; }
    const Draw2D::Paint& GetPaint() const { return m_paint; }
    const Draw2D::FontMetrics& GetMetrics() const { return m_metrics; }

    // The function's result when one is set; else nearest(|ascent|), nearest(descent),
    // nearest(descent - ascent + 1), rounding half away from zero.
    LineMetricsTriple LineMetrics() const;
    static LineMetricsTriple DefaultLineMetrics(const Draw2D::FontMetrics& metrics);

private:
    Glass::Typeface m_typeface;
    Draw2D::Font m_font;
    Draw2D::Paint m_paint;
    Draw2D::FontMetrics m_metrics;
    LineMetricsFunction m_lineMetrics;
};

} // namespace Vuzizi
