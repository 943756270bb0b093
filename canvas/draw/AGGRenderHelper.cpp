/*
 * Turns shapes into pixels in two steps. A draw method sets the rasterizer's clip, builds an AGG
 * path in unscaled coordinates, wraps it in dash or stroke converters where needed and adds it
 * through DeviceTransform. A render step then sweeps the cells: RenderWithColor for one colour,
 * RenderGradient for a table of 256. On 32-bit surfaces the sweep runs through ForEachCoveredPixel
 * into the blend functions, while the grey format uses AGG's scanline renderer. Cells, clip and
 * gamma live in the rasterizer, which may be shared, so the clip has to be set before the path is
 * added.
 */
#include "canvas/draw/AGGRenderHelper.h"

#include "canvas/draw/SVGDocument.h"

#include <agg_arc.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_ellipse.h>
#include <agg_gamma_functions.h>
#include <agg_path_storage.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>
#include <emmintrin.h>

#include <cmath>
#include <cstring>

namespace UI {
namespace {

constexpr float kTwoPi = 6.2831855f;

// Coverage-boosted blend that keeps the larger alpha.
void BlendBoosted(std::uint8_t* p, const agg::rgba8& c, unsigned cover)
{
    // s is the source alpha scaled by coverage, d the alpha already in the pixel; both run from 0
    // to 255.
    const int s = RoundEven(static_cast<float>(c.a * cover) * kInv255);
    const int d = p[agg::order_bgra::A];
    if (s == 0)
        return;
    // The colour under alpha 0 means nothing, so it is replaced instead of mixed in.
    if (d == 0) {
        p[agg::order_bgra::R] = c.r;
        p[agg::order_bgra::G] = c.g;
        p[agg::order_bgra::B] = c.b;
        p[agg::order_bgra::A] = static_cast<std::uint8_t>(s);
        return;
    }
    // The source weighs more than its alpha where the pixel is thinner: s = 100 gives 250 over d =
    // 50, but plain 100 over d = 200. The lower bound s keeps it from weighing less than in an
    // ordinary blend.
    const unsigned w = static_cast<unsigned>(std::clamp(3 * s - d, s, 255));
    p[agg::order_bgra::R] = static_cast<std::uint8_t>((p[agg::order_bgra::R] * (255 - w) + c.r * w + 128) >> 8);
    p[agg::order_bgra::G] = static_cast<std::uint8_t>((p[agg::order_bgra::G] * (255 - w) + c.g * w + 128) >> 8);
    p[agg::order_bgra::B] = static_cast<std::uint8_t>((p[agg::order_bgra::B] * (255 - w) + c.b * w + 128) >> 8);
    // Taking the larger alpha, not the union, keeps repeated strokes from building up opacity.
    p[agg::order_bgra::A] = static_cast<std::uint8_t>(std::max(s, d));
}

// Destination minus premultiplied source, the one listed operation the dependency lacks besides
// contrast: Dca' = Dca - Sca (weighted by coverage), Da' = Sa + Da - Sa x Da.
void BlendMinus(std::uint8_t* p, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, unsigned cover)
{
    // The caller passes premultiplied channels, so scaling all four by coverage keeps them
    // consistent.
    const unsigned sr = r * cover / 255, sg = g * cover / 255, sb = b * cover / 255, sa = a * cover / 255;
    // Stops at 0; a plain byte subtraction would wrap a dark channel round to a bright one.
    const auto sub = [](unsigned d, unsigned s) { return static_cast<std::uint8_t>(d > s ? d - s : 0); };
    p[agg::order_bgra::R] = sub(p[agg::order_bgra::R], sr);
    p[agg::order_bgra::G] = sub(p[agg::order_bgra::G], sg);
    p[agg::order_bgra::B] = sub(p[agg::order_bgra::B], sb);
    const unsigned da = p[agg::order_bgra::A];
    // Two alphas of 128 give 256 - 16511 / 255 = 256 - 64 = 192.
    p[agg::order_bgra::A] = static_cast<std::uint8_t>(sa + da - (sa * da + 127) / 255);
}

using CompositeTable = agg::comp_op_table_rgba<agg::rgba8, agg::order_bgra>;

// The compositing operation of a mode number, by name; -1 where the mode has none.
int CompositeOperation(unsigned mode)
{
    // The position is the mode number, so entries cannot be reordered. -2 sends BlendSolid to
    // BlendMinus; neither negative value may be used as an index into AGG's function table.
    static constexpr int kTable[26] = {
        agg::comp_op_clear,      agg::comp_op_src,        agg::comp_op_dst,         agg::comp_op_src_over,
        agg::comp_op_dst_over,   agg::comp_op_src_in,     agg::comp_op_dst_in,      agg::comp_op_src_out,
        agg::comp_op_dst_out,    agg::comp_op_src_atop,   agg::comp_op_dst_atop,    agg::comp_op_xor,
        agg::comp_op_plus,       -2 /* minus */,          agg::comp_op_multiply,    agg::comp_op_screen,
        agg::comp_op_overlay,    agg::comp_op_darken,     agg::comp_op_lighten,     agg::comp_op_color_dodge,
        agg::comp_op_color_burn, agg::comp_op_hard_light, agg::comp_op_soft_light,  agg::comp_op_difference,
        agg::comp_op_exclusion,  -1 /* contrast */,
    };
    // Modes 26 and 27 also give -1; BlendSolid tests for them before it looks at the operation.
    return mode < 26 ? kTable[mode] : -1;
}

// The numbers differ from AGG's own enum from 2 upwards, so a cast would pick the wrong join. Zero
// and unknown numbers give a plain miter.
agg::line_join_e LineJoin(int join)
{
    switch (join) {
    case 1: return agg::miter_join_revert;
    case 2: return agg::miter_join_round;
    case 3: return agg::round_join;
    case 4: return agg::bevel_join;
    default: return agg::miter_join;
    }
}

// Sets the parameters afresh for each stroke, because AddStroke reuses one converter. The width is
// in unscaled units: the device transform comes after the stroke, so width 3 at scale 2 covers 6
// pixels.
template <typename Source> void SetUpStroke(agg::conv_stroke<Source>& stroke, float width, int join)
{
    stroke.width(width);
    stroke.line_cap(agg::butt_cap);
    // Keeps a very sharp corner from growing a long spike.
    stroke.miter_limit(4.0);
    stroke.inner_miter_limit(1.01);
    stroke.approximation_scale(1.0);
    stroke.inner_join(agg::inner_miter);
    stroke.line_join(LineJoin(join));
}

// A point with a coordinate that is not finite is dropped and ends the run of points before it;
// the rasterizer would convert it to an integer, which is undefined for it.
void AddPolyline(agg::path_storage& path, const float* xs, const float* ys, unsigned count)
{
    // For points A, B, NaN, C, D this makes two sub-paths, A-B and C-D. A lone point between two
    // dropped ones becomes a bare move_to and draws nothing.
    bool drawing = false;
    for (unsigned i = 0; i < count; ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
            drawing = false;
            continue;
        }
        if (drawing)
            path.line_to(xs[i], ys[i]);
        else
            path.move_to(xs[i], ys[i]);
        drawing = true;
    }
}

// The first polyline and every further one whose two vectors agree in length, each a sub-path.
void AddPolylines(agg::path_storage& path, const std::vector<float>& xs, const std::vector<float>& ys,
                  const PolylineList& further)
{
    // Reads ys up to the length of xs, so callers check that the first pair agrees before they
    // come here.
    AddPolyline(path, xs.data(), ys.data(), static_cast<unsigned>(xs.size()));
    for (const auto& [fx, fy] : further) {
        if (fx.size() == fy.size())
            AddPolyline(path, fx.data(), fy.data(), static_cast<unsigned>(fx.size()));
    }
}

// join_path keeps the pen down, so the arc continues the current outline. concat_path would begin
// a new sub-path and split the shape.
void AddArc(agg::path_storage& path, double cx, double cy, double r, double a1, double a2, double approximation)
{
    agg::arc arc(cx, cy, r, r, a1, a2, true);
    arc.approximation_scale(approximation);
    path.join_path(arc);
}

// The closed rounded outline: radius a on the left corners, b on the right ones.
void RoundedOutline(agg::path_storage& path, double l, double t, double r, double b, double a, double rb,
                    double approximation = 1.0)
{
    // With y growing downwards, rising angles run clockwise on screen. A 100 x 50 box with radius
    // 10 starts at (0, 10), curves to (10, 0), runs to (90, 0), curves to (100, 10) and so on
    // round. The radii are not limited here.
    const double pi = agg::pi;
    path.move_to(l, t + a);
    AddArc(path, l + a, t + a, a, -pi, -pi / 2, approximation);
    path.line_to(r - rb, t);
    AddArc(path, r - rb, t + rb, rb, -pi / 2, 0.0, approximation);
    path.line_to(r, b - rb);
    AddArc(path, r - rb, b - rb, rb, 0.0, pi / 2, approximation);
    path.line_to(l + a, b);
    AddArc(path, l + a, b - a, a, pi / 2, pi, approximation);
    // Closing gives a stroke a join at the start point instead of two butt ends.
    path.close_polygon();
}

double PolylineLength(const float* xs, const float* ys, unsigned count)
{
    // Zero or one point gives length 0, which FitDashes turns into unchanged dashes.
    double length = 0.0;
    for (unsigned i = 1; i < count; ++i)
        length += std::sqrt((xs[i] - xs[i - 1]) * (xs[i] - xs[i - 1]) + (ys[i] - ys[i - 1]) * (ys[i] - ys[i - 1]));
    return length;
}

// Stretches dash and gap so that a whole number of periods fits the length.
void FitDashes(double length, float& dash, float& gap)
{
    // dash + gap must be above zero. Length 95 with dash 6 and gap 4 gives q = 9.5, rounded to 10
    // periods, so k = 0.95 and the dashes become 5.7 and 3.8.
    const float q = static_cast<float>(length / (dash + gap));
    // A path shorter than one period counts as one, which leaves k at 1 and also keeps the divisor
    // below from being 0.
    const float q1 = std::max(1.0f, q);
    const float k = q1 / static_cast<float>(static_cast<unsigned>(std::round(q1)));
    dash *= k;
    gap *= k;
}

} // namespace

