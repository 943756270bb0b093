#include "editor/main/tests/FooterScene.h"

#include "canvas/core/Frame.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/layout/LayoutFile.h"
#include "editor/eqcontrol/EqualizerViewControllerBase.h"
#include "editor/main/PluginSelectorController.h"
#include "glass/core/Pane.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace FooterTest {

namespace {

const char* const kEqualizerControls[] = {"Bypass Button Box", "Gain Scrub Text", "Gain Label", "Show Spectrum Button",
                                          "Show EQ Button"};

Controller::BoolParam* BypassOf(const Context::ConnectionInfo& connection)
{
    auto* equalizer = dynamic_cast<Controller::EqualizerViewControllerBase*>(connection.controller.get());
    return equalizer ? equalizer->GetBypassController() : nullptr;
}

void Click(FooterScene& s, const Glass::View& view)
{
    LayOut(s.window->GetRootView());
    const Glass::View::Point origin = view.GetOriginInWindow();
    const UI::Point at{static_cast<int>(origin.x + view.GetFrame().size.width / 2),
                       static_cast<int>(origin.y + view.GetFrame().size.height / 2)};
    s.window->GetFrame()->HandleMouseMessage(UI::LeftMouseDown, at, 0, 0.0f, 0.0f);
    s.window->GetFrame()->HandleMouseMessage(UI::LeftMouseUp, at, 0, 0.0f, 0.0f);
}

// Flips a parameter there and back, so that its signal has run and dropped the connections of
// owners that have gone; its live connections afterwards.
std::size_t LiveConnections(Controller::BoolParam& param)
{
    param.SetValue(!param.GetValue());
    param.SetValue(!param.GetValue());
    return param.GetValueChangedSignal().RecordCount();
}

TEST(PluginFooterViewThreaded, TheNoneConnectionHidesTheEqualizerControlsAndNeverShowsTheEqualizer)
{
    FooterScene s;
    s.Open();
    ASSERT_EQ(s.context->GetConnectionInfo().mode, 2);
    for (const char* id : kEqualizerControls)
        EXPECT_TRUE(s.Shown(id)) << id;
    EXPECT_TRUE(s.footer->ShouldShowEQ());
    s.UIBool("Show EQ").SetValue(false);
    EXPECT_FALSE(s.footer->ShouldShowEQ());

    s.Choose(0);
    EXPECT_EQ(s.context->GetConnectionInfo().mode, 0);
    for (const char* id : kEqualizerControls)
        EXPECT_FALSE(s.Shown(id)) << id;
    for (const bool show : {true, false}) {
        s.UIBool("Show EQ").SetValue(show);
        EXPECT_FALSE(s.footer->ShouldShowEQ()) << show;
    }

    s.Choose(1);
    for (const char* id : kEqualizerControls)
        EXPECT_TRUE(s.Shown(id)) << id;
    EXPECT_FALSE(s.footer->ShouldShowEQ());
    s.UIBool("Show EQ").SetValue(true);
    EXPECT_TRUE(s.footer->ShouldShowEQ());
    // The gain field edits the connected plug-in's output gain.
    const auto* gain = s.Find<Glass::ScrubText>("Gain Scrub Text");
    EXPECT_EQ(gain->GetPropertyHolder()->GetValue<Controller::FloatParam*>(String("Controller")).value,
              &s.context->GetOutputGain());
}

TEST(PluginFooterViewThreaded, TheBuiltInEqualizerBindsTheBypassButtonAndSetsMainBypassOnce)
{
    FooterScene s;
    Controller::BoolParam& bypass = s.BuiltInBypass();
    bypass.SetValue(true);
    Trackable tracker;
    int mainChanges = 0;
    s.UIBool("Main Bypass").GetValueChangedSignal().Connect(tracker, [&](const bool&) { ++mainChanges; });
    s.Open();
    EXPECT_TRUE(s.UIBool("Main Bypass").GetValue());
    EXPECT_EQ(mainChanges, 1);
    ASSERT_EQ(BypassOf(s.context->GetConnectionInfo()), &bypass);
    auto* button = s.Find<Glass::Button>("Bypass Button");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->GetAppliedInteraction());
    EXPECT_EQ(button->GetAppliedInteraction()->Param(), &bypass);

