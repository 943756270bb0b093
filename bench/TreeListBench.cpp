#include "canvas/composite/TreeList.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

// Items are relayouts of a 300 x 400 tree list of 10,000 nodes (random parents, every node open),
// without a filter and with a name filter that about a fifth of the texts contain. The floor is a
// pre-order walk collecting the same nodes, which every relayout does at least once.
namespace {

using XqCore::Private::String;

// Windows whose design interfaces key the list's index.
class KeyWindow : public UI::Window {
public:
    explicit KeyWindow(UI::Frame* frame) : UI::Window(frame, nullptr, String("key")) {}
};

struct TreeScene {
    UI::Canvas canvas;
    UI::Frame frame{&canvas};
    UI::TreeList* list = nullptr;
    std::vector<std::unique_ptr<KeyWindow>> windows;
    std::vector<Vuzizi::DesignInterface*> keys;

    TreeScene()
    {
        list = new UI::TreeList(&frame, nullptr, String("TreeList"));
        list->SetGeometry(0, 0, 300, 400);
        std::mt19937 rng(7);
        for (int i = 0; i < 10000; ++i) {
            windows.push_back(std::make_unique<KeyWindow>(&frame));
            Vuzizi::DesignInterface* key = windows.back()->GetDesignInterface();
            Vuzizi::DesignInterface* parent = i < 10 ? nullptr : keys[rng() % keys.size()];
            String text("Window ");
            for (int k = 0; k < 3; ++k)
                text += static_cast<char>('a' + rng() % 26);
            list->AddItem(text, parent, key);
            keys.push_back(key);
        }
        for (const auto& node : list->GetAllNodes())
            node->SetCollapsed(false);
    }
    ~TreeScene()
    {
        delete list;
        windows.clear();
    }
};

void Relayout(benchmark::State& state, const char* filter)
{
    TreeScene s;
    s.list->SetNameFilter(String(filter));
    for (auto _ : state)
        s.list->Relayout();
    state.SetItemsProcessed(state.iterations());
    state.counters["rows"] = static_cast<double>(s.list->GetVisibleNodes().size());
}

void BM_TreeList_Relayout(benchmark::State& state) { Relayout(state, ""); }
void BM_TreeList_RelayoutNameFilter(benchmark::State& state) { Relayout(state, "a"); }

void BM_TreeList_PreOrderWalkFloor(benchmark::State& state)
{
    TreeScene s;
    for (auto _ : state) {
        auto nodes = s.list->GetAllNodes();
        benchmark::DoNotOptimize(nodes.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_TreeList_Relayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeList_RelayoutNameFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeList_PreOrderWalkFloor)->Unit(benchmark::kMillisecond);

} // namespace
