#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/draw/AGGRenderHelper.h"

#include <cstdint>
#include <memory>

namespace UI {

class BaseMemoryDrawContext;
class DIBits;

// Anti-aliased shapes drawn at full intensity into an 8-bit coverage mask of its own (scale 1,
// the whole mask as clip), then turned into colour: as the alpha of one-colour bits, or
// composited in one colour onto bits or a memory context's surface. Colours are 0xAARRGGBB.
// UI thread only; construction allocates the mask.
class AGGMaskRenderer {
public:
    AGGMaskRenderer(const XqCore::Private::String& name, const Size& size);

    void Clear(const Rect& rect);
    Size GetSize() const { return m_mask->GetSize(); }
    const std::uint8_t* GetMask() const { return m_mask->GetPixels(); }

    void DrawLine(float x1, float y1, float x2, float y2, float width, unsigned intensity);
    void FillRect(int x1, int y1, int x2, int y2);
    void FillRect(const Rect& rect);
    void FillPolygon(const float* xs, const float* ys, unsigned count);
    void FillPolygons(const std::vector<float>& xs, const std::vector<float>& ys, PolylineList further,
                      const Rect& bounds);
    void DrawPolyline(const float* xs, const float* ys, unsigned count, float width, float gamma);
    void DrawDashedPolyline(const float* xs, const float* ys, unsigned count, float width, float dash, float gap,
                            float dashStart, float gamma, bool fit);
    void DrawDashedPolylines(const std::vector<float>& xs, const std::vector<float>& ys, PolylineList further,
                             float width, const Rect& bounds, float dash, float gap, float dashStart, float gamma,
                             bool fit);
    void FillCircle(float cx, float cy, float radius);
    void StrokeCircle(float cx, float cy, float width, float radius, float gamma);
    void FillPie(float cx, float cy, float radius, float startAngle, float endAngle,
                 const XqCore::Private::checked_value<float>& x = {},
                 const XqCore::Private::checked_value<float>& y = {});
    void StrokeArc(float cx, float cy, float width, float radius, float startAngle, float endAngle, float gamma);

    // The colour's RGB with the mask as alpha over the area (the whole mask when invalid), in
    // `reuse` when it has the mask's size, else in new bits that start transparent black.
    std::shared_ptr<DIBits> ToColoredBits(std::uint32_t colour, const XqCore::Private::checked_value<Rect>& area,
                                          std::shared_ptr<DIBits> reuse);
    // Straight source-over of the colour through the mask; limited to the part both cover.
    void CompositeOntoBits(std::uint32_t colour, const std::shared_ptr<DIBits>& target,
                           const XqCore::Private::checked_value<Rect>& area);
    // The mask placed at the context's offset in its surface, clipped to the surface.
    void CompositeOntoDrawContext(BaseMemoryDrawContext* context, std::uint32_t colour);
    // As above with the mask's weight doubled, so soft edges reach full colour at half coverage.
    void GlowOntoDrawContext(BaseMemoryDrawContext* context, std::uint32_t colour);

private:
    Rect ClampedArea(const XqCore::Private::checked_value<Rect>& area) const;
    template <typename Blend> void OntoContext(BaseMemoryDrawContext* context, Blend blend);

    XqCore::Private::String m_name;
    std::unique_ptr<AGGRenderHelperGrey8> m_mask;
};

} // namespace UI
