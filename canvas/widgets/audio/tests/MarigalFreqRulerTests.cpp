/*
 * Checks a frequency ruler's drawing by pixel, its right-click signal and its look against golden
 * images. MarigalScene sets the palette, configures a logarithmic scale and then builds a ruler
 * that reads that scale through a plain pointer. Draw hides the child windows and paints over
 * opaque black, so that At can sample what the ruler paints itself. Pixel tests use the default 20
 * Hz to 20 kHz range, from which the expected pixels per semitone follow.
 */
#include "canvas/widgets/audio/MarigalFreqRuler.h"

#include "canvas/core/Canvas.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/tests/AudioWidgetFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace MarigalFreqRulerTests {

namespace {

using UI::FreqScale;
using UI::MarigalFreqRuler;
using XqCore::Private::String;

constexpr std::uint32_t kBackground = 0xFF000000u;

struct MarigalScene : AudioWidgetTest::AudioScene {
    // Must outlive the ruler, which is handed the raw pointer. The destructor body deletes the
    // ruler first, and this member is released afterwards.
    std::unique_ptr<FreqScale> scale;
    MarigalFreqRuler* ruler = nullptr;

    // length runs along the orientation's axis; the other side stays at 30 pixels, the thickness
    // that the tests' fixed sample columns and rows rely on.
    MarigalScene(UI::Orientation o, int length, int lanes = 1, int gap = 0)
    {
        canvas.SetPaletteColor(String("RulerTickColor"), 0xFFFFFFFFu);
        canvas.SetPaletteColor(String("RulerBackgroundColor"), 0x80FF0000u);
        scale = std::make_unique<FreqScale>("f", o == UI::Vertical);
        scale->SetLimits({0.0f, 24000.0f});
        scale->SetScaleType(UI::FREQ_SCALE_LOG);
        scale->SetLaneCount(lanes);
        scale->SetLaneGap(gap);
        scale->SetRange({20.0f, 20000.0f});
        ruler = new MarigalFreqRuler(nullptr, &frame, nullptr, String("Freq Ruler"), o, scale.get(), 30);
        if (o == UI::Horizontal)
            ruler->SetGeometry(0, 0, length, 30);
        else
            ruler->SetGeometry(0, 0, 30, length);
    }
    ~MarigalScene() { delete ruler; }
    std::unique_ptr<UI::OffscreenMemoryDrawContext> Draw()
    {
        // Labels would otherwise cover some of the sampled pixels. The children stay hidden after
        // the call.
        for (UI::Window* child : ruler->GetChildren())
            child->Hide();
        return WidgetTest::DrawInto(ruler, {ruler->Width(), ruler->Height()}, 1.0f, kBackground);
    }
};

std::uint32_t At(const UI::OffscreenMemoryDrawContext& dc, int x, int y)
{
    // Rows are stepped by the stride, not by the width. Forcing the alpha byte lets callers
    // compare with opaque colours.
    const auto b = dc.GetBuffer();
    return b->bits[y * b->stride + x] | 0xFF000000u;
}

int Red(std::uint32_t c)
{
    return static_cast<int>((c >> 16) & 0xFFu);
}

TEST(MarigalFreqRuler, BackgroundAtThePalettesAlphaAndTicksAtTheWindowsAlpha)
{
    MarigalScene s(UI::Horizontal, 400);
    ASSERT_FALSE(s.ruler->GetMajorTicks().empty());
    s.ruler->SetAlpha(0x40);
    auto dc = s.Draw();
    // A tick listed once, so that it is drawn once.
    const auto& majors = s.ruler->GetMajorTicks();
    const auto once = std::find_if(majors.begin(), majors.end(), [&](int x) {
        return x > 0 && std::count(majors.begin(), majors.end(), x) == 1;
    });
    ASSERT_NE(once, majors.end());
    // Copied out of the tick list, since the column is still needed after ticks are switched off
    // below.
    const int tick = *once;
    // Red 0xFF at 0x80 over black, whatever the window's alpha.
    EXPECT_NEAR(Red(At(*dc, tick, 10)), 0x80, 1);
    // White at 0x40 over that.
    const int expected = 0x80 + (0xFF - 0x80) * 0x40 / 255;
    EXPECT_NEAR(Red(At(*dc, tick, 2)), expected, 1);
    // The background has no blue, so this channel shows the tick's own alpha: 255 * 64 / 255 = 64.
    EXPECT_NEAR(static_cast<int>(At(*dc, tick, 2) & 0xFFu), 0x40, 1);
    EXPECT_NEAR(Red(At(*dc, tick, 4)), 0x80, 1) << "major ticks run from row 1 to 3";

    // Without ticks nothing of the ruler's own is drawn, except the frame.
    s.ruler->SetDrawTicks(false);
    s.ruler->SetDrawFrame(true);
    s.ruler->SetValue<unsigned int>(String("Label and Tick Color"), 0xFF00FF00u);
    dc = s.Draw();
    // The same pixel was red before: switching the ticks off takes the background away too.
    EXPECT_EQ(At(*dc, tick, 10), kBackground);
    EXPECT_EQ(At(*dc, 0, 10) & 0x00FF00u, 0x004000u) << "outline at the colour's alpha times the window's";
    // One property feeds both the unit label's colour and the "Label Color" property.
    EXPECT_EQ(s.ruler->GetUnitLabel()->GetColor(), 0xFF00FF00u);
    EXPECT_EQ(s.ruler->GetValue<unsigned int>(String("Label Color")).ValueOr(0u), 0xFF00FF00u);
}

TEST(MarigalFreqRuler, PianoKeysFadeOutAsSemitonesShrinkToTwoPixels)
{
    // 20 Hz to 20 kHz is 119.6 semitones: about 3, 2.5 and 1.7 pixels each.
    struct Case {
        // At 299 pixels a semitone is 299 / 119.6 = 2.5 pixels and the keys are a quarter opaque;
        // at 360 it is just over 3 and they are solid.
        int height;
        bool exactKeyColours;
        bool anyKeys;
    } cases[] = {{360, true, true}, {299, false, true}, {200, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        MarigalScene s(UI::Vertical, c.height);
        s.ruler->SetPianoRoll(true);
        s.ruler->SetDrawTicks(false);
        // With ticks and background off, the keyboard is what remains to colour the sampled
        // column.
        s.ruler->SetValue<bool>(String("Opaque (draw background)"), false);
        auto dc = s.Draw();
        // Collects distinct colours, so a column without keys holds a single entry, the
        // background.
        std::set<std::uint32_t> column;
        for (int y = 0; y < c.height; ++y)
            column.insert(At(*dc, 10, y));
        EXPECT_EQ(column.count(0xFF787878u) == 1 && column.count(0xFF404040u) == 1, c.exactKeyColours);
        EXPECT_EQ(column.size() > 1, c.anyKeys);
        if (c.height == 299) {
            // Faded to alpha 64 (a quarter of 255, rounded): white keys blend to about a quarter.
            EXPECT_TRUE(column.count(0xFF1E1E1Eu) || column.count(0xFF1D1D1Du) || column.count(0xFF1F1F1Fu));
        }
        // Beyond nine tenths of the width nothing of the keyboard.
        for (int y = 0; y < c.height; ++y)
            EXPECT_EQ(At(*dc, 28, y), kBackground) << y;
    }
}

TEST(MarigalFreqRuler, LaneSeparatorsSitOnTheLastGapRow)
{
    // 724 = 2 * 360 + 4, which keeps about 3 pixels per semitone in a lane, enough for the keys to
    // have their full colours.
    MarigalScene s(UI::Vertical, 724, 2, 4);
    s.ruler->SetPianoRoll(true);
    s.ruler->SetValue<bool>(String("Opaque (draw background)"), false);
    auto dc = s.Draw();
    // Lanes of 360 pixels: rows 360..363 are the gap.
    EXPECT_EQ(At(*dc, 15, 363), 0xFF566068u);
    for (int y = 360; y < 363; ++y)
        EXPECT_EQ(At(*dc, 10, y), kBackground) << y;
    for (auto [from, to] : {std::pair{0, 359}, {364, 723}}) {
        // Counts rows in the solid light key colour; finding it in both row ranges shows that the
        // keyboard restarts after the gap.
        int keys = 0;
        for (int y = from; y <= to; ++y)
            keys += At(*dc, 10, y) == 0xFF787878u;
        EXPECT_GT(keys, 50) << "a keyboard in the lane from " << from;
    }
}

TEST(MarigalFreqRuler, ARightPressIsReportedAtOnce)
{
    MarigalScene s(UI::Horizontal, 200);
    int clicks = 0;
    s.ruler->RightClicked.Connect(*s.ruler, [&clicks] { ++clicks; });
    // No release is sent, so the count of 1 below comes from the press alone.
    EXPECT_TRUE(s.ruler->OnRightMouseDown({5, 5}, 0));
    EXPECT_EQ(clicks, 1);
}

using RealFontMarigalRulers = AudioWidgetTest::RealFontTest;

// A horizontal ruler with its labels and a vertical one with two lanes of piano keys.
TEST_F(RealFontMarigalRulers, RulersMatchGoldenImages)
{
    s.canvas.SetPaletteColor(String("RulerTickColor"), 0xFFB0B8C0u);
    s.canvas.SetPaletteColor(String("RulerBackgroundColor"), 0xFF20242Au);
    s.canvas.SetPaletteColor(String("RulerLabelShadowColor"), 0xFF000000u);
    for (float scale : {1.0f, 2.0f}) {
        // The rectangle's edges are inclusive: 0 to 399 and 0 to 229 make the 400 by 230 pixels
        // drawn below.
        auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root", UI::Rect{0, 399, 0, 229}, 0xff30343au);
        auto across = std::make_unique<FreqScale>("across", false);
        across->SetLimits({0.0f, 24000.0f});
        across->SetScaleType(UI::FREQ_SCALE_LOG);
        across->SetLaneCount(1);
        across->SetRange({20.0f, 20000.0f});
        auto* top = new MarigalFreqRuler(nullptr, &s.frame, root, String("Freq Ruler"), UI::Horizontal, across.get(), 30);
        top->SetGeometry(0, 0, 400, 30);
        top->SetDrawFrame(true);

        auto down = std::make_unique<FreqScale>("down", true);
        down->SetLimits({0.0f, 24000.0f});
        down->SetScaleType(UI::FREQ_SCALE_LOG);
        down->SetLaneCount(2);
        down->SetLaneGap(4);
        // Two octaves, 24 semitones, in lanes of (196 - 4) / 2 = 96 pixels give 4 pixels per
        // semitone, well above the size at which keys fade.
        down->SetRange({200.0f, 800.0f});
        auto* side = new MarigalFreqRuler(nullptr, &s.frame, root, String("Side Ruler"), UI::Vertical, down.get(), 40);
        side->SetPianoRoll(true);
        side->SetEdgeLine(true);
        side->SetGeometry(0, 34, 40, 196);

        auto dc = WidgetTest::DrawInto(root, {400, 230}, scale);
        XqTest::CompareWithGolden(scale == 1.0f ? "marigal-freq-rulers.png" : "marigal-freq-rulers@2x.png", *dc, 24);
        // The root goes while both scales are still alive; they are released at the end of the
        // loop body.
        delete root;
    }
}

} // namespace

} // namespace MarigalFreqRulerTests
