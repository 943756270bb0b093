/*
 * Checks the extra meters tray in an off-screen scene: where it sits among the container's
 * children, which resize requests it sends, and how its three meters are built, coloured and
 * positioned. MakeTray wires a tray to a TrayScene, whose switches drive it and whose request list
 * records what it asked for. Meters exist only after the tray has been shown and laid out, so
 * tests that read them flip the switch and call LayOut first. The CoreMetersThreaded tests add a
 * real DSP chain: Play pushes audio through it and then delivers the results to the meters and to
 * Published observers. DotPosition is the independent rule that both the band and the dot
 * expectations are computed from.
 */
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/layout/LayoutFile.h"
#include "canvas/meters/ExtendedSingleValueMeterUI.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/chain/OnnxRuntimeLocation.h"
#include "dsp/chain/Transform.h"
#include "dsp/chain/tests/ChainFixture.h"
#include "dsp/host/MeterSet.h"
#include "dsp/meters/ResultBase.h"
#include "editor/main/MetersTray.h"
#include "editor/main/WindowCallbacks.h"
#include "glass/core/HostingView.h"
#include "tools/testsupport/NumpyOracle.h"

#include "TrayScene.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

namespace {

using TrayTest::String;
using TrayTest::TrayScene;
using UI::ExtendedSingleValueMeterUI;
using UI::ExtraMeter;

// The tray is given pointers into the scene, so the scene must outlive it; the tests declare the
// scene first, and the fixture resets the tray first. Construction itself already files one resize
// request, so request counts start at one, not zero.
std::unique_ptr<UI::MetersTray> MakeTray(TrayScene& s)
{
    UI::MetersTray::Inputs inputs;
    inputs.canvas = &s.scene->canvas;
    inputs.context = s.context.get();
    inputs.container = s.container;
    inputs.footer = s.footer;
    inputs.trays = s.Trays();
    inputs.currentSize = s.CurrentSize();
    inputs.resize = s.Resize();
    return std::make_unique<UI::MetersTray>(std::move(inputs));
}

// Where the meter puts a value's dot: the drawing's rule, written out from its description.
double DotPosition(double v, double from, double to, bool perceptual, int width)
{
    // The dot's centre keeps 5 pixels clear of the last column and starts at 6 on the left. For
    // the 150 pixel meters used here, last is 144 and the travel is 138 pixels.
    const double last = width - 1 - 5;
    double position;
    if (perceptual) {
        // The lower bound has to be applied before the power: a negative base with a fractional
        // exponent gives NaN, which the clamp below would not repair. Width example with from 1.0
        // and to 0.3: a correlation of 0.64 gives t = 0.514, raised to 0.67 about 0.64, so the dot
        // sits near 6 + 0.64 * 138 = 94.
        const double t = std::max(from == to ? 0.0 : (v - from) / (to - from), 0.0);
        position = 6 + std::pow(t, 0.67) * (last - 6);
    } else {
        // A reversed range needs no special case because both signs flip: with from 18 and to 0, a
        // value of 9 gives -9 / -18 = 0.5 and lands at 75. Equal ends would divide by zero, so
        // they place the dot at the start.
        position = from == to ? 6 : 6 + (v - from) / (to - from) * (last - 6);
    }
    // Values beyond either end of the range park the dot at that end instead of leaving the track.
    return std::clamp(position, 6.0, last);
}

TEST(MetersTray, FollowsItsSwitchDirectlyBelowTheFooterAndAsksFor75MorePixels)
{
    TrayScene s;
    auto tray = MakeTray(s);
    // Closed at opening: only the minimum follows, the editor keeps its size.
    ASSERT_EQ(s.requests.size(), 1u);
    // The fields are width, height, then the room taken by the target menu, the assistant and the
    // extra meters. All three trays are closed here, so the last three are zero.
    EXPECT_EQ(s.requests[0], (UI::WindowResizeState{800, 600, 0, 0, 0}));
    EXPECT_EQ(s.ContainerChildren(), (std::vector<std::string>{"Header", "Footer"}));

    Controller::BoolParam& show = s.UISwitch("Show Extra Meters Tray");
    // Opening the target menu sends no request from this tray; its 220 only turns up in the third
    // field of the requests that follow.
    s.UISwitch("Show Target Menu").SetValue(true);
    struct Step {
        bool shown;
        UI::WindowResizeState request;
    };
    // The target menu counts in the request as it is now; twice round leaves what was there.
    const Step steps[] = {{true, {800, 675, 220, 0, 75}},
                          {false, {800, 600, 220, 0, 0}},
                          {true, {800, 675, 220, 0, 75}},
                          {false, {800, 600, 220, 0, 0}}};
    for (const Step& step : steps) {
        show.SetValue(step.shown);
        ASSERT_FALSE(s.requests.empty());
        EXPECT_EQ(s.requests.back(), step.request) << step.shown;
        EXPECT_EQ(s.ContainerChildren(), step.shown
                                             ? (std::vector<std::string>{"Header", "Footer", "MetersTray"})
                                             : (std::vector<std::string>{"Header", "Footer"}));
    }
    // One request from construction plus one for each of the four steps. A higher count would mean
    // that the target menu switch or a repeated connection also sends requests.
    EXPECT_EQ(s.requests.size(), 5u);
    // Two openings and two closings must cancel out: 75 is added to 600 and taken off again each
    // time, with no drift.
    EXPECT_EQ(s.size, (UI::Size{800, 600}));

    // A footer added after the tray does not push it down: it is inserted after the footer.
    show.SetValue(true);
    auto late = Glass::View::Make<Glass::View>(GlassTest::R(0, 0, 10, 10));
    late->SetIdentifier("Capture Status");
    s.container->AddChild(late);
    // Hiding leaves Header, Footer, Capture Status. Showing the tray by appending it would now put
    // it last, so the expected order holds only if its place is worked out from the footer each
    // time it is shown.
    show.SetValue(false);
    show.SetValue(true);
    EXPECT_EQ(s.ContainerChildren(),
              (std::vector<std::string>{"Header", "Footer", "MetersTray", "Capture Status"}));
}

// An editor that opens with the switch already on is taken to have its size settled: the tray
// attaches at once, and its request reports the 75 pixels without adding them to the height.
TEST(MetersTray, OpeningWithTheTrayShownAttachesItAndAsksForNoResize)
{
    TrayScene s;
    s.UISwitch("Show Extra Meters Tray").SetValue(true);
    auto tray = MakeTray(s);
    ASSERT_EQ(s.requests.size(), 1u);
    // The height stays at 600 while the last field says 75, in contrast to the 675 asked for when
    // the switch is turned on later.
    EXPECT_EQ(s.requests[0], (UI::WindowResizeState{800, 600, 0, 0, 75}));
    EXPECT_EQ(s.ContainerChildren(), (std::vector<std::string>{"Header", "Footer", "MetersTray"}));
    // Its layout loaded when it joined the window: 75 high below the footer, three meters.
    s.LayOut();
    EXPECT_EQ(tray->GetView()->GetFrame().size.height, 75.0f);
    EXPECT_EQ(tray->GetView()->GetFrame().origin.y, s.footer->GetFrame().origin.y + 40.0f);
    for (ExtraMeter meter : {ExtraMeter::VocalBalance, ExtraMeter::Loudness, ExtraMeter::Width})
        ASSERT_NE(tray->GetMeter(meter), nullptr);
    // Destroying the tray leaves no view behind and no connection to the switch.
    tray.reset();
    // The tray is gone by now, so a connection left on the switch would call into a destroyed
    // object. The unchanged child list and the request count of one show that nothing answers.
    s.UISwitch("Show Extra Meters Tray").SetValue(false);
    EXPECT_EQ(s.ContainerChildren(), (std::vector<std::string>{"Header", "Footer"}));
    EXPECT_EQ(s.requests.size(), 1u);
}

// Reads the layout file straight into a bare pane, without a MetersTray, so a complaint from the
// reader points at the file and not at the tray's own set-up.
TEST(MetersTray, ItsLayoutReadsWithoutANote)
{
    TrayScene s;
    auto root = Glass::View::Make<Glass::Pane>(GlassTest::R(0, 0, 800, 75));
    s.scene->window->GetRootView()->AddChild(root);
    const std::string path =
        std::string(XqTest::TestDir()) + "/../../../resources/UI/Layout/MetersTray.layout";
    UI::LayoutFile::Diagnostics notes;
    ASSERT_TRUE(UI::LayoutFile::ReadFile(path.c_str(), &s.scene->frame,
                                         root->GetBackingView()->GetDesignInterface(), &notes))
        << path;
    // The first note is printed on failure; the empty check keeps front() from being called on an
    // empty list.
    EXPECT_TRUE(notes.empty()) << (notes.empty() ? "" : notes.front().StdString());
    // Only views with an identifier are counted, which makes 2 + 3 * 8 = 26. Adding a named view
    // to the layout, or dropping an identifier, means changing this number too.
    std::size_t views = 0;
    Glass::VisitHierarchy(
        root, [&](const std::shared_ptr<Glass::View>& v) { views += !v->GetIdentifier().empty(); });
    // The container, the border pane, and per meter its pane, its two rows, the title icon and
    // label, the meter's container and its two end marks.
    EXPECT_EQ(views, 2u + 3u * 8u);
    root->RemoveFromParent();
}

TEST(MetersTray, TheLayoutBuildsTheThreeMetersAsConfigured)
{
    TrayScene s;
    auto tray = MakeTray(s);
    // Code that asks for a meter before the tray has first been shown must be ready for null.
    EXPECT_EQ(tray->GetMeter(ExtraMeter::Width), nullptr) << "the layout loads when the tray first shows";
    s.UISwitch("Show Extra Meters Tray").SetValue(true);
    s.LayOut();
    struct Expected {
        ExtraMeter meter;
        const char* name;
        const char* delegate;
        const char* path;
        const char* overlay;
        // Invert goes with the ranges in the band test that run downwards: loudness from 18 to 0
        // and correlation from 1.0 to 0.3. Only the correlation meter uses the perceptual curve.
        bool invert, perceptual;
        float smoothing;
        std::uint32_t centre;
    };
    const Expected table[] = {
        {ExtraMeter::VocalBalance, "Vocals LUFS Meter", "Vocal Balance Result Delegate",
         "meter.Vocals LUFS Detector.Vocal Balance", "Vocal Tooltip Overlay", false, false, 0.015f, 0x2F2A5B},
        {ExtraMeter::Loudness, "Loudness Meter", "Loudness Result Delegate", "meter.Loudness Meter.Loudness",
         "Loudness Tooltip Overlay", true, false, 0.05f, 0x7B5728},
        {ExtraMeter::Width, "Correlation Meter", "Correlation Result Delegate",
         "meter.Phase Meter.Correlation", "Width Tooltip Overlay", true, true, 0.015f, 0x18818B},
    };
    for (const Expected& e : table) {
        ExtendedSingleValueMeterUI* meter = tray->GetMeter(e.meter);
        ASSERT_NE(meter, nullptr) << e.name;
        EXPECT_EQ(meter->GetName().StdString(), e.name);
        // The meter stores the key path of its result under the delegate's name. The fixture
        // further down looks up the same paths to reach the providers, so a renamed path has to
        // change in both places.
        EXPECT_EQ(meter->GetValue<String>(String(e.delegate)).ValueOr(String()).StdString(), e.path);
        EXPECT_EQ(meter->GetLineColor(), 0x10141Au);
        EXPECT_EQ(meter->GetDynamicLayout(), 0);
        // The edges are inclusive: 0 to 149 and 0 to 13 make the 150 by 14 pixels that the
        // position and colour helpers assume.
        EXPECT_EQ(meter->GetRect(), (UI::Rect{0, 149, 0, 13}));
        const ExtendedSingleValueMeterUI::Config& c = meter->GetConfig();
        EXPECT_EQ(c.invertDirection, e.invert);
        EXPECT_EQ(c.perceptualCurve, e.perceptual);
        EXPECT_TRUE(c.showTargetRange && c.smoothValues);
        EXPECT_FLOAT_EQ(c.smoothingFactor, e.smoothing);
        EXPECT_EQ(c.bandCentreColor, e.centre);
        // The cover over the meter's pane carries its tool tip and lies over the meter.
        auto* cover =
            Glass::FindDescendantWithIdentifier<Vuzizi::View<UI::Window>>(tray->GetView(), e.overlay);
        ASSERT_NE(cover, nullptr) << e.overlay;
        EXPECT_FALSE(cover->GetHostedWindow().GetToolTip().IsEmpty());
        const auto pane = cover->GetParent().lock();
        ASSERT_TRUE(pane);
        EXPECT_EQ(cover->GetFrame().size.width, pane->GetFrame().size.width);
        EXPECT_EQ(cover->GetFrame().size.height, pane->GetFrame().size.height);
    }
}

// Before any result: each dot light at 70, each band the current target's, the labels and end
// marks in their places.
TEST(MetersTray, MatchesItsGoldensAtBothScales)
{
    TrayScene s;
    s.UISwitch("Show Extra Meters Tray").SetValue(true);
    auto tray = MakeTray(s);
    for (float scale : {1.0f, 2.0f}) {
        UI::OffscreenMemoryDrawContext dc(String("tray"));
        // Drawing does not stand in for layout here: pending layout is finished first so that the
        // frames are final when the window is drawn.
        s.scene->frame.LayoutGlassViewsIfNeeded();
        dc.Resize({800, 600}, scale);
        UI::DrawWindow(dc, s.scene->frame.GetRootWindow());
        // Text is shaped by the pinned fonts; a few levels spare for its anti-aliasing.
        XqTest::CompareWithGolden("meters-tray@" + std::to_string(static_cast<int>(scale)) + "x.png", dc, 8);
    }
}

// No target: each band is the meter's configured one; a target's band is its ranges', and a blend
// halfway between two targets puts the band halfway between theirs, at the next redraw.
TEST(MetersTray, BandsFollowTheSelectedTargetAndTheBlend)
{
    // With no model behind it the range function returns no range, which is the case where a meter
    // falls back on its configured band.
    EXPECT_EQ(UI::MakeTargetRangeFunction(nullptr, ExtraMeter::Loudness)(), std::nullopt);
    TrayScene s;
    s.UISwitch("Show Extra Meters Tray").SetValue(true);
    auto tray = MakeTray(s);
    s.LayOut();
    Controller::PlumblineViewController& model = s.Model();
    // Passing an empty list still has to leave at least two targets to choose from, as the
    // assertion below requires; the blend needs two.
    model.UpdateTargetList({});
    const auto& targets = model.GetAllTargets();
    ASSERT_GE(targets.size(), 2u);

    struct Band {
        ExtraMeter meter;
        // A pointer to member lets one loop read the matching range out of whichever
        // ExtraMeterRanges it is given.
        std::optional<Plumbline::MeterRange> Plumbline::ExtraMeterRanges::*range;
        // The values at the left and right end of the track, not the smaller and the larger one.
        double from, to;
        bool perceptual;
    };
    const Band bands[] = {
        {ExtraMeter::VocalBalance, &Plumbline::ExtraMeterRanges::vocalBalance, -14.75, 8.25, false},
        {ExtraMeter::Loudness, &Plumbline::ExtraMeterRanges::loudnessPSR, 18.0, 0.0, false},
        {ExtraMeter::Width, &Plumbline::ExtraMeterRanges::correlation, 1.0, 0.3, true}};
    // Both ends of a range are turned into rounded pixels and then sorted, because a reversed
    // meter puts the low value on the right. A loudness range of 9 to 12 gives 75 and 52, so the
    // band is 52 to 75.
    const auto pixels = [](const Band& b, double low, double high) {
        const int a = static_cast<int>(std::floor(DotPosition(low, b.from, b.to, b.perceptual, 150) + 0.5));
        const int c = static_cast<int>(std::floor(DotPosition(high, b.from, b.to, b.perceptual, 150) + 0.5));
        return std::make_pair(std::min(a, c), std::max(a, c));
    };

    // The first factory target alone, then the second, then halfway between them.
    model.GetPrimaryTargetParam()->SetValue(targets[0]);
    const Plumbline::ExtraMeterRanges first = model.GetEffectiveRanges();
    model.GetPrimaryTargetParam()->SetValue(targets[1]);
    // The second target is now the current one, so the loop below compares the bands with its
    // ranges; the first target's ranges are kept for the blend.
    const Plumbline::ExtraMeterRanges second = model.GetEffectiveRanges();
    for (const Band& b : bands) {
        ASSERT_TRUE((first.*b.range).has_value() && (second.*b.range).has_value());
        const Plumbline::MeterRange r = *(second.*b.range);
        EXPECT_EQ(tray->GetMeter(b.meter)->TargetBandPixels(), pixels(b, r.min, r.max));
    }
    model.GetPrimaryTargetParam()->SetValue(targets[0]);
    s.UISwitch("Show Blender").SetValue(true);
    model.GetSecondaryTargetParam()->SetValue(targets[1]);
    model.GetBlendAmountParam()->SetValue(50.0f);
    // Completes the move to 50 at once; otherwise the bands could be read while the blend is still
    // on its way there.
    model.FinishBlendSmoothing();
    for (const Band& b : bands) {
        // The halfway point is taken between the values and only then converted to pixels: ranges
        // 8 to 12 and 10 to 16 blend to 9 to 14. On the curved correlation track, averaging pixels
        // would give a different band.
        const Plumbline::MeterRange p = *(first.*b.range), q = *(second.*b.range);
        EXPECT_EQ(tray->GetMeter(b.meter)->TargetBandPixels(),
                  pixels(b, (p.min + q.min) / 2.0, (p.max + q.max) / 2.0));
    }
}

// The meters tray's initialiser: 75 high whatever height the view had before it joined, its three
// meters built once, kept across hiding and showing.
TEST(MetersTray, ItsInitialiserMakesIt75HighWhateverItsFirstHeightAndBuildsTheMetersOnce)
{
    // One starting height is above 75 and one below, so neither a minimum nor a maximum alone
    // would pass. Each round needs a fresh scene because the layout loads only at the first
    // showing.
    for (const float first : {300.0f, 10.0f}) {
        TrayScene s;
        auto tray = MakeTray(s);
        // Set before the switch is turned on, so that the initialiser meets this height when the
        // view joins the window.
        tray->GetView()->GetFlex().SetHeight(first);
        Controller::BoolParam& show = s.UISwitch("Show Extra Meters Tray");
        show.SetValue(true);
        s.LayOut();
        EXPECT_EQ(tray->GetView()->GetFrame().size.height, 75.0f) << first;
        const std::array<ExtendedSingleValueMeterUI*, 3> meters{tray->GetMeter(ExtraMeter::VocalBalance),
                                                                   tray->GetMeter(ExtraMeter::Loudness),
                                                                   tray->GetMeter(ExtraMeter::Width)};
        for (auto* meter : meters)
            ASSERT_NE(meter, nullptr) << first;
        // Two more rounds of hiding and showing: the meter pointers must stay the same, and the
        // cover count below would rise above three if the layout were loaded again.
        for (int round = 0; round < 2; ++round) {
            show.SetValue(false);
            show.SetValue(true);
        }
        s.LayOut();
        EXPECT_EQ(tray->GetView()->GetFrame().size.height, 75.0f) << first;
        EXPECT_EQ(tray->GetMeter(ExtraMeter::VocalBalance), meters[0]);
        EXPECT_EQ(tray->GetMeter(ExtraMeter::Loudness), meters[1]);
        EXPECT_EQ(tray->GetMeter(ExtraMeter::Width), meters[2]);
        int covers = 0;
        Glass::VisitHierarchy(tray->GetView(), [&](const std::shared_ptr<Glass::View>& v) {
            covers += v->GetDebugName().ends_with("Tooltip Overlay");
            return Glass::VisitHierarchyControl::Continue;
        });
        EXPECT_EQ(covers, 3) << first;
    }
}


// The plug-in's DSP chain as a host drives it, with the product's context over it, the editor's
// content around the tray and the meters bound to the chain's results by key path.
struct CoreMetersThreaded : ::testing::Test {
    static constexpr std::uint32_t kBlock = 512;

