/*
 * Tests how a property of a PropertyHolder follows a value reporter that is named in a
 * "$react(path)" text. The fixture builds a key-value tree, gives its root to the serializer as
 * context, and sends such texts through DeserializeProperty, which finds the reporter in the tree
 * and leaves the binding in the property record's scratch space. After that, a Set() on the
 * reporter emits its signal and the property takes the reporter's current value. The last tests
 * connect a reporter directly with ConnectValueReporterToProperty, where the caller holds the
 * returned binding and ends it by destroying it.
 */
#include "controller/Properties/ConnectValueReporterToProperty.h"
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/PropertySerializer.h"
#include "controller/Properties/detail/ScratchSpaceForConnectedValueReporter.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"

#include "PropertyTestSupport.h"
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Controller::KeyValueCodingMap;
using Controller::KVCAny;
using Controller::KVCObject;
using PropertyTest::EmissionCounter;
using PropertyTest::RegisterBasicTypes;
using PropertyTest::TestReporter;
using Util::ClassList;
using Util::PropertyHolder;
using Util::PropertySerializer;
using XqCore::Private::String;

// The parameter type matters: the pointer is converted to KVCObject* before it is wrapped. The
// "derived" entry below skips this step and keeps its own pointer type, which the serializer does
// not accept.
KVCAny Node(KVCObject* object)
{
    return KVCAny(object);
}

// A key-value tree as a canvas offers it: reporters at "r", "second", "a.b.c" and " r ", and things
// that are no reporter of unsigned int.
class BindingTest : public ::testing::Test {
protected:
    // The tree holds raw pointers to the fixture's members, so an entry is good only as long as
    // the member it names. The context has to be set before the first Bind(), because key paths
    // are looked up from it.
    BindingTest()
    {
        RegisterBasicTypes(serializer);
        // The template argument is spelled out so that the context is registered as the interface
        // pointer, not as a pointer to the map type.
        serializer.SetContext<Controller::KeyValueCoding*>(&root);
        root.emplace("r", Node(&reporter));
        root.emplace("second", Node(&second));
        // The same reporter under a key with blanks: the value cannot tell this path from "r",
        // only the text written back can.
        root.emplace(" r ", Node(&reporter));
        root.emplace("a", Node(&a));
        // With the next line this makes "a.b.c" a walk through two nested maps that ends at the
        // reporter.
        a.emplace("b", Node(&b));
        b.emplace("c", Node(&reporter));
        root.emplace("float", Node(&floatParam));
        root.emplace("enum", Node(&enumParam));
        // An unsigned int itself, not a reporter of one.
        root.emplace("plain", KVCAny(7u));
        root.emplace("derived", KVCAny(&reporter));
        // Stored as a pointer to exactly the reporter base class, the other pointer form that can
        // be bound beside KVCObject*.
        root.emplace("exact", KVCAny(static_cast<Controller::ValueReporter<unsigned int>*>(&second)));
        root.emplace("classes", Node(&classes));
        holder = std::make_unique<PropertyHolder>();
        // The default equals the first value of the reporter at "r", so binding to it sets an
        // equal value. Tests that expect an emission at connection rely on this.
        holder->AddProperty<unsigned int>("Size", "UInt", 3u);
    }

    // The returned notification announces the change once more when it is released. A caller that
    // drops the result has that emission behind it at the end of the statement; one that keeps it
    // can look at the state in between.
    PropertySerializer::PendingChangeNotification Bind(const char* keyPath, const char* property = "Size",
                                                       const char* type = "UInt")
    {
        return serializer.DeserializeProperty(*holder, property, type, String("$react(") + keyPath + ")");
    }
    // The name must exist, since the look-up result is dereferenced unchecked.
    Util::PropertyRecord& Record(const char* name = "Size") { return holder->FindProperty(name)->second; }
    unsigned int Size() const { return holder->GetValue<unsigned int>("Size").value; }
    String Written(const char* name = "Size")
    {
        // The third element of the triple is the value text, "$react(...)" for a bound property.
        auto triple = serializer.SerializePropertyByName(*holder, name);
        return triple ? std::get<2>(*triple) : String("<none>");
    }
    // The binding object held in the property's scratch space.
    Controller::ValueReporter<int>* Binding()
    {
        // The pointer form of any_cast gives null for an empty scratch space or another content,
        // so an unbound property yields null here. The binding is a reporter of int whatever the
        // value type of the property is.
        const auto* state =
            boost::any_cast<Util::PropertySerializer_detail::ScratchSpaceForConnectedValueReporter>(
                &Record().scratchSpace);
        return state ? dynamic_cast<Controller::ValueReporter<int>*>(state->connection.get()) : nullptr;
    }

