#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "glass/controls/ScrollView.h"
#include "glass/core/Flex.h"
#include "glass/draw/DrawContext.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>

// Items are wheel steps of one row (18 points) on a 200 x 250 scroll view whose content is a
// column of 1,000 row views placed by their frames, each filling its rectangle in one of two
// colours, followed by a repaint of the scroll view's window; the step reverses at either end. The peer is cairo's image
// surface filling the rows visible at the same offset and the bar.
namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 250;
constexpr int kRows = 1000;
constexpr float kCell = 18.0f;

class Row : public Glass::View {
public:
    Row(MVTag tag, const Rect& frame, bool odd) : View(tag, frame), m_odd(odd) {}
    void Draw(const Rect& rect, Glass::DrawContext& context) override
    {
        context.fillColor = m_odd ? Glass::Color{0.19f, 0.2f, 0.23f, 1} : Glass::Color{0.23f, 0.25f, 0.28f, 1};
        context.FillRect(rect);
    }

private:
    bool m_odd;
};

void BM_GlassScrollViewWheelStep(benchmark::State& state)
{
    auto view = Glass::View::Make<Glass::ScrollView>(Glass::View::Rect(0, 0, kWidth, kHeight));
    auto column = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, kWidth, kRows * kCell));
    column->GetFlex().SetWidth(kWidth);
    column->GetFlex().SetHeight(kRows * kCell);
    // The rows are placed by their frames.
    column->SetFlexEnabled(false);
    for (int i = 0; i < kRows; ++i)
        column->AddChild(Glass::View::Make<Row>(Glass::View::Rect(0, i * kCell, kWidth, kCell), (i & 1) != 0));
    view->SetContentView(column);
    // What the window's layout pass does, parents first.
    Glass::VisitHierarchy(std::shared_ptr<Glass::View>(view),
                          [](const std::shared_ptr<Glass::View>& v) { v->LayoutIfNeeded(); });
    UI::BaseMemoryDrawContext dc{XqCore::Private::String("bench")};
    dc.Resize({kWidth, kHeight}, 1.0f);
    float step = -kCell;
    for (auto _ : state) {
        const float before = view->GetScrollPosition();
        Glass::CompositeEvent<Glass::ScrollEvent> wheel(Glass::ScrollEvent{0.0f, step});
        view->ScrollWheel(wheel);
        if (view->GetScrollPosition() == before)
            step = -step;
        view->LayoutIfNeeded();
        UI::DrawWindow(dc, view->GetBackingView());
        benchmark::DoNotOptimize(dc.GetBuffer()->bits);
    }
    // The share of the window's pixels that the last repaint covered, to show it drew the rows.
    const UI::Native::DIBSection& b = *dc.GetBuffer();
    int covered = 0;
    for (int i = 0; i < b.stride * b.size.height; ++i)
        covered += (b.bits[i] >> 24) != 0;
    state.counters["covered"] = double(covered) / (b.stride * b.size.height);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlassScrollViewWheelStep);

void BM_CairoRowsWheelStep(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    const double end = kRows * kCell - kHeight;
    double offset = 0.0;
    double step = kCell;
    for (auto _ : state) {
        offset += step;
        if (offset > end || offset < 0.0) {
            step = -step;
            offset += 2.0 * step;
        }
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        const int first = static_cast<int>(offset / kCell);
        for (int i = first; i < kRows && i * kCell - offset < kHeight; ++i) {
            if (i & 1)
                cairo_set_source_rgba(cr, 0.19, 0.2, 0.23, 1);
            else
                cairo_set_source_rgba(cr, 0.23, 0.25, 0.28, 1);
            cairo_rectangle(cr, 0, i * kCell - offset, kWidth, kCell);
            cairo_fill(cr);
        }
        const double bar = kHeight * double(kHeight) / (kRows * kCell);
        cairo_set_source_rgba(cr, 86 / 255.0, 96 / 255.0, 104 / 255.0, 1);
        cairo_rectangle(cr, kWidth - 5, offset / end * (kHeight - bar), 4, bar);
        cairo_fill(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CairoRowsWheelStep);

} // namespace
