/*
 * Sends mouse events to splitter bars and checks the positions they report, their size, cursor and
 * drawing. The scene logs Moved and Changed as text in the order they arrive. A splitter reports
 * the edge it is asked for and leaves the moving to its owner; here nobody moves it, so pointer
 * coordinates stay relative to its first place.
 */
#include "canvas/widgets/Splitter.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace WidgetTest;

struct SplitterScene : WidgetScene {
    CanvasTest::TestWindow* parent = new CanvasTest::TestWindow(&frame, nullptr, "parent", Rect{0, 299, 0, 299}, 0);
    std::vector<std::string> log;

    UI::Splitter* Make(UI::Orientation orientation, bool live)
    {
        auto* s = new UI::Splitter(&frame, parent, String("split"), orientation, live);
        s->Moved.Connect(*s, [this](UI::Splitter*, int position) { log.push_back("moved " + std::to_string(position)); });
        s->Changed.Connect(*s, [this] { log.push_back("changed"); });
        return s;
    }
};

// The reported edge is the splitter's left plus the pointer's x less the grabbed pixel: 100 + 6 -
// 1 = 105, then 100 + 11 - 1 = 110. A live splitter reports during the moves and adds nothing at
// the release; the other kind reports the final edge once.
TEST(Splitter, HorizontalDragsReportTheEdgeTheGrabbedPixelAsksFor)
{
    struct Case {
        bool live;
        std::vector<std::string> afterMoves;
        std::vector<std::string> afterRelease;
    };
    const Case cases[] = {
        {true, {"moved 105", "changed", "moved 110", "changed"}, {"moved 105", "changed", "moved 110", "changed"}},
        {false, {}, {"moved 110", "changed"}},
    };
    for (const Case& c : cases) {
        SplitterScene s;
        UI::Splitter* split = s.Make(UI::Horizontal, c.live);
        split->SetGeometry(100, 0, 3, 200);
        EXPECT_TRUE(split->OnLeftMouseDown({1, 50}, 1));
        EXPECT_EQ(s.frame.GetCaptureWindow(), split);
        EXPECT_TRUE(split->OnMouseMove({6, 50}, 1));
        EXPECT_TRUE(split->OnMouseMove({11, 80}, 1));
        EXPECT_EQ(s.log, c.afterMoves) << c.live;
        EXPECT_TRUE(split->OnLeftMouseUp({11, 80}, 0));
        EXPECT_EQ(s.log, c.afterRelease) << c.live;
        EXPECT_EQ(s.frame.GetCaptureWindow(), nullptr);
        // The owner not having moved it, a new press reports from its own edge again.
        s.log.clear();
        EXPECT_FALSE(split->OnMouseMove({30, 0}, 0));
        EXPECT_TRUE(s.log.empty());
    }
}

TEST(Splitter, VerticalDragsFollowYAndOnlyTheCaptureCounts)
{
    SplitterScene s;
    UI::Splitter* split = s.Make(UI::Vertical, true);
    split->SetGeometry(0, 40, 120, 9);
    EXPECT_EQ(split->Height(), 3);
    // Grabbed at y 2 and dragged to y -8, the bar asks for 40 - 8 - 2 = 30; the sideways travel to
    // x 200 has no effect.
    split->OnLeftMouseDown({60, 2}, 1);
    split->OnMouseMove({200, -8}, 1);
    EXPECT_EQ(s.log, (std::vector<std::string>{"moved 30", "changed"}));
    // Another window takes the capture: the release is handled and reports nothing.
    s.frame.SetMouseCapture(s.parent);
    s.log.clear();
    EXPECT_TRUE(split->OnLeftMouseUp({0, 0}, 0));
    EXPECT_FALSE(split->OnMouseMove({0, 5}, 1));
    EXPECT_TRUE(s.log.empty());
}

TEST(Splitter, ThicknessAndCursorFollowTheOrientation)
{
    SplitterScene s;
    auto* across = new UI::SimpleSplitter(&s.frame, s.parent, String("a"), UI::Vertical, false);
    // An orientation outside the enumeration behaves like the vertical one, with fixed height and
    // the up-down cursor.
    auto* along = new UI::SimpleSplitter(&s.frame, s.parent, String("b"), static_cast<UI::Orientation>(7), false);
    auto* down = new UI::SimpleSplitter(&s.frame, s.parent, String("c"), UI::Horizontal, false);
    down->SetGeometry(10, 10, 40, 50);
    for (UI::Window* w : {static_cast<UI::Window*>(across), static_cast<UI::Window*>(along)}) {
        EXPECT_EQ(w->Height(), 3);
        EXPECT_TRUE(w->IsFixedHeight());
        EXPECT_EQ(w->GetCursor().GetShape(), UI::Cursor::ArrowNS);
    }
    EXPECT_EQ(down->GetRect(), (Rect{10, 12, 10, 59}));
    EXPECT_EQ(down->GetCursor().GetShape(), UI::Cursor::ArrowWE);

    // The simple one is a plain grey bar at its own alpha; the base a white one.
    down->SetAlpha(128);
    auto dc = DrawInto(down, {20, 70});
    const auto& px = *dc->GetBuffer();
    // The bar covers x 10..12, so x 11 is inside and x 13 already background. 0x50 is 80, about
    // half of a grey of 160, as alpha 128 over black gives.
    EXPECT_NEAR(static_cast<int>(px.bits[30 * px.stride + 11] & 0xff), 0x50, 1);
    EXPECT_EQ(px.bits[30 * px.stride + 13] & 0xffffffu, 0u);
    // A local object, destroyed before the scene, so its parent and frame outlive it.
    UI::Splitter plain(&s.frame, s.parent, String("plain"), UI::Horizontal, true);
    plain.SetGeometry(2, 0, 3, 5);
    dc = DrawInto(&plain, {8, 8});
    EXPECT_EQ(dc->GetBuffer()->bits[2 * dc->GetBuffer()->stride + 3] & 0xffffffu, 0xffffffu);
}

} // namespace
