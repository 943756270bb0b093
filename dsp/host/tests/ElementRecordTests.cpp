/*
 * Checks how an element's parameters are saved to a state tree and how a record is applied to, or
 * compared with, an element. The main path runs from a changed element through its tree and JSON
 * text into a record, and from there into a second element that still has its defaults. Name and
 * version decide first whether a record concerns the element; after that its entries are judged
 * one by one by kind, type and finiteness. Comparison therefore has three results: equal,
 * different, or empty when the record does not apply.
 */
#include "XqBase/Util/DictionaryJSON.h"
#include "dsp/host/ElementParamApply.h"
#include "dsp/host/ElementParamData.h"
#include "dsp/host/ElementStateTree.h"
#include "dsp/host/PluginElementHost.h"
#include "dsp/host/tests/TestElements.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using DSPHostTest::AllKindsModule;
using DSPHostTest::SetUI;
using DSPHostTest::UIValue;
using XqCore::Private::String;

// Googletest builds a fresh fixture for each test, so parameter changes do not carry over from one
// test to the next. The elements are locals of the test bodies and hold no claim beyond them,
// while the host they were given by address lives in the fixture and so outlasts them.
class ElementRecord : public ::testing::Test {
protected:
    // Takes the host out of its setup state before a test body creates an element.
    void SetUp() override { host.SetInSetupState(false); }

    // Moves six parameters away from their defaults (Gain 0, On true, Mode 1, Width 100, Cfg Level
    // -6, Scratch 0.5), so a value that was not saved or not applied shows up as a default. Keep
    // the new values different from those defaults.
    void Change(DSP::Element& element)
    {
        SetUI(element, "Gain", 3.25f);
        SetUI(element, "On", false);
        SetUI(element, "Mode", 2u);
        SetUI(element, "Width", 42.5f);
        SetUI(element, "Cfg Level", -20.0f);
        SetUI(element, "Scratch", 0.75f);
    }

    DSP::PluginElementHost host;
};

// Element -> state tree -> JSON (checked by Python) -> record -> another element: equal.
TEST_F(ElementRecord, StateTreeRoundTripThroughJSON)
{
    AllKindsModule source(&host);
    Change(source);
    const Util::Dictionary tree = DSP::WriteElementStateTree(source);
    const std::string text = Util::DictionaryToJSONText(tree).StdString();

    // The exact key list proves that Cfg Level and Scratch stay out of the tree although Change
    // altered both.
    const XqTest::PythonResult py = XqTest::RunPython(R"(
import json, sys
d = json.load(sys.stdin)
assert sorted(d) == ['Element Name', 'Gain', 'Mode', 'On', 'Param Version', 'Width'], sorted(d)
assert d['Element Name'] == {'Type': 'String', 'Value': 'All Kinds'}
assert d['Param Version'] == {'Type': 'UInt', 'Value': 0}
assert d['Gain']['Type'] == 'Float' and abs(d['Gain']['Value'] - 3.25) < 1e-6
assert d['Width']['Type'] == 'Float' and abs(d['Width']['Value'] - 42.5) < 1e-6
assert d['On'] == {'Type': 'Bool', 'Value': False}
assert d['Mode'] == {'Type': 'UInt', 'Value': 2}
print('ok')
)",
                                                      {}, text);
    ASSERT_EQ(py.exitCode, 0) << py.err << text;

    auto parsed = Util::ParseDictionaryJSON(std::string_view(text));
    ASSERT_TRUE(parsed.has_value());
    DSP::ElementParamData record(std::move(*parsed));

    AllKindsModule target(&host);
    // The comparison has to fail before the record is applied; otherwise the later success would
    // not show that applying did anything. The result false, rather than empty, also confirms that
    // the record matches this element.
    EXPECT_EQ(DSP::CompareElementParamData(target, record, 1e-6f), false);
    DSP::ApplyElementParamData(target, record);
    EXPECT_EQ(DSP::CompareElementParamData(target, record, 1e-6f), true);
    EXPECT_FLOAT_EQ(UIValue<float>(target, "Gain"), 3.25f);
    EXPECT_FLOAT_EQ(UIValue<float>(target, "Width"), 42.5f);
    EXPECT_EQ(UIValue<bool>(target, "On"), false);
    EXPECT_EQ(UIValue<unsigned>(target, "Mode"), 2u);
    // Config and None parameters are not part of the state.
    EXPECT_FLOAT_EQ(UIValue<float>(target, "Cfg Level"), -6.0f);
    EXPECT_FLOAT_EQ(UIValue<float>(target, "Scratch"), 0.5f);

    // Writer form gives the same tree.
    Util::JSONDictionaryWriter writer;
    // The source has not changed since the first tree was made, so both forms must agree entry for
    // entry.
    DSP::WriteElementStateTree(source, writer);
    EXPECT_EQ(writer.GetRoot(), tree);
}

