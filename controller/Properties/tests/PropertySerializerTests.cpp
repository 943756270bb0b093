/*
 * Exercises the conversion of property values to and from text through a registry of named types.
 * Text given to DeserializeProperty becomes the default of the record, and also its value while
 * the property follows the default, and marks the record as overridden. The change signal waits in
 * the returned notification until that is released or destroyed. Writing covers overridden records
 * only and takes the default or a recorded variable reference, not a value set by code. The last
 * tests cover reactive bindings, contexts and design aids.
 */
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/PropertySerializer.h"
#include "controller/Properties/StyleSheet.h"
#include "controller/ParamMemory.h"

#include "PropertyTestSupport.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using PropertyTest::EmissionCounter;
using PropertyTest::RegisterBasicTypes;
using Util::ClassList;
using Util::PropertyHolder;
using Util::PropertySerializer;
using XqCore::Private::checked_value;
using XqCore::Private::String;

using Triples = std::vector<PropertySerializer::SerializedProperty>;

enum class Align { Left, Centre, Right };
// The position in the table is the number of the enumerator. The fourth entry has no enumerator
// and differs from the first only in letter case, which shows how a second spelling is treated.
const char* const kAlignNames[] = {"Left", "Centre", "Right", "left"};

// Gives each test a fresh serializer and a holder with three properties. They are registered as
// "Size", "Width" and "Align", and their ordinals rise in that order, which the notification tests
// rely on.
class SerializerTest : public ::testing::Test {
protected:
    SerializerTest()
    {
        RegisterBasicTypes(serializer);
        serializer.RegisterNamedEnumType<Align>("Align", kAlignNames);
        holder.AddProperty<unsigned int>("Size", "UInt", 3u);
        holder.AddProperty<float>("Width", "Float", 1.0f);
        holder.AddProperty<Align>("Align", "Align", Align::Left);
    }
    PropertySerializer serializer;
    PropertyHolder holder;

    // The name must be registered, because the entry found is dereferenced directly.
    Util::PropertyRecord& Record(const char* name) { return holder.FindProperty(name)->second; }
    unsigned int Size() const { return holder.GetValue<unsigned int>("Size").value; }
    // The text that would be written for the property, which is the third part of the triple after
    // the name and the type name. Invalid when there is nothing to write, for instance for a
    // record that is not overridden.
    checked_value<String> Text(const char* name)
    {
        auto triple = serializer.SerializePropertyByName(holder, name);
        if (!triple)
            return {};
        return std::get<2>(*triple);
    }
};

TEST_F(SerializerTest, FirstRegistrationOfANameWins)
{
    EXPECT_TRUE(serializer.IsTypeRegistered("Class"));
    EXPECT_FALSE(serializer.IsTypeRegistered("class"));
    // The name alone decides: the registration is refused although its value type differs from the
    // one already there.
    EXPECT_FALSE(serializer.RegisterType<int>(
        "Class", [](const int&) { return String("int"); },
        [](const String&) { return checked_value<int>(1); }));
    EXPECT_FALSE(serializer.RegisterNamedEnumType<Align>("UInt", kAlignNames));
    PropertySerializer::AdvancedTypeRegistrationInfo other;
    other.SetFromTextFunction([](const std::string&, const boost::any&) {
        return boost::make_optional(Util::PropertyDeserializationResult{{}, boost::any(1.0)});
    });
    // This call is checked by its effect. Had it replaced the registration, "UInt" would now yield
    // a double and the cast to unsigned int below would throw.
    serializer.RegisterTypeInfo("UInt", std::move(other));

    EXPECT_EQ(7u, boost::any_cast<unsigned int>(serializer.DeserializeValue("UInt", "7")));
    const auto classes = serializer.Deserialize("Class", "  a   b ");
    ASSERT_TRUE(classes);
    EXPECT_EQ(ClassList(std::vector<String>{"a", "b"}), boost::any_cast<ClassList>(classes->value));
    // The text comes back simplified: the blanks around and between the names in the input are not
    // kept.
    EXPECT_EQ(String("a b"), serializer.SerializeValue("Class", classes->value));
    EXPECT_TRUE(serializer.Deserialize("Class", "").has_value()) << "any text is a class list";
}

