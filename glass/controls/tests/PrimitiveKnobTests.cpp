/*
 * Checks how Glass::Primitive::Knob turns a value into a frame of a sprite sheet, and how drags,
 * clicks and the wheel turn into values or requests. The sheets built here have the frame number
 * in their pixels, so a single pixel read back after drawing identifies the frame. Events are
 * handed directly to the knob without a window. Without handlers the knob stores new values
 * itself; with them it reports and waits for SetValue. The last test covers the text form of a
 * sprite sheet.
 */
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "glass/controls/PrimitiveKnob.h"

#include "ControlsTestSupport.h"
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace PrimitiveKnobTests {

namespace {

using Glass::Primitive::Knob;
using Glass::SpriteSheet;
using Glass::SpriteSheetPropertyType;

// 101 frames of 4 x 4 points in 10 columns and 11 rows; frame i is filled with the colour 0xFF0000ii
// plus i << 8, so a pixel tells which frame was drawn.
SpriteSheet NumberedSheet(std::int32_t columns = 10, std::int32_t count = 101)
{
    // Static storage keeps the span given to Glass::Image valid after the function has returned.
    // Each call fills it anew.
    static std::vector<std::uint32_t> pixels;
    // The height stays at 11 rows for any number of columns: 10 columns give 110 cells, enough for
    // 101 frames, while 1 column gives just 11.
    const int w = columns * 4, h = 11 * 4;
    pixels.assign(static_cast<std::size_t>(w * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Cells are numbered row by row. In a sheet with 10 columns, pixel (5, 9) lies in
            // column 1 of row 2, so it belongs to frame 21.
            const std::uint32_t frame = static_cast<std::uint32_t>((y / 4) * columns + x / 4);
            pixels[static_cast<std::size_t>(y * w + x)] = 0xFF000000u | frame << 8 | frame;
        }
    return SpriteSheet{std::nullopt, count, 4, 4,
                       Glass::Image(std::span<const std::uint32_t>(pixels),
                                    {static_cast<float>(w), static_cast<float>(h)}, 1)};
}

// The frame the knob draws in its 4 x 4 view, -1 for nothing.
int DrawnFrame(Knob& knob)
{
    UI::BaseMemoryDrawContext target{XqCore::Private::String("knob")};
    target.Resize({4, 4}, 1.0f);
    {
        Vuzizi::DrawContext dc(target);
        knob.Draw(knob.GetBounds(), dc);
    }
    const auto& buffer = *target.GetBuffer();
    // Reads pixel (1, 1). Frame 0 is opaque black, 0xFF000000, so it differs from a pixel that was
    // not drawn, which is 0.
    const std::uint32_t v = buffer.bits[buffer.stride + 1];
    return v == 0 ? -1 : static_cast<int>(v & 0xFFu);
}

// Puts the calls into one list, so their order can be compared. The closures hold this, so the
// object must stay in place while the knob has them. Values are written with six decimals, as
// std::to_string does.
struct Gestures {
    std::vector<std::string> calls;
    Knob::Handlers Handlers()
    {
        return Knob::Handlers{[this] { calls.push_back("begin"); },
                              [this](float v) { calls.push_back(std::to_string(v)); },
                              [this] { calls.push_back("reset"); }, [this] { calls.push_back("end"); }};
    }
};

using Press = Glass::CompositeEvent<Glass::MouseEvent, Glass::ModifierEvent>;

// A left-column helper for presses and moves: x is fixed at 2, so the tests vary the height, the
// modifiers and the click count.
Press At(float y, std::uint32_t modifiers = 0, std::int32_t clicks = 1)
{
    return Press(Glass::MouseEvent{{2, y}, 1, 0, clicks}, Glass::ModifierEvent{modifiers});
}

constexpr std::uint32_t kControl = Glass::KeyModifierBit(Glass::KeyModifier::CONTROL);
constexpr std::uint32_t kShift = Glass::KeyModifierBit(Glass::KeyModifier::SHIFT);
constexpr std::uint32_t kOption = Glass::KeyModifierBit(Glass::KeyModifier::OPTION);

TEST(PrimitiveKnob, ShowsTheFrameOfTheValue)
{
    auto knob = Glass::View::Make<Knob>(Glass::View::Rect(0, 0, 4, 4));
    EXPECT_EQ(DrawnFrame(*knob), -1);
    // Before SetSpriteSheet has been called the intrinsic width is 4, here equal to the frame's;
    // an explicit nullopt gives 10 by 10.
    EXPECT_EQ(knob->GetIntrinsicSize().width, 4.0f);
    knob->SetSpriteSheet(std::nullopt);
    EXPECT_EQ(knob->GetIntrinsicSize().width, 10.0f);
    EXPECT_EQ(knob->GetIntrinsicSize().height, 10.0f);
    knob->SetSpriteSheet(NumberedSheet());
    EXPECT_EQ(knob->GetIntrinsicSize().width, 4.0f);
    // The frame is the value times 100, the last index, rounded to the nearest: 0.004 gives 0.4
    // and frame 0, 0.006 gives 0.6 and frame 1. Values outside 0 to 1 and NaN draw nothing and are
    // not clamped to an end frame.
    const struct {
        float value;
        int frame;
    } cases[] = {{0.5f, 50}, {0.004f, 0}, {0.006f, 1}, {0.0f, 0}, {1.0f, 100}, {0.123f, 12},
                 {-0.01f, -1}, {1.01f, -1}, {NAN, -1}};
    for (const auto& c : cases) {
        knob->SetValue(c.value);
        EXPECT_EQ(DrawnFrame(*knob), c.frame) << c.value;
        EXPECT_EQ(knob->FrameIndex().value_or(-1), c.frame) << c.value;
    }
    // No frame to draw: a frame wider than the image (no column), no frames at all, or more
    // frames than the rows hold.
    knob->SetValue(0.5f);
    SpriteSheet wide = NumberedSheet();
    // The image is 40 wide, so not even one column of width 41 fits.
    wide.frameWidth = 41;
    SpriteSheet none = NumberedSheet(10, 0);
    // The value 0.5 asks for frame 50, but one column with 11 rows ends at frame 10.
    SpriteSheet short_ = NumberedSheet(1, 101);
    for (const SpriteSheet* sheet : {&wide, &none, &short_}) {
        knob->SetSpriteSheet(*sheet);
        EXPECT_EQ(DrawnFrame(*knob), -1);
    }
}

TEST(PrimitiveKnob, DragsTurnUpwardMovementIntoValues)
{
    auto knob = Glass::View::Make<Knob>(Glass::View::Rect(0, 0, 4, 4));
    knob->SetSpriteSheet(NumberedSheet());
    // All drags start at y = 100 with the value 0.2. Moving up 100 points adds 0.4, and Control
    // cuts that to a tenth, giving 0.24. The drags to 200 and -900 would pass the ends and are
    // clamped to 0 and 1.
    const struct {
        float toY;
        std::uint32_t modifiers;
        float value;
    } cases[] = {{0, 0, 0.6f}, {0, kControl, 0.24f}, {200, 0, 0.0f}, {-900, 0, 1.0f}, {90, 0, 0.24f}};
    for (const auto& c : cases) {
        knob->SetValue(0.2f);
        // The release carries no modifiers. In the Control case it would bring 0.6 if it were
        // counted as a movement, so it must leave the value alone.
        Press down = At(100), drag = At(c.toY, c.modifiers), up = At(c.toY);
        knob->MouseDown(down);
        knob->MouseMoved(drag);
        knob->MouseUp(up);
        EXPECT_NEAR(knob->GetValue(), c.value, 1e-6) << c.toY << " " << c.modifiers;
    }
    // Without a press, moves are no drags.
    Press drag = At(0);
    knob->MouseMoved(drag);
    EXPECT_NEAR(knob->GetValue(), 0.24f, 1e-6);

    // With handlers the value is reported, and the shown frame waits for SetValue.
    Gestures g;
    knob->SetHandlers(g.Handlers());
    knob->SetValue(0.2f);
    Press down = At(100), to = At(0), up = At(0);
    knob->MouseDown(down);
    knob->MouseMoved(to);
    knob->MouseUp(up);
    // The reported value is 0.2 + 0.4. The knob still holds 0.2 afterwards, which is why frame 20
    // is drawn next.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"begin", std::to_string(0.6f), "end"}));
    EXPECT_EQ(DrawnFrame(*knob), 20);
    knob->SetValue(0.6f);
    EXPECT_EQ(DrawnFrame(*knob), 60);
}

TEST(PrimitiveKnob, ResetsComeFromOptionClicksAndDoubleClicksOnly)
{
    auto knob = Glass::View::Make<Knob>(Glass::View::Rect(0, 0, 4, 4));
    knob->SetSpriteSheet(NumberedSheet());
    Gestures g;
    knob->SetHandlers(g.Handlers());
    knob->SetValue(0.5f);
    Press option = At(100, kOption), doubleClick = At(100, 0, 2), to = At(0), up = At(0);
    knob->MouseDown(option);
    // The reset comes with the press, with no begin before it, and the value stays at 0.5 because
    // the handler has taken over the decision.
    EXPECT_EQ(g.calls, std::vector<std::string>{"reset"});
    EXPECT_EQ(knob->GetValue(), 0.5f);
    // A double click starts no drag.
    knob->MouseDown(doubleClick);
    knob->MouseMoved(to);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"reset", "reset"}));
    knob->MouseUp(up);

    // Without handlers the knob carries out the reset itself and goes to 0.
    knob->SetHandlers(std::nullopt);
    knob->MouseDown(option);
    EXPECT_EQ(knob->GetValue(), 0.0f);
    EXPECT_EQ(DrawnFrame(*knob), 0);
}

