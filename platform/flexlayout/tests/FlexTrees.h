#pragma once

// Trees described as JSON (the form the yoga-layout oracle reads too), built as engine nodes.
#include "platform/flexlayout/FlexLayout.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace FlexTest {

using XqPlatform::FlexLayout::Edge;
using XqPlatform::FlexLayout::MeasureMode;
using XqPlatform::FlexLayout::Node;
using XqPlatform::FlexLayout::Size;

// A measured leaf's content: a text of textWidth points wrapped into lines of lineHeight. The
// oracle script computes the same in double precision from the same float inputs.
struct TextLeaf {
    double textWidth = 0;
    double lineHeight = 0;
    int calls = 0;
};

inline Size MeasureText(Node* node, float width, MeasureMode widthMode, float height, MeasureMode heightMode)
{
    auto* text = static_cast<TextLeaf*>(node->GetContext());
    ++text->calls;
    double w = text->textWidth;
    if (widthMode == MeasureMode::Exactly)
        w = width;
    else if (widthMode == MeasureMode::AtMost)
        w = std::min<double>(text->textWidth, width);
    const double lines =
        w >= 1 ? std::max(1.0, std::ceil(text->textWidth / w - 1e-9)) : std::max(1.0, std::ceil(text->textWidth));
    double h = lines * text->lineHeight;
    if (heightMode == MeasureMode::Exactly)
        h = height;
    else if (heightMode == MeasureMode::AtMost)
        h = std::min<double>(h, height);
    return {static_cast<float>(w), static_cast<float>(h)};
}

// Owns the nodes of a built tree; nodes are listed in pre-order.
struct Tree {
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<std::unique_ptr<TextLeaf>> texts;
    Node* root() const { return nodes.front().get(); }
    ~Tree()
    {
        // Children first, so that no node outlives the owner it points to.
        while (!nodes.empty())
            nodes.pop_back();
    }
};

inline void ApplyLength(Node* n, const nlohmann::json& v, void (Node::*points)(float), void (Node::*percent)(float),
                        void (Node::*autoForm)())
{
    const float value = v[0].is_null() ? NAN : v[0].get<float>();
    const int unit = v[1].get<int>();
    if (unit == 3 && autoForm)
        (n->*autoForm)();
    else if (unit == 2)
        (n->*percent)(value);
    else
        (n->*points)(value);
}

// An edge's length [value, unit]; unit 3 (auto) is for margins.
inline void ApplyEdgeLength(Node* n, Edge edge, const nlohmann::json& v, void (Node::*points)(Edge, float),
                            void (Node::*percent)(Edge, float))
{
    const float value = v[0].is_null() ? NAN : v[0].get<float>();
    const int unit = v[1].get<int>();
    if (unit == 3)
        n->SetMarginAuto(edge);
    else if (unit == 2)
        (n->*percent)(edge, value);
    else
        (n->*points)(edge, value);
}

inline Node* BuildNode(Tree& tree, const nlohmann::json& d)
{
    using namespace XqPlatform::FlexLayout;
    tree.nodes.push_back(std::make_unique<Node>());
    Node* n = tree.nodes.back().get();
    if (d.contains("flexDirection"))
        n->SetFlexDirection(FlexDirection(d["flexDirection"].get<int>()));
    if (d.contains("justify"))
        n->SetJustifyContent(Justify(d["justify"].get<int>()));
    if (d.contains("alignItems"))
        n->SetAlignItems(Align(d["alignItems"].get<int>()));
    if (d.contains("alignSelf"))
        n->SetAlignSelf(Align(d["alignSelf"].get<int>()));
    if (d.contains("alignContent"))
        n->SetAlignContent(Align(d["alignContent"].get<int>()));
    if (d.contains("wrap"))
        n->SetFlexWrap(Wrap(d["wrap"].get<int>()));
    if (d.contains("overflow"))
        n->SetOverflow(Overflow(d["overflow"].get<int>()));
    if (d.contains("positionType"))
        n->SetPositionType(PositionType(d["positionType"].get<int>()));
    if (d.contains("grow"))
        n->SetFlexGrow(d["grow"].get<float>());
    if (d.contains("shrink"))
        n->SetFlexShrink(d["shrink"].get<float>());
    if (d.contains("basis"))
        ApplyLength(n, d["basis"], &Node::SetFlexBasis, &Node::SetFlexBasisPercent, &Node::SetFlexBasisAuto);
    if (d.contains("width"))
        ApplyLength(n, d["width"], &Node::SetWidth, &Node::SetWidthPercent, &Node::SetWidthAuto);
    if (d.contains("height"))
        ApplyLength(n, d["height"], &Node::SetHeight, &Node::SetHeightPercent, &Node::SetHeightAuto);
    if (d.contains("minWidth"))
        ApplyLength(n, d["minWidth"], &Node::SetMinWidth, &Node::SetMinWidthPercent, nullptr);
    if (d.contains("minHeight"))
        ApplyLength(n, d["minHeight"], &Node::SetMinHeight, &Node::SetMinHeightPercent, nullptr);
    if (d.contains("maxWidth"))
        ApplyLength(n, d["maxWidth"], &Node::SetMaxWidth, &Node::SetMaxWidthPercent, nullptr);
    if (d.contains("maxHeight"))
        ApplyLength(n, d["maxHeight"], &Node::SetMaxHeight, &Node::SetMaxHeightPercent, nullptr);
    for (const auto& [key, points, percent] :
         {std::tuple{"margin", &Node::SetMargin, &Node::SetMarginPercent},
          std::tuple{"padding", &Node::SetPadding, &Node::SetPaddingPercent},
          std::tuple{"position", &Node::SetPosition, &Node::SetPositionPercent}}) {
        if (!d.contains(key))
            continue;
        for (const auto& e : d[key])
            ApplyEdgeLength(n, Edge(e[0].get<int>()), nlohmann::json::array({e[1], e[2]}), points, percent);
    }
    if (d.contains("gap"))
        for (const auto& g : d["gap"]) {
            if (g[2].get<int>() == 2)
                n->SetGapPercent(Gutter(g[0].get<int>()), g[1].get<float>());
            else
                n->SetGap(Gutter(g[0].get<int>()), g[1].get<float>());
        }
    if (d.contains("aspectRatio"))
        n->SetAspectRatio(d["aspectRatio"].get<float>());
    if (d.contains("measure") && !d["measure"].is_null()) {
        tree.texts.push_back(std::make_unique<TextLeaf>());
        tree.texts.back()->textWidth = d["measure"][0].get<double>();
        tree.texts.back()->lineHeight = d["measure"][1].get<double>();
        n->SetContext(tree.texts.back().get());
        n->SetMeasureFunction(&MeasureText);
    }
    if (d.contains("children"))
        for (const auto& c : d["children"]) {
            Node* child = BuildNode(tree, c);
            n->InsertChild(child, static_cast<std::ptrdiff_t>(n->GetChildCount()));
        }
    return n;
}

