#pragma once

#include "XqBase/common/String.h"

#include <agg_color_rgba.h>
#include <agg_math_stroke.h>
#include <agg_path_storage.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Util {

using XMLAttributes = std::vector<std::pair<std::string, std::string>>;

// Callbacks of the streaming XML reader.
class XMLSAXParserHandler {
public:
    virtual ~XMLSAXParserHandler() = default;
    virtual void startElement(const char* name, const XMLAttributes& attributes);
    virtual void endElement(const char* name);
    virtual void characters(const char* text);
};

// Reads the file node by node into the handler. The network is never used and entities are not
// substituted, so a document cannot pull another file's text into itself. Files above `maxBytes`
// are refused. True when the reader reached the end without error; handler exceptions pass through.
bool ReadXMLFile(const std::string& path, XMLSAXParserHandler& handler, std::size_t maxBytes);

} // namespace Util

namespace agg::svg {

class exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct path_attributes {
    unsigned index = 0;
    rgba8 fill_color{0, 0, 0, 255};
    rgba8 stroke_color{0, 0, 0, 255};
    bool fill_flag = true;
    bool stroke_flag = false;
    bool even_odd_flag = false;
    line_join_e line_join = miter_join;
    line_cap_e line_cap = butt_cap;
    double miter_limit = 4.0;
    double stroke_width = 1.0;
    trans_affine transform;
};

// Numbers of the picture beyond this magnitude are refused, as are transforms with a coefficient
// beyond it: the picture's curves are flattened in proportion to their drawn size.
inline constexpr double kMaxNumber = 1e6;
// Drawn coordinates are kept within this magnitude: the rasterizer converts them to 24.8 fixed
// point, and whatever lies beyond the clip box draws the same.
inline constexpr double kMaxDeviceCoordinate = 1 << 20;

// A vertex source with every coordinate clamped to the drawable range (not a number: 0).
template <class VertexSource> class conv_clamp {
public:
    explicit conv_clamp(VertexSource& source) : m_source(source) {}
    void rewind(unsigned path) { m_source.rewind(path); }
    unsigned vertex(double* x, double* y)
    {
        const unsigned cmd = m_source.vertex(x, y);
        if (is_vertex(cmd)) {
            *x = *x == *x ? std::clamp(*x, -kMaxDeviceCoordinate, kMaxDeviceCoordinate) : 0.0;
            *y = *y == *y ? std::clamp(*y, -kMaxDeviceCoordinate, kMaxDeviceCoordinate) : 0.0;
        }
        return cmd;
    }

private:
    VertexSource& m_source;
};

// Paths with their attributes, filled and stroked through a rasterizer.
class path_renderer {
public:
    void begin_path();
    void end_path();
    void push_attr();
    void pop_attr();
    path_attributes& cur_attr();
    path_storage& storage() { return m_storage; }
    const std::vector<path_attributes>& attributes() const { return m_attributes; }
    void arrange_orientations();
    // Bounds of every vertex through its path's transform; false without vertices.
    bool bounds(double& minX, double& maxX, double& minY, double& maxY);
    void clear();

    template <typename Rasterizer, typename Scanline, typename Renderer>
    void render(Rasterizer& ras, Scanline& sl, Renderer& ren, const trans_affine& mtx, int x1, int y1, int x2,
                int y2, double opacity);

private:
    path_storage m_storage;
    std::vector<path_attributes> m_attributes;
    std::vector<path_attributes> m_stack;
};

// Element and attribute handling of the SVG subset: g, path, rect, line, polyline, polygon,
// title; fill, stroke and their opacities, stroke-width, line join, cap, miter limit, fill-rule,
// transform and style. Malformed data throws svg::exception.
class parser {
public:
    explicit parser(path_renderer& paths) : m_paths(paths) {}
    void start_element(const char* name, const Util::XMLAttributes& attributes);
    void end_element(const char* name);
    void add_title_text(const char* text);
    const std::string& title() const { return m_title; }
    void reset();

private:
    void parse_attributes(const Util::XMLAttributes& attributes);
    void parse_attribute(const std::string& name, const std::string& value);
    void parse_path_data(const std::string& data);
    void parse_points(const std::string& points, bool close);

    path_renderer& m_paths;
    std::string m_title;
    bool m_titleFlag = false;
    bool m_pathFlag = false;
};

class svg_xml_handler : public Util::XMLSAXParserHandler {
public:
    explicit svg_xml_handler(parser& p) : m_parser(p) {}
    void startElement(const char* name, const Util::XMLAttributes& attributes) override;
    void endElement(const char* name) override;
    void characters(const char* text) override;

private:
    parser& m_parser;
};

} // namespace agg::svg

