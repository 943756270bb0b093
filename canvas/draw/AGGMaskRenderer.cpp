/*
 * Draws shapes into a mask of one byte a pixel and then uses that mask as alpha or blend weight
 * for a single colour. The shape methods pass their geometry to AGGRenderHelperGrey8, and shapes
 * add up there until Clear. The output methods only read the mask, so one drawing can be output
 * several times in different colours. Mask rows have no padding, which is why y * width + x
 * indexes them throughout.
 */
#include "canvas/draw/AGGMaskRenderer.h"

#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"

#include <algorithm>

namespace UI {
namespace {

// Grey 255 at alpha 255: partial coverage moves a mask byte towards 255 and cannot lower it, so
// overlapping shapes never erase each other.
const agg::gray8 kFull(255, 255);

// The blend code indexes the bytes as B, G, R, A, which is how a 0xAARRGGBB word lies in memory on
// little-endian x86.
std::uint8_t* Bytes(std::uint32_t* pixel)
{
    return reinterpret_cast<std::uint8_t*>(pixel);
}

// Straight source-over of the colour at coverage s.
void Composite(std::uint32_t* pixel, std::uint32_t colour, int s)
{
    // The colour's top byte is not used here; callers have already multiplied it into s.
    BlendStraightOver(Bytes(pixel), static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                      static_cast<std::uint8_t>(colour), s);
}

} // namespace

AGGMaskRenderer::AGGMaskRenderer(const XqCore::Private::String& name, const Size& size)
    : m_name(name), m_mask(std::make_unique<AGGRenderHelperGrey8>(size, 1.0f, nullptr))
{
    // The helper's pixel array starts with indeterminate contents. This relies on Rect{} counting
    // as empty, which the helper's Clear takes to mean the whole mask.
    m_mask->Clear(Rect{});
}

void AGGMaskRenderer::Clear(const Rect& rect)
{
    m_mask->Clear(rect);
}

void AGGMaskRenderer::DrawLine(float x1, float y1, float x2, float y2, float width, unsigned intensity)
{
    // Only the low byte counts, so 300 draws as 44. A dim line over brighter pixels pulls them
    // down, since the grey value is blended at alpha 255.
    m_mask->DrawLine(x1, y1, x2, y2, width, agg::gray8(intensity & 0xFF, 255));
}

void AGGMaskRenderer::FillRect(int x1, int y1, int x2, int y2)
{
    // Both corners are included and may come in either order: x from 2 to 5 sets four bytes a row.
    // Edges are not anti-aliased.
    m_mask->FillRect(x1, y1, x2, y2, kFull);
}

void AGGMaskRenderer::FillRect(const Rect& rect)
{
    FillRect(rect.left, rect.top, rect.right, rect.bottom);
}

void AGGMaskRenderer::FillPolygon(const float* xs, const float* ys, unsigned count)
{
    m_mask->FillPolygon(xs, ys, count, kFull);
}

void AGGMaskRenderer::FillPolygons(const std::vector<float>& xs, const std::vector<float>& ys, PolylineList further,
                                   const Rect& bounds)
{
    m_mask->FillPolygons(xs, ys, std::move(further), bounds, kFull);
}

void AGGMaskRenderer::DrawPolyline(const float* xs, const float* ys, unsigned count, float width, float gamma)
{
    m_mask->DrawPolyline(xs, ys, count, width, gamma, kFull);
}

void AGGMaskRenderer::DrawDashedPolyline(const float* xs, const float* ys, unsigned count, float width, float dash,
                                         float gap, float dashStart, float gamma, bool fit)
{
    m_mask->DrawDashedPolyline(xs, ys, count, width, dash, gap, dashStart, gamma, fit, kFull);
}

void AGGMaskRenderer::DrawDashedPolylines(const std::vector<float>& xs, const std::vector<float>& ys,
                                          PolylineList further, float width, const Rect& bounds, float dash,
                                          float gap, float dashStart, float gamma, bool fit)
{
    m_mask->DrawDashedPolylines(xs, ys, std::move(further), width, bounds, dash, gap, dashStart, gamma, fit, kFull);
}

void AGGMaskRenderer::FillCircle(float cx, float cy, float radius)
{
    m_mask->FillCircle(cx, cy, radius, kFull);
}

void AGGMaskRenderer::StrokeCircle(float cx, float cy, float width, float radius, float gamma)
{
    m_mask->StrokeCircle(cx, cy, width, radius, gamma, kFull);
}

void AGGMaskRenderer::FillPie(float cx, float cy, float radius, float startAngle, float endAngle,
                              const XqCore::Private::checked_value<float>& x,
                              const XqCore::Private::checked_value<float>& y)
{
    m_mask->FillPie(cx, cy, radius, startAngle, endAngle, x, y, kFull);
}

void AGGMaskRenderer::StrokeArc(float cx, float cy, float width, float radius, float startAngle, float endAngle,
                                float gamma)
{
    // The helper's StrokeArc takes the colour before gamma, unlike its StrokeCircle.
    m_mask->StrokeArc(cx, cy, width, radius, startAngle, endAngle, kFull, gamma);
}

Rect AGGMaskRenderer::ClampedArea(const XqCore::Private::checked_value<Rect>& area) const
{
    const Size size = GetSize();
    // Rect lists left, right, top, bottom, with right and bottom inside the area.
    const Rect whole{0, size.width - 1, 0, size.height - 1};
    if (!area.IsValid())
        return whole;
    Rect r = area.value.Intersect(whole);
    // An area off the mask may intersect to something inverted. With left 20 and right 9, right
    // becomes 19, so the callers' loops run zero times.
    r.right = std::max(r.right, r.left - 1);
    r.bottom = std::max(r.bottom, r.top - 1);
    return r;
}

std::shared_ptr<DIBits> AGGMaskRenderer::ToColoredBits(std::uint32_t colour,
                                                       const XqCore::Private::checked_value<Rect>& area,
                                                       std::shared_ptr<DIBits> reuse)
{
    const Size size = GetSize();
    std::shared_ptr<DIBits> bits = std::move(reuse);
    // Reused bits of the right size keep their old pixels outside the area; inside it they are
    // overwritten, not blended.
    if (!bits || !bits->pixels || bits->size != size)
        bits = DIBits::Create(size, XqCore::Private::checked_value<std::uint32_t>(0u));
    // Creation can fail, so callers must be ready for null or for bits without pixels.
    if (!bits || !bits->pixels)
        return bits;
    bits->hasAlpha = true;
    const Rect r = ClampedArea(area);
    const std::uint8_t* mask = GetMask();
    // The mask byte takes the place of the colour's own alpha: 0x80FF0000 at mask 64 gives
    // 0x40FF0000. The RGB is not premultiplied.
    const std::uint32_t rgb = colour & 0x00FFFFFFu;
    for (int y = r.top; y <= r.bottom; ++y) {
        std::uint32_t* row = bits->Row(y);
        for (int x = r.left; x <= r.right; ++x)
            row[x] = rgb | (static_cast<std::uint32_t>(mask[y * size.width + x]) << 24);
    }
    return bits;
}

void AGGMaskRenderer::CompositeOntoBits(std::uint32_t colour, const std::shared_ptr<DIBits>& target,
                                        const XqCore::Private::checked_value<Rect>& area)
{
    if (!target || !target->pixels)
        return;
    target->hasAlpha = true;
    const Size size = GetSize();
    // Mask and target share the origin (0, 0), so limiting the area to both sizes keeps both
    // indexes in range.
    Rect r = ClampedArea(area).Intersect(Rect{0, target->Width() - 1, 0, target->Height() - 1});
    const std::uint8_t* mask = GetMask();
    const std::uint32_t alpha = colour >> 24;
    for (int y = r.top; y <= r.bottom; ++y) {
        std::uint32_t* row = target->Row(y);
        for (int x = r.left; x <= r.right; ++x) {
            const std::uint8_t v = mask[y * size.width + x];
            // At alpha 128 a mask byte of 100 gives 12800 / 255 = 50.2, so s is 50. An opaque
            // colour needs no scaling.
            const int s = alpha == 255 ? v : RoundEven(static_cast<float>(v * alpha) * kInv255);
            Composite(row + x, colour, s);
        }
    }
}

// Calls blend(pixel, mask byte) for each mask pixel on the surface, zero bytes included.
template <typename Blend> void AGGMaskRenderer::OntoContext(BaseMemoryDrawContext* context, Blend blend)
{
    if (!context)
        return;
    const std::shared_ptr<Native::DIBSection> target = context->GetTarget();
    if (!target || !target->bits)
        return;
    const Size size = GetSize();
    const Point o = context->GetOffset();
    // Only the part of the mask that lands on the surface.
    const int x0 = std::max(0, -o.x), y0 = std::max(0, -o.y);
    // With offset 90, a surface 100 wide and a mask 20 wide, x1 is 10; with offset -3, x0 is 3 and
    // that column lands on surface column 0.
    const int x1 = std::min(size.width, target->size.width - o.x);
    const int y1 = std::min(size.height, target->size.height - o.y);
    const std::uint8_t* mask = GetMask();
    for (int y = y0; y < y1; ++y) {
        // The stride counts pixels. With a negative offset `row` itself lies before the line, and
        // starting at x0 brings row + x back inside.
        std::uint32_t* row = target->bits + static_cast<std::ptrdiff_t>(y + o.y) * target->stride + o.x;
        for (int x = x0; x < x1; ++x)
            blend(row + x, mask[y * size.width + x]);
    }
}

void AGGMaskRenderer::CompositeOntoDrawContext(BaseMemoryDrawContext* context, std::uint32_t colour)
{
    const std::uint32_t alpha = colour >> 24;
    OntoContext(context, [&](std::uint32_t* pixel, std::uint8_t v) {
        const int s = alpha == 255 ? v : RoundEven(static_cast<float>(alpha) / 255.0f * static_cast<float>(v));
        Composite(pixel, colour, s);
    });
}

void AGGMaskRenderer::GlowOntoDrawContext(BaseMemoryDrawContext* context, std::uint32_t colour)
{
    OntoContext(context, [&](std::uint32_t* pixel, std::uint8_t v) {
        if (v == 0)
            return;
        std::uint8_t* p = Bytes(pixel);
        // Listed as B, G, R to match the byte order in memory. The colour's alpha plays no part in
        // a glow.
        const std::uint8_t c[3] = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                                   static_cast<std::uint8_t>(colour >> 16)};
        // Mask 64 gives weight 128 and 127 gives 254; from 128 on the colour is copied. The copy
        // matters, since the shift by 8 would turn 255 at full weight into 254.
        const unsigned f = v >= 128 ? 255u : 2u * v;
        for (int i = 0; i < 3; ++i)
            p[i] = v >= 128 ? c[i] : static_cast<std::uint8_t>((c[i] * f + p[i] * (255 - f) + 128) >> 8);
        // Alpha takes the undoubled mask byte: 128 over a transparent pixel yields the full colour
        // at alpha 128.
        p[3] = std::max(v, p[3]);
    });
}

} // namespace UI
