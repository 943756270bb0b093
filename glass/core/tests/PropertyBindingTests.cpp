/*
 * Tests the link from a parameter to a property: a text of the form $react(key path) is looked up
 * in a key-value tree, and the parameter found there then writes its value into a property holder.
 * The fixture joins tree, serializer and holder. Most tests bind through the serializer, while a
 * few call the connector directly and own the returned binding object themselves. The later tests
 * destroy the parameter, the holder and the binding in different orders.
 */
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "controller/Properties/ConnectValueReporterToProperty.h"
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/PropertySerializer.h"
#include "controller/Trackable.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/PropertyTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using Controller::KVCAny;
using Controller::KVCObject;
using Util::PropertyHolder;
using Util::PropertySerializer;
using XqCore::Private::String;

// A flex item's properties bound through the serializer filled from the table, over a key-value
// tree holding parameters.
class FlexBindingTest : public ::testing::Test {
protected:
    FlexBindingTest()
    {
        Glass::Private::GlobalPropertyData::RegisterAllTypes(serializer);
        serializer.SetContext<Controller::KeyValueCoding*>(&root);
        // The tree stores raw pointers to the parameters and owns none of them.
        root.emplace("grow", KVCAny(static_cast<KVCObject*>(grow.get())));
        root.emplace("other", KVCAny(static_cast<KVCObject*>(&other)));
        root.emplace("enabled", KVCAny(static_cast<KVCObject*>(&enabled)));
        holder = std::make_unique<PropertyHolder>();
        holder->AddProperty<float>("flex-grow", "Float", 0.0f);
        holder->AddProperty<Glass::FlexFloat>("width", "Flex Float", Glass::FlexFloat{});
        holder->AddProperty<std::optional<float>>("flex", "Optional: Float", std::nullopt);
        // False here, so that binding it to the parameter that is true makes a visible change.
        holder->AddProperty<bool>("FlexEnabled", "Bool", false);
        // Connected before any binding, so didSet also counts the write made while a binding is
        // being set up.
        holder->GetPropertyChangedSignal("flex-grow").Connect(tracker, [this] { ++didSet; });
    }

    // Turns "grow" into "$react(grow)" and returns whether the serializer accepted it.
    bool Bind(const char* property, const char* type, const char* keyPath)
    {
        return serializer.DeserializeProperty(*holder, property, type, String("$react(") + keyPath + ")")
            .IsValid();
    }
    float Grow() const { return holder->GetValue<float>("flex-grow").value; }

    Controller::KeyValueCodingMap root;
    // On the heap, unlike the other two, so that a test can destroy it before the holder.
    std::unique_ptr<Controller::FloatParamMemory> grow =
        std::make_unique<Controller::FloatParamMemory>(0.25f, value_range<float>{0.0f, 10.0f});
    Controller::FloatParamMemory other{7.0f, {0.0f, 10.0f}};
    Controller::BoolParamMemory enabled{true};
    PropertySerializer serializer;
    std::unique_ptr<PropertyHolder> holder;
    Trackable tracker;
    int didSet = 0;
};

TEST_F(FlexBindingTest, AFloatParameterBindsOnlyFloatProperties)
{
    EXPECT_TRUE(Bind("flex-grow", "Float", "grow"));
    EXPECT_EQ(Grow(), 0.25f);
    EXPECT_TRUE(Bind("FlexEnabled", "Bool", "enabled"));
    EXPECT_TRUE(holder->GetValue<bool>("FlexEnabled").value);

    // Neither a float parameter on a non-float type nor a bool parameter on a float is converted.
    // A refused binding leaves the property as it was: width and flex keep their defaults.
    EXPECT_FALSE(Bind("width", "Flex Float", "grow"));
    EXPECT_FALSE(Bind("flex", "Optional: Float", "grow"));
    EXPECT_FALSE(Bind("flex-grow", "Float", "enabled"));
    EXPECT_EQ(holder->GetValue<Glass::FlexFloat>("width").value.unit, Glass::FlexUnit::Undefined);
    EXPECT_FALSE(holder->GetValue<std::optional<float>>("flex").value);
    // The failed attempt with "enabled" did not disturb the earlier binding, which still
    // serializes as its source text.
    EXPECT_EQ(String("$react(grow)"), std::get<2>(*serializer.SerializePropertyByName(*holder, "flex-grow")));

    EXPECT_TRUE(serializer.AcceptsValueReporter("Float", root.at("grow")));
    EXPECT_FALSE(serializer.AcceptsValueReporter("Flex Float", root.at("grow")));
    // A bare number is a value, not something that reports changes, and a null object is refused
    // too.
    EXPECT_FALSE(serializer.AcceptsValueReporter("Float", KVCAny(1.0f)));
    EXPECT_FALSE(serializer.AcceptsValueReporter("Float", KVCAny(static_cast<KVCObject*>(nullptr))));
}

