/*
 * Times the same plot repaint twice, once through a Glass view tree and once through direct Cairo
 * calls with HarfBuzz shaping. Both sides take line positions and label values from the same
 * constant vectors, in data units from 0 to 1000, and the peer converts them to pixels itself. The
 * Glass side builds and configures its views once and only repaints in the loop; the peer keeps
 * its surface, font and shaping buffer but makes a new Cairo context per repaint. Colours, sizes
 * and offsets are written separately on each side, so a change to one needs the same change in the
 * other.
 */
#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "glass/plot/Grid.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "glass/plot/RulerView.h"

#include "bench/PeerFace.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <string>
#include <vector>

// Items are full repaints of a 1200 x 600 plot: a grid of 30 vertical and 12 horizontal lines
// with a ruler of 10 labels along its bottom. The peer draws the same background, lines and
// texts with Cairo on an image surface and HarfBuzz shaping on the same face file and size.
namespace {

constexpr int kWidth = 1200, kHeight = 600, kRulerHeight = 24;
constexpr float kSize = 12.0f;
constexpr const char* kFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Returns step, 2 × step and so on up to count × step; zero is left out, and a count of zero gives
// an empty vector.
std::vector<float> Steps(int count, float step)
{
    std::vector<float> values;
    for (int i = 1; i <= count; ++i)
        values.push_back(static_cast<float>(i) * step);
    return values;
}

const std::vector<float> kXValues = Steps(30, 1000.0f / 31);
const std::vector<float> kYValues = Steps(12, 1000.0f / 13);
const std::vector<float> kLabels = Steps(10, 100.0f);

void BM_GlassRulerAndGridRepaint(benchmark::State& state)
{
    using namespace Glass;
    RegisterPlotPropertyTypes();
    auto root = View::Make<View>(View::Rect(0, 0, kWidth, kHeight));
    auto grid = View::Make<Grid>(View::Rect(0, 0, kWidth, kHeight));
    auto ruler = View::Make<RulerView>(View::Rect(0, kHeight - kRulerHeight, kWidth, kRulerHeight));
    root->AddChild(grid);
    root->AddChild(ruler);
    grid->SetFrame(View::Rect(0, 0, kWidth, kHeight));
    ruler->SetFrame(View::Rect(0, kHeight - kRulerHeight, kWidth, kRulerHeight));
    SetProperty<GridProperties::BackgroundColor>(*grid, Color{0.07f, 0.08f, 0.1f, 1.0f});
    SetProperty<GridProperties::XAxisValues>(*grid, kXValues);
    SetProperty<GridProperties::YAxisValues>(*grid, kYValues);
    SetProperty<RulerViewProperties::Orientation>(*ruler, RulerViewOrientation::Bottom);
    SetProperty<RulerViewProperties::Font>(*ruler, Typeface(FontName{"Liberation Sans"}, kSize));
    // The interval matches the 0 to 1000 units of the shared vectors, which the peer applies by
    // dividing by 1000.
    SetProperty<RulerViewProperties::DirectionalFloatInterval>(
        *ruler, {DirectionalFloatInterval::Direction::Increasing, 0, 1000});
    SetProperty<RulerViewProperties::LabelOffset>(*ruler, {0, -6});
    ruler->SetLabelValues({{0.0f, kLabels}});
    UI::BaseMemoryDrawContext target{XqCore::Private::String("plot")};
    // Scale 1 gives the target the same 1200 x 600 pixels as the peer's image surface.
    target.Resize({kWidth, kHeight}, 1.0f);
    for (auto _ : state)
        UI::DrawWindow(target, root->GetBackingView());
    state.SetItemsProcessed(state.iterations());
}

void BM_CairoAndHarfBuzzRepaint(benchmark::State& state)
{
    PeerFace peer(kFile, kSize);
    if (!peer) {
        state.SkipWithError("no Liberation Sans");
        return;
    }
    FT_Face face = peer.face;
    hb_font_t* font = peer.font;
    hb_buffer_t* buffer = peer.buffer;
    // The Cairo face refers to the FreeType face held by peer, which is declared earlier and so is
    // still there when the Cairo face is released at the end.
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    std::vector<cairo_glyph_t> glyphs;
    for (auto _ : state) {
        cairo_t* c = cairo_create(surface);
        cairo_set_source_rgba(c, 0.07, 0.08, 0.1, 1.0);
        // Painting the opaque background over the whole surface erases the previous repaint, so
        // the half-transparent lines do not build up from one iteration to the next.
        cairo_paint(c);
        cairo_set_line_width(c, 1.0);
        cairo_set_source_rgba(c, 1, 1, 1, 0.5);
        for (const float x : kXValues) {
            // A value of 500 lands at x = 600. Each line is stroked on its own, and cairo_stroke
            // clears the path for the next one.
            cairo_move_to(c, x / 1000.0 * kWidth, 0);
            cairo_line_to(c, x / 1000.0 * kWidth, kHeight);
            cairo_stroke(c);
        }
        for (const float y : kYValues) {
            // Image rows count downwards while values grow upwards, hence the subtraction from 1:
            // a value of about 76.9 lies near y = 554, close to the bottom.
            cairo_move_to(c, 0, (1.0 - y / 1000.0) * kHeight);
            cairo_line_to(c, kWidth, (1.0 - y / 1000.0) * kHeight);
            cairo_stroke(c);
        }
        cairo_set_font_face(c, cairoFace);
        cairo_set_font_size(c, kSize);
        cairo_set_source_rgba(c, 165 / 255.0, 172 / 255.0, 178 / 255.0, 1.0);
        for (const float value : kLabels) {
            const std::string text = std::to_string(static_cast<int>(value));
            // The buffer is reused for all labels. Clearing it also drops the direction and script
            // of the last text, so they are guessed again before each hb_shape.
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(font, buffer, nullptr, 0);
            unsigned count = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
            double pen = value / 1000.0 * kWidth;
            glyphs.clear();
            for (unsigned i = 0; i < count; ++i) {
                // Positions are divided by 64 to get pixels, so an advance of 427 moves the pen by
                // about 6.67. The baseline is 6 pixels above the bottom edge, the same distance as
                // the ruler's label offset.
                glyphs.push_back({info[i].codepoint, pen + pos[i].x_offset / 64.0, kHeight - 6.0});
                pen += pos[i].x_advance / 64.0;
            }
            cairo_show_glyphs(c, glyphs.data(), static_cast<int>(glyphs.size()));
        }
        cairo_destroy(c);
        // Pending drawing has to be finished before the pixels are read directly, so the flush
        // belongs inside the timed work.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    state.SetItemsProcessed(state.iterations());
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(cairoFace);
}

BENCHMARK(BM_GlassRulerAndGridRepaint);
BENCHMARK(BM_CairoAndHarfBuzzRepaint);

} // namespace
