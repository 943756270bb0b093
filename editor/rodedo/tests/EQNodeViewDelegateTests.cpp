#include "canvas/core/Frame.h"
#include "controller/ParamMemory.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/EQNode.h"
#include "editor/rodedo/EQNodeViewDelegate.h"
#include "editor/rodedo/SelectedBandsController.h"
#include "glass/core/tests/GlassScene.h"
#include "glass/plot/NodeView.h"
#include "tools/testsupport/Python.h"

#include <fmt/format.h>
#include "EQTestScales.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DelegateTest {

using Rodedo::EQNodeViewDelegate;
using Point = Glass::NodeViewDelegate::Point;
using Log = std::vector<std::string>;

// A frequency parameter that counts the gestures opened and closed on it.
template <class Base> class Counting : public Base {
public:
    using Base::Base;
    int begun = 0;
    int ended = 0;

protected:
    void BeginGesture() override { ++begun; }
    void EndGesture() override { ++ended; }
};
using CountingFloat = Counting<Controller::FloatParamMemory>;

struct BandParams {
    CountingFloat frequency{1000.0f, {20.0f, 20000.0f}};
    CountingFloat gain{0.0f, {-30.0f, 15.0f}};
    Controller::EnumParamMemory shape{0, value_range<unsigned int>{0, 9}, std::vector<XqCore::Private::String>{}};
    Controller::BoolParamMemory enable{true};
    Controller::BoolParamMemory visible{true};
};

// Shape 5 has no gain.
constexpr unsigned int kGainlessShape = 5;

// Three bands (visible as given) on a 400 x 300 node view, 20 Hz - 20 kHz across and
// 24 dB - -36 dB down, wider than the gain range of -30 to 15 dB; band `noVisible` has no Visible value, band `frequencyOnly` no gain.
struct Fixture {
    explicit Fixture(std::array<bool, 3> visible, int noVisible = -1, int frequencyOnly = -1)
    {
        std::vector<Rodedo::EQBandControllerOptions> options(3);
        for (int i = 0; i < 3; ++i) {
            BandParams& p = params[static_cast<std::size_t>(i)];
            p.visible.SetValue(visible[static_cast<std::size_t>(i)]);
            p.enable.SetValue(visible[static_cast<std::size_t>(i)]);
            Rodedo::EQBandControllerOptions& o = options[static_cast<std::size_t>(i)];
            o.frequency = &p.frequency;
            o.gain = i == frequencyOnly ? nullptr : &p.gain;
            o.shape = &p.shape;
            o.enable = &p.enable;
            o.visible = i == noVisible ? nullptr : &p.visible;
            o.isGainDisabledForShape = [](unsigned int s) { return s == kGainlessShape; };
        }
        eq = std::make_shared<Rodedo::EQController>(std::move(options));
        delegate = std::make_shared<EQNodeViewDelegate>(eq, Rodedo::DisplayOptions{});
        delegate->InitScales(mag, freq);
        delegate->SetSelectedBandsController(selection);
        delegate->SetSelectionChangedCallback([this](std::optional<std::pair<int, Glass::View::Rect>> s) {
            log.push_back(s ? fmt::format("selection {}", s->first) : "selection none");
        });
        delegate->SetNodeDragCallback([this](int band, EQNodeViewDelegate::NodeDragMode mode) {
            log.push_back(fmt::format("drag {} {}", band, mode == EQNodeViewDelegate::NodeDragMode::Begin ? "begin" : "end"));
        });
        scene.window->GetRootView()->SetFlexEnabled(false);
        scene.window->GetRootView()->AddChild(view);
        view->SetDelegate(delegate);
        view->LayoutIfNeeded();
    }

    Rodedo::EQBandController& Band(int i) { return *eq->GetBand(i); }
    BandParams& P(int i) { return params[static_cast<std::size_t>(i)]; }
    Point At(double hz, double db) const
    {
        return {static_cast<float>(freq->HzToPixel(0, hz).first / 400.0),
                static_cast<float>(mag->DbToPixel(db, false) / 300.0)};
    }
    Log Take() { return std::exchange(log, {}); }

    GlassTest::Scene scene;
    std::array<BandParams, 3> params;
    std::shared_ptr<Rodedo::EQController> eq;
    std::shared_ptr<UI::FreqScale> freq = EQTest::MakeFrequencyScale(400);
    std::shared_ptr<UI::MagScale> mag = EQTest::MakeMagnitudeScale(300, {-36.0f, 24.0f});
    std::shared_ptr<Rodedo::SelectedBandsController> selection = std::make_shared<Rodedo::SelectedBandsController>();
    std::shared_ptr<EQNodeViewDelegate> delegate;
    std::shared_ptr<Glass::NodeView> view = Glass::View::Make<Glass::NodeView>(Glass::View::Rect(0, 0, 400, 300));
    Log log;
};