namespace {

// Source-over for colours that are not premultiplied: the new colour is a mean of both, weighted
// by what each adds to the resulting alpha.
inline void BlendOne(std::uint8_t* p, std::uint8_t r, std::uint8_t g, std::uint8_t b, int s)
{
    const int d = p[agg::order_bgra::A];
    // This test comes before the one for s == 0, so s = 0 over a transparent pixel still stores
    // the colour, at alpha 0. The span functions filter out s = 0 beforehand.
    if (d == 0 || s == 255) {
        p[agg::order_bgra::R] = r;
        p[agg::order_bgra::G] = g;
        p[agg::order_bgra::B] = b;
        p[agg::order_bgra::A] = static_cast<std::uint8_t>(s);
        return;
    }
    if (s == 0)
        return;
    // m is the part of the old alpha that still shows. For d = s = 128: m = 64, k = 255 / 192, the
    // weights are 85 and 170, and the new alpha is 192.
    const int m = RoundEven(static_cast<float>(d * (255 - s)) * kInv255);
    const float k = 255.0f / static_cast<float>(s + m);
    const unsigned wd = static_cast<std::uint8_t>(RoundEven(static_cast<float>(m) * k));
    const unsigned ws = static_cast<std::uint8_t>(RoundEven(static_cast<float>(s) * k));
    // The weights sum to about 255 while the shift divides by 256, so a channel may lose one: 200
    // blended onto 200 can give 199.
    p[agg::order_bgra::R] = static_cast<std::uint8_t>((p[agg::order_bgra::R] * wd + r * ws + 128) >> 8);
    p[agg::order_bgra::G] = static_cast<std::uint8_t>((p[agg::order_bgra::G] * wd + g * ws + 128) >> 8);
    p[agg::order_bgra::B] = static_cast<std::uint8_t>((p[agg::order_bgra::B] * wd + b * ws + 128) >> 8);
    p[agg::order_bgra::A] =
        static_cast<std::uint8_t>(RoundEven(255.0f - static_cast<float>((255 - d) * (255 - s)) * kInv255));
}

} // namespace

// s is the source alpha with coverage already applied, 0 to 255, and p points at B, G, R, A. The
// span functions must give the same results as this pixel by pixel.
void BlendStraightOver(std::uint8_t* p, std::uint8_t r, std::uint8_t g, std::uint8_t b, int s)
{
    BlendOne(p, r, g, b, s);
}

