/*
 * Turns drawing calls into work for an AGGRenderHelperRGBA bound to a pixel surface, which comes
 * from a memory draw context or directly from a DIBits. The helper is either shared through the
 * context's renderer cache or, in private mode, kept by this renderer and rebuilt as the context
 * changes. Draw methods do nothing while there is no helper. Plain polylines, polygons and
 * rectangle outlines go through CachedStroke, which in private mode can render the previous
 * outline again; the other shapes first forget that outline with ResetPathCache.
 */
#include "canvas/draw/AGGInlineRenderer.h"

#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"

#include <any>

namespace UI {

// A null context, or one that is not a memory context, fails the cast and leaves m_helper null, so
// later draw calls return without effect.
AGGInlineRenderer::AGGInlineRenderer(const XqCore::Private::String& name, DrawContext* context) : m_name(name)
{
    if (auto* memory = dynamic_cast<BaseMemoryDrawContext*>(context))
        FindOrMakeCachedRenderHelper(*memory);
}

// No helper exists yet after this constructor; SetDrawContext has to supply a memory context
// before anything can be drawn. Passing false selects private mode, the only mode in which
// outlines are reused.
AGGInlineRenderer::AGGInlineRenderer(bool useContextCache) : m_private(!useContextCache) {}

// Binds straight to a bitmap or a part of it, with no draw context and so no clip or offset
// provider.
AGGInlineRenderer::AGGInlineRenderer(DIBits& bits, const XqCore::Private::checked_value<Rect>& rect)
{
    // Rect edges are inclusive and listed as left, right, top, bottom, hence the -1. An invalid or
    // empty rect selects the whole bitmap.
    const Rect r = rect.IsValid() && !rect.value.IsEmpty() ? rect.value : Rect{0, bits.Width() - 1, 0, bits.Height() - 1};
    // A start outside the bitmap is rejected rather than clamped, which leaves the renderer
    // without a helper.
    if (!bits.pixels || r.left < 0 || r.top < 0 || r.left >= bits.Width() || r.top >= bits.Height())
        return;
    // Only the extent is cut to fit: a 200 wide rect starting at 10 in a 100 wide bitmap becomes
    // 90 wide.
    const Size size{std::min(bits.Width() - r.left, r.Width()), std::min(bits.Height() - r.top, r.Height())};
    // The stride counts 32-bit pixels, not bytes: with stride 100, top 2 and left 10 the origin is
    // element 210. Widening before the multiplication keeps large bitmaps from overflowing int.
    std::uint32_t* origin = bits.pixels.get() + static_cast<std::ptrdiff_t>(r.top) * bits.stride + r.left;
    m_helper = std::make_shared<AGGRenderHelperRGBA>(origin, size, static_cast<unsigned>(bits.stride), bits.scale,
                                                     nullptr);
    // The helper was given a bare pointer into the buffer, so it must also hold the owner to keep
    // the pixels alive.
    m_helper->HoldSurface(bits.pixels);
}

// Rebinds only when the context, its scale or its target size differs from what the renderer has,
// so calling it before each paint is cheap when nothing changed. A null context leaves the stored
// scale alone.
void AGGInlineRenderer::SetDrawContext(DrawContext* context)
{
    if (context) {
        const float scale = context->GetScaleFactor();
        // Stays set until a later call finds the scale unchanged, and blocks outline reuse
        // meanwhile: going from 1.0 to 1.5 sets it, and the next call at 1.5 clears it.
        m_scaleChanged = scale != m_scale;
        m_scale = scale;
    }
    auto* memory = dynamic_cast<BaseMemoryDrawContext*>(context);
    bool sameSize = true;
    if (memory && m_helper) {
        const auto target = memory->GetTarget();
        // A missing target counts as a different size, so the lookup below is tried again.
        sameSize = target && target->size == m_helper->GetSize();
    }
    if (context == m_context && !m_scaleChanged && sameSize)
        return;
    m_context = context;
    if (memory)
        FindOrMakeCachedRenderHelper(*memory);
}

// Gets a helper in one of three ways: the shared one from the context, a new one that takes over
// the old rasterizer, or a wholly new one. Without target bits it returns early and m_helper keeps
// its former value.
void AGGInlineRenderer::FindOrMakeCachedRenderHelper(BaseMemoryDrawContext& context)
{
    const std::any cached = context.GetRendererCache();
    if (!m_private) {
        // The pointer form of any_cast gives null for an empty cache or another stored type, so a
        // miss falls through to building a helper. The type must match the one stored at the end
        // of this method exactly.
        if (const auto* shared = std::any_cast<std::shared_ptr<AGGRenderHelperRGBA>>(&cached)) {
            m_helper = *shared;
            return;
        }
    }
    const std::shared_ptr<Native::DIBSection> target = context.GetTarget();
    if (!target || !target->bits)
        return;
    const Size size = target->size;
    // A private renderer keeps its rasterizer when only the surface changes and the size does not.
    // The outline in it then stays usable, so the remembered path is deliberately not reset in
    // this branch.
    if (m_private && m_helper && m_helper->GetSize() == size) {
        m_helper = std::make_shared<AGGRenderHelperRGBA>(target->bits, size, static_cast<unsigned>(target->stride),
                                                         target->scale, m_helper->GetRasterizer());
    } else {
        m_helper = std::make_shared<AGGRenderHelperRGBA>(target->bits, size, static_cast<unsigned>(target->stride),
                                                         target->scale, nullptr);
        // The new helper starts without the old rasterizer, so a remembered path would no longer
        // have an outline behind it.
        ResetPathCache();
    }
    // The helper may outlive the context's surface (a renderer kept past a resize).
    m_helper->HoldSurface(target);
    // The providers capture a plain pointer, which does not keep the context alive: the context
    // must outlive any drawing that calls them. Holding the surface does not change that.
    DrawContext* bound = &context;
    // Clip and offset are callbacks, not stored values, so changes made to the context after
    // binding are still seen. Both are converted from the context's units to surface pixels by the
    // scale factor.
    m_helper->SetClipProvider([bound] { return bound->GetClipRect().Scale(bound->GetScaleFactor()); });
    m_helper->SetOffsetProvider([bound] {
        const Point o = bound->GetOffset();
        const float s = bound->GetScaleFactor();
        // Scaling can give fractions, as an offset of 3 at scale 1.5 gives 4.5, while Point needs
        // whole pixels.
        return Point{RoundHalfAway(static_cast<float>(o.x) * s), RoundHalfAway(static_cast<float>(o.y) * s)};
    });
    // A private helper stays out of the context's cache, so other renderers cannot pick it up and
    // disturb its outline.
    if (!m_private)
        context.SetRendererCache(m_helper);
}

// Forgets the last path. With both arrays empty, a later path of one or more points cannot match,
// whatever its clip or kind.
void AGGInlineRenderer::ResetPathCache()
{
    m_cachedXs.clear();
    m_cachedYs.clear();
    m_cachedClip = Rect{0, -1, 0, -1};
    m_cacheValid = true;
}

// Compares a path with the remembered one and, on a mismatch, remembers the new one. Because of
// that side effect, a caller that gets false must build the outline, or the next identical call
// would match a path that was never added.
bool AGGInlineRenderer::IsSameAsCachedPath(const float* xs, const float* ys, unsigned count, int kind)
{
    const Rect clip = m_context ? m_context->GetClipRect() : Rect{0, -1, 0, -1};
    // Each count is checked before its std::equal, so the comparison cannot run past the
    // remembered arrays. Coordinates must be exactly equal; there is no tolerance.
    const bool same = count == m_cachedYs.size() && std::equal(ys, ys + count, m_cachedYs.begin()) &&
                      count == m_cachedXs.size() && std::equal(xs, xs + count, m_cachedXs.begin()) && m_cacheValid &&
                      clip == m_cachedClip && kind == m_cachedKind;
    if (same)
        return true;
    m_cachedXs.assign(xs, xs + count);
    m_cachedYs.assign(ys, ys + count);
    m_cachedClip = clip;
    m_cachedKind = kind;
    m_cacheValid = true;
    return false;
}

bool AGGInlineRenderer::UseCachedPath(const float* xs, const float* ys, unsigned count, int kind)
{
    // The order matters: in shared mode or after a scale change the comparison is skipped, so the
    // remembered path is not updated either.
    return m_private && !m_scaleChanged && IsSameAsCachedPath(xs, ys, count, kind);
}

void AGGInlineRenderer::Clear(const Rect& rect)
{
    if (!m_helper)
        return;
    ResetPathCache();
    m_helper->Clear(rect);
}

Size AGGInlineRenderer::GetSize() const
{
    if (!m_helper)
        return {};
    return m_helper->GetSize();
}

unsigned AGGInlineRenderer::GetBlendMode() const
{
    if (!m_helper)
        return 0;
    return m_helper->GetBlendMode();
}

void AGGInlineRenderer::SetBlendMode(unsigned mode)
{
    if (!m_helper)
        return;
    m_helper->SetBlendMode(mode);
}

void AGGInlineRenderer::FillRect(int x1, int y1, int x2, int y2, std::uint32_t colour)
{
    if (!m_helper)
        return;
    ResetPathCache();
    m_helper->FillRect(x1, y1, x2, y2, ToAGGColour(colour));
}

void AGGInlineRenderer::FillRect(const Rect& rect, std::uint32_t colour)
{
    FillRect(rect.left, rect.top, rect.right, rect.bottom, colour);
}

void AGGInlineRenderer::DrawLine(float x1, float y1, float x2, float y2, float width, std::uint32_t colour)
{
    if (!m_helper)
        return;
    // A line replaces whatever was being drawn, so the remembered stroke is dropped first and the
    // next CachedStroke adds its points afresh. The other uncached shapes below do the same.
    ResetPathCache();
    m_helper->DrawLine(x1, y1, x2, y2, width, ToAGGColour(colour));
}

// Adds the outline only when it cannot be reused, then renders it in either case. Colour is not
// part of the comparison: in private mode, drawing the same path in red and then in blue adds it
// once and renders it twice.
void AGGInlineRenderer::CachedStroke(const float* xs, const float* ys, unsigned count, float width, float gamma,
                                     int kind, std::uint32_t colour)
{
    if (!m_helper)
        return;
    // Kind 0 is an open polyline with bevel joins, kind 1 a closed outline with mitred ones.
    if (!UseCachedPath(xs, ys, count, kind))
        m_helper->AddStroke(xs, ys, count, width, gamma, kind == 0 ? 4 : 0, kind == 0);
    m_helper->RenderWithColor(ToAGGColour(colour));
}

void AGGInlineRenderer::DrawPolyline(const float* xs, const float* ys, unsigned count, float width,
                                     std::uint32_t colour, float gamma)
{
    // The kind is compared along with the points, so an open line and a closed outline through the
    // same points are never taken for each other.
    CachedStroke(xs, ys, count, width, gamma, 0, colour);
}

void AGGInlineRenderer::DrawPolygon(const float* xs, const float* ys, unsigned count, float width,
                                    std::uint32_t colour, float gamma)
{
    CachedStroke(xs, ys, count, width, gamma, 1, colour);
}

void AGGInlineRenderer::StrokeRect(float width, const Rect& rect, std::uint32_t colour)
{
    if (!m_helper)
        return;
    // The path runs down the middle of the stroke, so moving it in by half the width keeps the
    // stroke inside the rect. With left 10, right 19 and width 2 the path goes from 11 to 19 and
    // the stroke covers 10 to 20, where 20 is the far edge of inclusive pixel 19.
    const float h = width / 2.0f;
    const float l = static_cast<float>(rect.left) + h, t = static_cast<float>(rect.top) + h;
    const float r = static_cast<float>(rect.right + 1) - h, b = static_cast<float>(rect.bottom + 1) - h;
    // Four corners are enough, since kind 1 closes the outline from the last back to the first.
    const float xs[4] = {l, r, r, l};
    const float ys[4] = {t, t, b, b};
    CachedStroke(xs, ys, 4, width, 1.0f, 1, colour);
}

void AGGInlineRenderer::FillTriangle(const float* xs, const float* ys, std::uint32_t colour)
{
    if (!m_helper)
        return;
    ResetPathCache();
    m_helper->FillTriangle(xs, ys, ToAGGColour(colour));
}

void AGGInlineRenderer::FillPolygons(const std::vector<float>& xs, const std::vector<float>& ys,
                                     PolylineList further, const Rect& bounds, std::uint32_t colour)
{
    if (!m_helper)
        return;
    ResetPathCache();
    // further is taken by value and moved on, so a caller that passes a temporary avoids copying
    // the point lists.
    m_helper->FillPolygons(xs, ys, std::move(further), bounds, ToAGGColour(colour));
}

void AGGInlineRenderer::DrawDashedLine(const float* xs, const float* ys, std::uint32_t colour, float width,
                                       float dash, float gap, float dashStart, float gamma)
{
    if (!m_helper)
        return;
    ResetPathCache();
    m_helper->DrawDashedLine(xs, ys, width, dash, gap, dashStart, gamma, ToAGGColour(colour));
}

void AGGInlineRenderer::DrawDashedPolylines(const std::vector<float>& xs, const std::vector<float>& ys,
                                            PolylineList further, float width, const Rect& bounds,
                                            std::uint32_t colour, float dash, float gap, float dashStart, float gamma,
                                            bool fit)
{
    if (!m_helper)
        return;
    ResetPathCache();
    // A fully transparent colour such as 0x00FF0000 skips the dashing work, but only after the
    // remembered path has been dropped.
    if ((colour >> 24) == 0)
        return;
    m_helper->DrawDashedPolylines(xs, ys, std::move(further), width, bounds, dash, gap, dashStart, gamma, fit,
                                  ToAGGColour(colour));
}

void AGGInlineRenderer::FillCircle(float cx, float cy, float radius, std::uint32_t colour)
{
    if (!m_helper)
        return;
    ResetPathCache();
    m_helper->FillCircle(cx, cy, radius, ToAGGColour(colour));
}

void AGGInlineRenderer::StrokeCircle(float cx, float cy, float width, float radius, std::uint32_t colour,
                                     float gamma)
{
    if (!m_helper)
        return;
    ResetPathCache();
    m_helper->StrokeCircle(cx, cy, width, radius, gamma, ToAGGColour(colour));
}

void AGGInlineRenderer::FillPie(float cx, float cy, float radius, float startAngle, float endAngle,
                                std::uint32_t colour, const XqCore::Private::checked_value<float>& x,
                                const XqCore::Private::checked_value<float>& y)
{
    if (!m_helper)
        return;
    ResetPathCache();
    m_helper->FillPie(cx, cy, radius, startAngle, endAngle, x, y, ToAGGColour(colour));
}

void AGGInlineRenderer::StrokeArc(float cx, float cy, float width, float radius, float startAngle, float endAngle,
                                  std::uint32_t colour, float gamma)
{
    if (!m_helper)
        return;
    ResetPathCache();
    m_helper->StrokeArc(cx, cy, width, radius, startAngle, endAngle, ToAGGColour(colour), gamma);
}

void AGGInlineRenderer::FillRoundedRect(const Rect& rect, float radius, std::uint32_t colour)
{
    // One radius serves both sides; the helper check and the reset happen in the overload called
    // here.
    FillRoundedRect(rect, radius, radius, colour);
}

void AGGInlineRenderer::FillRoundedRect(const Rect& rect, float leftRadius, float rightRadius, std::uint32_t colour)
{
    if (!m_helper)
        return;
    ResetPathCache();
    m_helper->FillRoundedRect(rect, leftRadius, rightRadius, ToAGGColour(colour));
}

void AGGInlineRenderer::FillRoundedRect(float left, float top, float right, float bottom, float radius,
                                        std::uint32_t colour)
{
    if (!m_helper)
        return;
    ResetPathCache();
    m_helper->FillRoundedRect(left, top, right, bottom, radius, radius, ToAGGColour(colour));
}

void AGGInlineRenderer::StrokeRoundedRect(const Rect& rect, float radius, float width, std::uint32_t colour,
                                          float gamma)
{
    StrokeRoundedRect(rect, radius, radius, width, colour, gamma);
}

void AGGInlineRenderer::StrokeRoundedRect(const Rect& rect, float leftRadius, float rightRadius, float width,
                                          std::uint32_t colour, float gamma)
{
    if (!m_helper)
        return;
    ResetPathCache();
    m_helper->StrokeRoundedRect(rect, leftRadius, rightRadius, width, ToAGGColour(colour), gamma);
}

void AGGInlineRenderer::StrokeRoundedRect(float left, float top, float right, float bottom, float radius,
                                          float width, std::uint32_t colour, float gamma)
{
    if (!m_helper)
        return;
    ResetPathCache();
    m_helper->StrokeRoundedRect(left, top, right, bottom, radius, width, ToAGGColour(colour), gamma);
}

void AGGInlineRenderer::DrawLineWithGradient(const float* xs, const float* ys, float width, std::uint32_t from,
                                             std::uint32_t to, float gamma)
{
    if (!m_helper)
        return;
    ResetPathCache();
    m_helper->DrawLineWithGradient(xs, ys, width, gamma, ToAGGColour(from), ToAGGColour(to));
}

void AGGInlineRenderer::StrokePolylineWithGradient(const float* xs, const float* ys, unsigned count, float width,
                                                   std::uint32_t from, std::uint32_t to, GradientMode mode,
                                                   const double* range, float gamma)
{
    // Without a profile of the caller's own, LinearGradientProfile decides how the two colours mix
    // along the range.
    StrokePolylineWithGradient(xs, ys, count, width, from, to, mode, range, LinearGradientProfile, gamma);
}

void AGGInlineRenderer::StrokePolylineWithGradient(const float* xs, const float* ys, unsigned count, float width,
                                                   std::uint32_t from, std::uint32_t to, GradientMode mode,
                                                   const double* range, GradientProfile profile, float gamma)
{
    if (!m_helper)
        return;
    ResetPathCache();
    m_helper->StrokePolylineWithGradient(xs, ys, count, width, gamma, ToAGGColour(from), ToAGGColour(to), mode, range,
                                         std::move(profile));
}

void AGGInlineRenderer::FillQuadWithVerticalGradient(const float* xs, const float* ys, std::uint32_t from,
                                                     std::uint32_t to)
{
    if (!m_helper)
        return;
    ResetPathCache();
    m_helper->FillQuadWithVerticalGradient(xs, ys, ToAGGColour(from), ToAGGColour(to));
}

void AGGInlineRenderer::FillPolyWithGradientArray(const float* xs, const float* ys, unsigned count,
                                                  std::uint32_t from, std::uint32_t to, const float* weights,
                                                  GradientMode mode)
{
    if (!m_helper)
        return;
    ResetPathCache();
    m_helper->FillPolyWithGradientArray(xs, ys, count, ToAGGColour(from), ToAGGColour(to), weights, mode);
}

void AGGInlineRenderer::DrawSVG(SVGDocument& document)
{
    if (!m_helper)
        return;
    // The document draws through the same helper, so a stroke remembered from before must not be
    // reused afterwards.
    ResetPathCache();
    m_helper->RenderSVG(document);
}

} // namespace UI
