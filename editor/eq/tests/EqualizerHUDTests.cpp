/*
 * Drives a heads-up panel that edits one equalizer band and checks what it shows. HUDScene owns
 * the headless window, the equalizer and the panel; its helpers bind a band, lay out, and send
 * mouse messages at a view's centre. The tests change a band's parameters, the selection, the
 * pointer or a manual clock, then read back frames, texts, bound controllers, images and meter
 * properties. A band has to be selected and bound before the parts mean anything, and the meter
 * context has to be set before the meters are read. The last test compares rendered pixels with
 * stored images.
 */
#include "PluginCore/Context/tests/ContextFixture.h"
#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Frame.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/meters/SingleValueMeter.h"
#include "canvas/meters/SingleValueReadout.h"
#include "canvas/widgets/Text.h"
#include "controller/ContextBase.h"
#include "editor/eq/BuiltInEQOnlyControlsAndMeters.h"
#include "editor/eq/EqualizerHUD.h"
#include "editor/eq/HUDScrubText.h"
#include "editor/eq/LegacyRemoteQParams.h"
#include "editor/eq/VltEQShapeMenu.h"
#include "editor/eqcontrol/BandShapeRules.h"
#include "editor/eqcontrol/tests/BuiltInEqualizerFixture.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/SelectedBandsController.h"
#include "glass/controls/Button.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/Label.h"
#include "glass/controls/Slider.h"
#include "glass/core/Flex.h"
#include "glass/core/Pane.h"
#include "glass/core/tests/GlassScene.h"
#include "glass/style/FloatScale.h"

#include "FeaturedEqualizer.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace EqualizerHUDTest {

using Glass::View;
using GlassTest::R;
using Rect = View::Rect;
using XqCore::Private::String;
namespace BP = Glass::ButtonProperties;
namespace STP = Glass::ScrubTextProperties;
using M = Glass::Primitive::Button::Mode;
using S = Glass::Primitive::Button::State;

// Values written to a band's shape parameter. Bell and low shelf have a gain and show a Q; the two
// pass shapes have no gain and show a slope, so the pairs cover both forms of the value row.
constexpr unsigned int kBell = 0, kAnalogLowShelf = 4, kFlatLowpass = 10, kFlatHighpass = 12;

// A heads-up display over a real instance's built-in equalizer, in an 800 x 400 container of a
// headless window, told the equalizer's kind and controller by a source the test can change.
struct HUDScene {
    // The kind is handed out as the connection's mode. With the default 2 the panel gets the
    // built-in equalizer's display Q and can have meters; with 1 it shows a remote display Q and
    // gets no meters.
    explicit HUDScene(int kind = 2) : kind(kind)
    {
        // The resource module belongs to the process, so whichever scene comes first loads it and
        // later scenes find it loaded. The expected images are looked up by path in the same
        // resources.
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        Glass::RegisterControlsPropertyTypes();
        scene.window->GetRootView()->SetFlexEnabled(false);
        // Hover news only while the pointer is inside the host window.
        scene.frame.MouseEnteredHost();
        container = View::Make<Glass::LayoutContainer>(R(0, 0, 800, 400));
        scene.window->GetRootView()->AddChild(container);
        hud = View::Make<UI::EqualizerHUD>(R(0, 0, 100, 100));
        container->AddChild(hud);
        // The source captures this and reads kind and other at the time of the call, so a test may
        // set other after construction. The scene must stay at its address while the panel lives,
        // because a copied or moved scene would leave the lambda pointing at the old object.
        hud->SetEqualizerSource([this] {
            Context::ConnectionInfo info;
            info.mode = this->kind;
            // A set other wins over the built-in controller, while the mode stays as it was; that
            // is how a test offers a different equalizer under mode 2.
            info.controller = other ? other : eq.controller;
            return info;
        });
        Layout();
    }

    // The first EQ controller is dereferenced unchecked, and so is the band in Band(), so the
    // index has to name an existing band.
    Rodedo::EQController& Bands() const { return *eq.controller->GetFirstEQController(); }
    Rodedo::EQBandController& Band(int i) const { return *Bands().GetBand(i); }
    // Returns a copy of the panel's part pointers. Tests keep one copy across shape and mode
    // changes because the widgets stay the same objects, but a copy made before SetMeterContext
    // would not see meters created by it.
    UI::EqualizerHUD::Parts Parts() const { return hud->GetParts(); }

    // Band i selected, shown with the shape, and laid out.
    void Select(int i, unsigned int shape = kBell, std::optional<int> index = std::nullopt)
    {
        // The shape is written before the panel is bound, so the binding already finds the wanted
        // form. The selection comes next, because the panel refreshes its controls only while
        // exactly one band is selected.
        Band(i).GetOptions().shape->SetValue(shape);
        eq.controller->GetFirstSelectedBandsController()->SetSelectedBands({i});
        // An omitted index falls back to i, so Select(3) binds band 3 with index 3. This helper
        // therefore cannot bind a band with no index; a test that needs that calls
        // SetEQBandController itself.
        hud->SetEQBandController(&Band(i), index ? index : std::optional<int>(i));
        Layout();
    }
    void Layout() { scene.frame.LayoutGlassViewsIfNeeded(); }
    // Sends the message straight to the frame at the centre of the view, in window coordinates.
    // The held flag has to fit the message: true while the left button is down, false for a plain
    // move and for the release.
    void Mouse(UI::MouseMessage message, Glass::View& view, bool held)
    {
        const View::Point at = view.GetOriginInWindow();
        const Rect bounds = view.GetBounds();
        // The cast drops fractions: a view 19 wide whose left edge is at 312 has its centre at
        // 321.5 and is hit at 321.
        scene.frame.HandleMouseMessage(
            message,
            {static_cast<int>(at.x + bounds.Width() / 2), static_cast<int>(at.y + bounds.Height() / 2)},
            held ? UI::LeftButtonModifier : 0u, 0.0f, 0.0f);
    }
    // The move comes first so the view is under the pointer before it is pressed. The place is
    // worked out anew for each message, and the closing layout lets the next step see any change
    // of size the click caused.
    void Click(Glass::View& view)
    {
        Mouse(UI::MouseMove, view, false);
        Mouse(UI::LeftMouseDown, view, true);
        Mouse(UI::LeftMouseUp, view, false);
        Layout();
    }
    // Reads the flex edges instead of the laid-out frame, so a move shows at once, without a
    // layout in between.
    View::Point Position() const
    {
        return {hud->GetFlex().GetPosition(Glass::FlexEdge::Left),
                hud->GetFlex().GetPosition(Glass::FlexEdge::Top)};
    }
    // Dynamic mode on or off for band i, through the band's static switch.
    void SetDynamic(int i, bool on)
    {
        // The parameter has the opposite sense, so on = true writes false. The layout follows
        // because turning dynamic mode on also expands the panel.
        Band(i).GetOptions().isStatic->SetValue(!on);
        Layout();
    }