TEST_F(FlexBindingTest, TheConnectorSetsThePropertyBeforeItReturnsAndOnEveryEmission)
{
    // The null pointer is never dereferenced; its type alone selects the data for the Float
    // property type.
    const auto info = Glass::Private::GlobalPropertyData::GetPropertyTypeSerializationData(
        static_cast<Glass::FloatPropertyType*>(nullptr));
    float seen = -1.0f;
    // Connected before the binding is made, so seen can only become 0.25 through the write the
    // connector makes before it returns.
    holder->GetPropertyChangedSignal("flex-grow").Connect(tracker, [&] { seen = Grow(); });
    std::unique_ptr<Object> binding = info.connectValueReporter(root.at("grow"), *holder, "flex-grow");
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(seen, 0.25f);
    EXPECT_EQ(didSet, 1);

    // One write from connecting and two from these notifications make 3, although the value stays
    // 0.25 throughout.
    grow->NotifyValueChanged();
    grow->NotifyValueChanged();
    EXPECT_EQ(didSet, 3) << "an unchanged value is written again";
    grow->SetValue(4.0f);
    EXPECT_EQ(Grow(), 4.0f);
    // Written by hand, then overwritten by the next change.
    holder->SetValue<float>("flex-grow", 5.0f);
    grow->SetValue(6.0f);
    EXPECT_EQ(Grow(), 6.0f);

    // The returned object is the connection: destroying it ends the writes, and the property stays
    // at 6.
    binding.reset();
    grow->SetValue(8.0f);
    EXPECT_EQ(Grow(), 6.0f) << "an ended binding writes nothing";
}

TEST_F(FlexBindingTest, RebindingOrALiteralEndsTheFirstBinding)
{
    ASSERT_TRUE(Bind("flex-grow", "Float", "grow"));
    ASSERT_TRUE(Bind("flex-grow", "Float", "other"));
    EXPECT_EQ(Grow(), 7.0f);
    // The replaced source no longer reaches the property, which holds the 7 taken from "other".
    grow->SetValue(1.0f);
    EXPECT_EQ(Grow(), 7.0f);
    other.SetValue(2.0f);
    EXPECT_EQ(Grow(), 2.0f);

    // A literal replaces the default; the value, set by the binding, no longer follows it.
    ASSERT_TRUE(serializer.DeserializeProperty(*holder, "flex-grow", "Float", "3").IsValid());
    // The literal ended the second binding too: "other" moves to 9 while the property stays at 2.
    other.SetValue(9.0f);
    EXPECT_EQ(Grow(), 2.0f);
    EXPECT_EQ(boost::any_cast<float>(holder->FindProperty("flex-grow")->second.defaultValue), 3.0f);
}

TEST_F(FlexBindingTest, APropertyKeepsItsLastValueWhenTheReporterDies)
{
    ASSERT_TRUE(Bind("flex-grow", "Float", "grow"));
    grow->SetValue(3.0f);
    // The tree's entry goes first because it is a raw pointer to the object destroyed next.
    root.erase("grow");
    grow.reset();
    EXPECT_EQ(Grow(), 3.0f);
    // Destroys the holder explicitly after its reporter, so that this order of teardown is
    // exercised within the test.
    holder.reset();
}

TEST_F(FlexBindingTest, TheHolderMayGoFirst)
{
    ASSERT_TRUE(Bind("flex-grow", "Float", "grow"));
    holder.reset();
    // The parameter still emits after the bound holder is gone, and the emission must not reach
    // it.
    grow->SetValue(2.0f);
}

TEST_F(FlexBindingTest, ADirectBindingThatOutlivesItsHolderStaysInert)
{
    // Here the test owns the binding rather than the holder, so the binding is still alive when
    // the parameter emits after the holder's end.
    std::unique_ptr<Object> binding =
        Util::ConnectValueReporterToProperty<float>(*grow, holder.get(), "flex-grow");
    EXPECT_EQ(Grow(), 0.25f);
    holder.reset();
    grow->SetValue(2.0f);
    binding.reset();
}

TEST_F(FlexBindingTest, ANameTheHolderLacksBindsAndChangesNothing)
{
    const auto info = Glass::Private::GlobalPropertyData::GetPropertyTypeSerializationData(
        static_cast<Glass::FloatPropertyType*>(nullptr));
    // The connector does not report the missing name: it returns a binding that neither creates
    // the property nor touches the existing one.
    std::unique_ptr<Object> binding = info.connectValueReporter(root.at("grow"), *holder, "flex-shrink");
    EXPECT_NE(binding, nullptr);
    grow->SetValue(5.0f);
    EXPECT_EQ(holder->FindProperty("flex-shrink"), nullptr);
    EXPECT_EQ(Grow(), 0.0f);
    EXPECT_EQ(didSet, 0);
}

} // namespace
