/*
 * Checks a named set of parameters that is saved to a typed dictionary, restored from one, and
 * partly mirrored in a settings file. The fixture registers five saved parameters and two
 * transient ones; the tests find them by key path, change them and compare saved trees, restored
 * values and announcements. A restore applies an entry of the exact type and otherwise resets the
 * parameter to its default, except that a non-finite float leaves the value alone. Settings-file
 * parameters take part in this and also write changes to the store at once.
 */
#include "XqBase/Util/DictionaryJSON.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "controller/ParamMemory.h"
#include "controller/SerializedParamsHolder.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace SerializedParamsHolderTests {

using namespace Controller;
using Util::Dictionary;
using Util::DictionaryValue;
using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

namespace {

// The argument is a key path, so a dot separates levels. The result is null both for an absent key
// and for a parameter of another kind.
template <class P> P* Find(const SerializedParamsHolder& set, const char* path)
{
    return GetParam<P>(set, path);
}

// A set like the product's: every saved kind, transient ones and a settings-file switch.
class ParamSetTest : public ::testing::Test {
protected:
    // Both roots are set before Fill hands the store to a settings-file parameter. The last
    // argument, 1, replaces a value already present in the environment.
    void SetUp() override
    {
        ::setenv("XQ_REGISTRY_USER_ROOT", folder.Join("user").c_str(), 1);
        ::setenv("XQ_REGISTRY_MACHINE_ROOT", folder.Join("machine").c_str(), 1);
        Fill(set);
    }
    // The environment belongs to the whole process, so the roots must not leak into the next test.
    void TearDown() override
    {
        ::unsetenv("XQ_REGISTRY_USER_ROOT");
        ::unsetenv("XQ_REGISTRY_MACHINE_ROOT");
    }
    // Also fills second sets, so both sides of a round trip have the same keys, ranges and
    // defaults. Those sets share the fixture's store.
    void Fill(SerializedParamsHolder& s)
    {
        s.RegisterBoolParam("Main Bypass", false);
        s.RegisterFloatParam("PluginWidth", 800.0f, {800.0f, 1920.0f});
        s.RegisterEnumParam("View", 1, {"Small", "Medium", "Large"});
        s.RegisterStringParam("Last Target", "None");
        s.RegisterTransientBoolParam("Dragging");
        s.RegisterTransientFloatParam("Zoom", 1.0f, {0.5f, 4.0f});
        s.RegisterBoolParamConfigFile("Show Tips", true, &store);
    }

    XqTest::TempFolder folder;
    // The set keeps the address of the store, so the store is declared first and thereby outlives
    // it.
    ConfigFileImpl store{"SOFTWARE/Veltrane/Tests"};
    SerializedParamsHolder set{"Plumb Line UI"};
};

} // namespace

TEST_F(ParamSetTest, StateRoundTripsThroughTypedJSON)
{
    EXPECT_EQ(set.GetName(), String("Plumb Line UI"));
    Find<BoolParam>(set, "Main Bypass")->SetValue(true);
    Find<FloatParam>(set, "PluginWidth")->SetValue(1234.5f);
    Find<EnumParam>(set, "View")->SetValue(2);
    Find<StringParam>(set, "Last Target")->SetValue("Rock \xc3\x9c");
    Find<BoolParam>(set, "Show Tips")->SetValue(false);
    // Moved off its initial 1, so that finding 1 in the restored set shows the transient value was
    // not carried over.
    Find<FloatParam>(set, "Zoom")->SetValue(2.0f);

    const String text = Util::DictionaryToJSONText(set.GetSerializedState());
    // A separate JSON parser reads the text, so an error shared by the writer and reader used here
    // would still show. The script sorts the keys itself, an enumeration appears as UInt, and
    // json.dumps prints the UTF-8 bytes c3 9c as the escape for U+00DC.
    const auto py =
        XqTest::RunPython("import json,sys\n"
                          "d = json.loads(sys.stdin.read())\n"
                          "for k in sorted(d): print(k, d[k]['Type'], json.dumps(d[k]['Value']))\n",
                          {}, text.StdString());
    ASSERT_EQ(py.exitCode, 0) << py.err;
    EXPECT_EQ(py.out, "Last Target String \"Rock \\u00dc\"\n"
                      "Main Bypass Bool true\n"
                      "PluginWidth Float 1234.5\n"
                      "Show Tips Bool false\n"
                      "View UInt 2\n");

    SerializedParamsHolder restored("Plumb Line UI");
    Fill(restored);
    const auto parsed = Util::ParseDictionaryJSON(text.View());
    ASSERT_TRUE(parsed);
    restored.SetSerializedState(*parsed);
    EXPECT_TRUE(Find<BoolParam>(restored, "Main Bypass")->GetValue());
    EXPECT_EQ(Find<FloatParam>(restored, "PluginWidth")->GetValue(), 1234.5f);
    EXPECT_EQ(Find<EnumParam>(restored, "View")->GetValue(), 2u);
    EXPECT_EQ(Find<StringParam>(restored, "Last Target")->GetValue(), String("Rock \xc3\x9c"));
    EXPECT_FALSE(Find<BoolParam>(restored, "Show Tips")->GetValue());
    EXPECT_EQ(restored.GetSerializedState(), set.GetSerializedState());
    // Transient values are neither saved nor restored.
    EXPECT_EQ(Find<FloatParam>(restored, "Zoom")->GetValue(), 1.0f);
}