namespace {

// Four pixels of BlendOne at once, by its steps: every product of bytes is exact in single
// precision, and conversion rounds to nearest even as RoundEven does. `rgb` holds the colours
// without alpha, `argbAlpha` their alphas (0 to 255) and `covers` the coverages, one a lane.
inline void BlendFour(std::uint32_t* pixels, __m128i rgb, __m128i argbAlpha, __m128i covers)
{
    const __m128i lowByte = _mm_set1_epi32(0xFF);
    const __m128i zero = _mm_setzero_si128();
    const __m128 k255 = _mm_set1_ps(255.0f);
    const __m128 inv255 = _mm_set1_ps(kInv255);
    // (alpha x cover + 127) / 255; for x below 65536, x / 255 is (x + 1 + (x >> 8)) >> 8.
    const __m128i x = _mm_add_epi32(_mm_mullo_epi16(argbAlpha, covers), _mm_set1_epi32(127));
    // The 16-bit multiply is enough because both factors fit a byte: 255 x 255 = 65025 stays in
    // the low half of its lane. Full alpha and cover give x = 65152, and (65152 + 1 + 254) >> 8 is
    // 255.
    const __m128i si = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(x, _mm_set1_epi32(1)), _mm_srli_epi32(x, 8)), 8);
    const __m128i keep = _mm_cmpeq_epi32(si, zero);
    // With nothing to add in the four lanes the pixels are not even loaded.
    if (_mm_movemask_epi8(keep) == 0xFFFF)
        return;
    __m128i* at = reinterpret_cast<__m128i*>(pixels);
    // Spans begin at any pixel, so neither the load nor the store may assume 16-byte alignment.
    const __m128i p = _mm_loadu_si128(at);
    const __m128i di = _mm_srli_epi32(p, 24);
    const __m128 sf = _mm_cvtepi32_ps(si), df = _mm_cvtepi32_ps(di);
    const __m128 restS = _mm_sub_ps(k255, sf);
    // Multiplies in the order BlendOne does, product first and then kInv255, so both round alike.
    const __m128 mf = _mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_mul_ps(_mm_mul_ps(df, restS), inv255)));
    // A lane where s and m are both 0 divides by zero. Its result is thrown away, because such a
    // lane is in `keep`.
    const __m128 k = _mm_div_ps(k255, _mm_add_ps(sf, mf));
    const __m128i wd = _mm_and_si128(_mm_cvtps_epi32(_mm_mul_ps(mf, k)), lowByte);
    const __m128i ws = _mm_and_si128(_mm_cvtps_epi32(_mm_mul_ps(sf, k)), lowByte);
    // Mixes one channel in place. Masking with the low byte stands for the byte casts in BlendOne,
    // and the sum is taken in 32 bits, so the two products cannot overflow it.
    const auto channel = [&](int shift) {
        const __m128i pc = _mm_and_si128(_mm_srli_epi32(p, shift), lowByte);
        const __m128i cc = _mm_and_si128(_mm_srli_epi32(rgb, shift), lowByte);
        const __m128i sum =
            _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi16(pc, wd), _mm_mullo_epi16(cc, ws)), _mm_set1_epi32(128));
        return _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(sum, 8), lowByte), shift);
    };
    const __m128i alpha = _mm_and_si128(
        _mm_cvtps_epi32(_mm_sub_ps(k255, _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(k255, df), restS), inv255))), lowByte);
    const __m128i mixed =
        _mm_or_si128(_mm_or_si128(channel(0), channel(8)), _mm_or_si128(channel(16), _mm_slli_epi32(alpha, 24)));
    // A transparent pixel or an opaque source takes the colour; nothing of the source keeps the pixel.
    const __m128i replaced = _mm_or_si128(rgb, _mm_slli_epi32(si, 24));
    const __m128i replace = _mm_or_si128(_mm_cmpeq_epi32(di, zero), _mm_cmpeq_epi32(si, _mm_set1_epi32(255)));
    __m128i out = _mm_or_si128(_mm_and_si128(replace, replaced), _mm_andnot_si128(replace, mixed));
    // `keep` is applied last, because a transparent pixel with s = 0 is in both masks and has to
    // stay as it was.
    out = _mm_or_si128(_mm_and_si128(keep, p), _mm_andnot_si128(keep, out));
    _mm_storeu_si128(at, out);
}

// Widens four cover bytes to four 32-bit lanes in pixel order. It reads exactly four bytes, and
// memcpy lets them start at any address.
inline __m128i FourCovers(const std::uint8_t* covers)
{
    std::uint32_t four;
    std::memcpy(&four, covers, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero), zero);
}

inline void BlendOneCovered(std::uint32_t* pixel, std::uint32_t argb, std::uint8_t cover)
{
    // Same rounding as the vector version: alpha 128 at cover 128 gives 16511 / 255 = 64. Both
    // have to agree, or the last pixels of a span would differ from the rest.
    const int s = (static_cast<int>(argb >> 24) * cover + 127) / 255;
    if (s != 0)
        BlendOne(reinterpret_cast<std::uint8_t*>(pixel), static_cast<std::uint8_t>(argb >> 16),
                 static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb), s);
}

} // namespace

void BlendStraightOverSpan(std::uint32_t* pixels, const std::uint8_t* covers, int count, std::uint32_t argb)
{
    if ((argb >> 24) == 0)
        return;
    // The alpha bits must be cleared, because BlendFour ORs the covered alpha into the top byte.
    const __m128i rgb = _mm_set1_epi32(static_cast<int>(argb & 0xFFFFFFu));
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(argb >> 24));
    int i = 0;
    // A span of 10 goes as two groups of four and two single pixels, so nothing beyond `count` is
    // read or written.
    for (; i + 4 <= count; i += 4)
        BlendFour(pixels + i, rgb, alpha, FourCovers(covers + i));
    for (; i < count; ++i)
        BlendOneCovered(pixels + i, argb, covers[i]);
}

void BlendStraightOverSpan(std::uint32_t* pixels, const std::uint8_t* covers, int count, const std::uint32_t* argb)
{
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i colours = _mm_loadu_si128(reinterpret_cast<const __m128i*>(argb + i));
        // Alpha varies by pixel here, so there is no early exit for the span; fully transparent
        // entries drop out through `keep` in BlendFour.
        BlendFour(pixels + i, _mm_and_si128(colours, _mm_set1_epi32(0xFFFFFF)), _mm_srli_epi32(colours, 24),
                  FourCovers(covers + i));
    }
    for (; i < count; ++i)
        BlendOneCovered(pixels + i, argb[i], covers[i]);
}

float EdgeShade(float distance, bool darken)
{
    // A brightness factor that fades with the square of the distance: 1.25 or 0.75 up to distance
    // 1, then 1.0625 or 0.9375 at distance 2. The lower bound of 1 also avoids dividing by zero at
    // the edge itself.
    return 1.0f + (darken ? -0.25f : 0.25f) / std::max(distance * distance, 1.0f);
}

float EdgeShadeAmount(float distance, int amount)
{
    const float sign = amount < 0 ? -1.0f : 1.0f;
    // A positive amount darkens and a negative one lightens: 255 gives 0.7, -255 gives 1.3 and 0
    // gives 1 at distance 1 or less. The square root lifts small amounts, so 64 already gives
    // about 0.85.
    return 1.0f - 0.3f * sign * std::sqrt(static_cast<float>(std::abs(amount)) / 255.0f) /
                      std::max(distance * distance, 1.0f);
}

// Two pixels a register.
void BlendPremultipliedCoveredSpan(std::uint8_t* pixels, const std::uint8_t* covers, int count, std::uint8_t r,
                                   std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    // Lanes follow the byte order in memory, B, G, R, A, once for each of the two pixels.
    const __m128i source = _mm_setr_epi16(b, g, r, a, b, g, r, a);
    // (x y + 128 + ((x y + 128) >> 8)) >> 8 for bytes x and y: below 2^16 throughout.
    const auto multiply = [half](__m128i x, __m128i y) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), half);
        return _mm_srli_epi16(_mm_add_epi16(_mm_srli_epi16(t, 8), t), 8);
    };
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        std::uint8_t* p = pixels + 4 * i;
        std::int64_t two;
        // Copies two whole pixels without asking for alignment. The 64-bit register moves used on
        // them need a 64-bit build.
        std::memcpy(&two, p, 8);
        const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi64_si128(two), zero);
        const __m128i pair = _mm_cvtsi32_si128(static_cast<int>(covers[i] | (static_cast<unsigned>(covers[i + 1]) << 16)));
        // Spreads the two covers to c0 c0 c0 c0 c1 c1 c1 c1, one for each channel word of d.
        const __m128i k = _mm_unpacklo_epi32(_mm_unpacklo_epi16(pair, pair), _mm_unpacklo_epi16(pair, pair));
        const __m128i s = multiply(source, k);
        // Copies each pixel's covered alpha into its four words, since every channel of d is
        // reduced by that same alpha.
        const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        // A byte wraps as the renderer's conversion to a byte does.
        const __m128i out = _mm_and_si128(_mm_sub_epi16(_mm_add_epi16(d, s), multiply(d, sa)), _mm_set1_epi16(0xFF));
        two = _mm_cvtsi128_si64(_mm_packus_epi16(out, zero));
        std::memcpy(p, &two, 8);
    }
    using Premultiplied = agg::blender_rgba_pre<agg::rgba8, agg::order_bgra>;
    // An odd last pixel goes through AGG's own blender, whose arithmetic the register version has
    // to match.
    for (; i < count; ++i)
        Premultiplied::blend_pix(pixels + 4 * i, r, g, b, a, covers[i]);
}

