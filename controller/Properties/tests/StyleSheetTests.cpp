/*
 * Tests the way of a style sheet from JSON text to typed property values and back. A load stores
 * variables first and then classes, replacing each "var(name)" value by the text it leads to.
 * Look-ups by class and property name convert the stored text through the serializer, and
 * WriteJSONString writes the stored table in sorted order. A sheet gathers state over successive
 * loads, so the order of the Add() calls in a test matters. The writing tests check the output
 * with Python or the JSON library and load it again.
 */
#include "controller/Properties/PropertySerializer.h"
#include "controller/Properties/StyleSheet.h"
#include "tools/testsupport/Python.h"

#include "PropertyTestSupport.h"
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using PropertyTest::SheetFixture;
using Util::StyleSheet;
using XqCore::Private::String;

// The serializer sits in the base class, so it is built before the sheet that points to it and
// destroyed after it.
class StyleSheetTest : public ::testing::Test, protected SheetFixture {
protected:
    // Starts without a serializer; the first Add() hands it over.
    StyleSheet sheet;
    bool Add(const std::string& document) { return sheet.AddPropertiesFromJSONString(document, &serializer); }
    // The stored text of a property, read back as a String.
    String Stored(const char* className, const char* property)
    {
        // Two different marker texts keep apart a property that is missing or cannot be converted
        // and one that holds another type than String.
        auto value = sheet.GetProperty(className, property);
        if (!value)
            return String("<none>");
        const String* text = boost::any_cast<String>(&value->value);
        return text ? *text : String("<not a String>");
    }
    static std::string OneProperty(const std::string& className, const std::string& value)
    {
        // Gives one class object, not a document: callers wrap it in a "Classes" array. The texts
        // are joined in without escaping, so a test can pass JSON escapes or raw bytes through to
        // the reader.
        return R"~({"ClassName": ")~" + className +
               R"~(", "Properties": [{"PropertyName": "Text", "PropertyType": "String", "Value": ")~" +
               value + R"~("}]})~";
    }
};

TEST_F(StyleSheetTest, LoadOutcomes)
{
    struct Case {
        const char* document;
        bool loads;
    };
    // A document needs a "Classes" array, which may be empty, or at least one variable. Comments
    // are allowed. Class name, property type and value must be there and not empty, and a class
    // must have a "Properties" array, which may be empty too. A "Variables" member of the wrong
    // kind spoils a document whose classes are fine, and so does a reference to a variable that is
    // not defined.
    const Case cases[] = {
        {R"~({"Classes": []})~", true},
        {R"~({})~", false},
        {R"~({"Variables": {"a": "1"}})~", true},
        {R"~({"Variables": {}})~", false},
        {R"~(// a comment
            {"Classes": [] /* another */})~",
         true},
        {R"~({"Classes": [)~", false},
        {"", false},
        {R"~([1, 2])~", false},
        {R"~({"Classes": {}})~", false},
        {R"~({"Classes": [3]})~", false},
        {R"~({"Classes": [{"ClassName": "A"}]})~", false},
        {R"~({"Classes": [{"ClassName": "", "Properties": []}]})~", false},
        {R"~({"Classes": [{"ClassName": "A", "Properties": {}}]})~", false},
        {R"~({"Classes": [{"ClassName": ["A"], "Properties": []}]})~", false},
        {R"~({"Classes": [{"ClassName": "A", "Properties": []}]})~", true},
        {R"~({"Classes": [{"ClassName": "A", "Properties": [{"PropertyName": "P", "PropertyType": "T"}]}]})~",
         false},
        {R"~({"Classes": [{"ClassName": "A", "Properties": [{"PropertyName": "P", "PropertyType": "T",
              "Value": ""}]}]})~",
         false},
        {R"~({"Classes": [{"ClassName": "A", "Properties": [{"PropertyName": "P", "PropertyType": "",
              "Value": "v"}]}]})~",
         false},
        {R"~({"Variables": [], "Classes": []})~", false},
        {R"~({"Variables": {"a": {}}, "Classes": []})~", false},
        {R"~({"Classes": [{"ClassName": "A", "Properties": [{"PropertyName": "P", "PropertyType": "T",
              "Value": "var(missing)"}]}]
})~",
         false},
    };
    for (const Case& c : cases) {
        // A new sheet for each case, so that nothing stored by an earlier document can help a
        // later one to load.
        StyleSheet fresh;
        EXPECT_EQ(c.loads, fresh.AddPropertiesFromJSONString(std::string(c.document), &serializer))
            << c.document;
    }
    // Deep nesting is refused, not a crash.
    StyleSheet deep;
    // The call has to return false; an exception leaving it or an exhausted stack would fail the
    // test.
    EXPECT_FALSE(deep.AddPropertiesFromJSONString(std::string(100000, '['), &serializer));
}

