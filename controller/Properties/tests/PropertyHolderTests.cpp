/*
 * Exercises a store of named, typed properties: registration, typed reads and writes, defaults,
 * change signals, class names and values taken from a style sheet. The first tests use a holder
 * alone, the StyledHolder tests attach a shared sheet. A property keeps both a value and a
 * default. A default, also one from the sheet, reaches the value only while the property follows
 * its default, and the holder's SetValue ends that. Emission counters show how many announcements
 * a step causes, so the order of steps within a test matters.
 */
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/StyleSheet.h"
#include "controller/ParamMemory.h"

#include "PropertyTestSupport.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using PropertyTest::EmissionCounter;
using PropertyTest::SheetFixture;
using Util::ClassList;
using Util::PropertyHolder;
using XqCore::Private::String;

using Names = std::vector<String>;

TEST(PropertyHolder, StartsWithAnEmptyClassProperty)
{
    PropertyHolder holder;
    ASSERT_EQ(1u, holder.GetProperties().size());
    const auto* entry = holder.FindProperty("Class");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ("Class", entry->second.typeName.value);
    EXPECT_EQ(1, entry->second.ordinal);
    const auto classes = holder.GetValue<ClassList>("Class");
    ASSERT_TRUE(classes.valid);
    EXPECT_EQ(0u, classes.value.Size());
    EXPECT_TRUE(holder.GetClasses().empty());
}

TEST(PropertyHolder, FirstRegistrationStands)
{
    PropertyHolder holder;
    auto first = holder.AddProperty<unsigned int>("Size", "UInt", 3u);
    ASSERT_TRUE(first);
    // The first property added by code gets ordinal 2, because the built-in "Class" property
    // already holds 1.
    EXPECT_EQ(2, first.record->ordinal);
    EmissionCounter changes(holder, "Size");
    // A name that is taken gives an empty handle and leaves the stored 3 alone. It uses up no
    // ordinal either: the next new property gets 3, not 4.
    auto second = holder.AddProperty<unsigned int>("Size", "UInt", 5u);
    EXPECT_FALSE(second);
    EXPECT_EQ(nullptr, second.holder);
    EXPECT_EQ(3u, holder.GetValue<unsigned int>("Size").value);
    EXPECT_EQ(0, changes.Count());
    EXPECT_EQ(3, holder.AddProperty<bool>("Other", "Bool", true).record->ordinal);
}

TEST(PropertyHolder, ReadsOnlyTheExactType)
{
    PropertyHolder holder;
    holder.AddProperty<unsigned int>("Size", "UInt", 3u);
    holder.AddProperty("Label", "String", "text");
    EXPECT_EQ(3u, holder.GetValue<unsigned int>("Size"));
    // There is no numeric conversion: a property stored as unsigned int cannot be read as int,
    // even though 3 fits both types.
    EXPECT_FALSE(holder.GetValue<int>("Size").valid);
    EXPECT_FALSE(holder.GetValue<unsigned int>("Missing").valid);
    EXPECT_EQ(String("text"), holder.GetValue<String>("Label"));
    EXPECT_EQ(3u, holder.GetStoredValue<unsigned int>("Size"));
}

TEST(PropertyHolder, SetValueAcceptsOnlyTheCurrentType)
{
    PropertyHolder holder;
    holder.AddProperty<float>("Width", "Float", 1.5f);
    EmissionCounter changes(holder, "Width");

    EXPECT_FALSE(holder.SetValue<unsigned int>("Width", 2u));
    EXPECT_EQ(0, changes.Count());
    EXPECT_EQ(1.5f, holder.GetValue<float>("Width").value);
    // The refused call still stopped the property from following its default.
    EXPECT_FALSE(holder.SetDefaultValue<float>("Width", 4.0f));
    EXPECT_EQ(1.5f, holder.GetValue<float>("Width").value);
    EXPECT_EQ(0, changes.Count());

    EXPECT_FALSE(holder.SetValue<float>("Missing", 1.0f));
    // An empty any carries no type, so it cannot match the stored float and is refused like any
    // other wrong type.
    EXPECT_FALSE(holder.SetValue("Width", boost::any()));
    EXPECT_TRUE(holder.SetValue("Width", boost::any(2.5f)));
    EXPECT_EQ(1, changes.Take());
}

