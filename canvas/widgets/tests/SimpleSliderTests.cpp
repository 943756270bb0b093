/*
 * Tests a slider that carries its own value, label and readout. Values set in code map linearly
 * onto pixel positions and are not reported, whereas user input, simulated by emitting the
 * slider's signals or pressing with Alt held, changes the value and reaches ValueChanged. The
 * readout formats that value with precision, sign, units and scale. SliderScene supplies
 * solid-colour images and a recording font, so the drawing tests can tell from a row of pixels
 * which image covered which columns.
 */
#include "canvas/widgets/SimpleSlider.h"

#include "canvas/draw/tests/ImageFolder.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace SimpleSliderTests {

namespace {

using UI::SimpleSlider;
using WidgetTest::checked_value;
using WidgetTest::Point;
using WidgetTest::Rect;
using WidgetTest::String;

// Each image gets a colour of its own, so a column's colour names the image on top. The list below
// writes red, green, blue, alpha, these constants alpha first: 204060ff there is 0xFF204060 here.
constexpr std::uint32_t kBackground = 0xFF204060u;
constexpr std::uint32_t kOverlay = 0xFF40C040u;
constexpr std::uint32_t kTrackLeft = 0xFFAA0000u, kTrackFill = 0xFF0000AAu, kTrackRight = 0xFF00AA00u;
constexpr std::uint32_t kThumbLeft = 0xFFFFFF00u, kThumbFill = 0xFF00FFFFu, kThumbRight = 0xFFFF00FFu;

// The slider's images at the sizes that ship, in solid colours.
const char* const kImages = "UI/png/Slider_Center_Background.png 95 13 204060ff\n"
                            "UI/png/Slider_Center_Overlay.png 95 13 40c040ff\n"
                            "UI/png/ScrollBar_TrackLeft.png 8 16 aa0000ff\n"
                            "UI/png/ScrollBar_TrackRight.png 8 16 00aa00ff\n"
                            "UI/png/ScrollBar_TrackHFill.png 1 16 0000aaff\n"
                            "UI/png/ScrollBar_ThumbLeft.png 6 12 ffff00ff\n"
                            "UI/png/ScrollBar_ThumbRight.png 6 12 ff00ffff\n"
                            "UI/png/ScrollBar_ThumbHFill.png 1 12 00ffffff\n";

// The three-part track look, which the simple slider itself never picks.
class TrackSlider : public SimpleSlider {
public:
    TrackSlider(UI::Frame* frame, UI::Window* parent) : SimpleSlider(frame, parent, String("track"), String())
    {
        // The base constructor leaves the centre images on; switching them off brings in the left,
        // fill and right parts.
        SetUseCenterImages(false);
    }
};

struct SliderScene : WidgetTest::HeadlessScene {
    std::shared_ptr<WidgetTest::RecordingFont> font = std::make_shared<WidgetTest::RecordingFont>();
    ControlTest::ImageFolder images{kImages};
    CanvasTest::TestWindow* root;
    SimpleSlider* slider;
    std::vector<float> changed;

    explicit SliderScene(const char* label = "Gain")
    {
        // Set before any window is built, so that label and readout are measured with this font.
        canvas.SetFont(0, font);
        root = new CanvasTest::TestWindow(&frame, nullptr, "root", Rect{0, 399, 0, 199}, 0xFF000000u);
        slider = new SimpleSlider(&frame, root, String("slider"), String(label));
        slider->ValueChanged.Connect(*slider, [this](float v) { changed.push_back(v); });
    }
    ~SliderScene() { delete root; }
    std::string Readout() const { return slider->GetReadoutText().StdString(); }
    // First and last column of a row in the colour, or nothing.
    static std::vector<int> Span(const UI::OffscreenMemoryDrawContext& dc, std::uint32_t colour, int row)
    {
        // Alpha is forced to opaque before comparing, so only red, green and blue count. The
        // result is the outer bounds: one matching column x gives {x, x}, and gaps in between do
        // not show.
        const auto buffer = dc.GetBuffer();
        std::vector<int> found;
        for (int x = 0; x < buffer->size.width; ++x)
            if ((buffer->bits[row * buffer->stride + x] | 0xFF000000u) == colour)
                found.push_back(x);
        return found.empty() ? found : std::vector<int>{found.front(), found.back()};
    }
};

} // namespace

