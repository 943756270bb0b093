#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/SettableValueReporter.h"
#include "editor/targetlist/TargetListBuilder.h"
#include "glass/controls/ImagePropertyType.h"
#include "targets/TargetMetadata.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// One item is a full update of the target list panel, 300 x 600, as a new list arrives, the flex
// layout of the whole panel and a drawing of it into a software buffer. PanelUpdate's list differs
// in one name, as a new favourite or a renamed target gives; PanelReplace's in every name and not
// in length, the worst case, where every row is new and no row left out by an earlier list can
// serve. Rows are 43 high, so about 13 are visible.
// The master update that this must fit in comes every 33 ms. The peer is cairo's image surface
// drawing the visible rows' rectangles and names with its toy text API, and, to compare the
// per-row cost, the same for every row.
namespace {

using Box = Daraz::AnyEqualityComparable;
using Controller::ValueReporter_detail::SettableValueReporter;
using namespace RodedoUI::TargetList;

constexpr int kWidth = 300;
constexpr int kHeight = 600;
constexpr float kRow = 43.0f;

// Row 0's name, or with `everyName` every row's, carries the generation.
IdentifierList MakeList(int rows, int generation, bool everyName = false)
{
    auto ids = std::make_shared<std::vector<Box>>();
    for (int i = 0; i < rows; ++i) {
        const std::string name =
            "Reference " + std::to_string(i) + (i == 0 || everyName ? "." + std::to_string(generation) : "");
        if (i % 3 == 0)
            ids->push_back(Box(Plumbline::TargetMetadata(Plumbline::ReferenceTargetMetadata{name, name})));
        else
            ids->push_back(Box(Plumbline::TargetMetadata(Plumbline::FactoryTargetMetadata{i, name})));
    }
    return ids;
}

struct PanelScene {
    UI::Canvas canvas;
    std::shared_ptr<Controller::Param<Box>> selection = std::make_shared<Controller::Param<Box>>(
        std::make_unique<Controller::ParamMemoryStorage<Box>>(Box()));
    std::shared_ptr<SettableValueReporter<IdentifierList>> items;
    std::shared_ptr<Glass::Pane> panel;
    UI::BaseMemoryDrawContext target{XqCore::Private::String("bench")};

    explicit PanelScene(int rows) : items(std::make_shared<SettableValueReporter<IdentifierList>>(MakeList(rows, 0)))
    {
        Glass::RegisterControlsPropertyTypes();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        TargetListDefinition d;
        d.selection = selection;
        d.isLoading = std::make_shared<SettableValueReporter<bool>>(false);
        d.title = std::make_shared<SettableValueReporter<std::string>>("Target");
        d.items = items;
        d.itemDefinitionGetter = [](const Box& id) {
            TargetListItemDefinition item;
            const auto* t = id.Get<Plumbline::TargetMetadata>();
            item.name = t ? Plumbline::GetDisplayName(*t) : "";
            item.toolTip = item.name;
            item.isRenamable = t && t->index() == 1;
            item.canDelete = std::make_shared<SettableValueReporter<bool>>(item.isRenamable);
            return item;
        };
        d.onDelete = [] {};
        d.onAdd = [] {};
        d.onRename = [](std::string) {};
        d.itemSelectedBackground = Glass::ColorOrGradient(Glass::Color::FromRGB(0x0D4A54, 1.0f));
        d.itemHeight = kRow;
        panel = CreateTargetList(canvas, std::move(d));
        panel->SetFrame(Glass::View::Rect(0, 0, kWidth, kHeight));
        target.Resize({kWidth, kHeight}, 1.0f);
        selection->SetValue((*items->GetValue())[3]);
    }
    static void LayOut(const std::shared_ptr<Glass::View>& view)
    {
        view->LayoutIfNeeded();
        for (const auto& child : view->GetChildren())
            LayOut(child);
    }
};

void Panel(benchmark::State& state, bool everyName)
{
    const int rows = static_cast<int>(state.range(0));
    PanelScene s(rows);
    int generation = 0;
    for (auto _ : state) {
        s.items->Set(MakeList(rows, ++generation, everyName));
        PanelScene::LayOut(s.panel);
        UI::DrawWindow(s.target, s.panel->GetBackingView());
        benchmark::DoNotOptimize(s.target.GetBuffer()->bits);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["rows"] = rows;
    state.counters["seconds_per_update"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void PanelUpdate(benchmark::State& state) { Panel(state, false); }
void PanelReplace(benchmark::State& state) { Panel(state, true); }
BENCHMARK(PanelUpdate)->Arg(35)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(PanelReplace)->Arg(35)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void CairoRows(benchmark::State& state, bool visibleOnly)
{
    const int rows = static_cast<int>(state.range(0));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "Roboto", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13.0);
    const int drawn = visibleOnly ? std::min(rows, static_cast<int>((kHeight - 40) / kRow) + 1) : rows;
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 0x1B / 255.0, 0x21 / 255.0, 0x26 / 255.0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0x31 / 255.0, 0x3A / 255.0, 0x42 / 255.0);
        cairo_rectangle(cr, 0, 0, kWidth, 40);
        cairo_fill(cr);
        for (int i = 0; i < drawn; ++i) {
            const double y = 40 + i * kRow;
            if (i == 3) {
                cairo_set_source_rgb(cr, 0x0D / 255.0, 0x4A / 255.0, 0x54 / 255.0);
                cairo_rectangle(cr, 1, y, kWidth - 2, kRow);
                cairo_fill(cr);
            }
            cairo_set_source_rgb(cr, 0xEB / 255.0, 0xEB / 255.0, 0xEB / 255.0);
            cairo_move_to(cr, 11, y + 26);
            const std::string name = "Reference " + std::to_string(i);
            cairo_show_text(cr, name.c_str());
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations());
    state.counters["rows"] = rows;
}
void CairoVisibleRows(benchmark::State& state) { CairoRows(state, true); }
void CairoEveryRow(benchmark::State& state) { CairoRows(state, false); }
BENCHMARK(CairoVisibleRows)->Arg(35)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(CairoEveryRow)->Arg(35)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