    // Members are destroyed in reverse order, so the panel, its container and the window go before
    // the equalizer, other and kind, which the panel's source reads through this. Keep the panel
    // and the window below what they use.
    int kind;
    EqControlTest::BuiltInEqualizer eq;
    // Stands in for the built-in controller when set.
    std::shared_ptr<Controller::EqualizerViewControllerBase> other;
    GlassTest::Scene scene{R(0, 0, 800, 400)};
    std::shared_ptr<Glass::LayoutContainer> container;
    std::shared_ptr<UI::EqualizerHUD> hud;
};

Rect FrameOf(const Glass::View& view)
{
    return view.GetFrame();
}

std::string Readout(const UI::LabeledScrubText& field)
{
    return field.GetValue()->GetText();
}

// The three forms of the value fields after layout, and the slope classes at their edges.
TEST(EqualizerHUDThreaded, ValueFieldsFollowTheBandsShape)
{
    HUDScene s;
    // One row of expectations per shape. A gainWidth of 0 stands for the hidden gain field, whose
    // room goes to its neighbours: frequency grows from 53 to 73 and the Q field from 33 to 56.
    struct Form {
        unsigned int shape;
        bool gainShown;
        float freqWidth, gainWidth, qWidth;
        const char* qLabel;
        int decimals;
        float sensitivity;
    };
    // The rows alternate between pass shapes and shapes with gain, on the same band and panel, so
    // each step has to undo the form before it. A width, label or scale left over from the
    // previous shape would show up here.
    for (const Form f :
         {Form{kFlatLowpass, false, 73, 0, 56, "Slope", 0, 0.8f}, Form{kBell, true, 53, 49, 33, "Q", 1, 0.4f},
          Form{kFlatHighpass, false, 73, 0, 56, "Slope", 0, 0.8f},
          Form{kAnalogLowShelf, true, 53, 49, 33, "Q", 1, 0.4f}}) {
        s.Select(2, f.shape);
        const UI::EqualizerHUD::Parts p = s.Parts();
        SCOPED_TRACE(f.shape);
        EXPECT_EQ(p.gain->IsVisible(), f.gainShown);
        EXPECT_EQ(FrameOf(*p.frequency).Width(), f.freqWidth);
        EXPECT_EQ(FrameOf(*p.q).Width(), f.qWidth);
        // The laid-out width is compared just while the gain field is visible. The flex width
        // below is compared for both forms, because a hidden field still has to declare a width of
        // 0.
        if (f.gainShown) {
            EXPECT_EQ(FrameOf(*p.gain).Width(), f.gainWidth);
        }
        EXPECT_EQ(p.gain->GetFlex().GetWidth(), f.gainWidth);
        EXPECT_EQ(p.q->GetLabel()->GetText(), f.qLabel);
        EXPECT_EQ(p.q->GetValue()->GetPropertyValue<STP::ReadoutDecimalPlaces>(), f.decimals);
        EXPECT_EQ(p.q->GetValue()->GetPropertyValue<STP::Sensitivity>(), f.sensitivity);
        // Scales are compared by name. Zero decimals marks the slope form here, which uses a power
        // scale of 2; the Q form uses the default scale.
        EXPECT_EQ(p.q->GetValue()->GetPropertyValue<STP::Scale>().GetName(),
                  (f.decimals == 0 ? Glass::FloatScale::PowerScale(2.0f) : Glass::FloatScale()).GetName());
        // The passes have no gain: the gain field, the dynamic toggle and the threshold are off.
        EXPECT_EQ(p.gain->GetValue()->IsEnabled(), f.gainShown);
        EXPECT_EQ(p.dynamicToggle->IsEnabled(), f.gainShown);
        // Off for the bell and the shelf as well, because the band is static throughout this test
        // and the threshold needs dynamic mode.
        EXPECT_FALSE(p.threshold->GetValue()->IsEnabled());
        EXPECT_EQ(p.frequency->GetValue()->GetController(), s.Band(2).GetOptions().frequency);
        EXPECT_EQ(p.q->GetValue()->GetController(), s.eq.controller->GetDisplayQController(2));
    }

    // The slope shown by its class: 20 dB/oct reads as 24, each class edge belongs to the next.
    s.Select(2, kFlatLowpass);
    // This is the same parameter the field is bound to, so writing it updates the text at once
    // with no new selection or layout.
    Controller::FloatParam& slope = *s.eq.controller->GetDisplayQController(2);
    const UI::LabeledScrubText& q = *s.Parts().q;
    struct Edge {
        float value;
        const char* text;
    };
    // The rows probe both sides of 9, 18 and 36: 17.9 still reads 12 while 18.0 already reads 24,
    // and 35.9 reads 24 while 36.0 reads 48.
    for (const Edge e :
         {Edge{20.0f, "24 dB/oct"}, Edge{8.9f, "6 dB/oct"}, Edge{9.0f, "12 dB/oct"}, Edge{17.9f, "12 dB/oct"},
          Edge{18.0f, "24 dB/oct"}, Edge{35.9f, "24 dB/oct"}, Edge{36.0f, "48 dB/oct"}}) {
        slope.SetValue(e.value);
        EXPECT_EQ(Readout(q), e.text) << e.value;
    }
    // The loop leaves the slope at 36.0, so the edit text is the class number, 48, without the
    // unit and not the raw value.
    EXPECT_EQ(s.Parts().q->GetValue()->InlineEditText(), "48");

    // Back to a bell: Q with one decimal and the plain readout.
    s.Select(2, kBell);
    // The Q is set on the band and not on the display parameter, so this also checks that the
    // display parameter follows the band.
    s.Band(2).SetQ(0.7f);
    EXPECT_EQ(Readout(*s.Parts().q), "0.7");
}

// The frames of the panel's parts, collapsed and expanded.
// Whether an image property holds the archive's image at `path` (none for an empty path).
bool HoldsImage(const std::optional<Glass::Image>& image, const std::string& path)
{
    // An empty path means that the property is expected to be unset, so a button that does carry
    // an image fails.
    if (path.empty())
        return !image;
    const auto expected = Glass::Image::MakeOptional(Glass::Resource::Path(path), Glass::ImageLoadMode{});
    // A missing image on either side is a failure. A misspelt path therefore cannot pass by
    // comparing nothing with nothing.
    if (!image || !expected)
        return false;
    const Draw2D::Image a = image->ImageForScale(1.0f), b = expected->ImageForScale(1.0f);
    // The sizes are compared first because std::equal gets no end for the second buffer and reads
    // as many pixels as the first image has; && stops before that when the sizes differ.
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Pixels(), a.Pixels() + a.Width() * a.Height(), b.Pixels());
}

