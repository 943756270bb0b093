/*
 * Checks the UI settings through a PlumblineUIState holder used alone and through a whole
 * PlumblineContext. Values reach a parameter along two paths: the settings file, read when a
 * holder is built, and a saved dictionary, applied later. Bad input on either path must leave
 * values in range, and the webview source follows stricter rules than the rest. The fixture
 * supplies one settings file per test, which successive holders or contexts share.
 */
#include "ContextFixture.h"

#include "PluginCore/Context/PlumblineUIState.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/StringParam.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace ContextTest;
using Context::PlumblineContext;
using Context::PlumblineUIState;
using XqCore::Private::ConfigFileImpl;

// Every test gets a settings folder of its own, so values written by one never reach another.
std::string SettingsFolder()
{
    // This is null outside a running test, so the function may be called only while one runs; the
    // fixture's member initializer meets that.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("SOFTWARE/Korvane/UIStateTest/") + info->name();
}

struct UIStateThreaded : ::testing::Test {
    UIStateThreaded()
    {
        IsolatedSettings();
        subsystems.Install();
    }
    std::unique_ptr<PlumblineContext> Make()
    {
        auto context = std::make_unique<PlumblineContext>(token);
        // The context is handed the addresses of fixture members, which outlive a context kept in
        // the test body.
        context->OnPostInit(&modules.set, &settings);
        return context;
    }
    static Controller::EnumParam* Enum(PlumblineContext& c, const char* name)
    {
        // In the context's tree a parameter is addressed as "Plumb Line UI." plus its name; a lone
        // holder takes the bare name.
        return Controller::GetParam<Controller::EnumParam>(*c.GetValueTree(), String("Plumb Line UI.") + name);
    }
    static Util::Dictionary Saved(PlumblineContext& c)
    {
        // Returns a copy, so a test can alter entries without touching the context; at() throws if
        // the entry is missing.
        return *c.GetState().at("Plumb Line UI").GetDictionary();
    }

    Subsystems subsystems;
    ModuleSet modules;
    std::shared_ptr<UI::CanvasUICodeToken> token = MakeToken();
    ConfigFileImpl settings{SettingsFolder()};
};

TEST_F(UIStateThreaded, AFreshHolderSavesTheTableOfDefaults)
{
    PlumblineUIState holder("Plumb Line UI", &settings);
    // The literal suffixes choose the stored type: enums are unsigned (3u) and frequencies are
    // floats (20.0f).
    Util::Dictionary expected;
    expected["Main Bypass"] = false;
    expected["Spectrum Freq Scale Type"] = 3u;
    expected["Spectrum Min Visible Freq"] = 20.0f;
    expected["Spectrum Max Visible Freq"] = 20000.0f;
    expected["Equalizer Musical Units"] = false;
    expected["Equalizer Min Visible Mag Scale dB"] = -30.0f;
    expected["Equalizer Max Visible Mag Scale dB"] = -30.0f;
    expected["Show EQ"] = true;
    expected["Tooltips Enabled"] = true;
    expected["Show Spectrum"] = false;
    expected["Equalizer Selected Band"] = 6u;
    expected["EQ Connection Mode"] = "";
    expected["Plumb Line Mode"] = 0u;
    expected["Spectrum Average Window Size"] = 3u;
    expected["oq-agent-webview-source"] = 2u;
    EXPECT_TRUE(holder.GetSerializedState() == expected);
    EXPECT_TRUE(holder.GetDefaultSerializedState() == expected);

    struct Name {
        const char* param;
        unsigned int value;
        const char* name;
    };
    // Names are looked up by enum value, not by menu position: the scale type still names value 0
    // "Linear" although its range starts at 3.
    for (const Name& n : {Name{"Spectrum Freq Scale Type", 0, "Linear"}, Name{"Spectrum Freq Scale Type", 5, "Piano Roll"},
                          Name{"Equalizer Selected Band", 0, "Band 0"}, Name{"Equalizer Selected Band", 11, "Band 11"},
                          Name{"Plumb Line Mode", 1, "Acceptable Ranges Mode"},
                          Name{"Spectrum Average Window Size", 2, "3 secs"},
                          Name{"Spectrum Average Window Size", 5, "Infinite"},
                          Name{"oq-agent-webview-source", 0, "LocalHost"}}) {
        auto* param = Controller::GetParam<Controller::EnumParam>(holder, n.param);
        ASSERT_NE(param, nullptr) << n.param;
        EXPECT_EQ(param->GetValueName(n.value), n.name) << n.param << " " << n.value;
    }
    EXPECT_EQ(Controller::GetParam<Controller::EnumParam>(holder, "Equalizer Selected Band")->GetValueRange().max, 11u);
    EXPECT_EQ(Controller::GetParam<Controller::EnumParam>(holder, "Spectrum Freq Scale Type")->GetValueRange().min, 3u);
    EXPECT_EQ(Controller::GetParam<Controller::BoolParam>(holder, "Not Registered"), nullptr);
}

