/*
 * Checks a draggable numeric readout: its text and units, its colours and alphas, its size and
 * label placement, its drawing, and its creation by class name. ScrubScene puts one readout on a
 * root window and connects it to a parameter that logs gestures. Tests set named properties or
 * move the parameter, then read back the text, the rectangles of the two labels or the calls
 * recorded by a fake font. A last test compares four differently configured readouts with golden
 * images at two scales.
 */
#include "canvas/widgets/audio/MarigalScrubText.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/AudioWidgetClasses.h"
#include "canvas/widgets/audio/tests/AudioWidgetFixture.h"
#include "canvas/widgets/tests/GestureParam.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using UI::HAlignment;
using UI::MarigalScrubText;
using XqCore::Private::checked_value;
using XqCore::Private::String;

// The three colours differ, so a test can tell from a colour alone which palette entry was used.
constexpr std::uint32_t kText = 0xFFE0E0E0u;
constexpr std::uint32_t kDisabled = 0xFF606060u;
constexpr std::uint32_t kAccent = 0xFF20A0FFu;

void SetPalette(UI::Canvas& canvas)
{
    canvas.SetPaletteColor(String("ScrubTextTextColor"), kText);
    canvas.SetPaletteColor(String("SrubTextDisabledTextColor"), kDisabled);
    canvas.SetPaletteColor(String("Accent"), kAccent);
    // 200 and 90 differ from the own alphas of 255 and 120 that the tests expect, so a readout
    // that took these palette values instead would fail.
    canvas.SetPaletteAlpha(String("LabelTextEnabledAlpha"), checked_value<std::uint8_t>(200));
    canvas.SetPaletteAlpha(String("LabelTextDisabledAlpha"), checked_value<std::uint8_t>(90));
}

// A readout of a logging parameter inside a root window, with the palette set before it is built.
struct ScrubScene {
    // The scene is held by reference and must outlive this object; tests declare it first. The
    // default range is wide enough that no value in the abbreviation table falls outside it.
    explicit ScrubScene(AudioWidgetTest::AudioScene& scene, float value = 1000.0f,
                        value_range<float> range = {-200000.0f, 200000.0f})
        : s(scene)
    {
        SetPalette(s.canvas);
        root = new CanvasTest::TestWindow(&s.frame, nullptr, "root", UI::Rect{0, 199, 0, 99}, 0xFF202020u);
        param = std::make_unique<WidgetTest::GestureParam>("p", value, range, log);
        scrub = new MarigalScrubText(&s.frame, root, String("Freq"));
        scrub->SetController(param.get());
        // Several tests add this offset of 40, 10 when they expect positions in root coordinates.
        scrub->SetPosition(40, 10);
    }
    ~ScrubScene()
    {
        // The readout goes first, while its parent and its parameter still exist. The parameter is
        // a member and is released after this body.
        delete scrub;
        delete root;
    }
    // T has to be the property's exact type, which is why callers spell out unsigned int or
    // String.
    template <class T> void Set(const char* name, T value) { scrub->SetValue<T>(String(name), value); }
    std::string Units() const { return scrub->GetUnitLabel()->GetText().StdString(); }

    AudioWidgetTest::AudioScene& s;
    // Declared before param, so it exists when the parameter is given it and is destroyed after
    // the parameter.
    std::vector<std::string> log;
    UI::Window* root = nullptr;
    std::unique_ptr<WidgetTest::GestureParam> param;
    MarigalScrubText* scrub = nullptr;
};