// The five buttons' images, tool tips and names, the fields' tips and names, and the dynamic
// toggle's text beside its image in light, dim while on.
TEST(EqualizerHUDThreaded, ControlsCarryTheirImagesToolTipsAndNames)
{
    HUDScene s;
    s.Select(0);
    const UI::EqualizerHUD::Parts p = s.Parts();
    const std::string power = "UI/png/common/power/power", del = "UI/png/common/delete/delete",
                      expand = "UI/png/Equalizer/hud/expand", collapse = "UI/png/Equalizer/hud/collapse";
    const std::string expandTip = "Shows/hides the dynamic mode controls for the selected band";
    // The base is a path stem that gets a suffix, while pressed is a whole path, or empty where no
    // pressed image is expected.
    struct Row {
        const char* what;
        Glass::Button* button;
        std::string base, pressed, tip, name;
    };
    const Row rows[] = {
        {"enable", p.enable, power, "", "Enables/disables processing of the selected band", ""},
        {"delete", p.remove, del, del + "-active.png", "Removes the selected band", "Delete Band"},
        {"dynamic toggle", p.dynamicToggle, power, "",
         "Enables/disables dynamic processing mode for the selected band", ""},
        {"expand tab", p.expandTab, expand, "", expandTip, "Show Advanced Controls"},
        {"collapse tab", p.collapseTab, collapse, "", expandTip, "Hide Advanced Controls"},
    };
    // From the stem come three images: for the power button "power.png" when normal,
    // "power-hover.png" when hovered and "power-active.png" when on. The same stem serves the
    // enable button and the dynamic toggle.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Glass::Button& b = *r.button;
        EXPECT_TRUE(HoldsImage(b.GetPropertyValue<BP::Image<M::Normal, S::Inactive>>(), r.base + ".png"));
        EXPECT_TRUE(
            HoldsImage(b.GetPropertyValue<BP::Image<M::Hover, S::Inactive>>(), r.base + "-hover.png"));
        EXPECT_TRUE(
            HoldsImage(b.GetPropertyValue<BP::Image<M::Normal, S::Active>>(), r.base + "-active.png"));
        EXPECT_TRUE(HoldsImage(b.GetPropertyValue<BP::Image<M::Pressed, S::Inactive>>(), r.pressed));
        EXPECT_EQ(b.GetToolTip(), r.tip);
        // A name that was not set reads as an empty string here, so rows with an empty name accept
        // an unset name as well as an empty one.
        EXPECT_EQ(b.GetPropertyValue<Glass::AccessibilityProperties::Name>().value_or(""), r.name);
        EXPECT_EQ(b.GetPropertyValue<BP::Padding>(), 0.0f);
    }

    struct Field {
        UI::LabeledScrubText* field;
        const char* label;
        const char* tip;
        const char* name;
    };
    // The accessible name spells out what the label shortens, such as "Frequency" for "Freq". The
    // threshold row expects an empty tool tip on the field itself.
    const Field fields[] = {
        {p.frequency, "Freq", "Adjusts the frequency value of the selected band", "Frequency"},
        {p.gain, "Gain", "Adjusts the gain value of the selected band", "Gain"},
        {p.q, "Q", "Adjusts the Q or slope value of the selected band", "Q"},
        {p.threshold, "Thresh", "", "Threshold"},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.label);
        EXPECT_EQ(f.field->GetLabel()->GetText(), f.label);
        EXPECT_EQ(f.field->GetToolTip(), f.tip);
        EXPECT_EQ(f.field->GetValue()->GetPropertyValue<Glass::AccessibilityProperties::Name>(), f.name);
    }
    EXPECT_EQ(p.shapeMenu->GetToolTip(), "Determines the filter shape of the selected band");
    EXPECT_EQ(p.shapeMenu->GetPropertyValue<Glass::AccessibilityProperties::Name>(), "Filter shape");

    Glass::Button& toggle = *p.dynamicToggle;
    EXPECT_EQ(toggle.GetPropertyValue<BP::Text>(), std::optional<std::string>("Dynamic"));
    EXPECT_EQ(toggle.GetPropertyValue<BP::TextPosition>(), Glass::Primitive::ButtonTextPosition::Left);
    const Glass::Color light = Glass::Color::FromRGB(0xEBEBEB, 1.0f),
                       dim = Glass::Color::FromRGB(0xA5ACB2, 1.0f);
    // Of the eight pairs of mode and state, two are dim: active and normal, and active and
    // pressed, both without hover. The extra parentheses are needed because the comma between the
    // template arguments would otherwise split the macro's argument.
    EXPECT_EQ((toggle.GetPropertyValue<BP::TextColor<M::Normal, S::Active>>()), dim);
    EXPECT_EQ((toggle.GetPropertyValue<BP::TextColor<M::Pressed, S::Active>>()), dim);
    EXPECT_EQ((toggle.GetPropertyValue<BP::TextColor<M::Hover, S::Active>>()), light);
    EXPECT_EQ((toggle.GetPropertyValue<BP::TextColor<M::HoverPressed, S::Active>>()), light);
    EXPECT_EQ((toggle.GetPropertyValue<BP::TextColor<M::Normal, S::Inactive>>()), light);
    EXPECT_EQ((toggle.GetPropertyValue<BP::TextColor<M::Hover, S::Inactive>>()), light);
    EXPECT_EQ((toggle.GetPropertyValue<BP::TextColor<M::Pressed, S::Inactive>>()), light);
    EXPECT_EQ((toggle.GetPropertyValue<BP::TextColor<M::HoverPressed, S::Inactive>>()), light);
}