TEST_F(UIStateThreaded, TheScaleTypeCarriesOverToALaterInstanceAndASavedStateWins)
{
    auto first = Make();
    Enum(*first, "Spectrum Freq Scale Type")->SetValue(5);
    // SetValue must have written through at once; the fallback 0 would show a missing key.
    EXPECT_EQ(settings.GetInt("Spectrum Freq Scale Type", 0), 5);
    Controller::GetParam<Controller::BoolParam>(*first->GetValueTree(), "Plumb Line UI.Show EQ")->SetValue(false);
    // The snapshot is taken after Show EQ was turned off, so it holds false for that entry.
    const Util::Dictionary saved = first->GetState();

    auto second = Make();
    EXPECT_EQ(Enum(*second, "Spectrum Freq Scale Type")->GetValue(), 5u);
    auto* showEQ = Controller::GetParam<Controller::BoolParam>(*second->GetValueTree(), "Plumb Line UI.Show EQ");
    ASSERT_NE(showEQ, nullptr);
    // Show EQ starts from its default here: unlike the scale type, it does not carry over through
    // the settings file, and only the saved state brings back false.
    EXPECT_TRUE(showEQ->GetValue());
    second->ApplyState(saved);
    EXPECT_FALSE(showEQ->GetValue());
}

TEST_F(UIStateThreaded, AHostileSavedStateLoadsClampedOrIgnoredAndLosesNothingElse)
{
    auto context = Make();
    // 100 differs from the default of 20, so the check below can tell an ignored NaN from a reset
    // to the default.
    Controller::GetParam<Controller::FloatParam>(*context->GetValueTree(), "Plumb Line UI.Spectrum Min Visible Freq")
        ->SetValue(100.0f);
    Util::Dictionary hostile = Saved(*context);
    hostile["Spectrum Freq Scale Type"] = 9u;
    hostile["oq-agent-webview-source"] = 7u;
    hostile["Spectrum Min Visible Freq"] = std::numeric_limits<float>::quiet_NaN();
    hostile["Spectrum Max Visible Freq"] = std::numeric_limits<float>::infinity();
    // Wrong types: a string for a bool and, next, a float for an enum. Both are ignored, so Show
    // EQ stays true and the mode stays 0 instead of becoming 2.
    hostile["Show EQ"] = String("no");
    hostile["Plumb Line Mode"] = 2.0f;
    // A valid value among the bad ones: it must change the default 3 to 1, which shows that the
    // rest of the dictionary is still applied.
    hostile["Spectrum Average Window Size"] = 1u;
    Util::Dictionary tree;
    tree["Plumb Line UI"] = hostile;
    context->ApplyState(tree);

    Util::Dictionary expected = Saved(*context);
    // 9 is above the top of the range and is clamped to 5, whereas the webview source keeps 2 when
    // offered 7.
    EXPECT_EQ(*expected.at("Spectrum Freq Scale Type").GetUInt(), 5u);
    EXPECT_EQ(*expected.at("oq-agent-webview-source").GetUInt(), 2u);
    EXPECT_EQ(*expected.at("Spectrum Min Visible Freq").GetFloat(), 100.0f);
    EXPECT_EQ(*expected.at("Spectrum Max Visible Freq").GetFloat(), 20000.0f);
    EXPECT_TRUE(*expected.at("Show EQ").GetBool());
    EXPECT_EQ(*expected.at("Plumb Line Mode").GetUInt(), 0u);
    EXPECT_EQ(*expected.at("Spectrum Average Window Size").GetUInt(), 1u);
}

