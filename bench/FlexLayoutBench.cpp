// Flex layout, full and after one dirty leaf, of two trees: 20 wrapped rows of 50 measured leaves
// with margins (1,021 nodes) and an editor-like tree of 204 sections of 8 rows (10,000 nodes).
// The same trees are laid out by yoga-layout 1.9.3 under node (the cache scripts/setup fills),
// timed by node itself and reported as manual time. Counter us_per_node: microseconds per node.
#include "bench/PeerCommand.h"
#include "platform/flexlayout/tests/FlexTrees.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

using nlohmann::json;
using namespace XqPlatform::FlexLayout;

// Widths run from 20 to 79 at a fixed height of 14: i = 2 gives 20 + 74 % 60 = 34. As 37 and 60
// share no factor, any 60 consecutive indices cover every width once.
json Leaf(int i)
{
    return {{"measure", {20 + (i * 37) % 60, 14}}, {"margin", {{8, 2, 1}}}};
}

// 20 rows that wrap, 50 measured leaves each, in a 1,000-point column: 1 + 20 + 1,000 nodes.
json WrappedRows()
{
    json rows = json::array();
    // Leaf numbers run on across the rows, 0 to 999, so the rows do not all hold the same sequence
    // of widths.
    for (int r = 0; r < 20; ++r) {
        json leaves = json::array();
        for (int i = 0; i < 50; ++i)
            leaves.push_back(Leaf(r * 50 + i));
        rows.push_back({{"flexDirection", 2}, {"wrap", 1}, {"children", leaves}});
    }
    return {{"width", {1000, 1}}, {"children", rows}};
}

// Sections of parameter rows: a label, a growing track with a handle and a fill, a readout.
json EditorTree()
{
    // A row is 6 nodes (itself, label, track, the track's two children, readout), so a section is
    // 1 + 8 × 6 = 49. 204 sections make 9,996, and the root and three overlays complete the
    // 10,000. Changing a row's shape changes the count that the benchmark names carry.
    json sections = json::array();
    for (int s = 0; s < 204; ++s) {
        json rows = json::array();
        for (int r = 0; r < 8; ++r) {
            const int i = s * 8 + r;
            json track = {{"flexDirection", 2},
                          {"grow", 1},
                          {"shrink", 1},
                          {"height", {12, 1}},
                          {"margin", {{6, 6, 1}}},
                          {"alignItems", 2},
                          {"children",
                           {{{"width", {10, 2}}, {"height", {100, 2}}},
                            {{"width", {12, 1}}, {"height", {12, 1}}, {"margin", {{4, 0, 3}}}}}}};
            // The readout's index is shifted by 7, which moves its width by 259 % 60 = 19 steps
            // within the 60 possible ones, so it differs from the label's.
            rows.push_back({{"flexDirection", 2},
                            {"alignItems", 2},
                            {"padding", {{6, 4, 1}, {7, 2, 1}}},
                            {"children", {Leaf(i), track, Leaf(i + 7)}}});
        }
        sections.push_back({{"padding", {{8, 4, 1}}}, {"margin", {{3, 6, 1}}}, {"children", rows}});
    }
    // Three overlays above the sections bring the count to 10,000.
    for (int o = 0; o < 3; ++o)
        sections.push_back({{"positionType", 2},
                            {"position", {{0, 10 + 40 * o, 1}, {1, 10, 1}}},
                            {"width", {30, 1}},
                            {"height", {20, 1}}});
    return {{"width", {800, 1}}, {"children", sections}};
}

// Both trees are built on the first call and kept, so the returned reference stays valid for the
// whole run. An unknown name throws from at().
const json& TreeNamed(const std::string& name)
{
    static const std::map<std::string, json> trees = {{"Rows1021", WrappedRows()}, {"Editor10000", EditorTree()}};
    return trees.at(name);
}

// Counts the node itself plus all its descendants; a description without children counts as 1.
std::size_t CountNodes(const json& d)
{
    std::size_t n = 1;
    if (d.contains("children"))
        for (const json& c : d["children"])
            n += CountNodes(c);
    return n;
}

// The leaf that one change touches: the middle leaf of the middle row or section.
Node* DirtyLeaf(FlexTest::Tree& tree)
{
    // Searches forward from the middle, since the middle node itself may be a container without a
    // measure function. The result is null when no measured node follows, so a tree used in
    // dirty-leaf mode needs one in its second half.
    for (auto it = tree.nodes.begin() + tree.nodes.size() / 2; it != tree.nodes.end(); ++it)
        if ((*it)->HasMeasureFunction())
            return it->get();
    return nullptr;
}