TEST(EqualizerHUDThreaded, PartsSitWhereThePanelDrawsThem)
{
    HUDScene s;
    s.Select(0);
    const UI::EqualizerHUD::Parts p = s.Parts();
    struct Case {
        const char* name;
        const Glass::View* view;
        Rect frame;
    };
    // Compares exact frames and adds the part's name to a failure, since all the cases of one call
    // fail on the same line.
    const auto check = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases)
            EXPECT_EQ(FrameOf(*c.view), c.frame) << c.name;
    };
    EXPECT_FALSE(s.hud->IsExpanded());
    // The collapsed width adds up from the parts: a margin of 10, the left column's 29, the rows'
    // 164, the tab's 20 and another 10 make 233.
    EXPECT_EQ(s.hud->GetFrame().size, (Glass::Geometry::SizeType<float>{233, 100}));
    // Frames are relative to the parent view: the shape menu reads (0, 0) although its row starts
    // at (39, 8). The left column ends where the rows begin, at 39, and the rows end where the tab
    // begins, at 203.
    check({{"inner pane", p.innerPane, R(10, 8, 213, 80)},
           {"left column", p.leftColumn, R(10, 8, 29, 80)},
           {"shape row", p.shapeRow, R(39, 8, 164, 92)},
           {"shape menu", p.shapeMenu, R(0, 0, 164, 32)},
           {"value row", p.valueRow, R(39, 40, 164, 50)},
           {"expand tab", p.expandTab, R(203, 8, 20, 80)}});
    EXPECT_TRUE(p.expandTab->IsVisible());
    EXPECT_FALSE(p.dynamicsColumn->IsVisible());
    EXPECT_EQ(p.expandTab->GetIdentifier(), "Show Advanced Controls");

    // Dynamic mode on: expanded, the threshold label turns from disabled grey to label grey and
    // the expand tab shows its active image in normal and hover state.
    EXPECT_EQ(p.threshold->GetLabel()->GetTextColor(), Glass::Color::FromRGB(0x808080, 1.0f));
    s.SetDynamic(0, true);
    EXPECT_TRUE(s.hud->IsExpanded());
    EXPECT_EQ(s.hud->GetFrame().size, (Glass::Geometry::SizeType<float>{343, 100}));
    EXPECT_EQ(p.threshold->GetLabel()->GetTextColor(), Glass::Color::FromRGB(0x74828C, 1.0f));
    const auto active = Glass::Image::MakeOptional(
        Glass::Resource::Path("UI/png/Equalizer/hud/expand-active.png"), Glass::ImageLoadMode{});
    ASSERT_TRUE(active);
    // Both properties are those of the inactive state. The panel swaps the pictures held there and
    // does not switch the tab to its active state, so the properties have to be read again after
    // the mode change.
    for (const auto& image : {p.expandTab->GetPropertyValue<BP::Image<M::Normal, S::Inactive>>(),
                              p.expandTab->GetPropertyValue<BP::Image<M::Hover, S::Inactive>>()}) {
        ASSERT_TRUE(image);
        const Draw2D::Image a = image->ImageForScale(1.0f), b = active->ImageForScale(1.0f);
        // Asserted, not just expected, because std::equal below reads as many pixels from the
        // second image as the first one has.
        ASSERT_EQ(a.Width() * a.Height(), b.Width() * b.Height());
        EXPECT_TRUE(std::equal(a.Pixels(), a.Pixels() + a.Width() * a.Height(), b.Pixels()));
    }
    // The dynamics column starts at 203, where the expand tab stood, which is why that tab is
    // hidden now. The collapse tab is placed within the column and ends at its right edge: 109 +
    // 19 = 128.
    check({{"inner pane", p.innerPane, R(10, 8, 323, 80)},
           {"dynamics column", p.dynamicsColumn, R(203, 8, 128, 80)},
           {"collapse tab", p.collapseTab, R(109, 0, 19, 80)}});
    EXPECT_FALSE(p.expandTab->IsVisible());
    EXPECT_TRUE(p.dynamicsColumn->IsVisible());
    EXPECT_TRUE(p.threshold->GetValue()->IsEnabled());
    EXPECT_EQ(p.dynamicToggle->GetPropertyValue<BP::Text>(), std::optional<std::string>("Dynamic"));

    // Switching it off again leaves the column open.
    s.SetDynamic(0, false);
    EXPECT_TRUE(s.hud->IsExpanded());
    EXPECT_FALSE(p.threshold->GetValue()->IsEnabled());
}

// The tabs hand keyboard focus to each other, as a user pressing them sees it.
TEST(EqualizerHUDThreaded, ExpandAndCollapseMoveTheFocusToTheOtherTab)
{
    HUDScene s;
    s.Select(1);
    const UI::EqualizerHUD::Parts p = s.Parts();
    // Stops here if the tab is disabled, so that a missing expansion below can be put down to the
    // click and not to an equalizer without dynamics.
    ASSERT_TRUE(p.expandTab->IsEnabled());
    s.Click(*p.expandTab);
    EXPECT_TRUE(s.hud->IsExpanded());
    // The frame keeps focus as a canvas window, so the comparison is with the tab's backing view
    // and not with the tab itself.
    EXPECT_EQ(s.scene.frame.GetFocusWindow(), p.collapseTab->GetBackingView());
    EXPECT_TRUE(s.hud->IsPointerInside());
    s.Click(*p.collapseTab);
    EXPECT_FALSE(s.hud->IsExpanded());
    EXPECT_EQ(s.scene.frame.GetFocusWindow(), p.expandTab->GetBackingView());
    // The pointer, still where the collapse tab was, is now outside the collapsed panel.
    EXPECT_FALSE(s.hud->IsPointerInside());
}

// While a value is scrubbed the panel holds its place; the release moves it once.
TEST(EqualizerHUDThreaded, HoldsStillWhileAValueIsScrubbed)
{
    HUDScene s;
    s.Select(3);
    s.hud->SetViewGeometry({0.0f, 400.0f, 200.0f});
    s.hud->SetNodeGeometry({0.0f, 300.0f, 250.0f});
    s.Layout();
    const View::Point first = s.Position();
    // NaN is unequal even to itself, so a NaN left edge would satisfy the EXPECT_NE below without
    // any move.
    EXPECT_FALSE(std::isnan(first.x));

    // Only the first value changed: nothing moves.
    s.hud->SetNodeGeometry({7.0f, 300.0f, 250.0f});
    EXPECT_EQ(s.Position(), first);

    Glass::View& field = *s.Parts().frequency->GetValue();
    // The press alone starts the hold; no drag is needed. The frequency value of the node geometry
    // then changes nothing until the button is up again.
    s.Mouse(UI::LeftMouseDown, field, true);
    s.hud->SetNodeGeometry({0.0f, 500.0f, 250.0f});
    EXPECT_EQ(s.Position(), first) << "moved while scrubbed";
    // No geometry is sent after the release, so the panel has to remember what it got while held
    // and apply it now.
    s.Mouse(UI::LeftMouseUp, field, false);
    const View::Point after = s.Position();
    EXPECT_NE(after, first);

    // The same place as a panel that was never held.
    HUDScene fresh;
    fresh.Select(3);
    fresh.hud->SetViewGeometry({0.0f, 400.0f, 200.0f});
    fresh.hud->SetNodeGeometry({0.0f, 500.0f, 250.0f});
    EXPECT_EQ(fresh.Position(), after);
}

// Selections of none or several bands leave the controls alone; the band number in the names
// counts from 1.
TEST(EqualizerHUDThreaded, RefreshesOnlyForExactlyOneSelectedBand)
{
    HUDScene s;
    s.Select(0);
    const UI::EqualizerHUD::Parts p = s.Parts();
    EXPECT_EQ(p.enable->GetPropertyValue<Glass::UIControlProperties::InteractionName>(), "EQ: Band 1 Enable");
    EXPECT_EQ(p.remove->GetPropertyValue<Glass::UIControlProperties::InteractionName>(), "EQ: Band 1 Remove");
    Controller::FloatParam* frequency = s.Band(0).GetOptions().frequency;
    ASSERT_EQ(p.frequency->GetValue()->GetController(), frequency);

    Rodedo::SelectedBandsController& selection = *s.eq.controller->GetFirstSelectedBandsController();
    // Tries two bands, then none. The explicit refresh after each selection shows that even a
    // direct request leaves band 0's parameter bound.
    for (const std::vector<int>& bands : {std::vector<int>{1, 2}, std::vector<int>{}}) {
        selection.SetSelectedBands(bands);
        s.hud->RefreshSelectedBand();
        EXPECT_EQ(p.frequency->GetValue()->GetController(), frequency);
    }
    // One band again: the selection change itself rebinds.
    selection.SetSelectedBands({4});
    EXPECT_EQ(p.frequency->GetValue()->GetController(), s.Band(4).GetOptions().frequency);
    EXPECT_EQ(p.gain->GetValue()->GetController(), s.Band(4).GetOptions().gain);

    // The shape menu offers what the equalizer supports.
    const std::set<int> offered =
        UI::ParseSupportedShapes(s.eq.controller->GetSupportedBandShapesController()->GetValue().StdString());
    EXPECT_FALSE(offered.empty());
    // Read from the class and not from this panel's menu, so the list is not tied to one scene; it
    // has to be compared after this scene's refresh.
    EXPECT_EQ(UI::VltEQShapeMenu::GetProcessAvailableShapes(), std::optional<std::set<int>>(offered));
}