TEST_F(SerializerTest, TypedRegistrationAdaptors)
{
    // A value is written only when its type is exactly the registered one, so the int 3 is not
    // turned into a float.
    EXPECT_FALSE(serializer.SerializeValue("Float", boost::any(3)).valid) << "an int where a float belongs";
    EXPECT_FALSE(serializer.SerializeValue("Float", boost::any()).valid);
    EXPECT_FALSE(serializer.SerializeValue("Unknown", boost::any(1.0f)).valid);
    EXPECT_EQ(String("0.25"), serializer.SerializeValue("Float", boost::any(0.25f)));
    EXPECT_FALSE(serializer.Deserialize("UInt", "seven"));
    const auto read = serializer.Deserialize("UInt", "7");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->scratchSpace.empty());
    EXPECT_FALSE(serializer.Deserialize("Unknown", "7"));
    EXPECT_EQ(String("Could not find deserialization function for property of type \"Unknown\""),
              serializer.LastDiagnostic());
    // Unreadable text gives an empty any, so callers have to test for that before casting.
    EXPECT_TRUE(serializer.DeserializeValue("UInt", "seven").empty());

    // A value with a scratch space is no plain value.
    PropertySerializer::AdvancedTypeRegistrationInfo stateful;
    stateful.SetFromTextFunction([](const std::string&, const boost::any&) {
        return boost::make_optional(Util::PropertyDeserializationResult{boost::any(1), boost::any(2)});
    });
    serializer.RegisterTypeInfo("Stateful", std::move(stateful));
    EXPECT_TRUE(serializer.Deserialize("Stateful", "x"));
    // A bare value has no room for a scratch space, so this function returns nothing instead of
    // dropping it silently. Deserialize delivers both parts.
    EXPECT_TRUE(serializer.DeserializeValue("Stateful", "x").empty());
}

TEST_F(SerializerTest, EnumerationsIgnoreLetterCaseOnly)
{
    struct Case {
        const char* text;
        int expected; // -1: refused
    };
    // Letter case is ignored, but blanks, shortened names and combinations are refused. The text
    // "left" gives 0 and not 3, because the first entry that matches wins.
    const Case cases[] = {{"Left", 0},   {"LEFT", 0},   {"left", 0}, {"cEnTrE", 1}, {"right", 2},
                          {" Left", -1}, {"Left ", -1}, {"Lef", -1}, {"", -1},      {"Left,Right", -1}};
    for (const Case& c : cases) {
        const boost::any value = serializer.DeserializeValue("Align", c.text);
        if (c.expected < 0) {
            EXPECT_TRUE(value.empty()) << c.text;
            continue;
        }
        ASSERT_FALSE(value.empty()) << c.text;
        EXPECT_EQ(static_cast<Align>(c.expected), boost::any_cast<Align>(value)) << c.text;
    }
    EXPECT_EQ(String("Centre"), serializer.SerializeValue("Align", boost::any(Align::Centre)));
    // Writing goes by position, so 3 finds the second spelling although no enumerator has that
    // number. The number 4 lies past the end of the table and has no text.
    EXPECT_EQ(String("left"), serializer.SerializeValue("Align", boost::any(static_cast<Align>(3))))
        << "both spellings stay in the table";
    EXPECT_FALSE(serializer.SerializeValue("Align", boost::any(static_cast<Align>(4))).valid);
    // The int 2 has the same number as Align::Right but another type, so it is refused.
    EXPECT_FALSE(serializer.SerializeValue("Align", boost::any(2)).valid);

    EXPECT_TRUE(serializer.IsEnumType("Align"));
    EXPECT_EQ((std::vector<String>{"Left", "Centre", "Right", "left"}),
              serializer.GetEnumValueNames("Align"));
    EXPECT_FALSE(serializer.IsEnumType("UInt"));
    EXPECT_TRUE(serializer.GetEnumValueNames("UInt").empty());
    EXPECT_TRUE(serializer.GetEnumValueNames("Unknown").empty());

    // Negative numbers of a signed enumeration have no name.
    enum Signed : int { Minus = -1, Zero = 0 };
    const char* const names[] = {"Zero"};
    EXPECT_TRUE(serializer.RegisterNamedEnumType<Signed>("Signed", names));
    // The number -1 cannot be a position in the table, so it must be ruled out before the lookup,
    // just like a number past the end.
    EXPECT_FALSE(serializer.SerializeValue("Signed", boost::any(Minus)).valid);
    EXPECT_EQ(String("Zero"), serializer.SerializeValue("Signed", boost::any(Zero)));
}

