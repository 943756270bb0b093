/*
 * Measures how long it takes to find the size of seven short texts, one of them with two lines.
 * Three benchmarks ask a label for its intrinsic size and differ in what survives between calls:
 * nothing, the label alone, or the label with its text. The fourth does comparable work directly,
 * splitting each text at line breaks, shaping each line and joining the glyph outline boxes into
 * one width. One iteration goes through the whole text list in all four, so their item rates
 * compare directly.
 */
#include "glass/controls/Label.h"

#include "bench/PeerFace.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

// Items are label measurements (intrinsic size of one text). Ours: a fresh label (resolve, shape,
// bound) and a label asked again (kept shaping); the peer shapes with HarfBuzz and bounds the
// glyphs with FreeType outlines on the same face file at the same size.
namespace {

const char* const kTexts[] = {"Gain", "Low Shelf", "1.25 kHz", "-12.0 dB", "Threshold\nAttack 10 ms",
                              "Output Level", "Bypass"};
constexpr float kSize = 12.0f;
// The peer opens this path while the labels ask for the family by name, so the comparison holds
// only if both lead to the same face.
constexpr const char* kFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

Glass::Typeface Sans()
{
    return Glass::Typeface(Glass::FontName{"Liberation Sans"}, kSize);
}

void BM_LabelIntrinsicSizeFirst(benchmark::State& state)
{
    for (auto _ : state)
        for (const char* text : kTexts) {
            // Creating the label, its parent and its font setting all happen inside the timed
            // loop, so their cost is part of this result.
            auto label = Glass::View::Make<Glass::Primitive::Label>(Glass::View::Rect(0, 0, 100, 20));
            auto parent = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 100, 20));
            parent->AddChild(label);
            label->SetFont(Sans());
            label->SetText(text);
            benchmark::DoNotOptimize(label->GetIntrinsicSize());
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kTexts)));
}

void BM_LabelIntrinsicSizeRepeated(benchmark::State& state)
{
    // The labels get their font and text before timing starts and live through the whole run, so
    // the loop does nothing but ask for sizes.
    std::vector<std::shared_ptr<Glass::Primitive::Label>> labels;
    for (const char* text : kTexts) {
        auto label = Glass::View::Make<Glass::Primitive::Label>(Glass::View::Rect(0, 0, 100, 20));
        label->SetFont(Sans());
        label->SetText(text);
        labels.push_back(label);
    }
    for (auto _ : state)
        for (const auto& label : labels)
            benchmark::DoNotOptimize(label->GetIntrinsicSize());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(labels.size()));
}

// A label that stays, measured after each new text: the shaping and bounding alone.
void BM_LabelIntrinsicSizeAfterNewText(benchmark::State& state)
{
    auto label = Glass::View::Make<Glass::Primitive::Label>(Glass::View::Rect(0, 0, 100, 20));
    label->SetFont(Sans());
    for (auto _ : state)
        for (const char* text : kTexts) {
            // Neighbouring texts in the list differ, and so do the last and the first, so each
            // call really changes the text.
            label->SetText(text);
            benchmark::DoNotOptimize(label->GetIntrinsicSize());
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kTexts)));
}

void BM_HarfBuzzShapeAndFreeTypeBounds(benchmark::State& state)
{
    PeerFace peer(kFile, kSize);
    // SkipWithError only marks the run as failed, so the return is needed to keep the code below
    // from using a face that did not load.
    if (!peer) {
        state.SkipWithError("no Liberation Sans");
        return;
    }
    FT_Face face = peer.face;
    hb_font_t* font = peer.font;
    hb_buffer_t* buffer = peer.buffer;
    // Scales the face's bounding box from font units to pixels: a box 2400 units high at 2000
    // units per em would give 2400 * 12 / 2000 = 14.4.
    const float lineHeight = (face->bbox.yMax - face->bbox.yMin) * kSize / face->units_per_EM;
    for (auto _ : state)
        for (const char* text : kTexts) {
            const std::string all(text);
            float lo = 0, hi = 0;
            bool any = false;
            int lines = 0;
            // The <= lets an empty text, or one ending in a line break, still count its empty last
            // line. For "Threshold\nAttack 10 ms" start goes 0, 10, 23 and the loop ends after two
            // lines.
            for (std::size_t start = 0; start <= all.size();) {
                std::size_t end = all.find('\n', start);
                if (end == std::string::npos)
                    end = all.size();
                ++lines;
                // After shaping, the buffer holds glyphs instead of text, and clearing also drops
                // the script and direction, so they are guessed again for each line.
                hb_buffer_clear_contents(buffer);
                hb_buffer_add_utf8(buffer, all.data() + start, static_cast<int>(end - start), 0, -1);
                hb_buffer_guess_segment_properties(buffer);
                hb_shape(font, buffer, nullptr, 0);
                unsigned count = 0;
                const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
                const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
                float pen = 0;
                for (unsigned i = 0; i < count; ++i) {
                    // Shaping has replaced the code point with a glyph index, as FT_Load_Glyph
                    // expects. Glyphs without an outline, such as a space, only advance the pen.
                    if (FT_Load_Glyph(face, info[i].codepoint, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
                        face->glyph->outline.n_points > 0) {
                        FT_BBox box;
                        FT_Outline_Get_CBox(&face->glyph->outline, &box);
                        // Positions and outlines are in 64ths of a pixel: with the pen at 10, no
                        // offset and xMin 32, the left edge is 10.5.
                        const float a = pen + pos[i].x_offset / 64.0f + box.xMin / 64.0f;
                        const float b = pen + pos[i].x_offset / 64.0f + box.xMax / 64.0f;
                        // The first outline sets both bounds, since starting from zero would
                        // wrongly count the origin as ink. The bounds carry over from line to line
                        // while the pen restarts, so the result spans the widest extent of all
                        // lines.
                        lo = any ? std::min(lo, a) : a;
                        hi = any ? std::max(hi, b) : b;
                        any = true;
                    }
                    pen += pos[i].x_advance / 64.0f;
                }
                start = end + 1;
            }
            benchmark::DoNotOptimize(std::ceil(hi - lo));
            benchmark::DoNotOptimize(lines * lineHeight);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kTexts)));
}

BENCHMARK(BM_LabelIntrinsicSizeFirst);
BENCHMARK(BM_LabelIntrinsicSizeAfterNewText);
BENCHMARK(BM_LabelIntrinsicSizeRepeated);
BENCHMARK(BM_HarfBuzzShapeAndFreeTypeBounds);

} // namespace
