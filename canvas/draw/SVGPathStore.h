#pragma once

#include <agg_array.h>
#include <agg_color_rgba.h>
#include <agg_conv_contour.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_math_stroke.h>
#include <agg_path_storage.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

namespace agg::svg {

// An error of the SVG reader; the message is formatted printf-style and cut to 4095 bytes.
class exception : public std::exception {
public:
    explicit exception(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* msg() const noexcept { return m_message.c_str(); }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// Fill and stroke settings and the transform of one drawn element; also a level of the style stack.
struct path_style {
    unsigned index = 0; // the element's first vertex in the vertex store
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

// A number of the picture, or the error when it is not finite or beyond kMaxNumber.
double checked_number(double value);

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

// A vertex source that counts the vertices passed through it.
template <class VertexSource> class conv_count {
public:
    explicit conv_count(VertexSource& source) : m_source(source) {}
    void rewind(unsigned path) { m_source.rewind(path); }
    unsigned vertex(double* x, double* y)
    {
        ++m_count;
        return m_source.vertex(x, y);
    }
    unsigned count() const { return m_count; }
    void count(unsigned n) { m_count = n; }

private:
    VertexSource& m_source;
    unsigned m_count = 0;
};

// Every outline of a picture in one vertex store, in document order, with one style record per
// drawn element and the stack of styles that open groups and the element being read leave.
// Records and stack levels live in blocks that never move once allocated. The converters that draw
// it are built over the vertex store once; the store is therefore neither copied nor moved.
class path_store {
public:
    path_store();
    path_store(const path_store&) = delete;
    path_store& operator=(const path_store&) = delete;

    // Style stack and records.
    void begin_path();
    void end_path();
    void push_attr();
    void pop_attr();
    path_style& cur_attr();

    // Setters of the top style.
    void fill(const rgba8& colour);
    void fill_none();
    void fill_opacity(double opacity);
    void stroke(const rgba8& colour);
    void stroke_none();
    void stroke_opacity(double opacity);
    void stroke_width(double width);
    void line_join(line_join_e join);
    void line_cap(line_cap_e cap);
    void miter_limit(double limit);
    void even_odd(bool flag);
    trans_affine& transform();

    // Path building; the relative forms add the last vertex when it is a drawing vertex. A smooth
    // curve needs a current point: without one it adds nothing.
    void move_to(double x, double y, bool rel = false);
    void line_to(double x, double y, bool rel = false);
    void hline_to(double x, bool rel = false);
    void vline_to(double y, bool rel = false);
    void curve3(double x1, double y1, double x, double y, bool rel = false);
    void curve3(double x, double y, bool rel = false);
    void curve4(double x1, double y1, double x2, double y2, double x, double y, bool rel = false);
    void curve4(double x2, double y2, double x, double y, bool rel = false);
    void close_subpath();

    path_storage& storage() { return m_storage; }
    const path_storage& storage() const { return m_storage; }
    unsigned record_count() const { return m_records.size(); }
    const path_style& record(unsigned i) const { return m_records[i]; }
    unsigned stack_depth() const { return m_stack.size(); }

    void arrange_orientations();
    // Bounds of every vertex through its path's transform; false without vertices.
    bool bounds(double& minX, double& maxX, double& minY, double& maxY);
    void clear();

    template <typename Rasterizer, typename Scanline, typename Renderer>
    void render(Rasterizer& ras, Scanline& sl, Renderer& ren, const trans_affine& mtx, int x1, int y1, int x2,
                int y2, double opacity);

private:
    bool smooth_control(double& x, double& y) const;

    using curved = conv_curve<path_storage>;
    using curved_count = conv_count<curved>;
    using curved_stroked = conv_stroke<curved_count>;
    using curved_stroked_trans = conv_transform<curved_stroked>;
    using curved_trans = conv_transform<curved_count>;
    using curved_trans_contour = conv_contour<curved_trans>;

    path_storage m_storage;
    pod_bvector<path_style> m_records;
    pod_bvector<path_style> m_stack;
    // The drawing transform of the record being drawn, and the two branches over the flattened
    // outlines: stroked then transformed, and transformed then grown by the contour.
    trans_affine m_transform;
    curved m_curved{m_storage};
    curved_count m_curved_count{m_curved};
    curved_stroked m_curved_stroked{m_curved_count};
    curved_stroked_trans m_curved_stroked_trans{m_curved_stroked, m_transform};
    curved_trans m_curved_trans{m_curved_count, m_transform};
    curved_trans_contour m_curved_trans_contour{m_curved_trans};
};

} // namespace agg::svg

#include <agg_renderer_scanline.h>

namespace agg::svg {

template <typename Rasterizer, typename Scanline, typename Renderer>
void path_store::render(Rasterizer& ras, Scanline& sl, Renderer& ren, const trans_affine& mtx, int x1, int y1,
                        int x2, int y2, double opacity)
{
    ras.reset();
    ras.clip_box(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    opacity = std::clamp(opacity, 0.0, 1.0);
    curved& curve = m_curved;
    curved_trans_contour& contour = m_curved_trans_contour;
    curved_stroked& stroke = m_curved_stroked;
    // Fill outlines grow by one pixel outwards.
    contour.width(2.0);
    conv_clamp<curved_trans> clampedCurve(m_curved_trans);
    conv_clamp<curved_trans_contour> clampedContour(contour);
    conv_clamp<curved_stroked_trans> clampedStroke(m_curved_stroked_trans);
    const auto withOpacity = [opacity](rgba8 c) {
        c.a = static_cast<int8u>(std::lround(c.a * opacity));
        return c;
    };
    for (unsigned i = 0; i < m_records.size(); ++i) {
        const path_style& attr = m_records[i];
        m_transform = attr.transform;
        m_transform *= mtx;
        const double x = 0.707106781 * (m_transform.sx + m_transform.shx);
        const double y = 0.707106781 * (m_transform.shy + m_transform.sy);
        const double scale = std::sqrt(x * x + y * y);
        curve.approximation_scale(scale);
        curve.angle_tolerance(0.0);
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
                curve.angle_tolerance(0.2);
            ras.reset();
            ras.filling_rule(fill_non_zero);
            ras.add_path(clampedStroke, attr.index);
            ren.color(withOpacity(attr.stroke_color));
            render_scanlines(ras, sl, ren);
        }
    }
}

} // namespace agg::svg