TEST(PropertyHolder, EverySuccessfulSetIsAnnounced)
{
    PropertyHolder holder;
    holder.AddProperty<unsigned int>("Size", "UInt", 3u);
    EmissionCounter changes(holder, "Size");
    unsigned int seen = 0;
    Trackable tracker;
    // The handler reads the property back through the holder. Seeing 9 there proves that the value
    // is stored before the signal fires.
    holder.GetPropertyChangedSignal("Size").Connect(
        tracker, [&] { seen = holder.GetValue<unsigned int>("Size").value; });
    // Setting the value that is already stored still counts as a successful set, so it is
    // announced as well.
    EXPECT_TRUE(holder.SetValue<unsigned int>("Size", 3u));
    EXPECT_EQ(1, changes.Take());
    EXPECT_TRUE(holder.SetValue<unsigned int>("Size", 9u));
    EXPECT_EQ(1, changes.Take());
    EXPECT_EQ(9u, seen) << "handlers read the stored value";
}

TEST(PropertyHolder, DefaultsReachTheValueUntilCodeSetsIt)
{
    PropertyHolder holder;
    holder.AddProperty<unsigned int>("Size", "UInt", 3u);
    EmissionCounter changes(holder, "Size");
    // The entry and its record are used through this reference for the rest of the test, so the
    // checks see the stored state directly.
    PropertyHolder::PropertyEntry* entry = holder.FindProperty("Size");
    Util::PropertyRecord& record = entry->second;

    // Nothing has called SetValue yet, so the new default also becomes the value, and that is
    // announced once.
    EXPECT_TRUE(holder.SetDefaultValue<unsigned int>("Size", 4u));
    EXPECT_EQ(4u, holder.GetValue<unsigned int>("Size").value);
    EXPECT_EQ(1, changes.Take());
    EXPECT_EQ(PropertyHolder::ApplyDefaultResult::DefaultAndValue,
              PropertyHolder::ApplyDefault(record, boost::any(5u), boost::any()));
    EXPECT_EQ(5u, holder.GetValue<unsigned int>("Size").value);
    EXPECT_EQ(0, changes.Take()) << "the three-way form emits nothing";
    // The literal 5 is an int here and the property holds an unsigned int, so the default is
    // refused although the number is the same.
    EXPECT_EQ(PropertyHolder::ApplyDefaultResult::Refused,
              PropertyHolder::ApplyDefault(record, boost::any(5), boost::any()));
    EXPECT_FALSE(holder.SetDefaultValue<int>("Size", 6));
    // Neither refused call left a trace: the default is still the 5 from the accepted call, and
    // the property still follows it.
    EXPECT_EQ(5u, boost::any_cast<unsigned int>(record.defaultValue));
    EXPECT_TRUE(record.followsDefault);

    EXPECT_TRUE(holder.SetValue<unsigned int>("Size", 8u));
    EXPECT_EQ(1, changes.Take());
    EXPECT_FALSE(record.followsDefault);
    // Once code has set the value, SetDefaultValue returns false, just as it does for a wrong
    // type. ApplyDefault tells the two apart: DefaultOnly means that the default became 11 while
    // the value stayed 8.
    EXPECT_FALSE(holder.SetDefaultValue<unsigned int>("Size", 10u));
    EXPECT_EQ(PropertyHolder::ApplyDefaultResult::DefaultOnly,
              PropertyHolder::ApplyDefault(record, boost::any(11u), boost::any()));
    EXPECT_EQ(8u, holder.GetValue<unsigned int>("Size").value);
    EXPECT_EQ(11u, boost::any_cast<unsigned int>(record.defaultValue));
    EXPECT_EQ(0, changes.Take());
    EXPECT_FALSE(holder.SetDefaultValue<unsigned int>("Missing", 1u));
}

