/*
 * Checks a view's style facade in its two modes. On a plain view a setter writes the layout node
 * and asks for layout. On a flex item with a property holder the setter stores a property, and
 * that property's change handler calls the same setters inside an ApplyScope, where they write the
 * node. Getters read the node in both modes, so storing a property that has no handler leaves them
 * unchanged.
 */
#include "controller/Properties/PropertyHolder.h"
#include "glass/core/Flex.h"
#include "glass/core/HasProperties.h"
#include "platform/flexlayout/FlexLayout.h"

#include "GlassScene.h"
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace GlassTest;
using Glass::FlexEdge;
using Glass::FlexGutter;
using Glass::View;
namespace FL = XqPlatform::FlexLayout;

TEST(Flex, AFreshViewHasTheInitialStyle)
{
    auto view = View::Make<View>(R(0, 0, 10, 10));
    const Glass::Flex& f = view->GetFlex();
    EXPECT_EQ(f.GetFlexDirection(), Glass::FlexDirection::Row);
    EXPECT_EQ(f.GetAlignContent(), Glass::FlexAlignment::Stretch);
    EXPECT_EQ(f.GetAlignItems(), Glass::FlexAlignment::Stretch);
    EXPECT_EQ(f.GetAlignSelf(), Glass::FlexAlignment::Auto);
    EXPECT_EQ(f.GetJustifyContent(), Glass::JustifyContent::FlexStart);
    EXPECT_EQ(f.GetFlexPosition(), Glass::FlexPosition::Relative);
    EXPECT_EQ(f.GetFlexShrink(), 1.0f);
    EXPECT_EQ(f.GetFlexGrow(), 0.0f);
    // Unset lengths, basis and flex read back as NaN, which needs std::isnan because NaN equals
    // nothing, itself included.
    EXPECT_TRUE(std::isnan(f.GetWidth()));
    EXPECT_TRUE(std::isnan(f.GetFlexBasis()));
    EXPECT_TRUE(std::isnan(f.GetFlex()));
    // The context holds the view's address, so code that has just the node can get back to its
    // view.
    EXPECT_EQ(view->GetNode().GetContext(), view.get());
    EXPECT_TRUE(view->IsFlexEnabled());
}

