/*
 * Checks that a dictionary survives being written as typed JSON and read back, and that text which
 * breaks the form gives no result instead of an exception or a crash. RandomTree makes
 * reproducible dictionaries; Flatten and a Python script each list the same document line by line,
 * so the written form is judged by a second JSON reader and not by this library alone. Further
 * tests fix the value conversions, the handling of bytes that are not UTF-8 and the agreement with
 * a JsonCpp tree. Damaged and very deeply nested documents close the set.
 */
#include "XqBase/Util/DictionaryJSON.h"

#include "XqBase/Util/detail/ReadDictionaryActions.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

using Util::Dictionary;
using Util::DictionaryArray;
using Util::DictionaryValue;
using XqCore::Private::String;
using Kind = DictionaryValue::Kind;

// Gives no value when the reader refuses the text. The view is needed just for the call, so
// passing a temporary string is fine.
std::optional<Dictionary> Parse(const std::string& text)
{
    return Util::ParseDictionaryJSON(std::string_view(text));
}

// Builds random dictionaries from a seed. Each draw advances the one generator, so a tree depends
// on the seed and on the order of the calls; adding a draw changes the trees that follow.
class RandomTree {
public:
    explicit RandomTree(unsigned seed) : m_rng(seed) {}

    String Text()
    {
        // The pieces mix characters that JSON must escape, a control character and UTF-8 sequences
        // of two to four bytes. They are valid UTF-8 without NUL, so Python sees the same bytes
        // without the escape for raw bytes.
        static const char* const pieces[] = {"a", "Z",    " ",    "\"", "\\", "\n", "\t", "\x01",
                                             "é", "日本", "🎛", "Ω",  "/",  "{}", "0"};
        std::string s;
        const int n = Next(8);
        for (int i = 0; i < n; ++i) {
            s += pieces[Next(std::size(pieces))];
        }
        return String(s);
    }

    DictionaryValue Value(int depth)
    {
        // At depth 0 the choice is limited to the six plain kinds. Arrays and dictionaries pass on
        // depth - 1, so the recursion ends.
        switch (Next(depth > 0 ? 8 : 6)) {
        case 0:
            return DictionaryValue(static_cast<uint32_t>(m_rng()));
        case 1:
            return DictionaryValue(static_cast<int32_t>(m_rng()));
        case 2: {
            float f;
            // Non-finite values are drawn again because they do not round trip: infinities come
            // back as the largest float and NaN as no entry or as 0.
            do {
                const uint32_t bits = static_cast<uint32_t>(m_rng());
                std::memcpy(&f, &bits, 4);
            } while (!std::isfinite(f));
            return DictionaryValue(f);
        }
        case 3:
            return DictionaryValue(Next(2) == 1);
        case 4:
            return DictionaryValue(Text());
        case 5: {
            // Lengths from 0 to 19 cover empty data and each remainder modulo 3, and with that the
            // different Base64 paddings.
            Util::DictionaryData data(Next(20));
            for (auto& b : data) {
                b = static_cast<uint8_t>(m_rng());
            }
            return DictionaryValue(std::move(data));
        }
        case 6: {
            DictionaryArray a(Next(5));
            for (auto& e : a) {
                e = Value(depth - 1);
            }
            return DictionaryValue(std::move(a));
        }
        default:
            return DictionaryValue(Tree(depth - 1));
        }
    }

    Dictionary Tree(int depth)
    {
        Dictionary d;
        const int n = Next(7);
        for (int i = 0; i < n; ++i) {
            // The index keeps keys apart even when two random texts are equal. It is a single
            // digit, as there are at most six entries, so two keys of one dictionary differ at
            // least in their last character.
            d[Text() + String(std::to_string(i))] = Value(depth);
        }
        return d;
    }

private:
    // Gives 0 to n - 1; n must not be zero.
    int Next(std::size_t n) { return static_cast<int>(m_rng() % n); }
    std::mt19937 m_rng;
};

