/*
 * Times measuring, looking up and drawing a fixed set of short interface labels. The text is
 * converted to strings, and fonts and surfaces are created, before each timed loop, so the loops
 * hold only the text operations. The cached variant fills its cache from the shared font first and
 * then times lookups alone. Both drawing benchmarks take an argument that switches antialiasing
 * off (0) or on (1). Results are counted in labels, so rates can be compared between the variants.
 */
#include "canvas/core/Font.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/StringWidthCache.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <vector>

// Items are labels: each of ours is followed by cairo measuring or drawing the same labels with
// the face fontconfig gives it for the same family and pixel size (cairo's text operations place
// glyphs without shaping, so they do a little less).
namespace {

using XqCore::Private::String;

const char* const kLabels[] = {"Gain", "Low Shelf", "1.25 kHz", "-12.0 dB", "Threshold", "Attack 10 ms",
                               "Output Level", "Bypass"};
// Used for our font and cairo's alike; a change keeps the two comparable.
constexpr float kSize = 11.0f;

// Made on first use and kept until exit, so the benchmarks that use it pay for its construction at
// most once, and whatever it has built up carries over between them.
UI::Font& SharedFont()
{
    static UI::Font font(nullptr, UI::FontDescription(String("Arial"), kSize));
    return font;
}

void BM_MeasureLabels(benchmark::State& state)
{
    UI::Font& font = SharedFont();
    std::vector<String> labels(std::begin(kLabels), std::end(kLabels));
    for (auto _ : state)
        for (const String& label : labels)
            benchmark::DoNotOptimize(font.MeasureWidth(label));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(labels.size()));
}

void BM_CairoMeasureLabels(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kSize);
    cairo_text_extents_t extents;
    for (auto _ : state)
        for (const char* label : kLabels) {
            cairo_text_extents(cr, label, &extents);
            benchmark::DoNotOptimize(extents.x_advance);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kLabels)));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// What the canvas pays for a width it has seen before.
void BM_CachedLabelWidths(benchmark::State& state)
{
    UI::StringWidthCache cache;
    const UI::FontDescription description(String("Arial"), kSize);
    std::vector<String> labels(std::begin(kLabels), std::end(kLabels));
    // Label, description and the 1.0f must be the same here and in the lookup below, or the loop
    // would time misses. The width is stored as an integer, so a fraction would be cut off.
    for (const String& label : labels)
        cache.Insert(label, description, 1.0f, static_cast<std::uint32_t>(SharedFont().MeasureWidth(label)));
    for (auto _ : state)
        for (const String& label : labels)
            benchmark::DoNotOptimize(cache.Lookup(label, description, 1.0f));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(labels.size()));
}

void BM_DrawLabels(benchmark::State& state)
{
    UI::Font& font = SharedFont();
    UI::FontDescription grey(String("Arial"), kSize);
    grey.textRendering = 1;
    UI::Font antialiased(nullptr, grey);
    // Argument 0 draws with the shared font, 1 with the local one whose textRendering is set.
    UI::Font& used = state.range(0) ? antialiased : font;
    UI::Native::DIBSection surface({256, 32}, 1.0f);
    std::vector<String> labels(std::begin(kLabels), std::end(kLabels));
    // The surface is not cleared between labels, so each is drawn over the earlier ones; the cairo
    // variant does the same.
    for (auto _ : state)
        for (const String& label : labels)
            benchmark::DoNotOptimize(
                used.RenderText({4, 8}, label, 0xE0E0E0, 255, {0, 255, 0, 31}, surface, 0, 0, UI::Rect{}));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(labels.size()));
}

void BM_CairoDrawLabels(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 32);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kSize);
    cairo_font_options_t* options = cairo_font_options_create();
    // Mirrors the argument of BM_DrawLabels, so equal arguments belong together.
    cairo_font_options_set_antialias(options, state.range(0) ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr, options);
    // 0.88 is close to the 0xE0 / 255 = 0.878 used for our text colour.
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    for (auto _ : state)
        for (const char* label : kLabels) {
            // The position is the baseline origin, and cairo_show_text moves it to the end of the
            // text, so it has to be set again for each label.
            cairo_move_to(cr, 4, 20);
            cairo_show_text(cr, label);
            cairo_surface_flush(surface);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kLabels)));
    // The context took its own copy of the options, so freeing them is independent of it.
    cairo_font_options_destroy(options);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(BM_MeasureLabels);
BENCHMARK(BM_CairoMeasureLabels);
BENCHMARK(BM_CachedLabelWidths);
BENCHMARK(BM_DrawLabels)->Arg(0)->Arg(1);
BENCHMARK(BM_CairoDrawLabels)->Arg(0)->Arg(1);
