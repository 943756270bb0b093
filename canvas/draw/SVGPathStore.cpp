/*
 * Collects SVG shapes as vertices in one shared storage, plus a record per path that holds its
 * style and the index where its vertices start. The style setters change the top entry of an
 * attribute stack, so they throw svg::exception while that stack is empty. A shape is built by
 * begin_path, then setters and drawing calls, then end_path, which saves the final style in the
 * record and drops the entry that begin_path pushed. Measuring the bounds walks the records and
 * reads each one's vertices from the storage.
 */
#include "canvas/draw/SVGPathStore.h"

#include <cstdarg>
#include <cstdio>

namespace agg::svg {

exception::exception(const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    // A message longer than 4095 characters is cut to fit. A negative result means that formatting
    // failed, so the buffer is ignored and the message stays empty.
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_message = length < 0 ? std::string() : std::string(text);
}

double checked_number(double value)
{
    // The comparison is negated so that NaN, which compares false with everything, is rejected
    // along with values beyond the limit on either side.
    if (!(std::fabs(value) <= kMaxNumber))
        throw exception("parse_number: Number out of range");
    return value;
}

path_store::path_store() = default;

void path_store::push_attr()
{
    // A new entry starts as a copy of the one below it, so nested elements inherit style; the
    // first one starts from the defaults.
    m_stack.add(m_stack.size() ? m_stack[m_stack.size() - 1] : path_style{});
}

void path_store::pop_attr()
{
    if (m_stack.size() == 0)
        throw exception("pop_attr : Attribute stack is empty");
    m_stack.remove_last();
}

path_style& path_store::cur_attr()
{
    if (m_stack.size() == 0)
        throw exception("cur_attr : Attribute stack is empty");
    return m_stack[m_stack.size() - 1];
}

void path_store::begin_path()
{
    push_attr();
    // start_new_path ends the previous path with a stop entry unless one is already last.
    path_style record = cur_attr();
    record.index = m_storage.start_new_path();
    m_records.add(record);
}

void path_store::end_path()
{
    if (m_records.size() == 0)
        throw exception("end_path : The path was not begun");
    path_style& record = m_records[m_records.size() - 1];
    const unsigned index = record.index;
    // Setters called since begin_path changed only the stack entry, so the whole style is copied
    // here. The index is kept aside because the stack entry does not hold this path's start.
    record = cur_attr();
    record.index = index;
    pop_attr();
}

namespace {

int8u opacity_alpha(double opacity)
{
    // Adding 0.5 before the cast rounds to the nearest step: an opacity of 0.5 gives 127.5, then
    // 128. The clamp keeps the result within 0 to 255.
    return static_cast<int8u>(std::clamp(opacity, 0.0, 1.0) * 255.0 + 0.5);
}

} // namespace

void path_store::fill(const rgba8& colour)
{
    path_style& style = cur_attr();
    style.fill_color = colour;
    style.fill_flag = true;
}

void path_store::fill_none()
{
    cur_attr().fill_flag = false;
}

void path_store::fill_opacity(double opacity)
{
    cur_attr().fill_color.a = opacity_alpha(opacity);
}

void path_store::stroke(const rgba8& colour)
{
    path_style& style = cur_attr();
    style.stroke_color = colour;
    style.stroke_flag = true;
}

void path_store::stroke_none()
{
    cur_attr().stroke_flag = false;
}

void path_store::stroke_opacity(double opacity)
{
    cur_attr().stroke_color.a = opacity_alpha(opacity);
}

void path_store::stroke_width(double width)
{
    cur_attr().stroke_width = width;
}

void path_store::line_join(line_join_e join)
{
    cur_attr().line_join = join;
}

void path_store::line_cap(line_cap_e cap)
{
    cur_attr().line_cap = cap;
}

void path_store::miter_limit(double limit)
{
    cur_attr().miter_limit = limit;
}

void path_store::even_odd(bool flag)
{
    cur_attr().even_odd_flag = flag;
}

trans_affine& path_store::transform()
{
    return cur_attr().transform;
}

void path_store::move_to(double x, double y, bool rel)
{
    rel ? m_storage.move_rel(x, y) : m_storage.move_to(x, y);
}

void path_store::line_to(double x, double y, bool rel)
{
    rel ? m_storage.line_rel(x, y) : m_storage.line_to(x, y);
}

void path_store::hline_to(double x, bool rel)
{
    rel ? m_storage.hline_rel(x) : m_storage.hline_to(x);
}

void path_store::vline_to(double y, bool rel)
{
    rel ? m_storage.vline_rel(y) : m_storage.vline_to(y);
}

void path_store::curve3(double x1, double y1, double x, double y, bool rel)
{
    rel ? m_storage.curve3_rel(x1, y1, x, y) : m_storage.curve3(x1, y1, x, y);
}

// The first control point of a smooth curve: the previous curve's last control point reflected
// about the current point when the current point ends a curve, else the current point itself.
// The test is on the current point: a curve further back does not count.
bool path_store::smooth_control(double& x, double& y) const
{
    const unsigned count = m_storage.total_vertices();
    if (count == 0)
        return false;
    double x0 = 0, y0 = 0;
    const unsigned cmd = m_storage.vertex(count - 1, &x0, &y0);
    if (!is_vertex(cmd))
        return false;
    x = x0, y = y0;
    double xc = 0, yc = 0;
    // The entry before a curve's end point is its last control point. With the end at (10, 10) and
    // that control at (7, 5), the reflection is (13, 15).
    if (is_curve(cmd) && count >= 2 && is_vertex(m_storage.vertex(count - 2, &xc, &yc)))
        x = x0 + x0 - xc, y = y0 + y0 - yc;
    return true;
}

void path_store::curve3(double x, double y, bool rel)
{
    if (rel)
        m_storage.rel_to_abs(&x, &y);
    double cx = 0, cy = 0;
    if (smooth_control(cx, cy))
        m_storage.curve3(cx, cy, x, y);
}

void path_store::curve4(double x1, double y1, double x2, double y2, double x, double y, bool rel)
{
    rel ? m_storage.curve4_rel(x1, y1, x2, y2, x, y) : m_storage.curve4(x1, y1, x2, y2, x, y);
}

void path_store::curve4(double x2, double y2, double x, double y, bool rel)
{
    // Both points are relative to the same current point, so they are converted before the curve
    // adds vertices and moves it.
    if (rel) {
        m_storage.rel_to_abs(&x2, &y2);
        m_storage.rel_to_abs(&x, &y);
    }
    double cx = 0, cy = 0;
    if (smooth_control(cx, cy))
        m_storage.curve4(cx, cy, x2, y2, x, y);
}

void path_store::close_subpath()
{
    m_storage.end_poly(path_flags_close);
}

void path_store::arrange_orientations()
{
    m_storage.arrange_orientations_all_paths(path_flags_ccw);
}

// Returns false and leaves the outputs untouched when no record has a vertex. Control points count
// as vertices, so the box can be larger than the drawn curve, and stroke width is not included.
bool path_store::bounds(double& minX, double& maxX, double& minY, double& maxY)
{
    bool first = true;
    for (unsigned i = 0; i < m_records.size(); ++i) {
        const path_style& attr = m_records[i];
        m_storage.rewind(attr.index);
        double x = 0, y = 0;
        unsigned cmd = 0;
        while (!is_stop(cmd = m_storage.vertex(&x, &y))) {
            if (!is_vertex(cmd))
                continue;
            attr.transform.transform(&x, &y);
            if (first) {
                minX = maxX = x;
                minY = maxY = y;
                first = false;
            } else {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
    }
    return !first;
}

void path_store::clear()
{
    // Records hold indexes into the storage, so both are emptied together. The stack goes too, so
    // a setter throws until the next push.
    m_storage.remove_all();
    m_records.remove_all();
    m_stack.remove_all();
}

} // namespace agg::svg