TEST_F(SerializerTest, DeserializedChangesAreAnnouncedOnRelease)
{
    EmissionCounter changes(holder, "Size");
    {
        // The record is changed at once, and only the announcement is held back. This lets a
        // caller change several properties before any handler runs.
        auto notification = serializer.DeserializeProperty(holder, "Size", "UInt", "9");
        EXPECT_TRUE(notification.IsValid());
        EXPECT_EQ(Record("Size").ordinal, notification.GetOrdinal());
        EXPECT_EQ(9u, Size());
        EXPECT_EQ(0, changes.Count());
        // Moving passes on the duty to announce. The source holds no signal afterwards, so the end
        // of the block brings one emission from the target and none from the source.
        auto moved = std::move(notification);
        EXPECT_FALSE(notification.HoldsSignal());
        EXPECT_EQ(0, changes.Count());
    }
    EXPECT_EQ(1, changes.Take());
    EXPECT_TRUE(Record("Size").styleSheetOverridden);
    // The text also became the default, which is the part that is written out later.
    EXPECT_EQ(9u, boost::any_cast<unsigned int>(Record("Size").defaultValue));

    auto explicitRelease = serializer.DeserializeProperty(holder, "Size", "UInt", "10");
    explicitRelease.Release();
    // The first call has used up the signal, so releasing again is harmless and the count stays at
    // one.
    explicitRelease.Release();
    EXPECT_EQ(1, changes.Take());
}

TEST_F(SerializerTest, GatheredNotificationsReleaseInOrdinalOrder)
{
    std::vector<String> heard;
    Trackable tracker;
    for (const char* name : {"Size", "Width", "Align"})
        holder.GetPropertyChangedSignal(name).Connect(tracker, [&heard, name] { heard.emplace_back(name); });
    {
        // The notifications are gathered in the order Align, Size, Width, which differs from the
        // order of registration. Sorting by ordinal brings them back to Size, Width, Align.
        std::vector<PropertySerializer::PendingChangeNotification> pending;
        pending.push_back(serializer.DeserializeProperty(holder, "Align", "Align", "right"));
        pending.push_back(serializer.DeserializeProperty(holder, "Size", "UInt", "4"));
        pending.push_back(serializer.DeserializeProperty(holder, "Width", "Float", "2.5"));
        EXPECT_TRUE(heard.empty());
        // Sorting moves the elements about, including assignments over moved-from ones, so a move
        // must not announce anything.
        std::sort(pending.begin(), pending.end());
        EXPECT_TRUE(heard.empty()) << "sorting moves without releasing";
        // Released one by one because the language does not fix the order in which a vector
        // destroys its elements.
        for (auto& notification : pending)
            notification.Release();
    }
    EXPECT_EQ((std::vector<String>{"Size", "Width", "Align"}), heard);
}

TEST_F(SerializerTest, NotificationsOfADestroyedHolderStaySilent)
{
    // A separate holder on the heap, so that it can be destroyed while its notification is still
    // alive.
    auto other = std::make_unique<PropertyHolder>();
    other->AddProperty<unsigned int>("Size", "UInt", 3u);
    auto notification = serializer.DeserializeProperty(*other, "Size", "UInt", "4");
    ASSERT_TRUE(notification.IsValid());
    other.reset();
    notification.Release(); // no use of the freed record (checked under the address sanitizer)
}

