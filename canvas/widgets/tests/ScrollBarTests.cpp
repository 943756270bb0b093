/*
 * Checks a scroll bar's geometry and its response to presses, drags and the wheel. The bar under
 * test has fixed arrow and track rectangles, so expected positions can be worked out by hand, and
 * it records the positions and limit presses it reports. Time is simulated: the scene owns the
 * clock and advances it, the canvas fires the repeat timers, and the repeats look at the host's
 * pointer. A test that holds a button must therefore set the host's pointer as well as pass the
 * point to the press.
 */
#include "canvas/widgets/ScrollBar.h"

#include "canvas/core/tests/WindowFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ScrollBarTests {

namespace {

using CanvasTest::Scene;
using UI::Point;
using UI::Rect;
using UI::ScrollBar;
using XqCore::Private::String;

// A horizontal bar 240 x 12: arrows of 20 pixels at both ends and a 200-pixel track between them.
class ArrowBar : public ScrollBar {
public:
    ArrowBar(UI::Frame* frame, int minimumThumb = 12) : ScrollBar(frame, nullptr, String("bar"), UI::Horizontal),
                                                       m_minimumThumb(minimumThumb)
    {
        SetGeometry(0, 0, 240, 12);
        // Connect takes a Trackable as the owner of the connection, here the bar itself.
        const Trackable& self = *this;
        PositionChanged.Connect(self, [this](int p) { moves.push_back(p); });
        PressedPastLimit.Connect(self, [this](bool end) { limits.push_back(end); });
    }
    void Draw(UI::DrawContext&) override {}
    Rect GetDecrementArrowRect() override { return {0, 19, 0, 11}; }
    Rect GetIncrementArrowRect() override { return {220, 239, 0, 11}; }
    // Edges are inclusive, so 20 to 219 makes 200 pixels.
    Rect GetTrackRect() override { return {20, 219, 0, 11}; }
    int GetMinimumThumbLength() override { return m_minimumThumb; }

    std::vector<int> moves;
    std::vector<bool> limits;

private:
    int m_minimumThumb;
};

// A scene whose clock the test moves; the canvas's timers fire from ProcessTimers.
struct BarScene : Scene {
    std::uint64_t now = 1000;
    ArrowBar* bar;
    explicit BarScene(int minimumThumb = 12)
    {
        // Installed before the bar exists, so that its timers run on the simulated time from the
        // start.
        canvas.SetClock([this] { return now; });
        bar = new ArrowBar(&frame, minimumThumb);
    }
    void Advance(std::uint64_t ms)
    {
        // Moves in steps of one millisecond, so that each repeat falls due at its own time instead
        // of several being lumped into one pass.
        for (std::uint64_t i = 0; i < ms; ++i) {
            ++now;
            canvas.ProcessTimers();
        }
    }
    bool Captured() const { return frame.GetCaptureWindow() == bar; }
};

constexpr Point kDecrement{5, 5};
constexpr Point kIncrement{230, 5};

} // namespace

TEST(ScrollBar, TheThumbSharesTheTrackAsThePageSharesTheRange)
{
    struct Case {
        ScrollBar::Range range;
        int page;
        int position;
        int minimumThumb;
        int length;
        int offset;
    };
    const Case cases[] = {
        {{0, 100}, 100, 0, 12, 100, 0},
        {{0, 100}, 100, 100, 12, 100, 100},
        {{0, 100}, 100, 50, 12, 100, 50},
        {{0, 1000}, 10, 500, 12, 12, 94},
        {{0, 1000}, 10, 500, 300, 300, -50},
        {{0, 100}, 0, 30, 12, 200, 0},
        {{0, 100}, -4, 30, 12, 200, 0},
        {{5, 4}, 100, 30, 12, 0, 0},
    };
    for (const Case& c : cases) {
        BarScene s(c.minimumThumb);
        s.bar->SetValues(c.range, c.position, c.page);
        EXPECT_EQ(s.bar->GetCurrentThumbLength(), c.length) << c.range.maximum << " " << c.page;
        EXPECT_EQ(s.bar->GetThumbOffset(), c.offset) << c.range.maximum << " " << c.page;
    }
}