TEST(PropertyHolder, ApplyingADefaultReplacesTheScratchSpaceAndDropsTheVariable)
{
    PropertyHolder holder;
    holder.AddProperty<unsigned int>("Size", "UInt", 3u);
    Util::PropertyRecord& record = holder.FindProperty("Size")->second;
    // The shared pointer makes the lifetime of the scratch space visible: two owners while the
    // record holds a copy, one as soon as the record lets go of it.
    auto state = std::make_shared<int>(1);
    record.scratchSpace = state;
    // No sheet is attached, so the reference is only recorded in the record and nothing is looked
    // up.
    ASSERT_TRUE(holder.SetStyleSheetVariable("Size", "var(size)"));
    EXPECT_TRUE(record.styleSheetVariable.valid);
    EXPECT_EQ(2, state.use_count());
    // An accepted default replaces everything tied to the previous one. Code that wants to keep a
    // variable reference must therefore record it after the default is applied.
    EXPECT_TRUE(holder.SetDefaultValue<unsigned int>("Size", 4u));
    EXPECT_TRUE(record.scratchSpace.empty());
    EXPECT_EQ(1, state.use_count());
    EXPECT_FALSE(record.styleSheetVariable.valid);
    // A refused default touches neither.
    record.scratchSpace = state;
    holder.SetStyleSheetVariable("Size", "var(size)");
    // The type test comes before any change, so a float offered to an unsigned int property leaves
    // the scratch space and the reference in place.
    EXPECT_FALSE(holder.SetDefaultValue<float>("Size", 1.0f));
    EXPECT_FALSE(record.scratchSpace.empty());
    EXPECT_TRUE(record.styleSheetVariable.valid);
    EXPECT_TRUE(holder.ClearStyleSheetVariable("Size"));
    EXPECT_FALSE(record.styleSheetVariable.valid);
    EXPECT_FALSE(holder.SetStyleSheetVariable("Missing", "var(size)"));
    EXPECT_FALSE(holder.ClearStyleSheetVariable("Missing"));
    EXPECT_FALSE(holder.SetStyleSheetOverridden("Missing", true));
}

// Setting through the record tests the type as the holder does, but followsDefault stays true. A
// later default can therefore still overwrite a value set this way, unlike one set through the
// holder.
TEST(PropertyHolder, RecordSetsTestTheTypeAndLeaveFollowingAlone)
{
    PropertyHolder holder;
    holder.AddProperty<unsigned int>("Size", "UInt", 3u);
    EmissionCounter changes(holder, "Size");
    Util::PropertyRecord& record = holder.FindProperty("Size")->second;
    EXPECT_FALSE(record.SetValue(boost::any(1.0f)));
    // The silent form stores 4 without an announcement; the caller has to announce the change if
    // listeners need to know.
    EXPECT_TRUE(record.SetValueSilently(boost::any(4u)));
    EXPECT_EQ(0, changes.Take());
    EXPECT_TRUE(record.SetValue(boost::any(5u)));
    EXPECT_EQ(1, changes.Take());
    EXPECT_TRUE(record.followsDefault);
    EXPECT_EQ(5u, record.GetValue<unsigned int>().value);
    const auto fallback = XqCore::Private::checked_value<ClassList>(ClassList("x"));
    // The record holds an unsigned int, so a request for a ClassList cannot be met and returns the
    // fallback passed in.
    EXPECT_EQ(ClassList("x"), record.GetValue<ClassList>(fallback).value);
}