TEST(EQNodeViewDelegate, NodesAreTheVisibleBandsAndAFreeBandIsAHiddenOne)
{
    Fixture f({false, false, true});
    EXPECT_EQ(f.delegate->GetNumberOfNodes(*f.view), 1u);
    EXPECT_EQ(f.delegate->BandOfNodeIndex(0), 2);
    EXPECT_EQ(f.delegate->BandOfNodeIndex(1), std::nullopt);
    EXPECT_EQ(f.delegate->NodeIndexOfBand(2), 0u);
    EXPECT_EQ(f.delegate->FindFreeBand(), 0);
    EXPECT_TRUE(f.delegate->CanAddNode());
    ASSERT_EQ(f.view->GetNodes().size(), 1u);
    EXPECT_EQ(f.view->GetNode(0), f.delegate->GetBandNode(2));

    // Showing a band anywhere reloads the node view; its node sits at the band's values.
    f.P(0).frequency.SetValue(100.0f);
    f.P(0).gain.SetValue(-6.0f);
    f.P(0).visible.SetValue(true);
    ASSERT_EQ(f.view->GetNodes().size(), 2u);
    EXPECT_EQ(f.view->GetNode(0), f.delegate->GetBandNode(0));
    const Point p = f.delegate->GetNodePosition(*f.view, 0);
    const Point want = f.At(100.0, -6.0);
    EXPECT_FLOAT_EQ(p.x, want.x);
    EXPECT_FLOAT_EQ(p.y, want.y);
    EXPECT_FLOAT_EQ(f.delegate->GetDefaultNodePosition(*f.view).y, f.At(1000.0, 0.0).y);

    // A band without a Visible value is always shown and never free.
    Fixture always({false, true, true}, 0);
    EXPECT_EQ(always.delegate->GetNumberOfNodes(*always.view), 3u);
    EXPECT_EQ(always.delegate->FindFreeBand(), std::nullopt);
    EXPECT_FALSE(always.delegate->CanAddNode());
    EXPECT_EQ(always.view->AddNode(10.0f, 10.0f), std::nullopt);
}

TEST(EQNodeViewDelegate, CreatingSwitchesOnTheFirstFreeBandAtThePoint)
{
    Fixture f({true, false, false});
    // A point on the 0 dB row whose scale value is a little off 0.
    const double row = std::floor(f.mag->DbToPixel(0.0, false)) + 0.4;
    ASSERT_NE(f.mag->PixelToDb(row, false), 0.0);
    const std::optional<unsigned> index = f.delegate->InsertNode(*f.view, {0.25f, static_cast<float>(row / 300.0)});
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(f.P(1).gain.GetValue(), 0.0f);
    EXPECT_NEAR(f.P(1).frequency.GetValue(), f.freq->PixelToHz(0, 100.0, false), 1e-2);
    EXPECT_TRUE(f.P(1).enable.GetValue());
    EXPECT_TRUE(f.P(1).visible.GetValue());
    EXPECT_EQ(f.delegate->GetBandNode(1)->GetBandIndex(), 1);

    // Off the row the scale's value counts; beyond the range the parameter's limit.
    EXPECT_EQ(f.delegate->InsertNode(*f.view, {0.5f, 0.7f}), 2u);
    EXPECT_NEAR(f.P(2).gain.GetValue(), f.mag->PixelToDb(210.0, false), 1e-4);
    f.P(2).visible.SetValue(false);
    EXPECT_EQ(f.delegate->InsertNode(*f.view, {0.5f, 0.95f}), 2u);
    EXPECT_EQ(f.P(2).gain.GetValue(), -30.0f);

    // Nothing free: nothing changes.
    f.P(0).frequency.SetValue(300.0f);
    EXPECT_EQ(f.delegate->InsertNode(*f.view, {0.1f, 0.1f}), std::nullopt);
    EXPECT_EQ(f.P(0).frequency.GetValue(), 300.0f);
}