TEST(EqualizerHUDThreaded, SupportedShapesAreReadUpToTheFirstItemThatIsNoInteger)
{
    struct Case {
        const char* text;
        std::set<int> shapes;
    };
    // Reading stops at the first bad item and keeps what came before: "1,x,3" gives {1}, and "2,
    // 3" gives {2} because the space spoils the second item. "4.5,6" gives nothing, as its first
    // item is not a whole number. A trailing comma does no harm, and the set drops the repeated 7
    // and orders -1 before it.
    for (const Case& c : {Case{"0,4,10", {0, 4, 10}}, Case{"3", {3}}, Case{"", {}}, Case{"1,x,3", {1}},
                          Case{"5,", {5}}, Case{"2, 3", {2}}, Case{"7,7,-1", {-1, 7}}, Case{"4.5,6", {}}})
        EXPECT_EQ(UI::ParseSupportedShapes(c.text), c.shapes) << c.text;
}

// Another instance's equalizer: the Q field shows a remote display Q whose units follow the shape.
TEST(EqualizerHUDThreaded, ARemoteEqualizersQShowsItsUnitsByShape)
{
    HUDScene s(1);
    s.Select(5, kFlatHighpass);
    // The cast checks the parameter's type. The assertion below ends the test on a null result,
    // because q is dereferenced from there on.
    auto* q = dynamic_cast<UI::RemoteDisplayQ*>(s.Parts().q->GetValue()->GetController());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetUnit(), "dB/oct");
    // The shape is written directly, with no new Select, so the bound parameter object has to
    // change its own unit.
    s.Band(5).GetOptions().shape->SetValue(kBell);
    EXPECT_EQ(s.Parts().q->GetValue()->GetController(), q) << "a shape change alone keeps the parameter";
    EXPECT_EQ(q->GetUnit(), "");
}

// An equalizer without display Q parameters: the band's own Q, read in the legacy encoding, shows
// in the shape's units; no shapes are offered and there are no dynamics.
TEST(EqualizerHUDThreaded, WithoutADisplayQTheBandsQIsShownInTheShapesUnits)
{
    HUDScene s;
    // Has to be in place before Select, since binding asks the source for the controller. The
    // replacement is built around the real controller, so the bands are still those reached
    // through s.Band().
    s.other = std::make_shared<EQDisplayTest::FeaturedEqualizer>(s.eq.controller);
    s.Select(6, kFlatLowpass);
    auto* q = dynamic_cast<UI::LegacyRemoteQParam*>(s.Parts().q->GetValue()->GetController());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetUnit(), "dB/oct");
    const float bandQ = s.Band(6).GetQ();
    // The legacy encoding maps a Q of 0.1 to 40 linearly onto a slope of 6 to 48: 0.1 gives 6, 40
    // gives 48, and 1.0 gives 0.9 / 39.9 * 42 + 6, about 6.95.
    EXPECT_FLOAT_EQ(q->GetValue(), (bandQ - 0.1f) / 39.9f * 42.0f + 6.0f);
    EXPECT_FALSE(s.Parts().expandTab->IsEnabled());
    s.Band(6).GetOptions().shape->SetValue(kBell);
    EXPECT_EQ(s.Parts().q->GetLabel()->GetText(), "Q");
    // The same parameter object now returns the band's Q unchanged, because the mapping applies to
    // the slope form and not to the bell.
    EXPECT_FLOAT_EQ(q->GetValue(), bandQ);
}

// The fade on the canvas's clock: a new display is translucent, the pointer makes it opaque at
// once, and it fades at the first tick of the 250 ms delay after the pointer has left, unless its
// shape menu is open; while a node is dragged the menu does not hold it.
TEST(EqualizerHUDThreaded, FadesWhenLeftAloneUnlessItsShapeMenuIsOpen)
{
    UI::ManualTimerTickSource clock;
    UI::TimerTickSource* previous = UI::GetTimerTickSource();
    // The manual clock goes in before the scene is built, so that the panel's timers run on it and
    // time passes only through Advance.
    UI::SetTimerTickSource(&clock);
    {
        HUDScene s;
        s.Select(0);
        const auto alpha = [&] { return s.hud->GetBackingView()->GetOwnAlpha(); };
        // 153 of 255 is an opacity of 60 percent.
        EXPECT_EQ(alpha(), 153);
        Glass::CompositeEvent<Glass::MouseEvent> event{Glass::MouseEvent{}};
        // The enter and exit handlers are called directly, so the fade is tested without the
        // frame's own tracking of the pointer.
        s.hud->MouseEntered(event);
        EXPECT_EQ(alpha(), 255);
        s.hud->MouseExited(event);
        // 249 ms and then 1 ms more bracket the delay: the panel is still opaque just before 250
        // ms and translucent exactly at it.
        clock.Advance(249);
        EXPECT_EQ(alpha(), 255);
        clock.Advance(1);
        EXPECT_EQ(alpha(), 153);

        s.hud->MouseEntered(event);
        Controller::BoolParam& menuOpen = s.Parts().shapeMenu->GetMenuOpenFlag();
        // Only the flag is set and no menu is opened; the panel judges by this flag whether its
        // menu holds it.
        menuOpen.SetValue(true);
        s.hud->MouseExited(event);
        // Four times the delay, so a fade that was merely late would show as well.
        clock.Advance(1000);
        EXPECT_EQ(alpha(), 255) << "held by the open menu";
        s.hud->SetIgnoreKeepVisibleConditions(true);
        clock.Advance(250);
        EXPECT_EQ(alpha(), 153) << "a drag ignores the menu";
        // The menu flag is still set, so it counts again as soon as the conditions are no longer
        // ignored, and the panel turns opaque without any wait.
        s.hud->SetIgnoreKeepVisibleConditions(false);
        EXPECT_EQ(alpha(), 255);
        // Closing the menu changes nothing by itself; the next input change fades again.
        menuOpen.SetValue(false);
        clock.Advance(250);
        EXPECT_EQ(alpha(), 255);
        // The pointer had already left, but another exit still counts as an input change and
        // starts the delay afresh.
        s.hud->MouseExited(event);
        clock.Advance(250);
        EXPECT_EQ(alpha(), 153);
    }
    // The inner block has destroyed the scene by now, while the clock still existed. The checks
    // above use EXPECT for a reason: an ASSERT would return before this line and leave the process
    // with a pointer to a destroyed clock.
    UI::SetTimerTickSource(previous);
}

