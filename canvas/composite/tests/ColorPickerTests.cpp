/*
 * Tests the colour picker as a whole: the colour it holds has to agree with its texts, labels,
 * markers, sliders and swatches, whichever of them was changed. Most tests set a colour on a
 * PickerScene, clear its record, act on one child control and look at the colour and the
 * announcements. The picker keeps hue, saturation and value as read back from whole-pixel markers,
 * so many expected values come from marker positions and not from the exact colour. The last test
 * covers the picker in its own tool window.
 */
#include "canvas/composite/ColorPicker.h"

#include "canvas/composite/ColorPickerGradient.h"
#include "canvas/composite/RGBASliderGroup.h"
#include "canvas/controls/Box.h"
#include "canvas/controls/ButtonGroup.h"
#include "canvas/controls/ComboBox.h"
#include "canvas/controls/MultiText.h"
#include "canvas/controls/PushButton.h"
#include "canvas/native/HostWindow.h"
#include "canvas/widgets/Edit.h"
#include "canvas/widgets/RadioButton.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/RGBASlider.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using UI::ColorPicker;
using UI::Point;
using UI::Rect;
using XqCore::Private::String;

std::string Label(UI::RadioButton* button) { return button->GetLabel()->GetText().StdString(); }

// A picker laid out at 400 x 300 under a root window, with every announcement recorded.
struct PickerScene : WidgetTest::WidgetScene {
    CanvasTest::TestWindow* root = new CanvasTest::TestWindow(&frame, nullptr, "root", Rect{0, 499, 0, 399}, 0xFF202020u);
    ColorPicker* picker = new ColorPicker(&frame, root, String("picker"));
    std::vector<std::uint32_t> changed;
    std::vector<std::uint32_t> edited;

    // The height is a parameter because the layout depends on it. The signals are connected after
    // the geometry is set, so layout leaves nothing in the records.
    explicit PickerScene(int height = 300)
    {
        picker->SetGeometry(0, 0, 400, height);
        picker->colorChanged.Connect(*root, [this](std::uint32_t c) { changed.push_back(c); });
        picker->colorEdited.Connect(*root, [this](std::uint32_t c) { edited.push_back(c); });
    }
    // The windows are deleted while the base scene's frame still exists.
    ~PickerScene() { delete root; }
    // Drops what the set-up announced, so that a test can count only its own action.
    void Forget()
    {
        changed.clear();
        edited.clear();
    }
    void Commit(const char* colour, const char* alpha)
    {
        // The alpha goes in first and not as user input. The colour text is the one that commits,
        // and the commit reads both fields, so in the reverse order it would see the old alpha.
        picker->GetAlphaEdit()->SetText(String(alpha));
        picker->GetColorEdit()->SetTextFromUser(String(colour));
    }
    std::string ColourText() const { return picker->GetColorEdit()->GetText().StdString(); }
    std::string AlphaText() const { return picker->GetAlphaEdit()->GetText().StdString(); }
};

TEST(ColorPicker, NewPickerIsOpaqueBlackInGradientMode)
{
    PickerScene s;
    EXPECT_EQ(s.picker->GetPickedColor(), 0xFF000000u);
    EXPECT_TRUE(s.changed.empty());
    EXPECT_EQ(s.ColourText(), "000000");
    EXPECT_EQ(s.AlphaText(), "FF");
    // The two bytes are the degree sign in UTF-8.
    EXPECT_EQ(Label(s.picker->GetRadioButton(0)), "H: 0\xC2\xB0");
    EXPECT_EQ(s.picker->GetComponentGroup()->GetSelectedId(), std::optional<std::uint32_t>(0u));
    EXPECT_TRUE(s.picker->GetGradient2D()->IsVisible());
    // The slider groups exist from the start and are only hidden in gradient mode.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(s.picker->GetSliderGroup(i)->IsVisible());
    // Setting the colour it holds changes nothing.
    s.picker->SetPickedColor(0xFF000000u);
    EXPECT_TRUE(s.changed.empty());
}