// In full mode each iteration lays out a newly built tree, so no result of an earlier layout can
// be reused. In dirty-leaf mode one tree is kept and only the chosen leaf is invalidated between
// layouts.
void BM_Ours(benchmark::State& state, const std::string& treeName, bool dirtyLeafOnly)
{
    const json& description = TreeNamed(treeName);
    const std::size_t nodes = CountNodes(description);
    auto tree = FlexTest::Build(description);
    Node* leaf = DirtyLeaf(*tree);
    // This first layout gives the kept tree its valid state; without it the first dirty-leaf
    // iteration would be a full layout.
    tree->root()->CalculateLayout(NAN, NAN, Direction::LTR);
    double total = 0.0;
    for (auto _ : state) {
        // Declared outside the branch so that the new tree outlives the layout. It is destroyed at
        // the end of the iteration, after the clock has been read.
        std::unique_ptr<FlexTest::Tree> fresh;
        if (dirtyLeafOnly)
            leaf->MarkDirty();
        else
            fresh = FlexTest::Build(description);
        Node* root = dirtyLeafOnly ? tree->root() : fresh->root();
        // Building the tree and marking the leaf happen before this point, so only CalculateLayout
        // falls between the two clock readings.
        const auto start = std::chrono::steady_clock::now();
        root->CalculateLayout(NAN, NAN, Direction::LTR);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    // Mean over iterations, then over nodes: 0.5 s in 100 iterations is 5,000 µs per layout, or
    // about 4.9 µs per node for 1,021 nodes. In dirty-leaf mode the divisor is still the whole
    // tree, not the nodes visited.
    state.counters["us_per_node"] = total * 1e6 / static_cast<double>(state.iterations()) / static_cast<double>(nodes);
}

void BM_Yoga(benchmark::State& state, const std::string& treeName, bool dirtyLeafOnly)
{
    // An unset or empty XDG_CACHE_HOME falls back to .cache under the home directory.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string package = (cache && *cache ? std::string(cache) : std::string(std::getenv("HOME")) + "/.cache") +
                                "/veltrane/yoga-layout-1.9.3";
    if (!std::filesystem::exists(package + "/dist/entry-browser.js")) {
        state.SkipWithError("yoga-layout 1.9.3 is not in the cache (scripts/setup fetches it)");
        return;
    }
    const json& description = TreeNamed(treeName);
    const std::size_t nodes = CountNodes(description);
    const std::string input = (std::filesystem::temp_directory_path() / ("xq_bench_flex_" + treeName + ".json")).string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before node opens it.
    std::ofstream(input) << json{{"tree", description}, {"runs", dirtyLeafOnly ? 2000 : 40},
                                 {"dirty", dirtyLeafOnly}}.dump();
    const std::string command = "node " + std::string(XQ_BENCH_SOURCE_DIR) +
                                "/platform/flexlayout/tests/yoga_oracle.js " + package + " bench < " + input;
    double us = 0.0;
    // Output that does not start with a number leaves 0 here, which the check below turns into a
    // skipped benchmark.
    std::istringstream(RunPeerCommand(command)) >> us;
    std::filesystem::remove(input);
    if (us <= 0.0) {
        state.SkipWithError("the yoga-layout peer did not run");
        return;
    }
    // Nothing is run here: the time per layout that node measured is handed over as this
    // iteration's time.
    for (auto _ : state)
        state.SetIterationTime(us / 1e6);
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["us_per_node"] = us / static_cast<double>(nodes);
}

} // namespace

// The last captured argument selects dirty-leaf mode and has to agree with the name.
BENCHMARK_CAPTURE(BM_Ours, Rows1021/Full, "Rows1021", false)->UseManualTime()->Unit(benchmark::kMicrosecond);
// One iteration is fixed for the peer because its figure is already a mean. Left free, the library
// would call the function again with more iterations and start node each time.
BENCHMARK_CAPTURE(BM_Yoga, Rows1021/Full, "Rows1021", false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Ours, Rows1021/DirtyLeaf, "Rows1021", true)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Yoga, Rows1021/DirtyLeaf, "Rows1021", true)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Ours, Editor10000/Full, "Editor10000", false)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Yoga, Editor10000/Full, "Editor10000", false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Ours, Editor10000/DirtyLeaf, "Editor10000", true)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Yoga, Editor10000/DirtyLeaf, "Editor10000", true)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
