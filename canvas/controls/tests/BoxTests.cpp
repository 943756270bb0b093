/*
 * Tests the box control by painting it into small off-screen scenes and comparing single pixels,
 * or the whole picture against one computed independently by numpy. The remaining checks call the
 * box's getters and mouse handlers directly, without sending input through the frame. Pixels come
 * as one row-major array, so the index is y times the scene width plus x. Each test builds its own
 * scene, and a property change is followed by a new paint before pixels are read again.
 */
#include "canvas/controls/Box.h"
#include "canvas/controls/ControlClasses.h"
#include "canvas/controls/tests/ControlScene.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <memory>

namespace BoxTests {

namespace {

using ControlTest::PaintScene;
using UI::Box;
using XqCore::Private::checked_value;
using XqCore::Private::String;

// numpy paints the options form: background fill, then `width` inset one-pixel outlines, each
// channel of both colours raised to the adjustment's exponent.
const char* kBoxOracle = R"(
import sys, numpy as np
w, h, ground, bg, hasbg, border, bw, adj, hasadj = [int(float(v)) for v in sys.stdin.read().split()]
def adjust(c):
    if not hasadj:
        return c
    e = 1.4 - 0.8 * (adj + 100) / 200
    out = c & 0xFF000000
    for s in (0, 8, 16):
        v = ((c >> s) & 255) / 255.0
        out |= int(np.floor(255 * v ** e + 0.5)) << s
    return out
img = np.full((h, w), ground, dtype=np.uint64)
if hasbg:
    img[:, :] = adjust(bg) | 0xFF000000
for i in range(bw):
    c = adjust(border) | 0xFF000000
    img[i, i:w - i] = c; img[h - 1 - i, i:w - i] = c
    img[i:h - i, i] = c; img[i:h - i, w - 1 - i] = c
print(' '.join(str(int(v)) for v in img.ravel()))
)";

TEST(Box, OptionsFormPaintsBackgroundThenInsetOutlines)
{
    // A colour or adjustment that is not valid counts as not set, which differs from being set to
    // zero.
    struct Case {
        checked_value<std::uint32_t> background;
        unsigned borderWidth;
        checked_value<float> adjustment;
    };
    // The oracle's exponent is 1.4 - 0.8 * (adjustment + 100) / 200. For -60 that is 1.24, which
    // lowers a channel between 0 and 1, and for 100 it is 0.6, which raises it.
    const Case cases[] = {
        {{}, 3, {}},               // three concentric outlines, the ground shows in the middle
        {0xFF3060A0u, 1, {}},      // background and a single outline
        {0xFF3060A0u, 0, {}},      // a border colour but no width: no border
        {0xFF3060A0u, 2, -60.0f},  // darker
        {0xFF3060A0u, 2, 100.0f},  // lighter
    };
    const std::uint32_t ground = 0xFF102030u, border = 0xFFE0C040u;
    for (const Case& c : cases) {
        PaintScene s(16, 12);
        Box* box = new Box(&s.frame, s.root, String("box"), Box::Options{c.background, border, c.borderWidth, 0});
        box->SetGeometry(0, 0, 16, 12);
        // The setter is skipped for an unset adjustment, so those cases paint the colours exactly
        // as given, as the oracle does when its last number is 0.
        if (c.adjustment.valid)
            box->SetColorAdjustment(c.adjustment.value);
        const auto pixels = s.Paint(ground);
        // The script reads plain numbers only, so each optional value travels as a pair: the value
        // and a 0 or 1 for its validity. The order must match the names the script unpacks.
        const auto expected = XqTest::RunNumberOracle(
            kBoxOracle, XqTest::NumberLines({{16, 12, double(ground), double(c.background.value),
                                              double(c.background.valid), double(border), double(c.borderWidth),
                                              double(c.adjustment.value), double(c.adjustment.valid)}}));
        // The sizes have to agree before the loop, which indexes both arrays with the same i.
        ASSERT_EQ(expected.size(), pixels.size());
        // Counts wrong pixels so that a case reports at most five of them instead of all 192.
        int bad = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (pixels[i] != static_cast<std::uint32_t>(expected[i]) && bad++ < 5)
                ADD_FAILURE() << "width " << c.borderWidth << " pixel " << i << std::hex << ": " << pixels[i]
                              << " vs " << static_cast<std::uint32_t>(expected[i]);
    }
}

TEST(Box, OptionsFormPropertiesInvalidateOnlyWhenTheLookChanges)
{
    PaintScene s(16, 12);
    // Starts without any colour, so neither a background nor a border can be seen until the
    // properties below are set.
    Box* box = new Box(&s.frame, s.root, String("box"), Box::Options{{}, {}, 0, 0});
    EXPECT_EQ(box->Width(), 100);
    EXPECT_EQ(box->Height(), 100);
    box->SetGeometry(0, 0, 16, 12);

    // Creating and placing the box may have left dirty rectangles. Clearing them makes the next
    // checks speak about the property changes alone.
    s.frame.ClearDirtyRects();
    box->SetValue<unsigned>("Border Width", 2u); // no border colour: stored quietly
    EXPECT_TRUE(s.frame.GetDirtyRects().empty());
    // Now both width and colour are there, so the border becomes visible and the box must ask for
    // a repaint.
    box->SetValue("Border Color", checked_value<std::uint32_t>(0xFFFFFFFFu));
    EXPECT_FALSE(s.frame.GetDirtyRects().empty());
    auto pixels = s.Paint(0xFF000000u);
    // Row 1, column 1 lies on the inner of the two rings, and row 2, column 2 is the first pixel
    // inside them, where the ground still shows.
    EXPECT_EQ(pixels[1 * 16 + 1], 0xFFFFFFFFu); // the second ring of a two-pixel border
    EXPECT_EQ(pixels[2 * 16 + 2], 0xFF000000u);

    // "Color" becomes the background.
    box->SetColor(0xFF00FF00u);
    EXPECT_EQ(box->GetValue<checked_value<std::uint32_t>>("Background Color").value,
              checked_value<std::uint32_t>(0xFF00FF00u));
    pixels = s.Paint(0xFF000000u);
    // Row 6, column 8 is near the middle, well inside the two-pixel border, so it shows the
    // background alone.
    EXPECT_EQ(pixels[6 * 16 + 8], 0xFF00FF00u);

    // Rounded corners from the next paint on: the corner pixel is left alone.
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    box->SetValue<unsigned>("Rounded Corner Radius", 6u);
    pixels = s.Paint(0xFF000000u);
    EXPECT_EQ(pixels[0], 0xFF000000u);
    EXPECT_EQ(pixels[6 * 16 + 8], 0xFF00FF00u);
}

TEST(Box, TheFactoryMakesAFilledBoxInTheWindowColourThatPassesInputThrough)
{
    // The scene is larger than the default 100 by 100 box, so that pixels just outside its edge
    // can be tested too.
    PaintScene s(120, 110);
    // The factory can only make the class by name once it is registered, so this comes before the
    // creation.
    UI::RegisterControlClasses(s.canvas.GetWindowFactory());
    UI::Window* made = s.canvas.GetWindowFactory().CreateWindow(String("Box"), &s.frame, s.root, String("panel"));
    ASSERT_NE(made, nullptr);
    auto* box = dynamic_cast<Box*>(made);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetTypeName().StdString(), "Box");
    EXPECT_EQ(box->Width(), 100);
    EXPECT_EQ(box->Height(), 100);
    EXPECT_TRUE(box->IsFilled());
    box->SetColor(0xFFC08040u);
    const auto pixels = s.Paint(0xFF000000u);
    EXPECT_EQ(pixels[0], 0xFFC08040u);
    // Row 99, column 99 is the last pixel of the box. One column further right the ground must be
    // untouched, which pins the size to exactly 100.
    EXPECT_EQ(pixels[99 * 120 + 99], 0xFFC08040u);
    EXPECT_EQ(pixels[99 * 120 + 100], 0xFF000000u);
    // A false result means the box did not handle the event.
    EXPECT_FALSE(box->OnLeftMouseDown({5, 5}, 0));
    EXPECT_FALSE(box->OnMouseWheel({5, 5}, 0.0f, 1.0f, 0));
}

