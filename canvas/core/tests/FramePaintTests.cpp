/*
 * Drives a frame through invalidations and update steps, then checks which rectangles it painted,
 * in what order and with which drawing calls. Most tests attach the frame to a recording back
 * buffer, settle it with one full paint, clear the logs, invalidate something, run an update and
 * compare the logs. Two golden images cover the pixels themselves, and the last tests cover scale
 * changes and ticks. Rectangles are written left, right, top, bottom with both ends included, so
 * {0, 9, 0, 9} is 10 x 10. The redraw flash mode is static on the frame class, so tests that set
 * it put it back to 0 before they end.
 */
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"

#include <gtest/gtest.h>

namespace {

using namespace CanvasTest;
using UI::Frame;
using UI::Window;

// A back buffer that logs what the frame asks of it between the drawing itself.
class RecordingContext : public UI::OffscreenMemoryDrawContext {
public:
    RecordingContext() : OffscreenMemoryDrawContext("frame") {}
    void Present(const std::vector<Rect>& rects, UI::Native::WindowHandle window, void* platform) override
    {
        presented.push_back(rects);
        OffscreenMemoryDrawContext::Present(rects, window, platform);
    }
    // The clip rectangle stands for the area being painted. States without a value are passed on
    // but not logged, so lifting the clip does not count as a painted area.
    void SetClipState(const XqCore::Private::checked_value<Rect>& state) override
    {
        if (state.valid)
            painted.push_back(state.value);
        OffscreenMemoryDrawContext::SetClipState(state);
    }
    void FillRect(const Rect& r, DrawMode mode, std::uint32_t colour, std::uint8_t alpha) override
    {
        calls.push_back("fill");
        OffscreenMemoryDrawContext::FillRect(r, mode, colour, alpha);
    }
    void DrawBitmap(UI::DIBits& bitmap, const Rect& source, const Point& at, std::uint8_t alpha) override
    {
        calls.push_back("bitmap");
        OffscreenMemoryDrawContext::DrawBitmap(bitmap, source, at, alpha);
    }
    // Clears the logs only; the pixels in the buffer and the frame's dirty list stay as they are.
    void Forget()
    {
        presented.clear();
        painted.clear();
        calls.clear();
    }

