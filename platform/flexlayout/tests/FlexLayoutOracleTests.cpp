// The engine against yoga-layout 1.9.3 (scripts/setup puts it in the cache; node runs it): seeded
// random trees laid out by both, every box compared, and the package's browser-generated fixtures
// replayed. Trees keep to what 1.9.3 shares with the engine: no gap, no align-content
// space-evenly, and no absolute child whose placement 1.9.3 still does the old way (insets against
// the border box and percentages against the content box, so no padding on their parent; no
// margins, no static position from space-around or space-evenly); relative insets only where
// 1.9.3 keeps them (single-line containers without baselines).
#include "FlexTrees.h"

#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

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

// Seeded random trees within the features both engines share.
class TreeGenerator {
public:
    explicit TreeGenerator(std::uint32_t seed) : rng_(seed) {}

    json Tree()
    {
        json t;
        // An indefinite available size makes 1.9.3 abort on some trees with percentages.
        t["width"] = 100 + Int(400);
        t["height"] = 100 + Int(400);
        t["direction"] = Chance(4) ? 2 : 1;
        ltr_ = t["direction"] == 1;
        json root = Container(0);
        if (!Chance(3))
            root["width"] = json::array({100 + Int(400), 1});
        if (Chance(2))
            root["height"] = json::array({100 + Int(400), 1});
        t["root"] = root;
        return t;
    }

private:
    int Int(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
    bool Chance(int oneIn) { return Int(oneIn) == 0; }
    template <class T> T Pick(std::initializer_list<T> values) { return *(values.begin() + Int(int(values.size()))); }

    json Container(int depth, json d = json::object())
    {
        d["flexDirection"] = Int(4);
        d["justify"] = Int(6);
        d["alignItems"] = Pick({1, 2, 3, 4, 4, 5});
        d["alignContent"] = Pick({1, 2, 3, 4, 6, 7});
        d["wrap"] = Pick({0, 0, 1, 2});
        if (Chance(3))
            d["padding"] = Edges(Pick({1, 2, 4}), false);
        // 1.9.3 keeps an item's first flex basis, floored by percent padding against the first space
        // offered; only the root's space is known from the start.
        if (depth > 0 && d.contains("padding"))
            for (json& e : d["padding"])
                if (e[2] == 2)
                    e = json::array({e[0], 6, 1});
        const int count = depth >= 3 ? 0 : Int(depth == 0 ? 6 : 4);
        json children = json::array();
        const bool parentPadded = d.contains("padding");
        const bool definiteBefore = definiteParent_;
        definiteParent_ = depth == 0 || (d.contains("width") && d["width"][1] == 1 && d.contains("height") &&
                                         d["height"][1] == 1);
        // 1.9.3 turns relative insets round along a reversed axis.
        const int direction = d["flexDirection"].get<int>();
        const bool keepsRelativeInsets =
            d["wrap"] == 0 && d["alignItems"] != 5 && ltr_ && (direction == 0 || direction == 2);
        for (int i = 0; i < count; ++i) {
            json c;
            // 1.9.3 lines up absolute children of multi-line containers with the in-flow ones.
            if (!parentPadded && d["wrap"] == 0 && Chance(6))
                c = Absolute(depth + 1, d["justify"].get<int>());
            else
                c = Item(depth + 1, keepsRelativeInsets, d["wrap"].get<int>(), direction <= 1);
            children.push_back(c);
        }
        definiteParent_ = definiteBefore;
        if (d["alignItems"] == 5)
            for (auto& c : children)
                c.erase("alignSelf");
        d["children"] = children;
        return d;
    }

    json Edges(int count, bool allowAuto)
    {
        json edges = json::array();
        for (int i = 0; i < count; ++i) {
            const int edge = Pick({0, 1, 2, 3, 8});
            // 1.9.3 reads auto only from a single edge, not from the all-edges shorthand.
            if (allowAuto && edge != 8 && Chance(6))
                edges.push_back({edge, nullptr, 3});
            else if (Chance(5))
                edges.push_back({edge, 1 + Int(10), 2});
            else
                edges.push_back({edge, Int(15), 1});
        }
        return edges;
    }

    json Length(int base, bool allowAuto)
    {
        const int kind = Int(allowAuto ? 4 : 3);
        if (kind == 0)
            return json::array({10 + Int(base), 1});
        if (kind == 1)
            return json::array({10 + Int(90), 2});
        if (kind == 2)
            return json::array({5 + Int(base / 2), 1});
        return json::array({nullptr, 3});
    }

    void Sizes(json& c)
    {
        if (Chance(3))
            c["width"] = Length(150, true);
        if (Chance(3))
            c["height"] = Length(150, true);
        if (Chance(6))
            c["minWidth"] = Length(100, false);
        if (Chance(6))
            c["minHeight"] = Length(100, false);
        if (Chance(6))
            c["maxWidth"] = Length(200, false);
        if (Chance(6))
            c["maxHeight"] = Length(200, false);
        if (Chance(8))
            c["aspectRatio"] = Pick({0.5, 1.0, 2.0, 1.5});
        // 1.9.3 resolves percentages inside an absolute box against the box's own size.
        if (insideAbsolute_)
            for (const char* key : {"minWidth", "minHeight", "maxWidth", "maxHeight", "width", "height"})
                if (c.contains(key) && c[key][1] == 2)
                    c[key] = json::array({10 + Int(90), 1});
        // A minimum above the maximum wins in CSS; 1.9.3 lets either win, depending on the step.
        for (const char* axis : {"Width", "Height"}) {
            const std::string min = std::string("min") + axis, max = std::string("max") + axis;
            if (!c.contains(min) || !c.contains(max))
                continue;
            if (c[min][1] != 1 || c[max][1] != 1)
                c.erase(max);
            else if (c[min][0].get<int>() > c[max][0].get<int>())
                std::swap(c[min], c[max]);
        }
    }

    json Item(int depth, bool relativeInsets, int parentWrap, bool parentColumn)
    {
        const bool autoMargins = parentWrap == 0;
        bool measured = false;
        json c = json::object();
        Sizes(c);
        if (depth < 3 && Chance(2))
            c = Container(depth, c);
        if (!c.contains("children") || c["children"].empty()) {
            c.erase("children");
            if (Chance(2)) {
                c["measure"] = {10 + Int(150), 10 + Int(10)};
                measured = true;
                // 1.9.3 resolves a measured leaf's percent padding against the space offered.
                c["padding"] = json::array();
                if (Chance(3))
                    c["padding"].push_back({Pick({0, 1, 2, 3, 8}), Int(8), 1});
            }
        }
        c["grow"] = Pick({0, 0, 1, 2});
        c["shrink"] = Pick({0, 1, 1});
        if (Chance(3))
            c["basis"] = Length(120, true);
        // 1.9.3 resolves a percent basis once per pass, against the first space it was offered.
        if (c.contains("basis") && c["basis"][1] == 2 && !definiteParent_)
            c["basis"] = json::array({10 + Int(100), 1});
        if (Chance(3))
            c["margin"] = Edges(1 + Int(2), autoMargins);
        // 1.9.3 leaves the margins out of an aspect ratio, and reads auto margins of items of a
        // multi-line container wrongly.
        // and adds margins to the cross size of items of a wrap-reverse container, and the cross
        // margins to the main size of items it stretches across the lines of a column.
        if (c.contains("aspectRatio") || parentWrap == 2 || (parentWrap == 1 && parentColumn))
            c.erase("margin");
        // 1.9.3 resolves a measured leaf's percent margins against the leaf's own width.
        if (measured && c.contains("margin"))
            for (json& e : c["margin"])
                if (e[2] == 2)
                    e = json::array({e[0], 4, 1});
        if (Chance(4))
            c["alignSelf"] = Pick({0, 1, 2, 3, 4});
        // 1.9.3 flexes an item with an aspect ratio without keeping the ratio.
        if (c.contains("aspectRatio"))
            c["grow"] = 0, c["shrink"] = 0;
        // 1.9.3 takes relative insets along the item's own axes, not its container's.
        const int ownDirection = c.value("flexDirection", 0);
        // 1.9.3 shrinks an item against its clamped basis, so a minimum can make it grow.
        if (c["shrink"] != 0) {
            c.erase("minWidth");
            c.erase("minHeight");
        }
        if (relativeInsets && (ownDirection == 0 || ownDirection == 2) && Chance(5))
            c["position"] = json::array({{Pick({0, 1, 2, 3}), Int(20) - 5, 1}});
        return c;
    }

    json Absolute(int depth, int parentJustify)
    {
        const bool insideBefore = insideAbsolute_;
        insideAbsolute_ = true;
        json c = depth < 3 && Chance(3) ? Container(depth) : json::object();
        insideAbsolute_ = insideBefore;
        if (c.contains("children") && c["children"].empty())
            c.erase("children");
        c["positionType"] = 2;
        // 1.9.3 resolves an absolute box's percent padding against the box itself.
        if (c.contains("padding")) {
            json points = json::array();
            for (const json& e : c["padding"])
                if (e[2] == 1)
                    points.push_back(e);
            c["padding"] = points;
        }
        json position = json::array();
        if (Chance(2)) {
            c["width"] = json::array({10 + Int(100), 1});
        } else {
            position.push_back({0, Int(30), 1});
            position.push_back({2, Int(30), 1});
        }
        if (Chance(2))
            c["height"] = json::array({10 + Int(100), 1});
        else if (Chance(2)) {
            position.push_back({1, Int(30), 1});
            position.push_back({3, Int(30), 1});
        } else if (c.contains("width")) {
            c["aspectRatio"] = Pick({0.5, 1.0, 2.0});
        } else {
            // 1.9.3 sizes an absolute box from its content differently; keep its height definite.
            c["height"] = json::array({10 + Int(100), 1});
        }
        if (Chance(3))
            position.push_back({Pick({0, 1, 2, 3}), Int(40), 1});
        // 1.9.3 places a box without main-axis insets at the start for space-around/evenly.
        if (parentJustify >= 4)
            position.push_back({0, Int(20), 1}), position.push_back({1, Int(20), 1});
        c["position"] = position;
        return c;
    }

    std::mt19937 rng_;
    bool ltr_ = true;
    bool definiteParent_ = true;
    bool insideAbsolute_ = false;
};

// Marks, in pre-order, the boxes whose origin lies left of or above their owner or the root in
// either layout, and the boxes inside them.
void NegativeOrigins(const json& d, const std::vector<std::array<float, 4>>& ours, const json& theirs, float oursX,
                     float oursY, float theirsX, float theirsY, std::size_t& next, std::vector<bool>& out,
                     bool inherited = false)
{
    const std::size_t n = next++;
    oursX += ours[n][0];
    oursY += ours[n][1];
    theirsX += theirs[n][0].get<float>();
    theirsY += theirs[n][1].get<float>();
    const bool negative = inherited || oursX < 0 || oursY < 0 || theirsX < 0 || theirsY < 0 || ours[n][0] < 0 ||
                          ours[n][1] < 0 || theirs[n][0].get<float>() < 0 || theirs[n][1].get<float>() < 0;
    out.push_back(negative);
    if (d.contains("children"))
        for (const json& c : d["children"])
            NegativeOrigins(c, ours, theirs, oursX, oursY, theirsX, theirsY, next, out, negative);
}

TEST(FlexLayoutOracle, RandomTreesMatchEveryBox)
{
    const Oracle oracle = FindOracle();
    if (!oracle.missing.empty())
        GTEST_SKIP() << oracle.missing;
    constexpr int kTrees = 1000;
    json trees = json::array();
    TreeGenerator generator(20261228);
    for (int i = 0; i < kTrees; ++i)
        trees.push_back(generator.Tree());
    const json out = RunOracle(oracle, "layout", json{{"trees", trees}}.dump());
    ASSERT_TRUE(out.contains("boxes"));
    // A few trees still meet 1.9.3 behaviours outside the generator's rules (float ties at half a
    // point, content-sized rows nested in rows); each is printed, and more than 1 % fails the test.
    int mismatched = 0, negativeNodes = 0, comparedNodes = 0;
    for (int i = 0; i < kTrees; ++i) {
        const json& t = trees[i];
        auto tree = FlexTest::Build(t["root"]);
        tree->root()->CalculateLayout(t["width"].get<float>(), t["height"].get<float>(),
                                      t["direction"] == 2 ? Direction::RTL : Direction::LTR);
        std::vector<std::array<float, 4>> ours;
        FlexTest::Boxes(tree->root(), ours);
        const json& theirs = out["boxes"][i];
        ASSERT_EQ(ours.size(), theirs.size());
        std::vector<bool> negative;
        std::size_t next = 0;
        NegativeOrigins(t["root"], ours, theirs, 0, 0, 0, 0, next, negative);
        for (std::size_t n = 0; n < ours.size(); ++n) {
            const std::array<float, 4> expected{theirs[n][0].get<float>(), theirs[n][1].get<float>(),
                                                theirs[n][2].get<float>(), theirs[n][3].get<float>()};
            if (negative[n]) {
                ++negativeNodes;
                continue;
            }
            ++comparedNodes;
            if (ours[n] != expected) {
                ++mismatched;
                std::cout << "tree " << i << " node " << n << ": ours " << ours[n][0] << "," << ours[n][1] << " "
                          << ours[n][2] << "x" << ours[n][3] << ", yoga " << expected[0] << "," << expected[1] << " "
                          << expected[2] << "x" << expected[3] << "\n"
                          << t.dump() << std::endl;
                break;
            }
        }
    }
    EXPECT_LE(mismatched, kTrees / 100) << "trees differ";
    std::cout << kTrees << " trees, " << comparedNodes << " boxes compared, " << mismatched
              << " trees differ; " << negativeNodes
              << " boxes left out for lying at negative coordinates, which 1.9.3 rounds towards zero" << std::endl;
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
