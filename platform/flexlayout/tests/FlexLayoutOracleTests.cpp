// The engine against yoga-layout 1.9.3 (scripts/setup puts it in the cache; node runs it): seeded
// random trees laid out by both, every box compared, and the package's browser-generated fixtures
// replayed. The generator keeps to what 1.9.3 shares with the engine (FlexTreeGenerator.h names
// each behaviour it keeps out); a tree that still differs must be one of the trees listed here for
// a quirk of 1.9.3, and no box of ours may run away, whatever 1.9.3 does.
#include "FlexTreeGenerator.h"
#include "FlexTrees.h"

#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace XqPlatform::FlexLayout;
using nlohmann::json;

struct Oracle {
    std::string node;
    std::string package;
    std::string script;
    std::string missing;
};

Oracle FindOracle()
{
    Oracle o;
    if (const char* path = std::getenv("PATH")) {
        std::stringstream dirs(path);
        for (std::string dir; std::getline(dirs, dir, ':');) {
            const std::filesystem::path candidate = std::filesystem::path(dir) / "node";
            if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) {
                o.node = candidate.string();
                break;
            }
        }
    }
    std::string cache;
    if (const char* setup = std::getenv("XQ_SETUP_CACHE_HOME"); setup && *setup)
        cache = setup;
    else if (const char* home = std::getenv("HOME"))
        cache = std::string(home) + "/.cache";
    o.package = cache + "/veltrane/yoga-layout-1.9.3";
    o.script = std::string(XqTest::TestDir()) + "/yoga_oracle.js";
    if (o.node.empty())
        o.missing = "node is not on PATH (scripts/setup installs nodejs)";
    else if (!std::filesystem::exists(o.package + "/dist/entry-browser.js"))
        o.missing = "yoga-layout 1.9.3 is not in " + o.package + " (scripts/setup fetches it)";
    return o;
}

json RunOracle(const Oracle& o, const std::string& mode, const std::string& input = {})
{
    const auto result = XqTest::RunProgram({o.node, o.script, o.package, mode}, input);
    if (result.exitCode != 0) {
        ADD_FAILURE() << "the oracle failed (" << result.exitCode << "): " << result.err;
        return json();
    }
    return json::parse(result.out);
}

using Boxes = std::vector<std::array<float, 4>>;

// Applies f(node, owner) to every node of a tree description, owners first.
template <class F> void EachNode(json& d, const json* owner, F&& f)
{
    f(d, owner);
    if (d.contains("children"))
        for (json& c : d["children"])
            EachNode(c, &d, f);
}

// The tree as 1.9.3 is given it: every item's basis in points as its main size instead. 1.9.3
// takes a basis only where its container offers the item a main size, measures the content
// otherwise and keeps that basis for the rest of the layout, whereas a main size it always takes;
// with no automatic minimum, a basis of points and a main size of as many points with an auto
// basis are the same item in CSS.
json WithBasesAsMainSizes(json tree)
{
    EachNode(tree["root"], nullptr, [](json& d, const json* owner) {
        if (!owner || !d.contains("basis") || d["basis"][1] != 1)
            return;
        d[owner->value("flexDirection", 0) >= 2 ? "width" : "height"] = d["basis"];
        d.erase("basis");
    });
    return tree;
}

// A 1.9.3 behaviour that CSS does not have, and the change to a tree that takes it out: a tree
// that differs for it agrees once it is taken out. The generator keeps out the behaviours that
// would make most trees differ (each is named where it does so); these are rarer, and each set
// of random trees lists the trees that differ for one, as measured.
struct Quirk {
    const char* name;
    const char* why;
    // Returns false when the tree has nothing the change would touch.
    bool (*takeOut)(json& tree);
};

const Quirk kClampedShrink = {
    "shrink factors of a clamped basis",
    "1.9.3 sums the scaled shrink factors from each item's flex basis, then takes a frozen item's factor "
    "off that sum computed from its basis as clamped by its maximum, so the rest of the factor stays in "
    "the sum and the unfrozen items shrink less; CSS shares the space by the factors of the unfrozen items "
    "alone",
    [](json& t) {
        bool changed = false;
        EachNode(t["root"], nullptr, [&](json& d, const json* owner) {
            if (owner && d.value("shrink", 0.0) != 0.0)
                for (const char* key : {"maxWidth", "maxHeight"})
                    changed |= d.erase(key) > 0;
        });
        return changed;
    }};