TEST_F(ParamSetTest, EntriesOfTheWrongTypeOrMissingResetToTheDefault)
{
    // The state is the tree to restore and the other fields are the values expected afterwards.
    // Types are not converted: a UInt 1000 for the width gives the default 800. A value of the
    // right type but out of range is clamped: 5000 becomes 1920, and 9 becomes 2, the index of the
    // last of three names.
    struct Case {
        const char* what;
        Dictionary state;
        bool bypass;
        float width;
        unsigned int view;
        const char* target;
    } cases[] = {
        {"empty tree", {}, false, 800.0f, 1u, "None"},
        {"Int for a bool", {{"Main Bypass", DictionaryValue(std::int32_t{1})}}, false, 800.0f, 1u, "None"},
        {"Float for a bool", {{"Main Bypass", DictionaryValue(1.0f)}}, false, 800.0f, 1u, "None"},
        {"exact types",
         {{"Main Bypass", DictionaryValue(true)},
          {"PluginWidth", DictionaryValue(1000.0f)},
          {"View", DictionaryValue(std::uint32_t{0})},
          {"Last Target", DictionaryValue("Pop")},
          {"Unknown", DictionaryValue(true)}},
         true,
         1000.0f,
         0u,
         "Pop"},
        {"Int for an enumeration, UInt for a float, Bool for a text",
         {{"View", DictionaryValue(std::int32_t{2})},
          {"PluginWidth", DictionaryValue(std::uint32_t{1000})},
          {"Last Target", DictionaryValue(true)}},
         false,
         800.0f,
         1u,
         "None"},
        {"out of range",
         {{"PluginWidth", DictionaryValue(5000.0f)}, {"View", DictionaryValue(std::uint32_t{9})}},
         false,
         1920.0f,
         2u,
         "None"},
        {"non-finite float keeps the value",
         {{"PluginWidth", DictionaryValue(std::numeric_limits<float>::quiet_NaN())}},
         false,
         900.0f,
         1u,
         "None"},
    };
    for (const Case& c : cases) {
        // Each parameter starts away from its expected value, so a restore that skipped it would
        // fail the check. The width always starts at 900, which only the non-finite case expects
        // to find again.
        Find<BoolParam>(set, "Main Bypass")->SetValue(!c.bypass);
        Find<FloatParam>(set, "PluginWidth")->SetValue(900.0f);
        Find<EnumParam>(set, "View")->SetValue(c.view == 2 ? 0 : 2);
        Find<StringParam>(set, "Last Target")->SetValue("Something");
        set.SetSerializedState(c.state);
        EXPECT_EQ(Find<BoolParam>(set, "Main Bypass")->GetValue(), c.bypass) << c.what;
        EXPECT_EQ(Find<FloatParam>(set, "PluginWidth")->GetValue(), c.width) << c.what;
        EXPECT_EQ(Find<EnumParam>(set, "View")->GetValue(), c.view) << c.what;
        EXPECT_EQ(Find<StringParam>(set, "Last Target")->GetValue(), String(c.target)) << c.what;
    }
}