TEST_F(StyleSheetTest, VariableChainsAreFollowedEightDeep)
{
    // v0 -> v1 -> ... -> v9 -> "end": the text "var(vK)" is a chain of 10 - K references.
    std::string variables;
    // Writes v0 to v8, each pointing to the next and each followed by a comma, which the v9 entry
    // below continues.
    for (int i = 0; i < 9; ++i)
        variables += "\"v" + std::to_string(i) + "\": \"var(v" + std::to_string(i + 1) + ")\", ";
    // A variable that names itself and a pair that name each other never reach a plain text, so
    // they must end in a refusal and not in an endless loop. Storing them is no error; only
    // resolving them is.
    variables += R"~("v9": "end", "self": "var(self)", "ping": "var(pong)", "pong": "var(ping)")~";
    ASSERT_TRUE(Add("{\"Variables\": {" + variables + "}}"));

    EXPECT_EQ(String("end"), sheet.ResolveValue("var(v9)"));
    // The references run from v2 to v9, which makes 10 - 2 = 8, the longest chain allowed.
    // Starting at v1 makes nine.
    EXPECT_EQ(String("end"), sheet.ResolveValue("var(v2)")) << "eight references";
    EXPECT_FALSE(sheet.ResolveValue("var(v1)").valid) << "nine references";
    EXPECT_FALSE(sheet.ResolveValue("var(v0)").valid);
    EXPECT_FALSE(sheet.ResolveValue("var(self)").valid);
    EXPECT_FALSE(sheet.ResolveValue("var(ping)").valid);
    EXPECT_FALSE(sheet.ResolveValue("var(nothing)").valid);

    // Loading a class applies the same limit as ResolveValue: eight references are stored as
    // "end", nine make the whole load fail.
    EXPECT_TRUE(Add("{\"Classes\": [" + OneProperty("A", "var(v2)") + "]}"));
    EXPECT_EQ(String("end"), Stored("A", "Text"));
    EXPECT_FALSE(Add("{\"Classes\": [" + OneProperty("B", "var(v1)") + "]}"));
    EXPECT_FALSE(Add("{\"Classes\": [" + OneProperty("C", "var(self)") + "]}"));
    // The property whose value could not be resolved is not stored, not even with its unresolved
    // text.
    EXPECT_EQ(String("<none>"), Stored("B", "Text"));
}