    CoreMetersThreaded()
    {
        DSP::SetOnnxRuntimeLibraryPath("");
        // The chain is built while the host is in its setup state, and the state is left before
        // the first audio is processed.
        plugin.host.SetInSetupState(true);
        transform = std::make_unique<DSP::Transform>(&plugin);
        plugin.host.SetInSetupState(false);
        // The scene is built over the chain's DSP set, so the transform has to exist first. The
        // switch is on before the tray is made, so the layout loads and the meters are there for
        // the tests from the start.
        scene = std::make_unique<TrayScene>(transform->GetDSPSet());
        scene->UISwitch("Show Extra Meters Tray").SetValue(true);
        tray = MakeTray(*scene);
        scene->LayOut();
    }
    // Tears down in reverse order of dependence: the tray points into the scene, and the scene
    // uses the DSP set owned by the transform.
    ~CoreMetersThreaded() override
    {
        tray.reset();
        scene.reset();
        transform.reset();
    }

    // Finds a provider by the same kind of key path the meters are bound with. The tests check the
    // pointer for null before connecting to it.
    template <class R> DSP::Meter::MeterResultProvider<R>* Provider(const char* path)
    {
        return scene->scene->frame.LookupKeyPath(path).GetAs<DSP::Meter::MeterResultProvider<R>>();
    }

