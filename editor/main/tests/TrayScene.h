/*
 * Builds a small editor for the tray tests: a context with its value tree, a canvas showing that
 * tree, and a headless window with a header and footer column. The constructor installs the timer
 * source and the context's subsystems before it creates the context, and opens the editor only
 * once the canvas has the tree. The helpers then hand the code under test its switches, its
 * current size and a resize callback that grants each request. The timer source and subsystems are
 * process-wide, so the destructor puts the earlier ones back and scenes must nest.
 */
#pragma once

#include "PluginCore/Context/ContextSubsystems.h"
#include "PluginCore/Context/PlumblineContext.h"
#include "PluginCore/Context/tests/ContextFixture.h"
#include "XqBase/Util/ResourceManager.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/layout/LayoutFileLoader.h"
#include "controller/BoolParam.h"
#include "controller/CanvasUICodeToken.h"
#include "controller/ParamMemory.h"
#include "editor/main/WindowResizeState.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/ViewFactory.h"
#include "glass/core/Flex.h"
#include "glass/core/Pane.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/tests/GlassScene.h"
#include "targets/PlumblineTargetList.h"
#include "targets/ReferenceController.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace TrayTest {

using XqCore::Private::String;

// Gives each test its own key, ending for instance in "Suite.Name", so that stored settings do not
// mix. GoogleTest returns null when no test is running, so a scene must be built inside a test.
inline std::string TestSettingsKey()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("SOFTWARE/Korvane/TrayTest/") + info->test_suite_name() + "." + info->name();
}

// The editor's content as the shared main window lays it out: a root row holding the "Header and
// Body Container" column (a header, the footer) in a headless Glass window, over a context of the
// product whose value tree the canvas shows (as when the editor opens). The editor's size follows
// every request, as a host that can resize does.
struct TrayScene {
    UI::ManualTimerTickSource timers;
    // This and the subsystems below are read while the members are initialised, before the
    // constructor's body installs the scene's own. Reading them later would save the replacements
    // instead.
    UI::TimerTickSource* previousTimers = UI::GetTimerTickSource();
    Context::ContextSubsystems previousSubsystems = Context::GetContextSubsystems();
    std::shared_ptr<UI::CanvasUICodeToken> token = ContextTest::MakeToken();
    // The comma operator runs IsolatedRegistryRoots() first and passes on only the key, so the
    // isolation comes before the settings are constructed.
    XqCore::Private::ConfigFileImpl settings{(XqTest::IsolatedRegistryRoots(), TestSettingsKey())};
    std::unique_ptr<Context::PlumblineContext> context;
    std::unique_ptr<GlassTest::Scene> scene;
    std::shared_ptr<Glass::LayoutContainer> root;
    std::shared_ptr<Glass::Pane> container;
    std::shared_ptr<Glass::View> footer;
    // Belongs to the scene and not to the value tree, unlike the two switches that Trays() looks
    // up.
    Controller::BoolParamMemory assistantSwitch{false};
    UI::Size size{800, 600};
    std::vector<UI::WindowResizeState> requests;

