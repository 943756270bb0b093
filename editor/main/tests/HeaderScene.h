/*
 * Runs the header bar and target menu tray in a test window over a live context. The constructor
 * replaces the global subsystems (and, by default, the platform and timer source), creates the
 * context, copies its values into the canvas and calls Build, which assembles the view tree. Tests
 * drive it with clicks sent to the frame or audio played into the recorder, then read parameters,
 * the capture state, and the recorded resizes and addresses. Scenes that overlap must be destroyed
 * in reverse order of creation, since each puts back the globals it found.
 */
#pragma once

#include "editor/main/HeaderBar.h"
#include "editor/main/TargetMenuTray.h"

#include "PluginCore/Context/ContextSubsystems.h"
#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Context/tests/ContextFixture.h"
#include "XqBase/Util/ChannelConfig.h"
#include "XqBase/Util/ResourceManager.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "assistant/CaptureContext.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/layout/LayoutFileLoader.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "controller/EnumParam.h"
#include "dsp/chain/AudioRecorder.h"
#include "dsp/host/PluginElementHost.h"
#include "glass/controls/Button.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/ViewFactory.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/Pane.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/tests/GlassScene.h"
#include "targets/PlumblineTargetList.h"
#include "targets/PlumblineViewController.h"
#include "targets/ReferenceAnalysis.h"
#include "targets/ReferenceController.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace HeaderTest {

using XqCore::Private::String;

// Walks the tree parent first, so a child is laid out after its parent's layout has run.
inline void LayOut(const std::shared_ptr<Glass::View>& view)
{
    view->LayoutIfNeeded();
    for (const auto& child : view->GetChildren())
        LayOut(child);
}

// The pixels of a region (device pixels) where a screenshot of shotWidth by shotHeight and the
// offscreen drawing are more than two levels apart in a channel; the whole region without a shot.
inline int PixelsApart(const std::vector<std::uint32_t>& shot, int shotWidth, int shotHeight,
                       const UI::Native::DIBSection& drawn, int x0, int y0, int width, int height)
{
    // A missing or wrongly sized shot counts as fully different, so a caller polling for zero
    // keeps waiting. The check also keeps the indexing below inside the shot, provided the region
    // itself lies within both images.
    if (shot.size() != static_cast<std::size_t>(shotWidth * shotHeight))
        return width * height;
    int count = 0;
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x) {
            // The two images have different row lengths: the shot is packed at shotWidth, while
            // the drawing's rows are stride apart.
            const std::uint32_t a = shot[static_cast<std::size_t>(y * shotWidth + x)], b = drawn.bits[y * drawn.stride + x];
            // Compares the low three bytes and ignores the top one. Channel values 0x40 and 0x42
            // match; 0x40 and 0x43 do not.
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) {
                    ++count;
                    // One differing channel is enough; leaving here keeps a pixel from being
                    // counted up to three times.
                    break;
                }
        }
    return count;
}

template <class T = Glass::View> T* Find(const std::shared_ptr<Glass::View>& root, const std::string& id)
{
    return Glass::FindDescendantWithIdentifier<T>(root, id);
}

// A post-initialised context of the product (reference controller over a folder of the test's
// own, target list, and the live capture over a recorder the test plays into), and the main
// window's content as the shared main window lays it out: a row of the target menu tray (while
// shown) and the header-and-body column whose first child is the header.
struct HeaderScene {
    // The capture's analysis: the real one unless a test answers itself.
    using Analysis = Plumbline::CaptureContext::Analysis;