// One announcement with the final colour, none of the half-written ones, and colorEdited only
// for the picker's own controls.
TEST(ColorPicker, SetPickedColorAnnouncesOnceWithTheFinalColour)
{
    PickerScene s;
    s.picker->SetPickedColor(0x80336699u);
    // Comparing the whole list proves both the number of announcements and that no mixture of old
    // and new channels was sent.
    EXPECT_EQ(s.changed, (std::vector<std::uint32_t>{0x80336699u}));
    EXPECT_TRUE(s.edited.empty());
    EXPECT_EQ(s.picker->GetPickedColor(), 0x80336699u);
    EXPECT_EQ(s.ColourText(), "336699");
    EXPECT_EQ(s.AlphaText(), "80");
    EXPECT_EQ(s.picker->GetSwatch()->GetStoredColor(), 0x80336699u);
    EXPECT_EQ(s.picker->GetSwatch()->GetOwnAlpha(), 0x80);
    EXPECT_EQ(s.picker->GetSliderGroup(2)->GetRGBASlider()->GetBaseColor(), 0x80336699u);
    // The HSV state holds the markers' whole-pixel values: hue 210 degrees on a 280-row strip.
    const auto* strip = s.picker->GetGradient1D();
    // The strip is 290 rows high in this layout, so 289 * 210 / 360 = 168.6 is cut to row 168.
    // That row reads back as 168 / 289 of a turn, or 209.3 degrees, which is why the label shows
    // 209 for a colour whose hue is 210.
    EXPECT_EQ(strip->GetPosition(), static_cast<int>((strip->Height() - 1) * (210.0 / 360.0)));
    EXPECT_DOUBLE_EQ(s.picker->GetHSV()[0], strip->PositionToValue(strip->GetPosition()));
    const auto f = s.picker->GetGradient2D()->PointToValues(s.picker->GetGradient2D()->GetPoint());
    EXPECT_DOUBLE_EQ(s.picker->GetHSV()[1], f[0]);
    EXPECT_DOUBLE_EQ(s.picker->GetHSV()[2], f[1]);
    EXPECT_EQ(Label(s.picker->GetRadioButton(0)), "H: 209\xC2\xB0");
}

TEST(ColorPicker, CommittedTextsTakeTheirAlphaFromTheRightPlace)
{
    struct Case {
        const char* colour;
        const char* alpha;
        std::uint32_t expected;
    };
    // Without a leading # a suffix after the dot beats the alpha field; with it the alpha field
    // wins. An alpha field that cannot be read falls back to the suffix, and without a suffix to
    // FF. Spaces and lower case are accepted.
    for (const Case& c : {Case{"00FF00", "80", 0x8000FF00u}, Case{"00FF00.40", "80", 0x4000FF00u},
                          Case{"#00FF00.40", "80", 0x8000FF00u}, Case{" 00ff00 ", "zz", 0xFF00FF00u},
                          Case{"#00FF00.40", "zz", 0x4000FF00u}}) {
        SCOPED_TRACE(c.colour);
        // A new picker for each case starts from opaque black, so each commit is a real change and
        // the records hold one entry.
        PickerScene s;
        s.Commit(c.colour, c.alpha);
        EXPECT_EQ(s.picker->GetPickedColor(), c.expected);
        EXPECT_EQ(s.changed, (std::vector<std::uint32_t>{c.expected}));
        EXPECT_EQ(s.edited, (std::vector<std::uint32_t>{c.expected}));
    }
}

