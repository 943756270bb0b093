#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/widgets/ListBox.h"
#include "canvas/widgets/ScrollView.h"
#include "canvas/widgets/StandardWidgets.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <string>

// Items are repaints of a 200 x 250 list box holding 3,000 rows of 18 pixels, a selected row among
// those shown and dividers under every row; the scroll view hides the rows outside the viewport, so
// about 14 rows are drawn. The peer is cairo's image surface drawing the same rows (background,
// selection fill, one line of text per row, the dividers and the border) with its toy text API on
// the face fontconfig gives it for the same family and size.
namespace {

using XqCore::Private::String;

constexpr int kWidth = 200;
constexpr int kHeight = 250;
constexpr int kRows = 3000;
constexpr int kCell = 18;

struct ListScene {
    UI::Canvas canvas;
    UI::Frame frame{&canvas};
    UI::ListBox* list = nullptr;
    UI::OffscreenMemoryDrawContext dc{String("bench")};

    explicit ListScene(int firstRow)
    {
        UI::InstallStandardWidgets();
        canvas.SetFont(0, std::make_shared<UI::Font>(nullptr, UI::FontDescription{String("Arial"), 13.0f}));
        list = new UI::ListBox(&frame, nullptr, String("List"), 0xFFD0D0D0u, 0xFF101010u, {}, 0xFFE0E0E0u);
        list->SetColor(0xFF30343Au);
        for (int i = 0; i < kRows; ++i)
            list->AddItem(String("Track %1").Arg(i));
        list->SetValue<unsigned int>(String("Divider Color"), 0xFF505560u);
        list->SetSelection(static_cast<unsigned>(firstRow + 3), false);
        list->GetScrollView()->SetScrollPosition(0, firstRow * kCell);
        dc.Resize({kWidth, kHeight}, 1.0f);
    }
    ~ListScene() { delete list; }
};

void Repaint(benchmark::State& state, int firstRow)
{
    ListScene s(firstRow);
    for (auto _ : state) {
        UI::DrawWindow(s.dc, s.list);
        benchmark::DoNotOptimize(s.dc.GetBuffer()->bits);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ListBoxRepaintTop(benchmark::State& state) { Repaint(state, 0); }
BENCHMARK(BM_ListBoxRepaintTop);
void BM_ListBoxRepaintMiddle(benchmark::State& state) { Repaint(state, kRows / 2); }
BENCHMARK(BM_ListBoxRepaintMiddle);

void SetColour(cairo_t* cr, std::uint32_t argb, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          alpha);
}

void RepaintCairo(benchmark::State& state, int first)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13.0);
    cairo_set_line_width(cr, 1.0);
    const int shown = (kHeight + kCell - 1) / kCell;
    std::string labels[32];
    for (int i = 0; i < shown; ++i)
        labels[i] = "Track " + std::to_string(first + i);
    for (auto _ : state) {
        SetColour(cr, 0xFF30343Au);
        cairo_paint(cr);
        for (int i = 0; i < shown; ++i) {
            const double y = i * kCell;
            if (i == 3) {
                SetColour(cr, 0xFFE0E0E0u);
                cairo_rectangle(cr, 0, y, kWidth, kCell);
                cairo_fill(cr);
            }
            SetColour(cr, i == 3 ? 0xFF101010u : 0xFFD0D0D0u);
            cairo_move_to(cr, 4, y + 13);
            cairo_show_text(cr, labels[i].c_str());
            SetColour(cr, 0xFF505560u);
            cairo_move_to(cr, 0, y + kCell - 0.5);
            cairo_line_to(cr, kWidth, y + kCell - 0.5);
            cairo_stroke(cr);
        }
        SetColour(cr, 0xFF000000u);
        cairo_rectangle(cr, 0.5, 0.5, kWidth - 1, kHeight - 1);
        cairo_stroke(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    state.SetItemsProcessed(state.iterations());
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_ListBoxRepaintTop_Cairo(benchmark::State& state) { RepaintCairo(state, 0); }
BENCHMARK(BM_ListBoxRepaintTop_Cairo);
void BM_ListBoxRepaintMiddle_Cairo(benchmark::State& state) { RepaintCairo(state, kRows / 2); }
BENCHMARK(BM_ListBoxRepaintMiddle_Cairo);

} // namespace