// Kept between strokes so the path and stroke buffers need not be allocated again. `path` must be
// declared first, because `stroke` binds to it on construction; for the same reason a copy would
// still point at the old path.
template <typename PF> struct AGGRenderHelper<PF>::StrokeStorage {
    agg::path_storage path;
    agg::conv_stroke<agg::path_storage> stroke{path};
};

// Draws into pixels it does not own, so they must outlive the helper's use of them. `stride`
// counts pixels and may exceed the width.
template <typename PF>
AGGRenderHelper<PF>::AGGRenderHelper(std::uint32_t* pixels, const Size& size, unsigned stride, float scale,
                                     std::shared_ptr<AGGRasterizer> rasterizer)
    : m_size(size), m_format(m_buffer), m_rasterizer(std::move(rasterizer)), m_scale(scale)
{
    Attach(reinterpret_cast<std::uint8_t*>(pixels), static_cast<int>(stride) * 4);
}

template <typename PF>
AGGRenderHelper<PF>::AGGRenderHelper(const Size& size, float scale, std::shared_ptr<AGGRasterizer> rasterizer)
    : m_size(size), m_format(m_buffer), m_rasterizer(std::move(rasterizer)), m_scale(scale)
{
    // An empty size gets no array; Attach then sees null and sets the height to 0, which the
    // drawing code tests.
    const bool none = size.width <= 0 || size.height <= 0;
    // One byte a pixel, left uninitialised, so the owner has to call Clear before reading or
    // blending.
    if (!none)
        m_owned.reset(new std::uint8_t[static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height)]);
    Attach(m_owned.get(), none ? 0 : size.width);
}

// Defined here because deleting the StrokeStorage needs its complete type.
template <typename PF> AGGRenderHelper<PF>::~AGGRenderHelper() = default;

template <typename PF> void AGGRenderHelper<PF>::Attach(std::uint8_t* bytes, int strideBytes)
{
    const int w = std::max(m_size.width, 0), h = std::max(m_size.height, 0);
    m_buffer.attach(bytes, static_cast<unsigned>(w), static_cast<unsigned>(bytes ? h : 0), strideBytes);
    m_format.attach(m_buffer);
    m_base.attach(m_format);
    // AGG's clip box includes its last row and column, hence the - 1.
    m_base.clip_box(0, 0, w - 1, h - 1);
    m_solid.attach(m_base);
    // Without a rasterizer to share, the helper makes its own.
    if (!m_rasterizer)
        m_rasterizer = std::make_shared<AGGRasterizer>();
    const Size captured = m_size;
    // The defaults are the whole surface and no offset. The size is captured by value, so the
    // function does not depend on this object. Both providers are asked again at each use, so
    // their answers may change between draws.
    m_clipProvider = [captured] { return Rect{0, captured.width - 1, 0, captured.height - 1}; };
    m_offsetProvider = [] { return Point{}; };
}

template <typename PF> void AGGRenderHelper<PF>::BlendSolid(const agg::rgba8& c)
{
    const unsigned mode = m_blendMode;
    const int op = CompositeOperation(mode);
    // Mode 25 and modes above 27 draw nothing. The test limits itself to modes below 26, since 26
    // and 27 have no table entry but do draw.
    if (mode > 27 || (mode < 26 && op == -1))
        return;
    // Premultiplied with rounding: a shift by 8 would turn opaque white into 254.
    const std::uint8_t pr = agg::rgba8::multiply(c.r, c.a);
    const std::uint8_t pg = agg::rgba8::multiply(c.g, c.a);
    const std::uint8_t pb = agg::rgba8::multiply(c.b, c.a);
    // Mode 3 is source-over and mode 1 plain source; with an opaque colour at full coverage both
    // simply store it.
    const bool opaqueOver = (mode == 3 || mode == 1) && c.a == 255;
    const std::uint32_t opaque = (0xFFu << 24) | (static_cast<std::uint32_t>(c.r) << 16) |
                                 (static_cast<std::uint32_t>(c.g) << 8) | c.b;
    // The order of the tests matters: modes 26 and 27 have operation -1 and minus has -2, so they
    // must be caught before the table is indexed.
    const auto blend = [&](std::uint8_t* p, unsigned cover) {
        // Full coverage of an opaque colour replaces the pixel in either mode.
        if (opaqueOver && cover == 255)
            std::memcpy(p, &opaque, 4);
        else if (mode == 26)
            BlendStraightOver(p, c.r, c.g, c.b, RoundEven(static_cast<float>(c.a * cover) * kInv255));
        else if (mode == 27)
            BlendBoosted(p, c, cover);
        else if (op == -2)
            BlendMinus(p, pr, pg, pb, c.a, cover);
        else
            CompositeTable::g_comp_op_func[op](p, pr, pg, pb, c.a, static_cast<agg::cover_type>(cover));
    };
    // The inside of a large opaque fill is long runs of full coverage: stored without a per-pixel choice.
    const auto fillRun = [&](int from, int to, int y, unsigned cover) {
        // Returning false hands the run back to ForEachCoveredPixel, which then visits it pixel by
        // pixel.
        if (!opaqueOver || cover != 255)
            return false;
        std::uint8_t* row = m_buffer.row_ptr(y);
        for (int x = from; x < to; ++x)
            std::memcpy(row + 4 * x, &opaque, 4);
        return true;
    };
    if (op == agg::comp_op_src_over && mode != 26 && mode != 27) {
        // The common case without a choice per pixel: the table's own function, called directly.
        using SourceOver = agg::comp_op_rgba_src_over<agg::rgba8, agg::order_bgra>;
        using Premultiplied = agg::blender_rgba_pre<agg::rgba8, agg::order_bgra>;
        // A run shares one coverage, so the source is scaled by it once for the run, as the
        // blend would scale it at every pixel.
        const auto blendRun = [&](int from, int to, int y, unsigned cover) {
            if (fillRun(from, to, y, cover))
                return true;
            const auto k = static_cast<agg::cover_type>(cover);
            const std::uint8_t r = agg::rgba8::mult_cover(pr, k), g = agg::rgba8::mult_cover(pg, k),
                               b = agg::rgba8::mult_cover(pb, k), a = agg::rgba8::mult_cover(c.a, k);
            std::uint8_t* row = m_buffer.row_ptr(y);
            for (int x = from; x < to; ++x)
                Premultiplied::blend_pix(row + 4 * x, r, g, b, a);
            return true;
        };
        // Spans go by whole registers; an opaque colour at full coverage blends to itself, as stored.
        const auto blendSpan = [&](int from, int to, int y, const std::uint8_t* covers) {
            // `covers` already starts at `from`, so only the pixel pointer is moved along.
            BlendPremultipliedCoveredSpan(m_buffer.row_ptr(y) + 4 * from, covers, to - from, pr, pg, pb, c.a);
            return true;
        };
        ForEachCoveredPixel(
            [&](int x, int y, unsigned cover) {
                std::uint8_t* p = m_buffer.row_ptr(y) + 4 * x;
                if (opaqueOver && cover == 255)
                    std::memcpy(p, &opaque, 4);
                else
                    SourceOver::blend_pix(p, pr, pg, pb, c.a, static_cast<agg::cover_type>(cover));
            },
            blendRun, blendSpan);
        return;
    }
    // Other modes take the short cut for opaque runs only and choose the blend at each remaining
    // pixel.
    ForEachCoveredPixel([&](int x, int y, unsigned cover) { blend(m_buffer.row_ptr(y) + 4 * x, cover); }, fillRun);
}