TEST(ColorPicker, RejectedOrUnchangedTextsLeaveTheColour)
{
    PickerScene s;
    // This hue shows the rounding: 120 degrees lands on row 96 of 289, which reads back as 119.6.
    // A colour rebuilt from the markers would gain a red of about 2, so a rejected text has to
    // restore the held colour itself.
    s.picker->SetPickedColor(0xFF00FF00u);
    s.Forget();
    s.Commit("qq", "12");
    // Not moved by the rounding of the markers either.
    EXPECT_EQ(s.ColourText(), "00FF00");
    // The alpha text was readable, but it is put back too: a rejected colour discards the whole
    // entry.
    EXPECT_EQ(s.AlphaText(), "FF");
    EXPECT_EQ(s.picker->GetPickedColor(), 0xFF00FF00u);
    EXPECT_TRUE(s.changed.empty());
    // The same colour typed differently keeps the text as typed.
    s.Commit("#00ff00", "FF");
    // The text is rewritten only after a rejection or a change of colour, so here the # and the
    // lower case stay.
    EXPECT_EQ(s.ColourText(), "#00ff00");
    EXPECT_TRUE(s.changed.empty());
}

TEST(ColorPicker, HueStripOnAGreyKeepsItGreyAndShowsTheHue)
{
    PickerScene s;
    s.picker->SetPickedColor(0xFF808080u);
    s.Forget();
    auto* strip = s.picker->GetGradient1D();
    strip->OnLeftMouseDown({7, strip->Height() / 2}, 0);
    strip->OnMouseMove({7, strip->Height() / 4}, 0);
    strip->OnLeftMouseUp({7, strip->Height() / 4}, 0);
    EXPECT_EQ(s.picker->GetPickedColor(), 0xFF808080u);
    // The press and the move each announce although the colour stays the same, because the hue
    // behind it changed. The release adds nothing.
    EXPECT_EQ(s.changed.size(), 2u);
    EXPECT_EQ(s.edited.size(), 2u);
    const double hue = strip->PositionToValue(strip->GetPosition());
    // In a strip of 290 rows, y = 72 is position 289 - 72 = 217, and 217 / 289 is about 0.75.
    EXPECT_GT(hue, 0.7);
    EXPECT_EQ(s.picker->GetHSV()[0], hue);
    EXPECT_EQ(Label(s.picker->GetRadioButton(0)),
              "H: " + String::NumberDouble(hue * 360.0, 0).StdString() + "\xC2\xB0");
    // A slider that leaves the colour grey resets the hue and sends the marker to the bottom.
    s.picker->GetChannelParam(0).SetValue(100.0f);
    // The first two steps pass through 100, 128, 128 and 100, 100, 128, which have a hue. Only the
    // third step ends on a grey and resets the hue.
    s.picker->GetChannelParam(1).SetValue(100.0f);
    s.picker->GetChannelParam(2).SetValue(100.0f);
    EXPECT_EQ(s.picker->GetPickedColor(), 0xFF646464u);
    EXPECT_EQ(s.picker->GetHSV()[0], 0.0);
    EXPECT_EQ(strip->GetPosition(), 0);
    EXPECT_EQ(s.edited.back(), 0xFF646464u);
}

TEST(ColorPicker, GreyFromTheTopOfTheHueStripLeavesTheMarkerThere)
{
    PickerScene s;
    // Hue 0 at the top of the strip, reached through an inner row; one slider then makes it grey.
    s.picker->SetPickedColor(0xFF804040u);
    auto* strip = s.picker->GetGradient1D();
    // The marker starts at the bottom, and a direct jump to the top would be refused. The press at
    // y = 5 puts it on an inner row first, and the move above the strip then clamps to the top.
    strip->OnLeftMouseDown({7, 5}, 0);
    strip->OnMouseMove({7, -20}, 0);
    ASSERT_EQ(strip->GetPosition(), strip->Height() - 1);
    ASSERT_EQ(s.picker->GetPickedColor(), 0xFF804040u);
    s.picker->GetChannelParam(0).SetValue(64.0f);
    EXPECT_EQ(s.picker->GetPickedColor(), 0xFF404040u);
    // Sending the marker to the bottom would be a jump from one red end to the other, which the
    // strip refuses. The marker therefore stays while the stored hue still becomes 0.
    EXPECT_EQ(strip->GetPosition(), strip->Height() - 1);
    EXPECT_EQ(s.picker->GetHSV()[0], 0.0);
}

