/*
 * Drives the nodes of an EQ display through mouse messages, selections or direct delegate calls,
 * then checks the host's gesture counts, the announcements, the band state and the view properties
 * that result. Each test builds its own Display and, where it needs bands, configures them before
 * Bind attaches the controller. The recording heads-up displays of both control sets write to one
 * shared log, each line led by its set's index. Setup can leave entries in the log and the
 * counters, so tests clear them just before the action they examine.
 */
#include "editor/eq/EQControls.h"

#include "editor/eq/EQCurveViewReporterImpl.h"
#include "editor/eq/EqualizerNodeViewDelegate.h"
#include "editor/eq/EqualizerViewDelegate.h"
#include "editor/rodedo/AddNodeButton.h"
#include "editor/rodedo/EQNode.h"
#include "glass/controls/Label.h"
#include "glass/plot/BandSoloView.h"
#include "glass/plot/EQCurveView.h"
#include "glass/plot/NodeView.h"
#include "tools/testsupport/Python.h"

#include "EQDisplayScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace EQControlsTest {

using namespace EQDisplayTest;
using Glass::Color;
using XqCore::Private::String;
namespace EP = Glass::EQCurveViewProperties;
namespace NP = Rodedo::EQNodeProperties;

// Red alone tells the bands apart: band 4 gives 0.4 and band 5 gives 0.5. Expected colours are
// computed by the same function that the display is given, so they can be compared without a
// tolerance.
Color BandColour(int band)
{
    return Color{0.1f * static_cast<float>(band), 0.5f, 0.9f, 1.0f};
}

// Configure hides and switches off the bands past the end of this list, which makes band 4 the
// first free one.
std::vector<BandSetting> FourBands()
{
    return {{0, 200.0f, 3.0f, 1.0f}, {0, 700.0f, -4.0f, 1.0f}, {0, 2000.0f, 5.0f, 1.0f}, {0, 6000.0f, -2.0f, 1.0f}};
}

std::shared_ptr<Rodedo::EQNode> NodeOf(EQControls& set, int band)
{
    // The delegate supplies the node's index, which is not assumed to equal the band number. The
    // result is null when the band has no node, so callers that dereference it at once rely on the
    // band being shown.
    const std::optional<unsigned> index = set.nodeDelegate->NodeIndexOfBand(band);
    if (!index)
        return nullptr;
    return std::dynamic_pointer_cast<Rodedo::EQNode>(set.nodeView->GetNode(static_cast<int>(*index)));
}

// The node's centre in the window.
UI::Point CentreOf(const Rodedo::EQNode& node)
{
    const Glass::View::Point origin = WindowOrigin(node);
    // The body is measured from the node's own origin, so the window origin is added before
    // rounding to whole pixels. With an origin of 100, a body starting at 4 and a width of 12, x
    // becomes 110.
    const Glass::View::Rect body = node.GetVisibleNodeRect();
    return {static_cast<int>(std::lround(origin.x + body.X() + body.Width() / 2.0f)),
            static_cast<int>(std::lround(origin.y + body.Y() + body.Height() / 2.0f))};
}

void Drag(Display& d, const Rodedo::EQNode& node, int dx, int dy)
{
    const UI::Point from = CentreOf(node);
    // A failed assertion here returns from Drag but not from the calling test, which goes on to
    // its own checks.
    ASSERT_TRUE(d.scene.frame.HandleMouseMessage(UI::LeftMouseDown, from, UI::LeftButtonModifier, 0.0f, 0.0f));
    // Multiplying before dividing keeps the integer steps even: dx = 60 gives 6, 12 and so on to
    // 60, and dy = -40 gives -4 down to -40. The last move therefore lands exactly where the
    // button is released.
    for (int step = 1; step <= 10; ++step)
        d.scene.frame.HandleMouseMessage(UI::MouseMove, {from.x + dx * step / 10, from.y + dy * step / 10},
                                         UI::LeftButtonModifier, 0.0f, 0.0f);
    d.scene.frame.HandleMouseMessage(UI::LeftMouseUp, {from.x + dx, from.y + dy}, 0, 0.0f, 0.0f);
}