template <typename PF>
template <typename Visit>
void AGGRenderHelper<PF>::ForEachCoveredPixel(Visit visit)
{
    // Declines each run, so `visit` gets the pixels one by one. RenderGradient needs this, as its
    // colour changes along a run.
    ForEachCoveredPixel(visit, [](int, int, int, unsigned) { return false; });
}

template <typename PF>
template <typename Visit, typename Run>
void AGGRenderHelper<PF>::ForEachCoveredPixel(Visit visit, Run visitRun)
{
    ForEachCoveredPixel(visit, visitRun, [](int, int, int, const std::uint8_t*) { return false; });
}

// Sweeps the cells and offers each piece of a scanline to visitRun (one cover) or visitSpan (one
// cover a pixel). The range is half-open and already clipped to the surface. A callback that
// returns true has dealt with the piece; otherwise `visit` is called for its pixels.
template <typename PF>
template <typename Visit, typename Run, typename Span>
void AGGRenderHelper<PF>::ForEachCoveredPixel(Visit visit, Run visitRun, Span visitSpan)
{
    AGGRasterizer& ras = *m_rasterizer;
    // rewind_scanlines also sorts the cells, and it returns false when the path left none.
    if (m_buffer.height() == 0 || !ras.rewind_scanlines())
        return;
    const int width = static_cast<int>(m_buffer.width());
    const int height = static_cast<int>(m_buffer.height());
    // Packed scanlines: a negative length is a run of pixels sharing one coverage.
    agg::scanline_p8 sl;
    // The scanline's buffers must fit the path's x range before the first sweep.
    sl.reset(ras.min_x(), ras.max_x());
    while (ras.sweep_scanline(sl)) {
        const int y = sl.y();
        if (y < 0 || y >= height)
            continue;
        unsigned spans = sl.num_spans();
        for (auto span = sl.begin(); spans > 0; --spans, ++span) {
            const bool run = span->len < 0;
            const int len = run ? -span->len : span->len;
            const int x0 = span->x;
            // The clip provider may allow more than the surface holds, so these limits and the
            // check on y are what keep writes inside the buffer.
            const int from = std::max(x0, 0), to = std::min(x0 + len, width);
            if (run && from < to && visitRun(from, to, y, span->covers[0]))
                continue;
            // Skips the covers of pixels cut off on the left: a span starting at x = -3 has its
            // cover for pixel 0 at index 3.
            if (!run && from < to && visitSpan(from, to, y, span->covers + (from - x0)))
                continue;
            for (int x = from; x < to; ++x)
                visit(x, y, run ? span->covers[0] : span->covers[x - x0]);
        }
    }
}

// Expects the path to be in the rasterizer already. The grey format takes AGG's own renderer, so
// the blend mode applies to 32-bit surfaces only.
template <typename PF> void AGGRenderHelper<PF>::RenderWithColor(const Colour& colour)
{
    if constexpr (kIsRGBA) {
        BlendSolid(colour);
    } else {
        if (m_buffer.height() == 0)
            return;
        agg::scanline_u8 sl;
        m_solid.color(colour);
        agg::render_scanlines(*m_rasterizer, sl, m_solid);
    }
}

template <typename PF> void AGGRenderHelper<PF>::Clear(const Rect& rect)
{
    // An empty rect means the whole surface, but one that lies entirely outside clears nothing. It
    // is in device pixels: scale, offset and clip provider are not applied.
    Rect r{0, m_size.width - 1, 0, m_size.height - 1};
    if (!rect.IsEmpty())
        r = r.Intersect(rect);
    if (r.IsEmpty() || m_buffer.height() == 0)
        return;
    for (int y = r.top; y <= r.bottom; ++y) {
        std::uint8_t* row = m_buffer.row_ptr(y);
        if constexpr (kIsRGBA) {
            for (int x = r.left; x <= r.right; ++x) {
                std::uint8_t* p = row + 4 * x;
                p[0] = p[1] = p[2] = 0;
                // Cleared 32-bit pixels are opaque black, not transparent.
                p[3] = 255;
            }
        } else {
            std::fill(row + r.left, row + r.right + 1, std::uint8_t{0});
        }
    }
}

template <typename PF> void AGGRenderHelper<PF>::FillRect(int x1, int y1, int x2, int y2, const Colour& colour)
{
    // Corners may come in either order and both are included.
    Rect r{std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2)};
    // The order is fixed: the clip is in device pixels, so it can only be applied after scale and
    // offset.
    r = r.Scale(m_scale).Offset(m_offsetProvider()).Intersect(m_clipProvider());
    // The provider's clip may reach past the surface, so the pixel loop needs this second limit.
    r = r.Intersect(Rect{0, m_size.width - 1, 0, m_size.height - 1});
    if (r.IsEmpty() || m_buffer.height() == 0 || colour.a == 0)
        return;
    for (int y = r.top; y <= r.bottom; ++y)
        m_format.blend_hline(r.left, y, static_cast<unsigned>(r.Width()), colour, agg::cover_full);
}

template <typename PF> void AGGRenderHelper<PF>::PrepareRasterizer()
{
    const Rect clip = m_clipProvider();
    // The Rect includes its last pixel while the clip box is a geometric edge, so 0 to 99 becomes
    // 0 to 100. Setting the box also drops the cells of the previous path, which is why each shape
    // starts here.
    m_rasterizer->clip_box(clip.left, clip.top, clip.right + 1.0, clip.bottom + 1.0);
}

template <typename PF> void AGGRenderHelper<PF>::PrepareRasterizer(const Rect& bounds)
{
    const Rect clip = m_clipProvider();
    // The bounds come in the caller's coordinates and must be brought to device pixels before they
    // meet the clip.
    const Rect b = bounds.Scale(m_scale).Offset(m_offsetProvider());
    const int x1 = std::max(clip.left, b.left), y1 = std::max(clip.top, b.top);
    // Bounds that miss the clip give a box of no width: clip 0 to 99 with bounds 150 to 200 gives
    // x1 = 150, x2 = 149 and a box from 150 to 150. An inverted box would be put in order by AGG
    // and let pixels through.
    const int x2 = std::max(std::min(clip.right, b.right), x1 - 1);
    const int y2 = std::max(std::min(clip.bottom, b.bottom), y1 - 1);
    m_rasterizer->clip_box(x1, y1, x2 + 1.0, y2 + 1.0);
}

template <typename PF> void AGGRenderHelper<PF>::UseGamma(float gamma)
{
    // Setting a gamma rebuilds the rasterizer's 256-entry table, so an unchanged value is skipped.
    // Gamma 1 leaves coverage as it is; gamma 2 turns one half into a quarter.
    if (gamma == m_gamma)
        return;
    m_rasterizer->gamma(agg::gamma_power(gamma));
    m_gamma = gamma;
}