TEST(EQNodeViewDelegate, DragsClampToTheRangesInsideOneGesturePerParameter)
{
    Fixture f({true, true, true}, -1, 2);
    Glass::Node& node = *f.delegate->GetBandNode(0);
    f.Take();
    ASSERT_TRUE(f.delegate->WillBeginMovingNode(*f.view, node));
    EXPECT_EQ(f.Take(), (Log{"drag 0 begin"}));
    // Far above the top: gain stops at 15 dB and the node on its row, not under the pointer.
    const Point above = f.delegate->ConstrainNodePosition(*f.view, node, {0.5f, 0.0f});
    EXPECT_EQ(f.P(0).gain.GetValue(), 15.0f);
    EXPECT_FLOAT_EQ(above.y, f.At(1000.0, 15.0).y);
    for (float x : {0.1f, 0.2f, 0.3f})
        (void)f.delegate->ConstrainNodePosition(*f.view, node, {x, 0.5f});
    EXPECT_NEAR(f.P(0).frequency.GetValue(), f.freq->PixelToHz(0, 120.0, false), 1e-2);
    EXPECT_EQ(f.P(0).gain.begun, 1);
    EXPECT_EQ(f.P(0).frequency.begun, 1);
    EXPECT_EQ(f.P(0).gain.ended, 0);
    f.delegate->DidEndMovingNode(*f.view, node);
    EXPECT_EQ(f.P(0).gain.ended, 1);
    EXPECT_EQ(f.P(0).frequency.ended, 1);
    EXPECT_EQ(f.Take(), (Log{"drag 0 end"}));

    // A band whose shape has no gain stays on 0 dB while its frequency follows.
    f.P(1).gain.SetValue(-9.0f);
    f.P(1).shape.SetValue(kGainlessShape);
    Glass::Node& gainless = *f.delegate->GetBandNode(1);
    ASSERT_TRUE(f.delegate->WillBeginMovingNode(*f.view, gainless));
    const Point moved = f.delegate->ConstrainNodePosition(*f.view, gainless, {0.75f, 0.1f});
    EXPECT_EQ(f.P(1).gain.GetValue(), -9.0f);
    EXPECT_FLOAT_EQ(moved.y, f.At(1000.0, 0.0).y);
    EXPECT_NEAR(moved.x, 0.75f, 1e-4);
    f.delegate->DidEndMovingNode(*f.view, gainless);

    // Only a frequency: one gesture; neither: no drag at all.
    Glass::Node& frequencyOnly = *f.delegate->GetBandNode(2);
    f.Take();
    ASSERT_TRUE(f.delegate->WillBeginMovingNode(*f.view, frequencyOnly));
    f.delegate->DidEndMovingNode(*f.view, frequencyOnly);
    EXPECT_EQ(f.P(2).frequency.begun, 1);
    EXPECT_EQ(f.P(2).gain.begun, 0);
    EXPECT_EQ(f.Take(), (Log{"drag 2 begin", "drag 2 end"}));
}

// The whole road: a pointer drag through the node view writes both values and keeps one gesture
// on each for all its moves.
TEST(EQNodeViewDelegate, APointerDragKeepsOneGesturePerParameter)
{
    Fixture f({true, false, false});
    f.view->LayoutIfNeeded();
    const Glass::View::Rect frame = f.view->GetNode(0)->GetFrame();
    const float x0 = frame.X() + frame.Width() / 2, y0 = frame.Y() + frame.Height() / 2;
    const int cx = static_cast<int>(x0), cy = static_cast<int>(y0);
    ASSERT_TRUE(f.scene.frame.HandleMouseMessage(UI::LeftMouseDown, {cx, cy}, UI::LeftButtonModifier, 0.0f, 0.0f));
    for (int step = 1; step <= 10; ++step)
        f.scene.frame.HandleMouseMessage(UI::MouseMove, {cx + 8 * step, cy + 5 * step}, UI::LeftButtonModifier, 0.0f,
                                         0.0f);
    f.scene.frame.HandleMouseMessage(UI::LeftMouseUp, {cx + 80, cy + 50}, 0, 0.0f, 0.0f);
    // The node moves by the pointer's travel from the press.
    EXPECT_NEAR(f.P(0).frequency.GetValue(), f.freq->PixelToHz(0, x0 + 80, false), 0.5);
    EXPECT_NEAR(f.P(0).gain.GetValue(), f.mag->PixelToDb(y0 + 50, false), 0.01);
    for (CountingFloat* p : {&f.P(0).gain, &f.P(0).frequency}) {
        EXPECT_EQ(p->begun, 1);
        EXPECT_EQ(p->ended, 1);
    }
    EXPECT_EQ(f.selection->GetSelectedBands(), (std::vector<int>{0}));
}