TEST(SimpleSlider, ValuesMapLinearlyOntoPositionsAndBack)
{
    SliderScene s;
    // The centre background fixes the size, so that the positions run from 0 to 80.
    ASSERT_EQ(s.slider->Width(), 95);
    // 95 pixels less 15 leave 80, and the default range of -1 to 1 is spread over them: 0.5 gives
    // (0.5 + 1) / 2 * 80 = 60, and 0.01 gives 40.4, which lands on 40.
    ASSERT_EQ(s.slider->GetRange(), 80u);
    // Right after construction the position is not derived from the value: setting the same
    // value changes nothing.
    s.slider->SetValue(0.0f);
    EXPECT_EQ(s.slider->GetPosition(), 0u);
    for (const auto& [value, position] : std::vector<std::pair<float, unsigned>>{{0.5f, 60}, {-1, 0}, {1, 80}, {0.01f, 40}})
    {
        s.slider->SetValue(value);
        EXPECT_EQ(s.slider->GetPosition(), position) << value;
    }
    // Stands for a user's move to position 20: 20 / 80 * 2 - 1 = -0.5. This is the one change in
    // the test that ValueChanged reports.
    s.slider->UserPositionChanged.Emit(20u);
    EXPECT_FLOAT_EQ(s.slider->GetValue(), -0.5f);
    EXPECT_EQ(s.changed, std::vector<float>{-0.5f});
    EXPECT_EQ(s.Readout(), "-0.5");

    s.slider->SetRange({0, 10});
    s.slider->SetValue(20.0f);
    s.slider->SetRange({0, 10});
    EXPECT_FLOAT_EQ(s.slider->GetValue(), 10.0f);
    EXPECT_EQ(s.slider->GetPosition(), 80u);
    // A value far outside the range lands on an end.
    s.slider->SetValue(1e30f);
    EXPECT_EQ(s.slider->GetPosition(), 80u);
    // Converting NaN to an unsigned number is undefined in C++, so it needs a defined position of
    // its own, the low end.
    s.slider->SetValue(NAN);
    EXPECT_EQ(s.slider->GetPosition(), 0u);
    EXPECT_EQ(s.changed.size(), 1u) << "setters report nothing";
}

TEST(SimpleSlider, TypedTextIsClampedAndAlwaysReported)
{
    struct Case {
        const char* typed;
        float value;  // NAN: ignored
        unsigned position;
    };
    // Each row starts from 0.5 at position 60. 1e40 does not fit a float but is still a finite
    // number, so it is clamped to 1, while nan and -inf are dropped like plain words.
    const Case cases[] = {{"5", 1.0f, 80},    {"0", 0.0f, 40},      {"-0.25", -0.25f, 30}, {"1e40", 1.0f, 80},
                          {"abc", NAN, 60},   {"nan", NAN, 60},     {"-inf", NAN, 60},     {"0.5", 0.5f, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SliderScene s;
        s.slider->SetValue(0.5f);
        s.slider->ReadoutTextEntered.Emit(String(c.typed));
        // NaN marks an ignored row and compares unequal even to itself, hence the test by isnan.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(s.changed.empty());
            EXPECT_FLOAT_EQ(s.slider->GetValue(), 0.5f);
        } else {
            // Also the current value again.
            EXPECT_EQ(s.changed, std::vector<float>{c.value});
            EXPECT_FLOAT_EQ(s.slider->GetValue(), c.value);
        }
        EXPECT_EQ(s.slider->GetPosition(), c.position);
    }
}