// On a plain view every setter writes the node and asks for layout.
TEST(Flex, SettersOfAPlainViewWriteTheNode)
{
    // Pairs a facade call with the node getter that should show it. A NaN in the expected value
    // stands for a length without a number, either auto or unset.
    struct Case {
        const char* name;
        std::function<void(Glass::Flex&)> set;
        std::function<FL::Value(const FL::Node&)> read;
        FL::Value expected;
    } cases[] = {
        {"max-width",
         [](Glass::Flex& f) { f.SetMaxWidth(150); },
         [](const FL::Node& n) { return n.GetMaxWidth(); },
         {150, FL::Unit::Point}},
        {"max-width %",
         [](Glass::Flex& f) { f.SetMaxWidthPercent(50); },
         [](const FL::Node& n) { return n.GetMaxWidth(); },
         {50, FL::Unit::Percent}},
        {"width auto",
         [](Glass::Flex& f) { f.SetWidthAuto(); },
         [](const FL::Node& n) { return n.GetWidth(); },
         {NAN, FL::Unit::Auto}},
        {"margin start",
         [](Glass::Flex& f) { f.SetMargin(FlexEdge::Start, 4); },
         [](const FL::Node& n) { return n.GetMargin(FL::Edge::Start); },
         {4, FL::Unit::Point}},
        {"margin auto",
         [](Glass::Flex& f) { f.SetMarginAuto(FlexEdge::Right); },
         [](const FL::Node& n) { return n.GetMargin(FL::Edge::Right); },
         {NAN, FL::Unit::Auto}},
        {"padding %",
         [](Glass::Flex& f) { f.SetPaddingPercent(FlexEdge::All, 5); },
         [](const FL::Node& n) { return n.GetPadding(FL::Edge::All); },
         {5, FL::Unit::Percent}},
        {"gap row",
         [](Glass::Flex& f) { f.SetGap(FlexGutter::Row, 3); },
         [](const FL::Node& n) { return n.GetGap(FL::Gutter::Row); },
         {3, FL::Unit::Point}},
        {"position top %",
         [](Glass::Flex& f) { f.SetPositionPercent(FlexEdge::Top, 25); },
         [](const FL::Node& n) { return n.GetPosition(FL::Edge::Top); },
         {25, FL::Unit::Percent}},
        {"basis",
         [](Glass::Flex& f) { f.SetFlexBasis(12); },
         [](const FL::Node& n) { return n.GetFlexBasis(); },
         {12, FL::Unit::Point}},
        {"height NaN is unset",
         [](Glass::Flex& f) { f.SetHeight(NAN); },
         [](const FL::Node& n) { return n.GetHeight(); },
         {NAN, FL::Unit::Undefined}},
    };
    for (const Case& c : cases) {
        auto view = View::Make<View>(R(0, 0, 10, 10));
        // Clears the pending layout request first; otherwise NeedsLayout after the setter would
        // hold whether or not the setter asked.
        view->LayoutIfNeeded();
        ASSERT_FALSE(view->NeedsLayout());
        c.set(view->GetFlex());
        const FL::Value v = c.read(view->GetNode());
        // The unit is compared separately from the number, as auto and undefined both come with
        // NaN and differ just in unit.
        EXPECT_EQ(v.unit, c.expected.unit) << c.name;
        if (std::isnan(c.expected.value))
            EXPECT_TRUE(std::isnan(v.value)) << c.name;
        else
            EXPECT_EQ(v.value, c.expected.value) << c.name;
        EXPECT_TRUE(view->NeedsLayout()) << c.name;
    }

    auto view = View::Make<View>(R(0, 0, 10, 10));
    Glass::Flex& f = view->GetFlex();
    f.SetGapPercent(FlexGutter::Column, 10);
    // Facade getters return the bare number: 10 percent reads as 10, and the unit has to be taken
    // from the node. The All gutter stays unset when Column is set.
    EXPECT_EQ(f.GetGap(FlexGutter::Column), 10);
    EXPECT_TRUE(std::isnan(f.GetGap(FlexGutter::All)));
    f.SetFlexPosition(Glass::FlexPosition::Absolute);
    EXPECT_EQ(f.GetFlexPosition(), Glass::FlexPosition::Absolute);
    f.SetJustifyContent(Glass::JustifyContent::SpaceEvenly);
    EXPECT_EQ(f.GetJustifyContent(), Glass::JustifyContent::SpaceEvenly);
    f.SetAlignContent(Glass::FlexAlignment::SpaceEvenly);
    EXPECT_EQ(f.GetAlignContent(), Glass::FlexAlignment::SpaceEvenly);
    f.SetAspectRatio(1.5f);
    EXPECT_EQ(f.GetAspectRatio(), 1.5f);
}

// Tells two marks apart: the node's dirty flag, raised by a real change of style and passed up to
// the parent's node, and the view's layout request, raised by the setter call itself.
TEST(Flex, TheSameValueTwiceDirtiesTheNodeOnce)
{
    auto parent = View::Make<View>(R(0, 0, 100, 100));
    auto child = View::Make<View>(R(0, 0, 10, 10));
    parent->AddChild(child);
    parent->LayoutIfNeeded();
    ASSERT_FALSE(parent->GetNode().IsDirty());
    child->GetFlex().SetFlexGrow(1);
    EXPECT_TRUE(parent->GetNode().IsDirty());
    parent->LayoutIfNeeded();
    child->GetFlex().SetFlexGrow(1);
    EXPECT_FALSE(parent->GetNode().IsDirty());
    EXPECT_TRUE(child->NeedsLayout());
}

