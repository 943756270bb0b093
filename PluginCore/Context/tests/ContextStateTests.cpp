/*
 * Checks how a PlumblineContext saves its state to a dictionary and restores it. The dictionary
 * combines values from the context's tree, the selected equalizer and the view controller's own
 * state, and the tests change these, save, load and compare. OnPostInit marks a boundary: before
 * it only the selection is saved and tree values are not restored. Keys that are missing or hold
 * the wrong kind of value must leave the current state as it was.
 */
#include "ContextFixture.h"

#include "controller/FloatParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace ContextTest;
using Context::PlumblineContext;

struct ContextStateThreaded : ::testing::Test {
    ContextStateThreaded()
    {
        IsolatedSettings();
        subsystems.Install();
    }
    // Passing false leaves out OnPostInit, for tests of the stage before it. Contexts made by one
    // test share the fixture's modules and settings.
    std::unique_ptr<PlumblineContext> Make(bool postInit)
    {
        auto context = std::make_unique<PlumblineContext>(token);
        if (postInit)
            context->OnPostInit(&modules.set, &settings);
        return context;
    }
    // The pointer leads into the context's own tree, so it must not be used after that context is
    // gone.
    static Controller::FloatParam* Height(PlumblineContext& c)
    {
        return Controller::GetParam<Controller::FloatParam>(*c.GetValueTree(), "Global UI.PluginHeight");
    }
    static Controller::BoolParam* Bool(PlumblineContext& c, const char* path)
    {
        return Controller::GetParam<Controller::BoolParam>(*c.GetValueTree(), path);
    }

    Subsystems subsystems;
    ModuleSet modules;
    std::shared_ptr<UI::CanvasUICodeToken> token = MakeToken();
    XqCore::Private::ConfigFileImpl settings{"SOFTWARE/Korvane/ContextTest"};
};

TEST_F(ContextStateThreaded, RoundTripIntoAFreshContext)
{
    auto first = Make(true);
    Height(*first)->SetValue(900.0f);
    Bool(*first, "Plumb Line UI.Show Target Menu")->SetValue(true);
    Bool(*first, "oqagent.AgentEnabled")->SetValue(false);
    subsystems.targetList->state["selection"] = String("ref:Mine");
    const Util::Dictionary saved = first->GetState();

    std::vector<std::string> keys;
    for (const auto& [key, value] : saved)
        keys.push_back(key.StdString());
    // Only part of the tree is saved: children such as "dsp" and "meter" are absent. The selection
    // and the view controller's state are added beside the tree's keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"Global UI", "Plumb Line UI", "SelectedPluginUUID", "ViewControllerState",
                                              "oqagent"}));
    EXPECT_EQ(*saved.at("SelectedPluginUUID").GetString(), "__builtin__");

    auto second = Make(true);
    // A fresh context selects the built-in equalizer by itself. Clearing the selection first makes
    // sure that the value read below was restored from the saved state.
    second->ApplySelection("", "");
    second->ApplyState(saved);
    EXPECT_EQ(Height(*second)->GetValue(), 900.0f);
    EXPECT_TRUE(Bool(*second, "Plumb Line UI.Show Target Menu")->GetValue());
    EXPECT_FALSE(Bool(*second, "oqagent.AgentEnabled")->GetValue());
    EXPECT_EQ(*subsystems.targetList->state.at("selection").GetString(), "ref:Mine");
    EXPECT_EQ(second->GetSelectedEQ().GetValue(), "__builtin__");
    EXPECT_EQ(second->GetLinkMode(), 2);
    // Saving again must give an equal dictionary, so loading neither lost nor added anything.
    EXPECT_TRUE(second->GetState() == saved);
}

TEST_F(ContextStateThreaded, DefaultsAndMissingOrMistypedKeys)
{
    auto context = Make(true);
    // 700 differs from the default of 600, so a load that wrongly reset the height would be
    // noticed. The default state must still report 600.
    Height(*context)->SetValue(700.0f);
    const Util::Dictionary defaults = context->GetDefaultState();
    EXPECT_EQ(*defaults.at("SelectedPluginUUID").GetString(), "");
    EXPECT_TRUE(defaults.at("ViewControllerState").GetDictionary()->empty());
    EXPECT_EQ(*defaults.at("Global UI").GetDictionary()->at("PluginHeight").GetFloat(), 600.0f);
    EXPECT_FALSE(*defaults.at("Plumb Line UI").GetDictionary()->at("Show Blender").GetBool());

    // A state without the keys, or with values of other kinds, changes nothing.
    Util::Dictionary odd;
    odd["SelectedPluginUUID"] = 5u;
    odd["Plumb Line UI"] = String("not a dictionary");
    Util::Dictionary height;
    height["PluginHeight"] = String("tall");
    // Infinity has the right kind but is no usable size. The check below asks only that the width
    // stays finite.
    height["PluginWidth"] = std::numeric_limits<float>::infinity();
    odd["Global UI"] = height;
    // An empty dictionary is not a reset: the height stays at 700 and the selection at the
    // built-in equalizer.
    context->SetState(Util::Dictionary());
    context->SetState(odd);
    EXPECT_EQ(Height(*context)->GetValue(), 700.0f);
    auto* width = Controller::GetParam<Controller::FloatParam>(*context->GetValueTree(), "Global UI.PluginWidth");
    EXPECT_TRUE(std::isfinite(width->GetValue()));
    EXPECT_EQ(context->GetSelectedEQ().GetValue(), "__builtin__");
}

TEST_F(ContextStateThreaded, BeforePostInitialisationOnlyTheSelectionCounts)
{
    auto context = Make(false);
    const Util::Dictionary state = context->GetState();
    // The tree already holds "Global UI" at this stage, yet it is not saved. The default state
    // does list it.
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(*state.at("SelectedPluginUUID").GetString(), "");
    const Util::Dictionary defaults = context->GetDefaultState();
    EXPECT_TRUE(defaults.count("Global UI"));
    EXPECT_TRUE(defaults.at("ViewControllerState").GetDictionary()->empty());

    Util::Dictionary size;
    // 1000 lies within the allowed 600 to 1080, so the 600 read afterwards means that the value
    // was ignored, not clamped.
    size["PluginHeight"] = 1000.0f;
    Util::Dictionary tree;
    tree["Global UI"] = size;
    context->SetState(tree);
    EXPECT_EQ(Height(*context)->GetValue(), 600.0f);
}

TEST_F(ContextStateThreaded, ASelectionOfAnInstanceThatIsNotRunningIsCleared)
{
    auto context = Make(true);
    Util::Dictionary tree;
    // No peer with id 9 is published in this test, so the restored selection finds no entry and
    // falls back to empty with mode 0.
    tree["SelectedPluginUUID"] = Util::UuidToString(UuidOf(9));
    context->SetState(tree);
    EXPECT_EQ(context->GetSelectedEQ().GetValue(), "");
    EXPECT_EQ(context->GetLinkMode(), 0);

    tree["SelectedPluginUUID"] = String("__builtin__");
    // The same context takes a valid selection after a failed one, so the failure leaves nothing
    // behind that blocks a later load.
    context->SetState(tree);
    EXPECT_EQ(context->GetSelectedEQ().GetValue(), "__builtin__");
    EXPECT_EQ(context->GetLinkMode(), 2);
    EXPECT_EQ(context->GetConnectionInfo().meterKeyPath, "meter.EQ");
    EXPECT_EQ(context->GetConnectionInfo().samplingRate, 48000.0f);
}

} // namespace