    // One entry per Present call, each holding the whole list passed to that call.
    std::vector<std::vector<Rect>> presented;
    std::vector<Rect> painted;
    // Only the kind of each call is kept, so tests judge number and order, not position or colour.
    std::vector<std::string> calls;
};

struct PaintScene : Scene {
    RecordingContext dc;
    PaintScene()
    {
        // Both ends count, so this frame is 100 x 100.
        AttachFrame(frame, host, &dc, {0, 99, 0, 99});
        frame.EnablePainting();
    }
    // The first update paints the whole frame once (the scale becomes known).
    void Settle()
    {
        // This is a single pixel, not an empty rectangle; it gives the update something to paint.
        frame.InvalidateRect(nullptr, {0, 0, 0, 0}, false);
        frame.ProcessUpdate(true);
        dc.Forget();
    }
};

TEST(FramePaint, DirtyRectanglesMerge)
{
    struct Case {
        const char* what;
        std::vector<Rect> before;
        Rect added;
        std::vector<Rect> after;
    };
    // Merging needs contact as well as a small enough union. One pixel of overlap gives a union of
    // 19 x 19 = 361, below twice 100 + 100, so the two merge. The thin strips cover 50 each but
    // span 50 x 50 = 2500, far above 200, and stay apart. A gap of one column keeps rectangles
    // apart even though their union of 200 is below twice 100 + 90.
    const std::vector<Case> cases = {
        {"outside the frame", {{1, 2, 1, 2}}, {200, 210, 200, 210}, {{1, 2, 1, 2}}},
        {"clipped to the frame", {}, {-5, 5, 90, 120}, {{0, 5, 90, 99}}},
        {"the whole frame replaces the list",
         {{1, 2, 1, 2}, {50, 60, 50, 60}},
         {-10, 200, -10, 200},
         {{0, 99, 0, 99}}},
        {"touching at an edge", {{0, 9, 0, 9}}, {10, 19, 0, 9}, {{0, 19, 0, 9}}},
        {"far apart", {{0, 1, 0, 1}}, {50, 51, 50, 51}, {{0, 1, 0, 1}, {50, 51, 50, 51}}},
        {"inside", {{0, 49, 0, 49}}, {10, 20, 10, 20}, {{0, 49, 0, 49}}},
        {"bridging two", {{0, 9, 0, 9}, {20, 29, 0, 9}}, {10, 19, 0, 9}, {{0, 29, 0, 9}}},
        {"bridging keeps the others in order",
         {{80, 89, 80, 89}, {0, 9, 0, 9}, {60, 61, 60, 61}, {20, 29, 0, 9}},
         {10, 19, 0, 9},
         {{80, 89, 80, 89}, {0, 29, 0, 9}, {60, 61, 60, 61}}},
        // The union may not reach twice the two areas: corners touching (400 of 400) stay apart.
        {"corners touching", {{0, 9, 0, 9}}, {10, 19, 10, 19}, {{0, 9, 0, 9}, {10, 19, 10, 19}}},
        {"one pixel overlap", {{0, 9, 0, 9}}, {9, 18, 9, 18}, {{0, 18, 0, 18}}},
        {"thin crossing strips", {{0, 49, 0, 0}}, {49, 49, 0, 49}, {{0, 49, 0, 0}, {49, 49, 0, 49}}},
        {"one apart does not touch", {{0, 9, 0, 9}}, {11, 19, 0, 9}, {{0, 9, 0, 9}, {11, 19, 0, 9}}},
    };
    for (const Case& c : cases) {
        PaintScene s;
        for (const Rect& r : c.before)
            s.frame.InvalidateRect(nullptr, r, false);
        // Guards the starting point: the earlier rectangles must not merge with each other, or the
        // case would test something else.
        ASSERT_EQ(s.frame.GetDirtyRects(), c.before) << c.what;
        s.frame.InvalidateRect(nullptr, c.added, false);
        EXPECT_EQ(s.frame.GetDirtyRects(), c.after) << c.what;

        // The update paints and presents exactly the list, in order, and empties it.
        s.Settle();
        // Settling has emptied the list, so the same series is built again, this time to be
        // painted.
        for (const Rect& r : c.before)
            s.frame.InvalidateRect(nullptr, r, false);
        s.frame.InvalidateRect(nullptr, c.added, false);
        s.frame.ProcessUpdate(true);
        EXPECT_EQ(s.dc.painted, c.after) << c.what;
        // The whole list goes out in one Present call, not one call per rectangle; an empty list
        // would mean no call.
        EXPECT_EQ(s.dc.presented, std::vector<std::vector<Rect>>(c.after.empty() ? 0 : 1, c.after)) << c.what;
        EXPECT_TRUE(s.frame.GetDirtyRects().empty());
    }
}

TEST(FramePaint, NothingIsPaintedUntilAttachedWithPaintingEnabled)
{
    Scene s;
    RecordingContext dc;
    s.frame.InvalidateRect(nullptr, {0, 9, 0, 9}, true);
    s.frame.ProcessUpdate(true);
    // Without a host the update leaves the list alone, so nothing that was invalidated early gets
    // lost.
    EXPECT_EQ(s.frame.GetDirtyRects().size(), 1u);
    s.frame.AttachToHost(s.host.handle, &dc);
    s.frame.ProcessUpdate(true);
    EXPECT_TRUE(dc.presented.empty());
    // The small rectangle has given way to the whole 1000 x 1000 frame, which stays queued until
    // painting is enabled.
    EXPECT_EQ(s.frame.GetDirtyRects(), (std::vector<Rect>{{0, 999, 0, 999}}));
    s.frame.EnablePainting();
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(dc.presented.size(), 1u);
    EXPECT_TRUE(s.frame.GetDirtyRects().empty());
}

// A native paint request paints without emptying the list and asks for the update step.
TEST(FramePaint, PaintingNowKeepsTheListForTheUpdate)
{
    PaintScene s;
    s.Settle();
    s.frame.InvalidateRect(nullptr, {0, 9, 0, 9}, false);
    // Read after the ordinary invalidation, so the difference below counts just the immediate one.
    const int requests = s.host.updateRequests;
    s.frame.InvalidateRectNow({50, 59, 50, 59});
    // The immediate paint covers the rectangle already waiting as well as the new one.
    EXPECT_EQ(s.dc.painted, (std::vector<Rect>{{0, 9, 0, 9}, {50, 59, 50, 59}}));
    EXPECT_EQ(s.frame.GetDirtyRects().size(), 2u);
    EXPECT_EQ(s.host.updateRequests, requests + 1);
    // This lies right of the frame's last column, 99, so the count of Present calls stays at the
    // one made above.
    s.frame.InvalidateRectNow({200, 300, 0, 9});
    EXPECT_EQ(s.dc.presented.size(), 1u);
}

TEST(FramePaint, BackgroundImageAndColour)
{
    PaintScene s;
    s.Settle();
    // An image of 100 x 100 matches the frame and needs no colour beneath it; one of 40 x 40
    // leaves part of the frame bare, so the colour is filled first.
    for (const int side : {100, 40}) {
        auto image =
            UI::DIBits::Create({side, side}, XqCore::Private::checked_value<std::uint32_t>(0xFF00FF00u));
        s.frame.SetBackgroundImage(image);
        s.frame.InvalidateRect(nullptr, {0, 9, 0, 9}, false);
        s.frame.ProcessUpdate(true);
        const std::vector<std::string> expected =
            side == 100 ? std::vector<std::string>{"bitmap"} : std::vector<std::string>{"fill", "bitmap"};
        EXPECT_EQ(s.dc.calls, expected) << side;
        s.dc.Forget();
    }
    s.frame.SetBackgroundImage(nullptr);
    // With neither image nor colour, the background makes no drawing call at all.
    s.frame.SetBackgroundColor({});
    s.frame.InvalidateRect(nullptr, {0, 9, 0, 9}, false);
    s.frame.ProcessUpdate(true);
    EXPECT_TRUE(s.dc.calls.empty());
}

// The redraw flash: switching it on repaints everything once without flash; afterwards every
// repainted rectangle flashes.
TEST(FramePaint, RedrawFlash)
{
    PaintScene s;
    s.Settle();
    Frame::SeedRedrawFlash(7);
    Frame::SetRedrawFlashMode(3);
    s.frame.InvalidateRect(nullptr, {0, 9, 0, 9}, false);
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(s.dc.painted, (std::vector<Rect>{{0, 99, 0, 99}}));
    // The single fill is the background; a flash would add a second one, as in the next update.
    EXPECT_EQ(s.dc.calls, std::vector<std::string>{"fill"});
    s.dc.Forget();
    s.frame.InvalidateRect(nullptr, {0, 9, 0, 9}, false);
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(s.dc.calls, (std::vector<std::string>{"fill", "fill"}));
    s.dc.Forget();

    // Caps-lock mode follows the key; switching back off repaints everything again.
    Frame::SetRedrawFlashMode(1);
    // Caps lock is still up, so mode 1 means off here. Coming from mode 3 that is a change, and
    // the small rectangle grows to the whole frame.
    s.frame.InvalidateRect(nullptr, {0, 9, 0, 9}, false);
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(s.dc.painted, (std::vector<Rect>{{0, 99, 0, 99}}));
    s.dc.Forget();
    s.host.capsLock = true;
    s.frame.InvalidateRect(nullptr, {0, 9, 0, 9}, false);
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(s.dc.painted, (std::vector<Rect>{{0, 99, 0, 99}}));
    s.dc.Forget();
    // The key has not changed since the last update, so just this rectangle is painted, with the
    // background fill followed by the flash.
    s.frame.InvalidateRect(nullptr, {0, 9, 0, 9}, false);
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(s.dc.calls, (std::vector<std::string>{"fill", "fill"}));
    Frame::SetRedrawFlashMode(0);
}

// Corner mode: on while the pointer is inside the screen's 20 x 20 top-left square; a failed
// pointer query counts as the origin. Each change repaints the whole frame once.
TEST(FramePaint, RedrawFlashInTheScreensCorner)
{
    PaintScene s;
    s.Settle();
    Frame::SetRedrawFlashMode(2);
    // Takes up any repaint caused by the mode change itself, so the loop sees only the effect of
    // pointer moves.
    s.frame.ProcessUpdate(true);
    s.dc.Forget();
    struct Case {
        std::optional<Point> pointer;
        bool on;
    };
    // The state left by the previous row; the rows depend on their order.
    bool on = false;
    // Columns and rows 0 to 19 are inside, so 19 is on, while 20 and -1 are off. Each row flips
    // the state of the one before and therefore expects the full {0, 99, 0, 99}; a row repeating
    // the state would expect {0, 9, 0, 9}.
    for (const Case& c : {Case{Point{19, 19}, true}, Case{Point{20, 19}, false}, Case{Point{0, 0}, true},
                          Case{Point{19, 20}, false}, Case{std::nullopt, true}, Case{Point{-1, 5}, false}}) {
        s.host.screenPointer = c.pointer;
        s.frame.InvalidateRect(nullptr, {0, 9, 0, 9}, false);
        s.frame.ProcessUpdate(true);
        const Rect expected = c.on != on ? Rect{0, 99, 0, 99} : Rect{0, 9, 0, 9};
        EXPECT_EQ(s.dc.painted, std::vector<Rect>{expected}) << (c.pointer ? c.pointer->x : -99);
        on = c.on;
        s.dc.Forget();
    }
    Frame::SetRedrawFlashMode(0);
}

// A series of invalidations over windows whose colours changed silently: only the invalidated
// areas show the new colours, and the flash marks the last ones.
TEST(FramePaint, SeriesOfInvalidationsMatchesGoldenImage)
{
    // The shade is a plain field: assigning it invalidates nothing, so the new colour appears only
    // where something else causes a repaint.
    struct Shade : TestWindow {
        using TestWindow::TestWindow;
        void Draw(UI::DrawContext& dc) override
        {
            dc.FillRect(GetLocalRect(), UI::DrawContext::DrawMode::Fill, shade, 255);
            UI::Window::Draw(dc);
        }
        std::uint32_t shade = 0x404040;
    };
    Scene s;
    UI::OffscreenMemoryDrawContext dc("frame");
    AttachFrame(s.frame, s.host, &dc, {0, 47, 0, 31});
    s.frame.EnablePainting();
    s.frame.SetBackgroundColor(XqCore::Private::checked_value<std::uint32_t>(0xFF102030u));
    auto* left = new Shade(&s.frame, nullptr, "left", {2, 21, 2, 29}, 0);
    auto* right = new Shade(&s.frame, nullptr, "right", {26, 45, 2, 29}, 0);
    auto* inner = new Shade(&s.frame, right, "inner", {4, 15, 4, 15}, 0);
    // Paints everything in the starting grey, which remains wherever no later update reaches.
    s.frame.ProcessUpdate(true);

    left->shade = 0xC04040;
    right->shade = 0x40C040;
    inner->shade = 0x4040C0;
    s.frame.InvalidateRect(nullptr, {0, 9, 0, 9}, false);
    // Touches the previous rectangle. The union is 16 x 10 = 160, equal to the two areas together,
    // so they merge into {0, 15, 0, 9}.
    s.frame.InvalidateRect(nullptr, {10, 15, 0, 9}, false);
    s.frame.InvalidateRect(nullptr, {30, 37, 8, 25}, true);
    // Hidden while the update runs, so the area invalidated over this window shows what lies
    // behind it, not its new colour.
    right->Hide();
    s.frame.ProcessUpdate(true);
    right->Show();
    // Must come after Show and before the next invalidation: it drops whatever is queued by then,
    // so the update paints just the part asked for through the inner window.
    s.frame.ClearDirtyRects();
    s.frame.InvalidateRect(inner, {28, 33, 4, 9}, false);
    s.frame.ProcessUpdate(true);
    XqTest::CompareWithGolden("frame-invalidations.png", dc);

    // Switching the flash on repaints everything once without it; then repainted areas flash.
    Frame::SeedRedrawFlash(1);
    Frame::SetRedrawFlashMode(3);
    s.frame.InvalidateRect(nullptr, {47, 47, 31, 31}, false);
    s.frame.ProcessUpdate(true);
    left->shade = 0xFFFFFF;
    // Lies within the left window, so its new white can show only in these 4 x 4 pixels; the rest
    // keeps the earlier colour.
    s.frame.InvalidateRect(nullptr, {4, 7, 24, 27}, false);
    s.frame.InvalidateRect(nullptr, {30, 35, 20, 25}, false);
    s.frame.ProcessUpdate(true);
    Frame::SetRedrawFlashMode(0);
    XqTest::CompareWithGolden("frame-flash.png", dc);
}

TEST(FramePaint, ScaleChangeNotifiesChildrenFirst)
{
    struct Named : TestWindow {
        Named(Frame* f, Window* p, const char* n, std::vector<std::string>* log)
            : TestWindow(f, p, n), log(log)
        {
        }
        void OnScaleFactorChanged() override { log->push_back(GetName().StdString() + " scale"); }
        void OnResized() override { log->push_back(GetName().StdString() + " resized"); }
        std::vector<std::string>* log;
    };
    PaintScene s;
    s.Settle();
    std::vector<std::string> log;
    auto* a = new Named(&s.frame, nullptr, "a", &log);
    new Named(&s.frame, a, "a1", &log);
    auto* a2 = new Named(&s.frame, a, "a2", &log);
    new Named(&s.frame, a2, "a21", &log);
    new Named(&s.frame, nullptr, "b", &log);
    // Drops anything logged while the tree was built, leaving the scale change alone.
    log.clear();
    s.host.scale = 2.0f;
    s.frame.InvalidateRect(nullptr, {0, 0, 0, 0}, false);
    s.frame.ProcessUpdate(true);
    // Each window reports scale before resize, and after all its descendants. Under a parent the
    // later child comes first, a2 with its a21 before a1, while the top-level windows run in
    // creation order, a before b.
    EXPECT_EQ(log, (std::vector<std::string>{"a21 scale", "a21 resized", "a2 scale", "a2 resized", "a1 scale",
                                             "a1 resized", "a scale", "a resized", "b scale", "b resized"}));
    EXPECT_EQ(s.dc.painted, (std::vector<Rect>{{0, 99, 0, 99}}));
    ASSERT_NE(s.dc.GetBuffer(), nullptr);
    // The buffer grows to 100 x 2 = 200 pixels a side, while the painted rectangle above stays in
    // unscaled units.
    EXPECT_EQ(s.dc.GetBuffer()->size, (UI::Size{200, 200}));
}

TEST(FramePaint, TickStepsAnimationsAndLaysOutHostedViews)
{
    Scene s;
    std::uint64_t now = 1000;
    // The clock reads the local variable by reference, so adding to it moves time forward without
    // waiting.
    s.canvas.SetClock([&] { return now; });
    Frame frame(&s.canvas);
    auto* w = new TestWindow(&frame, nullptr, "w");
    auto* child = new TestWindow(&frame, w, "child");
    std::vector<std::string> laidOut;
    w->SetGlassLayoutCallback([&] { laidOut.push_back("w"); });
    child->SetGlassLayoutCallback([&] { laidOut.push_back("child"); });
    frame.GetWindowAnimator().AnimateAlpha({}, w, 0, 200, 100);
    now += 50;
    frame.Tick();
    // Halfway through, 50 of 100, the alpha has gone from 0 to 200 x 50 / 100 = 100.
    EXPECT_EQ(w->GetOwnAlpha(), 100);
    EXPECT_TRUE(laidOut.empty());
    child->SetNeedsGlassLayout();
    frame.Tick();
    frame.Tick();
    // Marking the child lays out its parent too, parent first. The second tick adds nothing, so
    // the request is used up by the first.
    EXPECT_EQ(laidOut, (std::vector<std::string>{"w", "child"}));
}

} // namespace
