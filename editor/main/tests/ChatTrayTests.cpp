/*
 * Drives a UI::ChatTray over a test scene and checks what comes out of it: toggles in the action
 * store, resize requests, the view tree, and the addresses a fake web control is told to load.
 * ChatScene sets the addresses and the feature flag first and builds the tray only in Make(), so a
 * test can put switches and the source in place before the tray exists. The web control comes in
 * two steps: showing the tray records a creation in the runtime, and Complete(0) then yields the
 * control whose navigations are read.
 */
#include "PluginCore/Context/ProductActions.h"
#include "controller/EnumParam.h"
#include "editor/main/ChatTray.h"
#include "glass/web/WebView.h"
#include "platform/webview/FakeWebRuntime.h"

#include "TrayScene.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TrayTest::String;
using TrayTest::TrayScene;
using XqPlatform::WebView::FakeWebController;
using XqPlatform::WebView::FakeWebRuntime;

constexpr const char* kLocal = "http://127.0.0.1:4201/local.html";
constexpr const char* kDevelopment = "http://127.0.0.2:4202/dev.html";
constexpr const char* kProduction = "https://assistant.test/app/";

// The tray over the scene's context with a web runtime that the test completes; the toggles that
// reach the action store are logged.
struct ChatScene {
    // Declared first so that it is destroyed last: the tray below is given raw pointers to this
    // scene's canvas, context and settings.
    TrayScene s;
    std::shared_ptr<FakeWebRuntime> runtime = std::make_shared<FakeWebRuntime>();
    std::vector<bool> toggles;
    std::unique_ptr<UI::ChatTray> tray;

    // `developer`: the developer setting; the three addresses are set either way.
    explicit ChatScene(bool featureOn, bool developer = false)
    {
        s.settings.SetBool(String("EnableDebugTransport"), developer);
        s.settings.SetString(String(UI::ChatTray::kLocalAddressKey), String(kLocal));
        s.settings.SetString(String(UI::ChatTray::kDevelopmentAddressKey), String(kDevelopment));
        s.settings.SetString(String(UI::ChatTray::kProductionAddressKey), String(kProduction));
        Flag().SetValue(featureOn);
        // The handler captures `this`, so a ChatScene must stay where it was constructed.
        s.context->GetStore()->AddHandler([this](const boost::any& action, XqBase::State) {
            // The pointer form of any_cast gives null for another type, so other actions in the
            // store are passed over instead of throwing.
            if (const auto* toggled = boost::any_cast<Plumbline::Actions::ChatInterfaceToggled>(&action))
                toggles.push_back(toggled->visible);
        });
    }
    void Make()
    {
        UI::ChatTray::Inputs inputs;
        inputs.valueTree = &s.scene->canvas;
        inputs.context = s.context.get();
        inputs.root = s.root;
        inputs.trays = s.Trays();
        inputs.currentSize = s.CurrentSize();
        inputs.resize = s.Resize();
        inputs.settings = &s.settings;
        inputs.runtime = runtime;
        tray = std::make_unique<UI::ChatTray>(std::move(inputs));
    }
    // The key path must name a bool parameter in the context's value tree, because the result is
    // dereferenced at once.
    Controller::BoolParam& Flag()
    {
        return *Controller::GetParam<Controller::BoolParam>(*s.context->GetValueTree(),
                                                            String("feature.OqAgentFeatureFlag"));
    }
    Controller::EnumParam& Source()
    {
        return *Controller::GetParam<Controller::EnumParam>(*s.context->GetValueTree(),
                                                            String("Plumb Line UI.oq-agent-webview-source"));
    }
    // Child order stands for the order on screen, so the last child is the right-hand column. A
    // root without children answers false before back() is reached.
    bool Rightmost() const
    {
        const auto children = s.root->GetChildren();
        return !children.empty() && children.back() == tray->GetContainer();
    }
};

TEST(ChatTray, WithTheFeatureFlagOffNothingShowsAndNothingIsPosted)
{
    ChatScene c(false);
    // The switch is on before the tray exists, which tests the opening path; the off and on
    // further down tests the change path.
    c.s.assistantSwitch.SetValue(true);
    c.Make();
    c.tray->AttachIfShown();
    EXPECT_FALSE(c.tray->IsAttached());
    c.s.assistantSwitch.SetValue(false);
    c.s.assistantSwitch.SetValue(true);
    EXPECT_FALSE(c.tray->IsAttached());
    EXPECT_TRUE(c.toggles.empty());
    EXPECT_TRUE(c.s.requests.empty());
    EXPECT_TRUE(c.runtime->creations.empty()) << "no web control without the tray";
}