// Flattened listing: one line per typed entry with its path, tag and payload, in the exact form the
// Python oracle writes.
void Flatten(const std::string& path, const DictionaryValue& v, std::string& out)
{
    char b[64];
    // Hex keeps line breaks, spaces and slashes inside texts and keys from disturbing the line
    // format.
    auto hex = [](const uint8_t* p, std::size_t n) {
        std::string h;
        char c[3];
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(c, sizeof c, "%02x", p[i]);
            h += c;
        }
        return h;
    };
    switch (v.GetKind()) {
    case Kind::UInt:
        out += path + " UInt " + std::to_string(*v.GetUInt()) + "\n";
        break;
    case Kind::Int:
        out += path + " Int " + std::to_string(*v.GetInt()) + "\n";
        break;
    case Kind::Float: {
        // The bits are printed as one number, most significant digit first, so 1.0f is 3f800000.
        // That is the text Python gets from packing with '>f'.
        uint32_t bits;
        std::memcpy(&bits, v.GetFloat(), 4);
        std::snprintf(b, sizeof b, "%08x", bits);
        out += path + " Float " + b + "\n";
        break;
    }
    case Kind::Bool:
        out += path + " Bool " + (*v.GetBool() ? "1" : "0") + "\n";
        break;
    case Kind::String: {
        const auto& s = v.GetString()->StdString();
        out += path + " String " + hex(reinterpret_cast<const uint8_t*>(s.data()), s.size()) + "\n";
        break;
    }
    case Kind::Data:
        out += path + " Base64 " + hex(v.GetData()->data(), v.GetData()->size()) + "\n";
        break;
    case Kind::Array:
        // The element count is printed before the elements, so an empty array still leaves a line.
        out += path + " Array " + std::to_string(v.GetArray()->size()) + "\n";
        for (std::size_t i = 0; i < v.GetArray()->size(); ++i) {
            Flatten(path + "[" + std::to_string(i) + "]", (*v.GetArray())[i], out);
        }
        break;
    case Kind::Dictionary:
        out += path + " Dictionary " + std::to_string(v.GetDictionary()->size()) + "\n";
        // Entries are listed in the dictionary's own order, while the script sorts keys by their
        // UTF-8 bytes. The listings match only if the dictionary iterates in byte order as well.
        for (const auto& [k, e] : *v.GetDictionary()) {
            Flatten(path + "/" + hex(reinterpret_cast<const uint8_t*>(k.data()), k.size()), e, out);
        }
        break;
    }
}

// The script is stricter than a reader has to be. Each entry must have exactly the keys Type and
// Value, integers must be in range, Base64 must hold no foreign characters, and a float must
// already be an exact float32. The document's root is a bare map without a tag, so it is wrapped
// as a Dictionary entry before the walk.
const char* kFlattenScript = R"(
import sys, json, struct, base64
def entry(path, e, out):
    assert isinstance(e, dict) and sorted(e.keys()) == ['Type', 'Value'], (path, e)
    t, v = e['Type'], e['Value']
    if t == 'UInt':
        assert isinstance(v, int) and 0 <= v < 2**32; out.append('%s UInt %d' % (path, v))
    elif t == 'Int':
        assert isinstance(v, int) and -2**31 <= v < 2**31; out.append('%s Int %d' % (path, v))
    elif t == 'Float':
        out.append('%s Float %s' % (path, struct.pack('>f', v).hex()))
        assert struct.unpack('<f', struct.pack('<f', v))[0] == v
    elif t == 'Bool':
        assert isinstance(v, bool); out.append('%s Bool %d' % (path, v))
    elif t == 'String':
        out.append('%s String %s' % (path, v.encode('utf-8').hex()))
    elif t == 'Base64':
        out.append('%s Base64 %s' % (path, base64.b64decode(v, validate=True).hex()))
    elif t == 'Array':
        out.append('%s Array %d' % (path, len(v)))
        for i, x in enumerate(v): entry('%s[%d]' % (path, i), x, out)
    elif t == 'Dictionary':
        out.append('%s Dictionary %d' % (path, len(v)))
        for k in sorted(v.keys(), key=lambda k: k.encode('utf-8')): entry(path + '/' + k.encode('utf-8').hex(), v[k], out)
    else:
        raise Exception('bad tag ' + t)
doc = json.loads(sys.stdin.read())
out = []
entry('', {'Type': 'Dictionary', 'Value': doc}, out)
print('\n'.join(out))
)";