// The built-in equalizer's dynamics group over a real instance, fed a generated signal.
TEST(EqualizerHUDThreaded, DynamicsMetersReadTheBandsDynamicEQMeters)
{
    HUDScene s;
    Context::ContextBase context{nullptr};
    // Has to come before the meters are read from the parts, because the group needs a context and
    // a frame.
    s.hud->SetMeterContext(context, s.scene.frame);
    ASSERT_NE(s.Parts().meters, nullptr);
    const int band = 2;
    s.Band(band).SetFrequency(1000.0f);
    s.Band(band).SetGain(-12.0f);
    s.Band(band).SetEnabled(true);
    s.Band(band).GetOptions().threshold->SetValue(-40.0f);
    s.Select(band);
    UI::BuiltInEQOnlyControlsAndMeters& meters = *s.Parts().meters;
    using Providers = std::vector<Controller::BuiltInEqualizerViewController::MeterProvider*>;
    // The level feeds the gain meter, the dynamic gain feeds both the reduction and the addition
    // meter, and the peak hold feeds the readout. Swapped providers would still move the meters,
    // so the pointers themselves are compared.
    EXPECT_EQ(meters.GetGainMeter()->GetHostedWindow().GetResultProviders(),
              Providers{s.eq.controller->GetDynamicLevelMeter(band)});
    EXPECT_EQ(meters.GetGainReductionMeter()->GetHostedWindow().GetResultProviders(),
              Providers{s.eq.controller->GetDynamicGainMeter(band)});
    EXPECT_EQ(meters.GetGainAdditionMeter()->GetHostedWindow().GetResultProviders(),
              Providers{s.eq.controller->GetDynamicGainMeter(band)});
    EXPECT_EQ(meters.GetGainReadout()->GetHostedWindow().GetResultProviders(),
              Providers{s.eq.controller->GetDynamicGainPeakHoldMeter(band)});
    // Without this check, two lists that each hold a null provider would compare equal above.
    EXPECT_NE(s.eq.controller->GetDynamicGainMeter(band), nullptr);
    EXPECT_EQ(meters.GetThresholdSlider()->GetPropertyValue<Glass::SliderProperties::Controller>(),
              Glass::SliderProperties::Controller::ValueType(s.Band(band).GetOptions().threshold));
    // With no audio processed yet, the meters rest at their start values: the level at the bottom
    // of its range and the reduction at 0.
    EXPECT_EQ(meters.GetGainMeter()->GetHostedWindow().GetValue(), -80.0f);
    EXPECT_EQ(meters.GetGainReductionMeter()->GetHostedWindow().GetValue(), 0.0f);

    // Static: the disabled look.
    EXPECT_FALSE(meters.GetThresholdSlider()->IsEnabled());
    EXPECT_FALSE(meters.GetGainMeter()->GetHostedWindow().IsMeterEnabled());
    EXPECT_EQ(meters.GetDirectionLabel()->GetTextColor(), Glass::Color::FromRGB(0x808080, 1.0f));

    // Mode 0 reads "Down", 1 "Up", at once.
    Controller::EnumParam& mode = *s.Band(band).GetOptions().dynamicsMode;
    // Up is set first and Down second, so the text has to change at least once whatever the
    // starting mode. Mode 0 is left in place for the tone below, which is expected to reduce the
    // gain.
    mode.SetValue(1u);
    EXPECT_EQ(meters.GetDirectionLabel()->GetText(), "Up");
    mode.SetValue(0u);
    EXPECT_EQ(meters.GetDirectionLabel()->GetText(), "Down");

    s.SetDynamic(band, true);
    EXPECT_TRUE(meters.GetThresholdSlider()->IsEnabled());
    EXPECT_TRUE(meters.GetGainMeter()->GetHostedWindow().IsMeterEnabled());
    EXPECT_EQ(meters.GetDirectionLabel()->GetTextColor(), Glass::Color::FromRGB(0x74828C, 1.0f));

    // A loud 1 kHz tone through the element: the band reduces, and both gain meters show it.
    // Block by block, the UI side serving the queues after each, as a host runs it.
    std::vector<float> block(EqControlTest::BuiltInEqualizer::kBlock);
    // Counts samples across blocks, so the sine runs on without a jump at block borders. At 48000
    // samples per second one cycle takes 48 samples.
    std::size_t at = 0;
    for (int b = 0; b < 100; ++b) {
        // A peak of 0.5 is about -6 dB, far above the threshold of -40 set earlier, and the tone
        // sits on the band's own 1000 Hz.
        for (float& v : block)
            v = 0.5f * static_cast<float>(
                           std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(at++) / 48000.0));
        s.eq.Process(block);
        s.eq.set.ServiceCommandQueues();
    }
    const float reduction = meters.GetGainReductionMeter()->GetHostedWindow().GetValue();
    // A loose bound: it asks for a clear reduction and does not pin the amount, which depends on
    // the detector.
    EXPECT_LT(reduction, -1.0f);
    // Both meters have the same provider, so they hold the same negative value; their scale and
    // range decide which of them draws it.
    EXPECT_EQ(meters.GetGainAdditionMeter()->GetHostedWindow().GetValue(), reduction);
    EXPECT_GT(meters.GetGainMeter()->GetHostedWindow().GetValue(), -80.0f);
}