TEST(MarigalScrubText, AbbreviatesThousandsByTheirLeadingDigits)
{
    AudioWidgetTest::AudioScene s;
    ScrubScene t(s);
    t.Set<String>("Units", String("Hz"));
    t.Set<unsigned int>("Num Decimal Places", 1u);
    t.Set<bool>("Abbreviate Thousands", true);

    // From 1000 up, the value is rounded to a whole number and its first three digits are shown,
    // cut and not rounded: 12399 gives 12.3, while 9999.6 becomes 10000 first and gives 10.0.
    // Negative values keep the plain format, even -1500.
    struct Case {
        float value;
        const char* readout;
        const char* units;
    } cases[] = {
        {999.9f, "999.9", "Hz"},    {1000.0f, "1.00", "kHz"},    {9999.4f, "9.99", "kHz"},
        {9999.6f, "10.0", "kHz"},   {12345.6f, "12.3", "kHz"},   {12399.0f, "12.3", "kHz"},
        {12350.6f, "12.3", "kHz"},  {99999.6f, "100", "kHz"},    {123456.0f, "123", "kHz"},
        {-1500.0f, "-1500.0", "Hz"}, {-999.0f, "-999.0", "Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        t.param->SetValue(c.value);
        EXPECT_EQ(t.scrub->GetText().StdString(), c.readout);
        EXPECT_EQ(t.Units(), c.units);
    }

    t.param->SetValue(2500.0f);
    EXPECT_EQ(t.scrub->GetText().StdString(), "2.50");
    // Switching the option off reformats the text and restores the units at once, without a new
    // parameter value.
    t.Set<bool>("Abbreviate Thousands", false);
    EXPECT_EQ(t.scrub->GetText().StdString(), "2500.0");
    EXPECT_EQ(t.Units(), "Hz");
}

TEST(MarigalScrubText, ColoursAndAlphasFollowThePaletteAndTheEnabledState)
{
    AudioWidgetTest::AudioScene s;
    ScrubScene t(s);
    UI::Text* units = t.scrub->GetUnitLabel();
    UI::Text* label = t.scrub->GetAutoLabel();
    EXPECT_EQ(t.scrub->GetColor(), kText);
    EXPECT_EQ(units->GetColor(), kText);

    t.Set<String>("Fill Color Palette ID", String("Accent"));
    EXPECT_EQ(t.scrub->GetColor(), kAccent);
    EXPECT_EQ(units->GetColor(), kAccent) << "units take the fill colour";

    // With palette units a set units colour holds only until the next refresh.
    t.Set<unsigned int>("Units Color", 0xFF00FF00u);
    EXPECT_EQ(units->GetColor(), 0xFF00FF00u);
    // Disabling refreshes the colours: the disabled colour replaces the chosen fill on the readout
    // and the units alike.
    t.scrub->SetEnabled(false);
    EXPECT_EQ(t.scrub->GetColor(), kDisabled);
    EXPECT_EQ(units->GetColor(), kDisabled);
    // The casts give the braced list one element type; the loop could not deduce it from two
    // different pointer types.
    for (UI::Window* w : {static_cast<UI::Window*>(t.scrub), static_cast<UI::Window*>(units),
                          static_cast<UI::Window*>(label)})
        EXPECT_EQ(w->GetOwnAlpha(), 120) << w->GetName().StdString();
    t.scrub->SetEnabled(true);
    // The green set above is gone, since the refresh copied the fill colour to the units again.
    EXPECT_EQ(units->GetColor(), kAccent);
    EXPECT_EQ(t.scrub->GetOwnAlpha(), 255);
    EXPECT_EQ(label->GetOwnAlpha(), 255);

    t.Set<bool>("Palette Color For Units", false);
    // Turning it off and on again forces the refresh that makes the units colour property take
    // effect. The green was kept while the palette colour was showing.
    t.scrub->SetEnabled(false);
    t.scrub->SetEnabled(true);
    EXPECT_EQ(units->GetColor(), 0xFF00FF00u) << "own units colour after a refresh";

    t.Set<String>("Fill Color Palette ID", String());
    EXPECT_EQ(t.scrub->GetColor(), kText);
    t.Set<unsigned int>("LabelColor", 0xFF123456u);
    EXPECT_EQ(label->GetColor(), 0xFF123456u);
}

TEST(MarigalScrubText, LeftJustifiedSizesToItsTextAndPlacesBothLabels)
{
    AudioWidgetTest::AudioScene s;
    ScrubScene t(s, 12.5f, {0.0f, 100.0f});
    t.Set<String>("Units", String("dB"));
    t.Set<String>("Label", String("Gain"));
    // X is the gap between the readout's text and its units; Y moves the units from the vertical
    // centre.
    t.Set<int>("Units X Offset", 3);
    t.Set<int>("Units Y Offset", 1);
    t.Set<int>("Label X Offset", -30);
    t.Set<int>("Label Y Offset", 2);
    t.Set<unsigned int>("Num Decimal Places", 2u);
    UI::Text* units = t.scrub->GetUnitLabel();
    UI::Text* label = t.scrub->GetAutoLabel();
    ASSERT_GT(units->Width(), 0);
    // The label belongs to the root, so its rectangle is in root coordinates and includes the
    // readout's position. The units belong to the readout and are placed relative to it.
    EXPECT_EQ(label->GetParent(), t.root);
    EXPECT_EQ(units->GetParent(), t.scrub);

    // "12.50" is five advances of the recording font.
    EXPECT_EQ(t.scrub->GetText().StdString(), "12.50");
    // Units width, plus the gap of 3, plus 5 characters of 7 pixels: 38 pixels and the units.
    EXPECT_EQ(t.scrub->Width(), units->Width() + 3 + 5 * 7);
    EXPECT_EQ(t.scrub->Height(), s.font->GetAscent() + s.font->GetDescent());
    EXPECT_EQ(units->GetRect().left, t.scrub->Width() - units->Width());
    EXPECT_EQ(units->GetRect().top, t.scrub->Height() / 2 + 1 - units->Height() / 2);
    EXPECT_EQ(label->GetRect().left, 40 - 30);
    EXPECT_EQ(label->GetRect().top, 10 + 2);

    t.param->SetValue(5.0f);
    // "5.00" has one character fewer, so the readout shrinks by 7 pixels.
    EXPECT_EQ(t.scrub->Width(), units->Width() + 3 + 4 * 7) << "follows the text";

    t.Set<HAlignment>("Justification", HAlignment::Right);
    t.scrub->SetWidth(120);
    t.param->SetValue(99.25f);
    EXPECT_EQ(t.scrub->Width(), 120) << "right justified keeps the layout's width";
    // The units stay against the right edge of the fixed width.
    EXPECT_EQ(units->GetRect().left, 120 - units->Width());
}

TEST(MarigalScrubText, DrawsTheReadoutByJustificationAndHidesItWhenAsked)
{
    AudioWidgetTest::AudioScene s;
    ScrubScene t(s, 12.5f, {0.0f, 100.0f});
    t.Set<unsigned int>("Num Decimal Places", 1u);
    t.Set<HAlignment>("Justification", HAlignment::Center);
    t.scrub->SetWidth(61);
    auto drawn = [&] {
        // The font keeps adding to its record, so it is cleared to leave one drawing's calls.
        // Filtering by text drops whatever the other windows draw.
        s.font->drawn.clear();
        WidgetTest::DrawInto(t.root, {200, 100});
        std::vector<WidgetTest::RecordingFont::Drawn> readouts;
        for (const auto& d : s.font->drawn)
            if (d.text == "12.5")
                readouts.push_back(d);
        return readouts;
    };

    struct Case {
        HAlignment justification;
        // "12.5" is 4 * 7 = 28 pixels wide. In a width of 61 the centred text starts at 33 / 2 =
        // 16 and the right-justified text at 33.
        int x;
    } cases[] = {{HAlignment::Left, 0}, {HAlignment::Center, (61 - 28) / 2}, {HAlignment::Right, 61 - 28}};
    for (const Case& c : cases) {
        t.Set<HAlignment>("Justification", c.justification);
        // Set again for each case, because left justification sizes the readout to its text and
        // would leave another width behind.
        t.scrub->SetWidth(61);
        const auto d = drawn();
        ASSERT_EQ(d.size(), 1u);
        // Recorded positions are in root coordinates, hence the readout's left edge of 40.
        EXPECT_EQ(d[0].at.x, 40 + c.x) << static_cast<int>(c.justification);
        EXPECT_EQ(d[0].colour, kText);
        EXPECT_EQ(d[0].alpha, 255);
    }

    t.scrub->SetEnabled(false);
    auto d = drawn();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].colour, kDisabled);
    EXPECT_EQ(d[0].alpha, 120);
    t.scrub->SetHideWhenDisabled(true);
    EXPECT_TRUE(drawn().empty());
}