TEST(DictionaryJSON, RandomTreesRoundTripBitExactAndPythonSeesTypedEntries)
{
    for (unsigned seed = 1; seed <= 25; ++seed) {
        RandomTree gen(seed);
        const Dictionary tree = gen.Tree(4);
        const String text = Util::DictionaryToJSONText(tree);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.StdString().back(), '\n');
        const auto back = Parse(text.StdString());
        ASSERT_TRUE(back.has_value()) << text.StdString();
        // Both sides are wrapped in DictionaryValue so that one comparison covers the whole tree.
        EXPECT_TRUE(DictionaryValue(*back) == DictionaryValue(tree)) << "seed " << seed;

        std::string expected;
        // The empty path stands for the root on both sides. Flatten ends each line with a newline,
        // which matches the script's joined lines plus the newline from print.
        Flatten("", DictionaryValue(tree), expected);
        const auto py = XqTest::RunPython(kFlattenScript, {}, text.StdString());
        ASSERT_EQ(py.exitCode, 0) << py.err;
        EXPECT_EQ(py.out, expected) << "seed " << seed;
    }
}

TEST(DictionaryJSON, WriterAndReaderClasses)
{
    Util::JSONDictionaryWriter w;
    w.WriteUInt("Major Version", 3);
    w.BeginDictionary("DSP State");
    w.WriteFloat("f", 0.5f);
    // Serializing must work while "DSP State" is open and must already show its content. Closing
    // the dictionary then changes nothing in the text.
    const String open = w.Serialize(); // nested dictionary still open
    w.EndDictionary("DSP State");
    EXPECT_EQ(open, w.Serialize());
    // Each level passes through "Value", since an entry is stored as a pair of tag and payload.
    EXPECT_EQ(w.GetJSON()["DSP State"]["Value"]["f"]["Value"].asDouble(), 0.5);
    const auto parsed = Parse(w.Serialize().StdString());
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(DictionaryValue(*parsed) == DictionaryValue(w.GetRoot()));

    Dictionary withArray = w.GetRoot();
    // Reading through the actions delivers no arrays: the results below equal the writer's root,
    // which lacks "list".
    withArray["list"] = DictionaryArray{DictionaryValue(1u)};
    Util::DictionaryReaderJSON reader(Util::DictionaryToJSON(withArray));
    const String text = Util::DictionaryToJSONText(withArray);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_TRUE(DictionaryValue(Util::ReadDictionary(reader, bytes)) == DictionaryValue(w.GetRoot()));
    // Text that does not parse gives an empty dictionary, not an exception.
    const std::string bad = "{ not json";
    EXPECT_TRUE(Util::ReadDictionary(reader, std::span<const uint8_t>(
                                                 reinterpret_cast<const uint8_t*>(bad.data()), bad.size()))
                    .empty());
    auto collect = std::make_shared<Util::detail::ReadDictionaryActions>();
    // The failed read above must not disturb the reader: it still delivers the earlier document.
    reader.Read(collect);
    EXPECT_TRUE(DictionaryValue(collect->GetValues()) == DictionaryValue(w.GetRoot()));
    // A reader without a document delivers nothing and reports no error.
    Util::DictionaryReaderJSON empty;
    auto none = std::make_shared<Util::detail::ReadDictionaryActions>();
    empty.Read(none);
    EXPECT_TRUE(none->GetValues().empty());
    EXPECT_EQ(empty.GetErrorLine(), 0);
    EXPECT_FALSE(empty.HasError());
}

TEST(DictionaryJSON, DocumentForms)
{
    // Most rows spoil a single thing in a small document. Tags are case-sensitive, so "float" is
    // refused, and numbers must fit their type: 4294967296 is one past the largest UInt and
    // 2147483648 one past the largest Int. One bad entry deep inside, as in the nested "b",
    // refuses the whole document. Comments are accepted, as the last row shows.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"{}", true},
        {"", false},
        {"[]", false},
        {"5", false},
        {R"({"a": {"Type": "float", "Value": 1}})", false},
        {R"({"a": {"Type": "UInt"}})", false},
        {R"({"a": {"Value": 1}})", false},
        {R"({"a": 1})", false},
        {R"({"a": {"Type": "Nope", "Value": 1}})", false},
        {R"({"a": {"Type": "Float", "Value": "1"}})", false},
        {R"({"a": {"Type": "UInt", "Value": -1}})", false},
        {R"({"a": {"Type": "UInt", "Value": 4294967296}})", false},
        {R"({"a": {"Type": "Int", "Value": 2147483648}})", false},
        {R"({"a": {"Type": "Bool", "Value": "yes"}})", false},
        {R"({"a": {"Type": "String", "Value": [1]}})", false},
        {R"({"a": {"Type": "Base64", "Value": {}}})", false},
        {R"({"a": {"Type": ["UInt"], "Value": 1}})", false},
        {R"({"a": {"Type": "Dictionary", "Value": [1]}})", false},
        {R"({"a": {"Type": "Array", "Value": {}}})", false},
        {R"({"a": {"Type": "Array", "Value": [5]}})", false},
        {R"({"a": {"Type": "Array", "Value": [{"Value": 1}]}})", false},
        {R"({"a": {"Type": "Array", "Value": [{"Type": "Dictionary"}]}})", false},
        {R"({"a": {"Type": "Dictionary", "Value": {"b": {"Type": "UInt", "Value": "x"}}}})", false},
        {R"({"a": {"Type": 5, "Value": 1}})", false},
        {"// saved state\n{ /* none */ }", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parse(c.text).has_value(), c.ok) << c.text;
    }
}