namespace UI {

class AGGInlineRenderer;
class DrawContext;

// An SVG picture read from a file (outside input: size-limited, no external entities or network),
// placed by its bounds, offset, rotation and scale. A file that cannot be read or parses badly
// gives an empty document. UI thread only.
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
    const std::string& GetTitle() const { return m_parser.title(); }
    bool IsEmpty() const { return m_paths.attributes().empty(); }

    void SetOffset(double x, double y) { m_offsetX = x, m_offsetY = y; }
    void SetRotation(double degrees) { m_rotation = degrees; }
    void SetScale(double scale) { m_scale = scale; }
    // Rotated and scaled about the centre of the bounds, then moved by the offset and 30 down.
    agg::trans_affine GetViewTransform() const;

    agg::svg::path_renderer& GetPaths() { return m_paths; }
    // Into a memory draw context; other contexts get nothing.
    void Render(DrawContext* context);
    void Render(AGGInlineRenderer& renderer);

private:
    agg::svg::path_renderer m_paths;
    agg::svg::parser m_parser{m_paths};
    agg::svg::svg_xml_handler m_handler{m_parser};
    double m_minX = 1, m_maxX = 0, m_minY = 1, m_maxY = 0;
    double m_offsetX = 0, m_offsetY = 0;
    double m_rotation = 0;
    double m_scale = 1.0;
};

} // namespace UI

#include <agg_conv_contour.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_renderer_scanline.h>

namespace agg::svg {

template <typename Rasterizer, typename Scanline, typename Renderer>
void path_renderer::render(Rasterizer& ras, Scanline& sl, Renderer& ren, const trans_affine& mtx, int x1, int y1,
                           int x2, int y2, double opacity)
{
    ras.reset();
    ras.clip_box(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    opacity = std::clamp(opacity, 0.0, 1.0);
    trans_affine transform;
    conv_curve<path_storage> curved(m_storage);
    conv_transform<conv_curve<path_storage>> curvedTrans(curved, transform);
    // Fill outlines grow by one pixel outwards.
    conv_contour<conv_transform<conv_curve<path_storage>>> contour(curvedTrans);
    contour.width(2.0);
    conv_stroke<conv_curve<path_storage>> stroke(curved);
    conv_transform<conv_stroke<conv_curve<path_storage>>> strokeTrans(stroke, transform);
    conv_clamp<decltype(curvedTrans)> clampedCurve(curvedTrans);
    conv_clamp<decltype(contour)> clampedContour(contour);
    conv_clamp<decltype(strokeTrans)> clampedStroke(strokeTrans);
    const auto withOpacity = [opacity](rgba8 c) {
        c.a = static_cast<int8u>(std::lround(c.a * opacity));
        return c;
    };
    for (const path_attributes& attr : m_attributes) {
        transform = attr.transform;
        transform *= mtx;
        const double x = 0.707106781 * (transform.sx + transform.shx);
        const double y = 0.707106781 * (transform.shy + transform.sy);
        const double scale = std::sqrt(x * x + y * y);
        curved.approximation_scale(scale);
        curved.angle_tolerance(0.0);
        if (attr.fill_flag) {
            ras.reset();
            ras.filling_rule(attr.even_odd_flag ? fill_even_odd : fill_non_zero);
            if (std::fabs(contour.width()) < 0.0001) {
                ras.add_path(clampedCurve, attr.index);
            } else {
                contour.miter_limit(attr.miter_limit);
                ras.add_path(clampedContour, attr.index);
            }
            ren.color(withOpacity(attr.fill_color));
            render_scanlines(ras, sl, ren);
        }
        if (attr.stroke_flag) {
            stroke.width(attr.stroke_width);
            stroke.line_join(attr.line_join);
            stroke.line_cap(attr.line_cap);
            stroke.miter_limit(attr.miter_limit);
            stroke.inner_join(inner_round);
            stroke.approximation_scale(scale);
            if (attr.stroke_width * scale > 1.0)
                curved.angle_tolerance(0.2);
            ras.reset();
            ras.filling_rule(fill_non_zero);
            ras.add_path(clampedStroke, attr.index);
            ren.color(withOpacity(attr.stroke_color));
            render_scanlines(ras, sl, ren);
        }
    }
}

} // namespace agg::svg
