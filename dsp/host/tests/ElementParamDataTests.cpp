/*
 * Checks a named, versioned record of typed parameter values, first through its setters and
 * getters and then through its dictionary form. The round trip goes from record to dictionary to
 * JSON text, is read by a Python script as an independent witness, and is parsed back into a
 * second record. Element name, version and extra bytes travel under reserved keys beside the
 * parameters, so the tests also count what ends up as a parameter. The last test feeds hand-built
 * dictionaries and JSON with wrong types, gaps and non-finite numbers to the reading constructor.
 */
#include "XqBase/Util/DictionaryJSON.h"
#include "dsp/host/ElementParamData.h"
#include "tools/testsupport/Python.h"

#include <boost/variant/get.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using DSP::ElementParamData;
using XqCore::Private::String;

// A typed read has three outcomes: an empty optional when the key is absent, the value when the
// type fits, and boost::bad_get when the key holds another type. Callers that cannot be sure of
// the type must use GetParam or be ready for the throw.
TEST(ElementParamData, SettersReplaceTypeAndTypedReadsThrowOnTheWrongType)
{
    ElementParamData record;
    EXPECT_TRUE(record.GetElementName().empty());
    EXPECT_FALSE(record.GetParamVersion().valid);
    EXPECT_FALSE(record.GetFloat(String("Gain")).valid);

    record.SetFloat(String("Gain"), 1.5f);
    EXPECT_EQ(record.GetFloat(String("Gain")), 1.5f);
    // A key holds one value, so setting a bool drops the float stored before; the float read that
    // worked two lines earlier now throws.
    record.SetBool(String("Gain"), true);
    EXPECT_THROW(record.GetFloat(String("Gain")), boost::bad_get);
    EXPECT_EQ(record.GetBool(String("Gain")), true);
    record.SetEnum(String("Gain"), 3u);
    // GetParam returns whichever type is stored and so does not throw on a type change. Index 2 is
    // the alternative that SetEnum fills; index 0, used for Mode below, is the float.
    const auto any = record.GetParam("Gain");
    ASSERT_TRUE(any.valid);
    EXPECT_EQ(any.value.index(), 2u);
    EXPECT_THROW(record.GetBool(String("Gain")), boost::bad_get);

    record.SetParam("Mode", DSP::ElementParamValue(std::in_place_index<0>, 2.0f));
    EXPECT_EQ(record.GetParams().size(), 2u);
    record.RemoveParam(String("Mode"));
    // Removing a key that is not there is a no-op: the count goes from 2 to 1 through Mode alone.
    record.RemoveParam(String("Absent"));
    EXPECT_EQ(record.GetParams().size(), 1u);

    record.SetExtraBytes({});
    // The vector starts with five nines so that an empty result proves GetExtraBytes replaces the
    // caller's content rather than appending to it or leaving it.
    std::vector<std::uint8_t> bytes(5, 9);
    record.GetExtraBytes(bytes);
    EXPECT_TRUE(bytes.empty());

    const ElementParamData copy(record);
    EXPECT_EQ(copy.GetEnum(String("Gain")), 3u);
}

TEST(ElementParamData, StorageKindTexts)
{
    EXPECT_STREQ(DSP::GetParamStorageKindText(DSP::ParamStorageKind::Param), "param");
    EXPECT_STREQ(DSP::GetParamStorageKindText(DSP::ParamStorageKind::Config), "config");
    EXPECT_STREQ(DSP::GetParamStorageKindText(DSP::ParamStorageKind::None), "none");
    // A value outside the enumerators gives an empty string, not a null pointer; EXPECT_STREQ
    // tells the two apart.
    EXPECT_STREQ(DSP::GetParamStorageKindText(static_cast<DSP::ParamStorageKind>(7)), "");
}

// A record with every kind of value, through the plug-in state's JSON form and back.
TEST(ElementParamDataStateTree, RoundTripThroughJSONReadByPython)
{
    ElementParamData record(String("Alt Solo"), 4u);
    // Floats near 1234 are about 0.00012 apart, so the stored value differs slightly from the
    // decimal literal. That is why the Python script compares with a tolerance of 1e-3 instead of
    // equality.
    record.SetFloat(String("Frequency"), 1234.5678f);
    record.SetFloat(String("Level"), -0.1f);
    record.SetBool(String("Enabled"), true);
    record.SetBool(String("Bypass"), false);
    record.SetEnum(String("Mode"), 7u);
    // The bytes include 0 and values above 127, which would be damaged if they were handled as
    // text anywhere on the way; in JSON they are carried as Base64.
    record.SetExtraBytes({0, 1, 2, 254, 255});

    const Util::Dictionary tree = DSP::WriteElementParamDataStateTree(record);
    const std::string text = Util::DictionaryToJSONText(tree).StdString();

    // The script compares the full sorted key list, so a surplus key fails the test just as a
    // missing one does.
    const XqTest::PythonResult py = XqTest::RunPython(R"(
import json, sys, base64
d = json.load(sys.stdin)
def v(k): return d[k]['Type'], d[k]['Value']
assert v('Element Name') == ('String', 'Alt Solo'), v('Element Name')
assert v('Param Version') == ('UInt', 4)
assert d['Frequency']['Type'] == 'Float' and abs(d['Frequency']['Value'] - 1234.5678) < 1e-3
assert d['Level']['Type'] == 'Float' and abs(d['Level']['Value'] + 0.1) < 1e-6
assert v('Enabled') == ('Bool', True) and v('Bypass') == ('Bool', False)
assert v('Mode') == ('UInt', 7)
assert d['Extra Bytes']['Type'] == 'Base64'
assert list(base64.b64decode(d['Extra Bytes']['Value'])) == [0, 1, 2, 254, 255]
assert sorted(d.keys()) == ['Bypass', 'Element Name', 'Enabled', 'Extra Bytes', 'Frequency', 'Level', 'Mode', 'Param Version']
print('ok')
)",
                                                      {}, text);
    ASSERT_EQ(py.exitCode, 0) << py.err << text;

    auto parsed = Util::ParseDictionaryJSON(std::string_view(text));
    ASSERT_TRUE(parsed.has_value());
    // The constructor takes over the parsed dictionary, so parsed must not be read afterwards.
    const ElementParamData back(std::move(*parsed));
    EXPECT_EQ(back.GetElementName(), String("Alt Solo"));
    EXPECT_EQ(back.GetParamVersion(), 4u);
    EXPECT_NEAR(back.GetFloat(String("Frequency")).value, 1234.5678f, 1e-3);
    EXPECT_NEAR(back.GetFloat(String("Level")).value, -0.1f, 1e-7);
    EXPECT_EQ(back.GetBool(String("Enabled")), true);
    EXPECT_EQ(back.GetBool(String("Bypass")), false);
    EXPECT_EQ(back.GetEnum(String("Mode")), 7u);
    EXPECT_EQ(back.ExtraBytes(), (std::vector<std::uint8_t>{0, 1, 2, 254, 255}));
    // The tree has eight keys; name, version and extra bytes go to their own fields, which leaves
    // five parameters.
    EXPECT_EQ(back.Params().size(), 5u);
}