TEST(DictionaryJSON, ValueConversions)
{
    // These values do not all match their tag but can be converted, so the document is accepted. A
    // null becomes 0, false or an empty text. Array elements may even lack "Value" and then get
    // the default of their type, whereas a named entry without it is refused.
    const auto d = Parse(R"({
        "u0": {"Type": "UInt", "Value": null},
        "u1": {"Type": "UInt", "Value": true},
        "u2": {"Type": "UInt", "Value": 4294967295},
        "u3": {"Type": "UInt", "Value": 7.9},
        "i": {"Type": "Int", "Value": -2147483648},
        "f0": {"Type": "Float", "Value": 1},
        "f1": {"Type": "Float", "Value": true},
        "f2": {"Type": "Float", "Value": 1e300},
        "b0": {"Type": "Bool", "Value": null},
        "b1": {"Type": "Bool", "Value": 0.5},
        "s0": {"Type": "String", "Value": null},
        "s1": {"Type": "String", "Value": false},
        "s2": {"Type": "String", "Value": 12},
        "x0": {"Type": "Base64", "Value": "not base64!"},
        "x1": {"Type": "Base64", "Value": ""},
        "x2": {"Type": "Base64", "Value": "AQID"},
        "arr": {"Type": "Array", "Value": [{"Type": "UInt"}, {"Type": "String"}, {"Type": "Base64"},
                                          {"Type": "Bool"}, {"Type": "Float"}]}
    })");
    // Stops here on failure, since the checks below look into the result.
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(*d->at("u0").GetUInt(), 0u);
    EXPECT_EQ(*d->at("u1").GetUInt(), 1u);
    EXPECT_EQ(*d->at("u2").GetUInt(), 4294967295u);
    // The fraction is dropped, not rounded: 7.9 gives 7.
    EXPECT_EQ(*d->at("u3").GetUInt(), 7u);
    EXPECT_EQ(*d->at("i").GetInt(), INT32_MIN);
    EXPECT_EQ(*d->at("f0").GetFloat(), 1.0f);
    EXPECT_EQ(*d->at("f1").GetFloat(), 1.0f);
    // A number beyond the float range is held at the largest float and does not become infinite.
    EXPECT_EQ(*d->at("f2").GetFloat(), FLT_MAX);
    EXPECT_FALSE(*d->at("b0").GetBool());
    EXPECT_TRUE(*d->at("b1").GetBool());
    EXPECT_TRUE(d->at("s0").GetString()->empty());
    EXPECT_EQ(d->at("s1").GetString()->StdString(), "false");
    EXPECT_EQ(d->at("s2").GetString()->StdString(), "12");
    // Text that is not Base64 gives empty data, so it cannot be told apart from "" afterwards.
    EXPECT_TRUE(d->at("x0").GetData()->empty());
    EXPECT_TRUE(d->at("x1").GetData()->empty());
    EXPECT_EQ(*d->at("x2").GetData(), (Util::DictionaryData{1, 2, 3}));
    const DictionaryArray& arr = *d->at("arr").GetArray();
    ASSERT_EQ(arr.size(), 5u);
    EXPECT_EQ(*arr[0].GetUInt(), 0u);
    EXPECT_TRUE(arr[1].GetString()->empty());
    EXPECT_TRUE(arr[2].GetData()->empty());
    EXPECT_FALSE(*arr[3].GetBool());
    EXPECT_EQ(*arr[4].GetFloat(), 0.0f);
}