TEST(PropertyHolder, UnregisteredNamesGetASignalThatNeverFires)
{
    PropertyHolder holder;
    // Unregistered names share one signal object, so asking for a signal by an unknown name gives
    // a usable reference instead of a failure.
    Connectable<>& signal = holder.GetPropertyChangedSignal("Missing");
    EXPECT_EQ(&signal, &holder.GetPropertyChangedSignal("Other"));
    EmissionCounter changes(holder, "Missing");
    holder.SetValue<unsigned int>("Missing", 1u);
    holder.SetDefaultValue<unsigned int>("Missing", 1u);
    // The counter was connected while the name was unknown, so it sits on the shared signal.
    // Registering the name gives the property a signal of its own, and the set to 2 does not reach
    // the old connection. Listeners have to connect after registration.
    holder.AddProperty<unsigned int>("Missing", "UInt", 1u);
    holder.SetValue<unsigned int>("Missing", 2u);
    EXPECT_EQ(0, changes.Count());
    EXPECT_EQ(nullptr, holder.FindProperty("missing")) << "names are case-sensitive";
}

TEST(PropertyHolder, RequiredValueTypeIsInstalledOnce)
{
    PropertyHolder holder;
    // The required value type is independent of the stored type: this property stores an unsigned
    // int, yet can demand a FloatParam pointer from the values it is asked about.
    holder.AddProperty<unsigned int>("Target", "KeyPath", 0u);
    Controller::FloatParamMemory floatParam(0.5f, {0.0f, 1.0f});
    Controller::BoolParamMemory boolParam(false);
    // Both parameters are wrapped as pointers to their common base, so the check has to look at
    // the actual object to tell a float parameter from a bool one.
    const Controller::KVCAny floatValue(static_cast<Controller::KVCObject*>(&floatParam));
    const Controller::KVCAny boolValue(static_cast<Controller::KVCObject*>(&boolParam));

    EXPECT_FALSE(holder.IsOfRequiredValueType("Target", floatValue)) << "no check yet";
    EXPECT_TRUE(holder.SetPropertyRequiredValueType<Controller::FloatParam*>("Target"));
    // The second call is refused and the first check stays in force, which is why the bool
    // parameter is still rejected below.
    EXPECT_FALSE(holder.SetPropertyRequiredValueType<Controller::BoolParam*>("Target"));
    EXPECT_FALSE(holder.SetPropertyRequiredValueType<Controller::BoolParam*>("Missing"));
    EXPECT_TRUE(holder.IsOfRequiredValueType("Target", floatValue));
    EXPECT_FALSE(holder.IsOfRequiredValueType("Target", boolValue));
    EXPECT_FALSE(holder.IsOfRequiredValueType("Target", Controller::KVCAny(3)));
    EXPECT_FALSE(holder.IsOfRequiredValueType("Missing", floatValue));
}

TEST(ClassList, TextIsSimplifiedAndComparesByNames)
{
    // Blanks at both ends are dropped and inner runs of spaces, tabs and line feeds become one
    // space before the text is split into names.
    const ClassList fromText(String("  first \t\n second  "));
    EXPECT_EQ((Names{"first", "second"}), fromText.Names());
    EXPECT_EQ(String("first second"), fromText.Text());
    EXPECT_EQ(2u, fromText.Size());
    EXPECT_TRUE(fromText.IsText());
    const ClassList fromList(Names{"first", "second"});
    // One list was made from text and the other from names. They are equal because the names
    // decide, and the order of the names counts too.
    EXPECT_EQ(fromText, fromList);
    EXPECT_EQ(String("first second"), fromList.Text());
    EXPECT_FALSE(fromText == ClassList(Names{"second", "first"}));

    EXPECT_EQ((Names{""}), ClassList(String("")).Names()) << "an empty text is one empty name";
    EXPECT_EQ(0u, ClassList().Size());
    // No name at all and one empty name are different lists, although both have an empty text.
    EXPECT_FALSE(ClassList() == ClassList(String("")));
    // Names given as a list are kept as they are, so the empty one in the middle survives and
    // shows as two spaces in the text. Passing that text through the text constructor would lose
    // it, since runs of blanks are reduced to one.
    EXPECT_EQ((Names{"a", "", "b"}), ClassList(Names{"a", "", "b"}).Names());
    EXPECT_EQ(String("a  b"), ClassList(Names{"a", "", "b"}).Text());

    ClassList assigned;
    assigned = String(" x  y ");
    EXPECT_EQ(String("x y"), assigned.Text());
    Names moved{"z"};
    assigned = std::move(moved);
    EXPECT_EQ((Names{"z"}), assigned.Names());
}