TEST(MarigalScrubText, ADragChangesTheParameterInOneGestureAndReformats)
{
    AudioWidgetTest::AudioScene s;
    // A range of a thousand and more drags in steps of 10 a pixel.
    ScrubScene t(s, 1000.0f, {20.0f, 20000.0f});
    t.Set<String>("Units", String("Hz"));
    t.Set<bool>("Abbreviate Thousands", true);
    EXPECT_EQ(t.scrub->GetText().StdString(), "1.00");

    t.scrub->OnLeftMouseDown({5, 5}, 0);
    t.scrub->OnMouseMove({15, 5}, 0);
    // Both axes count: x has grown by 20 and y has fallen by 5, so 25 pixels at 10 a pixel turn
    // 1000 into 1250.
    t.scrub->OnMouseMove({25, 0}, 0);
    t.scrub->OnLeftMouseUp({25, 0}, 0);
    EXPECT_FLOAT_EQ(t.param->GetValue(), 1250.0f);
    EXPECT_EQ(t.scrub->GetText().StdString(), "1.25");
    EXPECT_EQ(t.Units(), "kHz");
    // Two moves lie between the press and the release, yet the log holds one begin and one end.
    EXPECT_EQ(t.log, (std::vector<std::string>{"p begin", "p end"}));
}