    // `ownPlatform` false: the window opens on the platform the test installed (a real X server).
    explicit HeaderScene(Analysis analysis = {}, float width = 1020.0f, float height = 120.0f, bool ownPlatform = true)
        : m_ownPlatform(ownPlatform), m_analysis(analysis ? std::move(analysis) : Analysis([](const Tavi::AudioCache& audio, Util::TaskQueue& queue) {
              // Used when the analysis argument tests false, as the default {} does.
              return Referencing::AnalyzeReferenceInBackground(audio, queue);
          }))
    {
        // The documents member has already pointed XDG_DOCUMENTS_DIR at this path, so the folder
        // has to exist before the context starts.
        std::filesystem::create_directories(folder.Join("docs"));
        if (m_ownPlatform) {
            UI::Native::SwapPlatformSupport(previousPlatform);
            UI::SetTimerTickSource(&timers);
        }
        Context::ContextSubsystems subsystems;
        subsystems.makeReferenceController = &Controller::MakeReferenceController;
        subsystems.makeTargetList = &Controller::MakeTargetList;
        // Captures this, so the scene must stay at one address while the context lives. Its
        // destructor and unique_ptr members rule out moving and copying.
        subsystems.makeCapture = [this](DSP::DSPSetBase*) -> std::unique_ptr<Context::CaptureInterface> {
            return std::make_unique<Plumbline::CaptureContext>([this] { return recorder.get(); }, m_analysis);
        };
        // Has to come before the context is constructed and post-initialised, so that it finds
        // these factories and not the previous ones.
        Context::InstallContextSubsystems(subsystems);
        Glass::RegisterControlsPropertyTypes();
        UI::LayoutFileLoader::Install();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        context = std::make_unique<Context::PlumblineContext>(token);
        context->OnPostInit(nullptr, &settings);
        scene = std::make_unique<GlassTest::Scene>(GlassTest::R(0, 0, width, height));
        scene->canvas.SetUICodeToken(token);
        scene->canvas.SetLayoutFolder(String("UI/Layout"));
        Glass::Private::GlobalPropertyData::RegisterAllTypes(scene->canvas.GetPropertySerializer());
        Glass::ViewFactory factory(&scene->canvas.GetWindowFactory());
        // The editor publishes the context's values into its canvas.
        for (const auto& [key, value] : *context->GetValueTree())
            scene->canvas.AddChild(key.View(), value);
        Build();
    }

    // Releases users before what they use: the header and tray were given raw pointers to the
    // canvas, frame and context, and the canvas holds the context's values. The globals go back
    // only after these are gone.
    ~HeaderScene()
    {
        header.reset();
        tray.reset();
        root.reset();
        scene.reset();
        context.reset();
        Context::InstallContextSubsystems(previousSubsystems);
        if (m_ownPlatform) {
            // The global source points at the timers member, which dies after this body, so it
            // must be replaced here.
            UI::SetTimerTickSource(previousTimers);
            UI::Native::SwapPlatformSupport(previousPlatform);
        }
        delete previousPlatform;
    }