template <typename PF> agg::trans_affine AGGRenderHelper<PF>::DeviceTransform() const
{
    const Point offset = m_offsetProvider();
    // The offset is in device pixels and is not scaled: at scale 2 and offset 10, x = 5 lands on
    // 20.
    return agg::trans_affine(m_scale, 0.0, 0.0, m_scale, offset.x, offset.y);
}

template <typename PF> template <typename Source> void AGGRenderHelper<PF>::AddTransformed(Source& source)
{
    // The converter only refers to the transform and the source, and add_path pulls the vertices
    // through them here, so both need to live just until this call returns.
    agg::trans_affine transform = DeviceTransform();
    agg::conv_transform<Source> device(source, transform);
    m_rasterizer->add_path(device);
}

// The shared end of the stroke methods. Callers must have prepared the rasterizer first, since the
// stroke is clipped as it is added.
template <typename PF>
template <typename Source>
void AGGRenderHelper<PF>::StrokeAndRender(Source& source, float width, int lineJoin, float gamma,
                                          const Colour& colour)
{
    agg::conv_stroke<Source> stroke(source);
    SetUpStroke(stroke, width, lineJoin);
    UseGamma(gamma);
    AddTransformed(stroke);
    RenderWithColor(colour);
}

template <typename PF> void AGGRenderHelper<PF>::AddPolygon(const float* xs, const float* ys, unsigned count)
{
    PrepareRasterizer();
    agg::path_storage path;
    // No closing is needed, because the rasterizer closes open contours by itself.
    AddPolyline(path, xs, ys, count);
    AddTransformed(path);
}

template <typename PF>
void AGGRenderHelper<PF>::AddStroke(const float* xs, const float* ys, unsigned count, float width, float gamma,
                                    int lineJoin, bool open)
{
    PrepareRasterizer();
    // Made at the first stroke, so a helper that only fills never allocates it.
    if (!m_strokeStorage)
        m_strokeStorage = std::make_unique<StrokeStorage>();
    agg::path_storage& path = m_strokeStorage->path;
    // Empties the path but keeps its memory for the next stroke.
    path.remove_all();
    AddPolyline(path, xs, ys, count);
    // An empty path has nothing to close. If dropped points split the outline, only its last run
    // is closed.
    if (!open && path.total_vertices() > 0)
        path.close_polygon();
    auto& stroke = m_strokeStorage->stroke;
    SetUpStroke(stroke, width, lineJoin);
    UseGamma(gamma);
    AddTransformed(stroke);
}

template <typename PF> void AGGRenderHelper<PF>::FillTriangle(const float* xs, const float* ys, const Colour& colour)
{
    // Takes three points; the rasterizer supplies the closing edge.
    AddPolygon(xs, ys, 3);
    RenderWithColor(colour);
}

template <typename PF>
void AGGRenderHelper<PF>::FillPolygon(const float* xs, const float* ys, unsigned count, const Colour& colour)
{
    AddPolygon(xs, ys, count);
    RenderWithColor(colour);
}

template <typename PF>
void AGGRenderHelper<PF>::DrawPolygon(const float* xs, const float* ys, unsigned count, float width, float gamma,
                                      const Colour& colour)
{
    // Join 0 is a miter, and `false` closes the outline, so its corners are sharp all round.
    AddStroke(xs, ys, count, width, gamma, 0, false);
    RenderWithColor(colour);
}

template <typename PF>
void AGGRenderHelper<PF>::DrawPolyline(const float* xs, const float* ys, unsigned count, float width, float gamma,
                                       const Colour& colour)
{
    // Join 4 is a bevel, which keeps sharp turns of a dense data line from sticking out.
    AddStroke(xs, ys, count, width, gamma, 4, true);
    RenderWithColor(colour);
}

template <typename PF>
void AGGRenderHelper<PF>::DrawLine(float x1, float y1, float x2, float y2, float width, const Colour& colour)
{
    PrepareRasterizer();
    agg::path_storage path;
    path.move_to(x1, y1);
    path.line_to(x2, y2);
    agg::conv_stroke<agg::path_storage> stroke(path);
    // Butt caps end the line exactly at its points. At scale 1, a line of width 1 along y = 5
    // covers 4.5 to 5.5, so it lies half on row 4 and half on row 5.
    SetUpStroke(stroke, width, 0);
    AddTransformed(stroke);
    RenderWithColor(colour);
}

template <typename PF> void AGGRenderHelper<PF>::FillCircle(float cx, float cy, float radius, const Colour& colour)
{
    PrepareRasterizer();
    // Larger circles get more segments: radius 100 gives 32 + 10 = 42. The radius must not be
    // negative, because its square root is converted to an integer.
    agg::ellipse ellipse(cx, cy, radius, radius, 32u + static_cast<unsigned>(RoundHalfAway(std::sqrt(radius))));
    AddTransformed(ellipse);
    RenderWithColor(colour);
}

template <typename PF>
void AGGRenderHelper<PF>::StrokeCircle(float cx, float cy, float width, float radius, float gamma,
                                       const Colour& colour)
{
    PrepareRasterizer();
    agg::ellipse ellipse(cx, cy, radius, radius, 32u + static_cast<unsigned>(RoundHalfAway(std::sqrt(radius))));
    // The stroke lies on both sides of the radius: radius 10 with width 2 covers 9 to 11.
    StrokeAndRender(ellipse, width, 0, gamma, colour);
}

template <typename PF>
void AGGRenderHelper<PF>::FillPie(float cx, float cy, float radius, float startAngle, float endAngle,
                                  const XqCore::Private::checked_value<float>& x,
                                  const XqCore::Private::checked_value<float>& y, const Colour& colour)
{
    PrepareRasterizer();
    // Equal angles are an empty pie, not a full circle.
    if (startAngle == endAngle)
        return;
    agg::path_storage path;
    // With y downwards, an angle a becomes 2 pi - a so that angles grow counterclockwise on
    // screen; the ends are swapped to match. 0 to pi / 2 becomes 3 pi / 2 to 2 pi, the upper right
    // quarter.
    agg::arc arc(cx, cy, radius, radius, static_cast<double>(kTwoPi - endAngle),
                 static_cast<double>(kTwoPi - startAngle), true);
    path.concat_path(arc);
    // One coordinate alone is ignored; the apex is then the centre.
    if (x.IsValid() && y.IsValid())
        path.line_to(x.value, y.value);
    else
        path.line_to(cx, cy);
    AddTransformed(path);
    RenderWithColor(colour);
}

template <typename PF>
void AGGRenderHelper<PF>::StrokeArc(float cx, float cy, float width, float radius, float startAngle, float endAngle,
                                    const Colour& colour, float gamma)
{
    PrepareRasterizer();
    agg::path_storage path;
    if (startAngle != endAngle) {
        // Mirrors by negating and walks the other way, which puts 0 to pi / 2 in the same upper
        // right quarter as FillPie.
        agg::arc arc(cx, cy, radius, radius, -static_cast<double>(startAngle), -static_cast<double>(endAngle), false);
        path.concat_path(arc);
    }
    StrokeAndRender(path, width, 0, gamma, colour);
}

template <typename PF>
void AGGRenderHelper<PF>::FillRoundedRect(float left, float top, float right, float bottom, float leftRadius,
                                          float rightRadius, const Colour& colour)
{
    PrepareRasterizer();
    agg::path_storage path;
    // The edges are geometric here, so right and bottom are where the shape ends, not its last
    // pixel.
    RoundedOutline(path, left, top, right, bottom, leftRadius, rightRadius);
    AddTransformed(path);
    RenderWithColor(colour);
}