    // Members are destroyed in reverse order, so the holder and its bindings go first, while the
    // reporters, the tree and the serializer still exist.
    KeyValueCodingMap root, a, b;
    TestReporter<unsigned int> reporter{3u};
    TestReporter<unsigned int> second{20u};
    TestReporter<ClassList> classes{ClassList(String("x y"))};
    Controller::FloatParamMemory floatParam{0.5f, {0.0f, 1.0f}};
    Controller::EnumParamMemory enumParam{1u, {0u, 4u}, std::vector<String>{}};
    PropertySerializer serializer;
    std::unique_ptr<PropertyHolder> holder;
};

TEST_F(BindingTest, BindingSetsThePropertyAtOnceAndOnEveryReport)
{
    // Connected before binding, so that the set made at connection is counted too.
    EmissionCounter changes(*holder, "Size");
    {
        // Kept in an inner scope to separate the two emissions: one from the set at connection,
        // one when the notification is released at the closing brace.
        auto notification = Bind("r");
        ASSERT_TRUE(notification.IsValid());
        EXPECT_EQ(1, changes.Take()) << "an equal value is still set at connection";
    }
    EXPECT_EQ(1, changes.Take()) << "and announced again on release";
    EXPECT_EQ(3u, Size());
    // The binding writes the value, not the default: the property stops following its default,
    // which stays 3.
    EXPECT_FALSE(Record().followsDefault);
    EXPECT_TRUE(Record().styleSheetOverridden);
    EXPECT_EQ(3u, boost::any_cast<unsigned int>(Record().defaultValue));

    // Every report is a set, even with an equal value, so this emits although 3 is already there.
    reporter.Set(3u);
    EXPECT_EQ(1, changes.Take());
    reporter.Set(4u);
    EXPECT_EQ(4u, Size());
    EXPECT_EQ(1, changes.Take());
    // The value carried by the announcement is ignored: the current one is read.
    reporter.Announce(99u);
    EXPECT_EQ(4u, Size());
    EXPECT_EQ(String("$react(r)"), Written());
}

TEST_F(BindingTest, KeyPathsAreWrittenBackAsGiven)
{
    // Each pass replaces the binding of the pass before. All three paths lead to the same
    // reporter, and the last one, "r", is what the Set(8) below goes through.
    for (const char* path : {"a.b.c", " r ", "r"}) {
        ASSERT_TRUE(Bind(path).IsValid()) << path;
        EXPECT_EQ(String("$react(") + path + ")", Written()) << path;
    }
    reporter.Set(8u);
    EXPECT_EQ(8u, Size());
}

TEST_F(BindingTest, ParametersAreReporters)
{
    ASSERT_TRUE(Bind("enum").IsValid());
    EXPECT_EQ(1u, Size());
    enumParam.SetValue(3u);
    EXPECT_EQ(3u, Size());
    // Binds over the live binding to the enum parameter; the value goes from 3 to the 20 of the
    // second reporter.
    ASSERT_TRUE(Bind("exact").IsValid()) << "exactly a reporter pointer";
    EXPECT_EQ(20u, Size());
}

