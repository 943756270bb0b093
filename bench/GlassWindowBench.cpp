#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "glass/core/Pane.h"
#include "glass/core/Window.h"

#include <benchmark/benchmark.h>

#include <memory>

// One resize step of the editor's size, 1600 × 1000 and 1590 × 994 in turn: the frame's new size,
// the layout it causes and a repaint of the whole window into a back buffer, at scale 1 and 2. The
// drag variants walk through 97 sizes instead, so that every step has a size not seen for a while.
// Ours: a Glass window whose root pane holds 25 flex rows of 19 bordered panes (500 views with the
// rows and the root). Peer: the canvas framework, the same 500 windows in a frame, placed by
// their container's resize hook and painted by the frame's window walk. The frame budget is 16 ms.
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 19;

struct Size {
    int width, height;
};
constexpr Size kSizes[2] = {{1600, 1000}, {1590, 994}};

Size ResizeStep(int step)
{
    return kSizes[step & 1];
}

Size DragStep(int step)
{
    const int k = step % 97;
    return {1600 - k, 1000 - k / 2};
}

std::shared_ptr<Glass::Pane> MakePane(const Glass::Color& fill)
{
    auto pane = Glass::View::Make<Glass::Pane>(Glass::View::Rect(0, 0, 10, 10));
    Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(*pane, Glass::ColorOrGradient(fill));
    Glass::SetProperty<Glass::PaneProperties::BorderColor>(*pane, Glass::Color(0.6f, 0.7f, 0.9f, 1));
    Glass::SetProperty<Glass::PaneProperties::CornerRadius>(*pane, Glass::Float4Dim(4.0f));
    pane->GetFlex().SetFlexGrow(1);
    pane->GetFlex().SetMargin(Glass::FlexEdge::All, 2);
    return pane;
}

// The editor-sized tree in a Glass window of 1600 × 1000.
struct GlassTree {
    std::shared_ptr<Glass::Window> window;
    std::shared_ptr<Glass::Pane> root;
};

GlassTree MakeGlassTree()
{
    auto canvas = std::make_shared<UI::Canvas>();
    GlassTree tree;
    tree.window = std::make_shared<Glass::Window>(Glass::View::Rect(0, 0, 1600, 1000), canvas, nullptr,
                                                  Glass::Window::Options{});
    tree.root = MakePane(Glass::Color(0.12f, 0.14f, 0.18f, 1));
    tree.root->GetFlex().SetFlexDirection(Glass::FlexDirection::Column);
    for (int r = 0; r < kRows; ++r) {
        auto row = MakePane(Glass::Color(0.16f, 0.18f, 0.22f, 1));
        for (int c = 0; c < kColumns; ++c)
            row->AddChild(MakePane(Glass::Color(0.2f + 0.01f * c, 0.24f, 0.3f, 1)));
        tree.root->AddChild(row);
    }
    tree.window->SetRootView(tree.root);
    return tree;
}

void GlassSteps(benchmark::State& state, Size (*sizeAt)(int))
{
    const float scale = static_cast<float>(state.range(0));
    const GlassTree tree = MakeGlassTree();
    UI::Frame& frame = *tree.window->GetFrame();
    UI::BaseMemoryDrawContext target{XqCore::Private::String("glass")};
    int step = 0;
    for (auto _ : state) {
        const Size size = sizeAt(step++);
        target.Resize({size.width, size.height}, scale);
        frame.SetFrameRect({0, size.width - 1, 0, size.height - 1});
        frame.LayoutGlassViewsIfNeeded();
        UI::DrawWindow(target, tree.root->GetBackingView());
        benchmark::DoNotOptimize(target.GetBuffer());
    }
    state.counters["views"] = 1 + kRows * (1 + kColumns);
}

void GlassResize(benchmark::State& state)
{
    GlassSteps(state, ResizeStep);
}

void GlassDrag(benchmark::State& state)
{
    GlassSteps(state, DragStep);
}

// The layout part of the same step alone: the frame's new size and the flex layout it causes.
void GlassLayout(benchmark::State& state)
{
    const GlassTree tree = MakeGlassTree();
    UI::Frame& frame = *tree.window->GetFrame();
    int step = 0;
    for (auto _ : state) {
        const Size size = kSizes[step++ & 1];
        frame.SetFrameRect({0, size.width - 1, 0, size.height - 1});
        frame.LayoutGlassViewsIfNeeded();
        benchmark::DoNotOptimize(tree.root->GetBounds());
    }
    state.counters["views"] = 1 + kRows * (1 + kColumns);
}

// A canvas window drawn as the pane is: a fill and a one-pixel border.
class Cell : public UI::Window {
public:
    Cell(UI::Frame* frame, UI::Window* parent, std::uint32_t colour)
        : UI::Window(frame, parent, XqCore::Private::String()), m_colour(colour)
    {
    }
    void Draw(UI::DrawContext& dc) override
    {
        dc.FillRoundRect(GetLocalRect(), 4, UI::DrawContext::DrawMode::Fill, m_colour, 255);
        dc.FrameRect(GetLocalRect(), 4, 1, 0x99B3E6, 255);
        UI::Window::Draw(dc);
    }

private:
    std::uint32_t m_colour;
};

// Places its rows (or a row its cells) over its own area, as canvas containers do on resize.
class Grid : public Cell {
public:
    Grid(UI::Frame* frame, UI::Window* parent, bool vertical, std::uint32_t colour)
        : Cell(frame, parent, colour), m_vertical(vertical)
    {
    }
    void OnResized() override
    {
        const std::vector<UI::Window*>& children = GetChildren();
        const int n = static_cast<int>(children.size());
        if (n == 0)
            return;
        const int extent = m_vertical ? Height() : Width();
        for (int i = 0; i < n; ++i) {
            const int from = 2 + extent * i / n, to = extent * (i + 1) / n - 2;
            if (m_vertical)
                children[i]->SetGeometry(2, from, Width() - 4, to - from);
            else
                children[i]->SetGeometry(from, 2, to - from, Height() - 4);
        }
    }

private:
    bool m_vertical;
};

void CanvasSteps(benchmark::State& state, Size (*sizeAt)(int))
{
    const float scale = static_cast<float>(state.range(0));
    UI::Canvas canvas;
    UI::Frame frame(&canvas);
    auto* root = new Grid(&frame, nullptr, true, 0x1F242E);
    for (int r = 0; r < kRows; ++r) {
        auto* row = new Grid(&frame, root, false, 0x292E38);
        for (int c = 0; c < kColumns; ++c)
            new Cell(&frame, row, 0x333D4D + static_cast<std::uint32_t>(c) * 0x020000);
    }
    frame.SetRootWindow(root);
    UI::BaseMemoryDrawContext target{XqCore::Private::String("canvas")};
    int step = 0;
    for (auto _ : state) {
        const Size size = sizeAt(step++);
        target.Resize({size.width, size.height}, scale);
        frame.SetFrameRect({0, size.width - 1, 0, size.height - 1});
        for (UI::Window* row : root->GetChildren())
            row->OnResized();
        UI::DrawWindow(target, root);
        benchmark::DoNotOptimize(target.GetBuffer());
    }
    state.counters["views"] = 1 + kRows * (1 + kColumns);
    delete root;
}

void CanvasResize(benchmark::State& state)
{
    CanvasSteps(state, ResizeStep);
}

void CanvasDrag(benchmark::State& state)
{
    CanvasSteps(state, DragStep);
}

} // namespace

BENCHMARK(GlassResize)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(GlassLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(CanvasResize)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(GlassDrag)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(CanvasDrag)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
