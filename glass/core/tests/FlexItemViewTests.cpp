/*
 * Checks the route a flex style value takes from a view's properties to its layout node. A value
 * enters through a facade setter, a typed property or serialized text and is stored in the view's
 * property holder; the property's change handler then writes the node with an apply depth raised.
 * The tests compare stored values, node values and laid-out frames, and expect the depth to be
 * back at 0 afterwards. Call order matters in places, as a layout pass has to clear the dirty
 * state that a later set is meant to raise.
 */
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/PropertySerializer.h"
#include "controller/Trackable.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/HasAccessibilityProperties.h"
#include "glass/core/PropertyTypeData.h"
#include "platform/flexlayout/FlexLayout.h"

#include "GlassScene.h"
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace FlexViewsTest {

using namespace Glass;
using GlassTest::R;
using XqCore::Private::String;
namespace FL = XqPlatform::FlexLayout;
namespace ItemTags = FlexItemProperties;
namespace ContainerTags = FlexContainerProperties;
using GlassTest::Same;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Compares the units first, and the numbers for points and percents alone. An undefined or auto
// length may hold NaN, which is unequal to itself, so comparing the numbers there would reject two
// equal lengths such as {NaN, Auto} and {NaN, Auto}.
bool SameLength(FL::Value a, FL::Value b)
{
    if (a.unit != b.unit)
        return false;
    return (a.unit != FL::Unit::Point && a.unit != FL::Unit::Percent) || a.value == b.value;
}

std::string Text(FL::Value v)
{
    // The order has to follow the values of FL::Unit, since the enumerator is the index. A unit
    // numbered 4 or higher would read past the end of the array.
    static const char* kUnits[] = {"undefined", "pt", "%", "auto"};
    return std::to_string(v.value) + kUnits[static_cast<int>(v.unit)];
}

// Every style value of a node, as text, so two nodes compare in one expectation.
std::string Style(const FL::Node& n)
{
    // Enumerations go in as their integers and floats as text. An unset number becomes the text of
    // a NaN, which can equal another such text, whereas the floats themselves would not.
    std::string s = std::to_string(int(n.GetFlexDirection())) + std::to_string(int(n.GetJustifyContent())) +
                    std::to_string(int(n.GetAlignContent())) + std::to_string(int(n.GetAlignItems())) +
                    std::to_string(int(n.GetAlignSelf())) + std::to_string(int(n.GetPositionType())) +
                    std::to_string(int(n.GetFlexWrap())) + std::to_string(int(n.GetOverflow())) + " " +
                    std::to_string(n.GetFlex()) + " " + std::to_string(n.GetFlexGrow()) + " " +
                    std::to_string(n.GetFlexShrink()) + " " + std::to_string(n.GetAspectRatio()) + " " +
                    Text(n.GetFlexBasis()) + " " + Text(n.GetWidth()) + " " + Text(n.GetHeight()) + " " +
                    Text(n.GetMinWidth()) + " " + Text(n.GetMinHeight()) + " " + Text(n.GetMaxWidth()) + " " +
                    Text(n.GetMaxHeight());
    for (int e = 0; e < 9; ++e)
        s += " " + Text(n.GetPosition(FL::Edge(e))) + Text(n.GetMargin(FL::Edge(e))) +
             Text(n.GetPadding(FL::Edge(e)));
    for (int g = 0; g < 3; ++g)
        s += " " + Text(n.GetGap(FL::Gutter(g)));
    return s;
}

// Folds over the tags of the list, which is passed just to deduce them. A property the view lacks
// gives an empty optional and counts as a mismatch. The && stops at the first mismatch, so a call
// reports at most one name; an empty list yields true.
template <class... Tags> bool AllDefaults(const HasPropertiesBase& view, PropertyList<Tags...>)
{
    return (... && [&] {
        const std::optional<typename Tags::ValueType> value = view.FindPropertyValue<Tags>();
        const bool same = value && Same(*value, Tags::DefaultValue());
        if (!same)
            ADD_FAILURE() << Tags::kName;
        return same;
    }());
}

TEST(FlexViews, FreshViewsHoldTheirGroupsAtTheDefaultsAndLeaveTheNodeAlone)
{
    const std::string bare = Style(View::Make<View>(R(0, 0, 10, 10))->GetNode());
    auto item = View::Make<FlexItemView>(R(0, 0, 10, 10));
    auto flexView = View::Make<FlexView>(R(0, 0, 10, 10));
    auto container = View::Make<LayoutContainer>(R(0, 0, 10, 10));
    // One "Class" record plus 19 item properties make 20. The flex view adds 7 container
    // properties for 27, and the layout container adds FlexEnabled for 28.
    EXPECT_EQ(item->GetPropertyHolder()->GetProperties().size(), 20u);
    EXPECT_EQ(flexView->GetPropertyHolder()->GetProperties().size(), 27u);
    EXPECT_EQ(container->GetPropertyHolder()->GetProperties().size(), 28u);
    EXPECT_TRUE(AllDefaults(*item, ItemTags::List{}));
    EXPECT_TRUE(AllDefaults(*flexView, ItemTags::List{}));
    EXPECT_TRUE(AllDefaults(*flexView, ContainerTags::List{}));
    EXPECT_TRUE(AllDefaults(*container, ContainerTags::List{}));
    EXPECT_TRUE(container->GetPropertyValue<LayoutContainerProperties::FlexEnabled>());
    for (View* view : {static_cast<View*>(item.get()), static_cast<View*>(flexView.get()),
                       static_cast<View*>(container.get())})
        EXPECT_EQ(Style(view->GetNode()), bare);

    // Installed in reverse list order, base class first: "Class" is record 1.
    const Util::PropertyHolder& holder = *container->GetPropertyHolder();
    auto ordinal = [&](const char* name) { return holder.FindProperty(String(name))->second.ordinal; };
    // Item properties take records 2 to 20, container properties 21 to 27 and the view's own
    // property 28, in agreement with the counts above. Reordering a property list or a base class
    // shifts these numbers.
    EXPECT_EQ(ordinal("aspect-ratio"), 2);
    EXPECT_EQ(ordinal("flex-position"), 20);
    EXPECT_EQ(ordinal("gap"), 21);
    EXPECT_EQ(ordinal("flex-direction"), 27);
    EXPECT_EQ(ordinal("FlexEnabled"), 28);
}

// A flex view whose properties are written through the serializer, as a layout file writes them.
struct TextWriter {
    TextWriter() { Private::GlobalPropertyData::RegisterAllTypes(serializer); }
    // Hands the type name recorded in the installed entry to the serializer, so callers give just
    // text. The cast throws std::bad_cast for a view without properties. A failed assertion
    // returns from this function alone; the calling test carries on.
    void Set(View& view, const char* name, const char* text)
    {
        Util::PropertyHolder& holder = *dynamic_cast<HasPropertiesBase&>(view).GetPropertyHolder();
        const auto* entry = holder.FindProperty(String(name));
        ASSERT_NE(entry, nullptr) << name;
        ASSERT_TRUE(
            serializer.DeserializeProperty(holder, String(name), entry->second.typeName.value, String(text))
                .IsValid())
            << name << " " << text;
    }
    Util::PropertySerializer serializer;
};

using NodeGetter = std::function<FL::Value(const FL::Node&)>;

struct LengthProperty {
    const char* name;
    NodeGetter get;
    // What auto gives: auto itself, or 0 points where the node has no auto form.
    bool takesAuto;
};

// Gives the node value that a stored length should produce. With takesAuto, {NaN, Auto} stays
// auto; without it, the result is 0 points. {7, Percent} passes through as 7 percent, while {3,
// Undefined} becomes undefined and its 3 is dropped.
FL::Value Expected(FlexFloat length, bool takesAuto)
{
    switch (length.unit) {
    case FlexUnit::Auto:
        return takesAuto ? FL::Value{kNaN, FL::Unit::Auto} : FL::Value{0, FL::Unit::Point};
    case FlexUnit::Point:
    case FlexUnit::Percent:
        // An infinite or NaN number counts as unset even under a point or percent unit: {kInf,
        // Point} gives undefined. The cast relies on both unit enumerations giving points and
        // percents the same numbers.
        if (std::isfinite(length.value))
            return FL::Value{length.value, static_cast<FL::Unit>(length.unit)};
        return FL::Value{kNaN, FL::Unit::Undefined};
    default:
        return FL::Value{kNaN, FL::Unit::Undefined};
    }
}

// Besides plain numbers this covers auto, undefined with and without a leftover number, and NaN or
// infinity under either unit. {0, Point} matters because a zero length has to stay distinct from
// an unset one.
const std::vector<FlexFloat> kLengths = {
    {5, FlexUnit::Point},      {7, FlexUnit::Percent},  {kNaN, FlexUnit::Auto},  {0, FlexUnit::Undefined},
    {3, FlexUnit::Undefined},  {kNaN, FlexUnit::Point}, {kInf, FlexUnit::Point}, {-kInf, FlexUnit::Percent},
    {kNaN, FlexUnit::Percent}, {0, FlexUnit::Point},
};

TEST(FlexViews, LengthsReachTheNodeByTheirUnit)
{
    // Width and height are the entries with an auto form; for the other eight an auto length
    // should arrive as 0 points.
    const std::vector<LengthProperty> single = {
        {"p-left", [](const FL::Node& n) { return n.GetPosition(FL::Edge::Left); }, false},
        {"p-top", [](const FL::Node& n) { return n.GetPosition(FL::Edge::Top); }, false},
        {"p-right", [](const FL::Node& n) { return n.GetPosition(FL::Edge::Right); }, false},
        {"p-bottom", [](const FL::Node& n) { return n.GetPosition(FL::Edge::Bottom); }, false},
        {"width", [](const FL::Node& n) { return n.GetWidth(); }, true},
        {"height", [](const FL::Node& n) { return n.GetHeight(); }, true},
        {"min-width", [](const FL::Node& n) { return n.GetMinWidth(); }, false},
        {"min-height", [](const FL::Node& n) { return n.GetMinHeight(); }, false},
        {"max-width", [](const FL::Node& n) { return n.GetMaxWidth(); }, false},
        {"max-height", [](const FL::Node& n) { return n.GetMaxHeight(); }, false},
    };
    auto view = View::Make<FlexView>(R(0, 0, 10, 10));
    Util::PropertyHolder& holder = *view->GetPropertyHolder();
    for (const LengthProperty& p : single)
        for (const FlexFloat& length : kLengths) {
            // From a different value first, so each case writes the node.
            holder.SetValue<FlexFloat>(String(p.name), FlexFloat{11, FlexUnit::Point});
            // The store must be accepted, or the comparison below would read the 11 points left by
            // the line before.
            ASSERT_TRUE(holder.SetValue<FlexFloat>(String(p.name), length));
            const FL::Value got = p.get(view->GetNode());
            EXPECT_TRUE(SameLength(got, Expected(length, p.takesAuto)))
                << p.name << " " << length.value << " unit " << int(length.unit) << " gave " << Text(got);
        }
    EXPECT_EQ(view->GetFlex().GetApplyDepth(), 0);

    // Lists: the one entry set, every other edge undefined; margin takes auto, padding and gap 0 pt.
    for (const FlexFloat& length : kLengths) {
        FlexEdgeValues edges;
        edges[FlexEdge::Top] = length;
        FlexGutterValues gutters;
        gutters[FlexGutter::Row] = length;
        holder.SetValue<FlexEdgeValues>(String("margin"), edges);
        holder.SetValue<FlexEdgeValues>(String("padding"), edges);
        holder.SetValue<FlexGutterValues>(String("gap"), gutters);
        const FL::Node& n = view->GetNode();
        const std::string c = std::to_string(length.value) + " unit " + std::to_string(int(length.unit));
        EXPECT_TRUE(SameLength(n.GetMargin(FL::Edge::Top), Expected(length, true))) << c;
        EXPECT_TRUE(SameLength(n.GetPadding(FL::Edge::Top), Expected(length, false))) << c;
        EXPECT_TRUE(SameLength(n.GetGap(FL::Gutter::Row), Expected(length, false))) << c;
        EXPECT_EQ(n.GetMargin(FL::Edge::Left).unit, FL::Unit::Undefined);
        EXPECT_EQ(n.GetPadding(FL::Edge::All).unit, FL::Unit::Undefined);
        EXPECT_EQ(n.GetGap(FL::Gutter::Column).unit, FL::Unit::Undefined);
    }

    // Optional floats: flex-basis in points or undefined; flex and aspect-ratio a number or cleared.
    struct OptionalCase {
        std::optional<float> value;
        FL::Value basis;
        float number;
    };
    // An empty optional, a NaN and an infinity should all clear the node, hence the same expected
    // values in three rows.
    const std::vector<OptionalCase> optionals = {
        {12.0f, {12, FL::Unit::Point}, 12.0f},
        {std::nullopt, {kNaN, FL::Unit::Undefined}, kNaN},
        {kNaN, {kNaN, FL::Unit::Undefined}, kNaN},
        {kInf, {kNaN, FL::Unit::Undefined}, kNaN},
    };
    for (const OptionalCase& c : optionals) {
        SCOPED_TRACE(c.value ? std::to_string(*c.value) : std::string("empty"));
        for (const char* name : {"flex-basis", "flex", "aspect-ratio"}) {
            // Starting from 1 makes the second store a change in each case, so a cleared result
            // can't be left over from the case before.
            holder.SetValue<std::optional<float>>(String(name), 1.0f);
            holder.SetValue<std::optional<float>>(String(name), c.value);
        }
        const FL::Node& n = view->GetNode();
        EXPECT_TRUE(SameLength(n.GetFlexBasis(), c.basis)) << Text(n.GetFlexBasis());
        for (const float got : {n.GetFlex(), n.GetAspectRatio()})
            EXPECT_TRUE(std::isnan(c.number) ? std::isnan(got) : got == c.number) << got;
    }
}

// Shrink goes to 0, away from the 1 of a fresh node, and grow to 2.5, away from 0, so a lost write
// would show.
TEST(FlexViews, EnumerationsAndFloatsReachTheNodeUnchanged)
{
    auto view = View::Make<LayoutContainer>(R(0, 0, 10, 10));
    ASSERT_TRUE(SetProperty<ItemTags::FlexPosition>(*view, FlexPosition::Absolute));
    SetProperty<ItemTags::AlignSelf>(*view, FlexAlignment::Baseline);
    SetProperty<ItemTags::FlexGrow>(*view, 2.5f);
    SetProperty<ItemTags::FlexShrink>(*view, 0.0f);
    SetProperty<ContainerTags::FlexDirection>(*view, FlexDirection::ColumnReverse);
    SetProperty<ContainerTags::FlexWrap>(*view, FlexWrap::WrapReverse);
    SetProperty<ContainerTags::JustifyContent>(*view, JustifyContent::SpaceEvenly);
    SetProperty<ContainerTags::AlignItems>(*view, FlexAlignment::Center);
    SetProperty<ContainerTags::AlignContent>(*view, FlexAlignment::SpaceAround);
    SetProperty<ContainerTags::Overflow>(*view, Overflow::Scroll);
    const FL::Node& n = view->GetNode();
    EXPECT_EQ(n.GetPositionType(), FL::PositionType::Absolute);
    EXPECT_EQ(n.GetAlignSelf(), FL::Align::Baseline);
    EXPECT_EQ(n.GetFlexGrow(), 2.5f);
    EXPECT_EQ(n.GetFlexShrink(), 0.0f);
    EXPECT_EQ(n.GetFlexDirection(), FL::FlexDirection::ColumnReverse);
    EXPECT_EQ(n.GetFlexWrap(), FL::Wrap::WrapReverse);
    EXPECT_EQ(n.GetJustifyContent(), FL::Justify::SpaceEvenly);
    EXPECT_EQ(n.GetAlignItems(), FL::Align::Center);
    EXPECT_EQ(n.GetAlignContent(), FL::Align::SpaceAround);
    EXPECT_EQ(n.GetOverflow(), FL::Overflow::Scroll);
}

// A flex item in a laid-out root, with the emissions of its "width" counted.
struct PropertyPath : ::testing::Test {
    // Lays the root out before connecting, so the tests start from a clean node and a count of 0.
    // The slot counts stores of "width" and notes the apply depth at the moment it runs.
    PropertyPath()
    {
        root->AddChild(item);
        root->LayoutIfNeeded();
        item->GetPropertyHolder()->GetPropertyChangedSignal(String("width")).Connect(tracker, [this] {
            ++stores;
            depthAfterHandler = item->GetFlex().GetApplyDepth();
        });
    }
    // Members are built in this order: flex refers into item, so item has to come before it, and
    // the constructor body needs both root and item.
    std::shared_ptr<View> root = View::Make<View>(R(0, 0, 200, 100));
    std::shared_ptr<FlexItemView> item = View::Make<FlexItemView>(R(0, 0, 10, 10));
    Flex& flex = item->GetFlex();
    Trackable tracker;
    int stores = 0;
    // Starts at -1 so that a recorded depth of 0 proves the slot ran.
    int depthAfterHandler = -1;
};

// Follows one width along the whole path: the facade stores {100, Point}, the change signal fires
// and the handler writes the node. The depth has to read 0 both in the fixture's slot and after
// the setter returns.
TEST_F(PropertyPath, FacadeSettersStoreThePropertyWhoseHandlerWritesTheNode)
{
    flex.SetWidth(100);
    const FlexFloat width = item->GetPropertyValue<ItemTags::Width>();
    EXPECT_EQ(width.value, 100);
    EXPECT_EQ(width.unit, FlexUnit::Point);
    EXPECT_TRUE(SameLength(item->GetNode().GetWidth(), {100, FL::Unit::Point}));
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(depthAfterHandler, 0);
    EXPECT_EQ(flex.GetApplyDepth(), 0);

    // The same value again: stored and handled again, the node stays clean.
    root->LayoutIfNeeded();
    ASSERT_FALSE(item->GetNode().IsDirty());
    flex.SetWidth(100);
    // Storing an equal value still emits, hence the second count, and the view asks for layout
    // although its node did not change.
    EXPECT_EQ(stores, 2);
    EXPECT_FALSE(item->GetNode().IsDirty());
    EXPECT_TRUE(item->NeedsLayout());
    flex.SetWidthPercent(50);
    EXPECT_TRUE(item->GetNode().IsDirty());
    EXPECT_EQ(item->GetPropertyValue<ItemTags::Width>().unit, FlexUnit::Percent);

    // Settings the item has no property for, and edges past the four, write only the node.
    flex.SetFlexDirection(FlexDirection::Column);
    EXPECT_EQ(item->GetNode().GetFlexDirection(), FL::FlexDirection::Column);
    flex.SetPosition(FlexEdge::Start, 4);
    EXPECT_TRUE(SameLength(item->GetNode().GetPosition(FL::Edge::Start), {4, FL::Unit::Point}));
    for (const auto& edge :
         {ItemTags::Left::kName, ItemTags::Top::kName, ItemTags::Right::kName, ItemTags::Bottom::kName})
        EXPECT_EQ(item->GetPropertyHolder()->GetValue<FlexFloat>(String(edge)).value.unit,
                  FlexUnit::Undefined);
}

// Each physical edge's position is stored in that edge's property, in points and in percent, whose
// handler writes the node: a style read or a copy of the properties sees it, and the item is laid
// out from that edge.
TEST_F(PropertyPath, EachPhysicalPositionGoesThroughItsEdgesProperty)
{
    // The expected frames follow from the 200 by 100 root: a right inset of 7 puts x at 200 - 7 -
    // 10 = 183, and a bottom inset of 7 puts y at 100 - 7 - 10 = 83.
    const struct {
        FlexEdge::Value edge;
        std::string_view name;
        FL::Edge node;
        View::Rect placed; // 10 by 10, 7 points in from that edge of the 200 by 100 root
    } cases[] = {
        {FlexEdge::Left, ItemTags::Left::kName, FL::Edge::Left, R(7, 0, 10, 10)},
        {FlexEdge::Top, ItemTags::Top::kName, FL::Edge::Top, R(0, 7, 10, 10)},
        {FlexEdge::Right, ItemTags::Right::kName, FL::Edge::Right, R(183, 0, 10, 10)},
        {FlexEdge::Bottom, ItemTags::Bottom::kName, FL::Edge::Bottom, R(0, 83, 10, 10)},
    };
    for (const auto& c : cases) {
        auto placed = View::Make<FlexItemView>(R(0, 0, 10, 10));
        root->AddChild(placed);
        Flex& f = placed->GetFlex();
        // Absolute position takes the item out of the flow, so its frame depends on its inset and
        // size and not on the fixture's item beside it.
        f.SetFlexPosition(FlexPosition::Absolute);
        f.SetWidth(10);
        f.SetHeight(10);
        // Percent first, then points: the second store has to replace the unit as well as the
        // number.
        f.SetPositionPercent(c.edge, 25);
        FlexFloat stored = placed->GetPropertyHolder()->GetValue<FlexFloat>(String(std::string(c.name))).value;
        EXPECT_EQ(stored.unit, FlexUnit::Percent) << c.name;
        EXPECT_EQ(stored.value, 25) << c.name;
        f.SetPosition(c.edge, 7);
        stored = placed->GetPropertyHolder()->GetValue<FlexFloat>(String(std::string(c.name))).value;
        EXPECT_EQ(stored.unit, FlexUnit::Point) << c.name;
        EXPECT_EQ(stored.value, 7) << c.name;
        EXPECT_TRUE(SameLength(placed->GetNode().GetPosition(c.node), {7, FL::Unit::Point})) << c.name;
        // Another item setting stored afterwards leaves the position as it was.
        f.SetFlexGrow(1);
        root->LayoutIfNeeded();
        EXPECT_EQ(placed->GetFrame(), c.placed) << c.name;
        placed->RemoveFromParent();
    }
}

// Margin is a single property that holds nine edges. Setting Top stores the whole list, and the
// handler writes the nine edges to the node, so the 5 points put directly on Left are cleared
// because the stored list has Left unset.
TEST_F(PropertyPath, OneMarginEdgeSetRewritesAllNine)
{
    // Written past the property: the next store of the list clears it again.
    item->GetNode().SetMargin(FL::Edge::Left, 5);
    flex.SetMargin(FlexEdge::Top, 8);
    const FlexEdgeValues margin = item->GetPropertyValue<ItemTags::Margin>();
    for (std::size_t e = 0; e < FlexEdge::kCount; ++e)
        EXPECT_EQ(margin.values[e].IsSet(), e == FlexEdge::Top) << e;
    EXPECT_TRUE(SameLength(item->GetNode().GetMargin(FL::Edge::Top), {8, FL::Unit::Point}));
    EXPECT_EQ(item->GetNode().GetMargin(FL::Edge::Left).unit, FL::Unit::Undefined);
}

TEST(FlexViews, StoringEveryDefaultBackKeepsTheLayout)
{
    auto root = View::Make<FlexView>(R(0, 0, 300, 100));
    std::vector<std::shared_ptr<FlexItemView>> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(View::Make<FlexItemView>(R(0, 0, 10, 10)));
        root->AddChild(items.back());
    }
    // The first item grows, the second is 50 wide, and the third has no width or content, so in
    // the 300 wide row they should get 250, 50 and 0.
    items[0]->GetFlex().SetFlexGrow(1);
    items[1]->GetFlex().SetWidth(50);
    root->LayoutIfNeeded();
    std::vector<View::Rect> before;
    for (const auto& i : items)
        before.push_back(i->GetFrame());

    // As the design tools' reset does: each property's own default stored back.
    for (const auto& i : items) {
        Util::PropertyHolder& holder = *i->GetPropertyHolder();
        for (const char* name : {"p-top", "p-left", "p-right", "p-bottom", "min-width", "min-height",
                                 "max-width", "max-height", "height"})
            holder.SetValue<FlexFloat>(String(name), FlexFloat{});
        holder.SetValue<FlexEdgeValues>(String("margin"), FlexEdgeValues{});
        holder.SetValue<FlexEdgeValues>(String("padding"), FlexEdgeValues{});
        holder.SetValue<std::optional<float>>(String("flex-basis"), std::nullopt);
        holder.SetValue<std::optional<float>>(String("aspect-ratio"), std::nullopt);
    }
    // Width is reset on the third item alone, since the second one's 50 points are part of the
    // layout being kept.
    items[2]->GetPropertyHolder()->SetValue<FlexFloat>(String("width"), FlexFloat{});
    root->GetPropertyHolder()->SetValue<FlexGutterValues>(String("gap"), FlexGutterValues{});
    root->LayoutIfNeeded();
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->GetFrame(), before[i]) << i;
    // The third item is 0 wide but stretched to the row's 100 in height. A height or max-height
    // default applied as 0 points would collapse it in the second pass.
    EXPECT_EQ(before[2].size.width, 0.0f);
    EXPECT_EQ(before[2].size.height, 100.0f);
}