inline std::unique_ptr<Tree> Build(const nlohmann::json& root)
{
    auto tree = std::make_unique<Tree>();
    BuildNode(*tree, root);
    return tree;
}

inline void Boxes(const Node* n, std::vector<std::array<float, 4>>& out)
{
    out.push_back({n->GetLayoutLeft(), n->GetLayoutTop(), n->GetLayoutWidth(), n->GetLayoutHeight()});
    for (std::size_t i = 0; i < n->GetChildCount(); ++i)
        Boxes(n->GetChild(i), out);
}

// A tree whose boxes (every node, pre-order, as left, top, width, height) were worked out by hand
// from the CSS rules, laid out in an unbounded space; yogaAgrees where 1.9.3 gives the same
// (given the bases in points as main sizes, which it always takes).
struct WorkedTree {
    const char* name;
    nlohmann::json root;
    std::vector<std::array<float, 4>> boxes;
    bool yogaAgrees;
};

// Trees where shrinking and growing items freeze at their limits, and flex bases in containers
// whose main size is or is not definite.
inline std::vector<WorkedTree> FreezingAndDefinitenessTrees()
{
    using nlohmann::json;
    const json absoluteBox = {{"positionType", 2}, {"width", {10, 1}}, {"height", {10, 1}},
                              {"position", {{0, 0, 1}, {1, 0, 1}}}};
    return {
        // The free space is -53.2; the padded item stops at its padding (28.2) and the other at 0,
        // and with both frozen nothing is left to share.
        {"every shrinking item frozen at its floor",
         {{"width", {100, 1}},
          {"height", {50, 1}},
          {"children",
           {{{"height", {52, 1}}},
            {{"shrink", 1}, {"padding", {{8, 14.1, 1}}}},
            {{"shrink", 2}, {"height", {23, 1}}}}}},
         {{0, 0, 100, 50}, {0, 0, 100, 52}, {0, 52, 100, 28}, {0, 80, 100, 0}},
         true},
        // The free space is -60; the item shrinking by a tenth would reach 40 and stops at its
        // minimum of 80, which it keeps once it is the only one frozen.
        {"a lone shrinking item frozen at its minimum",
         {{"width", {100, 1}},
          {"height", {50, 1}},
          {"children", {{{"height", {100, 1}}, {"shrink", 0.1}, {"minHeight", {80, 1}}}, {{"height", {10, 1}}}}}},
         {{0, 0, 100, 50}, {0, 0, 100, 80}, {0, 80, 100, 10}},
         false},
        {"a basis in points sizes containers that have no height",
         {{"children", {{{"children", {{{"basis", {53, 1}}}}}}}}},
         {{0, 0, 0, 53}, {0, 0, 0, 53}, {0, 0, 0, 53}},
         true},
        // The inner column is 34 high only through its content, so 25 % of it is not definite.
        {"a percent basis in a column sized by its content is the content size",
         {{"width", {100, 1}},
          {"children", {{{"children", {{{"height", {20, 1}}}, {{"basis", {25, 2}}, {"measure", {10, 14}}}}}}}}},
         {{0, 0, 100, 34}, {0, 0, 100, 34}, {0, 0, 100, 20}, {0, 20, 100, 14}},
         true},
        // Measured at most 100 high, the growing column holds only an absolute box: nothing to
        // space around, so its content is its minimum, and it grows into what is left.
        {"space-around in a column of absolute boxes alone",
         {{"width", {100, 1}},
          {"height", {100, 1}},
          {"children",
           {{{"justify", 4}, {"grow", 1}, {"minHeight", {13, 1}}, {"children", {absoluteBox}}},
            {{"height", {20, 1}}}}}},
         {{0, 0, 100, 100}, {0, 0, 100, 80}, {0, 0, 10, 10}, {0, 80, 100, 20}},
         false},
    };
}

} // namespace FlexTest
