/*
 * Runs the EQ pane in a headless window against a real instance context and checks what it builds
 * for each kind of connection. A selection or reconnect on the context makes the pane replace its
 * display, while the alternative-solo view stays the same object. The tests then read the result
 * back through view properties, child order, the heads-up displays the factory made, and the
 * actions that reach the store. The pane works from a raw context pointer, so it has to be
 * initialised after the context and destroyed before it. Tick source and context subsystems are
 * process-wide, so the shared scene saves them and puts them back.
 */
#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Context/tests/ContextFixture.h"
#include "XqBase/Util/ResourceManager.h"
#include "analytics/ProductAnalyticsContext.h"
#include "analytics/tests/AnalyticsRecorder.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/meters/SmoothMultiSpectrumUI.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "editor/eq/EQControls.h"
#include "editor/eq/EqualizerView.h"
#include "editor/eq/PlumblineEQView.h"
#include "editor/eqcontrol/BandShapeRules.h"
#include "editor/eqcontrol/BuiltInEqualizerViewController.h"
#include "editor/eqcontrol/EqualizerViewControllerBase.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/EQNode.h"
#include "glass/core/tests/GlassScene.h"
#include "glass/plot/AltSoloView.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/NodeView.h"
#include "glass/plot/SpectrumView.h"

#include "EQDisplayScene.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace PlumblineEQViewTests {