// Seeded random trees. Each tree listed under a quirk must differ from 1.9.3 and agree once the
// quirk is taken out, and no other tree may differ: a change of the engine or of the generator
// that moves a tree in or out of the list is looked at tree by tree, never excused by a count.
struct TreeSet {
    const char* name;
    std::uint32_t seed;
    bool unbounded;
    int trees;
    std::vector<std::pair<const Quirk*, std::set<int>>> quirks;
    // At most as many half-point ties as it measured: beyond them, a fault that moves boxes by a
    // point would pass as ties.
    int ties;
};

const TreeSet kTreeSets[] = {
    {"in a bounded space", 20261228, false, 1500, {{&kClampedShrink, {287, 713}}}, 4},
    {"in an unbounded space", 20261231, true, 500, {}, 1},
};

// What a comparison of one tree found.
struct Comparison {
    bool huge = false;            // a box of ours beyond 1e6 points, or not finite
    int compared = 0;             // boxes compared
    int negative = 0;             // boxes at negative coordinates, compared to within a point
    int ties = 0;                 // boxes that differ only where 1.9.3's exact edge is on a half point
    bool theirsUndefined = false; // 1.9.3 left a compared box undefined
    std::string firstDifference;  // empty when every compared box agrees
};

// Compares our boxes with 1.9.3's. Boxes whose origin lies left of or above their owner or the
// root in 1.9.3's layout, and the boxes inside them, need only be within a point of 1.9.3's in
// each position and size (ours going negative where 1.9.3's does not is a difference): 1.9.3
// rounds negative coordinates towards zero (its fractional part of a negative position is
// negative), where CSS rounds every edge to the nearest point, so each rounded edge, and each
// size between two of them, may be a point off there, and no more. A box that differs by a point
// only where 1.9.3's unrounded value lies within float error of the rounding threshold is a tie,
// not a quirk: the two engines add the same floats in a different order, and a value that is
// exactly on a half point in decimal rounds either way; measured leaves round up, so their
// threshold is the whole point too.
// A number of the oracle's answer; NaN, which JSON cannot hold, comes as null.
float Num(const json& v) { return v.is_null() ? NAN : v.get<float>(); }