    // A click toggles the equalizer's bypass, and "Main Bypass" follows.
    Click(s, *button);
    EXPECT_FALSE(bypass.GetValue());
    EXPECT_FALSE(s.UIBool("Main Bypass").GetValue());
    Click(s, *button);
    EXPECT_TRUE(bypass.GetValue());
    EXPECT_TRUE(s.UIBool("Main Bypass").GetValue());
    EXPECT_EQ(mainChanges, 3);
}

TEST(PluginFooterViewThreaded, AfterTenSwitchesBetweenTwoEqualizersOnlyTheCurrentOneMovesMainBypass)
{
    FooterScene s;
    s.Open();
    Controller::BoolParam& builtIn = s.BuiltInBypass();
    Controller::BoolParam& peer = s.ipc->Bypass();
    Controller::BoolParam& main = s.UIBool("Main Bypass");
    ASSERT_EQ(s.Selector().items.size(), 3u);

    s.Choose(2);
    ASSERT_EQ(s.context->GetConnectionInfo().mode, 1);
    ASSERT_EQ(BypassOf(s.context->GetConnectionInfo()), &peer);
    const std::size_t peerAfterOneBinding = LiveConnections(peer);
    const std::size_t builtInUnbound = LiveConnections(builtIn);

    for (int i = 0; i < 10; ++i)
        s.Choose(i % 2 == 0 ? 1 : 2);
    ASSERT_EQ(BypassOf(s.context->GetConnectionInfo()), &peer);

    const bool before = main.GetValue();
    builtIn.SetValue(!builtIn.GetValue());
    EXPECT_EQ(main.GetValue(), before) << "the first equalizer still writes \"Main Bypass\"";
    EXPECT_EQ(LiveConnections(builtIn), builtInUnbound);
    EXPECT_EQ(LiveConnections(peer), peerAfterOneBinding);

    Trackable tracker;
    int mainChanges = 0;
    main.GetValueChangedSignal().Connect(tracker, [&](const bool&) { ++mainChanges; });
    peer.SetValue(!main.GetValue());
    EXPECT_EQ(main.GetValue(), peer.GetValue());
    EXPECT_EQ(mainChanges, 1);
}

// A link that is made again without a new choice (the processing was reconfigured) brings the
// other instance's equalizer back with a bypass of its own, as its messaging mirrors remote values
// for as long as they are subscribed: the button and "Main Bypass" follow the new one.
TEST(PluginFooterViewThreaded, ALinkMadeAgainRebindsTheBypassToTheNewEqualizer)
{
    FooterScene s;
    s.Open();
    s.Choose(2);
    ASSERT_EQ(BypassOf(s.context->GetConnectionInfo()), &s.ipc->Bypass());

    std::unique_ptr<Controller::KVCObject> old = std::move(s.ipc->peer.params.at("Bypass"));
    auto* fresh = new Controller::BoolParamMemory(false);
    s.ipc->peer.params.at("Bypass").reset(fresh);
    s.ipc->peer.eq.erase(String("Bypass"));
    s.ipc->peer.eq.emplace("Bypass", Controller::KVCAny(static_cast<Controller::KVCObject*>(fresh)));
    s.context->ReconnectLinks();
    old.reset();
    ASSERT_EQ(s.context->GetConnectionInfo().mode, 1);
    ASSERT_EQ(BypassOf(s.context->GetConnectionInfo()), fresh);

    auto* button = s.Find<Glass::Button>("Bypass Button");
    ASSERT_TRUE(button->GetAppliedInteraction());
    EXPECT_EQ(button->GetAppliedInteraction()->Param(), fresh);
    Click(s, *button);
    EXPECT_TRUE(fresh->GetValue());
    EXPECT_TRUE(s.UIBool("Main Bypass").GetValue());
    fresh->SetValue(false);
    EXPECT_FALSE(s.UIBool("Main Bypass").GetValue());
}