// Style sheets: every property here is a "UInt".
class StyledHolder : public ::testing::Test, protected SheetFixture {
protected:
    // The sheet does not own the serializer. The serializer belongs to a base class of the
    // fixture, so it is built before the sheet and destroyed after it, as the sheet requires.
    std::shared_ptr<Util::StyleSheet> sheet = std::make_shared<Util::StyleSheet>(&serializer);
    // Stores a style as text. The text is read only when a holder asks for the value, so a wrong
    // type or an unreadable text passes here and shows up later.
    void Style(const char* className, const char* property, const char* value, const char* type = "UInt")
    {
        sheet->AddProperty(className, property, type, value);
    }
    static unsigned int Value(const PropertyHolder& holder, const char* name)
    {
        return holder.GetValue<unsigned int>(name).value;
    }
};

TEST_F(StyledHolder, RegistrationTakesTheStyleValueOfItsType)
{
    Style("A", "Size", "7");
    Style("A", "Width", "2.5", "Float");
    PropertyHolder holder;
    holder.SetStyleSheet(sheet);
    holder.AddClass("A");
    // The sheet and the class are in place before registration, so the style's 7 replaces the
    // given 3 in both the value and the default by the time the handle is returned.
    auto handle = holder.AddProperty<unsigned int>("Size", "UInt", 3u);
    EXPECT_EQ(7u, Value(holder, "Size"));
    EXPECT_EQ(7u, boost::any_cast<unsigned int>(handle.record->defaultValue));
    // A style value of another type than the default is not taken.
    holder.AddProperty<unsigned int>("Width", "UInt", 3u);
    EXPECT_EQ(3u, Value(holder, "Width"));

    // The same sheet has no effect on a holder without the class: values are stored by class and
    // property name together.
    PropertyHolder unstyled;
    unstyled.SetStyleSheet(sheet);
    unstyled.AddProperty<unsigned int>("Size", "UInt", 3u);
    EXPECT_EQ(3u, Value(unstyled, "Size"));
}

TEST_F(StyledHolder, LaterClassesWin)
{
    struct Case {
        std::vector<const char*> styled;
        const char* expected;
    };
    // Classes A then B added one by one, "Class" holding "C D": tried D, C, B, A.
    const Case cases[] = {{{"A", "B", "C", "D"}, "D"}, {{"A", "B", "C"}, "C"}, {{"A", "B"}, "B"},
                          {{"A", "C"}, "C"},           {{"A"}, "A"},           {{}, nullptr}};
    for (const Case& c : cases) {
        // The cases share one sheet, so the styles of the previous case must go first. Clear keeps
        // the serializer attached.
        sheet->Clear();
        // The value tells which class won: A gives 1, B 2, C 3 and D 4. With only A and C styled,
        // the lookup passes over D, finds C and returns 3.
        const char* values[] = {"1", "2", "3", "4"};
        for (const char* name : c.styled)
            Style(name, "Size", values[name[0] - 'A']);
        PropertyHolder holder;
        holder.AddClass("A");
        holder.AddClass("B");
        // Names in the "Class" value come after those added by code, and a later name wins, so C
        // and D beat A and B.
        holder.SetValue("Class", ClassList(String("C D")));
        holder.SetStyleSheet(sheet);
        EXPECT_EQ((Names{"A", "B", "C", "D"}), holder.GetClasses());
        const auto found = holder.LookUpStyleSheetValue("Size");
        if (!c.expected) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(unsigned(c.expected[0] - 'A' + 1), boost::any_cast<unsigned int>(found->value))
            << c.expected;
    }
}