// Formatting in Python gives an expected text that does not depend on the C++ formatting being
// tested. The aux argument brings its own trailing space, so an empty one leaves no double blank
// before "Band".
std::string PythonFormat(const std::string& name, const char* aux, int number, float hz, float db)
{
    // Nine significant digits are enough to identify a float, so Python does its rounding to one
    // or two decimals from the band's value and not from one already shortened.
    const XqTest::PythonResult r = XqTest::RunPython(
        "import sys\nprint('{} {}Band {} {:.1f}Hz {:.2f}dB'.format(sys.argv[1], sys.argv[2], int(sys.argv[3]), "
        "float(sys.argv[4]), float(sys.argv[5])))",
        {name, aux, std::to_string(number), fmt::format("{:.9g}", hz), fmt::format("{:.9g}", db)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // print ends its output with a newline, which the announcement does not have, so the text is
    // cut there. Without a newline find returns npos and the whole output is kept.
    return r.out.substr(0, r.out.find('\n'));
}

// A drag of a node: one gesture each on the band's gain and frequency, the heads-up display told
// of the drag, and one announcement as Python formats it; the second set says "Aux ".
TEST(EQControlsThreaded, ADragIsOneGesturePerParameterAndOneAnnouncement)
{
    for (const int set : {0, 1}) {
        // A fresh display for each set keeps the counts and the selection of the first round out
        // of the second.
        Display d(48000.0f, true);
        Configure(d.Bands(), FourBands());
        d.view->SetBandLabelPrefix(String("EQ"));
        d.Bind();
        // These parameters exist only on the featured controller, so the display must be made with
        // it; otherwise the featured pointer is null.
        d.featured->channelMode.SetValue(1);
        d.featured->editedChannel.SetValue(static_cast<unsigned int>(set));
        d.Layout();
        std::vector<std::string> heard;
        Trackable token;
        (void)d.view->Announcement.Connect(token, [&](const String& text) { heard.push_back(text.StdString()); });
        // Binding and layout come before this point, so what remains in the counters and the log
        // afterwards belongs to the drag.
        d.instance.host.begun.clear();
        d.instance.host.ended.clear();
        d.log.clear();

        const std::shared_ptr<Rodedo::EQNode> node = NodeOf(d.Set(set), 2);
        ASSERT_TRUE(node);
        Drag(d, *node, 60, -40);

        // The whole maps are compared, so a gesture on another parameter or band fails the test
        // just as a second gesture on these two would.
        const std::map<std::string, int> once{{"Band 2 Frequency", 1}, {"Band 2 Gain", 1}};
        EXPECT_EQ(d.instance.host.begun, once) << "set " << set;
        EXPECT_EQ(d.instance.host.ended, once) << "set " << set;
        const std::vector<std::string>& log = d.log;
        const std::string me = std::to_string(set) + ": ";
        const auto on = std::find(log.begin(), log.end(), me + "dragging on");
        const auto off = std::find(log.begin(), log.end(), me + "dragging off");
        ASSERT_NE(on, log.end()) << fmt::format("{}", fmt::join(log, " | "));
        ASSERT_NE(off, log.end());
        // Both iterators point into the same log, so this compares order: dragging must be
        // switched on before it is first switched off.
        EXPECT_LT(on, off);
        EXPECT_EQ(std::count(log.begin(), log.end(), me + "dragging on"), 1);
        // Pressing the node selects its band, and the heads-up display has to hear of that band
        // before it hears anything about dragging.
        EXPECT_EQ(log.front(), me + "band 2");
        const Rodedo::EQBandController& band = *d.Bands().GetBand(2);
        // FourBands puts band 2 at 2000 Hz and the drag moves 60 pixels to the right, so the
        // frequency must have risen.
        EXPECT_GT(band.GetFrequency(), 2000.0f);
        ASSERT_EQ(heard.size(), 1u);
        // Announcements count bands from one, so band 2 is spoken as "Band 3". The expected text
        // uses the values after the drag, beginning "EQ Band 3" for set 0 and "EQ Aux Band 3" for
        // set 1.
        EXPECT_EQ(heard[0], PythonFormat("EQ", set == 0 ? "" : "Aux ", 3, band.GetFrequency(), band.GetGain()));
    }
}

// A drag of a band the heads-up display does not show is not reported and announces nothing.
TEST(EQControlsThreaded, ADragOfAnotherBandThanTheShownOneIsNotReported)
{
    Display d;
    Configure(d.Bands(), FourBands());
    d.Bind();
    std::vector<std::string> heard;
    Trackable token;
    (void)d.view->Announcement.Connect(token, [&](const String& text) { heard.push_back(text.StdString()); });
    EQControls& set = d.Set(0);
    // This makes band 1 the one the heads-up display shows, while the move below concerns band 3.
    set.nodeView->SelectOnlyNode(*NodeOf(set, 1));
    d.log.clear();
    const std::shared_ptr<Rodedo::EQNode> other = NodeOf(set, 3);
    // The delegate is called directly because a mouse press would select band 3 first and so make
    // it the shown band. The move itself must still be allowed, hence the check for true.
    ASSERT_TRUE(set.nodeDelegate->WillBeginMovingNode(*set.nodeView, *other));
    set.nodeDelegate->DidEndMovingNode(*set.nodeView, *other);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(std::count(d.log.begin(), d.log.end(), "0: dragging on"), 0);
}

// What the heads-up displays hear: their set index, the shown band once however often it is
// reported, its position at every report, the reference point, and the clearing.
TEST(EQControlsThreaded, TheHeadsUpDisplaysCallsFollowTheSelection)
{
    Display d;
    Configure(d.Bands(), FourBands());
    d.Bind();
    ASSERT_EQ(d.huds.size(), 2u);
    // RecordingHUD starts with index -1, so these values prove that each display was told its set,
    // in the order of creation.
    EXPECT_EQ(d.huds[0]->setIndex, 0);
    EXPECT_EQ(d.huds[1]->setIndex, 1);
    EXPECT_EQ(d.huds[0]->GetParent().lock(), d.Set(0).overlay);
    EXPECT_EQ(d.Set(0).overlay->GetParent().lock(), d.Set(0).nodeView);
    // The built-in controller's constant mode: told once, off.
    EXPECT_EQ(std::count(d.log.begin(), d.log.end(), "0: mode off"), 1);

    const auto& freq = *d.view->GetFreqScale();
    ASSERT_TRUE(d.huds[0]->reference);
    // The reference point lies at 2000 Hz on the 0 dB line. Its x is expected on a whole pixel,
    // while y is compared unrounded.
    EXPECT_EQ(d.huds[0]->reference->x, std::round(static_cast<float>(freq.HzToPixel(0, 2000.0).first)));
    EXPECT_FLOAT_EQ(d.huds[0]->reference->y, static_cast<float>(d.view->GetCurveMagScale()->DbToPixel(0.0, false)));

    EQControls& set = d.Set(0);
    d.log.clear();
    const std::shared_ptr<Rodedo::EQNode> node = NodeOf(set, 3);
    set.nodeView->SelectOnlyNode(*node);
    d.Layout();
    // Selecting the same node again, with a layout in between, must repeat the position but not
    // the band, so the log holds one "band 3" and at least two positions.
    set.nodeView->SelectOnlyNode(*node);
    EXPECT_EQ(std::count(d.log.begin(), d.log.end(), "0: band 3"), 1) << fmt::format("{}", fmt::join(d.log, " | "));
    EXPECT_GE(std::count(d.log.begin(), d.log.end(), "0: position"), 2);
    // The position handed over is the centre of the node's selection frame, not the frame's
    // corner.
    const Glass::View::Rect frame = set.nodeDelegate->GetNodeSelectionFrame(*set.nodeView, *node);
    EXPECT_FLOAT_EQ(d.huds[0]->position.x, frame.X() + frame.Width() * 0.5f);
    EXPECT_FLOAT_EQ(d.huds[0]->position.y, frame.Y() + frame.Height() * 0.5f);
    EXPECT_TRUE(d.huds[0]->IsVisible());

    d.view->SetHUDEnabled(false);
    EXPECT_FALSE(d.huds[0]->IsVisible());
    // The selection is untouched while the display is disabled, so enabling it again has to show
    // it without a new selection.
    d.view->SetHUDEnabled(true);
    EXPECT_TRUE(d.huds[0]->IsVisible());

    d.log.clear();
    set.nodeView->DeselectAllNodes();
    // Comparing the whole log fixes the order and rules out further calls. Dragging is switched
    // off first even though no drag was under way.
    EXPECT_EQ(d.log, (std::vector<std::string>{"0: dragging off", "0: band none"}));
    EXPECT_FALSE(d.huds[0]->IsVisible());

    // The display's delete-band button removes the selected band.
    set.nodeView->SelectOnlyNode(*NodeOf(set, 1));
    ASSERT_TRUE(d.huds[0]->remove);
    d.huds[0]->remove();
    // Removing through the callback hides the band, which is read from its visible value.
    EXPECT_FALSE(d.Bands().GetBand(1)->GetVisibleValue()->GetValue());
}

// The heads-up mode follows the controller's parameter; band solo, where the equalizer has it,
// reaches the display and the nodes, and a new selection switches it off unless it is kept.
TEST(EQControlsThreaded, HeadsUpModeAndBandSolo)
{
    // The callback runs before the display binds, so band solo is already there when the display
    // asks the controller for it.
    Display d(48000.0f, true, [](FeaturedEqualizer& c) { c.bandSolo = true; });
    Configure(d.Bands(), FourBands());
    d.Bind();
    d.log.clear();
    d.featured->hudMode.SetValue(1);
    // One parameter of the controller serves both sets, so a single change is logged by each
    // display, set 0 first.
    EXPECT_EQ(d.log, (std::vector<std::string>{"0: mode on", "1: mode on"}));
    ASSERT_TRUE(d.huds[0]->solo);
    // Addresses are compared, not values: the display must be given the controller's own
    // parameters so that a change on either side is seen by the other.
    EXPECT_EQ(d.huds[0]->solo->enable, &d.featured->soloOn);
    EXPECT_EQ(d.huds[0]->solo->cutoffLow, &d.featured->soloLow);
    EQControls& set = d.Set(0);
    ASSERT_TRUE(set.bandSoloView);
    // Alt-solo (none here), band solo, then the heads-up display.
    EXPECT_EQ(set.overlay->GetChildren(), (std::vector<std::shared_ptr<Glass::View>>{set.bandSoloView, d.huds[0]}));

    d.featured->soloOn.SetValue(true);
    set.nodeView->SelectOnlyNode(*NodeOf(set, 0));
    EXPECT_FALSE(d.featured->soloOn.GetValue());
    struct Case {
        bool keep;
        bool soloAfterClearing;
    };
    // Band 0 is still selected from the step above when the first round clears the selection. With
    // keep false the clearing turns solo off, with keep true it stays on.
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        d.featured->keepSolo.SetValue(c.keep);
        d.featured->soloOn.SetValue(true);
        set.nodeView->DeselectAllNodes();
        EXPECT_EQ(d.featured->soloOn.GetValue(), c.soloAfterClearing) << "keep " << c.keep;
        // Selecting again gives the next round something to clear. Solo is then set afresh at the
        // top of the loop, whatever this selection did to it.
        set.nodeView->SelectOnlyNode(*NodeOf(set, 0));
    }

    // The product's controllers have none: no band-solo view, nothing handed over.
    Display plain;
    plain.Bind();
    EXPECT_FALSE(plain.Set(0).bandSoloView);
    EXPECT_FALSE(plain.huds[0]->solo);
    EXPECT_EQ(plain.Set(0).overlay->GetChildren(), (std::vector<std::shared_ptr<Glass::View>>{plain.huds[0]}));
}

// Stores each report as a controller address and a band number. The address serves for comparing
// identity and does not keep the controller alive.
class RecordingDelegate : public UI::EqualizerViewDelegate {
public:
    void NodeAdded(const std::shared_ptr<Rodedo::EQController>& eq, int band) override
    {
        added.emplace_back(eq.get(), band);
    }
    std::vector<std::pair<Rodedo::EQController*, int>> added;
};

// The display's nodes: the band's colour, a small body without a number, dynamic arrows; a node
// the user adds is reported once to the display's delegate with its band.
TEST(EQControlsThreaded, NodesTakeTheDisplaysLookAndNewOnesAreReported)
{
    Display d;
    Configure(d.Bands(), FourBands());
    auto delegate = std::make_shared<RecordingDelegate>();
    // Delegate, colour function and text colour are in place before Bind, so the nodes checked
    // below have them from the start.
    d.view->SetDelegate(delegate);
    d.view->SetBandColorFunction(&BandColour);
    ASSERT_TRUE(Glass::SetProperty<UI::EqualizerViewProperties::NodeSelectedTextColor>(*d.view, Color{1, 1, 0, 1}));
    d.Bind();
    EQControls& set = d.Set(0);
    ASSERT_EQ(set.nodeView->GetNodes().size(), 4u);
    for (int band = 0; band < 4; ++band) {
        const std::shared_ptr<Rodedo::EQNode> node = NodeOf(set, band);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->GetPropertyValue<NP::EnabledColor>(), BandColour(band));
        EXPECT_EQ(node->GetPropertyValue<NP::DisabledColor>(), (Color{0.6471f, 0.6745f, 0.6980f, 1.0f}));
        EXPECT_EQ(node->GetPropertyValue<NP::InactiveColor>(), (Color{0.0627f, 0.0784f, 0.1020f, 1.0f}));
        EXPECT_EQ(node->GetPropertyValue<NP::SelectedTextColor>(), (std::optional<Color>(Color{1, 1, 0, 1})));
        EXPECT_TRUE(node->GetPropertyValue<NP::DrawDynamicArrows>());
        EXPECT_TRUE(node->GetPropertyValue<NP::UpActiveImage>());
        EXPECT_TRUE(node->GetPropertyValue<NP::DownActiveImage>());
        EXPECT_FLOAT_EQ(node->GetMetrics().nodeSize, 12.0f);
        // The label object still exists but has no parent, so it is outside the view tree and no
        // number appears.
        EXPECT_FALSE(node->GetLabel()->GetParent().lock()) << "band " << band;
        EXPECT_FALSE(node->ResetsFrequency());
    }
    // The add-node button takes the first disabled band's colour.
    EXPECT_EQ(set.addNodeButton->GetPropertyValue<Rodedo::AddButtonProperties::FillActiveColor>(), BandColour(4));
    EXPECT_EQ(set.addNodeButton->GetPropertyValue<Rodedo::AddButtonProperties::StrokeActiveColor>(), BandColour(4));

    // Bands 0 to 3 are in use, so the new node takes band 4. The button's colour then moves on
    // from that of band 4 to that of band 5.
    ASSERT_TRUE(set.nodeView->AddNode(500.0f, 100.0f));
    ASSERT_EQ(delegate->added.size(), 1u);
    EXPECT_EQ(delegate->added[0], (std::pair<Rodedo::EQController*, int>{&d.Bands(), 4}));
    EXPECT_TRUE(d.Bands().GetBand(4)->GetVisibleValue()->GetValue());
    EXPECT_EQ(set.addNodeButton->GetPropertyValue<Rodedo::AddButtonProperties::FillActiveColor>(), BandColour(5));

    // With every band on, the add-node button shows its own blue.
    for (int band = 0; band < d.Bands().GetNumBands(); ++band)
        d.Bands().GetBand(band)->SetEnabled(true);
    // The loop calls SetEnabled without SetVisible, so enabling the bands is enough to bring the
    // button to this colour.
    EXPECT_EQ(set.addNodeButton->GetPropertyValue<Rodedo::AddButtonProperties::FillActiveColor>(),
              (Color{0.1059f, 0.6824f, 0.8471f, 1.0f}));
}