TEST(PluginFooterViewThreaded, ShowEQChangedIsEmittedOncePerChangeOfShowEQ)
{
    FooterScene s;
    s.Open();
    Trackable tracker;
    int emitted = 0;
    s.footer->showEQChanged.Connect(tracker, [&] { ++emitted; });
    Controller::BoolParam& showEQ = s.UIBool("Show EQ");
    ASSERT_TRUE(showEQ.GetValue());
    showEQ.SetValue(false);
    showEQ.SetValue(false);
    EXPECT_EQ(emitted, 1);
    Click(s, *s.Find<Glass::Button>("Show EQ Button"));
    EXPECT_TRUE(showEQ.GetValue());
    EXPECT_EQ(emitted, 2);
}

// "Main Bypass" gone from the UI state: the button is still bound, nothing is mirrored, and one
// line says so however often the bypass is bound again.
TEST(PluginFooterViewThreaded, WithoutMainBypassTheButtonIsBoundAndOneLineIsLogged)
{
    FooterScene s;
    ASSERT_EQ(s.context->GetUIStateHolder()->GetKeyValueMap().erase(String("Main Bypass")), 1u);
    testing::internal::CaptureStderr();
    s.Open();
    s.Choose(2);
    s.Choose(1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("Main Bypass"), std::string::npos) << log;
    EXPECT_TRUE(s.Shown("Bypass Button Box"));
    auto* button = s.Find<Glass::Button>("Bypass Button");
    ASSERT_TRUE(button->GetAppliedInteraction());
    EXPECT_EQ(button->GetAppliedInteraction()->Param(), &s.BuiltInBypass());
    Click(s, *button);
    EXPECT_TRUE(s.BuiltInBypass().GetValue());
}

// Initialised before it is in a window: the controls arrive when it joins one, and the layout's
// host covers the footer.
TEST(PluginFooterViewThreaded, TheControlsAreBoundWhenTheFooterJoinsAWindowAfterItsInitialisation)
{
    FooterScene s;
    s.footer->Initialize(s.canvas.get(), s.context.get());
    EXPECT_EQ(s.Find<Glass::ScrubText>("Gain Scrub Text"), nullptr);
    EXPECT_TRUE(s.footer->ShouldShowEQ());
    s.footer->UpdateGainControl();

    s.window->GetRootView()->AddChild(s.footer);
    LayOut(s.window->GetRootView());
    const auto* gain = s.Find<Glass::ScrubText>("Gain Scrub Text");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->GetPropertyHolder()->GetValue<Controller::FloatParam*>(String("Controller")).value,
              &s.context->GetOutputGain());
    ASSERT_EQ(s.footer->GetChildren().size(), 1u);
    const std::shared_ptr<Glass::View> host = s.footer->GetChildren().front();
    EXPECT_EQ(host->GetDebugName(), "Footer_plugin");
    EXPECT_EQ(host->GetFrame(), s.footer->GetBounds());
    EXPECT_EQ(s.footer->GetFrame().size.width, 800.0f);
    EXPECT_EQ(s.footer->GetFrame().size.height, 44.0f);
}

// Narrower than the editor's 800 units (a host that does not widen the editor for a tray): the
// bypass button keeps its place beside the selector instead of sliding under it.
TEST(PluginFooterViewThreaded, ANarrowFooterKeepsTheBypassButtonBesideTheSelector)
{
    for (const float width : {800.0f, 570.0f, 500.0f}) {
        FooterScene s([width](std::shared_ptr<UI::Canvas> canvas) {
            return std::make_shared<Glass::Window>(R(0, 0, width, 44), canvas, nullptr, Glass::Window::Options{});
        });
        s.Open();
        const Glass::View* bypass = s.Find<Glass::View>("Bypass Button");
        const Glass::View* selector = s.Find<Glass::View>("Plugin Selector Button");
        ASSERT_TRUE(bypass && selector);
        const float bypassRight = bypass->GetOriginInWindow().x + bypass->GetFrame().size.width;
        EXPECT_GE(bypass->GetFrame().size.width, 24.0f) << width;
        // At full width the button reaches 2 units into the selector's rounded end.
        EXPECT_LE(bypassRight, selector->GetOriginInWindow().x + 2.0f) << width;
    }
}