TEST_F(StyledHolder, AttachingTheSheetUpdatesEveryRecordOnce)
{
    Style("A", "Size", "7");
    Style("A", "Count", "8");
    PropertyHolder holder;
    holder.AddProperty<unsigned int>("Size", "UInt", 3u);
    holder.AddProperty<unsigned int>("Count", "UInt", 3u);
    holder.AddProperty<unsigned int>("Plain", "UInt", 3u);
    holder.AddClass("A"); // no sheet yet: nothing applied
    EXPECT_EQ(3u, Value(holder, "Size"));
    EmissionCounter size(holder, "Size"), count(holder, "Count"), plain(holder, "Plain");
    // Attaching applies the sheet to the records already registered. Each of the two styled
    // properties is announced once, while "Plain" has no style and stays silent.
    holder.SetStyleSheet(sheet);
    EXPECT_EQ(7u, Value(holder, "Size"));
    EXPECT_EQ(8u, Value(holder, "Count"));
    EXPECT_EQ(1, size.Take());
    EXPECT_EQ(1, count.Take());
    EXPECT_EQ(0, plain.Take());
    holder.SetStyleSheet(nullptr);
    EXPECT_EQ(7u, Value(holder, "Size")) << "detaching leaves the values";
    // Without a sheet there is nothing to look up, so the update reports that it did nothing.
    EXPECT_FALSE(holder.UpdatePropertiesFromStyleSheet("Size"));
}

TEST_F(StyledHolder, AddClassAppliesItsStylesOnceAndRefusesBlanks)
{
    Style("A", "Size", "7");
    // A style under the empty class name makes the effect of adding that name visible at the end
    // of the test.
    Style("", "Size", "9");
    PropertyHolder holder;
    holder.SetStyleSheet(sheet);
    holder.AddProperty<unsigned int>("Size", "UInt", 3u);
    EmissionCounter changes(holder, "Size");
    // A name with a blank could not be told from two names in a class text. The call is refused
    // with a diagnostic and the class list stays empty.
    holder.AddClass("A B");
    EXPECT_TRUE(holder.GetClasses().empty());
    EXPECT_EQ(3u, Value(holder, "Size"));
    EXPECT_EQ(String("Invalid class name 'A B'"), holder.LastDiagnostic());
    holder.AddClass("A");
    // The second call finds the name present and does nothing, so the style is announced once and
    // not twice.
    holder.AddClass("A");
    EXPECT_EQ(1, changes.Take());
    EXPECT_EQ(7u, Value(holder, "Size"));
    // An empty name contains no blank and is accepted. It is the latest class, so its 9 replaces
    // the 7 from "A".
    holder.AddClass("");
    EXPECT_EQ((Names{"A", ""}), holder.GetClasses());
    EXPECT_EQ(9u, Value(holder, "Size"));
}

TEST_F(StyledHolder, ClassValueNamesKeepPriorityOverAnAddedClass)
{
    Style("Late", "Size", "5");
    Style("Listed", "Size", "6");
    PropertyHolder holder;
    holder.SetStyleSheet(sheet);
    holder.AddProperty<unsigned int>("Size", "UInt", 3u);
    EmissionCounter changes(holder, "Size");
    // Setting "Class" applies the styles of its names at once, with no separate update call.
    EXPECT_TRUE(holder.SetValue("Class", ClassList(String("Listed"))));
    EXPECT_EQ(6u, Value(holder, "Size"));
    // Adding a class first applies its own style, 5, and then the names of the "Class" value
    // again, which brings back 6. That makes two announcements on top of the first one, and a
    // handler sees 5 for a moment.
    holder.AddClass("Late");
    EXPECT_EQ(6u, Value(holder, "Size"));
    EXPECT_EQ(3, changes.Take()) << "Listed, then Late, then Listed again";
    holder.SetClasses({"Late"});
    // The names set by code come first although "Listed" was set earlier; the position depends on
    // where a name is kept, not on when it arrived.
    EXPECT_EQ((Names{"Late", "Listed"}), holder.GetClasses());
}