TEST(ScrollBar, SettersClampAndOnlyUserChangesAreReported)
{
    BarScene s;
    s.bar->SetValues({0, 100}, 250, 100);
    EXPECT_EQ(s.bar->GetPosition(), 100);
    s.bar->SetValues({10, 5}, 7, 50);
    EXPECT_EQ(s.bar->GetPosition(), 0);
    EXPECT_FALSE(s.bar->HasRange());
    s.bar->SetValues({0, 100}, 40, 100);
    EXPECT_TRUE(s.bar->moves.empty());
    // Already at 40, so nothing is reported. Of the next three calls, the first moves to 0, the
    // second changes nothing and the third stops at 100.
    s.bar->ScrollTo(40);
    s.bar->ScrollTo(-5);
    s.bar->ScrollTo(-5);
    s.bar->ScrollBy(500);
    EXPECT_EQ(s.bar->moves, (std::vector<int>{0, 100}));
    s.bar->Clear();
    EXPECT_FALSE(s.bar->HasRange());
    EXPECT_EQ(s.bar->GetPosition(), 0);
    EXPECT_EQ(s.bar->GetPageSize(), 0);
    EXPECT_EQ(s.bar->GetCurrentThumbLength(), 0);
}

TEST(ScrollBar, HoldingAnArrowStepsAtThePressAfter300MsAndEvery100MsWhileOverIt)
{
    BarScene s;
    s.bar->SetValues({0, 1000}, 0, 100);
    s.host.pointer = kIncrement;
    s.bar->OnLeftMouseDown(kIncrement, 1);
    EXPECT_TRUE(s.Captured());
    EXPECT_EQ(s.bar->GetPressedPart(), ScrollBar::IncrementArrow);
    // One step is a tenth of the page, 100 / 10 = 10, taken at the press itself.
    EXPECT_EQ(s.bar->moves, (std::vector<int>{10}));
    s.Advance(299);
    EXPECT_EQ(s.bar->moves.size(), 1u);
    s.Advance(1);
    EXPECT_EQ(s.bar->moves, (std::vector<int>{10, 20}));
    s.Advance(200);
    EXPECT_EQ(s.bar->moves, (std::vector<int>{10, 20, 30, 40}));
    // Off the arrow the repeat pauses; back on it, it resumes.
    s.host.pointer = Point{120, 5};
    s.Advance(300);
    EXPECT_EQ(s.bar->moves.size(), 4u);
    s.host.pointer = kIncrement;
    s.Advance(100);
    EXPECT_EQ(s.bar->moves.size(), 5u);
    s.bar->OnLeftMouseUp(kIncrement, 0);
    EXPECT_FALSE(s.Captured());
    EXPECT_EQ(s.bar->GetPressedPart(), ScrollBar::None);
    s.Advance(500);
    EXPECT_EQ(s.bar->moves.size(), 5u);
    // No timer may outlive the press, or the bar would go on stepping after the release.
    EXPECT_TRUE(s.canvas.GetTimers().GetIds().empty());
}