// Without an aux curve the main composite is light grey and 2 wide; with one it is dark grey-blue
// and 1 wide, the aux curve takes the light style and draws the extra curves, and the aux
// reporters ask the controller's aux coefficients.
TEST(EQControlsThreaded, TheAuxCurveTakesTheMainStyle)
{
    struct Case {
        bool aux;
        Color mainLine;
        float mainWidth;
    };
    // The two cases swap the styles: the main curve is light and 2 wide when alone, and dark and 1
    // wide once an aux curve takes over the light style.
    for (const Case& c : {Case{false, {0.75f, 0.75f, 0.75f, 1.0f}, 2.0f}, Case{true, {0.3373f, 0.3765f, 0.4078f, 1.0f}, 1.0f}}) {
        Display d(48000.0f, true, [&](FeaturedEqualizer& e) {
            e.aux = c.aux;
            e.extraSwitch = e.showPhase = true;
            e.extraCurves.SetValue(true);
            e.phase.SetValue(true);
        });
        Configure(d.Bands(), FourBands());
        d.Bind();
        for (int i = 0; i < 2; ++i) {
            EQControls& set = d.Set(i);
            Glass::EQCurveView& main = *set.mainCurveView;
            EXPECT_EQ(main.GetPropertyValue<EP::CompositeCurveLineColor>(), c.mainLine);
            EXPECT_EQ(main.GetPropertyValue<EP::CompositeCurveStrokeWidth>(), c.mainWidth);
            // Filled curves and the phase response belong to the main curve while it is alone, and
            // it gives both up when there is an aux curve.
            EXPECT_EQ(main.GetPropertyValue<EP::FillFilterCurves>(), !c.aux);
            EXPECT_EQ(main.GetPropertyValue<EP::DisplayPhaseResponse>(), !c.aux);
            const std::vector<Glass::EQCurveColorPalette> palettes = main.GetPropertyValue<EP::FilterCurvesColorPalette>();
            ASSERT_EQ(palettes.size(), 8u);
            EXPECT_EQ(palettes[2].lineColors[1], (Color{0.92157f, 0.92157f, 0.92157f, 1.0f}));
            // The palette's widths follow the main line: entries 1 and 3 are 2 without aux and 1
            // with it, while entries 0 and 2 stay 0. The fill checked next reuses the line's
            // colour at an alpha of 0.03.
            EXPECT_EQ(palettes[2].strokeWidths, (std::array<float, 4>{0.0f, c.mainWidth, 0.0f, c.mainWidth}));
            EXPECT_EQ(palettes[2].fillColors[2], (Color{c.mainLine.red, c.mainLine.green, c.mainLine.blue, 0.03f}));
            EXPECT_EQ(static_cast<bool>(set.auxCurveView), c.aux);
            EXPECT_EQ(static_cast<bool>(set.auxReporter), c.aux);
            if (c.aux) {
                Glass::EQCurveView& aux = *set.auxCurveView;
                EXPECT_EQ(aux.GetPropertyValue<EP::CompositeCurveLineColor>(), (Color{0.75f, 0.75f, 0.75f, 1.0f}));
                EXPECT_EQ(aux.GetPropertyValue<EP::CompositeCurveStrokeWidth>(), 2.0f);
                EXPECT_TRUE(aux.GetPropertyValue<EP::DisplayPhaseResponse>());
            }
        }
        // The counter belongs to the controller and covers both sets. Without an aux curve it must
        // stay at zero, so the aux coefficients are not even asked for.
        EXPECT_EQ(d.featured->auxCoefficientCalls > 0, c.aux);
    }
}

} // namespace EQControlsTest
