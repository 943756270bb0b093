/*
 * Checks how an element's config parameters are saved to a config store and loaded from it, with
 * the hives in a temporary folder. The key builder is checked alone; the fixture tests then save
 * one AllKindsModule and load another, or plant values straight in the store and load those. The
 * value left in the element tells the cases apart: a missing entry gives the default, a non-finite
 * float keeps the current value and an index out of range is clamped.
 */
#include "XqBase/common/ConfigFileImpl.h"
#include "dsp/host/ElementConfigParamKey.h"
#include "dsp/host/ElementConfigParams.h"
#include "dsp/host/PluginElementHost.h"
#include "dsp/host/tests/TestElements.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

using DSPHostTest::AllKindsModule;
using DSPHostTest::SetUI;
using DSPHostTest::UIValue;
using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

TEST(ElementConfigParamKey, JoinsWithDotsAndFlattensSeparators)
{
    struct Case {
        const char* module;
        const char* type;
        const char* name;
        const char* key;
    };
    // An empty module still contributes its dot, hence two in a row. Both slash forms become a
    // dash, so different names can share one key, which the save under Mod/1 and the load under
    // Mod\1 below rely on.
    const Case cases[] = {
        {"EQ", "Float", "Level", "Params.EQ.Float.Level"},
        {"Mod/A\\B", "Bool", "x/y", "Params.Mod-A-B.Bool.x-y"},
        {"", "Enum", "\\", "Params..Enum.-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DSP::MakeElementConfigParamKey(String(c.module), String(c.type), String(c.name)),
                  String(c.key));
}

// Every test gets its own user and machine hives.
class ElementConfigParams : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XQ_REGISTRY_USER_ROOT", hives.Join("user").c_str(), 1);
        ::setenv("XQ_REGISTRY_MACHINE_ROOT", hives.Join("machine").c_str(), 1);
        host.SetInSetupState(false);
    }
    // The variables are process-wide and would otherwise still point at this test's folder after
    // it ends.
    void TearDown() override
    {
        ::unsetenv("XQ_REGISTRY_USER_ROOT");
        ::unsetenv("XQ_REGISTRY_MACHINE_ROOT");
    }

    XqTest::TempFolder hives;
    DSP::PluginElementHost host;
    ConfigFileImpl store{String("SOFTWARE/VeltraneTest")};
};

TEST_F(ElementConfigParams, SavedValuesReachANewInstanceUnderTheirKeys)
{
    AllKindsModule first(&host);
    SetUI(first, "Cfg Level", -20.5f);
    SetUI(first, "Cfg/Flag", true);
    SetUI(first, "Cfg\\Style", 3u);
    // Gain and Scratch are moved off their defaults too, so that a wrong save and load of either
    // would show up in the checks below.
    SetUI(first, "Gain", 7.0f);
    SetUI(first, "Scratch", 0.25f);
    DSP::SaveElementConfigParams(String("Mod/1"), first, store);

    // Read back through the store itself, under the documented keys.
    EXPECT_EQ(store.GetFloat(String("Params.Mod-1.Float.Cfg Level"), 0.0f), -20.5f);
    // The fallback differs from the saved value, so a match proves the entry exists.
    EXPECT_EQ(store.GetBool(String("Params.Mod-1.Bool.Cfg-Flag"), false), true);
    EXPECT_EQ(store.GetInt(String("Params.Mod-1.Enum.Cfg-Style"), 0), 3);
    std::vector<String> names;
    store.GetValueNames(names, String(""));
    std::sort(names.begin(), names.end());
    const std::vector<String> expected = {String("Params.Mod-1.Bool.Cfg-Flag"),
                                          String("Params.Mod-1.Enum.Cfg-Style"),
                                          String("Params.Mod-1.Float.Cfg Level")};
    EXPECT_EQ(names, expected); // Param and None kinds never reach the store

    AllKindsModule second(&host);
    DSP::LoadElementConfigParams(String("Mod\\1"), second, store); // the same key after flattening
    EXPECT_FLOAT_EQ(UIValue<float>(second, "Cfg Level"), -20.5f);
    EXPECT_EQ(UIValue<bool>(second, "Cfg/Flag"), true);
    EXPECT_EQ(UIValue<unsigned>(second, "Cfg\\Style"), 3u);
    EXPECT_FLOAT_EQ(UIValue<float>(second, "Gain"), 0.0f);
    EXPECT_FLOAT_EQ(UIValue<float>(second, "Scratch"), 0.5f);
}

TEST_F(ElementConfigParams, MissingValuesLoadAsDefaultsAndBadValuesAreIgnored)
{
    AllKindsModule element(&host);
    // Set away from the defaults of -6, false and 2, so the load has to write the defaults back.
    SetUI(element, "Cfg Level", -30.0f);
    SetUI(element, "Cfg/Flag", true);
    SetUI(element, "Cfg\\Style", 0u);
    DSP::LoadElementConfigParams(String("Empty"), element, store);
    EXPECT_FLOAT_EQ(UIValue<float>(element, "Cfg Level"), -6.0f);
    EXPECT_EQ(UIValue<bool>(element, "Cfg/Flag"), false);
    EXPECT_EQ(UIValue<unsigned>(element, "Cfg\\Style"), 2u);

    // -30 differs from the default of -6, so the check can tell a kept value from a reset one.
    SetUI(element, "Cfg Level", -30.0f);
    ASSERT_TRUE(
        store.SetFloat(String("Params.Bad.Float.Cfg Level"), std::numeric_limits<float>::quiet_NaN()));
    ASSERT_TRUE(store.SetInt(String("Params.Bad.Enum.Cfg-Style"), -5));
    DSP::LoadElementConfigParams(String("Bad"), element, store);
    EXPECT_FLOAT_EQ(UIValue<float>(element, "Cfg Level"), -30.0f); // non-finite: kept
    EXPECT_EQ(UIValue<unsigned>(element, "Cfg\\Style"), 0u);       // below the range: the first index
    ASSERT_TRUE(store.SetInt(String("Params.Bad.Enum.Cfg-Style"), 99));
    DSP::LoadElementConfigParams(String("Bad"), element, store);
    EXPECT_EQ(UIValue<unsigned>(element, "Cfg\\Style"), 3u); // clamped to the last index

    // A value stored under another type word is not read.
    ASSERT_TRUE(store.SetFloat(String("Params.Typed.Float.Cfg-Flag"), 1.0f));
    // The load looks for Params.Typed.Bool.Cfg-Flag, finds nothing and writes the default false
    // over the true set here.
    SetUI(element, "Cfg/Flag", true);
    DSP::LoadElementConfigParams(String("Typed"), element, store);
    EXPECT_EQ(UIValue<bool>(element, "Cfg/Flag"), false);
}

} // namespace