TEST_F(SerializerTest, FailedDeserializationsChangeNothing)
{
    EmissionCounter changes(holder, "Size");
    struct Case {
        const char* property;
        const char* type;
        const char* text;
        const char* diagnostic;
    };
    // The rows fail at successive stages: an unknown property, a type name that differs only in
    // letter case, and a text that cannot be read. Each leaves its own diagnostic.
    const Case cases[] = {
        {"Missing", "UInt", "4", "Could not find property \"Missing\" to serialize"},
        {"Size", "uint", "4",
         "Deserializing property \"Size\" failed because type \"UInt\" does not match specified type "
         "\"uint\" ."},
        {"Size", "UInt", "four",
         "Deserializing property \"Size\" of type \"UInt\" and value \"four\" failed."},
    };
    for (const Case& c : cases) {
        auto notification = serializer.DeserializeProperty(holder, c.property, c.type, c.text);
        EXPECT_FALSE(notification.IsValid()) << c.text;
        EXPECT_EQ(String(c.diagnostic), serializer.LastDiagnostic());
    }
    // A registration whose value type is not the property's is refused by the default's type test.
    holder.AddProperty<int>("Signed", "UInt", 1);
    // The type names agree and "5" is readable, but the result is an unsigned int and the record
    // holds an int. The value stays 1.
    EXPECT_FALSE(serializer.DeserializeProperty(holder, "Signed", "UInt", "5").IsValid());
    EXPECT_EQ(1, holder.GetValue<int>("Signed").value);
    // The flag is set only after the default has been accepted. Otherwise a failed read would mark
    // the record for writing.
    EXPECT_FALSE(Record("Signed").styleSheetOverridden);
    EXPECT_EQ(3u, Size());
    EXPECT_FALSE(Record("Size").styleSheetOverridden);
    EXPECT_EQ(0, changes.Count());
}

TEST_F(SerializerTest, TextSetsTheDefaultAndTheValueOnlyWhileItFollows)
{
    // This stops the property from following its default, so the text's 9 goes into the default
    // and the value stays 5.
    holder.SetValue<unsigned int>("Size", 5u);
    serializer.DeserializeProperty(holder, "Size", "UInt", "9");
    EXPECT_EQ(5u, Size());
    EXPECT_EQ(9u, boost::any_cast<unsigned int>(Record("Size").defaultValue));

    serializer.DeserializeProperty(holder, "Width", "Float", "2.5");
    EXPECT_EQ(2.5f, holder.GetValue<float>("Width").value);
    // Code changes the value afterwards; what is written is still the text's value.
    holder.SetValue<float>("Width", 7.0f);
    // The default still holds 2.5 from the text, and writing uses the default, so the 7 set by
    // code does not get into the output.
    EXPECT_EQ(String("2.5"), Text("Width"));
}