TEST_F(ParamSetTest, EveryParameterReceivesOneValuePerRestore)
{
    int announcements = 0;
    Trackable tracker;
    Find<FloatParam>(set, "PluginWidth")->GetValueChangedSignal().Connect(tracker, [&](const float&) {
        ++announcements;
    });
    // Going from 800 to 1000 announces once, the repeat changes nothing, and the empty tree
    // returns to 800 for the second announcement. Resetting to the default before applying each
    // entry would announce four times.
    set.SetSerializedState({{"PluginWidth", DictionaryValue(1000.0f)}});
    set.SetSerializedState({{"PluginWidth", DictionaryValue(1000.0f)}});
    set.SetSerializedState({});
    EXPECT_EQ(announcements, 2);
}

TEST_F(ParamSetTest, DefaultsAndThePreSaveSignal)
{
    int preSaves = 0;
    Trackable tracker;
    set.GetPreSaveSignal().Connect(tracker, [&] {
        ++preSaves;
        // Owners bring values up to date before they are read.
        Find<FloatParam>(set, "PluginWidth")->SetValue(1024.0f);
    });
    // Defaults do not depend on current values, so reading them does not raise the signal.
    const Dictionary defaults = set.GetDefaultSerializedState();
    EXPECT_EQ(preSaves, 0);
    EXPECT_EQ(defaults, (Dictionary{{"Last Target", DictionaryValue("None")},
                                    {"Main Bypass", DictionaryValue(false)},
                                    {"PluginWidth", DictionaryValue(800.0f)},
                                    {"Show Tips", DictionaryValue(true)},
                                    {"View", DictionaryValue(std::uint32_t{1})}}));
    // The handler runs before the values are read, so its 1024 is already in this tree.
    EXPECT_EQ(*set.GetSerializedState().at("PluginWidth").GetFloat(), 1024.0f);
    EXPECT_EQ(preSaves, 1);

    SerializedParamsHolder empty("feature");
    int emptyPreSaves = 0;
    empty.GetPreSaveSignal().Connect(tracker, [&] { ++emptyPreSaves; });
    EXPECT_TRUE(empty.GetSerializedState().empty());
    EXPECT_TRUE(empty.GetDefaultSerializedState().empty());
    // The one signal comes from GetSerializedState, which raises it even with nothing to save.
    EXPECT_EQ(emptyPreSaves, 1);
}

TEST_F(ParamSetTest, KeysNameOneParameterAndTheFirstRegistrationStays)
{
    // Three refused calls: another kind, the same kind with another default, and the settings-file
    // form. The default checked below is still false, so the repeated bool registration changed
    // nothing either.
    set.RegisterFloatParam("Main Bypass", 0.5f, {0.0f, 1.0f});
    set.RegisterBoolParam("Main Bypass", true);
    set.RegisterBoolParamConfigFile("Main Bypass", true, &store);
    EXPECT_NE(Find<BoolParam>(set, "Main Bypass"), nullptr);
    EXPECT_EQ(Find<FloatParam>(set, "Main Bypass"), nullptr);
    EXPECT_FALSE(Find<BoolParam>(set, "Main Bypass")->GetDefaultValue());
    const Dictionary state = set.GetSerializedState();
    EXPECT_EQ(state.at("Main Bypass").GetKind(), DictionaryValue::Kind::Bool);
    EXPECT_EQ(state.size(), 5u);
    // The refused settings-file parameter never existed: nothing reached the store.
    EXPECT_TRUE(store.GetBool("Main Bypass", false) == false && store.GetBool("Main Bypass", true));

    // An object added directly to the node is found by key but never saved, and keeps its key.
    BoolParamMemory flag(true);
    set.GetKeyValueMap().emplace("OqAgentFeatureFlag", KVCAny(static_cast<KVCObject*>(&flag)));
    set.RegisterBoolParam("OqAgentFeatureFlag", false);
    EXPECT_EQ(Find<BoolParam>(set, "OqAgentFeatureFlag"), &flag);
    EXPECT_EQ(set.GetSerializedState().count("OqAgentFeatureFlag"), 0u);

    // Eight keys against five saved entries: the two transient parameters and the directly added
    // object make the difference.
    EXPECT_EQ(set.ListKeys(),
              (std::set<String>{"Dragging", "Last Target", "Main Bypass", "OqAgentFeatureFlag", "PluginWidth",
                                "Show Tips", "View", "Zoom"}));
}