TEST_F(BindingTest, UnbindableKeyPathsLeaveThePropertyAlone)
{
    // This conversion accepts any text and gives 1. A reactive text that fell through to it would
    // therefore succeed, so the invalid result expected below shows that the type is refused
    // first.
    PropertySerializer::AdvancedTypeRegistrationInfo unbindable;
    unbindable.SetFromTextFunction([](const std::string&, const boost::any&) {
        return boost::make_optional(Util::PropertyDeserializationResult{{}, boost::any(1u)});
    });
    serializer.RegisterTypeInfo("Plain", std::move(unbindable));
    holder->AddProperty<unsigned int>("Unbindable", "Plain", 3u);

    EmissionCounter changes(*holder, "Size");
    struct Case {
        const char* keyPath;
        const char* property;
        const char* type;
    };
    // In the last two cases the path is good and only the type is wrong: "Plain" offers no
    // binding, and "Size" is registered as "UInt", not "Int".
    const Case cases[] = {
        {"float", "Size", "UInt"},                          // a parameter of another value type
        {"a", "Size", "UInt"},                              // a container node
        {"a.b", "Size", "UInt"},                            // a container node further down
        {"nothing", "Size", "UInt"},                        // nothing at the path
        {"a.x.c", "Size", "UInt"},                          // nothing halfway
        {"", "Size", "UInt"},                               // the empty path
        {"plain", "Size", "UInt"},                          // a plain value
        {"derived", "Size", "UInt"},                        // a reporter under its own derived pointer type
        {"r", "Unbindable", "Plain"}, {"r", "Size", "Int"}, // checked before any binding
    };
    // "Size" is checked after the "Unbindable" case as well. A refusal must leave value, scratch
    // space and both flags as they were; the counter is read once, after the loop, and covers all
    // cases.
    for (const Case& c : cases) {
        EXPECT_FALSE(Bind(c.keyPath, c.property, c.type).IsValid()) << c.keyPath;
        EXPECT_EQ(3u, Size()) << c.keyPath;
        EXPECT_TRUE(Record().scratchSpace.empty());
        EXPECT_TRUE(Record().followsDefault);
        EXPECT_FALSE(Record().styleSheetOverridden);
    }
    EXPECT_EQ(0, changes.Count());

    // The same text binds elsewhere; here the serializer has no context to look the path up in.
    PropertySerializer withoutRoot;
    RegisterBasicTypes(withoutRoot);
    EXPECT_FALSE(withoutRoot.DeserializeProperty(*holder, "Size", "UInt", "$react(r)").IsValid());
    EXPECT_EQ(0, changes.Count());
}

// Asks about the type alone, without touching a property. "Class" is not among the types the test
// registers, so the serializer knows it by itself.
TEST_F(BindingTest, AcceptsOnlyReportersOfTheType)
{
    EXPECT_TRUE(serializer.AcceptsValueReporter("UInt", root.LookupKey("r")));
    EXPECT_TRUE(serializer.AcceptsValueReporter("UInt", root.LookupKey("enum")));
    EXPECT_TRUE(serializer.AcceptsValueReporter("UInt", root.LookupKey("exact")));
    EXPECT_FALSE(serializer.AcceptsValueReporter("UInt", root.LookupKey("derived")));
    EXPECT_FALSE(serializer.AcceptsValueReporter("UInt", root.LookupKey("float")));
    EXPECT_FALSE(serializer.AcceptsValueReporter("UInt", root.LookupKey("a")));
    EXPECT_FALSE(serializer.AcceptsValueReporter("UInt", root.LookupKey("plain")));
    EXPECT_TRUE(serializer.AcceptsValueReporter("Float", root.LookupKey("float")));
    EXPECT_TRUE(serializer.AcceptsValueReporter("Class", root.LookupKey("classes")));
    EXPECT_FALSE(serializer.AcceptsValueReporter("Unknown", root.LookupKey("r")));
}

TEST_F(BindingTest, AReporterDestroyedWhileBoundOrphansTheBinding)
{
    auto doomed = std::make_unique<TestReporter<unsigned int>>(11u);
    root["doomed"] = Node(doomed.get());
    ASSERT_TRUE(Bind("doomed").IsValid());
    EXPECT_EQ(11u, Size());
    doomed->Set(12u);
    EXPECT_EQ(12u, Size());
    // The tree still holds the raw pointer after this, so the entry must be erased before the path
    // is looked up again. The property keeps the last reported value, 12.
    doomed.reset();
    root.erase("doomed");
    EXPECT_EQ(12u, Size());
    EXPECT_EQ(String("$react(doomed)"), Written());
    // The binding object stays in the scratch space after its reporter is gone, which is why the
    // reactive text can still be written.
    ASSERT_NE(nullptr, Binding());
    EXPECT_EQ(42, Binding()->GetValue());
    // The orphaned binding is replaced like any other.
    ASSERT_TRUE(Bind("r").IsValid());
    reporter.Set(5u);
    EXPECT_EQ(5u, Size());
}