TEST(Box, BlockingSwallowsClicksMovesAndVerticalWheelTurns)
{
    PaintScene s(16, 12);
    Box* box = new Box(&s.frame, s.root, String("shield"), Box::Filled, 4);
    EXPECT_FALSE(box->BlocksMouse());
    // This option covers left and right buttons and moves. The middle button and the wheel stay
    // unhandled, as the last two checks of this block show.
    box->SetValue("Block Mouse Clicks", true);
    EXPECT_TRUE(box->BlocksMouse());
    const UI::Point p{3, 3};
    EXPECT_TRUE(box->OnLeftMouseDown(p, 0) && box->OnLeftMouseUp(p, 0) && box->OnLeftMouseDoubleClick(p, 0));
    EXPECT_TRUE(box->OnRightMouseDown(p, 0) && box->OnRightMouseUp(p, 0) && box->OnRightMouseDoubleClick(p, 0));
    EXPECT_TRUE(box->OnMouseMove(p, 0));
    EXPECT_FALSE(box->OnMiddleMouseDown(p, 0));
    EXPECT_FALSE(box->OnMouseWheel(p, 0.0f, 1.0f, 0));

    box->SetValue("Block Mouse Wheel", true);
    // The third argument is the vertical turn and the second the horizontal one. A turn of -0.6 is
    // swallowed, so neither the direction nor a size below one step matters.
    EXPECT_TRUE(box->OnMouseWheel(p, 0.0f, -0.6f, 0));
    EXPECT_FALSE(box->OnMouseWheel(p, 2.0f, 0.0f, 0)); // horizontal only
}

