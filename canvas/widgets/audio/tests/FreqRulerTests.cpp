/*
 * Checks the frequency ruler and the piano keyboard ruler as live windows: labels, ticks, drawn
 * pixels, pointer gestures and scrolling on the timer. A scene makes a FreqScale, gives the ruler
 * a raw pointer to it and then sets the geometry, from which the scale gets its pixel extent.
 * Tests change the scale or call the event handlers directly, then read back the range, the label
 * windows or a rendered buffer. Expected positions are worked out here from the warp formula and
 * not asked of the scale. The last test compares whole rulers with stored images.
 */
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/FreqRuler.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/PianoRollFreqRuler.h"
#include "canvas/widgets/audio/tests/AudioWidgetFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace FreqRulerTests {

namespace {

using AudioWidgetTest::AudioScene;
using UI::FreqRuler;
using UI::FreqScale;
using UI::Point;
using UI::Rect;
using XqCore::Private::String;

// Goes into the flags of a press while Hold sets the platform's own Alt state, so both sources
// agree whichever one the ruler reads.
constexpr int kAlt = 0x40;

// The default range set here is what a reset returns to, so the gesture cases expect 20 to 20000
// Hz after one. No pixel extent is set, because the ruler does that when it gets its geometry.
std::unique_ptr<FreqScale> MakeScale(int type, float lo, float hi, bool reversed = false, int lanes = 1, int gap = 0)
{
    auto s = std::make_unique<FreqScale>("f", reversed);
    s->SetLimits({0.0f, 24000.0f});
    s->SetDefaultRange({20.0f, 20000.0f});
    s->SetScaleType(type);
    s->SetLaneCount(lanes);
    s->SetLaneGap(gap);
    s->SetRange({lo, hi});
    return s;
}

// The window pixel of f on an axis of `width` pixels, from the warp alone.
double Pixel(double f, double lo, double hi, int width, bool logarithmic = false)
{
    // The axis runs from -0.4999 to width - 0.5001, so rounding puts lo on pixel 0 and hi on pixel
    // width - 1. On 1000 pixels over 0 to 20000 Hz, 1000 Hz gives 49.99999 - 0.4999 = 49.50009,
    // which rounds to 50. The base of the logarithm cancels out in the ratio.
    const auto w = [&](double x) { return logarithmic ? std::log(x) : x; };
    return (w(f) - w(lo)) / (w(hi) - w(lo)) * (width - 0.0002) - 0.4999;
}

struct RulerScene : AudioScene {
    std::unique_ptr<FreqScale> scale;
    FreqRuler* ruler = nullptr;
    int rebuilds = 0;