    // Each block through the chain, then the UI side takes its results.
    template <class S> void Play(int blocks, S sample)
    {
        // The sample function receives the time in seconds since the fixture began. Because
        // position carries on between blocks and calls, the signal has no jump at a block edge.
        // 600 blocks of 512 make 307200 samples, or 6.4 seconds at 48000.
        std::vector<float> left(kBlock), right(kBlock);
        for (int b = 0; b < blocks; ++b) {
            for (std::uint32_t i = 0; i < kBlock; ++i) {
                const auto [l, r] = sample(static_cast<double>(position + i) / 48000.0);
                left[i] = l;
                right[i] = r;
            }
            position += kBlock;
            // The input is copied before processing, since the chain gets writable pointers to
            // these buffers and may change them in place.
            playedLeft.insert(playedLeft.end(), left.begin(), left.end());
            playedRight.insert(playedRight.end(), right.begin(), right.end());
            float* channels[2] = {left.data(), right.data()};
            {
                DSP::ProcessCallScope call(plugin.host, nullptr);
                transform->ProcessSubBlock(kBlock, channels);
            }
            // Runs after the processing scope has closed and on the same thread, so the observers
            // already hold the latest results when Play returns.
            transform->GetDSPSet()->ServiceCommandQueues();
        }
    }

