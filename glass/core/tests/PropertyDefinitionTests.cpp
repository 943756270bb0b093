/*
 * Checks property definitions, tag types that carry a name, a type name, a default and an optional
 * did-set function, and how views register them in a property holder. A table compares the
 * built-in definitions with their expected names, types and defaults. The remaining tests use
 * Probe, a view with three properties of its own, to follow values from a style sheet or a setter
 * through the holder to the handler or the redraw. Handler runs are counted in static members
 * shared by all probes, so tests that count set the counter to zero before they rely on it.
 */
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/PropertySerializer.h"
#include "controller/Properties/StyleSheet.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/HasProperties.h"
#include "glass/core/Pane.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/ViewProperties.h"

#include "GlassScene.h"
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace PropertyDefinitionTest {

using namespace Glass;
using GlassTest::R;
using XqCore::Private::String;

using GlassTest::Same;

// The value type differs from row to row, so the check of the default is stored as a function over
// boost::any; this lets rows of different tags share one vector.
struct CatalogueRow {
    std::string name;
    std::string typeName;
    std::function<bool(const boost::any&)> isDefault;
    std::unique_ptr<PropertyDefinitionBase> definition;
};

// The row's check covers type and value together, because the pointer form of any_cast returns
// null for another type instead of throwing.
template <class Tag>
CatalogueRow Row(std::string name, std::string typeName, typename Tag::ValueType expected)
{
    return {std::move(name), std::move(typeName),
            [expected](const boost::any& value) {
                const auto* held = boost::any_cast<typename Tag::ValueType>(&value);
                return held && Same(*held, expected);
            },
            std::make_unique<Tag>()};
}

// An empty optional of the tag's type.
template <class Tag> CatalogueRow Unset(std::string name, std::string typeName)
{
    return {std::move(name), std::move(typeName),
            [](const boost::any& value) {
                const auto* held = boost::any_cast<typename Tag::ValueType>(&value);
                return held && !held->has_value();
            },
            std::make_unique<Tag>()};
}

TEST(PropertyDefinitions, TheCatalogueNamesTypesAndDefaults)
{
    namespace I = FlexItemProperties;
    namespace C = FlexContainerProperties;
    // A FlexFloat without a value has the unit Undefined, which is the default of all the offsets
    // and sizes below.
    const FlexFloat unset{};
    std::vector<CatalogueRow> rows;
    rows.push_back(Row<I::FlexPosition>("flex-position", "Enum: FlexPosition", FlexPosition::Relative));
    rows.push_back(Row<I::Top>("p-top", "Flex Float", unset));
    rows.push_back(Row<I::Left>("p-left", "Flex Float", unset));
    rows.push_back(Row<I::Right>("p-right", "Flex Float", unset));
    rows.push_back(Row<I::Bottom>("p-bottom", "Flex Float", unset));
    rows.push_back(Row<I::Margin>("margin", "Flex Edge Values", FlexEdgeValues{}));
    rows.push_back(Row<I::Padding>("padding", "Flex Edge Values", FlexEdgeValues{}));
    rows.push_back(Unset<I::FlexBasis>("flex-basis", "Optional: Float"));
    rows.push_back(Row<I::FlexGrow>("flex-grow", "Float", 0.0f));
    rows.push_back(Row<I::FlexShrink>("flex-shrink", "Float", 1.0f));
    rows.push_back(Unset<I::Flex>("flex", "Optional: Float"));
    rows.push_back(Row<I::AlignSelf>("align-self", "Enum: FlexAlignment", FlexAlignment::Auto));
    rows.push_back(Row<I::Width>("width", "Flex Float", unset));
    rows.push_back(Row<I::Height>("height", "Flex Float", unset));
    rows.push_back(Row<I::MinWidth>("min-width", "Flex Float", unset));
    rows.push_back(Row<I::MinHeight>("min-height", "Flex Float", unset));
    rows.push_back(Row<I::MaxWidth>("max-width", "Flex Float", unset));
    rows.push_back(Row<I::MaxHeight>("max-height", "Flex Float", unset));
    rows.push_back(Unset<I::AspectRatio>("aspect-ratio", "Optional: Float"));
    rows.push_back(Row<C::FlexDirection>("flex-direction", "Enum: FlexDirection", FlexDirection::Row));
    rows.push_back(Row<C::FlexWrap>("flex-wrap", "Enum: FlexWrap", FlexWrap::Nowrap));
    rows.push_back(
        Row<C::JustifyContent>("justify-content", "Enum: JustifyContent", JustifyContent::FlexStart));
    rows.push_back(Row<C::AlignItems>("align-items", "Enum: FlexAlignment", FlexAlignment::Stretch));
    rows.push_back(Row<C::AlignContent>("align-content", "Enum: FlexAlignment", FlexAlignment::Stretch));
    rows.push_back(Row<C::Overflow>("overflow", "Enum: Overflow", Overflow::Visible));
    rows.push_back(Row<C::Gap>("gap", "Flex Gutter Values", FlexGutterValues{}));
    rows.push_back(Row<LayoutContainerProperties::FlexEnabled>("FlexEnabled", "Bool", true));
    rows.push_back(Row<PaneProperties::BorderWidth>("BorderWidth", "Float", 1.0f));
    rows.push_back(Row<PaneProperties::CornerRadius>("CornerRadius", "Float4Dim", Private::Float4Dim(1.0f)));
    rows.push_back(Unset<PaneProperties::BorderColor>("BorderColor", "Optional: Glass::Color"));
    rows.push_back(
        Unset<PaneProperties::BackgroundColor>("BackgroundColor", "Optional: Glass::ColorOrGradient"));
    rows.push_back(
        Unset<AccessibilityProperties::ShouldIgnoreOverride>("AX Should Ignore Override", "Optional: Bool"));
    rows.push_back(Unset<AccessibilityProperties::Name>("AX Name", "Optional: std::string"));
    rows.push_back(Unset<URLButtonProperties::URL>("URL", "Optional: std::string"));
    rows.push_back(Row<ToolTipProperties::ToolTip>("ToolTip", "std::string", std::string()));

    for (const CatalogueRow& row : rows) {
        // Adds the property's name to any failure below, which would otherwise not say which row
        // it came from.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.definition->GetName(), row.name);
        EXPECT_EQ(row.definition->GetTypeName(), row.typeName);
        const Util::PropertyDeserializationResult initial = row.definition->GetDefaultValue();
        EXPECT_TRUE(initial.scratchSpace.empty());
        EXPECT_TRUE(row.isDefault(initial.value));
        // Every type name is one the property-type table gives serializers.
        EXPECT_TRUE(Private::GlobalPropertyData::GetPropertyTypeDataMap().count(row.typeName));
        // Rows build their definitions without an argument, and only a definition that was given a
        // function returns one.
        EXPECT_FALSE(row.definition->GetDidSet());
    }
}

TEST(PropertyDefinitions, DefaultsAndDidSetCopiesAreIndependentOfTheDefinition)
{
    const FlexItemProperties::Margin margin;
    Util::PropertyDeserializationResult first = margin.GetDefaultValue();
    // The cast to a reference changes the value inside the any, so the next line would see 4
    // points if the definition handed out shared storage.
    boost::any_cast<FlexEdgeValues&>(first.value)[FlexEdge::Top] = FlexFloat{4, FlexUnit::Point};
    EXPECT_EQ(boost::any_cast<FlexEdgeValues>(margin.GetDefaultValue().value)[FlexEdge::Top].unit,
              FlexUnit::Undefined);

    int runs = 0;
    const FlexItemProperties::Width width([&runs] { ++runs; });
    std::optional<std::function<void()>> didSet = width.GetDidSet();
    ASSERT_TRUE(didSet);
    (*didSet)();
    // The first copy has run and is dropped; a fresh copy still reaches the same counter, which
    // makes 2 runs.
    didSet.reset();
    (*width.GetDidSet())();
    EXPECT_EQ(runs, 2);
}

// A view with a group of its own: a counted handler, a property without one, a display property.
namespace ProbeProperties {
XQ_GLASS_PROPERTY(Level, FloatPropertyType, "Level", 0.5f);
XQ_GLASS_PROPERTY(Caption, StringPropertyType, "Caption", "none");
XQ_GLASS_DISPLAY_PROPERTY(Tint, OptionalProperty<ColorPropertyType>, "Tint");
using List = PropertyList<Level, Caption, Tint>;
} // namespace ProbeProperties

// HasProperties registers the list from its constructor. It is the last base, so the holder in
// HasPropertiesBase exists by then, while Probe's own members do not yet.
class Probe : public View, public HasPropertiesBase, public HasProperties<Probe, ProbeProperties::List> {
public:
    Probe(MVTag tag, const Rect& frame) : View(tag, frame), HasProperties(this) {}
    // Uses a holder owned by the caller, which has to outlive the view. The other constructor
    // leaves the base to provide one.
    Probe(MVTag tag, const Rect& frame, Util::PropertyHolder* holder)
        : View(tag, frame), HasPropertiesBase(holder), HasProperties(this)
    {
    }
    // The parameter only selects the handler by its tag type. Caption has no such overload and
    // therefore gets no handler.
    void didSet(ProbeProperties::Level)
    {
        ++levelRuns;
        // Read back through the holder, which shows that the new value is already stored when the
        // handler runs.
        seenLevel = GetPropertyValue<ProbeProperties::Level>();
    }

    // Static: a run during registration would precede the members' initialisation.
    static inline int levelRuns = 0;
    static inline float seenLevel = 0;
};

// A holder with a sheet whose class "big" gives Level 2.
struct StyledHolder {
    StyledHolder()
    {
        // The sheet holds values as text together with type names, so the serializer is taught the
        // types before the entry "2" of type Float is added.
        Private::GlobalPropertyData::RegisterAllTypes(serializer);
        sheet->AddProperty("big", "Level", "Float", "2");
        holder.SetStyleSheet(sheet);
    }
    Util::PropertySerializer serializer;
    std::shared_ptr<Util::StyleSheet> sheet = std::make_shared<Util::StyleSheet>(&serializer);
    Util::PropertyHolder holder;
};

TEST(HasProperties, RegistrationTakesStyleValuesRunsNoHandlerAndConnectsThroughTheView)
{
    Probe::levelRuns = 0;
    StyledHolder styled;
    // The class is set before the view exists, so Level is registered with the sheet's 2 and not
    // with its default of 0.5.
    styled.holder.SetValue(String("Class"), Util::ClassList("big"));
    auto probe = View::Make<Probe>(R(0, 0, 10, 10), &styled.holder);
    EXPECT_EQ(probe->GetPropertyHolder(), &styled.holder);
    EXPECT_EQ(probe->GetPropertyValue<ProbeProperties::Level>(), 2.0f);
    EXPECT_EQ(probe->GetPropertyValue<ProbeProperties::Caption>(), "none");
    // Taking a style value during registration is not a change and runs no handler.
    EXPECT_EQ(probe->levelRuns, 0);

    // Every store runs the handler, an equal value too; a value of another type runs nothing.
    EXPECT_TRUE(SetProperty<ProbeProperties::Level>(*probe, 3.0f));
    EXPECT_TRUE(SetProperty<ProbeProperties::Level>(*probe, 3.0f));
    // Level holds a float. A double is refused rather than converted, so the count below comes
    // from the two equal writes of 3 alone.
    EXPECT_FALSE(styled.holder.SetValue<double>(String("Level"), 4.0));
    EXPECT_EQ(probe->levelRuns, 2);
    EXPECT_EQ(probe->seenLevel, 3.0f);
    EXPECT_TRUE(SetProperty<ProbeProperties::Caption>(*probe, "set"));
    EXPECT_EQ(probe->GetPropertyValue<ProbeProperties::Caption>(), "set");

    // The borrowed holder outlives the view, and its handlers end with the view.
    probe.reset();
    // The store still succeeds on the holder, but the count stays at 2 because the handler went
    // away with the view.
    EXPECT_TRUE(styled.holder.SetValue<float>(String("Level"), 5.0f));
    EXPECT_EQ(styled.holder.GetValue<float>(String("Level")).value, 5.0f);
    EXPECT_EQ(Probe::levelRuns, 2);
}

TEST(HasProperties, ListsRegisterLastTagFirstAndANameTakenKeepsItsProperty)
{
    auto probe = View::Make<Probe>(R(0, 0, 10, 10));
    using Mixin = HasProperties<Probe, ProbeProperties::List>;
    // The list names Level, Caption, Tint, and the definitions come out in reverse: Tint, Caption,
    // Level.
    const auto definitions = Mixin::MakeDefinitions(probe.get());
    ASSERT_EQ(definitions.size(), 3u);
    EXPECT_EQ(definitions[0]->GetName(), "Tint");
    EXPECT_EQ(definitions[2]->GetName(), "Level");
    // Display properties and tags with a handler carry a function; the others none.
    EXPECT_TRUE(definitions[0]->GetDidSet());
    EXPECT_FALSE(definitions[1]->GetDidSet());
    EXPECT_TRUE(definitions[2]->GetDidSet());

    // The holder numbers records in registration order, "Class" first.
    const Util::PropertyHolder& holder = *probe->GetPropertyHolder();
    // "Class" has 1, Tint 2, Caption 3 and Level 4, which also explains the count of 4 properties
    // below.
    EXPECT_EQ(holder.FindProperty(String("Tint"))->second.ordinal, 2);
    EXPECT_EQ(holder.FindProperty(String("Level"))->second.ordinal, 4);

    // Registering the list again neither replaces a value nor doubles a handler.
    Probe::levelRuns = 0;
    EXPECT_TRUE(SetProperty<ProbeProperties::Level>(*probe, 2.0f));
    // One run came before this call and one comes after it. A handler connected twice would bring
    // the count to 3.
    probe->registerProperties(Mixin::MakeDefinitions(probe.get()));
    EXPECT_EQ(probe->GetPropertyValue<ProbeProperties::Level>(), 2.0f);
    EXPECT_EQ(holder.GetProperties().size(), 4u);
    EXPECT_TRUE(SetProperty<ProbeProperties::Level>(*probe, 2.0f));
    EXPECT_EQ(Probe::levelRuns, 2);
}

// A view registers its groups from its classes' shared tables exactly as from the groups'
// definitions: the same names, type names, value and default types, order and did-set connections.
TEST(HasProperties, SharedTablesRegisterWhatTheDefinitionsRegister)
{
    auto pane = View::Make<Pane>(R(0, 0, 10, 10));
    // Only the base, with no view and no list of its own, so its holder contains just what the
    // next lines register.
    struct Bare : HasPropertiesBase {
    } bare;
    Pane* view = pane.get();
    // The groups go in from the base classes towards Pane, with the accessibility group last. The
    // order matters because ordinals are compared below.
    bare.registerProperties(HasProperties<FlexItemView, FlexItemProperties::List>::MakeDefinitions(view));
    bare.registerProperties(HasProperties<FlexView, FlexContainerProperties::List>::MakeDefinitions(view));
    bare.registerProperties(HasProperties<LayoutContainer, LayoutContainerProperties::List>::MakeDefinitions(view));
    bare.registerProperties(HasProperties<Pane, PaneProperties::List>::MakeDefinitions(view));
    bare.registerProperties(HasProperties<Pane, AccessibilityProperties::List>::MakeDefinitions(view));

    const Util::PropertyHolder& made = *pane->GetPropertyHolder();
    const Util::PropertyHolder::PropertyMap& expected = bare.GetPropertyHolder()->GetProperties();
    // Equal sizes plus finding each expected name below mean that neither holder has a property
    // the other lacks.
    ASSERT_EQ(made.GetProperties().size(), expected.size());
    int connected = 0;
    for (const auto& [name, record] : expected) {
        const Util::PropertyHolder::PropertyEntry* entry = made.FindProperty(name);
        ASSERT_NE(entry, nullptr) << name.StdString();
        const Util::PropertyRecord& got = entry->second;
        EXPECT_EQ(got.typeName.value, record.typeName.value) << name.StdString();
        // Compares the types held, not the values.
        EXPECT_EQ(got.value.type(), record.value.type()) << name.StdString();
        EXPECT_EQ(got.defaultValue.type(), record.defaultValue.type()) << name.StdString();
        EXPECT_EQ(got.ordinal, record.ordinal) << name.StdString();
        EXPECT_EQ(got.changed.RecordCount(), record.changed.RecordCount()) << name.StdString();
        connected += static_cast<int>(record.changed.RecordCount());
    }
    // Guards the comparison of connection counts, which would also succeed if both sides had
    // connected nothing.
    EXPECT_GT(connected, 20) << "the flex and pane properties have did-set functions";
}

TEST(HasProperties, ADisplayPropertyRedrawsTheWholeViewAndNothingElseDoes)
{
    GlassTest::Scene scene;
    const std::shared_ptr<View> root = scene.window->GetRootView();
    // Keeps layout from moving the probe away from 10,20, the position the expected rectangle
    // depends on.
    root->SetFlexEnabled(false);
    auto probe = View::Make<Probe>(R(10, 20, 10, 10));
    root->AddChild(probe);
    scene.frame.LayoutGlassViewsIfNeeded();
    // Adding and laying out the probe may have dirtied the frame, so the list is emptied before
    // the first property is set.
    scene.frame.ClearDirtyRects();
    SetProperty<ProbeProperties::Caption>(*probe, "quiet");
    EXPECT_TRUE(scene.frame.GetDirtyRects().empty());
    SetProperty<ProbeProperties::Tint>(*probe, Color{1, 0, 0, 1});
    // The probe's full area with inclusive ends: 10 + 10 - 1 = 19 across and 20 + 10 - 1 = 29
    // down.
    EXPECT_EQ(scene.frame.GetDirtyRects(), (std::vector<UI::Rect>{{10, 19, 20, 29}}));
}

TEST(HasPropertiesBase, ClassesAreTheClassPropertyAndApplyTheirStyles)
{
    Probe::levelRuns = 0;
    auto probe = View::Make<Probe>(R(0, 0, 10, 10));
    EXPECT_TRUE(probe->GetClasses().empty());
    probe->SetClasses({"a", "b"});
    EXPECT_EQ(probe->GetClasses(), (std::vector<std::string>{"a", "b"}));
    // Setting the property directly and calling SetClasses reach the same data. Two spaces in a
    // row separate the names without producing an empty one.
    probe->GetPropertyHolder()->SetValue<Util::ClassList>(String("Class"), Util::ClassList("c  d"));
    EXPECT_EQ(probe->GetClasses(), (std::vector<std::string>{"c", "d"}));

    // A sheet applies to the view's properties; an empty one detaches and keeps what was applied.
    StyledHolder styled;
    probe->SetStyleSheet(styled.sheet);
    probe->SetClasses({"big"});
    EXPECT_EQ(probe->GetPropertyValue<ProbeProperties::Level>(), 2.0f);
    // Unlike during registration, a style value that arrives on an existing property counts as a
    // change and runs the handler once.
    EXPECT_EQ(probe->levelRuns, 1);
    // Also keeps the probe from holding on to a sheet whose serializer belongs to styled, which is
    // destroyed before the probe.
    probe->SetStyleSheet(nullptr);
    EXPECT_EQ(probe->GetPropertyHolder()->GetStyleSheet(), nullptr);
    EXPECT_EQ(probe->GetPropertyValue<ProbeProperties::Level>(), 2.0f);

    // "Class" of another type: nothing to read, nothing set.
    auto bare = View::Make<Probe>(R(0, 0, 10, 10), &styled.holder);
    // Writes into the record directly, because SetValue refuses a value of another type.
    styled.holder.FindProperty(String("Class"))->second.value = boost::any(1);
    // With an int stored under "Class" the call changes nothing, and GetClasses returns an empty
    // list instead of throwing.
    bare->SetClasses({"a"});
    EXPECT_TRUE(bare->GetClasses().empty());
}

} // namespace PropertyDefinitionTest