Comparison Compare(const json& root, const Boxes& ours, const json& theirs, const json& exact)
{
    Comparison c;
    std::vector<const json*> nodes;
    std::vector<int> owners;
    std::vector<bool> negative;
    std::vector<std::array<float, 2>> theirsAbs;
    auto walk = [&](auto&& self, const json& d, int owner) -> void {
        const int n = int(nodes.size());
        nodes.push_back(&d);
        owners.push_back(owner);
        const float tx = (owner >= 0 ? theirsAbs[owner][0] : 0) + Num(theirs[n][0]);
        const float ty = (owner >= 0 ? theirsAbs[owner][1] : 0) + Num(theirs[n][1]);
        theirsAbs.push_back({tx, ty});
        negative.push_back((owner >= 0 && negative[owner]) || tx < 0 || ty < 0 || Num(theirs[n][0]) < 0 ||
                           Num(theirs[n][1]) < 0 || Num(exact[n][0]) < 0 || Num(exact[n][1]) < 0 ||
                           (owner >= 0 && (Num(exact[n][0]) < Num(exact[owner][0]) ||
                                           Num(exact[n][1]) < Num(exact[owner][1]))));
        if (d.contains("children"))
            for (const json& child : d["children"])
                self(self, child, n);
    };
    walk(walk, root, -1);
    if (nodes.size() != ours.size() || ours.size() != theirs.size()) {
        c.firstDifference = "box counts differ";
        return c;
    }
    for (const auto& box : ours)
        for (float v : box)
            c.huge |= !std::isfinite(v) || std::fabs(v) > 1e6f;
    // A value near where rounding turns: a half point, and for measured leaves, which round up,
    // the whole point too.
    auto nearThreshold = [&](std::size_t n, double v) {
        const double fraction = v - std::floor(v);
        const bool measured = nodes[n]->contains("measure");
        return std::fabs(fraction - 0.5) < 2e-3 || (measured && (fraction < 2e-3 || fraction > 1 - 2e-3));
    };
    auto describe = [&](std::size_t n, const std::array<float, 4>& expected) {
        std::ostringstream os;
        os << "node " << n << ": ours " << ours[n][0] << "," << ours[n][1] << " " << ours[n][2] << "x" << ours[n][3]
           << ", yoga " << expected[0] << "," << expected[1] << " " << expected[2] << "x" << expected[3];
        return os.str();
    };
    for (std::size_t n = 0; n < ours.size(); ++n) {
        const std::array<float, 4> expected{Num(theirs[n][0]), Num(theirs[n][1]),
                                            Num(theirs[n][2]), Num(theirs[n][3])};
        if (negative[n]) {
            ++c.negative;
            bool withinAPoint = true;
            for (int k = 0; k < 4; ++k)
                withinAPoint = withinAPoint && !(std::fabs(ours[n][k] - expected[k]) > 1.0f);
            if (!withinAPoint) {
                c.firstDifference = describe(n, expected) + ", more than a point apart at negative coordinates";
                break;
            }
            continue;
        }
        ++c.compared;
        if (ours[n] == expected)
            continue;
        if (std::any_of(expected.begin(), expected.end(), [](float v) { return std::isnan(v); })) {
            c.theirsUndefined = true;
            c.firstDifference = "node " + std::to_string(n) + " has no box in 1.9.3";
            break;
        }
        bool tie = true;
        for (int k = 0; k < 4 && tie; ++k) {
            if (ours[n][k] == expected[k])
                continue;
            const int axis = k % 2;
            // A position rounds the offset from the owner; a size is the difference of the rounded
            // edges in the root's coordinates (exact boxes are [left, top, right, bottom] there).
            const double ownerEdge = owners[n] >= 0 ? Num(exact[owners[n]][axis]) : 0.0;
            const bool edgeTies = k < 2 ? nearThreshold(n, Num(exact[n][axis]) - ownerEdge)
                                        : nearThreshold(n, Num(exact[n][axis])) ||
                                              nearThreshold(n, Num(exact[n][axis + 2]));
            tie = std::fabs(ours[n][k] - expected[k]) <= 1.0f && edgeTies;
        }
        if (tie) {
            ++c.ties;
            continue;
        }
        c.firstDifference = describe(n, expected);
        break;
    }
    return c;
}

Boxes LayOut(const json& t)
{
    auto tree = FlexTest::Build(t["root"]);
    tree->root()->CalculateLayout(Num(t["width"]), Num(t["height"]),
                                  t["direction"] == 2 ? Direction::RTL : Direction::LTR);
    Boxes boxes;
    FlexTest::Boxes(tree->root(), boxes);
    return boxes;
}

