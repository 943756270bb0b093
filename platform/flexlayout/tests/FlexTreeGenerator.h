#pragma once

// Seeded random flex trees, as JSON, within what the engine shares with yoga-layout 1.9.3: no gap,
// no align-content space-evenly, and no absolute child whose placement 1.9.3 still does the old
// way (insets against the border box and percentages against the content box, so no padding on
// their parent; no margins, no static position from space-around or space-evenly); relative
// insets only where 1.9.3 keeps them (single-line containers without baselines).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>

namespace FlexTest {

using nlohmann::json;

class TreeGenerator {
public:
    // unbounded: every tree is laid out with no available size, sized by its content, so that
    // its root and the items measured in it offer their items no main size.
    explicit TreeGenerator(std::uint32_t seed, bool unbounded = false) : rng_(seed), unbounded_(unbounded) {}

    json Tree()
    {
        json t;
        t["width"] = 100 + Int(400);
        t["height"] = 100 + Int(400);
        // An unbounded space makes 1.9.3 abort on some trees with percentages, so they are points there.
        if (unbounded_)
            t["width"] = t["height"] = nullptr;
        t["direction"] = Chance(4) ? 2 : 1;
        ltr_ = t["direction"] == 1;
        json root = Container(0);
        if (!Chance(3))
            root["width"] = json::array({100 + Int(400), 1});
        if (Chance(2))
            root["height"] = json::array({100 + Int(400), 1});
        if (unbounded_)
            PercentsAsPoints(root);
        t["root"] = root;
        return t;
    }

private:
    int Int(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
    bool Chance(int oneIn) { return Int(oneIn) == 0; }
    // Lengths in tenths of a point now and then, whose float sums do not cancel exactly.
    double Tenths() { return Chance(3) ? Int(10) / 10.0 : 0.0; }
    template <class T> T Pick(std::initializer_list<T> values) { return *(values.begin() + Int(int(values.size()))); }

    // Lengths are [value, unit] and edges [edge, value, unit]; unit 2 is percent, 1 points.
    static void PercentsAsPoints(json& d)
    {
        for (auto& [key, v] : d.items()) {
            if (key == "children") {
                for (json& c : v)
                    PercentsAsPoints(c);
            } else if (v.is_array() && v.size() == 2 && v[1] == 2) {
                v[1] = 1;
            } else if (v.is_array() && v.size() > 0 && v[0].is_array()) {
                for (json& e : v)
                    if (e.size() == 3 && e[2] == 2)
                        e[2] = 1;
            }
        }
    }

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
                edges.push_back({edge, Int(15) + Tenths(), 1});
        }
        return edges;
    }

    json Length(int base, bool allowAuto)
    {
        const int kind = Int(allowAuto ? 4 : 3);
        if (kind == 0)
            return json::array({10 + Int(base) + Tenths(), 1});
        if (kind == 1)
            return json::array({10 + Int(90), 2});
        if (kind == 2)
            return json::array({5 + Int(base / 2) + Tenths(), 1});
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
            else if (c[min][0].get<double>() > c[max][0].get<double>())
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
                    c["padding"].push_back({Pick({0, 1, 2, 3, 8}), Int(8) + Tenths(), 1});
            }
        }
        c["grow"] = Pick({0, 0, 1, 2});
        c["shrink"] = Pick({0, 1, 1, 2});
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
    bool unbounded_ = false;
    bool ltr_ = true;
    bool definiteParent_ = true;
    bool insideAbsolute_ = false;
};

} // namespace FlexTest