    // The content built once more, as a newly opened editor builds it.
    void Build()
    {
        // Lets Build run again on a live scene: the old header and tray go before their views are
        // detached. On the first call all three pointers are null and nothing happens.
        header.reset();
        tray.reset();
        if (root)
            root->RemoveFromParent();
        root = Glass::View::Make<Glass::LayoutContainer>(GlassTest::R(0, 0, 100, 100));
        Glass::Flex& flex = root->GetFlex();
        flex.SetFlexPosition(Glass::FlexPosition::Absolute);
        // Absolute position with all four edges at 0 stretches the root over its parent, so the
        // 100 by 100 frame is only a starting value.
        for (const auto edge : {Glass::FlexEdge::Left, Glass::FlexEdge::Top, Glass::FlexEdge::Right, Glass::FlexEdge::Bottom})
            flex.SetPosition(edge, 0.0f);
        flex.SetFlexDirection(Glass::FlexDirection::Row);
        body = Glass::View::Make<Glass::Pane>(GlassTest::R(0, 0, 100, 100));
        body->SetDebugName("Header and Body Container");
        Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(*body, Glass::ColorOrGradient(Glass::Color::FromRGB(0x10141A, 1.0f)));
        body->GetFlex().SetFlexDirection(Glass::FlexDirection::Column);
        // The body takes whatever width the tray leaves, or the whole row when the tray is not
        // shown.
        body->GetFlex().SetFlexGrow(1.0f);
        root->AddChild(body);

        UI::TargetMenuTray::Inputs trayInputs;
        trayInputs.frame = &scene->frame;
        trayInputs.canvas = &scene->canvas;
        trayInputs.context = context.get();
        trayInputs.root = root;
        trayInputs.showTargetMenu = &ShowTargetMenu();
        trayInputs.showExtraMeters = &UIBool("Show Extra Meters Tray");
        // Rounds to the nearest pixel instead of truncating, so a width of 859.6 is reported as
        // 860.
        trayInputs.currentSize = [this] {
            const Glass::Window::Rect content = scene->window->GetContentRect();
            return UI::Size{static_cast<int>(std::lround(content.size.width)), static_cast<int>(std::lround(content.size.height))};
        };
        // Only records the request; the window keeps its size, and tests inspect the stored
        // states.
        trayInputs.resize = [this](const UI::WindowResizeState& state) { resizes.push_back(state); };
        tray = std::make_unique<UI::TargetMenuTray>(trayInputs);

        UI::HeaderBar::Inputs inputs;
        inputs.canvas = &scene->canvas;
        inputs.frame = &scene->frame;
        inputs.context = context.get();
        inputs.settings = &settings;
        inputs.versionText = String("v3.0.0.886.LINUX64");
        inputs.showTargetMenu = &ShowTargetMenu();
        // Looks up tray when called, so the tray must be made before the header can ask for its
        // button.
        inputs.makeTargetButton = [this] { return tray->MakeHeaderButton(); };
        // Read at each call, so a test can set bandMeter after the header is built; until then it
        // is null.
        inputs.bandMeter = [this] { return bandMeter; };
        // Reports success without opening anything, leaving the address in opened for the test.
        inputs.openAddress = [this](const String& address) {
            opened.push_back(address.StdString());
            return true;
        };
        header = std::make_unique<UI::HeaderBar>(inputs);
        header->Build(*body);
        tray->Build();
        // Index 0 puts the tray before the body, at the left of the row. The parameter is read
        // once per Build; this code does not follow later changes.
        if (ShowTargetMenu().GetValue())
            root->AddChild(tray->GetTray(), 0);
        scene->window->GetRootView()->AddChild(root);
        Settle();
    }

    // The second pass catches a parent that a child's layout has marked again after the first pass
    // had already visited it.
    void Settle()
    {
        LayOut(scene->window->GetRootView());
        LayOut(scene->window->GetRootView());
    }