TEST_F(SerializerTest, OnlyOverriddenRecordsAreWrittenSortedByName)
{
    Triples list;
    // Setting a value by code does not mark the record as overridden, so there is nothing to write
    // yet.
    holder.SetValue<unsigned int>("Size", 8u);
    serializer.SerializeProperties(holder, list);
    EXPECT_TRUE(list.empty()) << "set by code only";

    holder.AddProperty<unsigned int>("B", "UInt", 1u);
    holder.AddProperty<unsigned int>("a", "UInt", 1u);
    holder.AddProperty<unsigned int>("Ignored", "UInt", 1u);
    for (const char* name : {"Width", "B", "a", "Size"})
        serializer.DeserializeProperty(holder, name, name == std::string("Width") ? "Float" : "UInt", "2");
    serializer.DeserializeProperty(holder, "Align", "Align", "CENTRE");
    // "B" was set from text like the others, but without the flag it is left out, as is "Ignored",
    // which was not set from text at all.
    holder.SetStyleSheetOverridden("B", false);
    serializer.SerializeProperties(holder, list);
    // The order is that of bytes, so the lower-case "a" comes after all the names with capitals.
    // "CENTRE" is written in the spelling of the table.
    const Triples expected = {
        {"Align", "Align", "Centre"}, {"Size", "UInt", "2"}, {"Width", "Float", "2"}, {"a", "UInt", "2"}};
    EXPECT_EQ(expected, list);
    // Not overridden: the text is there, but the result says it is not to be written.
    String name, type, text;
    EXPECT_FALSE(serializer.SerializeProperty(*holder.FindProperty("B"), name, type, text));
    EXPECT_EQ(String("2"), text);
    EXPECT_FALSE(serializer.SerializePropertyByName(holder, "B"));
    // A record that is not overridden and an unknown name both give an empty result, so the caller
    // cannot tell them apart by it.
    EXPECT_FALSE(serializer.SerializePropertyByName(holder, "Missing"));
}

TEST_F(SerializerTest, AVariableTextIsWrittenBack)
{
    Util::StyleSheet sheet(&serializer);
    ASSERT_TRUE(sheet.AddPropertiesFromJSONString(R"({"Variables": {"size": "12"}})", &serializer));
    // What a layout reader does with "var(size)": resolve, set from the text, then record the reference.
    const auto resolved = sheet.ResolveValue("var(size)");
    ASSERT_TRUE(resolved.valid);
    // The text has to be set before the reference is recorded: an accepted default drops any
    // reference, so the other order would write "12" instead of "var(size)".
    serializer.DeserializeProperty(holder, "Size", "UInt", resolved.value);
    holder.SetStyleSheetVariable("Size", "var(size)");
    EXPECT_EQ(12u, Size());
    // A recorded reference takes precedence over the text of the value, so the link to the
    // variable survives a round trip.
    EXPECT_EQ(String("var(size)"), Text("Size"));
    serializer.DeserializeProperty(holder, "Size", "UInt", "13");
    EXPECT_EQ(String("13"), Text("Size")) << "a new text drops the reference";
}

TEST_F(SerializerTest, ReactiveTextsAreRecognisedByteExactly)
{
    struct Case {
        const char* text;
        const char* keyPath; // null: no binding
    };
    // The opening must be at the very start and the closing parenthesis at the very end. What lies
    // between is kept unchanged, blanks and inner parentheses included, so "$react(f(x))" gives
    // "f(x)".
    const Case cases[] = {
        {"$react(a.b.c)", "a.b.c"}, {"$react()", ""},      {"$react( x )", " x "}, {"$react(f(x))", "f(x)"},
        {"$react(", nullptr},       {"$react(x", nullptr}, {"$React(x)", nullptr}, {" $react(x)", nullptr},
        {"$react(x) ", nullptr},    {"react(x)", nullptr}, {"", nullptr}};
    for (const Case& c : cases) {
        const auto keyPath = PropertySerializer::ParseReactiveBinding(c.text);
        // An empty key path is a valid binding, so "$react()" must be told from a text that is no
        // binding by the validity and not by the length.
        EXPECT_EQ(c.keyPath != nullptr, keyPath.valid) << c.text;
        if (c.keyPath) {
            EXPECT_EQ(String(c.keyPath), keyPath.value) << c.text;
        }
    }
}

