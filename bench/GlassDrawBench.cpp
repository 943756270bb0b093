/*
 * Draws one synthetic interface frame through the draw context and the same layout by hand with
 * cairo, FreeType and HarfBuzz, and reports time and allocations for both. Surfaces and the
 * nine-part image are prepared before the timed loop, while a new drawing context is made for
 * every frame. The text lines are shared, but positions, sizes and colours are written out
 * separately on each side, so a change to one frame has to be repeated in the other. The benchmark
 * argument is the scale; coordinates stay in unscaled units.
 */
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "glass/draw/DrawContext.h"
#include "tools/testsupport/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <string>
#include <vector>

// One 1600 × 1000 frame: 50 bordered gradient rounded rectangles, 20 stroked tracks, 200 text
// lines and 10 tinted nine-part images, at scale 1 and 2. The peer draws the same frame with
// Cairo and HarfBuzz directly (no gamma mask, no fallback search, no caches of ours).
namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
const char* const kFace = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// The number makes each of the 200 strings different, so no line repeats within a frame.
std::string Line(int i)
{
    return "Band " + std::to_string(i) + "  -12.5 dB  1.25 kHz  Q 0.71";
}

// The tile is 24 × 24 pixels at scale 2, hence 12 × 12 units. Its 6-pixel border therefore
// corresponds to the insets of 3 units; the two must change together.
Glass::Image NinePart()
{
    std::vector<std::uint32_t> px(24 * 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            px[y * 24 + x] = (x < 6 || x >= 18 || y < 6 || y >= 18) ? 0xFFE0E0E0u : 0xFF404040u;
    Glass::Image image(std::span<const std::uint32_t>(px), {12, 12}, 2);
    image.insets = Glass::Image::ImageInsets{3, 3, 3, 3};
    image.tint = Glass::Color{0.4f, 0.8f, 1.0f, 1.0f};
    return image;
}

// Built on first use. Both benchmarks call it before their loops so that creating the strings is
// neither timed nor counted.
const std::vector<std::string>& Lines()
{
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> l;
        for (int i = 0; i < 200; ++i)
            l.push_back(Line(i));
        return l;
    }();
    return lines;
}

void DrawOurs(Glass::DrawContext& dc, const Glass::Image& image)
{
    using Rect = Glass::DrawContext::Rect;
    Glass::LinearGradient gradient;
    gradient.angle = 90;
    gradient.stops = {{{0.24f, 0.28f, 0.33f, 1}, std::nullopt}, {{0.18f, 0.22f, 0.28f, 1}, std::nullopt}};
    dc.antiAlias = true;
    for (int i = 0; i < 50; ++i) {
        // A grid of ten columns and five rows: i = 23 is column 3, row 2, at x = 488, y = 140. The
        // integer division i / 10 is intended to give the row.
        const Rect r(20.0f + (i % 10) * 156.0f, 20.0f + (i / 10) * 60.0f, 140, 44);
        dc.FillGradient(gradient, r, Glass::Float4Dim(6.0f));
        dc.strokeColor = {0.6f, 0.65f, 0.7f, 1};
        dc.strokeWidth = 1;
        // Moved in by half a unit so that the 1-unit stroke lies inside the filled rectangle,
        // covering whole pixels at scale 1 instead of straddling two.
        dc.StrokeRoundedRect(Rect(r.X() + 0.5f, r.Y() + 0.5f, r.Width() - 1, r.Height() - 1), Glass::Float4Dim(6.0f));
    }
    dc.strokeColor = {0.2f, 0.7f, 0.9f, 1};
    dc.strokeWidth = 4;
    // The radius of 30 is half the width of 60, so the ends are full semicircles.
    for (int i = 0; i < 20; ++i)
        dc.StrokeRoundedRect(Rect(20.0f + i * 78.0f, 330, 60, 200), Glass::Float4Dim(30.0f));
    for (int i = 0; i < 10; ++i)
        dc.DrawImage(image, Rect(0, 0, 12, 12), Rect(20.0f + i * 156.0f, 550, 140, 30));
    dc.strokeColor = {1, 1, 1, 1};
    const Glass::Typeface face(Glass::FontName{"Arial"}, 12);
    // Five columns of 40 lines: the last one, i = 199, lands at x = 1260, y = 980.5, still inside
    // the height of 1000.
    for (int i = 0; i < 200; ++i)
        dc.DrawText(face, Lines()[static_cast<std::size_t>(i)], {20.0f + (i % 5) * 310.0f, 610.0f + (i / 5) * 9.5f}, 0);
}