TEST(ColorPicker, ComponentButtonsReModeBothGradients)
{
    PickerScene s;
    s.picker->SetPickedColor(0xFF336699u);
    s.Forget();
    // The saturation is the field's whole-pixel one.
    const double saturation = s.picker->GetHSV()[1];
    // The exact saturation is 102 / 153 = 2/3. The field rounds it to the nearest of 289 steps, so
    // it can be off by half a step; here it is 193 / 289.
    EXPECT_NEAR(saturation, 2.0 / 3.0, 0.5 / 289);
    s.picker->SelectActiveComponent(1);
    EXPECT_EQ(s.picker->GetGradient1D()->GetMode(), 1u);
    EXPECT_EQ(s.picker->GetGradient2D()->GetMode(), 1u);
    auto* strip = s.picker->GetGradient1D();
    EXPECT_EQ(strip->GetPosition(), static_cast<int>((strip->Height() - 1) * saturation));
    EXPECT_EQ(s.picker->GetComponentGroup()->GetSelectedId(), std::optional<std::uint32_t>(1u));
    EXPECT_EQ(Label(s.picker->GetRadioButton(0)), "H: 209\xC2\xB0");
    EXPECT_EQ(Label(s.picker->GetRadioButton(1)), "S: 67%");
    EXPECT_EQ(Label(s.picker->GetRadioButton(2)), "V: 60%");
    EXPECT_EQ(s.picker->GetPickedColor(), 0xFF336699u);
    // Choosing another component only changes how the colour is shown, so it does not count as an
    // edit.
    EXPECT_TRUE(s.edited.empty());
    // The field now spans hue and value with the saturation fixed.
    EXPECT_DOUBLE_EQ(s.picker->GetGradient2D()->GetFixedComponent(), s.picker->GetHSV()[1]);
    // No button has the id 7, so the group ends up with nothing selected.
    s.picker->SelectActiveComponent(7);
    EXPECT_FALSE(s.picker->GetComponentGroup()->GetSelectedId().has_value());
}

// Inclusive rectangles: a child placed "right + 5" starts four pixels after the last one.
TEST(ColorPicker, LayoutFollowsThePickerSize)
{
    PickerScene s;
    ColorPicker& p = *s.picker;
    struct Case {
        const char* name;
        Rect rect;
    };
    // The case rectangles are for 400 x 300 and follow from one another: the field ends at 294,
    // the strip starts at 299 and ends at 313, and the box starts at 318. The slider groups lie 40
    // pixels apart over the field's area, which works because the two are not shown together. The
    // 100 checkers form ten rows of ten 6-pixel squares.
    for (const Case& c : {Case{"ColorPicker Gradient 2D", {5, 294, 5, 294}}, Case{"ColorPicker Gradient 1D", {299, 313, 5, 294}},
                          Case{"RGBASliderGroup 0", {30, 249, 72, 96}}, Case{"RGBASliderGroup 1", {30, 249, 112, 136}},
                          Case{"RGBASliderGroup 3", {30, 249, 192, 216}}, Case{"ColorPicker Box", {318, 377, 5, 64}},
                          Case{"Checker 0", {318, 323, 5, 10}}, Case{"Checker 99", {372, 377, 59, 64}},
                          Case{"Color Edit", {323, 382, 75, 92}}, Case{"Alpha Edit", {362, 381, 94, 111}},
                          Case{"Accept Button", {323, 392, 250, 269}}}) {
        UI::Window* child = p.FindChild(String(c.name));
        // The lookup is by name, so renaming a child fails here before its rectangle is read.
        ASSERT_NE(child, nullptr) << c.name;
        EXPECT_EQ(child->GetRect(), c.rect) << c.name;
    }
    // Checker 11 is one row down and one column in, so it has to have the darker grey; Checker 1
    // is only one column in and is lighter. Colours chosen by the index alone would make these two
    // odd squares equal.
    EXPECT_EQ(p.FindChild(String("Checker 11"))->GetStoredColor(), 0xFF646464u);
    EXPECT_EQ(p.FindChild(String("Checker 1"))->GetStoredColor(), 0xFF969696u);
    EXPECT_EQ(p.GetRadioButton(0)->GetRect().top, 111 + 6);
    EXPECT_EQ(p.GetRadioButton(1)->GetRect().top, 117 + p.GetRadioButton(0)->Height() + 2);
    // The channel letters stand 15 pixels left of their groups, in the picker.
    EXPECT_EQ(p.FindChild(String("RGBASliderGroup 2 Label"))->GetRect().left, 15);
}