TEST(PrimitiveKnob, WheelStepsWithModifierFactors)
{
    auto knob = Glass::View::Make<Knob>(Glass::View::Rect(0, 0, 4, 4));
    // Steps are not proportional to the wheel delta: 120 gives 0.015 but 30 gives 0.0375. Shift
    // doubles a step and Control divides it by ten. With Shift and movement on both axes the
    // horizontal one counts, so -60 gives -0.15 despite the positive dy.
    const struct {
        float dx, dy;
        std::uint32_t modifiers;
        float step;
    } cases[] = {{0, 120, 0, 0.015f},   {0, 120, kShift, 0.03f},   {0, 30, 0, 0.0375f},
                 {0, 120, kControl, 0.0015f}, {-60, 10, kShift, -0.15f}, {0, -120, 0, -0.015f}};
    for (const auto& c : cases) {
        // Starting again from 0.5 keeps the steps from adding up, since the knob stores each
        // result itself here.
        knob->SetValue(0.5f);
        Glass::CompositeEvent<Glass::ScrollEvent, Glass::ModifierEvent> wheel(Glass::ScrollEvent{c.dx, c.dy},
                                                                              Glass::ModifierEvent{c.modifiers});
        knob->ScrollWheel(wheel);
        EXPECT_NEAR(knob->GetValue() - 0.5f, c.step, 1e-6) << c.dx << " " << c.dy << " " << c.modifiers;
    }
    // At sensitivity 0 the wheel asks for nothing (not even the clamped end).
    Gestures g;
    knob->SetHandlers(g.Handlers());
    knob->SetSensitivity(0.0f);
    Glass::CompositeEvent<Glass::ScrollEvent> notch(Glass::ScrollEvent{0, 120}), still(Glass::ScrollEvent{0, 0});
    knob->ScrollWheel(notch);
    knob->ScrollWheel(still);
    EXPECT_TRUE(g.calls.empty());
}