TEST_F(StyleSheetTest, ReferencesAreRecognisedByteExactly)
{
    struct Case {
        const char* text;
        bool reference;
        const char* name;
    };
    // A reference starts with "var(" in lower case and ends with ")", with nothing around it. The
    // name is everything between the first opening and the last closing parenthesis, so "var(a)b)"
    // names "a)b", and blanks inside belong to the name.
    const Case cases[] = {
        {"var(x)", true, "x"},     {"var()", true, ""},    {"var( a b )", true, " a b "},
        {"var(a)b)", true, "a)b"}, {"VAR(x)", false, ""},  {"Var(x)", false, ""},
        {"var(x", false, ""},      {" var(x)", false, ""}, {"var(x) ", false, ""},
        {"var(", false, ""},       {"var)", false, ""},    {"", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.reference, StyleSheet::IsVariableReference(c.text)) << c.text;
        // The name is empty both for "var()" and for a text that is no reference, so only
        // IsVariableReference() tells them apart.
        EXPECT_EQ(String(c.name), StyleSheet::VariableName(c.text)) << c.text;
        if (!c.reference) {
            EXPECT_EQ(String(c.text), sheet.ResolveValue(c.text))
                << "plain text resolves to itself: " << c.text;
        }
    }
    // Loaded after the loop: an empty name and a name with blanks are ordinary keys, found without
    // trimming.
    ASSERT_TRUE(Add(R"~({"Variables": {"": "empty name", " a b ": "blanks"}})~"));
    EXPECT_EQ(String("empty name"), sheet.ResolveValue("var()"));
    EXPECT_EQ(String("blanks"), sheet.ResolveValue("var( a b )"));
}

TEST_F(StyleSheetTest, AFailedLoadKeepsWhatWasStoredBefore)
{
    ASSERT_TRUE(Add(R"~({"Variables": {"color": "red"}, "Classes": [)~" + OneProperty("Old", "kept") + "]}"));
    // The missing end makes the whole text unparsable, so even the variable that stands complete
    // in it is not taken.
    EXPECT_FALSE(Add(R"~({"Variables": {"color": "blue"}, "Classes": [)~"));
    EXPECT_EQ(String("red"), sheet.ResolveValue("var(color)")) << "unparsable: nothing changes";

    // Variables first, then classes in order up to the failing element.
    EXPECT_FALSE(Add(R"~({"Variables": {"size": "3"}, "Classes": [)~" + OneProperty("First", "var(size)") +
                     ", " +
                     R"~({"ClassName": "Second", "Properties": [
                         {"PropertyName": "Text", "PropertyType": "String", "Value": "stored"},
                         {"PropertyName": "Next", "PropertyType": "String", "Value": "var(undefined)"
},
                         {"PropertyName": "After", "PropertyType": "String", "Value": "never"}]
}, )~" + OneProperty("Third", "never") +
                     "]}"));
    // The document failed, yet its variable "size" and its first class are kept: there is no
    // rollback. A caller that gets false from a load that could be parsed must expect part of the
    // document in the sheet.
    EXPECT_EQ(String("3"), Stored("First", "Text"));
    EXPECT_EQ(String("stored"), Stored("Second", "Text"));
    // Loading stops at this undefined variable. The property before it is stored, while the ones
    // after it and the class "Third" are never reached.
    EXPECT_EQ(String("<none>"), Stored("Second", "Next"));
    EXPECT_EQ(String("<none>"), Stored("Second", "After"));
    EXPECT_EQ(String("<none>"), Stored("Third", "Text"));
    EXPECT_EQ(String("kept"), Stored("Old", "Text"));
    // The variable from the failed document is still listed beside the older one.
    EXPECT_EQ((std::vector<String>{"color", "size"}), sheet.GetVariableNames());
}

TEST_F(StyleSheetTest, LaterDocumentsOverwriteAndVariablesResolveAtLoad)
{
    // The class stands before the variables in the text on purpose; the order of the members must
    // not matter.
    ASSERT_TRUE(Add(R"~({"Classes": [)~" + OneProperty("A", "var(late)") +
                    R"~(], "Variables": {"late": "first"}})~"));
    EXPECT_EQ(String("first"), Stored("A", "Text")) << "variables are read before classes";
    ASSERT_TRUE(Add(R"~({"Variables": {"late": "second"}})~"));
    // The sheet keeps "first" and not the reference, so a changed variable reaches a property only
    // when its class is loaded again.
    EXPECT_EQ(String("first"), Stored("A", "Text")) << "stored texts are resolved";
    // The same class and property with another type: the new entry replaces the type together with
    // the text, and "12" is then read as an unsigned int.
    ASSERT_TRUE(Add(R"~({"Classes": [{"ClassName": "A", "Properties": [
                        {"PropertyName": "Text", "PropertyType": "UInt", "Value": "12"}]}]})~"));
    auto typed = sheet.GetPropertyAndType("A", "Text");
    ASSERT_TRUE(typed);
    EXPECT_EQ(String("UInt"), typed->second);
    EXPECT_EQ(12u, boost::any_cast<unsigned int>(typed->first.value));
    EXPECT_TRUE(typed->first.scratchSpace.empty());
}