TEST(DictionaryJSON, NonFiniteFloatsKeepTheDocumentReadable)
{
    Dictionary d;
    // JSON has no form for these values. Infinities are written as the largest float with their
    // sign, and NaN as null.
    d["inf"] = INFINITY;
    d["ninf"] = -INFINITY;
    d["nan"] = NAN;
    d["arr"] = DictionaryArray{DictionaryValue(NAN)};
    const String text = Util::DictionaryToJSONText(d);
    const auto py =
        XqTest::RunPython("import json,sys; d=json.loads(sys.stdin.read()); print(d['nan']['Value'], "
                          "d['inf']['Value'], d['ninf']['Value'])",
                          {}, text.StdString());
    ASSERT_EQ(py.exitCode, 0) << py.err;
    // The long number is the largest float printed as a double.
    EXPECT_EQ(py.out, "None 3.4028234663852886e+38 -3.4028234663852886e+38\n");
    const auto back = Parse(text.StdString());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back->at("inf").GetFloat(), FLT_MAX);
    EXPECT_EQ(*back->at("ninf").GetFloat(), -FLT_MAX);
    // A named Float holding null is left out on reading, unlike a null UInt, which reads as 0.
    // Inside an array it becomes 0, because leaving an element out would shift those behind it.
    EXPECT_EQ(back->count("nan"), 0u);
    EXPECT_EQ(*back->at("arr").GetArray()->at(0).GetFloat(), 0.0f);
}

TEST(DictionaryJSON, WrittenForms)
{
    Dictionary d;
    d["one"] = 1.0f;
    d["half"] = 0.5f;
    d["max"] = 4294967295u;
    d["empty"] = Util::DictionaryData{};
    // The explicit length is needed, since a plain literal would end at the NUL.
    d["nul"] = String(std::string("ab\0cd", 5));
    const String text = Util::DictionaryToJSONText(d);
    // repr shows the kind of number Python saw: 1.0 must be written so that it stays a float and
    // does not turn into the integer 1.
    const auto py = XqTest::RunPython("import json,sys; d=json.loads(sys.stdin.read()); "
                                      "print(repr(d['one']['Value']), d['half']['Value'], d['max']['Value'], "
                                      "repr(d['empty']['Value']), ascii(d['nul']['Value']))",
                                      {}, text.StdString());
    ASSERT_EQ(py.exitCode, 0) << py.err;
    // A NUL travels as the escape pair U+10FFFF U+10FE00 and comes back as the byte.
    EXPECT_EQ(py.out, "1.0 0.5 4294967295 '' 'ab\\U0010ffff\\U0010fe00cd'\n");
    EXPECT_EQ(*Parse(text.StdString())->at("nul").GetString(), String(std::string("ab\0cd", 5)));
    // Pins the layout: three spaces per level and "Type" as the first key. Having the tag first
    // lets the reader convert the payload directly, without a tree for the entry.
    EXPECT_NE(text.StdString().find("\n   \"nul\" : {\n      \"Type\" : \"String\",\n"), std::string::npos)
        << text.StdString();
}

