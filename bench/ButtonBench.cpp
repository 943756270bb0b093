/*
 * Compares building 1000 Glass buttons with registering the same property entries on 1000 bare
 * holders. Both benchmarks keep each batch in a vector, count allocations only while the batch is
 * being built, and destroy its elements with the timer paused. The holder side gathers its entries
 * once, before its timed loop, so reading the definitions costs it nothing there. Both pass their
 * totals to one report, which turns them into figures per button.
 */
#include "controller/Properties/PropertyHolder.h"
#include "glass/controls/Button.h"
#include "tools/testsupport/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// Items are buttons. Ours: View::Make<Glass::Button>, which builds its 67 properties from their
// definitions, connects their handlers and makes the primitive with its image and label. The peer
// registers the same 67 names, types and defaults on a bare holder, with nothing connected.
namespace {

constexpr int kButtons = 1000;

struct Entry {
    XqCore::Private::String name;
    XqCore::Private::String type;
    boost::any value;
};

// The flex-item and button properties as a new button registers them.
std::vector<Entry> ButtonEntries()
{
    std::vector<Entry> entries;
    auto add = [&entries](std::vector<std::unique_ptr<Glass::PropertyDefinitionBase>> definitions) {
        for (const auto& d : definitions)
            entries.push_back({XqCore::Private::String(d->GetName()), XqCore::Private::String(d->GetTypeName()),
                               d->GetDefaultValue().value});
    };
    // The definitions are made for an empty type and a null instance, because only the name, type
    // name and default value are read from them.
    struct NoView {};
    add(Glass::HasProperties<NoView, Glass::FlexItemProperties::List>::MakeDefinitions(nullptr));
    add(Glass::HasProperties<NoView, Glass::ButtonProperties::List>::MakeDefinitions(nullptr));
    add(Glass::HasProperties<NoView, Glass::UIControlProperties::List>::MakeDefinitions(nullptr));
    add(Glass::HasProperties<NoView, Glass::ToolTipProperties::List>::MakeDefinitions(nullptr));
    add(Glass::HasProperties<NoView, Glass::AccessibilityProperties::List>::MakeDefinitions(nullptr));
    add(Glass::HasProperties<NoView, Glass::ButtonProperties::InteractionList>::MakeDefinitions(nullptr));
    return entries;
}

void Report(benchmark::State& state, std::size_t allocations, std::size_t bytes)
{
    // The totals cover every iteration, so they are divided by all objects made: 10 iterations
    // make 10,000, and 670,000 allocations would read as 67 each.
    const double made = static_cast<double>(state.iterations()) * kButtons;
    state.counters["allocs_per_button"] = static_cast<double>(allocations) / made;
    state.counters["bytes_per_button"] = static_cast<double>(bytes) / made;
    state.SetItemsProcessed(state.iterations() * kButtons);
}

void BM_MakeGlassButton(benchmark::State& state)
{
    std::size_t allocations = 0, bytes = 0;
    for (auto _ : state) {
        std::vector<std::shared_ptr<Glass::Button>> buttons;
        // Reserving before the counter exists keeps the vector's own buffer out of the allocation
        // figures.
        buttons.reserve(kButtons);
        {
            XqTest::AllocationCounter counter;
            for (int i = 0; i < kButtons; ++i)
                buttons.push_back(Glass::View::Make<Glass::Button>(Glass::View::Rect(0, 0, 80, 30)));
            allocations += counter.Count();
            bytes += counter.Bytes();
        }
        // Destroying the buttons is left out of the time. The vector's buffer itself is released
        // after timing resumes.
        state.PauseTiming();
        buttons.clear();
        state.ResumeTiming();
    }
    Report(state, allocations, bytes);
}
BENCHMARK(BM_MakeGlassButton)->Unit(benchmark::kMillisecond);

void BM_BarePropertyHolderPeer(benchmark::State& state)
{
    const std::vector<Entry> entries = ButtonEntries();
    // If a property list gains or loses an entry, the peer stops with an error here instead of
    // reporting a comparison of unequal work.
    if (entries.size() != 67) {
        state.SkipWithError("not the 67 button properties");
        return;
    }
    std::size_t allocations = 0, bytes = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Util::PropertyHolder>> holders;
        holders.reserve(kButtons);
        {
            XqTest::AllocationCounter counter;
            for (int i = 0; i < kButtons; ++i) {
                auto holder = std::make_unique<Util::PropertyHolder>();
                for (const Entry& e : entries)
                    (void)holder->AddProperty(e.name, e.type, e.value, boost::any());
                holders.push_back(std::move(holder));
            }
            allocations += counter.Count();
            bytes += counter.Bytes();
        }
        state.PauseTiming();
        holders.clear();
        state.ResumeTiming();
    }
    Report(state, allocations, bytes);
}
BENCHMARK(BM_BarePropertyHolderPeer)->Unit(benchmark::kMillisecond);

} // namespace