void BM_GlassFrame(benchmark::State& state)
{
    const float scale = static_cast<float>(state.range(0));
    UI::BaseMemoryDrawContext canvas{XqCore::Private::String("bench")};
    canvas.Resize({kWidth, kHeight}, scale);
    const Glass::Image image = NinePart();
    Lines();
    std::size_t allocations = 0;
    for (auto _ : state) {
        // Opened before the context is made and read before it is destroyed, so construction and
        // drawing are counted but the context's destruction is not.
        XqTest::AllocationCounter counter;
        Vuzizi::DrawContext dc(canvas);
        DrawOurs(dc, image);
        benchmark::DoNotOptimize(canvas.GetBuffer()->bits);
        allocations += counter.Count();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    // The rate is 1e-3 × iterations / seconds, and inverting it gives milliseconds per frame: 100
    // iterations in 0.5 s give 0.2, inverted 5.
    state.counters["ms_per_frame"] =
        benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GlassFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Adds four quarter arcs clockwise from the top right, as cairo's y axis points down. Cairo joins
// consecutive arcs with the straight edges, and closing the path adds the top one. The new
// sub-path prevents a line from an earlier current point. The radius may be at most half the
// shorter side.
void RoundedPath(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void BM_CairoFrame(benchmark::State& state)
{
    const double scale = static_cast<double>(state.range(0));
    // The surface grows with the scale while cairo_scale below enlarges the drawing, so the same
    // coordinates fill it at scale 1 and 2.
    const int w = static_cast<int>(kWidth * scale), h = static_cast<int>(kHeight * scale);
    // Cairo draws straight into this memory without owning it, so the vector has to outlive the
    // surface.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                   CAIRO_FORMAT_ARGB32, w, h, w * 4);
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face ft;
    FT_New_Face(library, kFace, 0, &ft);
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING);
    hb_font_t* hb = hb_ft_font_create_referenced(ft);
    // With the scale set to the em size, HarfBuzz returns positions in font units; the factor k
    // below turns them into drawing units.
    hb_font_set_scale(hb, ft->units_per_EM, ft->units_per_EM);
    std::vector<std::uint32_t> tile(24 * 24);
    // The tint is already multiplied into these colours: 0x40 times 0.4, 0.8 and 1.0 gives 0x1A,
    // 0x33 and 0x40. The peer thus does no tinting per frame.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            tile[y * 24 + x] = (x < 6 || x >= 18 || y < 6 || y >= 18) ? 0xFF5CB4E0u : 0xFF1A3340u;
    cairo_surface_t* image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(tile.data()),
                                                                 CAIRO_FORMAT_ARGB32, 24, 24, 96);
    Lines();
    std::size_t allocations = 0;
    for (auto _ : state) {
        XqTest::AllocationCounter counter;
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        for (int i = 0; i < 50; ++i) {
            const double x = 20.0 + (i % 10) * 156.0, y = 20.0 + (i / 10) * 60.0;
            cairo_pattern_t* g = cairo_pattern_create_linear(x, y, x + 140, y);
            cairo_pattern_add_color_stop_rgb(g, 0, 0.24, 0.28, 0.33);
            cairo_pattern_add_color_stop_rgb(g, 1, 0.18, 0.22, 0.28);
            cairo_set_source(cr, g);
            RoundedPath(cr, x, y, 140, 44, 6);
            cairo_fill(cr);
            // The context holds its own reference to the pattern, so it can be released before the
            // later drawing.
            cairo_pattern_destroy(g);
            cairo_set_source_rgb(cr, 0.6, 0.65, 0.7);
            cairo_set_line_width(cr, 1);
            RoundedPath(cr, x + 0.5, y + 0.5, 139, 43, 6);
            cairo_stroke(cr);
        }
        cairo_set_source_rgb(cr, 0.2, 0.7, 0.9);
        cairo_set_line_width(cr, 4);
        for (int i = 0; i < 20; ++i) {
            RoundedPath(cr, 20.0 + i * 78.0, 330, 60, 200, 30);
            cairo_stroke(cr);
        }
        for (int i = 0; i < 10; ++i) {
            // The nine parts, each stretched from its own tile rectangle.
            const double dx = 20.0 + i * 156.0, cols[4] = {0, 3, 137, 140}, rows[4] = {0, 3, 27, 30};
            const double sx[4] = {0, 6, 18, 24};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    // Clip and transformation belong to one part only. Without the restore the
                    // next clip would be intersected with this one and leave nothing to draw.
                    cairo_save(cr);
                    cairo_rectangle(cr, dx + cols[c], 550 + rows[r], cols[c + 1] - cols[c], rows[r + 1] - rows[r]);
                    cairo_clip(cr);
                    // The origin moves to the part's corner before scaling, and the source offset,
                    // given in tile pixels, then brings the part's own tile corner to that origin.
                    cairo_translate(cr, dx + cols[c], 550 + rows[r]);
                    cairo_scale(cr, (cols[c + 1] - cols[c]) / (sx[c + 1] - sx[c]), (rows[r + 1] - rows[r]) / (sx[r + 1] - sx[r]));
                    cairo_set_source_surface(cr, image, -sx[c], -sx[r]);
                    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
                    cairo_paint(cr);
                    cairo_restore(cr);
                }
        }
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_font_face(cr, cf);
        cairo_set_font_size(cr, 12);
        // With 2048 units per em, an advance of 1024 becomes 1024 × 12 / 2048 = 6 units.
        const double k = 12.0 / ft->units_per_EM;
        for (int i = 0; i < 200; ++i) {
            const std::string& text = Lines()[static_cast<std::size_t>(i)];
            hb_buffer_t* buffer = hb_buffer_create();
            hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(hb, buffer, nullptr, 0);
            unsigned int n = 0;
            // Both arrays belong to the buffer and stay valid only until it is destroyed, so the
            // glyphs are copied out and shown first.
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
            std::vector<cairo_glyph_t> glyphs(n);
            double pen = 20.0 + (i % 5) * 310.0;
            // The offset shifts only the glyph itself, while the advance moves the pen for all
            // that follow.
            for (unsigned int g = 0; g < n; ++g) {
                glyphs[g] = {info[g].codepoint, pen + pos[g].x_offset * k, 610.0 + (i / 5) * 9.5};
                pen += pos[g].x_advance * k;
            }
            cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(n));
            hb_buffer_destroy(buffer);
        }
        // The context is released before the counter is read, so its whole lifetime is counted
        // here.
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(pixels.data());
        allocations += counter.Count();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] =
        benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The image and surface wrap the tile and pixel vectors, so they are released explicitly while
    // that memory still exists.
    cairo_surface_destroy(image);
    hb_font_destroy(hb);
    cairo_font_face_destroy(cf);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