TEST(PluginFooterViewThreaded, TheAssistantToggleShowsTheFeatureFlagAsItWasWhenTheLayoutLoaded)
{
    for (const bool flag : {false, true}) {
        FooterScene s;
        auto* param = Controller::GetParam<Controller::BoolParam>(*s.canvas, String("feature.OqAgentFeatureFlag"));
        ASSERT_NE(param, nullptr);
        param->SetValue(flag);
        s.Open();
        EXPECT_EQ(s.Shown("Oq Agent Toggle Button"), flag);
        param->SetValue(!flag);
        EXPECT_EQ(s.Shown("Oq Agent Toggle Button"), flag);
        EXPECT_TRUE(s.Shown("MetersTray Button"));
    }
    // Without the flag in the canvas's tree the toggle is hidden.
    FooterScene s;
    s.canvas->RemoveChild(String("feature"));
    s.Open();
    EXPECT_FALSE(s.Shown("Oq Agent Toggle Button"));
}

TEST(PluginFooterViewThreaded, ANullContextLeavesTheFooterEmpty)
{
    FooterScene s;
    s.window->GetRootView()->AddChild(s.footer);
    s.footer->Initialize(s.canvas.get(), nullptr);
    EXPECT_TRUE(s.footer->GetChildren().empty());
    EXPECT_FALSE(s.footer->ShouldShowEQ());
    s.footer->UpdateGainControl();
}

// Every property of the layout is one its views know, of the type it is written with, and reads
// without a note once the key paths of its toggles exist; all of its views arrive.
TEST(PluginFooterViewThreaded, ItsLayoutReadsWithoutANote)
{
    FooterScene s;
    Controller::BoolParamMemory showAssistant{false};
    Controller::KeyValueCodingMap assistant;
    assistant.emplace("show-oqagent", Controller::KVCAny(static_cast<Controller::KVCObject*>(&showAssistant)));
    s.canvas->AddChild("oqagent", Controller::KVCAny(static_cast<Controller::KVCObject*>(&assistant)));
    auto root = Glass::View::Make<Glass::Pane>(R(0, 0, 800, 44));
    s.window->GetRootView()->AddChild(root);
    const std::string path = std::string(XqTest::TestDir()) + "/../../../resources/UI/Layout/Footer_plugin.layout";
    UI::LayoutFile::Diagnostics notes;
    ASSERT_TRUE(UI::LayoutFile::ReadFile(path.c_str(), s.window->GetFrame(),
                                         root->GetBackingView()->GetDesignInterface(), &notes))
        << path;
    for (const auto& note : notes)
        ADD_FAILURE() << note.StdString();
    std::size_t views = 0;
    Glass::VisitHierarchy(root, [&](const std::shared_ptr<Glass::View>& v) { views += !v->GetIdentifier().empty(); });
    EXPECT_EQ(views, 16u);
    root->RemoveFromParent();
}

// The footer at scale 1 and 2 (scripts/regen-glass-goldens writes them afresh): the built-in
// equalizer running, and bypassed with "None" chosen afterwards.
TEST(PluginFooterViewThreaded, MatchesItsGoldensAtScaleOneAndTwo)
{
    const struct {
        const char* name;
        std::function<void(FooterScene&)> state;
    } states[] = {
        {"footer-builtin", [](FooterScene&) {}},
        {"footer-bypassed", [](FooterScene& s) { s.BuiltInBypass().SetValue(true); }},
        {"footer-none", [](FooterScene& s) { s.Choose(0); }},
    };
    for (const auto& state : states) {
        FooterScene s;
        s.Open();
        state.state(s);
        LayOut(s.window->GetRootView());
        LayOut(s.window->GetRootView());
        for (const float scale : {1.0f, 2.0f}) {
            UI::BaseMemoryDrawContext target{String("footer")};
            target.Resize({800, 44}, scale);
            target.FillRect({0, 799, 0, 43}, UI::DrawContext::DrawMode::Fill, 0xFF000000u, 255);
            UI::DrawWindow(target, s.window->GetRootView()->GetBackingView());
            XqTest::CompareWithGolden(std::string(state.name) + (scale == 1.0f ? "@1x.png" : "@2x.png"), target, 24);
        }
    }
}

} // namespace

} // namespace FooterTest