TEST_F(SerializerTest, ContextsReachTheFromTextFunctionsThatNameThem)
{
    // The type itself links the two sides: the registration names Scale, and SetContext stores a
    // value of that type for it.
    struct Scale {
        float factor;
    };
    PropertySerializer::AdvancedTypeRegistrationInfo scaled;
    scaled.SetContextType<Scale>().SetFromTextFunction(
        [](const std::string& text,
           const boost::any& context) -> boost::optional<Util::PropertyDeserializationResult> {
            // The pointer form of the cast gives null for an empty context instead of throwing.
            // The function answers -1 in that case, which makes a context that was not stored
            // visible in the result.
            const Scale* scale = boost::any_cast<Scale>(&context);
            const float value = String(text).ToFloat().value;
            return Util::PropertyDeserializationResult{{}, boost::any(scale ? value * scale->factor : -1.0f)};
        });
    serializer.RegisterTypeInfo("Scaled", std::move(scaled));
    EXPECT_EQ(-1.0f, boost::any_cast<float>(serializer.DeserializeValue("Scaled", "2"))) << "nothing stored";
    serializer.SetContext(Scale{3.0f});
    EXPECT_EQ(6.0f, boost::any_cast<float>(serializer.DeserializeValue("Scaled", "2")));
    // A second context of the same type replaces the first: the text "2" gave 2 * 3 = 6 before and
    // gives 2 * 0.5 = 1 now.
    serializer.SetContext(Scale{0.5f});
    EXPECT_EQ(1.0f, boost::any_cast<float>(serializer.DeserializeValue("Scaled", "2")));
}

TEST_F(SerializerTest, DesignAids)
{
    EXPECT_TRUE(
        std::holds_alternative<PropertySerializer::NoDesignAidInfo>(serializer.GetDesignAidInfo("UInt")));
    // An unknown type gives the same answer as a known one without an aid, so this query cannot be
    // used to test for registration.
    EXPECT_TRUE(
        std::holds_alternative<PropertySerializer::NoDesignAidInfo>(serializer.GetDesignAidInfo("Unknown")));
    EXPECT_TRUE(
        std::holds_alternative<PropertySerializer::DesignAidEnumInfo>(serializer.GetDesignAidInfo("Align")));

    PropertySerializer::AdvancedTypeRegistrationInfo path;
    // A registration keeps one design aid. The enumeration names set first are given up when the
    // key path type is set, which is why the type is not reported as an enumeration at the end.
    path.SetEnumValueNames({"x"}).SetExpectedKeyPathType<Controller::FloatParam*>();
    serializer.RegisterTypeInfo("FloatPath", std::move(path));
    const auto info = serializer.GetDesignAidInfo("FloatPath");
    const auto* accepts = std::get_if<PropertySerializer::DesignAidKVCPathInfo>(&info);
    ASSERT_NE(nullptr, accepts) << "the later design aid replaces the earlier";
    Controller::FloatParamMemory floatParam(0.5f, {0.0f, 1.0f});
    Controller::BoolParamMemory boolParam(true);
    // The parameter is passed as a pointer to its base, so acceptance depends on the actual object
    // behind it.
    EXPECT_TRUE(accepts->acceptsValue(Controller::KVCAny(static_cast<Controller::KVCObject*>(&floatParam))));
    EXPECT_FALSE(accepts->acceptsValue(Controller::KVCAny(static_cast<Controller::KVCObject*>(&boolParam))));
    EXPECT_FALSE(serializer.IsEnumType("FloatPath"));

    PropertySerializer::AdvancedTypeRegistrationInfo colour;
    // The function sets the top eight bits and leaves the rest, so 0x123456 becomes 0xFF123456. It
    // casts without a test, so it must be given an unsigned int.
    colour.SetColorFunction(
        [](const boost::any& value) { return boost::any_cast<unsigned int>(value) | 0xFF000000u; });
    serializer.RegisterTypeInfo("Colour", std::move(colour));
    const auto colourInfo = serializer.GetDesignAidInfo("Colour");
    EXPECT_EQ(0xFF123456u,
              std::get<PropertySerializer::DesignAidColorInfo>(colourInfo).colorOf(boost::any(0x123456u)));

    const Util::Uuid glassTable{};
    EXPECT_FALSE(serializer.IsTableRegistered(glassTable));
    // Only the identifier is handed over, and that is enough for the query to change its answer.
    serializer.AddRegisteredTable(glassTable);
    EXPECT_TRUE(serializer.IsTableRegistered(glassTable));
}

} // namespace
