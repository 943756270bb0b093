/*
 * Compares refreshing bound scrub texts with the bare formatting and shaping that such a refresh
 * involves. FrameValue supplies both loops with the same numbers for the same frame and field, so
 * neither gets easier text. The Glass loop changes the parameters and lets the bound fields
 * follow, then runs one layout pass; the peer formats, shapes and adds up the glyph advances
 * directly. Both count 100 items per iteration, one per field.
 */
#include "controller/ParamMemory.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/ScrubText.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <harfbuzz/hb.h>

#include <memory>
#include <vector>

// Items are readout refreshes: one frame at 60 Hz sets a new value on each of 100 parameters, and
// each bound scrub text formats its readout, shapes it and measures it again. The peer formats the
// same numbers with fmt::format and shapes each text with hb_shape alone, in the same face.
namespace {

constexpr int kFields = 100;
constexpr const char* kFace = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Gives multiples of 0.05 from -50 to 49.95, inside the parameters' range. Frame 1, field 2 gives
// 7 + 26 = 33, so 1.65 - 50 = -48.35. A frame shifts each field by 7 steps modulo 2000, so no
// field keeps its value from one frame to the next.
float FrameValue(std::int64_t frame, int field)
{
    return static_cast<float>((frame * 7 + field * 13) % 2000) * 0.05f - 50.0f;
}

void BM_ScrubTextRefresh(benchmark::State& state)
{
    Glass::RegisterControlsPropertyTypes();
    auto parent = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 1000, 1000));
    std::vector<std::unique_ptr<Controller::FloatParamMemory>> params;
    std::vector<std::shared_ptr<Glass::ScrubText>> fields;
    for (int i = 0; i < kFields; ++i) {
        // Each parameter has its own heap allocation, so the raw pointer given to the field below
        // stays valid when the vector grows.
        params.push_back(std::make_unique<Controller::FloatParamMemory>(0.0f, value_range<float>{-50.0f, 50.0f},
                                                                        XqCore::Private::String("dB")));
        auto field = Glass::View::Make<Glass::ScrubText>(Glass::View::Rect(0, 0, 60, 20));
        parent->AddChild(field);
        (void)Glass::SetProperty<Glass::ScrubTextProperties::Font>(
            *field, Glass::Typeface(Glass::FontName{"Liberation Sans"}, 12.0f));
        (void)Glass::SetProperty<Glass::ScrubTextProperties::Controller>(*field, params.back().get());
        fields.push_back(field);
    }
    std::int64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < kFields; ++i)
            params[i]->SetValue(FrameValue(frame, i));
        parent->LayoutIfNeeded();
        benchmark::DoNotOptimize(fields.back()->GetText().data());
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}

void BM_FormatAndShapePeer(benchmark::State& state)
{
    hb_blob_t* blob = hb_blob_create_from_file(kFace);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    // Sets the em to 768 units, 12 points in 64ths, so an advance of 427 means about 6.67 points.
    hb_font_set_scale(font, 12 * 64, 12 * 64);
    hb_buffer_t* buffer = hb_buffer_create();
    std::int64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < kFields; ++i) {
            // The inner braces take the precision from the next argument, 2, so -48.35 becomes
            // "-48.35 dB".
            const std::string text = fmt::format("{:.{}f}{}", FrameValue(frame, i), 2, " dB");
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(font, buffer, nullptr, 0);
            unsigned int count = 0;
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
            hb_position_t width = 0;
            // The sum of the advances is the text's width, standing for the measuring step of a
            // scrub text.
            for (unsigned int g = 0; g < count; ++g)
                width += positions[g].x_advance;
            benchmark::DoNotOptimize(width);
        }
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    state.SetItemsProcessed(state.iterations() * kFields);
}

} // namespace

// At 60 Hz a frame lasts about 16,667 microseconds, which the time per iteration can be held
// against.
BENCHMARK(BM_ScrubTextRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormatAndShapePeer)->Unit(benchmark::kMicrosecond);