// Lays out one set of trees with both engines and checks every tree against the set's list.
void CheckTreeSet(const Oracle& oracle, const TreeSet& set)
{
    json trees = json::array(), theirTrees = json::array();
    FlexTest::TreeGenerator generator(set.seed, set.unbounded);
    for (int i = 0; i < set.trees; ++i) {
        trees.push_back(generator.Tree());
        theirTrees.push_back(WithBasesAsMainSizes(trees.back()));
    }
    const json out = RunOracle(oracle, "layout", json{{"trees", theirTrees}}.dump());
    ASSERT_TRUE(out.contains("boxes") && out.contains("exact"));

    int matching = 0, compared = 0, negative = 0, ties = 0, undefinedInOracle = 0;
    std::map<int, std::string> differing;
    for (int i = 0; i < set.trees; ++i) {
        const Comparison c = Compare(trees[i]["root"], LayOut(trees[i]), out["boxes"][i], out["exact"][i]);
        EXPECT_FALSE(c.huge) << "tree " << i << " has a box beyond 1e6 points or undefined: " << trees[i].dump();
        compared += c.compared;
        negative += c.negative;
        ties += c.ties;
        if (c.firstDifference.empty())
            ++matching;
        else if (c.theirsUndefined)
            // 1.9.3 answers NaN for some boxes of a few trees (wrapped rows with percent sizes):
            // no layout at all, so nothing to compare; ours were checked for size above.
            ++undefinedInOracle;
        else
            differing[i] = c.firstDifference;
    }

    // Each listed tree again with its quirk taken out, all in one more run of the oracle.
    std::map<int, const Quirk*> listed;
    json variants = json::array(), theirVariants = json::array();
    std::vector<int> variantOf;
    for (const auto& [quirk, indices] : set.quirks)
        for (int i : indices) {
            listed[i] = quirk;
            json variant = trees[i];
            if (!differing.count(i)) {
                ADD_FAILURE() << "tree " << i << " agrees with 1.9.3, which lays it out with its " << quirk->name
                              << "\n"
                              << trees[i].dump();
            } else if (!quirk->takeOut(variant)) {
                ADD_FAILURE() << "tree " << i << " has nothing that " << quirk->name << " would change";
            } else {
                variants.push_back(variant);
                theirVariants.push_back(WithBasesAsMainSizes(variant));
                variantOf.push_back(i);
            }
        }
    if (!variants.empty()) {
        const json again = RunOracle(oracle, "layout", json{{"trees", theirVariants}}.dump());
        ASSERT_TRUE(again.contains("boxes") && again.contains("exact"));
        for (std::size_t v = 0; v < variants.size(); ++v) {
            const Comparison c =
                Compare(variants[v]["root"], LayOut(variants[v]), again["boxes"][v], again["exact"][v]);
            EXPECT_TRUE(c.firstDifference.empty())
                << "tree " << variantOf[v] << " still differs once " << listed[variantOf[v]]->name
                << " is taken out: " << c.firstDifference << "\n"
                << variants[v].dump();
        }
    }
    std::string differingList;
    for (const auto& [i, difference] : differing) {
        differingList += " " + std::to_string(i);
        if (!listed.count(i))
            ADD_FAILURE() << "tree " << i << " differs from 1.9.3 and is listed for no quirk, " << difference << "\n"
                          << trees[i].dump();
    }
    EXPECT_LE(ties, set.ties) << "boxes that differ by a point where 1.9.3's unrounded edge is near a half point";
    std::cout << set.name << ": " << set.trees << " trees, " << matching << " match every compared box ("
              << compared << " boxes; " << negative << " more at negative coordinates, within a point, " << ties
              << " half-point ties); " << undefinedInOracle << " left undefined by 1.9.3; differing:"
              << (differingList.empty() ? " none" : differingList) << std::endl;
    for (const auto& [quirk, indices] : set.quirks)
        std::cout << "  " << indices.size() << " listed for " << quirk->name << ": " << quirk->why << std::endl;
}

TEST(FlexLayoutOracle, RandomTreesMatchEveryBoxButListedQuirks)
{
    const Oracle oracle = FindOracle();
    if (!oracle.missing.empty())
        GTEST_SKIP() << oracle.missing;
    for (const TreeSet& set : kTreeSets) {
        SCOPED_TRACE(set.name);
        CheckTreeSet(oracle, set);
    }
}