    RulerScene(int type, float lo, float hi, UI::Orientation o = UI::Horizontal, int length = 1000, int lanes = 1,
               int gap = 0)
    {
        // A vertical ruler gets a reversed scale, which puts low frequencies at the bottom.
        scale = MakeScale(type, lo, hi, o == UI::Vertical, lanes, gap);
        ruler = new FreqRuler(nullptr, &frame, nullptr, String("ruler"), o, scale.get(), 30, false, {});
        // Connected before SetGeometry, so any rebuild the first layout causes is counted too. A
        // test that checks the count has to reset it first.
        ruler->LabelsRebuilding.Connect(*ruler, [this] { ++rebuilds; });
        if (o == UI::Horizontal)
            ruler->SetGeometry(0, 0, length, 30);
        else
            ruler->SetGeometry(0, 0, 30, length);
    }
    // The body of a destructor runs before members and bases are destroyed, so the ruler goes
    // while the scale it points to and the frame still exist.
    ~RulerScene() { delete ruler; }
};

TEST(FreqRuler, LinearLabelsAreChildWindowsAtTheirTicks)
{
    RulerScene s(UI::FREQ_SCALE_LINEAR, 0, 20000);
    EXPECT_EQ(s.scale->GetPixelExtent(), 1000);
    // Held by reference on purpose: after SetKiloLabels below, the same name has to show the
    // ruler's new texts and windows.
    const auto& labels = s.ruler->GetLabels();
    ASSERT_EQ(labels.size(), 21u);
    for (std::size_t j = 0; j < labels.size(); ++j) {
        const int tick = static_cast<int>(std::lround(Pixel(1000.0 * j, 0, 20000, 1000)));
        EXPECT_EQ(labels[j].text.StdString(), std::to_string(1000 * j));
        EXPECT_EQ(labels[j].position, tick);
        UI::Text& w = *labels[j].window;
        EXPECT_EQ(w.GetParent(), s.ruler);
        EXPECT_EQ(w.GetName().StdString(), "FreqRuler Label " + std::to_string(j));
        EXPECT_EQ(w.GetText(), labels[j].text);
        EXPECT_EQ(w.GetRect().left, tick - w.Width() / 2);
        EXPECT_EQ(w.GetRect().top, 4);
        EXPECT_EQ(w.GetColor(), 0xffe0e0e0u);
        EXPECT_EQ(w.GetDropShadowColor().value, 0xff000000u);
    }
    // The first label sticks out at the left and the last would touch "Hz".
    EXPECT_FALSE(labels.front().window->IsVisible());
    EXPECT_FALSE(labels.back().window->IsVisible());
    EXPECT_TRUE(labels[10].window->IsVisible());
    const UI::Text* unit = s.ruler->GetUnitLabel();
    EXPECT_EQ(unit->GetText(), String("Hz"));
    EXPECT_EQ(unit->GetRect().left, 999 - unit->Width() - 1);
    EXPECT_EQ(s.ruler->GetMajorTicks().size(), 21u);
    // Twenty gaps with four ticks each. The four that LinearLabelFrequencies returns past 20000 Hz
    // do not reach the ruler.
    EXPECT_EQ(s.ruler->GetMinorTicks().size(), 80u);

    s.ruler->SetKiloLabels(true);
    EXPECT_EQ(labels[3].text, String("3k"));
    EXPECT_EQ(labels[3].window->GetText(), String("3k"));
    EXPECT_EQ(s.ruler->FormatFrequency(999.0f, 0), String("999"));
}

TEST(FreqRuler, TicksAreDrawnWhereTheyWereLaidOut)
{
    RulerScene s(UI::FREQ_SCALE_LINEAR, 0, 20000);
    s.ruler->SetValue<unsigned int>(String("Tick Color"), 0xff30c060u);
    auto dc = WidgetTest::DrawInto(s.ruler, {1000, 30});
    // Captures dc by reference, so after the second DrawInto it reads the new picture. The alpha
    // byte is forced to opaque so that only the colour is compared.
    auto px = [&](int x, int y) { return dc->GetBuffer()->bits[y * dc->GetBuffer()->stride + x] | 0xff000000u; };
    const int major = s.ruler->GetMajorTicks()[5];
    const int minor = s.ruler->GetMinorTicks()[20];
    // Minor tick 20 is the first one after label 5, as each label is followed by four. It stands
    // for 5200 Hz, and 200 Hz is 10 pixels here.
    ASSERT_EQ(minor, major + 10);
    // Row 0 belongs to the border, so ticks start at row 1. A major tick is three pixels long and
    // a minor one a single pixel.
    for (int y = 1; y <= 3; ++y)
        EXPECT_EQ(px(major, y), 0xff30c060u) << y;
    EXPECT_EQ(px(major, 4), 0xff222222u);
    EXPECT_EQ(px(minor, 1), 0xff30c060u);
    EXPECT_EQ(px(minor, 2), 0xff222222u);
    EXPECT_EQ(px(minor + 1, 1), 0xff222222u);
    // Light top and bottom, dark sides.
    EXPECT_EQ(px(500, 0), 0xffaeb5beu);
    EXPECT_EQ(px(500, 29), 0xffaeb5beu);
    EXPECT_EQ(px(0, 15), 0xff222222u);
    EXPECT_EQ(px(999, 15), 0xff222222u);

    s.ruler->SetValue<bool>(String("Draw Ticks"), false);
    dc = WidgetTest::DrawInto(s.ruler, {1000, 30});
    EXPECT_EQ(px(major, 2), 0xff222222u);
}

// A frequency that is both a label's and a decade's tick is one tick, so translucent ticks keep one
// brightness.
TEST(FreqRuler, EachTickPositionOnce)
{
    RulerScene s(UI::FREQ_SCALE_LOG, 20, 20000);
    WidgetTest::DrawInto(s.ruler, {400, 30});
    for (const std::vector<int>* ticks : {&s.ruler->GetMajorTicks(), &s.ruler->GetMinorTicks()}) {
        ASSERT_FALSE(ticks->empty());
        // Sorting a copy brings equal positions together, where adjacent_find would see them. Each
        // list is checked by itself, so a position present in both would not be noticed.
        std::vector<int> sorted = *ticks;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    }
}

TEST(FreqRuler, VerticalRulerSeparatesItsLanes)
{
    // Two reversed lanes of 200 pixels, 10 apart.
    RulerScene s(UI::FREQ_SCALE_LOG, 20, 20000, UI::Vertical, 410, 2, 10);
    ASSERT_FALSE(s.ruler->GetLabels().empty());
    auto dc = WidgetTest::DrawInto(s.ruler, {30, 410});
    auto px = [&](int x, int y) { return dc->GetBuffer()->bits[y * dc->GetBuffer()->stride + x] | 0xff000000u; };
    // Lane 0 takes rows 0 to 199, the gap rows 200 to 209, and lane 1 starts at 210. The divider
    // crosses the full width at row 207, inside the gap, and row 206 is not part of it.
    for (int x : {0, 15, 29})
        EXPECT_EQ(px(x, 210 - 3), 0xff566068u) << x;
    EXPECT_NE(px(15, 210 - 4), 0xff566068u);
    // Row 205 lies in the gap and belongs to no lane, so the result has to be marked invalid
    // instead of naming a neighbour.
    EXPECT_EQ(s.ruler->LaneAtPosition(205).valid, false);
    EXPECT_EQ(s.ruler->LaneAtPosition(215).value, 1u);
    // A tick at 1 kHz in each lane, from the logarithmic warp.
    const auto& ticks = s.ruler->GetMajorTicks();
    for (int start : {0, 210}) {
        // Reversed lanes count down from their last pixel. 1 kHz is 0.5663 of the way up the
        // logarithmic range, pixel 113 of 200, so the ticks are at 199 - 113 = 86 and 210 + 86 =
        // 296.
        const int p = start + 199 - static_cast<int>(std::lround(Pixel(1000, 20, 20000, 200, true)));
        EXPECT_NE(std::find(ticks.begin(), ticks.end(), p), ticks.end()) << start;
    }
}

TEST(FreqRuler, RebuildsOnlyWhenRangeOrExtentChanges)
{
    RulerScene s(UI::FREQ_SCALE_LINEAR, 0, 20000);
    s.rebuilds = 0;
    // The first call repeats the geometry and the second only moves the ruler. The extent stays
    // 1000, so neither may rebuild the labels.
    s.ruler->SetGeometry(0, 0, 1000, 30);
    s.ruler->SetGeometry(5, 0, 1000, 30);
    EXPECT_EQ(s.rebuilds, 0);
    s.ruler->SetGeometry(5, 0, 1001, 30);
    EXPECT_EQ(s.rebuilds, 1);
    EXPECT_EQ(s.scale->GetPixelExtent(), 1001);

    // An inverted range: the arrow, no labels, no ticks; a valid one rebuilds through the scale.
    s.scale->SetRange({1.0f, 0.0f});
    EXPECT_TRUE(s.ruler->GetLabels().empty());
    EXPECT_TRUE(s.ruler->GetMajorTicks().empty());
    EXPECT_EQ(s.ruler->GetCursor().GetShape(), UI::Cursor::Arrow);
    s.scale->SetRange({0.0f, 10000.0f});
    EXPECT_EQ(s.ruler->GetCursor().GetShape(), UI::Cursor::Hand);
    EXPECT_FALSE(s.ruler->GetLabels().empty());
    // One rebuild came from the width of 1001 and one from the valid range. The inverted range
    // cleared the labels without sending the signal.
    EXPECT_EQ(s.rebuilds, 2);
}

// A scripted gesture on a 1000-pixel linear ruler over 0-20000 Hz (20.002 Hz a pixel).
struct Step {
    enum Kind { Down, Move, Up, Double, Wheel, RightDown, RightUp } kind;
    Point at;
    int value = 0; // wheel delta, or the modifier flags
    bool alt = false;
};
struct GestureCase {
    const char* name;
    std::vector<Step> steps;
    float min, max; // the range afterwards
    bool dragging;
    int rightClicks;
};

TEST(FreqRuler, PointerGesturesPanZoomAndReset)
{
    const double hzPerPixel = 20000.0 / 999.9998;
    // Undoes Pixel for the 0 to 20000 Hz range: pixel 250 is 250.4999 x 20.000004, about 5010 Hz.
    auto hzAt = [&](double localPixel) { return static_cast<float>((localPixel + 0.4999) * hzPerPixel); };
    // One notch forward at x = 250: the pixels on either side of the pointer shrink by 1.1.
    const float zoomMin = hzAt(250 - 250 / 1.1), zoomMax = hzAt(250 + 749 / 1.1);
    // In the second case neither the jump to -20 nor the return to 480 pans. Only the 10 pixels
    // from 480 to 490 count, which lowers the range by 200 Hz, and with no release the drag is
    // still on. For the wheel, the 250 pixels left of the pointer shrink to 227.3, so the new
    // minimum is at old pixel 22.7, about 464.5 Hz. The maximum is about 18628 Hz.
    const std::vector<GestureCase> cases = {
        {"drag left by 100 px", {{Step::Down, {500, 10}}, {Step::Move, {400, 12}}, {Step::Up, {400, 12}}},
         static_cast<float>(100 * hzPerPixel), static_cast<float>(20000 + 100 * hzPerPixel), false, 0},
        {"moves outside the ruler wait for the timer",
         {{Step::Down, {500, 10}}, {Step::Move, {-20, 10}}, {Step::Move, {480, 10}}, {Step::Move, {490, 10}}},
         static_cast<float>(-10 * hzPerPixel), static_cast<float>(20000 - 10 * hzPerPixel), true, 0},
        {"alt-click resets", {{Step::Down, {500, 10}, 0, true}}, 20, 20000, false, 0},
        {"double-click resets", {{Step::Double, {500, 10}}}, 20, 20000, false, 0},
        {"wheel zooms around the pointer", {{Step::Wheel, {250, 10}, 120}}, zoomMin, zoomMax, false, 0},
        {"right click", {{Step::RightDown, {10, 10}}, {Step::RightUp, {10, 10}}}, 0, 20000, false, 1},
    };
    for (const GestureCase& c : cases) {
        // A new scene for each case, so no range, capture or held key carries over from the one
        // before.
        RulerScene s(UI::FREQ_SCALE_LINEAR, 0, 20000);
        // The second case ends at about -200 Hz, and the scene's lower limit of 0 would leave no
        // room for that.
        s.scale->SetLimits({-24000.0f, 48000.0f});
        int rightClicks = 0;
        s.ruler->RightClicked.Connect(*s.ruler, [&] { ++rightClicks; });
        for (const Step& step : c.steps) {
            // Set before every event, so an Alt held for one step does not stay down for the next.
            s.platform->Hold(false, step.alt);
            switch (step.kind) {
            case Step::Down:
                EXPECT_TRUE(s.ruler->OnLeftMouseDown(step.at, step.alt ? kAlt : 0));
                break;
            case Step::Move:
                EXPECT_TRUE(s.ruler->OnMouseMove(step.at, 0x01));
                break;
            case Step::Up:
                EXPECT_TRUE(s.ruler->OnLeftMouseUp(step.at, 0));
                break;
            case Step::Double:
                EXPECT_TRUE(s.ruler->OnLeftMouseDoubleClick(step.at, 0));
                break;
            case Step::Wheel:
                EXPECT_TRUE(s.ruler->OnMouseWheel(step.at, 0.0f, static_cast<float>(step.value), 0));
                break;
            case Step::RightDown:
                EXPECT_TRUE(s.ruler->OnRightMouseDown(step.at, 0));
                break;
            case Step::RightUp:
                EXPECT_TRUE(s.ruler->OnRightMouseUp(step.at, 0));
                break;
            }
        }
        const auto [lo, hi] = s.scale->GetRange();
        // A pixel is about 20 Hz, so 0.05 Hz allows for float rounding but would show an error of
        // even a hundredth of a pixel.
        EXPECT_NEAR(lo, c.min, 0.05) << c.name;
        EXPECT_NEAR(hi, c.max, 0.05) << c.name;
        // Dragging and mouse capture have to agree. A press that was not released keeps both,
        // while a reset by Alt-click or double-click leaves neither.
        EXPECT_EQ(s.ruler->IsDragging(), c.dragging) << c.name;
        EXPECT_EQ(s.frame.GetCaptureWindow() == s.ruler, c.dragging) << c.name;
        EXPECT_EQ(rightClicks, c.rightClicks) << c.name;
    }
}

TEST(FreqRuler, WheelZoomStaysInsideTheLimits)
{
    RulerScene s(UI::FREQ_SCALE_LINEAR, 0, 20000);
    s.scale->SetLimits({0.0f, 20000.0f});
    // A positive delta zooms in, so -360 is three notches out. The range already fills the limits
    // and has to come back exactly, although the pointer is far from the middle.
    s.ruler->OnMouseWheelSteps({900, 10}, -360, 0);
    EXPECT_EQ(s.scale->GetRange(), (std::pair<float, float>(0.0f, 20000.0f)));
}

TEST(FreqRuler, DraggingBeyondTheEndsScrollsOnTheTimer)
{
    // The ruler sits 10 pixels from the screen edge, so the near side's full speed is reached 30
    // pixels out (the clamp); the far side's 200 pixels beyond the end.
    struct Case {
        int pointerX;
        double pixels; // scrolled by one tick: positive shows lower frequencies
    };
    // On the near side 15 of 30 pixels gives half speed, 15 pixels a tick, and -90 is held at 30.
    // On the far side 100 of 200 gives 15. A pointer left of the ruler raises the range as a drag
    // to the left does: -15 pixels at 10 Hz each moves the start from 2000 to 2150 Hz.
    const std::vector<Case> cases = {{-15, -15.0}, {-30, -30.0}, {-90, -30.0}, {1000 + 100, 15.0},
                                     {1000 + 400, 30.0}, {500, 0.0}};
    for (const Case& c : cases) {
        RulerScene s(UI::FREQ_SCALE_LINEAR, 2000, 12000);
        s.scale->SetLimits({0.0f, 24000.0f});
        // The window's 4 and the ruler's 6 add up to the 10 pixels from the screen edge. The
        // pointer set below includes only the 6, so it is relative to the window.
        s.platform->origin = {4, 0};
        s.ruler->SetGeometry(6, 0, 1000, 30);
        // The press takes the capture. Without it the timer call below would scroll nothing.
        ASSERT_TRUE(s.ruler->OnLeftMouseDown({500, 10}, 0));
        s.platform->pointer = {6 + c.pointerX, 10};
        s.ruler->OnTimer(1);
        const double hzPerPixel = 10000.0 / 999.9998;
        EXPECT_NEAR(s.scale->GetRange().first, 2000.0 - c.pixels * hzPerPixel, 0.05) << c.pointerX;
        // Without the capture nothing scrolls.
        s.ruler->OnLeftMouseUp({0, 0}, 0);
        const auto before = s.scale->GetRange();
        s.ruler->OnTimer(1);
        EXPECT_EQ(s.scale->GetRange(), before);
    }
}

TEST(FreqRuler, LabelColourCarriesItsAlphaToTheLabels)
{
    RulerScene s(UI::FREQ_SCALE_LINEAR, 0, 20000);
    // The top byte, 0x80, is the alpha. It has to arrive in the text's colour and also as the
    // alpha of the label's window.
    s.ruler->SetValue<unsigned int>(String("Label Color"), 0x80112233u);
    for (const auto& label : s.ruler->GetLabels()) {
        EXPECT_EQ(label.window->GetColor(), 0x80112233u);
        EXPECT_EQ(label.window->GetSubtreeAlpha(), 0x80);
    }
    EXPECT_EQ(s.ruler->GetUnitLabel()->GetColor(), 0x80112233u);
    // Rebuilt labels take the colour too.
    s.scale->SetRange({0.0f, 10000.0f});
    EXPECT_EQ(s.ruler->GetLabels()[1].window->GetSubtreeAlpha(), 0x80);
}

// Piano roll.

struct PianoScene : AudioScene {
    std::unique_ptr<FreqScale> scale;
    UI::PianoRollFreqRuler* ruler = nullptr;