TEST_F(StyleSheetTest, ScalarTextsAreConvertedByTheJsonLibrary)
{
    // Variables may be numbers, booleans or null as well as strings; null becomes the empty text.
    ASSERT_TRUE(Add(R"~({"Variables": {"n": 0.5, "i": 12, "b": true, "z": null}})~"));
    EXPECT_EQ(String("0.5"), sheet.ResolveValue("var(n)"));
    EXPECT_EQ(String("12"), sheet.ResolveValue("var(i)"));
    EXPECT_EQ(String("true"), sheet.ResolveValue("var(b)"));
    EXPECT_EQ(String(""), sheet.ResolveValue("var(z)"));
    // Names and values are converted the same way: the class is found under "7", and the number 42
    // is stored as text and read back through "UInt".
    ASSERT_TRUE(Add(R"~({"Classes": [{"ClassName": 7, "Properties": [
                        {"PropertyName": "Size", "PropertyType": "UInt", "Value": 42}]}]})~"));
    auto value = sheet.GetProperty("7", "Size");
    ASSERT_TRUE(value);
    EXPECT_EQ(42u, boost::any_cast<unsigned int>(value->value));
}

TEST_F(StyleSheetTest, LookUpsAreExactAndNeedASerializer)
{
    // Storing needs no serializer, because only texts are kept; converting them on look-up does.
    sheet.AddProperty("Button", "Size", "UInt", "4");
    EXPECT_FALSE(sheet.GetProperty("Button", "Size")) << "no serializer yet";
    EXPECT_FALSE(sheet.GetPropertyAndType("Button", "Size"));
    EXPECT_EQ(String("Stylesheet::GetPropertyAndType called before AddPropertiesFromJSONString"),
              sheet.LastDiagnostic());
    EXPECT_FALSE(sheet.Deserialize("UInt", "4"));

    StyleSheet attached(&serializer);
    attached.AddProperty("Button", "Size", "UInt", "4");
    // A text that cannot be converted and an unknown type are both accepted here without
    // complaint. The failure shows only at the look-up, as an empty result.
    attached.AddProperty("Button", "Bad", "UInt", "four");
    attached.AddProperty("Button", "Odd", "Unknown", "4");
    EXPECT_TRUE(attached.GetProperty("Button", "Size"));
    EXPECT_FALSE(attached.GetProperty("button", "Size"));
    EXPECT_FALSE(attached.GetProperty("Button", "size"));
    EXPECT_FALSE(attached.GetProperty("Button", "Bad"));
    EXPECT_FALSE(attached.GetProperty("Button", "Odd"));
    EXPECT_FALSE(attached.GetPropertyAndType("Button", "Bad"));
    // Adding the same class and property again replaces the entry.
    attached.AddProperty("Button", "Size", "UInt", "5");
    EXPECT_EQ(5u, boost::any_cast<unsigned int>(attached.GetProperty("Button", "Size")->value));
    // Drops the stored properties but leaves the serializer attached, so the sheet can be used
    // again at once.
    attached.Clear();
    EXPECT_FALSE(attached.GetProperty("Button", "Size"));
    EXPECT_EQ(&serializer, attached.GetSerializer());
}

// Python reads the output; its tree and its order must be the expected ones.
const char* const kCheckWrittenSheet = R"~(
import json, sys
text = sys.stdin.buffer.read().decode("ascii")
assert text.endswith("\n") and not text.endswith("\n\n"), "one final line feed"
body = text[:-1]
assert "\n" not in body and ": " not in body and ", " not in body[:40], "compact"
def pairs(p):
    keys = [k for k, _ in p]
    assert keys == sorted(keys), keys
    return dict(p)