TEST(ScrollBar, ArrowsAtTheirEndOrOnAnEmptyRangeReportThePressPastTheLimit)
{
    BarScene s;
    s.bar->SetValues({0, 100}, 0, 5);
    s.host.pointer = kDecrement;
    s.bar->OnLeftMouseDown(kDecrement, 1);
    // False stands for the start of the range and true for its end.
    EXPECT_EQ(s.bar->limits, (std::vector<bool>{false}));
    s.Advance(600);
    // The limit is reported once per press, not again on each repeat.
    EXPECT_EQ(s.bar->limits.size(), 1u);
    s.bar->OnLeftMouseUp(kDecrement, 0);
    // A page of 5 steps by 0.
    s.bar->OnLeftMouseDown(kIncrement, 1);
    s.bar->OnLeftMouseUp(kIncrement, 0);
    EXPECT_TRUE(s.bar->moves.empty());
    // Minimum and maximum are equal, so the position is at both ends and an arrow press has
    // nowhere to go. The press still captures the mouse until its release.
    s.bar->SetValues({0, 0}, 0, 100);
    s.bar->OnLeftMouseDown(kIncrement, 1);
    EXPECT_EQ(s.bar->limits, (std::vector<bool>{false, true}));
    EXPECT_TRUE(s.bar->OnMouseWheelSteps({100, 5}, -120, 0));
    EXPECT_TRUE(s.bar->moves.empty());
    s.bar->OnLeftMouseUp(kIncrement, 0);
    EXPECT_FALSE(s.Captured());
    EXPECT_TRUE(s.canvas.GetTimers().GetIds().empty());

    // Here the maximum is below the minimum. The arrow still reports the limit, but neither press
    // captures the mouse or starts a timer.
    s.bar->SetValues({3, 1}, 0, 100);
    EXPECT_TRUE(s.bar->OnLeftMouseDown(kDecrement, 1));
    EXPECT_TRUE(s.bar->OnLeftMouseDown({100, 5}, 1));
    EXPECT_EQ(s.bar->limits, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(s.Captured());
    EXPECT_TRUE(s.canvas.GetTimers().GetIds().empty());
}

TEST(ScrollBar, AReleaseEndsAPressWhoseRangeWasEmptiedMeanwhile)
{
    BarScene s;
    s.bar->SetValues({0, 1000}, 500, 100);
    s.bar->OnLeftMouseDown(kIncrement, 1);
    // Empties the range while the button is down. The release must still clear the capture, the
    // pressed part and the timer.
    s.bar->SetValues({1, 0}, 0, 0);
    s.bar->OnLeftMouseUp(kIncrement, 0);
    EXPECT_FALSE(s.Captured());
    EXPECT_EQ(s.bar->GetPressedPart(), ScrollBar::None);
    EXPECT_TRUE(s.canvas.GetTimers().GetIds().empty());
}

TEST(ScrollBar, TrackPressesPageTowardTheCursorUntilTheThumbReachesIt)
{
    BarScene s;
    s.bar->SetValues({0, 1000}, 0, 100);
    ASSERT_EQ(s.bar->GetCurrentThumbLength(), 18);
    // 150 pixels into the track. At position 700 the thumb covers offsets 127 to 144 and at 800 it
    // covers 145 to 162, so paging stops at 800.
    const Point target{20 + 150, 5};
    s.host.pointer = target;
    s.bar->OnLeftMouseDown(target, 1);
    EXPECT_EQ(s.bar->GetPressedPart(), ScrollBar::Track);
    s.Advance(2000);
    // Pages stop once the thumb covers the cursor: offsets 0, 18, 36, ... at positions 0, 100, ...
    EXPECT_EQ(s.bar->moves, (std::vector<int>{100, 200, 300, 400, 500, 600, 700, 800}));
    s.host.pointer = Point{25, 5};
    // The button is still held, so moving the pointer in front of the thumb makes the next repeat
    // page backwards.
    s.Advance(100);
    EXPECT_EQ(s.bar->moves.back(), 700);
}

TEST(ScrollBar, DraggingTheThumbMapsTheGrabbedPointOntoTheRange)
{
    BarScene s;
    s.bar->SetValues({0, 100}, 0, 100);
    // Grabs the thumb 10 pixels from its start. The travel is 100 pixels for a range of 100, so
    // pointer offset 60 gives position 50.
    s.bar->OnLeftMouseDown({20 + 10, 5}, 1);
    EXPECT_TRUE(s.bar->IsDragging());
    EXPECT_EQ(s.bar->GetPressedPart(), ScrollBar::Thumb);
    s.bar->OnMouseMove({20 + 60, 5}, 1);
    s.bar->OnMouseMove({20 + 500, 5}, 1);
    s.bar->OnMouseMove({-300, 5}, 1);
    EXPECT_EQ(s.bar->moves, (std::vector<int>{50, 100, 0}));
    s.bar->OnLeftMouseUp({0, 0}, 0);
    EXPECT_FALSE(s.bar->IsDragging());
    s.bar->OnMouseMove({20 + 60, 5}, 1);
    EXPECT_EQ(s.bar->moves.size(), 3u);

    // No travel when the minimum thumb is longer than the track.
    BarScene big(400);
    big.bar->SetValues({0, 100}, 0, 10);
    big.bar->OnLeftMouseDown({20 + 5, 5}, 1);
    big.bar->OnMouseMove({20 + 100, 5}, 1);
    big.bar->SetWheelInValueUnits(false);
    big.bar->OnMouseWheelSteps({0, 0}, -120, 0);
    EXPECT_TRUE(big.bar->moves.empty());
}

TEST(ScrollBar, WheelNotchesMoveByTheStepScaledByShiftAndControl)
{
    struct Case {
        bool valueUnits;
        int delta;
        int modifiers;
        int expected;
    };
    const Case cases[] = {
        {true, -120, 0, 540},   {true, 120, 0, 460},       {true, -120, 0x10, 900},
        {true, -120, 0x08, 513}, {true, -120, 0x18, 633}, {true, -60, 0, 520},
        {false, -120, 0, 516},  {false, 120, 0x10, 335},
    };
    for (const Case& c : cases) {
        BarScene s;
        s.bar->SetValues({0, 1000}, 500, 100);
        s.bar->SetWheelInValueUnits(c.valueUnits);
        EXPECT_TRUE(s.bar->OnMouseWheelSteps({100, 5}, c.delta, c.modifiers));
        EXPECT_EQ(s.bar->GetPosition(), c.expected) << c.delta << " " << c.modifiers << " " << c.valueUnits;
    }
}

} // namespace ScrollBarTests