TEST(EQNodeViewDelegate, RemovingReportsTheSelectionBeforeTheBandGoes)
{
    Fixture f({true, true, true}, 2);
    f.view->SelectOnlyNode(*f.view->GetNode(1));
    ASSERT_EQ(f.selection->GetSelectedBands(), (std::vector<int>{1}));
    f.Take();
    Trackable token;
    (void)f.P(1).enable.GetValueChangedSignal().Connect(token, [&](const bool& on) {
        f.log.push_back(fmt::format("enable {} with selection {}", on, f.selection->GetSelectedBands().size()));
    });
    f.delegate->RemoveSelectedNode(*f.view);
    // Once from the removal, once as the shared selection lets the band go.
    EXPECT_EQ(f.Take(), (Log{"selection none", "selection none", "enable false with selection 0"}));
    EXPECT_FALSE(f.P(1).visible.GetValue());
    EXPECT_EQ(f.view->GetNodes().size(), 2u);

    // Two selected: the single removal does nothing, the plural one removes both it can.
    f.P(1).visible.SetValue(true);
    f.view->SetMultipleSelectionEnabled(true);
    for (int i = 0; i < 3; ++i)
        f.view->SelectNode(*f.view->GetNode(i));
    f.view->DeselectNode(*f.view->GetNode(2));
    f.delegate->RemoveSelectedNode(*f.view);
    EXPECT_TRUE(f.P(0).visible.GetValue());
    EXPECT_TRUE(f.P(1).visible.GetValue());
    // With the band that cannot go selected too: it stays, and the call ends.
    f.view->SelectNode(*f.view->GetNode(2));
    f.delegate->RemoveSelectedNodes(*f.view);
    EXPECT_FALSE(f.P(0).visible.GetValue());
    EXPECT_FALSE(f.P(1).visible.GetValue());
    ASSERT_EQ(f.view->GetNodes().size(), 1u);
    EXPECT_TRUE(f.view->GetNode(0)->IsSelected());
    EXPECT_FALSE(f.delegate->DeleteNode(*f.view, *f.view->GetNode(0)));
}

// Each case: old selection, new list; Python gives the stored selection and the signals in order.
TEST(SelectedBandsController, AnnouncesAddedThenRemovedBandsLikeSortedSetDifferences)
{
    const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases = {
        {{1, 2}, {3, 1}}, {{}, {4, 0, 2}}, {{0, 5}, {}}, {{2, 3}, {3, 2}}, {{1}, {7, 1, 7}}};
    std::string input;
    for (const auto& [before, after] : cases)
        input += fmt::format("{}|{}\n", fmt::join(before, " "), fmt::join(after, " "));
    const XqTest::PythonResult oracle = XqTest::RunPython(R"PY(
import sys
for line in sys.stdin.read().splitlines():
    old, new = ([int(v) for v in part.split()] for part in line.split('|'))
    o, n = set(old), set(new)
    out = [' '.join(map(str, sorted(n)))]
    out += ['%d+' % b for b in sorted(n - o)] + ['%d-' % b for b in sorted(o - n)] + ['changed']
    print(','.join(out))
)PY", {}, input);
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
    const std::vector<std::string> expected = XqTest::OutputLines(oracle.out);
    ASSERT_EQ(expected.size(), cases.size());
    for (std::size_t c = 0; c < cases.size(); ++c) {
        Rodedo::SelectedBandsController selection;
        selection.SetSelectedBands(cases[c].first);
        Trackable token;
        std::vector<std::string> heard;
        (void)selection.BandSelectionChanged.Connect(
            token, [&](int band, bool on) { heard.push_back(fmt::format("{}{}", band, on ? '+' : '-')); });
        (void)selection.SelectionChanged.Connect(token, [&] { heard.push_back("changed"); });
        selection.SetSelectedBands(cases[c].second);
        heard.insert(heard.begin(), fmt::format("{}", fmt::join(selection.GetSelectedBands(), " ")));
        EXPECT_EQ(fmt::format("{}", fmt::join(heard, ",")), expected[c]) << c;
    }
}

// Selecting from the shared selection reaches the nodes, and the nodes' report comes back to rest.
TEST(EQNodeViewDelegate, SharedSelectionAndNodeSelectionSettle)
{
    Fixture f({true, true, true});
    int changes = 0;
    Trackable token;
    (void)f.selection->SelectionChanged.Connect(token, [&] { ++changes; });
    f.selection->SetSelectedBands({2});
    EXPECT_TRUE(f.delegate->GetBandNode(2)->IsSelected());
    EXPECT_EQ(f.view->GetSelectedNodeIndices(), (std::vector<int>{2}));
    EXPECT_EQ(f.selection->GetSelectedBands(), (std::vector<int>{2}));
    EXPECT_EQ(f.Take().back(), "selection 2");

    changes = 0;
    f.view->SelectOnlyNode(*f.view->GetNode(0));
    EXPECT_EQ(f.selection->GetSelectedBands(), (std::vector<int>{0}));
    EXPECT_FALSE(f.delegate->GetBandNode(2)->IsSelected());
    // The deselection and the selection each pass once through the controller and once back.
    EXPECT_LE(changes, 4);
    changes = 0;
    f.selection->SetSelectedBands({0});
    EXPECT_EQ(changes, 1);
}

} // namespace DelegateTest