// The hand-worked trees that 1.9.3 lays out as CSS does, given bases in points as main sizes,
// checked against it too; the others are its behaviours that CSS does not have (a lone frozen
// item shrinks again in its second pass) or boxes it leaves undefined (space-around with no
// items divides by their count).
TEST(FlexLayoutOracle, WorkedTreesAgreeWithYoga)
{
    const Oracle oracle = FindOracle();
    if (!oracle.missing.empty())
        GTEST_SKIP() << oracle.missing;
    json trees = json::array();
    std::vector<FlexTest::WorkedTree> worked;
    for (const FlexTest::WorkedTree& c : FlexTest::FreezingAndDefinitenessTrees())
        if (c.yogaAgrees) {
            worked.push_back(c);
            trees.push_back(
                WithBasesAsMainSizes({{"width", nullptr}, {"height", nullptr}, {"direction", 1}, {"root", c.root}}));
        }
    const json out = RunOracle(oracle, "layout", json{{"trees", trees}}.dump());
    ASSERT_TRUE(out.contains("boxes"));
    for (std::size_t i = 0; i < worked.size(); ++i) {
        Boxes theirs;
        for (const json& b : out["boxes"][i])
            theirs.push_back({Num(b[0]), Num(b[1]), Num(b[2]), Num(b[3])});
        EXPECT_EQ(theirs, worked[i].boxes) << worked[i].name << ": 1.9.3";
        auto tree = FlexTest::Build(worked[i].root);
        tree->root()->CalculateLayout(NAN, NAN, Direction::LTR);
        Boxes ours;
        FlexTest::Boxes(tree->root(), ours);
        EXPECT_EQ(ours, theirs) << worked[i].name;
    }
}

// Replays one recorded fixture on the engine; returns the first difference, empty when none.
std::string Replay(const json& fixture)
{
    std::map<int, std::unique_ptr<Node>> nodes;
    std::vector<int> order;
    // The package's lengths: a number (points), "N%" or "auto", as [value, unit].
    auto asLength = [](const json& v) -> json {
        if (!v.is_string())
            return json::array({v, 1});
        const std::string text = v.get<std::string>();
        return text == "auto" ? json::array({nullptr, 3}) : json::array({std::stof(text), 2});
    };
    auto length = [&](Node* n, const json& v, void (Node::*points)(float), void (Node::*percent)(float),
                      void (Node::*autoForm)()) { FlexTest::ApplyLength(n, asLength(v), points, percent, autoForm); };
    auto edgeLength = [&](Node* n, Edge edge, const json& v, void (Node::*points)(Edge, float),
                          void (Node::*percent)(Edge, float)) {
        FlexTest::ApplyEdgeLength(n, edge, asLength(v), points, percent);
    };
    std::string failure;
    for (const json& op : fixture["ops"]) {
        const std::string kind = op[0];
        if (kind == "create") {
            nodes[op[1]] = std::make_unique<Node>();
            order.push_back(op[1]);
        } else if (kind == "insert") {
            nodes[op[1]]->InsertChild(nodes[op[2]].get(), op[3].get<int>());
        } else if (kind == "remove") {
            nodes[op[1]]->RemoveChild(nodes[op[2]].get());
        } else if (kind == "calculate") {
            nodes[op[1]]->CalculateLayout(op[2].is_null() ? NAN : op[2].get<float>(),
                                          op[3].is_null() ? NAN : op[3].get<float>(),
                                          op[4] == 2 ? Direction::RTL : Direction::LTR);
        } else if (kind == "expect") {
            Node* n = nodes[op[1]].get();
            const std::string field = op[2];
            const float got = field == "Left"    ? n->GetLayoutLeft()
                              : field == "Top"   ? n->GetLayoutTop()
                              : field == "Width" ? n->GetLayoutWidth()
                                                 : n->GetLayoutHeight();
            if (failure.empty() && got != op[3].get<float>())
                failure = "node " + std::to_string(op[1].get<int>()) + " " + field + " is " + std::to_string(got) +
                          ", expected " + op[3].dump();
        } else if (kind == "set") {
            Node* n = nodes[op[1]].get();
            const std::string m = op[2];
            const json& a = op.size() > 3 ? op[3] : json();
            const json& b = op.size() > 4 ? op[4] : json();
            if (m == "setWidth")
                length(n, a, &Node::SetWidth, &Node::SetWidthPercent, &Node::SetWidthAuto);
            else if (m == "setHeight")
                length(n, a, &Node::SetHeight, &Node::SetHeightPercent, &Node::SetHeightAuto);
            else if (m == "setMinWidth")
                length(n, a, &Node::SetMinWidth, &Node::SetMinWidthPercent, nullptr);
            else if (m == "setMinHeight")
                length(n, a, &Node::SetMinHeight, &Node::SetMinHeightPercent, nullptr);
            else if (m == "setMaxWidth")
                length(n, a, &Node::SetMaxWidth, &Node::SetMaxWidthPercent, nullptr);
            else if (m == "setMaxHeight")
                length(n, a, &Node::SetMaxHeight, &Node::SetMaxHeightPercent, nullptr);
            else if (m == "setFlexBasis")
                length(n, a, &Node::SetFlexBasis, &Node::SetFlexBasisPercent, &Node::SetFlexBasisAuto);
            else if (m == "setFlexGrow")
                n->SetFlexGrow(a.get<float>());
            else if (m == "setFlexShrink")
                n->SetFlexShrink(a.get<float>());
            else if (m == "setFlex")
                n->SetFlex(a.get<float>());
            else if (m == "setFlexDirection")
                n->SetFlexDirection(FlexDirection(a.get<int>()));
            else if (m == "setJustifyContent")
                n->SetJustifyContent(Justify(a.get<int>()));
            else if (m == "setAlignItems")
                n->SetAlignItems(Align(a.get<int>()));
            else if (m == "setAlignSelf")
                n->SetAlignSelf(Align(a.get<int>()));
            else if (m == "setAlignContent")
                n->SetAlignContent(Align(a.get<int>()));
            else if (m == "setFlexWrap")
                n->SetFlexWrap(Wrap(a.get<int>()));
            else if (m == "setOverflow")
                n->SetOverflow(Overflow(a.get<int>()));
            else if (m == "setPositionType")
                n->SetPositionType(PositionType(a.get<int>()));
            else if (m == "setAspectRatio")
                n->SetAspectRatio(a.get<float>());
            else if (m == "setPosition")
                edgeLength(n, Edge(a.get<int>()), b, &Node::SetPosition, &Node::SetPositionPercent);
            else if (m == "setPadding")
                edgeLength(n, Edge(a.get<int>()), b, &Node::SetPadding, &Node::SetPaddingPercent);
            else if (m == "setMargin")
                edgeLength(n, Edge(a.get<int>()), b, &Node::SetMargin, &Node::SetMarginPercent);
            else
                return "unknown operation " + m;
        }
    }
    // Free children before owners.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        nodes.erase(*it);
    return failure;
}