TEST(SpriteSheetText, BracketsGiveFrameSizeAndCount)
{
    // The image is the path without the bracketed part.
    const Glass::Image::Loader loader = [](const std::string& path) -> std::span<const std::byte> {
        return path == "knob.png" ? ControlsTest::Png(40, 44) : std::span<const std::byte>();
    };
    // The bracket may stand before or after the extension, may contain spaces and may hold a
    // fourth number. Serializing returns the text as it was given, including those details.
    for (const std::string text : {"knob[4,4,101].png", "knob.png[ 4, 4 ,101 ]", "knob[4,4,101,7].png"}) {
        const std::optional<SpriteSheet> sheet = SpriteSheetPropertyType::deserialize(text, &loader);
        ASSERT_TRUE(sheet) << text;
        EXPECT_EQ(sheet->frameWidth, 4);
        EXPECT_EQ(sheet->frameHeight, 4);
        EXPECT_EQ(sheet->frameCount, 101);
        EXPECT_EQ(sheet->image.size.width, 40.0f);
        EXPECT_EQ(SpriteSheetPropertyType::serialize(*sheet), text);
    }
    // Rejected are a missing bracket, too few numbers, a part that is empty or not a number, sizes
    // of zero or less and a count too large for 32 bits. The remaining ones are well formed but
    // leave a path for which the loader has no data.
    for (const std::string text : {"knob.png", "knob[4,4].png", "knob[4,x,3].png", "knob[0,4,3].png", "knob[4,0,3].png",
                                   "knob[-4,4,3].png", "knob[4,,3].png", "knob[4,4,99999999999].png",
                                   "other[4,4,3].png", "../knob[4,4,3].png", "/knob[4,4,3].png", "[4,4,3]"})
        EXPECT_FALSE(SpriteSheetPropertyType::deserialize(text, &loader)) << text;
    // Even a well-formed text fails without a loader, since the image cannot be obtained.
    EXPECT_FALSE(SpriteSheetPropertyType::deserialize("knob[4,4,101].png", nullptr));
}

} // namespace

} // namespace PrimitiveKnobTests