TEST(FlexViews, FlexEnabledSwitchesTheChildNodesThroughItsProperty)
{
    auto container = View::Make<LayoutContainer>(R(0, 0, 100, 100));
    std::vector<std::shared_ptr<View>> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(View::Make<View>(R(0, 0, 10, 10)));
        container->AddChild(children.back());
    }
    FL::Node& node = container->GetNode();
    auto inChildOrder = [&] {
        if (node.GetChildCount() != children.size())
            return false;
        for (std::size_t i = 0; i < children.size(); ++i)
            if (node.GetChild(i) != &children[i]->GetNode())
                return false;
        return true;
    };
    ASSERT_TRUE(inChildOrder());

    // The view's own switch stores the property, whose handler switches.
    container->SetFlexEnabled(false);
    EXPECT_FALSE(container->GetPropertyValue<LayoutContainerProperties::FlexEnabled>());
    EXPECT_FALSE(container->IsFlexEnabled());
    // Switching off detaches the child nodes while the views stay children of the container, which
    // is how the nodes can return in the same order later.
    EXPECT_EQ(node.GetChildCount(), 0u);
    container->SetFlexEnabled(false);
    EXPECT_EQ(node.GetChildCount(), 0u);
    SetProperty<LayoutContainerProperties::FlexEnabled>(*container, true);
    EXPECT_TRUE(inChildOrder());
    SetProperty<LayoutContainerProperties::FlexEnabled>(*container, true);
    EXPECT_TRUE(inChildOrder());

    // A handler whose node write throws still lowers the apply depth.
    SetProperty<LayoutContainerProperties::FlexEnabled>(*container, false);
    // A node with a measure function counts as a leaf and refuses child nodes, so switching flex
    // back on throws std::logic_error while inserting them.
    node.SetMeasureFunction([](FL::Node*, float, FL::MeasureMode, float, FL::MeasureMode) {
        return FL::Size{1, 1};
    });
    EXPECT_THROW(SetProperty<LayoutContainerProperties::FlexEnabled>(*container, true), std::logic_error);
    // The depth has to fall during stack unwinding too; left raised, it would make later setters
    // act as if still inside a handler.
    EXPECT_EQ(container->GetFlex().GetApplyDepth(), 0);
    node.SetMeasureFunction(nullptr);
    // The property took the value before its handler threw; storing it again switches.
    SetProperty<LayoutContainerProperties::FlexEnabled>(*container, true);
    EXPECT_TRUE(inChildOrder());
}