// An older or edited settings store: the menus index by value minus minimum.
TEST_F(UIStateThreaded, StoredValuesOutOfRangeAreClampedOnLoad)
{
    struct Case {
        int scale;
        int source;
        unsigned int scaleAfter;
    };
    // With a range of 3 to 5, a stored 9 loads as 5, 0 loads as 3 and 4 is kept. The source loads
    // as 2 for 7, -1 and even 1, since the developer setting is off.
    for (const Case& c : {Case{9, 7, 5}, Case{0, -1, 3}, Case{4, 1, 4}}) {
        settings.SetInt("Spectrum Freq Scale Type", c.scale);
        settings.SetInt("oq-agent-webview-source", c.source);
        PlumblineUIState holder("Plumb Line UI", &settings);
        EXPECT_EQ(Controller::GetParam<Controller::EnumParam>(holder, "Spectrum Freq Scale Type")->GetValue(),
                  c.scaleAfter)
            << c.scale;
        EXPECT_EQ(Controller::GetParam<Controller::EnumParam>(holder, "oq-agent-webview-source")->GetValue(), 2u)
            << c.source;
        // The corrected value must also be back in the settings file; the fallback -5 matches no
        // expected result, so a missing key fails.
        EXPECT_EQ(settings.GetInt("Spectrum Freq Scale Type", -5), static_cast<int>(c.scaleAfter));
    }
}

TEST_F(UIStateThreaded, TheWebViewSourceLeavesProdOnlyWithTheDeveloperSettingAndIsNeverRestored)
{
    settings.SetInt("oq-agent-webview-source", 1);
    {
        PlumblineUIState holder("Plumb Line UI", &settings);
        auto* source = Controller::GetParam<Controller::EnumParam>(holder, "oq-agent-webview-source");
        EXPECT_EQ(source->GetValue(), 2u);
        // Changing the source at run time is refused as well while the developer setting is off.
        source->SetValue(0);
        EXPECT_EQ(source->GetValue(), 2u);
    }
    settings.SetBool("EnableDebugTransport", true);
    // Stored again so that the next holder starts from 1 whatever the first one left behind.
    settings.SetInt("oq-agent-webview-source", 1);
    PlumblineUIState holder("Plumb Line UI", &settings);
    auto* source = Controller::GetParam<Controller::EnumParam>(holder, "oq-agent-webview-source");
    EXPECT_EQ(source->GetValue(), 1u);

    Util::Dictionary state = holder.GetSerializedState();
    // 0 would be a legal source with the developer setting on, but a saved state must not change
    // it. Main Bypass, altered in the same dictionary, proves that the state was applied.
    state["oq-agent-webview-source"] = 0u;
    state["Main Bypass"] = true;
    holder.ApplySerializedState(state);
    EXPECT_EQ(source->GetValue(), 1u);
    EXPECT_TRUE(Controller::GetParam<Controller::BoolParam>(holder, "Main Bypass")->GetValue());
    holder.SetSerializedState(state);
    EXPECT_EQ(source->GetValue(), 1u);
    // An empty dictionary puts Main Bypass back to its default false, while the source keeps 1.
    holder.SetSerializedState(Util::Dictionary());
    EXPECT_EQ(source->GetValue(), 1u);
    EXPECT_FALSE(Controller::GetParam<Controller::BoolParam>(holder, "Main Bypass")->GetValue());
}

} // namespace