// A flex item with a holder; "margin" and "flex" have did-set handlers that apply the property to
// the node with the apply depth raised, as the item properties do.
class Item : public View, public Glass::HasPropertiesBase, public Glass::Private::FlexItem {
public:
    // The holder reference is bound by its member initialiser before this body runs, though it is
    // declared below; the body depends on that.
    Item(MVTag tag, const Rect& frame) : View(tag, frame)
    {
        holder.AddProperty("margin", "Glass::FlexEdgeValues", Glass::FlexEdgeValues{});
        holder.AddProperty("flex", "Optional: Float", std::optional<float>{});
        // These two get no handler, so a store to them leaves the node alone and a test can see
        // the two steps apart.
        holder.AddProperty("max-width", "Glass::FlexFloat", Glass::FlexFloat{});
        holder.AddProperty("p-left", "Glass::FlexFloat", Glass::FlexFloat{});
        const Trackable& self = GetTrackable();
        holder.GetPropertyChangedSignal("margin").Connect(self, [this] {
            // Without the scope, the SetMargin calls below would store the property again and set
            // off this handler anew.
            Glass::Flex::ApplyScope scope(GetFlex());
            depthSeen = GetFlex().GetApplyDepth();
            const auto edges = holder.GetStoredValue<Glass::FlexEdgeValues>("margin");
            // Writes all nine edges, since the stored list does not say which one changed. With
            // Left 2 and Top 8 stored, those two get points and the other seven get NaN.
            for (int e = 0; e < 9; ++e) {
                const Glass::FlexFloat& m = edges.values[static_cast<std::size_t>(e)];
                const auto edge = static_cast<FlexEdge::Value>(e);
                // An unset entry clears its edge with NaN, so an edge removed from the list does
                // not keep its old value on the node.
                if (!m.IsSet())
                    GetFlex().SetMargin(edge, NAN);
                else if (m.unit == Glass::FlexUnit::Percent)
                    GetFlex().SetMarginPercent(edge, m.value);
                else if (m.unit == Glass::FlexUnit::Auto)
                    GetFlex().SetMarginAuto(edge);
                else
                    GetFlex().SetMargin(edge, m.value);
            }
        });
        // An empty optional turns into NaN, the facade's form of an unset flex.
        holder.GetPropertyChangedSignal("flex").Connect(self, [this] {
            Glass::Flex::ApplyScope scope(GetFlex());
            GetFlex().SetFlex(holder.GetStoredValue<std::optional<float>>("flex").value_or(NAN));
        });
    }
    Util::PropertyHolder& holder = *GetPropertyHolder();
    int depthSeen = 0;
};

TEST(Flex, AFlexItemsSettersGoThroughItsProperties)
{
    auto item = View::Make<Item>(R(0, 0, 10, 10));
    Glass::Flex& f = item->GetFlex();
    f.SetMargin(FlexEdge::Left, 2);
    // The setter for one edge starts from the stored list, so setting Top keeps the 2 already on
    // Left, and the handler then writes both.
    f.SetMargin(FlexEdge::Top, 8);
    const auto margin = item->holder.GetStoredValue<Glass::FlexEdgeValues>("margin");
    EXPECT_EQ(margin[FlexEdge::Top].value, 8);
    EXPECT_EQ(margin[FlexEdge::Top].unit, Glass::FlexUnit::Point);
    EXPECT_EQ(margin[FlexEdge::Left].value, 2);
    EXPECT_EQ(margin[FlexEdge::Bottom].unit, Glass::FlexUnit::Undefined);
    EXPECT_EQ(f.GetMargin(FlexEdge::Top), 8);
    EXPECT_EQ(f.GetMargin(FlexEdge::Left), 2);
    EXPECT_TRUE(std::isnan(f.GetMargin(FlexEdge::Right)));
    EXPECT_EQ(item->depthSeen, 1);
    EXPECT_EQ(f.GetApplyDepth(), 0);

    // The property keeps a NaN flex; the node's flex is unset.
    f.SetFlex(NAN);
    const auto flex = item->holder.GetStoredValue<std::optional<float>>("flex");
    // The NaN is stored as a filled optional, distinct from the empty one the property began with.
    ASSERT_TRUE(flex.has_value());
    EXPECT_TRUE(std::isnan(*flex));
    EXPECT_TRUE(std::isnan(f.GetFlex()));

    // Without a handler the property changes and the node does not.
    f.SetMaxWidth(150);
    EXPECT_EQ(item->holder.GetStoredValue<Glass::FlexFloat>("max-width").value, 150);
    EXPECT_TRUE(std::isnan(f.GetMaxWidth()));

    // Edges without properties, and container settings of an item, write the node.
    f.SetPosition(FlexEdge::Start, 4);
    EXPECT_EQ(f.GetPosition(FlexEdge::Start), 4);
    EXPECT_EQ(item->holder.GetStoredValue<Glass::FlexFloat>("p-left").unit, Glass::FlexUnit::Undefined);
    f.SetFlexDirection(Glass::FlexDirection::Column);
    EXPECT_EQ(f.GetFlexDirection(), Glass::FlexDirection::Column);
    // A property the holder lacks: nothing changes.
    f.SetFlexGrow(3);
    EXPECT_EQ(f.GetFlexGrow(), 0);
}

} // namespace