    static std::uint32_t Pixel(const UI::OffscreenMemoryDrawContext& dc, int x, int y)
    {
        const auto b = dc.GetBuffer();
        // The stride counts pixels, not bytes. The mask drops the top eight bits, leaving a plain
        // colour to compare with the meter's constants.
        return b->bits[y * b->stride + x] & 0xFFFFFFu;
    }
    // The dot's colour where the meter draws it, drawn on its own.
    static std::uint32_t DotColour(ExtendedSingleValueMeterUI& meter)
    {
        // Drawn where it lies in its frame.
        const UI::Point at = meter.GetFramePosition();
        UI::OffscreenMemoryDrawContext dc(String("meter"));
        // Large enough to reach the meter's far corner at its own offset, because the meter is
        // drawn at its frame position and not at the origin.
        dc.Resize({at.x + 150, at.y + 14}, 1.0f);
        UI::DrawWindow(dc, &meter);
        // The indicator's position is relative to the meter, so the frame offset is added; 7 is
        // the middle of the meter's 14 rows.
        return Pixel(dc, at.x + static_cast<int>(std::floor(meter.GetIndicatorX() + 0.5)), at.y + 7);
    }

    ChainTest::FakePlugin plugin;
    std::unique_ptr<DSP::Transform> transform;
    std::unique_ptr<TrayScene> scene;
    std::unique_ptr<UI::MetersTray> tray;
    std::uint64_t position = 0;
    std::vector<float> playedLeft, playedRight;
};

// The last value each provider delivered.
template <class R> struct Published : Trackable {
    explicit Published(DSP::Meter::MeterResultProvider<R>* provider)
    {
        // Only the newest result of a batch is kept, so the batch must not be empty. The value is
        // stored even when the result is marked invalid.
        provider->resultsSignal.Connect(*this, [this](boost::any*, const std::vector<R*>& batch) {
            value = batch.back()->fValue;
            valid = batch.back()->isValid;
        });
    }
    // Empty until something is delivered, which lets a test tell a detector that never ran from
    // one that ran and published invalid results.
    std::optional<float> value;
    bool valid = false;
};

TEST_F(CoreMetersThreaded, IdenticalChannelsPutTheWidthDotAtItsMonoEndAndTheDotsSitAtThePublishedValues)
{
    using Result = Plumbline::ExtendedSingleValueResult;
    auto* width = Provider<Result>("meter.Phase Meter.Correlation");
    auto* loudness = Provider<Result>("meter.Loudness Meter.Loudness");
    auto* vocal = Provider<Result>("meter.Vocals LUFS Detector.Vocal Balance");
    ASSERT_NE(width, nullptr);
    ASSERT_NE(loudness, nullptr);
    ASSERT_NE(vocal, nullptr);
    // Connected before any audio is played, so that no result is missed.
    Published<Result> widthSeen(width), loudnessSeen(loudness), vocalSeen(vocal);

    // A tone with a slow swell, the same in both channels; long enough for the smoothing to settle.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    Play(600, [&](double t) {
        const float x = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 440.0 * t) *
                                           (0.6 + 0.4 * std::sin(2.0 * std::numbers::pi * 0.5 * t))) +
                        noise(random);
        return std::make_pair(x, x);
    });
    ASSERT_TRUE(widthSeen.value && widthSeen.valid);
    // Both channels carry the same samples, noise included, so their correlation is 1 whatever the
    // tone and the swell do.
    EXPECT_NEAR(*widthSeen.value, 1.0f, 1e-3f);
    ExtendedSingleValueMeterUI& widthMeter = *tray->GetMeter(ExtraMeter::Width);
    // At a correlation of 1.0, t is 0 and the dot rests at its leftmost position, 6.
    EXPECT_NEAR(widthMeter.GetIndicatorX(), 6.0f, 1.0f) << "correlation 1 is the inverted track's left end";
    EXPECT_EQ(DotColour(widthMeter), ExtendedSingleValueMeterUI::kActiveDotColor);

    ASSERT_TRUE(loudnessSeen.value && loudnessSeen.valid);
    ExtendedSingleValueMeterUI& loudnessMeter = *tray->GetMeter(ExtraMeter::Loudness);
    // The meter smooths its movement, so one pixel is allowed between the dot and the place of the
    // last published value.
    EXPECT_NEAR(loudnessMeter.GetIndicatorX(), DotPosition(*loudnessSeen.value, 18.0, 0.0, false, 150), 1.0);
    EXPECT_EQ(DotColour(loudnessMeter), ExtendedSingleValueMeterUI::kActiveDotColor);

    // Without the separation model the vocal balance is never valid: the meter is inactive and,
    // having never shown a value, draws no dot at its starting place (which lies in its band).
    ASSERT_TRUE(vocalSeen.value.has_value()) << "the detector runs while the tray is shown";
    EXPECT_FALSE(vocalSeen.valid);
    ExtendedSingleValueMeterUI& vocalMeter = *tray->GetMeter(ExtraMeter::VocalBalance);
    EXPECT_FALSE(vocalMeter.IsActive());
    // The pixel is read where the dot would be, so matching neither dot colour shows that none was
    // drawn.
    EXPECT_NE(DotColour(vocalMeter), ExtendedSingleValueMeterUI::kInactiveDotColor);
    EXPECT_NE(DotColour(vocalMeter), ExtendedSingleValueMeterUI::kActiveDotColor);

    // The editor's bottom with the tray, at both scales, for a reviewer.
    for (float scale : {1.0f, 2.0f}) {
        UI::OffscreenMemoryDrawContext dc(String("tray"));
        scene->scene->frame.LayoutGlassViewsIfNeeded();
        dc.Resize({800, 600}, scale);
        UI::DrawWindow(dc, scene->scene->frame.GetRootWindow());
        // Written next to the running test binary, found through Linux's /proc/self/exe. These
        // images are not compared with anything.
        const std::string file = (std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                                  ("meters-tray@" + std::to_string(static_cast<int>(scale)) + "x.png"))
                                     .string();
        XqTest::WritePNG(file, *dc.GetBuffer());
        std::printf("screenshot: %s\n", file.c_str());
    }
}