// Builds one layout twice, from property texts and from direct node calls, and expects equal
// frames. A style changed in one half needs the same change in the other.
TEST(FlexViews, PropertyTextsLayOutAsTheSameStylesSetOnTheNodes)
{
    TextWriter texts;
    auto byText = View::Make<LayoutContainer>(R(0, 0, 300, 120));
    texts.Set(*byText, "padding", "10px");
    texts.Set(*byText, "gap", "6px");
    texts.Set(*byText, "justify-content", "SpaceBetween");
    // Enumerator text is mixed case in SpaceBetween and lower case in center; both have to parse.
    texts.Set(*byText, "align-items", "center");
    std::vector<std::shared_ptr<FlexItemView>> textItems;
    for (int i = 0; i < 4; ++i) {
        textItems.push_back(View::Make<FlexItemView>(R(0, 0, 10, 10)));
        byText->AddChild(textItems.back());
    }
    texts.Set(*textItems[0], "flex-grow", "1");
    texts.Set(*textItems[0], "margin", "left(4px) right(2%)");
    texts.Set(*textItems[0], "height", "30px");
    texts.Set(*textItems[1], "width", "25%");
    texts.Set(*textItems[1], "height", "auto");
    texts.Set(*textItems[1], "align-self", "Stretch");
    // Stretch with an auto height would fill the 100 points inside the padding; the maximum caps
    // it at 80.
    texts.Set(*textItems[1], "max-height", "80px");
    texts.Set(*textItems[2], "width", "40px");
    texts.Set(*textItems[2], "aspect-ratio", "2");
    // An absolute item leaves the flow, so this one takes no gap and no share of the row's free
    // space.
    texts.Set(*textItems[3], "flex-position", "Absolute");
    texts.Set(*textItems[3], "p-right", "5px");
    texts.Set(*textItems[3], "p-bottom", "10%");
    texts.Set(*textItems[3], "width", "20px");
    texts.Set(*textItems[3], "height", "20px");

    auto byNode = View::Make<View>(R(0, 0, 300, 120));
    std::vector<std::shared_ptr<View>> nodeItems;
    for (int i = 0; i < 4; ++i) {
        nodeItems.push_back(View::Make<View>(R(0, 0, 10, 10)));
        byNode->AddChild(nodeItems.back());
    }
    FL::Node& r = byNode->GetNode();
    r.SetPadding(FL::Edge::All, 10);
    r.SetGap(FL::Gutter::All, 6);
    r.SetJustifyContent(FL::Justify::SpaceBetween);
    r.SetAlignItems(FL::Align::Center);
    FL::Node& a = nodeItems[0]->GetNode();
    a.SetFlexGrow(1);
    a.SetMargin(FL::Edge::Left, 4);
    a.SetMarginPercent(FL::Edge::Right, 2);
    a.SetHeight(30);
    FL::Node& b = nodeItems[1]->GetNode();
    b.SetWidthPercent(25);
    b.SetHeightAuto();
    b.SetAlignSelf(FL::Align::Stretch);
    b.SetMaxHeight(80);
    FL::Node& c = nodeItems[2]->GetNode();
    c.SetWidth(40);
    c.SetAspectRatio(2);
    FL::Node& d = nodeItems[3]->GetNode();
    d.SetPositionType(FL::PositionType::Absolute);
    d.SetPosition(FL::Edge::Right, 5);
    d.SetPositionPercent(FL::Edge::Bottom, 10);
    d.SetWidth(20);
    d.SetHeight(20);

    byText->LayoutIfNeeded();
    byNode->LayoutIfNeeded();
    for (std::size_t i = 0; i < nodeItems.size(); ++i)
        EXPECT_EQ(textItems[i]->GetFrame(), nodeItems[i]->GetFrame()) << i;
    // Not a degenerate layout: the grown item takes the room the others leave.
    EXPECT_GT(textItems[0]->GetFrame().size.width, 100.0f);
    // The row has 280 inside its padding; less 70 and 40 for the other two items, two gaps of 6
    // and margins of 4 and 5.6, about 148 is left for the grown item. The absolute item ends 5
    // short of 300 and is 20 wide, so it starts at 275.
    EXPECT_EQ(textItems[3]->GetFrame().origin.x, 275.0f);
}