template <typename PF>
void AGGRenderHelper<PF>::FillRoundedRect(const Rect& rect, float leftRadius, float rightRadius,
                                          const Colour& colour)
{
    // The Rect includes its last pixel, so its far edges lie one further: 0 to 9 becomes 0 to 10.
    FillRoundedRect(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right + 1),
                    static_cast<float>(rect.bottom + 1), leftRadius, rightRadius, colour);
}

template <typename PF>
void AGGRenderHelper<PF>::StrokeRoundedRect(float left, float top, float right, float bottom, float radius,
                                            float width, const Colour& colour, float gamma)
{
    PrepareRasterizer();
    const float h = width / 2.0f;
    // The path is the middle of the stroke, so its radius is half a width less and the outer curve
    // keeps the given radius. That needs a radius of at least width / 2.
    const float r = radius - h;
    agg::path_storage path;
    // The four edges move by the same 0.5 - h, so the size is kept: width 1 leaves the outline in
    // place and width 3 shifts it by -1.
    RoundedOutline(path, left - h + 0.5f, top - h + 0.5f, right - h + 0.5f, bottom - h + 0.5f, r, r);
    StrokeAndRender(path, width, 0, gamma, colour);
}

template <typename PF>
void AGGRenderHelper<PF>::StrokeRoundedRect(const Rect& rect, float leftRadius, float rightRadius, float width,
                                            const Colour& colour, float gamma)
{
    PrepareRasterizer();
    const float product = m_scale * width;
    // The stroke width in whole device pixels, rounded half away from zero; only whether it is odd
    // matters below.
    const int pixels = static_cast<int>(product + (product < 0.0f ? -0.5f : 0.5f));
    const float p = (pixels % 2 != 0) ? 1.0f : 0.0f;
    // Moves the outline so the stroke fills whole device pixels. At scale 1, width 1 gives g =
    // 0.5, a pixel centre, and width 2 gives 0. At scale 2, width 1 is two pixels wide and g = 0.5
    // is one device pixel.
    const float g = (p / m_scale + std::min(1.0f, m_scale - 1.0f)) * 0.5f;
    // Half the shorter side bounds both radii, so arcs on opposite corners cannot overlap.
    const float m = static_cast<float>(std::min(rect.bottom - rect.top, rect.right - rect.left)) * 0.5f;
    agg::path_storage path;
    // The approximation of 32 cuts the arcs into finer steps than the default of 1.
    RoundedOutline(path, rect.left + g, rect.top + g, rect.right + g, rect.bottom + g, std::min(leftRadius, m),
                   std::min(rightRadius, m), 32.0);
    StrokeAndRender(path, width, 0, gamma, colour);
}

template <typename PF>
void AGGRenderHelper<PF>::DrawDashedLine(const float* xs, const float* ys, float width, float dash, float gap,
                                         float dashStart, float gamma, const Colour& colour)
{
    DrawDashedPolyline(xs, ys, 2, width, dash, gap, dashStart, gamma, false, colour);
}

template <typename PF>
void AGGRenderHelper<PF>::DrawDashedPolyline(const float* xs, const float* ys, unsigned count, float width,
                                             float dash, float gap, float dashStart, float gamma, bool fit,
                                             const Colour& colour)
{
    PrepareRasterizer();
    agg::path_storage path;
    AddPolyline(path, xs, ys, count);
    // Dashes are cut before the device transform, so length, dash and gap are all in unscaled
    // units and grow with the scale.
    if (fit)
        FitDashes(PolylineLength(xs, ys, count), dash, gap);
    agg::conv_dash<agg::path_storage> dashes(path);
    dashes.add_dash(dash, gap);
    // Starts this far into the pattern: with dash 6, gap 4 and start 2 the first dash is 4 long.
    dashes.dash_start(dashStart);
    StrokeAndRender(dashes, width, 4, gamma, colour);
}

template <typename PF>
void AGGRenderHelper<PF>::FillPolygons(const std::vector<float>& xs, const std::vector<float>& ys,
                                       PolylineList further, const Rect& bounds, const Colour& colour)
{
    PrepareRasterizer(bounds);
    // A first pair of unequal length draws nothing, not even the further ones.
    if (xs.size() != ys.size())
        return;
    agg::path_storage path;
    AddPolylines(path, xs, ys, further);
    // The contours go in as one path, so pixels where they overlap are blended once.
    AddTransformed(path);
    RenderWithColor(colour);
}

template <typename PF>
void AGGRenderHelper<PF>::DrawDashedPolylines(const std::vector<float>& xs, const std::vector<float>& ys,
                                              PolylineList further, float width, const Rect& bounds, float dash,
                                              float gap, float dashStart, float gamma, bool fit,
                                              const Colour& colour)
{
    PrepareRasterizer(bounds);
    if (xs.size() != ys.size())
        return;
    agg::path_storage path;
    AddPolylines(path, xs, ys, further);
    // Only the first polyline is measured; the further ones use the dash and gap fitted to it.
    if (fit)
        FitDashes(PolylineLength(xs.data(), ys.data(), static_cast<unsigned>(xs.size())), dash, gap);
    agg::conv_dash<agg::path_storage> dashes(path);
    dashes.add_dash(dash, gap);
    dashes.dash_start(dashStart);
    StrokeAndRender(dashes, width, 4, gamma, colour);
}

// The member templates are defined in this source file, so a new pixel format needs its own line
// here to link.
template class AGGRenderHelper<AGGPixelFormatRGBA>;
template class AGGRenderHelper<AGGPixelFormatGrey8>;

// Maps 0 to 100 percent onto 0 to 1. RenderGradient recognises this function by its address, so
// the same formula wrapped in a lambda would miss the kept tables.
float LinearGradientProfile(float percent)
{
    return percent * 0.01f;
}

GradientProfile ArrayGradientProfile(const float* weights)
{
    // Captures the pointer, not the values, so the array must hold 256 entries and outlive the
    // profile. 50 percent is 127.5 and reads entry 128.
    return [weights](float percent) { return weights[RoundHalfAway(percent / 100.0f * 255.0f)]; };
}

namespace {

// Samples the profile at 256 points and stores the mixed colours, so drawing needs one lookup a
// pixel. The profile should stay within 0 and 1, since a channel beyond a byte would wrap.
template <typename Profile>
void FillGradientTable(const agg::rgba8& from, const agg::rgba8& to, const Profile& profile, agg::rgba8* table)
{
    for (int i = 0; i < 256; ++i) {
        const float p = static_cast<float>(i) * 100.0f / 255.0f;
        // The weight in 256ths, cut to a whole number. Entry 51 is 20 percent, so w = 51, and a
        // channel going from 0 to 255 gets floor(50.8) = 50. A profile value of 1 gives w = 256
        // and exactly `to`.
        const int w = static_cast<int>(static_cast<double>(profile(p)) * 256.0);
        const auto channel = [w](int a, int b) {
            return static_cast<agg::int8u>(a + static_cast<int>(std::floor((b - a) * static_cast<double>(w) / 256.0)));
        };
        table[i] = agg::rgba8(channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b),
                              channel(from.a, to.a));
    }
}