TEST(ColorPicker, NoteShowsOnlyAboveHeight325)
{
    // The two heights lie on either side of the limit, which itself still hides the note.
    for (const int height : {325, 326}) {
        PickerScene s(height);
        UI::MultiText* note = s.picker->GetInaccuracyNote();
        const int lastRadio = s.picker->GetRadioButton(2)->GetRect().bottom;
        EXPECT_EQ(note->IsVisible(), height == 326);
        const int above = height == 326 ? note->GetRect().bottom : lastRadio;
        // A hidden note takes up no room, so the combo box moves up below the last radio button.
        // The note keeps its own place either way.
        EXPECT_EQ(s.picker->GetSwatchesComboBox()->GetRect().top, above + 25);
        EXPECT_EQ(note->GetRect().top, lastRadio + 5);
    }
}

TEST(ColorPicker, LabelsShowWholeNumbers)
{
    PickerScene s;
    // Hue 180 degrees lands on a pixel of a 291-pixel field; value 254 / 255 on a 1000-row strip.
    s.picker->SetGeometry(0, 0, 401, 1010);
    s.picker->SelectActiveComponent(2);
    s.picker->SetPickedColor(0xFF00FEFEu);
    EXPECT_EQ(Label(s.picker->GetRadioButton(0)), "H: 180\xC2\xB0");
    EXPECT_EQ(Label(s.picker->GetRadioButton(2)), "V: 100%");
}

TEST(ColorPicker, SwatchesKeepTheCallersOrderAndClearOnAnotherColour)
{
    WidgetTest::WidgetScene s;
    // This picker has no parent window, so the test deletes it at the end.
    auto* picker = new ColorPicker(&s.frame, String("picker"), {0xFFFF0000u, 0x4000FF00u, 0xFF0000FFu});
    picker->SetGeometry(0, 0, 400, 300);
    std::vector<std::uint32_t> edited;
    picker->colorEdited.Connect(s.frame, [&](std::uint32_t c) { edited.push_back(c); });
    UI::ComboBox* combo = picker->GetSwatchesComboBox();
    // The alpha suffix appears only for a colour that is not opaque, while the item colours carry
    // the alpha in each case.
    EXPECT_EQ(combo->items, (std::vector<String>{String("FF0000"), String("00FF00.40"), String("0000FF")}));
    EXPECT_EQ(combo->itemColors, (std::vector<unsigned int>{0xFFFF0000u, 0x4000FF00u, 0xFF0000FFu}));
    combo->ChooseItem(1);
    EXPECT_EQ(picker->GetPickedColor(), 0x4000FF00u);
    EXPECT_EQ(edited, (std::vector<std::uint32_t>{0x4000FF00u}));
    EXPECT_TRUE(combo->selection.valid);
    // Raising the alpha to 255 keeps the RGB part, yet the colour no longer equals the chosen
    // swatch, so the selection is cleared.
    picker->GetChannelParam(3).SetValue(255.0f);
    EXPECT_FALSE(combo->selection.valid);
    delete picker;
}

