/*
 * Declares an object that offers lines, polygons, circles, arcs, rounded rectangles, dashes,
 * gradients and SVG documents as single calls with plain coordinates and packed colours. The pixel
 * work belongs to the AGGRenderHelperRGBA held in m_helper, whose rasterizer turns a path into
 * coverage cells and then blends them. The class itself adds the choice of helper and a record of
 * the last path. Such a record only makes sense while nobody else feeds the rasterizer, because
 * the next path replaces the cells of the one before.
 */
#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/draw/AGGRenderHelper.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class BaseMemoryDrawContext;
class DIBits;
class DrawContext;

// Anti-aliased drawing for one drawing routine. Bound to a memory draw context it shares the
// helper (and rasterizer) the context caches, so every renderer made for that context reuses one
// gamma table and one cell store. A private renderer keeps its own helper and re-renders an
// unchanged polyline, polygon or rectangle outline without rasterising it again.
// Colours are 0xAARRGGBB. UI thread only.
class AGGInlineRenderer {
public:
    AGGInlineRenderer(const XqCore::Private::String& name, DrawContext* context);
    explicit AGGInlineRenderer(bool useContextCache);
    // Draws into `rect` of the bits (the whole bits when it is invalid); (0, 0) is its corner.
    AGGInlineRenderer(DIBits& bits, const XqCore::Private::checked_value<Rect>& rect);

    void SetDrawContext(DrawContext* context);
    // Hands out a reference to the member, so copy the shared_ptr to keep the helper beyond this
    // object's life or a change of helper.
    const std::shared_ptr<AGGRenderHelperRGBA>& GetHelper() const { return m_helper; }

    void Clear(const Rect& rect);
    Size GetSize() const;
    unsigned GetBlendMode() const;
    // The helper's BlendSolid draws with modes 0 to 24, 26 and 27; mode 25 and anything above 27
    // leave the pixels untouched.
    void SetBlendMode(unsigned mode);
    void FillRect(int x1, int y1, int x2, int y2, std::uint32_t colour);
    void FillRect(const Rect& rect, std::uint32_t colour);
    void DrawLine(float x1, float y1, float x2, float y2, float width, std::uint32_t colour);
    void DrawPolyline(const float* xs, const float* ys, unsigned count, float width, std::uint32_t colour,
                      float gamma);
    void DrawPolygon(const float* xs, const float* ys, unsigned count, float width, std::uint32_t colour,
                     float gamma);
    void StrokeRect(float width, const Rect& rect, std::uint32_t colour);
    void FillTriangle(const float* xs, const float* ys, std::uint32_t colour);
    void FillPolygons(const std::vector<float>& xs, const std::vector<float>& ys, PolylineList further,
                      const Rect& bounds, std::uint32_t colour);
    void DrawDashedLine(const float* xs, const float* ys, std::uint32_t colour, float width, float dash, float gap,
                        float dashStart, float gamma);
    void DrawDashedPolylines(const std::vector<float>& xs, const std::vector<float>& ys, PolylineList further,
                             float width, const Rect& bounds, std::uint32_t colour, float dash, float gap,
                             float dashStart, float gamma, bool fit);
    void FillCircle(float cx, float cy, float radius, std::uint32_t colour);
    void StrokeCircle(float cx, float cy, float width, float radius, std::uint32_t colour, float gamma);
    // Angles are radians and the helper mirrors them, so they grow counterclockwise on screen. Its
    // outline returns through (x, y) when both are valid, else through the centre.
    void FillPie(float cx, float cy, float radius, float startAngle, float endAngle, std::uint32_t colour,
                 const XqCore::Private::checked_value<float>& x = {},
                 const XqCore::Private::checked_value<float>& y = {});
    void StrokeArc(float cx, float cy, float width, float radius, float startAngle, float endAngle,
                   std::uint32_t colour, float gamma);
    void FillRoundedRect(const Rect& rect, float radius, std::uint32_t colour);
    void FillRoundedRect(const Rect& rect, float leftRadius, float rightRadius, std::uint32_t colour);
    void FillRoundedRect(float left, float top, float right, float bottom, float radius, std::uint32_t colour);
    void StrokeRoundedRect(const Rect& rect, float radius, float width, std::uint32_t colour, float gamma);
    void StrokeRoundedRect(const Rect& rect, float leftRadius, float rightRadius, float width, std::uint32_t colour,
                           float gamma);
    void StrokeRoundedRect(float left, float top, float right, float bottom, float radius, float width,
                           std::uint32_t colour, float gamma);

    // Takes two points. In the helper `from` belongs to the smaller x, whichever point comes
    // first.
    void DrawLineWithGradient(const float* xs, const float* ys, float width, std::uint32_t from, std::uint32_t to,
                              float gamma);
    // `range` is two doubles in the same unscaled coordinates as the points; pixels beyond either
    // end keep that end's colour.
    void StrokePolylineWithGradient(const float* xs, const float* ys, unsigned count, float width,
                                    std::uint32_t from, std::uint32_t to, GradientMode mode, const double* range,
                                    float gamma);
    void StrokePolylineWithGradient(const float* xs, const float* ys, unsigned count, float width,
                                    std::uint32_t from, std::uint32_t to, GradientMode mode, const double* range,
                                    GradientProfile profile, float gamma);
    void FillQuadWithVerticalGradient(const float* xs, const float* ys, std::uint32_t from, std::uint32_t to);
    // `weights` needs 256 entries, because ArrayGradientProfile indexes it from 0 to 255.
    void FillPolyWithGradientArray(const float* xs, const float* ys, unsigned count, std::uint32_t from,
                                   std::uint32_t to, const float* weights, GradientMode mode);

    // The helper's RenderSVG paints the whole surface opaque white before it draws the document.
    void DrawSVG(SVGDocument& document);

private:
    void FindOrMakeCachedRenderHelper(BaseMemoryDrawContext& context);
    void ResetPathCache();
    bool IsSameAsCachedPath(const float* xs, const float* ys, unsigned count, int kind);
    // True when the rasterizer already holds this path.
    bool UseCachedPath(const float* xs, const float* ys, unsigned count, int kind);
    void CachedStroke(const float* xs, const float* ys, unsigned count, float width, float gamma, int kind,
                      std::uint32_t colour);

    // A plain pointer, so it does not keep the context alive.
    DrawContext* m_context = nullptr;
    XqCore::Private::String m_name;
    std::shared_ptr<AGGRenderHelperRGBA> m_helper;
    bool m_private = false;
    float m_scale = 1.0f;
    bool m_scaleChanged = false;
    int m_cachedKind = 0;
    std::vector<float> m_cachedXs;
    std::vector<float> m_cachedYs;
    // The rasterizer clips while a path is added, so cells made under one clip box cannot stand in
    // for the same path under another.
    Rect m_cachedClip;
    bool m_cacheValid = false;
};

} // namespace UI