// The group's three meters, readout and slider as the column lays them out and styles them, and
// the readout's grey while the band is static.
TEST(EqualizerHUDThreaded, DynamicsGroupIsStyledAndPlacedInTheColumn)
{
    HUDScene s;
    Context::ContextBase context{nullptr};
    s.hud->SetMeterContext(context, s.scene.frame);
    s.Select(1);
    UI::BuiltInEQOnlyControlsAndMeters& group = *s.Parts().meters;
    Glass::View* column = s.Parts().dynamicsColumn;

    // An empty left and top mean that the meter is not placed absolutely. Parent is the view it
    // has to sit in: the column, or the reduction meter for the one nested there.
    struct Meter {
        const std::shared_ptr<Vuzizi::View<UI::SingleValueMeter>>& view;
        const char* name;
        std::uint32_t tick;
        UI::SliderScaleType scale;
        value_range<float> range;
        float start;
        std::optional<float> left, top;
        bool centreLine, track;
        Glass::View* parent;
    };
    // The two strips in the column are 4 wide and start at 91 and 98, which leaves a gap of 3
    // between them.
    const Meter table[] = {
        {group.GetGainMeter(),
         "Gain Meter",
         0xFFA5ACB2u,
         UI::SliderScaleType::MirroredLog,
         {-80.0f, 0.0f},
         -80.0f,
         91.0f,
         11.0f,
         true,
         true,
         column},
        {group.GetGainReductionMeter(),
         "Gain Reduction Meter",
         0xFFFF601Cu,
         UI::SliderScaleType::MirroredLog,
         {-80.0f, 0.0f},
         0.0f,
         98.0f,
         11.0f,
         true,
         true,
         column},
        // No start value of its own; it shares the reduction meter's strip.
        {group.GetGainAdditionMeter(),
         "Gain Addition Meter",
         0xFFFF601Cu,
         UI::SliderScaleType::Log,
         {0.0f, 80.0f},
         0.0f,
         std::nullopt,
         std::nullopt,
         false,
         false,
         group.GetGainReductionMeter().get()},
    };
    for (const Meter& m : table) {
        SCOPED_TRACE(m.name);
        UI::SingleValueMeter& w = m.view->GetHostedWindow();
        EXPECT_EQ(w.GetName().StdString(), m.name);
        EXPECT_EQ(m.view->GetIdentifier(), m.name);
        EXPECT_EQ(w.GetFrame(), &s.scene.frame);
        // The fallbacks given to ValueOr differ from the expected value, here by negating it, so a
        // property that was not set fails instead of passing by accident. Keep that when adding a
        // property.
        EXPECT_EQ(w.PropertyHolder::GetValue<bool>(String("Draw Center Line")).ValueOr(!m.centreLine),
                  m.centreLine);
        EXPECT_TRUE(w.PropertyHolder::GetValue<bool>(String("Convert result to dB")).ValueOr(false));
        EXPECT_EQ(w.PropertyHolder::GetValue<std::uint32_t>(String("Track Border Thickness")).ValueOr(9u),
                  0u);
        EXPECT_EQ(w.PropertyHolder::GetValue<bool>(String("Draw Track")).ValueOr(!m.track), m.track);
        EXPECT_EQ(w.PropertyHolder::GetValue<UI::SliderScaleType>(String("Meter Scale"))
                      .ValueOr(UI::SliderScaleType::Linear),
                  m.scale);
        const value_range<float> range =
            w.PropertyHolder::GetValue<value_range<float>>(String("Range")).ValueOr({});
        EXPECT_EQ(range.min, m.range.min);
        EXPECT_EQ(range.max, m.range.max);
        EXPECT_EQ(w.PropertyHolder::GetValue<std::uint32_t>(String("Track Alpha Disabled")).ValueOr(0u),
                  120u);
        EXPECT_EQ(w.PropertyHolder::GetValue<std::uint32_t>(String("Track Color")).ValueOr(0u), 0xFF434C54u);
        EXPECT_EQ(w.PropertyHolder::GetValue<std::uint32_t>(String("Tick Color")).ValueOr(0u), m.tick);
        EXPECT_EQ(w.PropertyHolder::GetValue<float>(String("Start Value")).ValueOr(1.0f), m.start);
        const Glass::Flex& flex = m.view->GetFlex();
        // Absolute placement has to agree with the table in both directions: a meter with no
        // position must not be absolute either.
        EXPECT_EQ(flex.GetFlexPosition() == Glass::FlexPosition::Absolute, m.left.has_value());
        if (m.left) {
            EXPECT_EQ(flex.GetPosition(Glass::FlexEdge::Left), *m.left);
            EXPECT_EQ(flex.GetPosition(Glass::FlexEdge::Top), *m.top);
        }
        EXPECT_EQ(flex.GetWidth(), 4.0f);
        EXPECT_EQ(flex.GetHeight(), 61.0f);
        EXPECT_EQ(m.view->GetParent().lock().get(), m.parent);
    }

    // The readout stands right of the word, in the word's row.
    UI::SingleValueReadout& readout = group.GetGainReadout()->GetHostedWindow();
    EXPECT_EQ(group.GetGainReadout()->GetIdentifier(), "Gain Readout");
    EXPECT_TRUE(readout.PropertyHolder::GetValue<bool>(String("Convert result to dB")).ValueOr(false));
    EXPECT_EQ(readout.PropertyHolder::GetValue<String>(String("Suffix")).ValueOr(String("?")).StdString(),
              "");
    EXPECT_EQ(readout.PropertyHolder::GetValue<UI::HAlignment>(String("Horizontal Alignment"))
                  .ValueOr(UI::HAlignment::Left),
              UI::HAlignment::Right);
    const Glass::Flex& readoutFlex = group.GetGainReadout()->GetFlex();
    EXPECT_EQ(readoutFlex.GetWidth(), 28.0f);
    EXPECT_EQ(readoutFlex.GetHeight(), 15.0f);
    EXPECT_EQ(readoutFlex.GetPosition(Glass::FlexEdge::Top), 2.0f);
    // The row is reached through the label's parent, so the checks below hold the word and the
    // readout to the same row. The lock may give null, hence the assertion before it is used.
    const auto row = group.GetDirectionLabel()->GetParent().lock();
    ASSERT_TRUE(row);
    EXPECT_EQ(group.GetGainReadout()->GetParent().lock(), row);
    EXPECT_EQ(row->GetParent().lock().get(), column);
    EXPECT_EQ(row->GetFlex().GetWidth(), 67.0f);
    EXPECT_EQ(row->GetFlex().GetJustifyContent(), Glass::JustifyContent::SpaceBetween);
    EXPECT_EQ(row->GetFlex().GetPosition(Glass::FlexEdge::Bottom), 3.0f);
    s.Layout();
    // The two X values can be compared because both views have the same parent, as checked above.
    // The layout just before makes the frames current.
    EXPECT_GE(group.GetGainReadout()->GetFrame().X(),
              group.GetDirectionLabel()->GetFrame().X() + group.GetDirectionLabel()->GetFrame().Width());

    // The threshold slider: vertical, no readout, tall enough for its handle to reach both meter ends.
    Glass::Slider& slider = *group.GetThresholdSlider();
    namespace SP = Glass::SliderProperties;
    EXPECT_EQ(slider.GetPropertyValue<SP::Orientation>(), Glass::Orientation::vertical);
    EXPECT_EQ(slider.GetPropertyValue<SP::DisplayMode>(), SP::LabelAndReadoutDisplayMode::Hidden);
    EXPECT_EQ(slider.GetPropertyValue<SP::TextImageSpacing>(), 0.0f);
    EXPECT_EQ(slider.GetPropertyValue<Glass::AccessibilityProperties::Name>(), "Threshold");
    EXPECT_EQ(slider.GetToolTip(),
              "Determines the signal level at which dynamic processing is triggered for the selected band");
    EXPECT_EQ(slider.GetFlex().GetFlexPosition(), Glass::FlexPosition::Absolute);
    EXPECT_EQ(slider.GetFlex().GetPosition(Glass::FlexEdge::Left), 80.0f);
    EXPECT_EQ(slider.GetFlex().GetPosition(Glass::FlexEdge::Top), 6.0f);
    const auto handle = Glass::Image::MakeOptional(
        Glass::Resource::Path("UI/png/Equalizer/hud/thresh-handle.png"), Glass::ImageLoadMode{});
    ASSERT_TRUE(handle);
    // 61 is the height of the meters. One handle height on top of it leaves the handle's centre
    // exactly 61 to travel, however tall the image is.
    EXPECT_EQ(slider.GetFlex().GetHeight(), handle->size.height + 61.0f);
    EXPECT_EQ(slider.GetParent().lock().get(), column);

    // Static: the readout greys with the word; dynamic: light again.
    const auto textColor = [&readout] {
        return readout.PropertyHolder::GetValue<std::uint32_t>(String("Text Color")).ValueOr(0u);
    };
    EXPECT_EQ(textColor(), 0xFF808080u);
    EXPECT_FALSE(readout.IsEnabled());
    s.SetDynamic(1, true);
    EXPECT_EQ(textColor(), 0xFFEBEBEBu);
    EXPECT_TRUE(readout.IsEnabled());
}