// A leaf that is no flex item view takes the item group directly, beside groups of its own.
class Leaf : public View,
             public HasPropertiesBase,
             public HasFlexItemProperties<Leaf>,
             public HasAccessibilityProperties<Leaf> {
public:
    // Bases are built in declaration order, so the view and the property base exist before the two
    // groups receive this and add their properties. Moving HasPropertiesBase after them would
    // break that order.
    Leaf(MVTag tag, const Rect& frame)
        : View(tag, frame), HasFlexItemProperties(this), HasAccessibilityProperties(this)
    {
    }
    using HasFlexItemProperties<Leaf>::didSet;
    // Declaring a didSet here hides inherited overloads of the same name, so the using declaration
    // above is needed to keep the flex handlers reachable through Leaf.
    void didSet(AccessibilityProperties::Name) { ++nameRuns; }
    int nameRuns = 0;
};

TEST(FlexViews, AnotherViewClassTakesTheItemGroupThroughTheMixin)
{
    auto leaf = View::Make<Leaf>(R(0, 0, 10, 10));
    // The 20 records of a flex item plus two accessibility properties.
    EXPECT_EQ(leaf->GetPropertyHolder()->GetProperties().size(), 22u);
    leaf->GetFlex().SetMaxHeight(30);
    EXPECT_EQ(leaf->GetPropertyValue<ItemTags::MaxHeight>().value, 30);
    EXPECT_TRUE(SameLength(leaf->GetNode().GetMaxHeight(), {30, FL::Unit::Point}));
    EXPECT_EQ(leaf->GetFlex().GetApplyDepth(), 0);
    SetProperty<AccessibilityProperties::Name>(*leaf, std::string("Gain"));
    SetProperty<AccessibilityProperties::ShouldIgnoreOverride>(*leaf, true);
    EXPECT_EQ(leaf->nameRuns, 1);
    EXPECT_EQ(leaf->GetPropertyValue<AccessibilityProperties::Name>(), std::optional<std::string>("Gain"));
}

} // namespace FlexViewsTest