TEST_F(StyledHolder, AClassSkipsOnlyRecordsOfAnotherType)
{
    // Enough records that some come after the mismatched one in any map order.
    PropertyHolder holder;
    holder.SetStyleSheet(sheet);
    for (int i = 0; i < 12; ++i) {
        const String name = String("P") + String::Number(i);
        holder.AddProperty<unsigned int>(name, "UInt", 0u);
        Style("K", name.c_str(), String::Number(i + 100).c_str());
    }
    // Replaces the entry stored for "P5" in the loop, so exactly one record meets a style of
    // another type.
    Style("K", "P5", "text", "String");
    holder.AddClass("K");
    for (int i = 0; i < 12; ++i) {
        const String name = String("P") + String::Number(i);
        // "P5" keeps its 0 while the others take their number plus 100, for instance 107 for "P7".
        // A mismatch must not end the walk over the records.
        EXPECT_EQ(i == 5 ? 0u : unsigned(i + 100), holder.GetValue<unsigned int>(name).value) << i;
    }
    EXPECT_TRUE(holder.LastDiagnostic().StartsWith("For property P5 style sheet has type "));
}

TEST_F(StyledHolder, ClassListDefaultsApplyTheirClasses)
{
    Style("Listed", "Size", "6");
    PropertyHolder holder;
    holder.SetStyleSheet(sheet);
    holder.AddProperty<unsigned int>("Size", "UInt", 3u);
    // "Class" still follows its default, so the new default becomes its value, and the class names
    // take effect just as they do after SetValue.
    EXPECT_TRUE(holder.SetDefaultValue("Class", ClassList(String("Listed"))));
    EXPECT_EQ(6u, Value(holder, "Size"));
    EXPECT_EQ((Names{"Listed"}), holder.GetClasses());
    EXPECT_FALSE(holder.SetValue("Size", ClassList(String("Listed")))) << "wrong type";
}

TEST_F(StyledHolder, UpdateChecksTheDeclaredTypeName)
{
    Style("A", "Size", "7", "Int");
    PropertyHolder holder;
    // The declared type name is "Number" while the style says "Int". The names are compared, so
    // the update is refused although the property holds an int; the value stays 3 and the
    // diagnostic quotes both names.
    holder.AddProperty<int>("Size", "Number", 3);
    holder.AddClass("A");
    holder.SetStyleSheet(sheet);
    EXPECT_FALSE(holder.UpdatePropertiesFromStyleSheet("Size"));
    EXPECT_EQ(3, holder.GetValue<int>("Size").value);
    EXPECT_EQ(
        String(
            "UpdatePropertiesFromStyleSheet property Size style sheet has type Int but your type is Number"),
        holder.LastDiagnostic());
}