    // The name is given without its prefix: "Show Target Menu" looks up "Plumb Line UI.Show Target
    // Menu". It must exist as a bool parameter, because the result is dereferenced directly.
    Controller::BoolParam& UIBool(const char* name)
    {
        return *Controller::GetParam<Controller::BoolParam>(*context->GetValueTree(),
                                                            String(std::string("Plumb Line UI.") + name));
    }
    Controller::BoolParam& ShowTargetMenu() { return UIBool("Show Target Menu"); }
    Controller::EnumParam& Mode()
    {
        return *Controller::GetParam<Controller::EnumParam>(*context->GetValueTree(), String("Plumb Line UI.Plumb Line Mode"));
    }
    Controller::ReferenceController& References() const
    {
        return dynamic_cast<Controller::ReferenceController&>(*context->GetReferenceController());
    }
    Controller::PlumblineViewController& Model()
    {
        return dynamic_cast<Controller::PlumblineTargetList&>(*context->GetViewController()).GetViewController();
    }
    // Gives the index of the alternative held by the published state, for instance 1 while a
    // capture waits for audio and 0 after it is cancelled. 99 means the canvas has no such value.
    std::size_t State()
    {
        auto* state = Controller::GetParam<Controller::ValueReporter<Plumbline::CaptureState::Value>>(
            scene->canvas, String("capture.state"));
        return state ? state->GetValue().index() : 99;
    }
    // Returns a reference to the function stored in the canvas, so a caller can invoke it or
    // replace it. The name must be a published capture action.
    std::function<void()>& Action(const char* name)
    {
        return *Controller::GetParam<std::function<void()>>(scene->canvas, String(std::string("capture.") + name));
    }
    std::shared_ptr<Glass::View> HeaderView() const { return header->GetHeader(); }
    Glass::Button& Button(const char* id) const
    {
        auto* button = Find<Glass::Button>(root, id);
        EXPECT_NE(button, nullptr) << id;
        return *button;
    }
    // Settles first so the frame is current, then sends press and release straight to the frame at
    // the view's middle, without the window system. Halves truncate: origin 10 and width 25 give x
    // = 22.
    void Click(const Glass::View& view)
    {
        Settle();
        const Glass::View::Point origin = view.GetOriginInWindow();
        const UI::Point at{static_cast<int>(origin.x + view.GetFrame().size.width / 2),
                           static_cast<int>(origin.y + view.GetFrame().size.height / 2)};
        scene->frame.HandleMouseMessage(UI::LeftMouseDown, at, 0, 0.0f, 0.0f);
        scene->frame.HandleMouseMessage(UI::LeftMouseUp, at, 0, 0.0f, 0.0f);
    }
    // Blocks of 512 frames as a host plays them: a 220 Hz and a 1.5 kHz tone, or silence; then the
    // UI thread's service of the recorder and the context's idle work.
    void Play(int blocks, bool silent = false)
    {
        for (int b = 0; b < blocks; ++b) {
            std::vector<float> left(512), right(512);
            for (std::size_t i = 0; i < left.size(); ++i) {
                // Time runs on from the samples already played, so the tones stay continuous
                // across blocks: the second block starts at 512 / 48000 s, about 10.7 ms.
                // Restarting at zero would put a jump at each block edge.
                const double t = static_cast<double>(played + static_cast<std::int64_t>(i)) / 48000.0;
                left[i] = right[i] =
                    silent ? 0.0f
                           : static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 220.0 * t) +
                                                0.2 * std::sin(2 * std::numbers::pi * 1500.0 * t));
            }
            // Silence does not advance the tone clock, so a later tone resumes at the phase where
            // it stopped.
            if (!silent)
                played += 512;
            float* channels[2] = {left.data(), right.data()};
            // Servicing after every block, not once at the end, lets the context react between
            // blocks as audio arrives.
            recorder->ProcessInPlace(512, channels);
            recorder->ServiceCommandQueues();
            context->OnIdle();
        }
    }

    // Members initialise in declaration order, so the isolated registry is in place before
    // settings and the rest are constructed.
    const XqTest::TempFolder& registry = XqTest::IsolatedRegistryRoots();
    XqTest::TempFolder folder;
    // Declared after folder because it uses its path, and so destroyed before the folder is.
    XqTest::EnvScope documents{"XDG_DOCUMENTS_DIR", folder.Join("docs")};
    // Starts as the headless factory, despite its name. The constructor swaps it in and the
    // destructor swaps it back before deleting it; with ownPlatform false it is never installed,
    // just deleted.
    UI::Native::PlatformSupportFactoryImpl* previousPlatform = new UI::Native::PlatformSupportFactoryHeadless;
    UI::ManualTimerTickSource timers;
    UI::TimerTickSource* previousTimers = UI::GetTimerTickSource();
    // A copy taken before the constructor body installs the test's own factories.
    Context::ContextSubsystems previousSubsystems = Context::GetContextSubsystems();
    std::shared_ptr<UI::CanvasUICodeToken> token = ContextTest::MakeToken();
    XqCore::Private::ConfigFileImpl settings{"SOFTWARE/Korvane/HeaderBarTest"};
    DSP::PluginElementHost host;
    // Holds a raw pointer to host, so host is declared first. The 48000 rate must match the one
    // Play uses to compute its tones.
    std::shared_ptr<Tavi::AudioRecorder> recorder = std::make_shared<Tavi::AudioRecorder>(
        &host, 48000.0f, DSP::kConfigStereo, "System Audio Recorder", Tavi::AudioRecorder::Options{210.0f, -40.0f});
    std::int64_t played = 0;
    std::unique_ptr<Context::PlumblineContextBase> context;
    std::unique_ptr<GlassTest::Scene> scene;
    std::shared_ptr<Glass::LayoutContainer> root;
    std::shared_ptr<Glass::Pane> body;
    std::unique_ptr<UI::TargetMenuTray> tray;
    std::unique_ptr<UI::HeaderBar> header;
    Veltrane::Meter* bandMeter = nullptr;
    std::vector<UI::WindowResizeState> resizes;
    std::vector<std::string> opened;

private:
    bool m_ownPlatform;
    Analysis m_analysis;
};

} // namespace HeaderTest