TEST(Box, ColourFormFollowsItsPaletteKey)
{
    PaintScene s(16, 12);
    // The palette entry has to exist before the box is built, since its colour is checked with no
    // notification in between.
    s.canvas.SetPaletteColor("Panel", 0x80102030u);
    Box* outline = new Box(&s.frame, s.root, String("outline"), Box::Outline, 4, checked_value<std::uint32_t>(0xFF00FF00u),
                checked_value<UI::Rect>(UI::Rect{2, 11, 1, 8}), checked_value<String>(String("Panel")));
    EXPECT_FALSE(outline->IsFilled());
    EXPECT_EQ(outline->GetRect(), (UI::Rect{2, 11, 1, 8}));
    // The palette colour wins over the green passed to the constructor, and its top byte, 0x80,
    // becomes the window's own alpha.
    EXPECT_EQ(outline->GetColor(), 0x80102030u);
    EXPECT_EQ(outline->GetOwnAlpha(), 0x80);

    Box* unknown = new Box(&s.frame, s.root, String("unknown"), Box::Filled, 4, checked_value<std::uint32_t>(0xFF00FF00u), {},
                checked_value<String>(String("Missing")));
    EXPECT_EQ(unknown->GetColor(), 0u); // the colour argument is not used either

    s.canvas.SetPaletteColor("Panel", 0xFFA0B0C0u);
    // The notification follows the palette change and makes the box take over the new colour and,
    // with it, the alpha of 0xFF.
    outline->NotifyPaletteChanged();
    EXPECT_EQ(outline->GetColor(), 0xFFA0B0C0u);
    EXPECT_EQ(outline->GetOwnAlpha(), 0xFF);

    // An outline of the full window, in the window colour.
    unknown->Hide();
    // The box is now opaque, so its pixels equal the palette colour exactly. Both opposite corners
    // carry the outline, while row 5, column 5 inside stays black.
    outline->SetGeometry(0, 0, 16, 12);
    const auto pixels = s.Paint(0xFF000000u);
    EXPECT_EQ(pixels[0], 0xFFA0B0C0u);
    EXPECT_EQ(pixels[11 * 16 + 15], 0xFFA0B0C0u);
    EXPECT_EQ(pixels[5 * 16 + 5], 0xFF000000u);
}

} // namespace

namespace {

TEST(ControlClasses, EveryCanvasStartsWithTheControlClasses)
{
    // Runs before the canvas is constructed. No class is registered on this canvas by hand, so the
    // names must come from the installation.
    UI::InstallStandardControls();
    UI::Canvas canvas;
    for (const char* name : {"Box", "MultiText", "MouseOverPixmapButton", "LabeledMouseOverPixmapButton", "TaskListBox"})
        EXPECT_TRUE(canvas.GetWindowFactory().IsRegistered(String(name))) << name;
}

} // namespace

} // namespace BoxTests