tree = json.loads(body, object_pairs_hook=pairs)
expected = json.loads(sys.argv[1])
assert tree == expected, (tree, expected)
names = [c["ClassName"] for c in tree["Classes"]]
key = lambda s: s.encode("utf-8")
assert names == sorted(names, key=key), names
for c in tree["Classes"]:
    props = [p["PropertyName"] for p in c["Properties"]]
    assert props == sorted(props, key=key), props
print("ok")
)~";

TEST_F(StyleSheetTest, WritesSortedCompactJson)
{
    // A sheet that never loaded anything, and so has no serializer, still writes a valid document
    // with an empty "Classes" array.
    auto empty = sheet.WriteJSONString();
    ASSERT_TRUE(empty.valid);
    // The expected tree goes in as an argument and the written text on standard input. The script
    // compares parsed trees, so the expected text may be laid out freely, and it checks layout and
    // order on its own.
    auto check = XqTest::RunPython(kCheckWrittenSheet, {R"~({"Classes": []})~"}, empty.value.StdString());
    EXPECT_EQ(0, check.exitCode) << check.err;

    // Classes and properties are given out of order, and one value goes through two variables: c
    // leads to d, which holds "#FF8800".
    ASSERT_TRUE(Add(R"~({"Variables": {"c": "var(d)", "d": "#FF8800"
}
, "Classes" : [
    {
        "ClassName" : "b",
        "Properties" : [
            {"PropertyName" : "z", "PropertyType" : "String", "Value" : "var(c)"},
            {"PropertyName" : "a", "PropertyType" : "String", "Value" : "say \"hi\"\\ \u00e9"}
        ]
    },
    {"ClassName" : "B", "Properties" : [ {"PropertyName" : "x", "PropertyType" : "UInt", "Value" : "1"} ]}, {
        "ClassName" : "\u00e9",
        "Properties" : [ {"PropertyName" : "x", "PropertyType" : "UInt", "Value" : "2"} ]
    },
    {"ClassName" : "a", "Properties" : [ {"PropertyName" : "x", "PropertyType" : "UInt", "Value" : "3"} ]}
]
})~"));
    const auto written = sheet.WriteJSONString();
    ASSERT_TRUE(written.valid);
    // The order is that of the UTF-8 bytes: capital "B" comes before "a" and "b", and the accented
    // letter comes last. The variables are gone, since their texts are already in the values. The
    // script decodes its input as ASCII, so the accented letter has to be written as an escape.
    const char* expected = R"~({"Classes": [
        {"ClassName": "B", "Properties": [{"PropertyName": "x", "PropertyType": "UInt", "Value": "1"}]},
        {"ClassName": "a", "Properties": [{"PropertyName": "x", "PropertyType": "UInt", "Value": "3"}]},
        {"ClassName": "b", "Properties": [
            {"PropertyName": "a", "PropertyType": "String", "Value": "say \"hi\"\\ \u00e9"},
            {"PropertyName": "z", "PropertyType": "String", "Value": "#FF8800"}]},
        {"ClassName": "\u00e9", "Properties": [{"PropertyName": "x", "PropertyType": "UInt", "Value": "2"}]}]})~";
    check = XqTest::RunPython(kCheckWrittenSheet, {expected}, written.value.StdString());
    EXPECT_EQ(0, check.exitCode) << check.err << written.value.c_str();
    // The script prints this as its last step, so it shows that all assertions were run.
    EXPECT_EQ("ok\n", check.out);

    // What was written loads back into the same table.
    StyleSheet reloaded;
    ASSERT_TRUE(reloaded.AddPropertiesFromJSONString(written.value.View(), &serializer));
    // Compares the written texts, which stand for the table because the output order is fixed.
    EXPECT_EQ(written.value, reloaded.WriteJSONString().value);
}