TEST_F(BindingTest, APlainValueEndsTheBinding)
{
    ASSERT_TRUE(Bind("r").IsValid());
    reporter.Set(5u);
    Trackable tracker;
    bool bindingDestroyed = false;
    // Has to be connected while the binding exists; the plain value below replaces the scratch
    // space that holds it.
    Binding()->DestroyedSignal().Connect(tracker, [&] { bindingDestroyed = true; });
    EmissionCounter changes(*holder, "Size");
    // The notification is a temporary, released within this statement, so its emission is already
    // counted when Take() runs.
    ASSERT_TRUE(serializer.DeserializeProperty(*holder, "Size", "UInt", "7").IsValid());
    EXPECT_TRUE(bindingDestroyed);
    EXPECT_EQ(1, changes.Take());
    EXPECT_EQ(5u, Size()) << "the binding's sets stopped the property from following its default";
    // A plain text sets the default. Since the property no longer follows it, the value stays 5
    // while the text written at the end is the "7" of the default.
    EXPECT_EQ(7u, boost::any_cast<unsigned int>(Record().defaultValue));
    reporter.Set(9u);
    EXPECT_EQ(5u, Size());
    EXPECT_EQ(0, changes.Count());
    EXPECT_EQ(String("7"), Written());
}

TEST_F(BindingTest, RebindingLeavesOnlyTheNewReporter)
{
    ASSERT_TRUE(Bind("r").IsValid());
    ASSERT_TRUE(Bind("second").IsValid());
    EXPECT_EQ(20u, Size());
    // The first reporter no longer has a connection to the property, so its 1 must not replace the
    // 20.
    reporter.Set(1u);
    EXPECT_EQ(20u, Size());
    second.Set(21u);
    EXPECT_EQ(21u, Size());
    EXPECT_EQ(String("$react(second)"), Written());
}

TEST_F(BindingTest, SetValueDoesNotEndABinding)
{
    ASSERT_TRUE(Bind("r").IsValid());
    // A direct set holds only until the next report, which writes over the 100.
    holder->SetValue<unsigned int>("Size", 100u);
    EXPECT_EQ(100u, Size());
    reporter.Set(6u);
    EXPECT_EQ(6u, Size());
}

TEST_F(BindingTest, AHolderDestroyedWhileBoundEndsItsBindings)
{
    ASSERT_TRUE(Bind("r").IsValid());
    // A second binding with another value type, so that destroying the holder has more than one
    // kind to end.
    holder->AddProperty<ClassList>("Class2", "Class", ClassList());
    ASSERT_TRUE(Bind("classes", "Class2", "Class").IsValid());
    holder.reset();
    reporter.Set(7u); // no handler may reach the destroyed holder (checked under the address sanitizer)
    classes.Set(ClassList(String("z")));
    EXPECT_EQ(7u, reporter.GetValue());
}

TEST_F(BindingTest, TheBindingObjectReportsAConstant)
{
    ASSERT_TRUE(Bind("r").IsValid());
    Controller::ValueReporter<int>* binding = Binding();
    ASSERT_NE(nullptr, binding);
    Trackable tracker;
    int announcements = 0;
    // The binding is a reporter itself, but reports of its source do not pass through it: its
    // value stays 42 and its signal stays silent.
    binding->GetValueChangedSignal().Connect(tracker, [&](const int&) { ++announcements; });
    reporter.Set(4u);
    reporter.Set(5u);
    EXPECT_EQ(42, binding->GetValue());
    EXPECT_EQ(0, announcements);
}

TEST_F(BindingTest, CopiesOfTheScratchSpaceShareTheBinding)
{
    ASSERT_TRUE(Bind("r").IsValid());
    {
        // Copying the any shares the connection object. The scope ends the copy's life before the
        // next report, which must still arrive.
        const boost::any copy = Record().scratchSpace;
        EXPECT_TRUE(
            boost::any_cast<Util::PropertySerializer_detail::ScratchSpaceForConnectedValueReporter>(&copy));
    }
    reporter.Set(9u);
    EXPECT_EQ(9u, Size()) << "destroying the copy left the binding alone";
}