TEST_F(ElementRecord, DefaultTreeAndMinimalTree)
{
    AllKindsModule element(&host);
    // The element is changed first to show that the default tree takes the parameters' defaults
    // and not their current values. It has the same six keys as the normal tree: name, version and
    // four parameters.
    Change(element);
    const Util::Dictionary defaults = DSP::WriteElementDefaultStateTree(element);
    EXPECT_EQ(defaults.at(String("Gain")), Util::DictionaryValue(0.0f));
    EXPECT_EQ(defaults.at(String("On")), Util::DictionaryValue(true));
    EXPECT_EQ(defaults.at(String("Mode")), Util::DictionaryValue(1u));
    EXPECT_EQ(defaults.at(String("Width")), Util::DictionaryValue(100.0f));
    EXPECT_EQ(defaults.size(), 6u);

    // An element without any saved parameter still writes its name and version, which a reader
    // needs to match the record.
    DSPHostTest::ConfigOnlyModule configOnly(&host);
    const Util::Dictionary minimal = DSP::WriteElementStateTree(configOnly);
    ASSERT_EQ(minimal.size(), 2u);
    EXPECT_EQ(minimal.at(String("Element Name")), Util::DictionaryValue(String("Config Only")));
    EXPECT_EQ(minimal.at(String("Param Version")), Util::DictionaryValue(0u));
}

TEST_F(ElementRecord, RecordsOfAnotherElementOrWithoutVersionAreIgnored)
{
    AllKindsModule element(&host);
    // The name differs from the element's only in case, and that is enough to reject the record:
    // Gain stays at 0 and the comparison is empty rather than false.
    DSP::ElementParamData otherCase(String("all kinds"), 0u);
    otherCase.SetFloat(String("Gain"), 5.0f);
    DSP::ApplyElementParamData(element, otherCase);
    EXPECT_FLOAT_EQ(UIValue<float>(element, "Gain"), 0.0f);
    EXPECT_FALSE(DSP::CompareElementParamData(element, otherCase, 1.0f).valid);

    // Here the name fits but the version is absent. Presence is what counts, since version 9 is
    // accepted below even though this element writes 0.
    DSP::ElementParamData noVersion(String("All Kinds"), {});
    noVersion.SetFloat(String("Gain"), 5.0f);
    DSP::ApplyElementParamData(element, noVersion);
    EXPECT_FLOAT_EQ(UIValue<float>(element, "Gain"), 0.0f);
    EXPECT_FALSE(DSP::CompareElementParamData(element, noVersion, 1.0f).valid);

    // Another version number is still applied (after the element's upgrade).
    DSP::ElementParamData otherVersion(String("All Kinds"), 9u);
    otherVersion.SetFloat(String("Gain"), 5.0f);
    DSP::ApplyElementParamData(element, otherVersion);
    EXPECT_FLOAT_EQ(UIValue<float>(element, "Gain"), 5.0f);
}

TEST_F(ElementRecord, EntriesTheElementCannotTake)
{
    // One record mixes entries that must be skipped with a valid one, to show that a bad entry
    // neither stops the apply nor reaches the element.
    AllKindsModule element(&host);
    DSP::ElementParamData record(String("All Kinds"), 0u);
    record.SetBool(String("Gain"), true);         // wrong type
    record.SetFloat(String("Cfg Level"), -30.0f); // Config kind: skipped, compares equal
    record.SetFloat(String("Scratch"), 0.9f);     // None kind
    record.SetFloat(String("Unknown"), 0.0f);     // compared with 0
    record.SetFloat(String("Width"), std::numeric_limits<float>::quiet_NaN());
    record.SetEnum(String("Mode"), 1u);
    DSP::ApplyElementParamData(element, record);
    EXPECT_FLOAT_EQ(UIValue<float>(element, "Gain"), 0.0f);
    EXPECT_FLOAT_EQ(UIValue<float>(element, "Cfg Level"), -6.0f);
    EXPECT_FLOAT_EQ(UIValue<float>(element, "Scratch"), 0.5f);
    EXPECT_FLOAT_EQ(UIValue<float>(element, "Width"), 100.0f); // non-finite: unchanged

    // Gain 0 reads as false for the bool entry, Unknown as 0.0, but the NaN width never equals.
    EXPECT_EQ(DSP::CompareElementParamData(element, record, 0.0f), false);
    // With these two entries corrected the record equals the element at tolerance 0. Cfg Level
    // (-30 against -6) and Scratch (0.9 against 0.5) still differ, but their kinds keep them out
    // of the comparison.
    record.SetFloat(String("Width"), 100.0f);
    record.SetBool(String("Gain"), false);
    EXPECT_EQ(DSP::CompareElementParamData(element, record, 0.0f), true);
    // Unknown is measured against 0, so the difference is exactly 0.5: it fails at tolerance 0 and
    // passes at 0.5, which makes the limit inclusive.
    record.SetFloat(String("Unknown"), 0.5f);
    EXPECT_EQ(DSP::CompareElementParamData(element, record, 0.0f), false);
    EXPECT_EQ(DSP::CompareElementParamData(element, record, 0.5f), true);
}