// Fixtures whose expected boxes are 1.9.3's old absolute placement against the border box (the
// engine places absolute boxes against the padding box and takes the static position inside the
// padding), so they disagree with the engine on purpose.
const std::set<std::string> kOldAbsoluteBehaviour = {};

TEST(FlexLayoutOracle, BrowserFixturesPass)
{
    const Oracle oracle = FindOracle();
    if (!oracle.missing.empty())
        GTEST_SKIP() << oracle.missing;
    const json out = RunOracle(oracle, "fixtures");
    ASSERT_TRUE(out.contains("fixtures"));
    ASSERT_EQ(out["fixtures"].size(), 242u) << "the package ships 242 fixtures";
    std::vector<std::string> skipped, failed;
    int passed = 0;
    for (const json& f : out["fixtures"]) {
        const std::string name = f["name"];
        if (!f["unsupported"].empty()) {
            skipped.push_back(name + " (" + f["unsupported"].dump() + ")");
            continue;
        }
        if (kOldAbsoluteBehaviour.count(name)) {
            skipped.push_back(name + " (1.9.3's absolute placement)");
            continue;
        }
        const std::string failure = Replay(f);
        if (failure.empty())
            ++passed;
        else
            failed.push_back(f["file"].get<std::string>() + " " + name + ": " + failure);
    }
    std::string skippedList;
    for (const auto& s : skipped)
        skippedList += "\n  skipped " + s;
    std::cout << passed << " fixtures pass; " << skipped.size() << " skipped:" << skippedList << std::endl;
    std::string failedList;
    for (const auto& s : failed)
        failedList += "\n  " + s;
    EXPECT_TRUE(failed.empty()) << failed.size() << " fixtures fail:" << failedList;
}

} // namespace