TEST(MarigalScrubText, LayoutsCreateItByClassNameWithItsEnumerations)
{
    // The classes are installed before the scene builds the canvas whose factory is asked for one
    // below.
    UI::InstallAudioWidgets();
    AudioWidgetTest::AudioScene s;
    // Declared after the scene, so the window is destroyed while the canvas and frame still exist.
    std::unique_ptr<UI::Window> made(
        s.canvas.GetWindowFactory().CreateWindow(String("Marigal Scrub Text"), &s.frame, String("Q")));
    auto* scrub = dynamic_cast<MarigalScrubText*>(made.get());
    ASSERT_NE(scrub, nullptr);
    EXPECT_EQ(scrub->GetUnitLabel()->GetName().StdString(), "Q Unit Label");
    EXPECT_EQ(scrub->GetAutoLabel()->GetName().StdString(), "Q Auto Label");
    // The fallback of 0 differs from the default of 3, so a missing property fails here instead of
    // passing unnoticed.
    EXPECT_EQ(scrub->GetValue<int>(String("Units X Offset")).ValueOr(0), 3);
    EXPECT_TRUE(s.serializer.IsTypeRegistered(String("Default Font")));
    EXPECT_TRUE(s.serializer.IsTypeRegistered(String("Justification")));
}

using RealFontMarigalScrub = AudioWidgetTest::RealFontTest;

// Left with label and units, right in a palette colour, abbreviated with an underline, and disabled.
TEST_F(RealFontMarigalScrub, ReadoutsMatchGoldenImages)
{
    SetPalette(s.canvas);
    for (float scale : {1.0f, 2.0f}) {
        auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root", UI::Rect{0, 159, 0, 69}, 0xff30343au);
        std::vector<std::unique_ptr<WidgetTest::GestureParam>> params;
        std::vector<std::string> log;
        std::vector<MarigalScrubText*> scrubs;
        auto add = [&](const char* name, float value, int y, HAlignment j) {
            // The vector may move its entries as it grows, but the parameters stay where they are
            // on the heap, so the pointers given to earlier readouts remain valid.
            params.push_back(std::make_unique<WidgetTest::GestureParam>(name, value,
                                                                        value_range<float>{0.0f, 20000.0f}, log));
            auto* scrub = new MarigalScrubText(&s.frame, root, String(name));
            scrub->SetController(params.back().get());
            scrub->SetValue<HAlignment>(String("Justification"), j);
            scrub->SetValue<unsigned int>(String("Num Decimal Places"), 1u);
            // Rows start 16 pixels apart and are 14 high, which leaves 2 pixels between
            // neighbouring readouts.
            scrub->SetGeometry(60, y, 90, 14);
            scrubs.push_back(scrub);
            return scrub;
        };
        auto* gain = add("Gain", 12.5f, 2, HAlignment::Left);
        gain->SetValue<String>(String("Label"), String("Gain"));
        // Places the label at 60 - 56 = 4 in the root, to the left of the readout.
        gain->SetValue<int>(String("Label X Offset"), -56);
        gain->SetValue<String>(String("Units"), String("dB"));
        add("Mix", 50.0f, 18, HAlignment::Right)->SetValue<String>(String("Fill Color Palette ID"), String("Accent"));
        auto* freq = add("Freq", 12345.6f, 34, HAlignment::Left);
        freq->SetValue<String>(String("Units"), String("Hz"));
        freq->SetValue<bool>(String("Abbreviate Thousands"), true);
        freq->SetDottedUnderline(true);
        auto* off = add("Off", 3.0f, 50, HAlignment::Left);
        off->SetValue<String>(String("Units"), String("ms"));
        off->SetDottedUnderline(true);
        off->SetEnabled(false);
        // Comes after the properties have been set, as the last step before the drawing.
        for (MarigalScrubText* scrub : scrubs)
            scrub->OnLayoutLoaded();

        auto dc = WidgetTest::DrawInto(root, {160, 70}, scale);
        XqTest::CompareWithGolden(scale == 1.0f ? "marigal-scrub-text.png" : "marigal-scrub-text@2x.png", *dc, 24);
        // As in ScrubScene, the readouts are deleted before the root that holds them.
        for (MarigalScrubText* scrub : scrubs)
            delete scrub;
        delete root;
    }
}

} // namespace
