/*
 * Resolves a canvas font description once and keeps the font with its typeface, metrics and paint.
 * Line metrics come from the caller's function when there is one, otherwise from the default
 * rounding. The description's bold and italic flags are not read here.
 */
#include "glass/draw/FontState.h"

#include "canvas/draw/FontDescription.h"

#include <cmath>

namespace Vuzizi {

Glass::Typeface ToTypeface(const UI::FontDescription& description)
{
    const XqCore::Private::String& face = description.faceName;
    std::string name = face.StdString();
    const bool resource = face.EndsWith(XqCore::Private::String(".ttf"), false) ||
                          face.EndsWith(XqCore::Private::String(".otf"), false);
    Glass::FontFamily family = resource ? Glass::FontFamily(Glass::FontResource{std::move(name)})
                                        : Glass::FontFamily(Glass::FontName{std::move(name)});
    return Glass::Typeface(std::move(family), description.size);
}

// Each member is built from the one before it, so the declaration order in the class must stay
// typeface, font, metrics.
FontState::FontState(const UI::FontDescription& description, LineMetricsFunction lineMetrics)
    : m_typeface(ToTypeface(description)),
      m_font(Glass::Private::ResolveTypeface(m_typeface), m_typeface.size),
      m_metrics(m_font.Metrics()),
      m_lineMetrics(std::move(lineMetrics))
{
    m_paint.colour = 0xFF000000u;
    m_paint.antiAlias = true;
}

LineMetricsTriple FontState::DefaultLineMetrics(const Draw2D::FontMetrics& metrics)
{
    // The cast truncates, so the half follows the sign: -2.5 becomes -3.
    auto nearest = [](float x) { return static_cast<int>(x >= 0.0f ? x + 0.5f : x - 0.5f); };
    return {nearest(std::fabs(metrics.ascent)), nearest(metrics.descent),
            nearest(metrics.descent - metrics.ascent + 1.0f)};
}

LineMetricsTriple FontState::LineMetrics() const
{
    return m_lineMetrics ? m_lineMetrics(m_metrics) : DefaultLineMetrics(m_metrics);
}

} // namespace Vuzizi