// Texts keep their bytes through a save and a load, whether or not they are UTF-8, and keys that
// differ only in bytes that are not UTF-8 stay apart. The text written is valid UTF-8 JSON.
TEST(DictionaryJSON, TextsThatAreNotUTF8KeepTheirBytesAndKeysNeverMerge)
{
    // A raw byte travels as a marker and a code point: 0xE9 becomes U+10FFFF U+10FEE9. The row
    // with the marker followed by U+10FE00 looks just like an escaped NUL, so it comes back
    // unchanged only because a genuine marker is doubled.
    const std::string texts[] = {
        "caf\xe9 \xff",          // Latin-1, not UTF-8
        "a\xff",                  // these two keys once merged
        "a\xfe",
        "\xc3",                   // a sequence cut short
        "\xed\xa0\x80",           // an encoded surrogate
        "\xc0\xaf",               // an overlong form
        "\xf4\x90\x80\x80",       // beyond U+10FFFF
        "x\xf4\x8f\xbf\xbf",      // U+10FFFF itself, the escape's marker
        "x\xf4\x8f\xbf\xbf\xf4\x8f\xb8\x80", // the marker followed by what it escapes
        std::string("k\0a", 3),  // two keys that a NUL once cut to one
        std::string("k\0b", 3),
        "caf\xc3\xa9 \xe6\x97\xa5", // valid UTF-8 stays as it is
    };
    Dictionary d;
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        // Each text serves as a key and, with its index added, as a value. If two keys merged, the
        // count would drop and one of the values would be lost.
        d[String(texts[i])] = String(texts[i] + "|" + std::to_string(i));
    }
    // Makes sure the keys are distinct before saving, so that a later loss must come from writing
    // or reading.
    ASSERT_EQ(d.size(), std::size(texts));
    const String text = Util::DictionaryToJSONText(d);
    const auto back = Parse(text.StdString());
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(DictionaryValue(*back) == DictionaryValue(d));
    // Saving what was loaded gives the same text, so repeated saves do not add further escapes.
    EXPECT_EQ(Util::DictionaryToJSONText(*back).StdString(), text.StdString());
    // Decoding is strict, so a byte that is not UTF-8 would raise and show up in the exit code.
    // The count shows that the escaped keys stay distinct for another JSON reader too.
    const auto py = XqTest::RunPython("import json,sys; d=json.loads(sys.stdin.buffer.read().decode('utf-8')); "
                                      "print(len(d))",
                                      {}, text.StdString());
    ASSERT_EQ(py.exitCode, 0) << py.err;
    EXPECT_EQ(py.out, std::to_string(std::size(texts)) + "\n");
}

// The reader builds the dictionary as it reads; JsonCpp's tree of the same text, converted, is
// the reference it must agree with (documents written so and documents that are not).
TEST(DictionaryJSON, ReaderAgreesWithTheConvertedJsonCppTree)
{
    // The rows aim at places where reading in one pass could differ from converting a finished
    // tree: "Value" ahead of "Type", a key or tag given twice, trailing commas, text behind the
    // root, extra members and broken escapes. In the row with "a" as Float 1 and then Float null,
    // the later entry counts for JsonCpp and a null Float is left out, so the reader has to drop
    // the value it had already stored.
    const std::string documents[] = {
        R"({})",
        R"({"a": {"Type": "UInt", "Value": 7}})",
        R"({"a": {"Value": 7, "Type": "UInt"}})",
        R"({"d": {"Value": {"x": {"Type": "Int", "Value": -3}}, "Type": "Dictionary"}})",
        R"({"d": {"Type": "Dictionary", "Value": {"x": {"Type": "Int", "Value": -3}}, "Type": "String"}})",
        R"({"d": {"Type": "Array", "Value": [{"Type": "Float", "Value": 0.5}, {"Type": "UInt"}, {"Value": 1}]}})",
        R"({"d": {"Type": "Array", "Value": [{"Type": "Float", "Value": 0.5}, {"Type": "UInt"}]}})",
        R"({"a": {"Type": "UInt", "Value": 1}, "a": {"Type": "String", "Value": "two"}})",
        R"({"a": {"Type": "Float", "Value": null}, "b": {"Type": "Float", "Value": 1e3}})",
        R"({"a": {"Type": "Float", "Value": 1}, "a": {"Type": "Float", "Value": null}})",
        R"({"a": {"Type": "UInt", "Value": 4294967295}, "b": {"Type": "UInt", "Value": 4294967296}})",
        R"({"a": {"Type": "Int", "Value": -2147483648}, "b": {"Type": "UInt", "Value": 2.5}})",
        R"({"a": {"Type": "UInt", "Value": 18446744073709551615}})",
        R"({"a": {"Type": "Float", "Value": -9223372036854775808}})",
        R"({"a": {"Type": "String", "Value": 1.5}, "b": {"Type": "String", "Value": true}})",
        R"({"a": {"Type": "String", "Value": "\u00e9\ud83c\udf9b\t\"\\\/"}})",
        R"({"a": {"Type": "String", "Value": "\udcff"}})",
        R"({"a": {"Type": "Bool", "Value": 2}, "b": {"Type": "Bool", "Value": null}})",
        R"({"a": {"Type": "Base64", "Value": "AAEC"}, "b": {"Type": "Base64", "Value": "!!"}})",
        R"({"a": {"Type": 5, "Value": 1}})",
        R"({"a": {"Type": ["UInt"], "Value": 1}})",
        R"({"a": {"Type": "UInt", "Value": 1, "Note": [1, {"x": null}]}})",
        R"({"a": {"Type": "UInt"}})",
        R"({"a": {"Type": "float", "Value": 1}})",
        R"({"a": 1})",
        "// a comment\n{ /* here */ \"a\" : { \"Type\" : \"UInt\", \"Value\" : 3 } } trailing",
        R"({"a": {"Type": "UInt", "Value": 1},})",
        R"({"a": {"Type": "Array", "Value": [{"Type": "UInt", "Value": 1},]}})",
        R"([1, 2])",
        R"("text")",
        R"({"a": {"Type": "String", "Value": "unterminated})",
        R"({"a": {"Type": "String", "Value": "\ud800"}})",
        R"({"a": {"Type": "String", "Value": "\x"}})",
    };
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        Json::Value root;
        std::optional<Dictionary> reference;
        // The reference has no value in two cases: JsonCpp cannot parse the text, or the
        // conversion throws because an entry breaks the typed form.
        if (Json::Reader().parse(document, root, true)) {
            try {
                reference = Util::DictionaryFromJSON(root);
            } catch (const std::exception&) {
                reference.reset();
            }
        }
        const auto read = Parse(document);
        // Checked before the contents, because both sides must accept and refuse the same
        // documents. No particular result is written down, so a change in the conversion moves the
        // reference as well.
        ASSERT_EQ(read.has_value(), reference.has_value());
        if (read) {
            EXPECT_TRUE(DictionaryValue(*read) == DictionaryValue(*reference));
        }
    }
}