// A sheet read back from what was written is the same sheet: texts in any UTF-8 form survive, and
// texts that no document could keep (bytes that are not UTF-8) are refused where they come in.
TEST_F(StyleSheetTest, WrittenSheetsReadBackAsTheSameSheet)
{
    // Raw UTF-8 bytes and JSON escapes are mixed here, among them a surrogate pair, a NUL
    // character and control characters, since each may take another way through the reader and the
    // writer.
    for (const char* text : {"caf\xc3\xa9", "\\u00e9t\\u00e9", "\xe6\x97\xa5\xe6\x9c\xac", "\xf0\x9f\x8e\xb5",
                             "\\ud83c\\udfb5", "\\u0000x", "tab\\tnew\\nline"}) {
        SCOPED_TRACE(text);
        StyleSheet original;
        // The text serves as class name and as value in the first class and as value only in the
        // second, so a failure in names does not hide one in values.
        ASSERT_TRUE(original.AddPropertiesFromJSONString(
            "{\"Classes\": [" + OneProperty(text, text) + ", " + OneProperty("z", text) + "]}", &serializer));
        const auto written = original.WriteJSONString();
        ASSERT_TRUE(written.valid);
        StyleSheet reloaded;
        ASSERT_TRUE(reloaded.AddPropertiesFromJSONString(written.value.View(), &serializer));
        const auto rewritten = reloaded.WriteJSONString();
        ASSERT_TRUE(rewritten.valid);
        // Writing the reloaded sheet must give the same bytes, so another round trip changes
        // nothing.
        EXPECT_EQ(rewritten.value.StdString(), written.value.StdString());
        // The class name is read back byte for byte: look each one up in the other sheet.
        Json::Value root;
        std::string errors;
        // A separate reader gets the class names out of the written text, so the look-ups below do
        // not depend on the sheet's own parsing.
        const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        // The end is computed from the size rather than found by a terminator.
        ASSERT_TRUE(reader->parse(written.value.c_str(), written.value.c_str() + written.value.size(), &root, &errors));
        ASSERT_EQ(root["Classes"].size(), 2u);
        for (const Json::Value& styleClass : root["Classes"]) {
            const String name(styleClass["ClassName"].asString());
            const auto before = original.GetPropertyAndType(name, String("Text"));
            const auto after = reloaded.GetPropertyAndType(name, String("Text"));
            // Both sheets must know the class under this name; the original got it from the first
            // document, the reloaded one from the written text.
            ASSERT_TRUE(before && after);
            // Compared as std::string, which includes what follows a NUL character.
            EXPECT_EQ(boost::any_cast<String>(before->first.value).StdString(),
                      boost::any_cast<String>(after->first.value).StdString());
        }
    }

    for (const char* bad : {"\xff", "a\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\\udc00", "\xf4\x90\x80\x80",
                            "\xf8\x88\x80\x80\x80"}) {
        // Printed in escaped form, because the raw bytes would not be readable in the test output.
        SCOPED_TRACE(testing::PrintToString(std::string(bad)));
        // Puts the bad text in the four places where a document can carry one: class name,
        // property value, variable name and variable value. Each must make the load fail.
        for (const std::string& document :
             {"{\"Classes\": [" + OneProperty(bad, "v") + "]}", "{\"Classes\": [" + OneProperty("c", bad) + "]}",
              "{\"Variables\": {\"" + std::string(bad) + "\": \"v\"}}",
              "{\"Variables\": {\"v\": \"" + std::string(bad) + "\"}}"}) {
            StyleSheet refused;
            EXPECT_FALSE(refused.AddPropertiesFromJSONString(document, &serializer)) << document;
        }
        // Outside JSON this text is just a backslash and some letters, which is valid UTF-8, so
        // the check below would not apply to it.
        if (bad[0] == '\\')
            continue; // an escape only a document spells
        StyleSheet made;
        // AddProperty gives no result to test here, so a bad property name that comes in this way
        // is noticed when the sheet is written.
        made.AddProperty(String("c"), String(bad), String("String"), String("v"));
        EXPECT_FALSE(made.WriteJSONString().valid);
    }
}

} // namespace
