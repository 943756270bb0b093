#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/draw/Geometry.h"

#include <agg_color_gray.h>
#include <agg_color_rgba.h>
#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_trans_affine.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace UI {

using AGGRasterizer = agg::rasterizer_scanline_aa<>;
using AGGPixelFormatRGBA = agg::pixfmt_alpha_blend_rgba<agg::blender_rgba<agg::rgba8, agg::order_bgra>,
                                                        agg::rendering_buffer>;
using AGGPixelFormatGrey8 = agg::pixfmt_alpha_blend_gray<agg::blender_gray<agg::gray8>, agg::rendering_buffer, 1, 0>;

using PolylineList = std::list<std::pair<std::vector<float>, std::vector<float>>>;

// 0xAARRGGBB to the renderer's colour.
inline agg::rgba8 ToAGGColour(std::uint32_t argb)
{
    return agg::rgba8((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
}

// One step below 1/255 in single precision: the divisor of the straight-alpha blends.
constexpr float kInv255 = 0.0039215684f;

// Single precision to the nearest integer, ties to even. Below 2^22 in magnitude, adding and
// taking away 1.5 x 2^23 rounds as nearbyint does in the default rounding mode, without its call
// and its saving of the floating-point environment; larger and non-finite values take nearbyint.
inline int RoundEven(float v)
{
    constexpr float kShift = 12582912.0f;
    if (std::fabs(v) < 4194304.0f)
        return static_cast<int>((v + kShift) - kShift);
    return static_cast<int>(std::nearbyint(v));
}

// Source over destination for straight colour at source alpha s (bytes B, G, R, A): a transparent
// pixel or an opaque source takes the colour with alpha s.
void BlendStraightOver(std::uint8_t* pixel, std::uint8_t r, std::uint8_t g, std::uint8_t b, int s);
// The same for `count` pixels in a row of one colour 0xAARRGGBB, pixel i at source alpha
// alpha x covers[i] / 255 rounded to nearest; pixels it leaves at alpha 0 stay as they are.
void BlendStraightOverSpan(std::uint32_t* pixels, const std::uint8_t* covers, int count, std::uint32_t argb);
// The same with colour argb[i] for pixel i.
void BlendStraightOverSpan(std::uint32_t* pixels, const std::uint8_t* covers, int count, const std::uint32_t* argb);
// Premultiplied source over for `count` premultiplied pixels (bytes B, G, R, A) of one
// premultiplied colour, pixel i at coverage covers[i], by the renderer's integer steps: the colour
// scaled by the coverage, then each byte d + s - d x sa (products of bytes rounded, the byte kept).
void BlendPremultipliedCoveredSpan(std::uint8_t* pixels, const std::uint8_t* covers, int count, std::uint8_t r,
                                   std::uint8_t g, std::uint8_t b, std::uint8_t a);

// Shading factors of bevelled widget edges.
float EdgeShade(float distance, bool darken);
float EdgeShadeAmount(float distance, int amount);

// Anti-aliased drawing into one block of pixels. Geometry is logical (before the display scale);
// every path is stroked or dashed in logical units, then scaled and moved by the offset the
// offset provider gives, and clipped to the clip provider's rectangle (inclusive, in pixels).
// A rasterizer may be shared between helpers, so its gamma table and cell storage carry over.
// UI thread only. Path operations allocate in the rasterizer's cell storage the first time it
// grows, strokes in the helper's path and stroke storage when it grows, other paths in their
// temporary path storages.
template <typename PixelFormat> class AGGRenderHelper {
public:
    using Colour = typename PixelFormat::color_type;
    static constexpr bool kIsRGBA = std::is_same_v<PixelFormat, AGGPixelFormatRGBA>;

    // Over borrowed BGRA pixels; `stride` is in pixels.
    AGGRenderHelper(std::uint32_t* pixels, const Size& size, unsigned stride, float scale,
                    std::shared_ptr<AGGRasterizer> rasterizer);
    // Over owned grey pixels, left unset.
    AGGRenderHelper(const Size& size, float scale, std::shared_ptr<AGGRasterizer> rasterizer);
    virtual ~AGGRenderHelper();
    AGGRenderHelper(const AGGRenderHelper&) = delete;
    AGGRenderHelper& operator=(const AGGRenderHelper&) = delete;

    Size GetSize() const { return m_size; }
    std::shared_ptr<AGGRasterizer> GetRasterizer() const { return m_rasterizer; }
    void SetBlendMode(unsigned mode) { m_blendMode = mode; }
    unsigned GetBlendMode() const { return m_blendMode; }
    float GetScale() const { return m_scale; }
    float GetGamma() const { return m_gamma; }
    void SetClipProvider(std::function<Rect()> provider) { m_clipProvider = std::move(provider); }
    void SetOffsetProvider(std::function<Point()> provider) { m_offsetProvider = std::move(provider); }
    // Keeps the owner of the borrowed pixels alive as long as the helper.
    void HoldSurface(std::shared_ptr<const void> owner) { m_surfaceOwner = std::move(owner); }
    std::uint8_t* GetPixels() { return m_buffer.buf(); }
    const std::uint8_t* GetPixels() const { return m_buffer.buf(); }
    int GetStrideBytes() const { return m_buffer.stride(); }

    // Renders what the rasterizer holds.
    void RenderWithColor(const Colour& colour);
    void Clear(const Rect& rect);
    void FillRect(int x1, int y1, int x2, int y2, const Colour& colour);

    void AddPolygon(const float* xs, const float* ys, unsigned count);
    void AddStroke(const float* xs, const float* ys, unsigned count, float width, float gamma, int lineJoin, bool open);
    void FillTriangle(const float* xs, const float* ys, const Colour& colour);
    void FillPolygon(const float* xs, const float* ys, unsigned count, const Colour& colour);
    void DrawPolygon(const float* xs, const float* ys, unsigned count, float width, float gamma, const Colour& colour);
    void DrawPolyline(const float* xs, const float* ys, unsigned count, float width, float gamma, const Colour& colour);
    void DrawLine(float x1, float y1, float x2, float y2, float width, const Colour& colour);
    void FillCircle(float cx, float cy, float radius, const Colour& colour);
    void StrokeCircle(float cx, float cy, float width, float radius, float gamma, const Colour& colour);
    void FillPie(float cx, float cy, float radius, float startAngle, float endAngle,
                 const XqCore::Private::checked_value<float>& x, const XqCore::Private::checked_value<float>& y,
                 const Colour& colour);
    void StrokeArc(float cx, float cy, float width, float radius, float startAngle, float endAngle,
                   const Colour& colour, float gamma);
    void FillRoundedRect(float left, float top, float right, float bottom, float leftRadius, float rightRadius,
                         const Colour& colour);
    void FillRoundedRect(const Rect& rect, float leftRadius, float rightRadius, const Colour& colour);
    void StrokeRoundedRect(float left, float top, float right, float bottom, float radius, float width,
                           const Colour& colour, float gamma);
    void StrokeRoundedRect(const Rect& rect, float leftRadius, float rightRadius, float width, const Colour& colour,
                           float gamma);
    void DrawDashedLine(const float* xs, const float* ys, float width, float dash, float gap, float dashStart,
                        float gamma, const Colour& colour);
    void DrawDashedPolyline(const float* xs, const float* ys, unsigned count, float width, float dash, float gap,
                            float dashStart, float gamma, bool fit, const Colour& colour);
    void FillPolygons(const std::vector<float>& xs, const std::vector<float>& ys, PolylineList further,
                      const Rect& bounds, const Colour& colour);
    void DrawDashedPolylines(const std::vector<float>& xs, const std::vector<float>& ys, PolylineList further,
                             float width, const Rect& bounds, float dash, float gap, float dashStart, float gamma,
                             bool fit, const Colour& colour);

protected:
    // Clip box from the clip provider; empties the rasterizer.
    void PrepareRasterizer();
    void PrepareRasterizer(const Rect& bounds);
    void UseGamma(float gamma);
    agg::trans_affine DeviceTransform() const;
    template <typename Source> void AddTransformed(Source& source);
    template <typename Source>
    void StrokeAndRender(Source& source, float width, int lineJoin, float gamma, const Colour& colour);
    AGGRasterizer& Rasterizer() { return *m_rasterizer; }
    // Calls visit(x, y, coverage) for every covered pixel of the buffer. With a run handler, each
    // run of pixels sharing one coverage is offered to visitRun(from, to, y, coverage) first (pixels
    // from..to-1); the pixels of a run it answers true for are not visited one by one.
    template <typename Visit> void ForEachCoveredPixel(Visit visit);
    template <typename Visit, typename Run> void ForEachCoveredPixel(Visit visit, Run visitRun);
    // With a span handler too, each span of pixels with coverages of their own is offered to
    // visitSpan(from, to, y, covers) first, covers[0] being pixel from's.
    template <typename Visit, typename Run, typename Span>
    void ForEachCoveredPixel(Visit visit, Run visitRun, Span visitSpan);
    Point Offset() const { return m_offsetProvider(); }
    PixelFormat& Format() { return m_format; }
    agg::renderer_scanline_aa_solid<agg::renderer_base<PixelFormat>>& SolidRenderer() { return m_solid; }

private:
    void Attach(std::uint8_t* bytes, int strideBytes);
    void BlendSolid(const agg::rgba8& colour);

    // The path and stroke storage of AddStroke, kept so that a stroke drawn every frame reuses
    // its blocks of vertices.
    struct StrokeStorage;
    std::unique_ptr<StrokeStorage> m_strokeStorage;

    Size m_size;
    std::unique_ptr<std::uint8_t[]> m_owned;
    agg::rendering_buffer m_buffer;
    PixelFormat m_format;
    agg::renderer_base<PixelFormat> m_base;
    agg::renderer_scanline_aa_solid<agg::renderer_base<PixelFormat>> m_solid;
    std::shared_ptr<AGGRasterizer> m_rasterizer;
    float m_gamma = 1.0f;
    unsigned m_blendMode = 3;
    float m_scale = 1.0f;
    std::function<Rect()> m_clipProvider;
    std::function<Point()> m_offsetProvider;
    std::shared_ptr<const void> m_surfaceOwner;
};

extern template class AGGRenderHelper<AGGPixelFormatRGBA>;
extern template class AGGRenderHelper<AGGPixelFormatGrey8>;

// The axis a linear gradient runs along; other values draw nothing.
enum class GradientMode : int { Horizontal = 0, Vertical = 1 };

// Weight of the second colour (0..1) at a position in percent along the gradient's range.
using GradientProfile = std::function<float(float)>;
float LinearGradientProfile(float percent);
// Reads weights[round(percent / 100 x 255)]; the array must outlive the drawing call.
GradientProfile ArrayGradientProfile(const float* weights);

class SVGDocument;

class AGGRenderHelperRGBA : public AGGRenderHelper<AGGPixelFormatRGBA> {
public:
    using AGGRenderHelper::AGGRenderHelper;

    // Paints the whole buffer opaque white, then the document through its view transform,
    // clipped to the buffer only (the providers are not asked).
    void RenderSVG(SVGDocument& document);

    // Renders what the rasterizer holds with a two-colour gradient between the logical positions
    // range[0] and range[1], blended straight (not through the blend mode). An empty profile
    // throws std::bad_function_call before anything is drawn.
    void RenderGradient(const agg::rgba8& from, const agg::rgba8& to, GradientMode mode, const double* range,
                        GradientProfile profile);
    void FillPolyWithGradientArray(const float* xs, const float* ys, unsigned count, const agg::rgba8& from,
                                   const agg::rgba8& to, const float* weights, GradientMode mode);
    void FillQuadWithVerticalGradient(const float* xs, const float* ys, const agg::rgba8& from,
                                      const agg::rgba8& to);
    void DrawLineWithGradient(const float* xs, const float* ys, float width, float gamma, const agg::rgba8& from,
                              const agg::rgba8& to);
    void StrokePolylineWithGradient(const float* xs, const float* ys, unsigned count, float width, float gamma,
                                    const agg::rgba8& from, const agg::rgba8& to, GradientMode mode,
                                    const double* range);
    void StrokePolylineWithGradient(const float* xs, const float* ys, unsigned count, float width, float gamma,
                                    const agg::rgba8& from, const agg::rgba8& to, GradientMode mode,
                                    const double* range, GradientProfile profile);

private:
    using GradientTable = std::array<agg::rgba8, 256>;
    // The linear profile's tables of the last colour pairs: a curve that crosses its bounds
    // strokes a gradient segment at each crossing, every frame, in the same two pairs.
    struct KeptGradient {
        std::uint64_t colours = 0;
        bool valid = false;
        GradientTable table;
    };
    const GradientTable& LinearTable(const agg::rgba8& from, const agg::rgba8& to);
    std::array<KeptGradient, 2> m_linearTables;
    std::size_t m_nextLinearTable = 0;
};

class AGGRenderHelperGrey8 : public AGGRenderHelper<AGGPixelFormatGrey8> {
public:
    using AGGRenderHelper::AGGRenderHelper;
};

} // namespace UI