TEST_F(ElementRecord, ToleranceOfFloatComparison)
{
    AllKindsModule element(&host);
    SetUI(element, "Gain", 1.0f);
    DSP::ElementParamData record(String("All Kinds"), 0u);
    // The difference is about 0.001. The tolerances 0.0009 and 0.0011 lie on either side of it,
    // well clear of the float rounding of 1.001.
    record.SetFloat(String("Gain"), 1.001f);
    EXPECT_EQ(DSP::CompareElementParamData(element, record, 0.0f), false);
    EXPECT_EQ(DSP::CompareElementParamData(element, record, 0.0011f), true);
    EXPECT_EQ(DSP::CompareElementParamData(element, record, 0.0009f), false);
    // Exactly equal values pass at tolerance 0, so a caller can ask for an exact match.
    record.SetFloat(String("Gain"), 1.0f);
    EXPECT_EQ(DSP::CompareElementParamData(element, record, 0.0f), true);
}

// Malformed trees from a saved state: missing keys, wrong types and NaN leave the element as it was.
TEST_F(ElementRecord, MalformedTreesLeaveParametersUnchanged)
{
    AllKindsModule element(&host);
    // Gain 2 is neither the default 0 nor the 9 in the records, so both a reset and a wrongly
    // applied value would be noticed.
    SetUI(element, "Gain", 2.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // The text names the failing case in the test output, since the cases share one loop and one
    // set of checks.
    struct Case {
        const char* what;
        Util::Dictionary tree;
    };
    std::vector<Case> cases;
    {
        Util::Dictionary t; // no version
        t[String("Element Name")] = Util::DictionaryValue(String("All Kinds"));
        t[String("Gain")] = Util::DictionaryValue(9.0f);
        cases.push_back({"no version", t});
    }
    {
        Util::Dictionary t; // no name
        t[String("Param Version")] = Util::DictionaryValue(0u);
        t[String("Gain")] = Util::DictionaryValue(9.0f);
        cases.push_back({"no name", t});
    }
    {
        Util::Dictionary t; // wrong types and NaN
        t[String("Element Name")] = Util::DictionaryValue(String("All Kinds"));
        t[String("Param Version")] = Util::DictionaryValue(0u);
        t[String("Gain")] = Util::DictionaryValue(nan);
        t[String("On")] = Util::DictionaryValue(String("false"));
        // A negative signed integer must not be converted to an unsigned mode; Mode stays at its
        // default 1.
        t[String("Mode")] = Util::DictionaryValue(std::int32_t{-1});
        t[String("Width")] = Util::DictionaryValue(true);
        cases.push_back({"wrong types", t});
    }
    {
        Util::Dictionary t; // version of the wrong type
        t[String("Element Name")] = Util::DictionaryValue(String("All Kinds"));
        // The text "0" is not turned into a number, so this record counts as having no version and
        // its valid Gain is ignored too.
        t[String("Param Version")] = Util::DictionaryValue(String("0"));
        t[String("Gain")] = Util::DictionaryValue(9.0f);
        cases.push_back({"version text", t});
    }
    // The loop variable is a non-const reference because the tree is moved out of the case. One
    // element serves the whole loop, so a change made by one case would also fail the following
    // ones.
    for (Case& c : cases) {
        DSP::ElementParamData record(std::move(c.tree));
        DSP::ApplyElementParamData(element, record);
        EXPECT_FLOAT_EQ(UIValue<float>(element, "Gain"), 2.0f) << c.what;
        EXPECT_EQ(UIValue<bool>(element, "On"), true) << c.what;
        EXPECT_EQ(UIValue<unsigned>(element, "Mode"), 1u) << c.what;
        EXPECT_FLOAT_EQ(UIValue<float>(element, "Width"), 100.0f) << c.what;
    }

    // A saved document whose float was NaN (written as null) reads as absent.
    const std::string json = R"({"Element Name":{"Type":"String","Value":"All Kinds"},)"
                             R"("Gain":{"Type":"Float","Value":null},"Mode":{"Type":"UInt","Value":0},)"
                             R"("Param Version":{"Type":"UInt","Value":0}})";
    auto parsed = Util::ParseDictionaryJSON(std::string_view(json));
    ASSERT_TRUE(parsed.has_value());
    DSP::ElementParamData record(std::move(*parsed));
    DSP::ApplyElementParamData(element, record);
    EXPECT_FLOAT_EQ(UIValue<float>(element, "Gain"), 2.0f);
    // Mode goes from 1 to 0, which shows that the null Gain does not cause the rest of the
    // document to be rejected.
    EXPECT_EQ(UIValue<unsigned>(element, "Mode"), 0u);
}

} // namespace