// An absent version is written as 0, so it comes back as a present 0 and the difference between
// the two is lost in the tree. Empty extra bytes get no key, which leaves just the name and the
// version.
TEST(ElementParamDataStateTree, RecordWithoutVersionWritesZeroAndNoEmptyExtraBytes)
{
    const ElementParamData record(String("E"), {});
    const Util::Dictionary tree = DSP::WriteElementParamDataStateTree(record);
    ASSERT_EQ(tree.size(), 2u);
    // Reading consumes its dictionary, so a copy is handed over and the tree stays intact for the
    // comparison with the writer below.
    Util::Dictionary copy = tree;
    const ElementParamData back(std::move(copy));
    EXPECT_EQ(back.GetParamVersion(), 0u);
    EXPECT_TRUE(back.Params().empty());

    Util::JSONDictionaryWriter writer;
    DSP::WriteElementParamDataStateTree(record, writer);
    EXPECT_EQ(writer.GetRoot(), tree);
}

// Entries of the wrong type, missing keys and non-finite floats change nothing they should not.
TEST(ElementParamDataStateTree, MalformedTreesAreReadSafely)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Util::Dictionary tree;
    tree[String("Param Version")] = Util::DictionaryValue(2.0f);      // wrong type: a float parameter
    tree[String("Element Name")] = Util::DictionaryValue(7u);         // wrong type: an enum parameter
    tree[String("Extra Bytes")] = Util::DictionaryValue(String("x")); // wrong type: ignored
    tree[String("Stray Bytes")] = Util::DictionaryValue(Util::DictionaryData{1, 2});
    tree[String("Text")] = Util::DictionaryValue(String("hello"));
    // Only an unsigned integer is read as an enum parameter; this signed one is dropped, as the
    // count of three at the end shows.
    tree[String("Signed")] = Util::DictionaryValue(std::int32_t{-3});
    // The inner Gain must not be lifted to the top level: Gain has to read 0.5 from its own entry,
    // not 1.0.
    tree[String("Nested")] =
        Util::DictionaryValue(Util::Dictionary{{String("Gain"), Util::DictionaryValue(1.0f)}});
    tree[String("List")] = Util::DictionaryValue(Util::DictionaryArray{Util::DictionaryValue(1u)});
    tree[String("NaN")] = Util::DictionaryValue(nan);
    tree[String("Inf")] = Util::DictionaryValue(-inf);
    tree[String("Gain")] = Util::DictionaryValue(0.5f);

    const ElementParamData record(std::move(tree));
    EXPECT_FALSE(record.GetParamVersion().valid);
    EXPECT_TRUE(record.GetElementName().empty());
    EXPECT_TRUE(record.ExtraBytes().empty());
    EXPECT_EQ(record.GetFloat(String("Param Version")), 2.0f);
    EXPECT_EQ(record.GetEnum(String("Element Name")), 7u);
    EXPECT_EQ(record.GetFloat(String("Gain")), 0.5f);
    // Of the eleven entries three survive: Gain, and the two reserved keys whose values have a
    // parameter type and are therefore kept as ordinary parameters.
    EXPECT_EQ(record.Params().size(), 3u);

    // An empty byte string is kept as empty extra bytes; a missing name stays empty.
    Util::Dictionary emptyBytes;
    emptyBytes[String("Extra Bytes")] = Util::DictionaryValue(Util::DictionaryData{});
    emptyBytes[String("Param Version")] = Util::DictionaryValue(1u);
    const ElementParamData second(std::move(emptyBytes));
    EXPECT_TRUE(second.ExtraBytes().empty());
    EXPECT_EQ(second.GetParamVersion(), 1u);

    // A document whose float is null (how NaN is saved) reads as absent.
    const char* json =
        R"({"Element Name":{"Type":"String","Value":"E"},"Gain":{"Type":"Float","Value":null},)"
        R"("Param Version":{"Type":"UInt","Value":0}})";
    auto parsed = Util::ParseDictionaryJSON(std::string_view(json));
    ASSERT_TRUE(parsed.has_value());
    const ElementParamData third(std::move(*parsed));
    // The null costs just its own entry: the document still parses and the name beside it is read.
    EXPECT_FALSE(third.GetParam("Gain").valid);
    EXPECT_EQ(third.GetElementName(), String("E"));
}

} // namespace