TEST_F(BindingTest, ARefusedValueKeepsTheBindingInert)
{
    // Registered as "UInt" but holding an int: the reporter is accepted, its values are not.
    holder->AddProperty<int>("Signed", "UInt", -1);
    EmissionCounter changes(*holder, "Signed");
    // The notification is held to the end of the test, so the count covers the set tried at
    // connection and not the release.
    auto notification = Bind("r", "Signed");
    ASSERT_TRUE(notification.IsValid());
    EXPECT_EQ(0, changes.Count());
    reporter.Set(4u);
    // The unsigned 4 does not fit the int the property holds, so the set is refused and -1 stays,
    // while the binding remains and is written back.
    EXPECT_EQ(-1, holder->GetValue<int>("Signed").value);
    EXPECT_EQ(String("$react(r)"), Written("Signed"));
}

TEST_F(BindingTest, ClassListsBindToo)
{
    // "Class" is not added by the test: the holder has it from the start, and GetClasses() reads
    // it.
    ASSERT_TRUE(Bind("classes", "Class", "Class").IsValid());
    EXPECT_EQ((std::vector<String>{"x", "y"}), holder->GetClasses());
    classes.Set(ClassList(std::vector<String>{"z"}));
    EXPECT_EQ((std::vector<String>{"z"}), holder->GetClasses());
    EXPECT_EQ(String("$react(classes)"), Written("Class"));
}

TEST(ConnectValueReporterToProperty, FollowsUntilTheBindingIsDestroyed)
{
    PropertyHolder holder;
    holder.AddProperty<float>("Width", "Float", 1.0f);
    TestReporter<float> width(2.0f);
    // No serializer and no pending notification here: the property takes the reporter's 2.0 at
    // once, and following lasts as long as the returned object.
    auto binding = Util::ConnectValueReporterToProperty<float>(width, &holder, "Width");
    ASSERT_NE(nullptr, binding);
    EXPECT_EQ(2.0f, holder.GetValue<float>("Width").value);
    width.Set(3.0f);
    EXPECT_EQ(3.0f, holder.GetValue<float>("Width").value);
    binding.reset();
    width.Set(4.0f);
    EXPECT_EQ(3.0f, holder.GetValue<float>("Width").value);
}

// A handler of the property's change may destroy the binding (binding the property anew): the
// set finishes, and later announcements change nothing.
TEST(ConnectValueReporterToProperty, MayBeDestroyedByTheChangeItMakes)
{
    PropertyHolder holder;
    holder.AddProperty<float>("Width", "Float", 1.0f);
    TestReporter<float> width(2.0f);
    // Declared before the handler below, which captures it by reference and resets it.
    std::unique_ptr<Object> binding = Util::ConnectValueReporterToProperty<float>(width, &holder, "Width");
    Trackable t;
    int changes = 0;
    // Connected after the binding is made, so the set at connection is not counted and the first
    // change seen is the one to 3.0.
    holder.GetPropertyChangedSignal("Width").Connect(t, [&] {
        ++changes;
        binding.reset();
    });
    // The report makes the binding set the property, the change signal runs the handler, and the
    // handler destroys the binding while its own set is still on the call stack. Control then
    // returns through that set, which must not use the destroyed object.
    width.Set(3.0f);
    EXPECT_EQ(nullptr, binding);
    EXPECT_EQ(3.0f, holder.GetValue<float>("Width").value);
    width.Set(4.0f);
    EXPECT_EQ(3.0f, holder.GetValue<float>("Width").value);
    EXPECT_EQ(1, changes);
}

TEST(ConnectValueReporterToProperty, ABindingMayOutliveItsReporter)
{
    PropertyHolder holder;
    holder.AddProperty<float>("Width", "Float", 1.0f);
    auto width = std::make_unique<TestReporter<float>>(2.0f);
    auto binding = Util::ConnectValueReporterToProperty<float>(*width, &holder, "Width");
    // The reverse order of the usual one: the reporter goes first, and destroying the binding
    // afterwards must not reach back to it.
    width.reset();
    EXPECT_EQ(2.0f, holder.GetValue<float>("Width").value);
    binding.reset();
    EXPECT_EQ(2.0f, holder.GetValue<float>("Width").value);
}

} // namespace