TEST_F(ParamSetTest, KeysWithDotsAreFoundAsDirectChildrenOnly)
{
    // LookupKey takes the whole text as one key, while Find follows a path and looks for "Enabled"
    // below "Band".
    set.RegisterBoolParam("Band.Enabled", true);
    EXPECT_NE(set.LookupKey("Band.Enabled").GetAs<BoolParam>(), nullptr);
    EXPECT_EQ(Find<BoolParam>(set, "Band.Enabled"), nullptr);

    // Sets nest as children of other nodes by key path.
    KeyValueCodingMap root;
    root.emplace("Plumb Line UI", KVCAny(static_cast<KVCObject*>(&set)));
    EXPECT_EQ(GetParam<BoolParam>(root, "Plumb Line UI.Main Bypass"), Find<BoolParam>(set, "Main Bypass"));
}

TEST_F(ParamSetTest, BoundRegistrationsForwardToTheirParameter)
{
    FloatParamMemory gain(0.5f, {0.0f, 1.0f});
    EnumParamMemory mode(1, std::vector<String>{"A", "B"});
    set.RegisterFloatParam("Gain", &gain);
    set.RegisterTransientEnumParam("Mode", &mode);
    // Both entries have the right type, but only "Gain" is applied: "Mode" is transient and stays
    // at 1.
    set.SetSerializedState({{"Gain", DictionaryValue(0.25f)}, {"Mode", DictionaryValue(std::uint32_t{0})}});
    EXPECT_EQ(gain.GetValue(), 0.25f);
    EXPECT_EQ(mode.GetValue(), 1u);
    EXPECT_EQ(Find<EnumParam>(set, "Mode")->GetValueName(1), String("B"));
}

TEST_F(ParamSetTest, SettingsFileParametersWriteAtOnceAndReload)
{
    BoolParam* tips = Find<BoolParam>(set, "Show Tips");
    EXPECT_TRUE(tips->GetValue());
    EXPECT_TRUE(tips->GetDefaultValue());
    tips->SetValue(false);
    // The fallback is the opposite of the expected value, so the answer must come from the store.
    EXPECT_FALSE(store.GetBool("Show Tips", true));

    const String names[] = {"Off", "On", "Auto"};
    set.RegisterEnumParamConfigFile("Meter Mode", 0, {0, 2}, names, &store);
    set.RegisterFloatParamConfigFile("Meter Speed", 0.5f, {0.0f, 1.0f}, &store);
    // These writes bypass the parameters, which still hold false, 0 and 0.5 until the reload
    // brings the new values in.
    ASSERT_TRUE(store.SetBool("Show Tips", true));
    ASSERT_TRUE(store.SetInt("Meter Mode", 2));
    ASSERT_TRUE(store.SetFloat("Meter Speed", 0.75f));
    std::vector<std::string> heard;
    Trackable tracker;
    tips->GetValueChangedSignal().Connect(tracker, [&](const bool&) { heard.push_back("bool"); });
    Find<EnumParam>(set, "Meter Mode")->GetValueChangedSignal().Connect(tracker, [&](const unsigned int&) {
        heard.push_back("enum");
    });
    Find<FloatParam>(set, "Meter Speed")->GetValueChangedSignal().Connect(tracker, [&](const float&) {
        heard.push_back("float");
    });
    set.ReloadConfigFileParams();
    // This matches the registration order; sorted by key, "Meter Mode" would come first.
    EXPECT_EQ(heard, (std::vector<std::string>{"bool", "enum", "float"}));
    EXPECT_EQ(Find<EnumParam>(set, "Meter Mode")->GetValueName(2), String("Auto"));
    set.ReloadConfigFileParams();
    EXPECT_EQ(heard.size(), 3u);

    // Restoring state reaches the store too.
    set.SetSerializedState({{"Meter Speed", DictionaryValue(0.125f)}});
    EXPECT_EQ(store.GetFloat("Meter Speed", 0.0f), 0.125f);
    // The state had no "Meter Mode" entry, so the enumeration went back to its default 0 and wrote
    // that over the stored 2. The fallback -1 would reveal a missing key.
    EXPECT_EQ(store.GetInt("Meter Mode", -1), 0);
}

} // namespace SerializedParamsHolderTests