    // `dspSet` may be null (no meters in the value tree).
    explicit TrayScene(DSP::DSPSetBase* dspSet = nullptr)
    {
        UI::SetTimerTickSource(&timers);
        Context::ContextSubsystems subsystems;
        subsystems.makeReferenceController = &Controller::MakeReferenceController;
        subsystems.makeTargetList = &Controller::MakeTargetList;
        Context::InstallContextSubsystems(subsystems);
        Glass::RegisterControlsPropertyTypes();
        UI::LayoutFileLoader::Install();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        context = std::make_unique<Context::PlumblineContext>(token);
        // The settings are passed by address; as a member declared before the context, they
        // outlive it.
        context->OnPostInit(dspSet, &settings);

        scene = std::make_unique<GlassTest::Scene>(GlassTest::R(0, 0, 800, 600));
        scene->canvas.SetUICodeToken(token);
        scene->canvas.SetLayoutFolder(String("UI/Layout"));
        Glass::Private::GlobalPropertyData::RegisterAllTypes(scene->canvas.GetPropertySerializer());
        Glass::ViewFactory factory(&scene->canvas.GetWindowFactory());
        // Each entry of the value tree goes to the canvas under its own key. This has to be
        // complete before OnEditorOpened(), as in the real order of opening.
        for (const auto& [key, value] : *context->GetValueTree())
            scene->canvas.AddChild(key.StdString(), value);
        context->OnEditorOpened();

        root = Glass::View::Make<Glass::LayoutContainer>(GlassTest::R(0, 0, 800, 600));
        root->GetFlex().SetFlexDirection(Glass::FlexDirection::Row);
        root->GetFlex().SetWidthPercent(100.0f);
        root->GetFlex().SetHeightPercent(100.0f);
        container = Glass::View::Make<Glass::Pane>(GlassTest::R(0, 0, 100, 100));
        container->GetFlex().SetFlexDirection(Glass::FlexDirection::Column);
        container->GetFlex().SetFlexGrow(1.0f);
        Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(*container,
                                                                   Glass::Color::FromRGB(0x10141A, 1.0f));
        auto header = Glass::View::Make<Glass::View>(GlassTest::R(0, 0, 100, 100));
        header->SetIdentifier("Header");
        header->GetFlex().SetFlexGrow(1.0f);
        footer = Glass::View::Make<Glass::View>(GlassTest::R(0, 0, 100, 100));
        footer->SetIdentifier("Footer");
        // The footer keeps 40 while the header grows, so in a column 600 high with no other
        // children the header gets 560.
        footer->GetFlex().SetHeight(40.0f);
        container->AddChild(header);
        container->AddChild(footer);
        root->AddChild(container);
        scene->window->GetRootView()->AddChild(root);
    }
    ~TrayScene()
    {
        // The scene's own view references go first, then the window and canvas, then the context
        // whose values the canvas shows. The globals are restored last, so the context is still
        // torn down with its own subsystems and timers in place.
        root.reset();
        container.reset();
        footer.reset();
        scene.reset();
        context.reset();
        Context::InstallContextSubsystems(previousSubsystems);
        UI::SetTimerTickSource(previousTimers);
    }

    // Takes the name without its prefix: "Show Target Menu" is looked up as "Plumb Line UI.Show
    // Target Menu". The result is dereferenced unchecked, so the parameter must exist.
    Controller::BoolParam& UISwitch(const char* name)
    {
        return *Controller::GetParam<Controller::BoolParam>(*context->GetValueTree(),
                                                            String("Plumb Line UI.") + name);
    }
    UI::TrayVisibility Trays()
    {
        // These are pointers into the scene and its value tree, so the result must not be used
        // after the scene has gone.
        return {&UISwitch("Show Target Menu"), &assistantSwitch, &UISwitch("Show Extra Meters Tray")};
    }
    std::function<UI::Size()> CurrentSize()
    {
        // Captures the scene and reads `size` at each call, so it reports what the last granted
        // request set.
        return [this] { return size; };
    }
    std::function<void(const UI::WindowResizeState&)> Resize()
    {
        // Records the request, then takes its width and height as the new size. After a request
        // for 1000 x 600, CurrentSize() gives 1000 x 600 at once.
        return [this](const UI::WindowResizeState& state) {
            requests.push_back(state);
            size = {state.requestedWidth, state.requestedHeight};
        };
    }
    Controller::PlumblineViewController& Model()
    {
        // A cast to a reference throws std::bad_cast if the context holds another kind of
        // controller, so a wrong setup fails here.
        return dynamic_cast<Controller::PlumblineTargetList&>(*context->GetViewController())
            .GetViewController();
    }
    static void LayOut(const std::shared_ptr<Glass::View>& view)
    {
        // The parent comes before its children, because its layout sets the frames they are laid
        // out in.
        view->LayoutIfNeeded();
        for (const auto& child : view->GetChildren())
            LayOut(child);
    }
    void LayOut() { LayOut(scene->window->GetRootView()); }
    std::vector<std::string> ContainerChildren() const
    {
        std::vector<std::string> ids;
        // A view without an identifier is listed by its debug name, so no child is missing from
        // the order.
        for (const auto& child : container->GetChildren())
            ids.push_back(child->GetIdentifier().empty() ? child->GetDebugName() : child->GetIdentifier());
        return ids;
    }
};

} // namespace TrayTest