// A key with `from` in the high half and `to` in the low one, so a reversed gradient has a key of
// its own. Widening before the shift keeps a red of 128 or more out of the sign bit.
std::uint64_t PackedPair(const agg::rgba8& from, const agg::rgba8& to)
{
    const auto packed = [](const agg::rgba8& c) {
        return static_cast<std::uint64_t>(c.r) << 24 | static_cast<std::uint64_t>(c.g) << 16 |
               static_cast<std::uint64_t>(c.b) << 8 | c.a;
    };
    return packed(from) << 32 | packed(to);
}

} // namespace

const AGGRenderHelperRGBA::GradientTable& AGGRenderHelperRGBA::LinearTable(const agg::rgba8& from,
                                                                          const agg::rgba8& to)
{
    const std::uint64_t colours = PackedPair(from, to);
    // `valid` is needed because two fully zero colours also make key 0, which an unused slot could
    // otherwise match.
    for (const KeptGradient& kept : m_linearTables)
        if (kept.valid && kept.colours == colours)
            return kept.table;
    // Slots are replaced in turn, however recently they were used. The returned reference is
    // therefore good only until later misses come round to its slot again.
    KeptGradient& kept = m_linearTables[m_nextLinearTable];
    m_nextLinearTable = (m_nextLinearTable + 1) % m_linearTables.size();
    FillGradientTable(from, to, LinearGradientProfile, kept.table.data());
    kept.colours = colours;
    kept.valid = true;
    return kept.table;
}

void AGGRenderHelperRGBA::RenderGradient(const agg::rgba8& from, const agg::rgba8& to, GradientMode mode,
                                         const double* range, GradientProfile profile)
{
    // Fails on an empty profile before any pixel changes, whichever mode was asked for.
    if (!profile)
        throw std::bad_function_call();
    const bool horizontal = mode == GradientMode::Horizontal;
    if (!horizontal && mode != GradientMode::Vertical)
        return;
    GradientTable made;
    // Null unless the profile holds a plain function pointer, so lambdas such as the one from
    // ArrayGradientProfile get a fresh table each time.
    const auto* linear = profile.target<float (*)(float)>();
    const agg::rgba8* table = made.data();
    if (linear && *linear == &LinearGradientProfile)
        table = LinearTable(from, to).data();
    else
        FillGradientTable(from, to, profile, made.data());
    const double from0 = range[0], to0 = range[1];
    const float s = GetScale();
    const Point o1 = Offset();
    // The range goes through the same scale and offset as the path and is kept in sixteenths of a
    // pixel, so fractional ends still count.
    const int d1 = static_cast<int>(16.0 * (from0 * s + (horizontal ? o1.x : o1.y)));
    const Point o2 = Offset();
    const int d2 = static_cast<int>(16.0 * (to0 * s + (horizontal ? o2.x : o2.y)));
    // An empty or reversed range gets span 1, which avoids a division by zero and turns the
    // gradient into a hard step at d1.
    const int span = std::max(d2 - d1, 1);
    AGGPixelFormatRGBA& format = Format();
    ForEachCoveredPixel([&](int x, int y, unsigned cover) {
        // Pixel centres in sixteenths of a pixel.
        const int q = 16 * (horizontal ? x : y) + 8;
        // For a range of 0 to 100 at scale 1, pixel 50 has q = 808 and k = 808 x 256 / 1600 = 129.
        // Pixels outside the range keep the first or last colour.
        const int k = std::clamp((q - d1) * 256 / span, 0, 255);
        format.blend_pixel(x, y, table[k], static_cast<agg::cover_type>(cover));
    });
}

void AGGRenderHelperRGBA::RenderSVG(SVGDocument& document)
{
    AGGPixelFormatRGBA& format = Format();
    const int width = static_cast<int>(format.width()), height = static_cast<int>(format.height());
    // Whatever was on the surface is lost: it becomes opaque white across its full size, whatever
    // the clip provider says.
    for (int y = 0; y < height; ++y)
        format.copy_hline(0, y, static_cast<unsigned>(width), agg::rgba8(255, 255, 255, 255));
    agg::scanline_u8 sl;
    // Placement comes from the document's own view transform; the helper's scale and offset are
    // not used.
    document.GetPaths().render(Rasterizer(), sl, SolidRenderer(), document.GetViewTransform(), 0, 0, width - 1,
                               height - 1, 1.0);
}

namespace {

std::pair<double, double> Extent(const float* values, unsigned count)
{
    // Needs at least one value, as the result for an empty range must not be dereferenced.
    const auto [lo, hi] = std::minmax_element(values, values + count);
    return {*lo, *hi};
}

} // namespace

void AGGRenderHelperRGBA::FillPolyWithGradientArray(const float* xs, const float* ys, unsigned count,
                                                    const agg::rgba8& from, const agg::rgba8& to,
                                                    const float* weights, GradientMode mode)
{
    AddPolygon(xs, ys, count);
    // Extent cannot take zero points. AddPolygon has run by then, so no earlier path is left in
    // the rasterizer.
    if (count == 0)
        return;
    // The gradient spans the polygon's own extent along its axis, so the weights stretch with the
    // shape.
    const auto [lo, hi] = Extent(mode == GradientMode::Horizontal ? xs : ys, count);
    const double range[2] = {lo, hi};
    RenderGradient(from, to, mode, range, ArrayGradientProfile(weights));
}

void AGGRenderHelperRGBA::FillQuadWithVerticalGradient(const float* xs, const float* ys, const agg::rgba8& from,
                                                       const agg::rgba8& to)
{
    AddPolygon(xs, ys, 4);
    // `from` belongs to the smallest y, the top of the quad, in whatever order the four points
    // come.
    const auto [lo, hi] = Extent(ys, 4);
    const double range[2] = {lo, hi};
    RenderGradient(from, to, GradientMode::Vertical, range, LinearGradientProfile);
}

void AGGRenderHelperRGBA::DrawLineWithGradient(const float* xs, const float* ys, float width, float gamma,
                                               const agg::rgba8& from, const agg::rgba8& to)
{
    AddStroke(xs, ys, 2, width, gamma, 4, true);
    // `from` belongs to the smaller x, not to the first point. For a vertical line at x = 10 the
    // range is empty, so pixel 9 gets `from` and pixel 10 gets `to`.
    const auto [lo, hi] = Extent(xs, 2);
    const double range[2] = {lo, hi};
    RenderGradient(from, to, GradientMode::Horizontal, range, LinearGradientProfile);
}

void AGGRenderHelperRGBA::StrokePolylineWithGradient(const float* xs, const float* ys, unsigned count, float width,
                                                     float gamma, const agg::rgba8& from, const agg::rgba8& to,
                                                     GradientMode mode, const double* range)
{
    StrokePolylineWithGradient(xs, ys, count, width, gamma, from, to, mode, range, LinearGradientProfile);
}

void AGGRenderHelperRGBA::StrokePolylineWithGradient(const float* xs, const float* ys, unsigned count, float width,
                                                     float gamma, const agg::rgba8& from, const agg::rgba8& to,
                                                     GradientMode mode, const double* range,
                                                     GradientProfile profile)
{
    // Unlike the fills above, the range comes from the caller and not from the points, so several
    // strokes can share one gradient.
    AddStroke(xs, ys, count, width, gamma, 4, true);
    RenderGradient(from, to, mode, range, std::move(profile));
}

} // namespace UI
