/*
 * Tests the resize grip's image size, hover drawing, drag reports and place in the focus order.
 * Hover is set directly in one test and through the frame's mouse messages in another, while the
 * drag test calls the grip's own handlers. A press starts the capture, moves then emit Dragged
 * with the offset, and the release ends it.
 */
#include "canvas/widgets/audio/ResizeButton.h"

#include "canvas/draw/tests/ImageFolder.h"
#include "canvas/core/CanFocus.h"
#include "canvas/widgets/tests/DrawScene.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using UI::Point;
using UI::ResizeButton;
using XqCore::Private::String;

const char* const kImages = "grip.png 16 16 204080ff\n"
                            "grip-hover.png 16 16 f0a020ff\n";

// The image folder is declared before the root so that the files exist when the constructor
// creates the grip. The destructor deletes the root before the members go, so the offsets outlive
// the grip whose signal writes to them.
struct GripScene : WidgetTest::DrawScene {
    ControlTest::ImageFolder images{kImages};
    CanvasTest::TestWindow* root = new CanvasTest::TestWindow(&frame, nullptr, "root", {0, 63, 0, 63}, 0xFF000000u);
    ResizeButton* grip;
    std::vector<Point> offsets;

    GripScene() : DrawScene(64, 64)
    {
        grip = new ResizeButton(&frame, root, String("Resize Indicator"), String("grip.png"), String("grip-hover.png"));
        grip->Dragged.Connect(*grip, [this](const Point& p) { offsets.push_back(p); });
    }
    ~GripScene() { delete root; }
};

TEST(ResizeButton, TakesItsImageSizeAndDrawsTheHoverImageWhileHovered)
{
    GripScene s;
    s.grip->SetGeometry(10, 10, 40, 30);
    // Gets no geometry, so its size comes from the image alone. Being declared after the scene, it
    // is destroyed first, while its parent still exists.
    ResizeButton fresh(&s.frame, s.root, String("other"), String("grip.png"), String("grip-hover.png"));
    EXPECT_EQ(fresh.Width(), 16);
    EXPECT_EQ(fresh.Height(), 16);

    s.grip->SetGeometry(20, 20, 16, 16);
    s.Paint(*s.root);
    EXPECT_EQ(s.Pixel(27, 27), 0xFF204080u);
    // The grip covers 20 to 35 in both directions, so 36 is the first pixel outside.
    EXPECT_EQ(s.Pixel(36, 36), 0xFF000000u) << "nothing beyond the image";

    // Drops the rectangles left from the set-up, so that the counts below come from the hover
    // changes.
    s.frame.ClearDirtyRects();
    s.grip->SetHover(true);
    const auto once = s.frame.GetDirtyRects().size();
    s.grip->SetHover(true);
    EXPECT_EQ(s.frame.GetDirtyRects().size(), once) << "an unchanged hover invalidates nothing";
    EXPECT_GT(once, 0u);
    s.Paint(*s.root);
    EXPECT_EQ(s.Pixel(27, 27), 0xFFF0A020u);
}

TEST(ResizeButton, ShowsTheHoverImageWhileThePointerIsOverIt)
{
    GripScene s;
    s.grip->SetGeometry(20, 20, 16, 16);
    s.frame.MouseEnteredHost();
    // Goes through the frame, which has to find the window under the pointer, unlike the direct
    // handler calls in the drag test.
    const auto moveTo = [&](Point p) { s.frame.HandleMouseMessage(UI::MouseMove, p, 0, 0.0f, 0.0f); };
    moveTo({5, 5});
    EXPECT_FALSE(s.grip->IsHover());
    moveTo({27, 27});
    EXPECT_TRUE(s.grip->IsHover());
    s.Paint(*s.root);
    EXPECT_EQ(s.Pixel(27, 27), 0xFFF0A020u);
    EXPECT_TRUE(s.offsets.empty()) << "a move without a press is no drag";

    moveTo({50, 50});
    EXPECT_FALSE(s.grip->IsHover());
    s.Paint(*s.root);
    EXPECT_EQ(s.Pixel(27, 27), 0xFF204080u);

    moveTo({30, 30});
    EXPECT_TRUE(s.grip->IsHover());
    s.frame.MouseLeftHost();
    EXPECT_FALSE(s.grip->IsHover()) << "leaving the host window leaves the grip";
}

TEST(ResizeButton, ReportsOffsetsFromThePressPointWhileItHoldsTheCapture)
{
    GripScene s;
    s.grip->SetGeometry(0, 0, 16, 16);
    EXPECT_FALSE(s.grip->OnMouseMove({5, 5}, 0)) << "no capture, no drag";

    ASSERT_TRUE(s.grip->OnLeftMouseDown({10, 10}, 0));
    EXPECT_TRUE(s.grip->DraggingParam().GetValue());
    EXPECT_TRUE(s.grip->OnMouseMove({15, 12}, 0));
    EXPECT_TRUE(s.grip->OnMouseMove({20, 30}, 0));
    // Both offsets count from the press at 10, 10 and not from the previous move: 20, 30 gives 10,
    // 20. Adding them up would move the target too far.
    EXPECT_EQ(s.offsets, (std::vector<Point>{{5, 2}, {10, 20}}));

    EXPECT_TRUE(s.grip->OnLeftMouseUp({20, 30}, 0));
    EXPECT_FALSE(s.grip->DraggingParam().GetValue());
    EXPECT_FALSE(s.grip->IsDragging());
    // The release also resets the drag origin, so nothing of this drag is left for the next.
    EXPECT_EQ(s.grip->GetDragOrigin(), (Point{0, 0}));
    EXPECT_FALSE(s.grip->OnMouseMove({25, 25}, 0));
    EXPECT_EQ(s.offsets.size(), 2u);
    EXPECT_FALSE(s.grip->OnLeftMouseUp({1, 1}, 0)) << "a release without the capture is refused";
}

class FocusWindow : public CanvasTest::TestWindow, public Vuzizi::CanFocus {
public:
    using TestWindow::TestWindow;
};

TEST(ResizeButton, FocusTraversalPassesOnToTheNextWindow)
{
    GripScene s;
    // Removes the scene's grip so that the three windows created below decide the focus order by
    // themselves. The scene's pointer must not be used after this.
    delete s.grip;
    auto* before = new FocusWindow(&s.frame, s.root, "before", {0, 9, 40, 49}, 0xFF000000u);
    auto* grip = new ResizeButton(&s.frame, s.root, String("grip"), String("grip.png"), String("grip-hover.png"));
    auto* after = new FocusWindow(&s.frame, s.root, "after", {50, 59, 40, 49}, 0xFF000000u);

    // Argument 0 gives the window after the grip and 1 the one before it. The cast picks the
    // CanFocus base, whose address can differ from that of the window object.
    EXPECT_EQ(grip->GetFocusTarget(0), static_cast<Vuzizi::CanFocus*>(after));
    EXPECT_EQ(grip->GetFocusTarget(1), static_cast<Vuzizi::CanFocus*>(before));

}

} // namespace