    PianoScene(float lo, float hi, int length = 600, int depth = 30)
    {
        scale = MakeScale(UI::FREQ_SCALE_LOG, lo, hi);
        ruler = new UI::PianoRollFreqRuler(&frame, nullptr, String("Piano Roll Freq Ruler"), nullptr, scale.get(),
                                           UI::Horizontal, depth);
        ruler->SetGeometry(0, 0, length, depth);
    }
    ~PianoScene() { delete ruler; }
};

// The key edges of note k from the logarithmic warp.
int KeyEdge(double note, double lo, double hi, int width)
{
    // Note 0 is 8.1758 Hz and twelve notes double it, so note 69 gives 440 Hz. Halves are allowed:
    // 59.5 is the border between B3 and C4.
    const double hz = std::pow(2.0, note / 12.0) * 8.175798915643707;
    return static_cast<int>(std::nearbyint(static_cast<float>(Pixel(hz, lo, hi, width, true))));
}

TEST(PianoRollFreqRuler, KeysSitAtTheirFrequencyBounds)
{
    // Notes 57 (A3) to 71 (B4): about 40 pixels a semitone.
    const double lo = 220.0, hi = static_cast<double>(493.883f);
    // hi was made from a float literal, so this cast loses nothing and KeyEdge works with exactly
    // the bounds the scale receives.
    PianoScene s(static_cast<float>(lo), static_cast<float>(hi));
    // The octave text starts at the lower edge of C4, right where the pixels below are read.
    s.ruler->SetValue<bool>(String("Draw Octave Text"), false);
    auto dc = WidgetTest::DrawInto(s.ruler, {600, 30});
    auto px = [&](int x, int y) { return dc->GetBuffer()->bits[y * dc->GetBuffer()->stride + x] | 0xff000000u; };
    // C4 (60) is white and reaches half a semitone into C#; C#4 (61) is black over its own
    // semitone. White keys are 27 pixels long, black 18 (0.9 and 0.6 of 30).
    const int cA = KeyEdge(59.5, lo, hi, 600), cB = KeyEdge(61.0, lo, hi, 600);
    // Fourteen semitones on 600 pixels are about 43 pixels each. C4 runs from about 107 to 171 and
    // C#4 from about 150 to 192, so the two overlap by some 21 pixels.
    const int sharpA = KeyEdge(60.5, lo, hi, 600), sharpB = KeyEdge(61.5, lo, hi, 600);
    EXPECT_EQ(px(cA, 5), 0xff000000u);          // frame at the edge
    EXPECT_EQ(px(cA + 1, 22), 0xff787878u);     // white below the black key
    EXPECT_EQ(px(cA + 1, 26), 0xff787878u);
    EXPECT_EQ(px(cA + 1, 27), 0xff000000u);     // the frame line at the key's length
    EXPECT_EQ(px(cA + 1, 28), 0xff000000u);     // the background beneath (DrawInto's black)
    EXPECT_EQ(px(sharpA + 1, 10), 0xff404040u); // black key on top
    EXPECT_EQ(px(sharpA + 1, 18), 0xff000000u);
    EXPECT_EQ(px(sharpA, 18), 0xff404040u);     // far corners in the black key colour
    EXPECT_EQ(px(sharpB, 18), 0xff404040u);
    EXPECT_EQ(px(sharpB, 5), 0xff000000u);
    // The white key ends under the middle of the black one.
    EXPECT_LT(cA, sharpA);
    EXPECT_LT(sharpA, cB);
    EXPECT_LT(cB, sharpB);

    // Without white keys only the black ones cover the background.
    s.ruler->SetValue<bool>(String("Draw White Keys"), false);
    // The default background is black like the frame lines of the keys. Another colour shows that
    // a pixel was left undrawn.
    dc = WidgetTest::DrawInto(s.ruler, {600, 30}, 1.0f, 0xff102030u);
    EXPECT_EQ(px(cA + 1, 22), 0xff102030u);
    EXPECT_EQ(px(sharpA + 1, 10), 0xff404040u);
}

TEST(PianoRollFreqRuler, NarrowSemitonesAndInvertedRangesDrawNothing)
{
    // 20 Hz to 20 kHz over 100 pixels: every semitone is under a pixel.
    PianoScene s(20, 20000, 100);
    auto dc = WidgetTest::DrawInto(s.ruler, {100, 30}, 1.0f, 0xff102030u);
    // The range spans about 119.6 semitones, or 0.84 pixels each. Row 10 is within the length of
    // both white and black keys, so any key drawn would cross it.
    int keyPixels = 0;
    for (int x = 0; x < 100; ++x)
        keyPixels += (dc->GetBuffer()->bits[10 * dc->GetBuffer()->stride + x] | 0xff000000u) != 0xff102030u;
    EXPECT_EQ(keyPixels, 0);
    EXPECT_TRUE(s.font->drawn.empty());
    s.scale->SetRange({1.0f, 0.0f});
    dc = WidgetTest::DrawInto(s.ruler, {100, 30}, 1.0f, 0xff102030u);
    EXPECT_EQ(dc->GetBuffer()->bits[10 * dc->GetBuffer()->stride + 10] | 0xff000000u, 0xff102030u);
}

TEST(PianoRollFreqRuler, OctaveLabelsAtEveryC)
{
    // The octave is note / 12 - 1, so 60 is C4 and 12 is C0. By that rule 120 would be C9 and 0
    // would be C-1, and both get an empty text.
    EXPECT_EQ(UI::PianoRollFreqRuler::OctaveLabel(60), String("C4"));
    EXPECT_EQ(UI::PianoRollFreqRuler::OctaveLabel(12), String("C0"));
    EXPECT_EQ(UI::PianoRollFreqRuler::OctaveLabel(120), String());
    EXPECT_EQ(UI::PianoRollFreqRuler::OctaveLabel(0), String());

    const double lo = 100.0, hi = 1100.0;
    PianoScene s(static_cast<float>(lo), static_cast<float>(hi), 800);
    // Moves each label 2 pixels right and 1 up. With a depth of 30 and a font height of 12, the
    // text lands at y = 30 - 12 - 1 = 17.
    s.ruler->SetValue<Point>(String("Octave Text Offset"), Point{2, -1});
    WidgetTest::DrawInto(s.ruler, {800, 30});
    // Between 100 and 1100 Hz lie C3 at about 131 Hz to C6 at about 1047 Hz. C2 and C7 fall
    // outside, which leaves four names for each pass.
    std::vector<std::string> texts;
    for (const auto& d : s.font->drawn) {
        texts.push_back(d.text);
        EXPECT_EQ(d.colour, 0xff000000u);
    }
    // Each C is visited by the white and by the black pass.
    EXPECT_EQ(texts, (std::vector<std::string>{"C3", "C4", "C5", "C6", "C3", "C4", "C5", "C6"}));
    // At the C's lower edge, a font height above the bottom.
    EXPECT_EQ(s.font->drawn[1].at, (Point{KeyEdge(59.5, lo, hi, 800) + 2, 30 - 12 - 1}));
}

// Looks at scale 1 and 2.

using RealFontRulers = AudioWidgetTest::RealFontTest;

TEST_F(RealFontRulers, RulersMatchGoldenImages)
{
    for (float scale : {1.0f, 2.0f}) {
        // The bounds are left, right, top, bottom and include their last pixel, so this is the 400
        // x 240 area drawn below.
        auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root", Rect{0, 399, 0, 239}, 0xff101418u);
        auto linear = MakeScale(UI::FREQ_SCALE_LINEAR, 0, 5000);
        // Reversed for the vertical ruler. Its height of 206 leaves two lanes of 100 pixels around
        // the gap of 6.
        auto log = MakeScale(UI::FREQ_SCALE_LOG, 20, 20000, true, 2, 6);
        auto keys = MakeScale(UI::FREQ_SCALE_LOG, 60, 1000);
        auto* h = new FreqRuler(nullptr, &s.frame, root, String("h"), UI::Horizontal, linear.get(), 24, false, {});
        h->SetGeometry(0, 0, 400, 24);
        auto* v = new FreqRuler(nullptr, &s.frame, root, String("v"), UI::Vertical, log.get(), 44, false, {});
        v->SetGeometry(0, 30, 44, 206);
        auto* piano = new UI::PianoRollFreqRuler(&s.frame, root, String("p"), nullptr, keys.get(), UI::Horizontal, 30);
        piano->SetValue<bool>(String("Draw Octave & Edge Dividers"), true);
        piano->SetGeometry(60, 60, 330, 30);
        auto dc = WidgetTest::DrawInto(root, {400, 240}, scale);
        XqTest::CompareWithGolden(scale == 1.0f ? "freq-rulers.png" : "freq-rulers@2x.png", *dc, 24);
        // The three rulers are not deleted separately and go with their parent. This has to happen
        // before the end of the loop body, where the scales they point to are destroyed.
        delete root;
    }
}

} // namespace

} // namespace FreqRulerTests