namespace {

using Glass::Color;
using XqCore::Private::String;
namespace EVP = UI::EqualizerViewProperties;
namespace SP = Glass::SpectrumProperties;
namespace AP = Glass::AltSoloViewProperties;

// Turns 0 to 255 components into the fractions Color holds, so 155 becomes about 0.608. Nothing is
// clamped.
constexpr Color Rgba(int r, int g, int b, int a)
{
    return Color{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// An instance's context over a full module set at 48 kHz with its built-in equalizer's
// controller, its action store feeding the product's analytics trackers, and the EQ pane in a
// headless window with heads-up displays that log what the display tells them.
struct PaneScene {
    UI::ManualTimerTickSource timers;
    // Read by the member initialiser, before the constructor body installs `timers`, so the
    // destructor can restore what was there.
    UI::TimerTickSource* previousTimers = UI::GetTimerTickSource();
    Context::ContextSubsystems previousSubsystems = Context::GetContextSubsystems();
    std::shared_ptr<UI::CanvasUICodeToken> token = ContextTest::MakeToken();
    XqCore::Private::ConfigFileImpl settings{"SOFTWARE/Korvane/PlumblineEQViewTest"};
    ContextTest::ModuleSet modules;
    std::unique_ptr<Context::PlumblineContextBase> context;
    GlassTest::Scene scene{GlassTest::R(0, 0, 900, 400)};
    std::shared_ptr<UI::FreqScale> freqScale = EQDisplayTest::MainWindowFreqScale();
    std::shared_ptr<UI::PlumblineEQView> pane;
    // Keeps a reference to each heads-up display made, also after its display is gone, so the size
    // is a running total: two per display built.
    std::vector<std::shared_ptr<EQDisplayTest::RecordingHUD>> huds;
    std::vector<std::string> hudLog;
    ContextTest::ActionLog actions;
    std::vector<Analytics::EventTracker> trackers =
        AnalyticsTest::MakeTrackers(Plumbline::MakeEventTrackers());
    AnalyticsTest::Recorder analytics;

    // With `builtInFirst` false the selection is cleared before the pane exists, so Initialize
    // meets a context of type 0 and the test itself chooses when a display first appears.
    explicit PaneScene(bool builtInFirst = true)
    {
        XqTest::IsolatedRegistryRoots();
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        UI::SetTimerTickSource(&timers);
        Controller::RegisterEqualizerViewShapes();
        // Starts from default subsystems and fills in just the built-in equalizer factory. It is
        // installed before the context is constructed, and the whole set is replaced again in the
        // destructor.
        Context::ContextSubsystems subsystems;
        subsystems.makeBuiltInEqualizerController = [](Controller::KeyValueCodingMap& tree, auto isProcessing,
                                                       float rate) {
            return Controller::MakeBuiltInEqualizerViewController(&tree, std::move(isProcessing), rate);
        };
        Context::InstallContextSubsystems(subsystems);
        context = std::make_unique<Context::PlumblineContextBase>(token);
        context->OnPostInit(&modules.set, &settings);
        // The action log and the analytics trackers listen to the same store, so one added node
        // can be counted at both ends. The handler captures this scene, which owns the trackers
        // and recorder it uses.
        actions.Attach(*context->GetStore());
        context->GetStore()->AddHandler([this](const boost::any& action, XqBase::State) {
            AnalyticsTest::Offer(trackers, analytics, action);
        });
        if (!builtInFirst)
            SelectEQ("");
        scene.window->GetRootView()->SetFlexEnabled(false);
        pane = Glass::View::Make<UI::PlumblineEQView>(GlassTest::R(0, 0, 900, 400));
        // The factory has to be in place before Initialize, since a display may be built there at
        // once.
        pane->SetHUDFactory([this](Context::PlumblineContextBase&) {
            auto hud = Glass::View::Make<EQDisplayTest::RecordingHUD>(GlassTest::R(0, 0, 100, 100), &hudLog);
            huds.push_back(hud);
            return hud;
        });
        scene.window->GetRootView()->AddChild(pane);
    }
    // Order matters: the pane and window go while the context they may still refer to is alive,
    // then the context, and the process-wide settings last. The restore happens in the body,
    // before the member `timers` is destroyed, so the global tick source never points at a dead
    // object.
    ~PaneScene()
    {
        pane.reset();
        scene.window.reset();
        context.reset();
        Context::InstallContextSubsystems(previousSubsystems);
        UI::SetTimerTickSource(previousTimers);
    }

    void Initialize() { pane->Initialize(context.get(), freqScale, &scene.canvas, &scene.frame); }
    void SelectEQ(const char* id) { context->GetSelectedEQ().SetValue(String(id)); }
    // Marks the pane as needing layout even if its frame has not changed, so bands shown or hidden
    // since the last pass are picked up.
    void Layout()
    {
        pane->SetNeedsLayout();
        scene.frame.LayoutGlassViewsIfNeeded();
        pane->LayoutIfNeeded();
    }
    // Returns the parameter in the context's own value tree, so a write here reaches the pane
    // through its subscription and not through a direct call.
    Controller::BoolParam& ShowSpectrum() const
    {
        return *Controller::GetParam<Controller::BoolParam>(*context->GetValueTree(),
                                                            "Plumb Line UI.Show Spectrum");
    }
    // Call it only while a display exists, as the view is used without a check. Index 0 is the
    // trace that the switch controls.
    bool SpectrumShown() const
    {
        return pane->GetEQView()->GetSpectrumView()->GetRendererWindow()->IsSpectrumVisible(0);
    }
    std::vector<std::shared_ptr<Glass::View>> Children() const { return pane->GetChildren(); }
    // Looks the controller up anew on each call, so it follows the current connection. It needs a
    // connection whose controller derives from EqualizerViewControllerBase, as the built-in one
    // does; the cast result is not checked.
    Rodedo::EQController& Bands() const
    {
        const auto controller = std::dynamic_pointer_cast<Controller::EqualizerViewControllerBase>(
            context->GetConnectionInfo().controller);
        return *controller->GetFirstEQController();
    }
};

} // namespace

// Type 0 leaves the pane bare; type 2 adds the EQ display and then the alternative-solo view
// above it; every change, also to the same type, makes a new display with new heads-up displays;
// back to type 0 the display goes and the solo view stays.
TEST(PlumblineEQViewThreaded, EveryConnectionChangeRebuildsTheDisplayBelowTheSoloView)
{
    PaneScene s(false);
    ASSERT_EQ(s.context->GetConnectionInfo().mode, 0);
    s.Initialize();
    EXPECT_TRUE(s.Children().empty());
    EXPECT_FALSE(s.pane->GetEQView());
    ASSERT_TRUE(s.pane->GetAltSoloView());
    // Held for the whole test, so later comparisons prove that the solo view is the same object
    // and not a rebuilt one.
    const std::shared_ptr<Glass::AltSoloView> solo = s.pane->GetAltSoloView();
    const auto background = s.pane->GetPropertyValue<Glass::PaneProperties::BackgroundColor>();
    ASSERT_TRUE(background && std::holds_alternative<Color>(*background));
    EXPECT_EQ(std::get<Color>(*background), Rgba(49, 58, 66, 255));

    s.SelectEQ("__builtin__");
    ASSERT_EQ(s.context->GetConnectionInfo().mode, 2);
    // Holding the old display keeps its address in use, so the later inequality cannot pass or
    // fail by a reused allocation.
    const std::shared_ptr<UI::EqualizerView> first = s.pane->GetEQView();
    ASSERT_TRUE(first);
    // Child order is stacking order here: the display comes first and the solo view after it,
    // hence on top.
    EXPECT_EQ(s.Children(), (std::vector<std::shared_ptr<Glass::View>>{first, solo}));
    ASSERT_EQ(s.huds.size(), 2u);
    EXPECT_EQ(s.huds[0]->setIndex, 0);
    EXPECT_EQ(s.huds[1]->setIndex, 1);

    // Reconnects without changing the selection, so the type stays 2 and the rebuild comes from
    // the announcement alone.
    s.context->ReconnectLinks();
    const std::shared_ptr<UI::EqualizerView> second = s.pane->GetEQView();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // The old display is still alive through `first`, so an empty parent shows that the pane
    // really detached it.
    EXPECT_FALSE(first->GetParent().lock());
    EXPECT_EQ(s.Children(), (std::vector<std::shared_ptr<Glass::View>>{second, solo}));
    // Two from the first display plus two from the second; the total would stay at 2 if heads-up
    // displays were reused.
    EXPECT_EQ(s.huds.size(), 4u);
    EXPECT_EQ(s.pane->GetAltSoloView(), solo);

    s.SelectEQ("");
    EXPECT_FALSE(s.pane->GetEQView());
    EXPECT_EQ(s.Children(), (std::vector<std::shared_ptr<Glass::View>>{solo}));

    // A second Initialize changes nothing.
    s.Initialize();
    EXPECT_EQ(s.pane->GetAltSoloView(), solo);
    EXPECT_EQ(s.Children().size(), 1u);
}

// The display as the product styles it, over the built-in equalizer: the stream, key path, rate,
// grid, colours of every node, the hover effect, and the solo view over the instance's band.
TEST(PlumblineEQViewThreaded, TheBuiltInEqualizerIsShownInTheProductsStyle)
{
    PaneScene s;
    s.Initialize();
    s.Layout();
    const std::shared_ptr<UI::EqualizerView> eq = s.pane->GetEQView();
    ASSERT_TRUE(eq);
    EXPECT_EQ(eq->GetFreqScale(), s.freqScale);
    EXPECT_EQ(eq->GetPropertyValue<EVP::SpectrumDelegateKeyPath>(), std::optional<std::string>("meter.EQ"));
    EXPECT_FLOAT_EQ(eq->GetPropertyValue<EVP::SamplingRate>(), 48000.0f);
    EXPECT_EQ(eq->GetPropertyValue<EVP::ChannelCount>(), 1);
    EXPECT_FALSE(eq->GetPropertyValue<EVP::ShowRulerBackground>());
    EXPECT_TRUE(eq->GetPropertyValue<EVP::EnableHoverEffect>());
    EXPECT_EQ(eq->GetPropertyValue<EVP::RulerFont>().size, 11.0f);
    EXPECT_EQ(eq->GetPropertyValue<EVP::NodeSelectedTextColor>(),
              std::optional<Color>(Rgba(16, 20, 26, 255)));
    const Glass::SpectrumView& spectrum = *eq->GetSpectrumView();
    EXPECT_EQ(spectrum.GetStreamNames(), std::vector<String>{String("SmoothAudioDataStream")});
    EXPECT_EQ(spectrum.GetPropertyValue<SP::FrequencyTicks>(),
              (std::vector<float>{250.0f, 2000.0f, 8000.0f}));
    EXPECT_EQ(spectrum.GetPropertyValue<SP::GridMagnitudeTicks>(), std::vector<float>{0.0f});
    EXPECT_EQ(spectrum.GetPropertyValue<SP::BackgroundColor>(), Rgba(16, 20, 26, 255));
    EXPECT_FALSE(spectrum.GetPropertyValue<SP::ShowMagRuler>());

    // Every band's node, whatever its index; bands that appear while the pointer is outside come
    // faded like the rest of the display, and full once it enters.
    Rodedo::EQController& bands = s.Bands();
    // The bands are made visible with no pointer over the display, which is what the faded alpha
    // below depends on.
    for (int band = 0; band < bands.GetNumBands(); ++band) {
        bands.GetBand(band)->SetVisible(true);
        EXPECT_EQ(eq->BandColor(band), Rgba(9, 208, 222, 255)) << band;
    }
    // Nodes for the newly visible bands are expected only after a layout, so it must come before
    // GetNodes.
    s.Layout();
    const auto nodes = eq->GetControls(0).nodeView->GetNodes();
    ASSERT_EQ(nodes.size(), static_cast<std::size_t>(bands.GetNumBands()));
    // Fetches the nodes afresh on each call. A view of another type is reported and left out,
    // which also makes the list too short to match.
    const auto nodeAlphas = [&] {
        std::vector<float> alphas;
        for (const auto& view : eq->GetControls(0).nodeView->GetNodes()) {
            const auto* node = dynamic_cast<const Rodedo::EQNode*>(view.get());
            EXPECT_TRUE(node);
            if (node)
                alphas.push_back(node->GetPropertyValue<Rodedo::EQNodeProperties::EnabledColor>().alpha);
        }
        return alphas;
    };
    // 0.3 is the faded alpha, 1.0 the full one; comparing whole lists catches a single node that
    // was missed.
    EXPECT_EQ(nodeAlphas(), std::vector<float>(nodes.size(), 0.3f));
    Glass::Event event;
    // Calls the display's handler directly, so no pointer position or hit test is involved. The
    // layout that follows comes before the alphas are read again.
    eq->MouseEntered(event);
    s.Layout();
    EXPECT_EQ(nodeAlphas(), std::vector<float>(nodes.size(), 1.0f));
    eq->MouseExited(event);

    const Glass::AltSoloView& solo = *s.pane->GetAltSoloView();
    EXPECT_EQ(solo.GetCurve()->GetParent().lock().get(), &solo) << "initialised";
    EXPECT_TRUE(solo.GetPropertyValue<AP::AntiAlias>());
    EXPECT_TRUE(solo.GetPropertyValue<AP::DrawCurve>());
    EXPECT_TRUE(solo.GetPropertyValue<AP::FillCurve>());
    EXPECT_EQ(solo.GetPropertyValue<AP::LineColor>(), Rgba(100, 100, 100, 255));
    // The same grey as the line, but with alpha 155 in place of 255, so the fill is the more
    // transparent of the two.
    EXPECT_EQ(solo.GetPropertyValue<AP::FillColor>(), Rgba(100, 100, 100, 155));
    EXPECT_EQ(s.pane->GetAltSoloMagScale()->GetRange(), (std::pair<float, float>{-10.0f, 5.0f}));
    // The display and the solo view cover the pane.
    for (const auto& child : s.Children())
        EXPECT_EQ(child->GetFrame().size.width, 900.0f);
}

// "Show Spectrum" toggled before any display changes nothing; a new display takes its value at
// once and follows every change.
TEST(PlumblineEQViewThreaded, ShowSpectrumReachesTheDisplaysFirstTrace)
{
    PaneScene s(false);
    s.Initialize();
    // Both writes happen with no display to receive them. The last one leaves the switch off, so
    // the display made next has to start with its trace hidden.
    s.ShowSpectrum().SetValue(true);
    s.ShowSpectrum().SetValue(false);
    s.SelectEQ("__builtin__");
    EXPECT_FALSE(s.SpectrumShown());
    s.ShowSpectrum().SetValue(true);
    EXPECT_TRUE(s.SpectrumShown());
    // The switch is on at this point, so the replacement has to read it when built; no further
    // change arrives to correct it.
    s.context->ReconnectLinks();
    EXPECT_TRUE(s.SpectrumShown()) << "the new display starts as the switch is";
    s.ShowSpectrum().SetValue(false);
    EXPECT_FALSE(s.SpectrumShown());
}

// The pane's whole height becomes the solo scale's extent; under one pixel it stays.
TEST(PlumblineEQViewThreaded, ThePaneHeightIsTheSoloScalesExtent)
{
    PaneScene s;
    s.Initialize();
    // The extent is in whole pixels and the fraction is dropped: 300.7 gives 300, not 301.
    s.pane->SetFrame(GlassTest::R(0, 0, 900, 300.7f));
    s.pane->LayoutIfNeeded();
    EXPECT_EQ(s.pane->GetAltSoloMagScale()->GetPixelExtent(), 300);
    // 0.5 would truncate to 0, so the earlier extent of 300 has to survive.
    s.pane->SetFrame(GlassTest::R(0, 0, 900, 0.5f));
    s.pane->LayoutIfNeeded();
    EXPECT_EQ(s.pane->GetAltSoloMagScale()->GetPixelExtent(), 300);
}

// A node the user adds at the low end becomes the instance's low shelf, static; then exactly one
// action goes to the store and one event reaches the analytics trackers.
TEST(PlumblineEQViewThreaded, AnAddedNodeIsShapedAndReportedOnce)
{
    PaneScene s;
    s.Initialize();
    Rodedo::EQController& bands = s.Bands();
    // Hides all bands first, so the display starts without nodes and the node added below is the
    // only one.
    for (int band = 0; band < bands.GetNumBands(); ++band)
        bands.GetBand(band)->SetVisible(false);
    s.Layout();
    EQControls& set = s.pane->GetEQView()->GetControls(0);
    // Asks the shared scale for the pixel of 60 Hz, so the test does not depend on a fixed
    // position. The trip to a pixel and back is not exact, hence the 3 Hz tolerance further down.
    const float x = static_cast<float>(s.freqScale->HzToPixel(0, 60.0).first);
    const std::optional<int> added = set.nodeView->AddNode(x, 100.0f);
    // AddNode returns an empty optional when it adds nothing, so this must stop the test before
    // the index is used.
    ASSERT_TRUE(added);
    Rodedo::EQBandController& band = *bands.GetBand(*added);
    EXPECT_NEAR(band.GetFrequency(), 60.0f, 3.0f);
    EXPECT_EQ(band.GetShape(), 4u);
    // The Q is 24 unless the band's range ends lower: a maximum of 40 gives 24, a maximum of 12
    // would give 12.
    EXPECT_FLOAT_EQ(band.GetQ(), std::min(24.0f, band.GetQRange().max));
    EXPECT_TRUE(band.IsStatic());
    EXPECT_EQ(s.actions.All<Plumbline::Actions::BuiltInEQNodeAdded>().size(), 1u);
    EXPECT_EQ(s.analytics.lines, std::vector<std::string>{"Built-in EQ Node Added"});

    // A later display reports through its own delegate only.
    s.context->ReconnectLinks();
    // The rebuilt display needs its own layout before a node can be placed in it by pixel.
    s.Layout();
    ASSERT_TRUE(s.pane->GetEQView()->GetControls(0).nodeView->AddNode(400.0f, 100.0f));
    // The log is never cleared, so one more action makes 2. A total of 3 would mean that the
    // replaced display's delegate was still reporting as well.
    EXPECT_EQ(s.actions.All<Plumbline::Actions::BuiltInEQNodeAdded>().size(), 2u);
    EXPECT_EQ(s.analytics.lines.size(), 2u);
}

} // namespace PlumblineEQViewTests

namespace PlumblineEQViewTests {

// A sibling's equalizer reached as remote values, its controller of a kind the EQ screen cannot
// drive: the display shows the remote stream at the peer's rate, passively, without heads-up
// displays, delegate or hover effect.
TEST(PlumblineEQViewThreaded, ARemoteEqualizerWithoutAScreenControllerIsShownPassively)
{
    // Builds its own setting and not PaneScene, because the peer has to be published through the
    // fake subsystems before the context is created.
    XqTest::IsolatedRegistryRoots();
    ContextTest::Subsystems fakes;
    fakes.Install();
    const std::string peer = Util::UuidToString(ContextTest::UuidOf(3)).StdString();
    // The peer's identifier string is the key for its rate, its values and its stream path alike.
    // 96000 differs from the 48000 of the built-in case, so a display using the local rate would
    // fail.
    fakes.ipc->floats[{peer, "veltrane2.samplingRate"}] = 96000.0f;
    fakes.ipc->resolvable[peer] = {Controller::KVCAny(), Controller::KVCAny(), Controller::KVCAny()};
    fakes.ipc->Publish(ContextTest::UuidOf(3), "Other");
    ContextTest::ModuleSet modules;
    XqCore::Private::ConfigFileImpl settings{"SOFTWARE/Korvane/PlumblineEQViewTest"};
    auto context = std::make_unique<Context::PlumblineContextBase>(ContextTest::MakeToken());
    context->OnPostInit(&modules.set, &settings);
    GlassTest::Scene scene(GlassTest::R(0, 0, 600, 300));
    auto pane = Glass::View::Make<UI::PlumblineEQView>(GlassTest::R(0, 0, 600, 300));
    // Counts factory calls. The factory returns null, but the test expects it not to be called at
    // all.
    int made = 0;
    pane->SetHUDFactory([&made](Context::PlumblineContextBase&) {
        ++made;
        return nullptr;
    });
    pane->Initialize(context.get(), EQDisplayTest::MainWindowFreqScale(), &scene.canvas, &scene.frame);

    // Both the selection and the opened editor precede the check for type 1, the remote
    // connection.
    context->ApplySelection(String(peer), "");
    context->OnEditorOpened();
    ASSERT_EQ(context->GetConnectionInfo().mode, 1);
    const std::shared_ptr<UI::EqualizerView> eq = pane->GetEQView();
    ASSERT_TRUE(eq);
    EXPECT_EQ(eq->GetPropertyValue<EVP::SpectrumDelegateKeyPath>(),
              std::optional<std::string>("remote." + peer + ".veltrane2.audio"));
    EXPECT_FLOAT_EQ(eq->GetPropertyValue<EVP::SamplingRate>(), 96000.0f);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(eq->GetControls(0).hud);
    EXPECT_FALSE(eq->GetPropertyValue<EVP::EnableHoverEffect>());
    // The colour is an optional property and stays unset here, whereas the built-in display sets
    // it.
    EXPECT_FALSE(eq->GetPropertyValue<EVP::NodeSelectedTextColor>());
    EXPECT_EQ(pane->GetChildren().back(), pane->GetAltSoloView());

    // Closing the editor has to remove the display while the pane itself lives on.
    context->OnEditorClosed();
    EXPECT_FALSE(pane->GetEQView());
    // The pane was given a raw pointer to the context, so it is released first.
    pane.reset();
    context.reset();
}

} // namespace PlumblineEQViewTests