// Nesting beyond what the reader takes fails instead of exhausting the stack.
TEST(DictionaryJSON, DeepNestingFails)
{
    // The objects are never closed, so the text would fail in the end anyway. What matters is that
    // the call returns without a recursion 100000 levels deep.
    std::string deep;
    for (int i = 0; i < 100000; ++i) {
        deep += R"({"a": {"Type": "Dictionary", "Value": )";
    }
    EXPECT_FALSE(Parse(deep).has_value());
    EXPECT_FALSE(Parse(std::string(100000, '[')).has_value());
    std::string fine = "{}";
    for (int i = 0; i < 100; ++i) {
        // Each round wraps the document in an entry and a dictionary, two objects, so the result
        // is 201 objects deep. That stays under the limit of 512.
        fine = R"({"a": {"Type": "Dictionary", "Value": )" + fine + "}}";
    }
    EXPECT_TRUE(Parse(fine).has_value());
}

TEST(DictionaryJSON, TruncatedAndMutatedDocumentsGiveNoResult)
{
    RandomTree gen(99);
    Dictionary tree = gen.Tree(3);
    // Added by hand so that the text has a dictionary with an array inside it, whatever the random
    // part contains.
    tree["k"] = Dictionary{{"deep", DictionaryValue(DictionaryArray{DictionaryValue(2u)})}};
    const std::string text = Util::DictionaryToJSONText(tree).StdString();
    // Every cut that loses the closing brace fails, and none crashes.
    const std::size_t end = text.rfind('}');
    for (std::size_t n = 0; n < end; ++n) {
        // No shorter piece is a whole document, because the root's closing brace is the last one
        // in the text. The check after the loop shows that the newline behind it is not needed.
        EXPECT_FALSE(Parse(text.substr(0, n)).has_value()) << n;
    }
    EXPECT_TRUE(Parse(text.substr(0, end + 1)).has_value());
    // Random byte mutations must never throw or crash.
    std::mt19937 rng(5);
    for (int i = 0; i < 2000; ++i) {
        std::string m = text;
        for (int j = 0; j < 3; ++j) {
            // The replacements are mostly characters with a meaning in JSON, which reach more
            // reader states than random bytes would. The number 13 must match the length of the
            // literal.
            m[rng() % m.size()] = "{}[]\":,0aT-e\x01"[rng() % 13];
        }
        // The result is ignored, because a changed document may still be valid; what is tested is
        // that the failure comes as an empty result and not as an exception.
        EXPECT_NO_THROW(Parse(m));
    }
    // Deep nesting is refused, not a stack overflow.
    std::string deep;
    for (int i = 0; i < 100000; ++i) {
        deep += "{\"a\":{\"Type\":\"Dictionary\",\"Value\":";
    }
    EXPECT_FALSE(Parse(deep).has_value());
}

} // namespace
