#pragma once

#include "XqBase/common/String.h"
#include "canvas/draw/SVGParser.h"

#include <agg_trans_affine.h>

#include <cstddef>
#include <string_view>

namespace UI {

class AGGInlineRenderer;
class DrawContext;

// An SVG picture read from a file (outside input: size-limited, no external entities or network),
// placed by its bounds, offset, rotation and scale. A file that cannot be read, or whose content
// the SVG reader refuses, gives an empty document; an XML error keeps what was read before it.
// UI thread only.
class SVGDocument {
public:
    static constexpr std::size_t kMaxFileBytes = 4u << 20;

    SVGDocument();
    explicit SVGDocument(const XqCore::Private::String& path);
    SVGDocument(const SVGDocument&) = delete;
    SVGDocument& operator=(const SVGDocument&) = delete;

    void Load(const XqCore::Private::String& path);
    bool HasValidBounds() const { return m_maxX >= m_minX && m_maxY >= m_minY; }
    void GetBounds(double& minX, double& maxX, double& minY, double& maxY) const;
    std::string_view GetTitle() const { return m_parser.title(); }
    bool IsEmpty() const { return m_paths.record_count() == 0; }

    void SetOffset(double x, double y) { m_offsetX = x, m_offsetY = y; }
    void SetRotation(double degrees) { m_rotation = degrees; }
    void SetScale(double scale) { m_scale = scale; }
    // Rotated and scaled about the centre of the bounds, then moved by the offset and 30 down.
    agg::trans_affine GetViewTransform() const;

    agg::svg::path_store& GetPaths() { return m_paths; }
    // Into a memory draw context; other contexts get nothing.
    void Render(DrawContext* context);
    void Render(AGGInlineRenderer& renderer);

private:
    agg::svg::path_store m_paths;
    agg::svg::svg_parser m_parser{m_paths};
    agg::svg::svg_xml_handler m_handler{m_parser};
    double m_minX = 1, m_maxX = 0, m_minY = 1, m_maxY = 0;
    double m_offsetX = 0, m_offsetY = 0;
    double m_rotation = 0;
    double m_scale = 1.0;
};

} // namespace UI