TEST_F(StyledHolder, OverriddenRecordsIgnoreClassesButFollowTheirVariable)
{
    // Variables come into the sheet through a JSON document, while styles can also be added by
    // code.
    ASSERT_TRUE(sheet->AddPropertiesFromJSONString(R"({"Variables": {"size": "11"}})", &serializer));
    Style("A", "Size", "7");
    Style("A", "Count", "8");
    PropertyHolder holder;
    holder.AddProperty<unsigned int>("Size", "UInt", 3u);
    holder.AddProperty<unsigned int>("Count", "UInt", 3u);
    // The flag shields both records from class styles, so the 7 and 8 of class "A" are ignored.
    // "Size" still becomes 11 through its variable, and "Count", which has none, stays 3.
    holder.SetStyleSheetOverridden("Size", true);
    holder.SetStyleSheetOverridden("Count", true);
    holder.SetStyleSheetVariable("Size", "var(size)");
    holder.AddClass("A");
    EmissionCounter changes(holder, "Size");
    holder.SetStyleSheet(sheet);
    EXPECT_EQ(11u, Value(holder, "Size"));
    EXPECT_EQ(1, changes.Take());
    EXPECT_EQ(3u, Value(holder, "Count"));
    EXPECT_TRUE(holder.FindProperty("Size")->second.styleSheetVariable.valid)
        << "the variable stays recorded";
}

TEST_F(StyledHolder, AVanishedVariableFallsBackToTheClasses)
{
    Style("A", "Size", "7");
    PropertyHolder holder;
    holder.AddProperty<unsigned int>("Size", "UInt", 3u);
    // The sheet has no variable of this name. On attaching, the reference cannot be resolved, so
    // it is dropped and the class style 7 is used instead.
    holder.SetStyleSheetVariable("Size", "var(gone)");
    holder.AddClass("A");
    holder.SetStyleSheet(sheet);
    EXPECT_EQ(7u, Value(holder, "Size"));
    EXPECT_FALSE(holder.FindProperty("Size")->second.styleSheetVariable.valid);
    // Gone and nothing in the classes: the update still reports that it dropped the variable.
    holder.AddProperty<unsigned int>("Other", "UInt", 3u);
    holder.SetStyleSheetVariable("Other", "var(gone)");
    EXPECT_TRUE(holder.UpdatePropertiesFromStyleSheet("Other"));
    // The first update removed the reference and no class styles "Other", so the second one has
    // nothing left to do.
    EXPECT_FALSE(holder.UpdatePropertiesFromStyleSheet("Other"));
}

TEST_F(StyledHolder, AVariableOfAnUnreadableValueFails)
{
    // The variable exists, but its text is no unsigned int. That is a failure with a diagnostic,
    // not a vanished variable, and the property keeps its 3.
    ASSERT_TRUE(sheet->AddPropertiesFromJSONString(R"({"Variables": {"size": "big"}})", &serializer));
    PropertyHolder holder;
    holder.SetStyleSheet(sheet);
    holder.AddProperty<unsigned int>("Size", "UInt", 3u);
    holder.SetStyleSheetVariable("Size", "var(size)");
    EXPECT_FALSE(holder.UpdatePropertiesFromStyleSheet("Size"));
    EXPECT_EQ(3u, Value(holder, "Size"));
    EXPECT_EQ(
        String("UpdatePropertiesFromStyleSheet cannot deserialize property Size style sheet variable name "
               "var(size) has type UInt but value is big"),
        holder.LastDiagnostic());
}

TEST_F(StyledHolder, AVariableFollowedAfterSetValueChangesOnlyTheDefault)
{
    ASSERT_TRUE(sheet->AddPropertiesFromJSONString(R"({"Variables": {"size": "11"}})", &serializer));
    PropertyHolder holder;
    holder.AddProperty<unsigned int>("Size", "UInt", 3u);
    // This ends the following of the default before the sheet is attached. The variable's 11 then
    // reaches only the default, the value stays 4, and nothing is announced because the value did
    // not change.
    holder.SetValue<unsigned int>("Size", 4u);
    holder.SetStyleSheetVariable("Size", "var(size)");
    EmissionCounter changes(holder, "Size");
    holder.SetStyleSheet(sheet);
    EXPECT_EQ(4u, Value(holder, "Size"));
    EXPECT_EQ(11u, boost::any_cast<unsigned int>(holder.FindProperty("Size")->second.defaultValue));
    EXPECT_EQ(0, changes.Count());
}

} // namespace