TEST(SimpleSlider, TheReadoutShowsTheScaledValueWithSignAndUnits)
{
    struct Case {
        float value;
        checked_value<int> precision;
        bool plus;
        const char* units;
        float scale;
        const char* text;
    };
    // An empty precision and -1 both fall back to one decimal. The sign follows the rounded text,
    // not the value: -0.01 shows 0.0 without a minus, and 0.3 at no decimals shows 0 without a
    // plus.
    const Case cases[] = {
        {0.26f, {}, false, "", 1, "0.3"},     {-0.5f, {}, false, "", 1, "-0.5"},   {0.0f, {}, false, "", 1, "0.0"},
        {-0.01f, {}, false, "", 1, "0.0"},    {-0.3f, 0, false, "", 1, "0"},       {0.5f, -1, false, "", 1, "0.5"},
        {0.5f, {}, true, "", 1, "+0.5"},      {0.0f, {}, true, "", 1, "0.0"},      {0.3f, 0, true, "", 1, "0"},
        {-0.5f, {}, true, "", 1, "-0.5"},     {0.5f, {}, false, " dB", 1, "0.5 dB"}, {0.5f, {}, false, "", 100, "50.0"},
    };
    for (const Case& c : cases) {
        SliderScene s;
        s.slider->SetValue(c.value);
        s.slider->SetReadoutPrecision(c.precision);
        s.slider->SetShowPlusSign(c.plus);
        s.slider->SetReadoutUnits(String(c.units));
        s.slider->SetReadoutScale(c.scale);
        EXPECT_EQ(s.Readout(), c.text) << c.value;
    }
    SliderScene s;
    // A fixed text outlasts new values, new units and user moves.
    s.slider->SetReadoutText(String("fixed"));
    s.slider->SetValue(0.75f);
    s.slider->SetReadoutUnits(String("%"));
    s.slider->UserPositionChanged.Emit(10u);
    EXPECT_EQ(s.Readout(), "fixed");
}