// A band given without an index while the meters exist binds everything but the meters.
TEST(EqualizerHUDThreaded, ABandWithoutAnIndexSkipsTheMeters)
{
    HUDScene s;
    Context::ContextBase context{nullptr};
    s.hud->SetMeterContext(context, s.scene.frame);
    s.Select(3);
    // A copy of band 3's providers, to compare with after the other band is bound. The size check
    // below makes sure that the later comparison is not between two empty lists.
    const auto bound = s.Parts().meters->GetGainMeter()->GetHostedWindow().GetResultProviders();
    ASSERT_EQ(bound.size(), 1u);
    s.eq.controller->GetFirstSelectedBandsController()->SetSelectedBands({1});
    // Called directly, because Select would replace the missing index with the band's number. The
    // meters need that number to find their providers, so they stay on band 3 while the fields
    // move to band 1.
    s.hud->SetEQBandController(&s.Band(1), std::nullopt);
    EXPECT_EQ(s.hud->GetBand(), &s.Band(1));
    EXPECT_EQ(s.Parts().meters->GetGainMeter()->GetHostedWindow().GetResultProviders(), bound);
    EXPECT_EQ(s.Parts().frequency->GetValue()->GetController(), s.Band(1).GetOptions().frequency);
    EXPECT_EQ(s.Parts().enable->GetPropertyValue<Glass::UIControlProperties::InteractionName>(),
              "EQ: Band 2 Enable");

    // Another equalizer than the built-in one gets no meters.
    HUDScene remote(1);
    remote.hud->SetMeterContext(context, remote.scene.frame);
    EXPECT_EQ(remote.Parts().meters, nullptr);
}

// A post-initialised context that follows its built-in equalizer: the display takes that
// equalizer's bands and its meters.
TEST(EqualizerHUDThreaded, FollowsTheBuiltInEqualizerOfItsPluginContext)
{
    // No HUDScene here, since the equalizer has to come from the plugin context; the resources and
    // property types it would have set up are therefore prepared by hand.
    if (!Util::ResourceManager::Instance().IsLoaded())
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    Glass::RegisterControlsPropertyTypes();
    ContextTest::IsolatedSettings();
    Controller::InstallEqualizerViewControllers();
    // The order matters: the real factory is saved after the view controllers are installed and
    // before the fakes replace the subsystems. It is then put back into a copy of the fake set, so
    // that the built-in equalizer is real and the rest stays fake.
    const auto builtIn = Context::GetContextSubsystems().makeBuiltInEqualizerController;
    ASSERT_TRUE(builtIn);
    ContextTest::Subsystems fakes;
    fakes.Install();
    Context::ContextSubsystems subsystems = Context::GetContextSubsystems();
    subsystems.makeBuiltInEqualizerController = builtIn;
    Context::InstallContextSubsystems(subsystems);
    XqCore::Private::ConfigFileImpl settings{"SOFTWARE/Korvane/EqualizerHUDTest"};
    ContextTest::ModuleSet modules;
    Context::PlumblineContextBase context(ContextTest::MakeToken());
    // The context is initialised before a selection is applied, and the selection has to be
    // applied before the connection info is asked for its controller.
    context.OnPostInit(&modules.set, &settings);
    context.ApplySelection("__builtin__", "");
    const auto equalizer = std::dynamic_pointer_cast<Controller::BuiltInEqualizerViewController>(
        context.GetConnectionInfo().controller);
    ASSERT_NE(equalizer, nullptr);

    // Declared after the context, so the window and the panel are destroyed first and the panel
    // does not outlive the context it points to.
    GlassTest::Scene scene(R(0, 0, 800, 400));
    const auto hud = View::Make<UI::EqualizerHUD>(R(0, 0, 100, 100));
    scene.window->GetRootView()->AddChild(hud);
    // Takes the place of the source function used in HUDScene. It comes before the meter context
    // because the kind of equalizer decides whether there are meters at all.
    hud->SetPluginContext(&context);
    hud->SetMeterContext(context, scene.frame);
    ASSERT_NE(hud->GetParts().meters, nullptr);
    Rodedo::EQBandController& band = *equalizer->GetFirstEQController()->GetBand(3);
    equalizer->GetFirstSelectedBandsController()->SetSelectedBands({3});
    hud->SetEQBandController(&band, 3);
    EXPECT_EQ(hud->GetParts().frequency->GetValue()->GetController(), band.GetOptions().frequency);
    EXPECT_EQ(hud->GetParts().meters->GetGainReductionMeter()->GetHostedWindow().GetResultProviders(),
              std::vector<Controller::BuiltInEqualizerViewController::MeterProvider*>{
                  equalizer->GetDynamicGainMeter(3)});
    EXPECT_TRUE(hud->GetParts().expandTab->IsEnabled()) << "the built-in equalizer has dynamics";
}

// Both forms against images kept beside the tests (scripts/regen-canvas-goldens).
TEST(EqualizerHUDThreaded, BothFormsMatchTheirGoldensAtScaleOneAndTwo)
{
    HUDScene s;
    Context::ContextBase context{nullptr};
    s.hud->SetMeterContext(context, s.scene.frame);
    s.Band(0).SetFrequency(1250.0f);
    s.Band(0).SetGain(-4.5f);
    s.Band(0).SetQ(1.4f);
    s.Band(0).SetEnabled(true);
    s.Select(0);
    // A new panel is translucent, at 153, and would let the background show through in the
    // comparison.
    s.hud->GetBackingView()->SetOwnAlpha(255);
    // The collapsed form has to come first: dynamic mode expands the panel, and switching it off
    // again would not collapse it.
    for (const bool expanded : {false, true}) {
        if (expanded) {
            s.Band(0).GetOptions().threshold->SetValue(-24.0f);
            s.SetDynamic(0, true);
        }
        // Placed by hand in each round, after any mode change, so the panel stands at a known
        // spot. At 5 with a size of 343 x 100, the expanded form ends at 348 x 105, inside the 360
        // x 110 target.
        s.hud->GetFlex().SetPosition(Glass::FlexEdge::Left, 5.0f);
        s.hud->GetFlex().SetPosition(Glass::FlexEdge::Top, 5.0f);
        s.Layout();
        for (const float scale : {1.0f, 2.0f}) {
            UI::BaseMemoryDrawContext target{String("hud")};
            target.Resize({360, 110}, scale);
            // Gives the pixels around the panel a known opaque colour. The rectangle names the
            // last column and row, 359 and 109, not the width and height.
            target.FillRect({0, 359, 0, 109}, UI::DrawContext::DrawMode::Fill, 0xFF1E2127u, 255);
            UI::DrawWindow(target, s.scene.window->GetRootView()->GetBackingView());
            XqTest::CompareWithGolden(std::string(expanded ? "hud-expanded" : "hud-collapsed") +
                                          (scale == 1.0f ? "@1x.png" : "@2x.png"),
                                      target, 24);
        }
    }
}

} // namespace EqualizerHUDTest