TEST(ColorPicker, SlidersModeShowsTheGroupsWithReadouts)
{
    PickerScene s;
    s.picker->GetControlModeComboBox()->ChooseItem(1);
    EXPECT_FALSE(s.picker->GetGradient2D()->IsVisible());
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(s.picker->GetSliderGroup(i)->IsVisible());
        EXPECT_TRUE(s.picker->GetSliderGroup(i)->GetRGBASlider()->IsReadoutVisible());
    }
    // The strip belongs to both modes; only the field and the slider groups change places.
    EXPECT_TRUE(s.picker->GetGradient1D()->IsVisible());
    // A slider move is the user's.
    s.Forget();
    // The end of the range is the full channel value, so red goes from 0 to 255 on the black the
    // picker started with.
    s.picker->GetSliderGroup(0)->GetRGBASlider()->SetPosition(s.picker->GetSliderGroup(0)->GetRGBASlider()->GetRange());
    EXPECT_EQ(s.picker->GetPickedColor(), 0xFFFF0000u);
    EXPECT_EQ(s.edited.back(), 0xFFFF0000u);
    EXPECT_EQ(s.ColourText(), "FF0000");
    s.picker->GetControlModeComboBox()->ChooseItem(0);
    EXPECT_TRUE(s.picker->GetGradient2D()->IsVisible());
    EXPECT_FALSE(s.picker->GetSliderGroup(3)->IsVisible());
}

TEST(ColorPicker, AcceptAndCancelOnlySignal)
{
    PickerScene s;
    int accepted = 0;
    int rejected = 0;
    s.picker->accepted.Connect(*s.root, [&] { ++accepted; });
    s.picker->rejected.Connect(*s.root, [&] { ++rejected; });
    s.picker->GetAcceptButton()->Clicked.Emit();
    s.picker->GetRejectButton()->Clicked.Emit();
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(rejected, 1);
    EXPECT_EQ(s.picker->GetAcceptButton()->GetRect().top, 250);
    // The first button ends at 269, since both edges count, and the second starts three pixels
    // below that edge.
    EXPECT_EQ(s.picker->GetRejectButton()->GetRect().top, 250 + 19 + 3);
}

TEST(ColorPicker, ToolWindowHidesOnCloseAcceptAndCancel)
{
    XqTest::IsolatedRegistryRoots();
    WidgetTest::HeadlessScene s;
    // The host is declared after the scene, so it is destroyed before the scene's canvas. The
    // picker pointer owns nothing; the picker lives as the root window of the host's frame.
    std::unique_ptr<UI::Native::HostWindow> host;
    ColorPicker* picker = nullptr;
    ColorPicker::OpenInHostWindow(&s.canvas, {0xFF123456u}, host, picker);
    ASSERT_TRUE(host);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(host->GetFrame()->GetRootWindow(), picker);
    EXPECT_EQ(host->GetTitle().StdString(), "Choose Color");
    EXPECT_EQ(host->GetMinimumWidth(), std::optional<int>(300));
    EXPECT_EQ(host->GetMinimumHeight(), std::optional<int>(300));
    EXPECT_TRUE(host->GetStyle().toolWindow);
    EXPECT_FALSE(host->GetStyle().minimizeBox);
    EXPECT_EQ(picker->GetSwatches(), (std::vector<std::uint32_t>{0xFF123456u}));
    EXPECT_EQ(host->GetGeometryKey().StdString(), "Color Picker");
    // The rounds close the window by request, by accepting and by cancelling. Each only hides it
    // and leaves the picker as its root, which is what lets the next round show the same window
    // again.
    for (int round = 0; round < 3; ++round) {
        host->Show(true);
        ASSERT_TRUE(host->IsVisible());
        if (round == 0)
            host->RequestClose();
        else
            (round == 1 ? picker->accepted : picker->rejected).Emit();
        EXPECT_FALSE(host->IsVisible()) << round;
        EXPECT_EQ(host->GetFrame()->GetRootWindow(), picker);
    }
}

} // namespace