TEST(ChatTray, EachOpenOrClosePostsOneToggleAndMovesTheWidthBy350)
{
    ChatScene c(true);
    c.Make();
    c.tray->AttachIfShown();
    EXPECT_FALSE(c.tray->IsAttached());
    c.s.UISwitch("Show Target Menu").SetValue(true);
    struct Step {
        bool shown;
        UI::WindowResizeState request;
    };
    // The target menu's 220 stays in each request while the chat's 350 comes and goes: 800 + 350 =
    // 1150 when it opens, and 800 again when it closes.
    const Step steps[] = {{true, {1150, 600, 220, 350, 0}},
                          {false, {800, 600, 220, 0, 0}},
                          {true, {1150, 600, 220, 350, 0}},
                          {false, {800, 600, 220, 0, 0}}};
    std::vector<bool> expected;
    for (const Step& step : steps) {
        c.s.assistantSwitch.SetValue(step.shown);
        expected.push_back(step.shown);
        // The whole log is compared at each step, so a toggle posted twice fails at the step that
        // caused it.
        EXPECT_EQ(c.toggles, expected);
        ASSERT_FALSE(c.s.requests.empty());
        EXPECT_EQ(c.s.requests.back(), step.request) << step.shown;
        EXPECT_EQ(c.tray->IsAttached(), step.shown);
        if (step.shown) {
            EXPECT_TRUE(c.Rightmost());
        }
    }
    // Four steps gave four requests, so turning on the target menu before the loop added none.
    EXPECT_EQ(c.s.requests.size(), 4u);
    // The views are made once: the same container comes back, holding the pane and the page.
    c.s.assistantSwitch.SetValue(true);
    const auto pane = c.tray->GetContainer()->GetChildren();
    ASSERT_EQ(pane.size(), 1u);
    EXPECT_EQ(pane[0]->GetDebugName(), "Oq Agent View");
    ASSERT_EQ(pane[0]->GetChildren().size(), 1u);
    EXPECT_EQ(pane[0]->GetChildren()[0], c.tray->GetWebView());
    // Frames are meaningful only after a layout pass, so this comes before the sizes are read.
    c.s.LayOut();
    EXPECT_EQ(c.tray->GetContainer()->GetFrame().size.width, 350.0f);
    EXPECT_EQ(c.tray->GetWebView()->GetFrame().size.height,
              c.tray->GetContainer()->GetFrame().size.height - 10.0f);
}

TEST(ChatTray, OpeningWithTheTrayShownAttachesItWithoutAResize)
{
    ChatScene c(true);
    c.s.assistantSwitch.SetValue(true);
    c.Make();
    c.tray->AttachIfShown();
    EXPECT_TRUE(c.Rightmost());
    EXPECT_TRUE(c.s.requests.empty());
    EXPECT_TRUE(c.toggles.empty());
}

TEST(ChatTray, WithTheDeveloperSettingSwitchingTheSourceNavigatesTheVisiblePage)
{
    ChatScene c(true, true);
    // Set before Make(), so the first page loaded has to be the development one.
    c.Source().SetValue(UI::ChatTray::Development);
    c.Make();
    c.s.assistantSwitch.SetValue(true);
    ASSERT_EQ(c.runtime->creations.size(), 1u);
    // Only the configured deployments' pages may use the bridge.
    EXPECT_EQ(c.runtime->creations[0].settings.allowedOrigins,
              (std::vector<std::string>{"http://127.0.0.1:4201", "http://127.0.0.2:4202",
                                        "https://assistant.test"}));
    const std::shared_ptr<FakeWebController> control = c.runtime->Complete(0);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->navigations, std::vector<std::string>{kDevelopment})
        << "the stored address loads on creation";
    c.Source().SetValue(UI::ChatTray::Local);
    c.Source().SetValue(UI::ChatTray::Production);
    // The list belongs to the control completed above, so this also shows that a switch reuses it
    // rather than needing a new one.
    EXPECT_EQ(control->navigations, (std::vector<std::string>{kDevelopment, kLocal, kProduction}));
}

TEST(ChatTray, WithoutTheDeveloperSettingOnlyTheProductionAddressIsUsed)
{
    // Without settings, source 7 is answered like the others, with the address of source 2.
    for (unsigned source : {0u, 1u, 2u, 7u})
        EXPECT_EQ(UI::ChatTray::AddressFor(source, nullptr), UI::ChatTray::AddressFor(2u, nullptr)) << source;
    ChatScene c(true, false);
    c.Source().SetValue(UI::ChatTray::Local);
    // The parameter itself turns Local into Production here; the tray has not been made yet.
    EXPECT_EQ(c.Source().GetValue(), static_cast<unsigned>(UI::ChatTray::Production));
    c.Make();
    c.s.assistantSwitch.SetValue(true);
    ASSERT_EQ(c.runtime->creations.size(), 1u);
    const std::string production = UI::ChatTray::AddressFor(UI::ChatTray::Production, &c.s.settings);
    EXPECT_NE(production, kProduction) << "the stored address counts only for a developer";
    const std::shared_ptr<FakeWebController> control = c.runtime->Complete(0);
    ASSERT_TRUE(control);
    // With no production address the control is expected to load a blank page, not an empty
    // address.
    EXPECT_EQ(control->navigations,
              std::vector<std::string>{production.empty() ? "about:blank" : production});
    // rfind with position 0 matches only at the start, so each allowed origin must be a prefix of
    // the production address. If that address is empty, a non-empty origin fails.
    for (const std::string& origin : c.runtime->creations[0].settings.allowedOrigins)
        EXPECT_TRUE(production.rfind(origin, 0) == 0) << origin;
}

} // namespace