TEST(SimpleSlider, AltClickRestoresTheDefaultOrGoesToTheBaseSlider)
{
    SliderScene s;
    int baseAlt = 0;
    s.slider->AltClicked.Connect(*s.slider, [&] { ++baseAlt; });
    s.HoldAlt(true);
    // With no default value set, the click is left to the base slider's AltClicked and the value
    // stays.
    EXPECT_TRUE(s.slider->OnLeftMouseDown({5, 5}, 0));
    EXPECT_EQ(baseAlt, 1);
    EXPECT_TRUE(s.changed.empty());

    s.slider->SetDefaultValue(0.5f);
    EXPECT_TRUE(s.slider->OnLeftMouseDown({5, 5}, 0));
    EXPECT_FLOAT_EQ(s.slider->GetValue(), 0.5f);
    EXPECT_EQ(s.slider->GetPosition(), 60u);
    EXPECT_EQ(s.Readout(), "0.5");
    // The value is already the default, yet the click is reported again, which is why two entries
    // follow.
    EXPECT_TRUE(s.slider->OnLeftMouseDown({5, 5}, 0));
    EXPECT_EQ(s.changed, (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(baseAlt, 1);
}

TEST(SimpleSlider, TheLabelAndReadoutSitBesideItAndDimWithIt)
{
    SliderScene s;
    // Otherwise the width would stay at the image's 95 and ignore the 60 asked for.
    s.slider->SetFixedWidthFlag(false);
    s.slider->SetGeometry(200, 50, 60, 13);
    UI::Text* label = s.slider->GetLabelWindow();
    UI::Text* readout = s.slider->GetReadoutWindow();
    ASSERT_TRUE(label && readout);
    EXPECT_EQ(label->GetParent(), s.root);
    // Four clear pixels on either side of the slider's 200..259: the label ends at 195, the
    // readout starts at 264.
    EXPECT_EQ(label->GetRect().right, 195);
    EXPECT_EQ(readout->GetRect().left, 264);
    EXPECT_EQ(label->GetRect().top, 50 + (13 - label->Height()) / 2);
    EXPECT_EQ(readout->GetRect().top, 50 + (13 - readout->Height()) / 2);

    s.slider->SetEnabled(false);
    for (UI::Window* w : std::vector<UI::Window*>{s.slider, label, readout})
        EXPECT_EQ(w->GetSubtreeAlpha(), 180);
    EXPECT_TRUE(readout->IsEnabled()) << "the companions keep their enabled state";
    s.slider->SetEnabled(true);
    for (UI::Window* w : std::vector<UI::Window*>{s.slider, label, readout})
        EXPECT_EQ(w->GetSubtreeAlpha(), 255);

    // Without a label text there is no label; the slider deletes its companions itself.
    SliderScene bare("");
    EXPECT_EQ(bare.slider->GetLabelWindow(), nullptr);
    const std::size_t siblings = bare.root->GetChildren().size();
    delete bare.slider;
    EXPECT_LT(bare.root->GetChildren().size(), siblings);
    // Clears the dangling pointer; the scene's destructor goes through root, which no longer holds
    // the slider.
    bare.slider = nullptr;
}

TEST(SimpleSlider, TheCentreOverlayFillsFromTheMiddleToThePosition)
{
    // The overlay spans from the position to the middle: on the left from the position to 45, on
    // the right from 48 to the position. Columns 46 and 47 are the middle itself, where nothing is
    // filled.
    const struct {
        unsigned position;
        std::vector<int> overlay;
    } cases[] = {{0, {0, 45}}, {45, {45, 45}}, {46, {}}, {47, {}}, {48, {48, 48}}, {80, {48, 80}}};
    SliderScene s;
    s.slider->SetGeometry(0, 0, 95, 13);
    for (const auto& c : cases) {
        s.slider->SetPosition(c.position);
        auto dc = WidgetTest::DrawInto(s.slider, {95, 13});
        EXPECT_EQ(SliderScene::Span(*dc, kOverlay, 6), c.overlay) << c.position;
        if (c.overlay.empty()) {
            EXPECT_EQ(SliderScene::Span(*dc, kBackground, 6), (std::vector<int>{0, 94}));
        }
    }
}

TEST(SimpleSlider, TheTrackLookClipsItsFillBarAtThePosition)
{
    SliderScene s;
    auto* track = new TrackSlider(&s.frame, s.root);
    track->SetFixedWidthFlag(false);
    track->SetFixedHeightFlag(false);
    track->SetGeometry(0, 0, 100, 16);
    track->SetPosition(0);
    // At position 0 no bar is drawn: 8 columns of left cap, the one-pixel fill stretched over
    // 8..91, and 8 of right cap.
    auto dc = WidgetTest::DrawInto(track, {100, 16});
    EXPECT_EQ(SliderScene::Span(*dc, kTrackLeft, 5), (std::vector<int>{0, 7}));
    EXPECT_EQ(SliderScene::Span(*dc, kTrackFill, 5), (std::vector<int>{8, 91}));
    EXPECT_EQ(SliderScene::Span(*dc, kTrackRight, 5), (std::vector<int>{92, 99}));
    EXPECT_TRUE(SliderScene::Span(*dc, kThumbFill, 5).empty());

    track->SetPosition(10);
    // The bar ends at position 10, columns 0..9: its left cap takes 6, the fill the remaining 4,
    // and the right cap is cut off altogether.
    dc = WidgetTest::DrawInto(track, {100, 16});
    EXPECT_EQ(SliderScene::Span(*dc, kThumbLeft, 5), (std::vector<int>{0, 5}));
    EXPECT_EQ(SliderScene::Span(*dc, kThumbFill, 5), (std::vector<int>{6, 9}));
    EXPECT_EQ(SliderScene::Span(*dc, kTrackFill, 5), (std::vector<int>{10, 91}));
    EXPECT_TRUE(SliderScene::Span(*dc, kThumbRight, 5).empty());
    // The bar is two in from the top: the first row is track only.
    EXPECT_EQ(SliderScene::Span(*dc, kTrackLeft, 1), (std::vector<int>{0, 7}));
}

TEST(SimpleSlider, LayoutsMakeTheHorizontalOne)
{
    SliderScene s;
    UI::Window* made = s.canvas.GetWindowFactory().CreateWindow(String("CanvasSimpleSlider_Horizontal"), &s.frame,
                                                                 s.root, String("made"));
    auto* slider = dynamic_cast<SimpleSlider*>(made);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(slider->GetLabelWindow(), nullptr);
    // The label text comes from the registered form, the window name from the CreateWindow call.
    EXPECT_EQ(slider->GetLabelWindow()->GetText(), String("SimpleSlider"));
    EXPECT_EQ(slider->GetName(), String("made"));
    delete made;
}

} // namespace SimpleSliderTests
