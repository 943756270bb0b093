/*
 * Reads an SVG file through the parser into a path store, records the bounds of the result and
 * hands the document to an AGG renderer, which can place it with the view transform.
 */
#include "canvas/draw/SVGDocument.h"

#include "canvas/draw/AGGInlineRenderer.h"
#include "canvas/draw/BaseMemoryDrawContext.h"

#include <exception>
#include <string>

namespace UI {

SVGDocument::SVGDocument() = default;

SVGDocument::SVGDocument(const XqCore::Private::String& path)
{
    Load(path);
}

void SVGDocument::Load(const XqCore::Private::String& path)
{
    m_paths.clear();
    m_parser.reset();
    // Minimum above maximum means no bounds; HasValidBounds then returns false, also after a
    // failed load.
    m_minX = 1, m_maxX = 0, m_minY = 1, m_maxY = 0;
    m_parser.SetHandler(&m_handler);
    try {
        m_parser.ParseFile(std::string(path.View()), kMaxFileBytes);
    } catch (const std::exception&) {
        // A malformed picture draws nothing rather than a part of itself.
        m_paths.clear();
        m_parser.reset();
        return;
    }
    m_paths.arrange_orientations();
    double minX = 1, maxX = 0, minY = 1, maxY = 0;
    if (m_paths.bounds(minX, maxX, minY, maxY))
        m_minX = minX, m_maxX = maxX, m_minY = minY, m_maxY = maxY;
}

void SVGDocument::GetBounds(double& minX, double& maxX, double& minY, double& maxY) const
{
    minX = m_minX, maxX = m_maxX, minY = m_minY, maxY = m_maxY;
}

agg::trans_affine SVGDocument::GetViewTransform() const
{
    // Each *= adds a step applied after the earlier ones. With bounds 0 to 100 both ways, scale 2,
    // no rotation or offset, (100, 50) goes to (50, 0), (100, 0) and then (150, 80).
    const double cx = (m_minX + m_maxX) / 2, cy = (m_minY + m_maxY) / 2;
    agg::trans_affine t = agg::trans_affine_translation(-cx, -cy);
    t *= agg::trans_affine_scaling(m_scale);
    t *= agg::trans_affine_rotation(m_rotation * agg::pi / 180.0);
    t *= agg::trans_affine_translation(cx + m_offsetX, cy + m_offsetY + 30.0);
    return t;
}

void SVGDocument::Render(DrawContext* context)
{
    if (!dynamic_cast<BaseMemoryDrawContext*>(context))
        return;
    AGGInlineRenderer renderer("SVG Renderer", context);
    Render(renderer);
}

void SVGDocument::Render(AGGInlineRenderer& renderer)
{
    renderer.DrawSVG(*this);
}

} // namespace UI