TEST_F(CoreMetersThreaded, IndependentNoisePublishesNumpysCorrelationAndTheDotFollowsIt)
{
    using Result = Plumbline::ExtendedSingleValueResult;
    auto* width = Provider<Result>("meter.Phase Meter.Correlation");
    ASSERT_NE(width, nullptr);
    Published<Result> seen(width);
    // Partly shared noise, so the correlation lands inside the meter's range (about 0.64).
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    // Each channel is the shared noise plus 0.75 of its own, so the expected correlation is 1 / (1
    // + 0.75 * 0.75) = 0.64. The order in which the two private samples are drawn is unspecified
    // but does not matter, as both are scaled alike.
    Play(600, [&](double) {
        const float common = noise(random);
        return std::make_pair(common + 0.75f * noise(random), common + 0.75f * noise(random));
    });
    ASSERT_TRUE(seen.value && seen.valid);
    // The last second at 48000 samples per second, by which time the meter's own averaging has
    // settled.
    const std::size_t tail = 48000;
    const std::vector<double> left(playedLeft.end() - tail, playedLeft.end());
    const std::vector<double> right(playedRight.end() - tail, playedRight.end());
    // corrcoef returns a 2 by 2 matrix whose [0, 1] entry is the left to right coefficient, hence
    // the single number expected back.
    const std::vector<double> oracle =
        XqTest::RunNumberOracle(std::string(XqTest::kNumpyPrelude) + "out([np.corrcoef(L[0], L[1])[0, 1]])\n",
                                XqTest::NumberLines({left, right}));
    ASSERT_EQ(oracle.size(), 1u);
    // The meter and NumPy average over different spans of the noise, so the two agree only
    // roughly.
    EXPECT_NEAR(*seen.value, oracle[0], 0.08);
    ExtendedSingleValueMeterUI& meter = *tray->GetMeter(ExtraMeter::Width);
    EXPECT_NEAR(meter.GetIndicatorX(), DotPosition(*seen.value, 1.0, 0.3, true, 150), 1.0);
    // A correlation near 0.64 puts the dot around 94, so this bound catches a dot that never left
    // its start at 6.
    EXPECT_GT(meter.GetIndicatorX(), 40.0f) << "away from the mono end";
}

} // namespace
