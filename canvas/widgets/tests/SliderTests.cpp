/*
 * Drives sliders through their own event handlers and checks what they report, with no real window
 * system. A scene swaps in a substitute platform, builds a slider of known size and writes the
 * signals it watches into one log as lines of text. A test then calls mouse, key or geometry
 * methods and compares the log with the expected lines, so the order of signals is tested as well
 * as their values. Time, live keys and the pointer position come from the test. Taking the log
 * empties it, so a comparison covers the events since the previous take.
 */
#include "canvas/widgets/Slider.h"

#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/widgets/SliderGroupBase.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "controller/SliderScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using UI::Slider;
using WidgetTest::checked_value;
using WidgetTest::Point;
using WidgetTest::Rect;
using WidgetTest::String;

// Bits of the modifiers argument that the mouse and key handlers receive; the drag test joins them
// with 1 for the held left button. The live key state set through SliderScene::Keys is a separate
// input, and the alt presses are tested through that one.
constexpr int kCtrl = 0x08;
constexpr int kShift = 0x10;

// Headless services that also play the user of the in-place text entry.
class EntryPlatform : public UI::Native::PlatformSupportFactoryHeadless {
public:
    // Stores a copy of the request before answering it, so a test can inspect it after the editor
    // has closed. With no answer set the entry counts as cancelled and no session is finished.
    // Otherwise the callback supplies text and result, and both go through a session before the
    // same result is returned.
    unsigned RunNativeTextEntry(UI::Native::NativeTextEntry& entry) override
    {
        entries.push_back(entry);
        if (!answer)
            return UI::Native::TextEntryCancelled;
        String typed;
        const unsigned result = answer(typed);
        // The answer has already run here, which lets a test delete the slider between the opening
        // of the editor and the delivery of its text.
        UI::Native::NativeTextEntrySession(entry).Finish(result, typed);
        return result;
    }
    // Requests in the order they were opened. A reference to an element holds only until the next
    // editor opens, because push_back may move the storage.
    std::vector<UI::Native::NativeTextEntry> entries;
    // Fills in the typed text and returns the result code. It stays set for later entries until a
    // test replaces it; empty means that the user cancels.
    std::function<unsigned(String&)> answer;
};

// A frame with a slider whose signals are logged in the order they arrive; the clock, the pointer
// and the live keys are the test's.
struct SliderScene : WidgetTest::WidgetScene {
    // Milliseconds, read by the canvas through the clock callback. Raising the number runs nothing
    // by itself; the timers have to be processed afterwards, as Advance does.
    std::uint64_t now = 1000;
    EntryPlatform* platform = nullptr;
    // Holds the new platform just before the swap in the constructor and the formerly installed
    // one after it. The second swap in the destructor reverses this, so what gets deleted there is
    // the test's own platform.
    UI::Native::PlatformSupportFactoryImpl* previous = nullptr;
    // Owned by the scene. A test may delete it and put another slider or null in its place, since
    // deleting null does nothing.
    Slider* slider = nullptr;
    std::vector<std::string> log;

    explicit SliderScene(UI::Orientation o = UI::Horizontal, int width = 100, int height = 10)
    {
        auto entry = std::make_unique<EntryPlatform>();
        platform = entry.get();
        previous = entry.release();
        UI::Native::SwapPlatformSupport(previous);
        canvas.SetClock([this] { return now; });
        slider = new Slider(&frame, nullptr, String("s"), o);
        slider->SetGeometry(0, 0, width, height);
        Watch(*slider);
    }
    // The slider goes first, while the test's platform is still installed and the log still
    // exists. The base scene with its canvas and frame is torn down after this body, when the
    // earlier platform is back.
    ~SliderScene()
    {
        delete slider;
        UI::Native::SwapPlatformSupport(previous);
        delete previous;
    }
    // The listeners copy note, which holds the scene pointer, so they keep working after this call
    // returns. The formats chosen here are what the expected lists spell out: a repeated upward
    // page step to 66 reads "page up 66 repeat".
    void Watch(Slider& s)
    {
        const Trackable& t = s;
        auto note = [this](std::string text) { log.push_back(std::move(text)); };
        s.PositionChanged.Connect(t, [=](unsigned p) { note("position " + std::to_string(p)); });
        s.UserPositionChanged.Connect(t, [=](unsigned p) { note("user " + std::to_string(p)); });
        s.DragDelta.Connect(t, [=](unsigned d, int o) { note("delta " + std::to_string(d) + " " + std::to_string(o)); });
        s.GestureEnded.Connect(t, [=] { note("ended"); });
        s.ReadoutEditRequested.Connect(t, [=] { note("edit requested"); });
        s.ReadoutTextEntered.Connect(t, [=](const String& text) { note("entered " + text.StdString()); });
        s.PressBegan.Connect(t, [=] { note("began"); });
        s.Released.Connect(t, [=] { note("released"); });
        s.RightPressed.Connect(t, [=] { note("right"); });
        auto step = [=](const char* kind, bool up, int q, bool repeat) {
            note(std::string(kind) + (up ? " up " : " down ") + std::to_string(q) + (repeat ? " repeat" : ""));
        };
        s.ButtonStep.Connect(t, [=](bool up, int q, bool r) { step("button", up, q, r); });
        s.PageStep.Connect(t, [=](bool up, int q, bool r) { step("page", up, q, r); });
        // An invalid count is written as "-" to keep it apart from a count of 0, which a key step
        // can also carry.
        s.KeyStep.Connect(t, [=](bool up, const checked_value<unsigned int>& n, bool r) {
            note(std::string("key ") + (up ? "up " : "down ") + (n.valid ? std::to_string(n.value) : "-") +
                 (r ? " repeat" : ""));
        });
        s.KeyStepEnded.Connect(t, [=] { note("key ended"); });
        s.DoubleClicked.Connect(t, [=] { note("double"); });
        s.AltClicked.Connect(t, [=] { note("alt"); });
        s.FocusRequested.Connect(t, [=] { note("focus requested"); });
        s.Pressed.Connect(t, [=] { note("pressed"); });
    }
    // Replaces the whole live state: a key passed as false is up afterwards, whatever an earlier
    // call set.
    void Keys(bool alt, bool shift, bool control)
    {
        UI::Native::PlatformSupportFactoryHeadless::Keys keys;
        keys.alt = alt;
        keys.shift = shift;
        keys.control = control;
        platform->SetKeys(keys);
    }
    // Moves the clock one millisecond at a time and runs the timers at each step. A single jump of
    // 200 ms would process them once, where the paging test expects two repeats 100 ms apart.
    void Advance(std::uint64_t ms)
    {
        for (std::uint64_t i = 0; i < ms; ++i) {
            ++now;
            canvas.ProcessTimers();
        }
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    bool Captured() const { return frame.GetCaptureWindow() == slider; }
};

using Log = std::vector<std::string>;

} // namespace

// The range is the track length less the 15-pixel handle: 115 gives 100 and 215 gives 200. A
// position keeps its share of the range, so 50 of 100 becomes 100 of 200. The log must stay empty
// through all the resizing.
TEST(Slider, RangeFollowsTheTrackAndRescalesThePositionSilently)
{
    SliderScene s(UI::Horizontal, 115, 10);
    EXPECT_EQ(s.slider->GetRange(), 100u);
    s.slider->SetPosition(50);
    s.Take();
    s.slider->SetGeometry(0, 0, 215, 10);
    EXPECT_EQ(s.slider->GetRange(), 200u);
    EXPECT_EQ(s.slider->GetPosition(), 100u);
    // Under 3 pixels the range and position stay.
    s.slider->SetGeometry(0, 0, 215, 2);
    EXPECT_EQ(s.slider->GetRange(), 200u);
    EXPECT_EQ(s.slider->GetPosition(), 100u);
    // A track as long as the handle, or shorter, has the single place 0.
    for (int width : {15, 9}) {
        s.slider->SetGeometry(0, 0, width, 10);
        EXPECT_EQ(s.slider->GetRange(), 0u) << width;
        EXPECT_EQ(s.slider->GetPosition(), 0u) << width;
    }
    EXPECT_TRUE(s.Take().empty());
    // The loop leaves the slider with range 0. A press and a drag still run through the whole
    // gesture, from began to released, but add no position line because the handle has nowhere to
    // go.
    s.slider->OnLeftMouseDown({12, 5}, 1);
    s.slider->OnMouseMove({14, 5}, 1);
    s.slider->OnLeftMouseUp({14, 5}, 0);
    EXPECT_EQ(s.Take(), (Log{"began", "pressed", "ended", "released"}));
    s.slider->SetGeometry(0, 0, 115, 10);
    // 500 is clamped to the end of the range, 100. A position set by code raises the general
    // signal without the user one.
    s.slider->SetPosition(500);
    EXPECT_EQ(s.slider->GetPosition(), 100u);
    EXPECT_EQ(s.Take(), (Log{"position 100"}));
}

// A jump puts the leading edge of the handle under the pointer. Horizontally that is the last of
// its 15 pixels, so x 40 gives 40 - 14 = 26. Vertical positions count from the bottom and the top
// edge leads: with range 85, y 40 gives 85 - 40 = 45.
TEST(Slider, TrackPressesPutTheHandleEdgeUnderThePointerAndSnapToDetents)
{
    struct Case {
        UI::Orientation orientation;
        Point press;
        // The order in the list matters, not the size of the values: {10, 20} and {20, 10} settle
        // the tie at 15 differently.
        std::vector<int> detents;
        unsigned expected;
    };
    const Case cases[] = {
        {UI::Horizontal, {40, 5}, {}, 26},
        {UI::Vertical, {5, 40}, {}, 45},
        // Position 15 lies between the detents; the later one wins the tie.
        {UI::Horizontal, {29, 5}, {10, 20}, 20},
        {UI::Horizontal, {29, 5}, {20, 10}, 10},
        {UI::Horizontal, {24, 5}, {10, 20}, 10},
    };
    for (const Case& c : cases) {
        const bool vertical = c.orientation == UI::Vertical;
        SliderScene s(c.orientation, vertical ? 10 : 100, vertical ? 100 : 10);
        s.slider->SetDetents(c.detents);
        // Away from the pointer, so that the press is not on the handle.
        s.slider->SetPosition(85);
        s.Take();
        EXPECT_TRUE(s.slider->OnLeftMouseDown(c.press, 1));
        EXPECT_EQ(s.slider->GetPosition(), c.expected) << c.press.x << "," << c.press.y;
        // The press signals precede the position they cause, and the general position signal
        // precedes the user one.
        EXPECT_EQ(s.Take(), (Log{"began", "pressed", "position " + std::to_string(c.expected),
                                 "user " + std::to_string(c.expected)}));
        EXPECT_EQ(s.slider->GetPressState(), Slider::Dragging);
        EXPECT_TRUE(s.Captured());
    }
    // Outside the hit rectangle nothing jumps; unclaimed, the press is not handled.
    SliderScene s;
    // y 50 lies below the slider, which is 10 high. The press is claimed by default, yet reports
    // pressed without began, as no gesture starts.
    EXPECT_TRUE(s.slider->OnLeftMouseDown({40, 50}, 1));
    EXPECT_EQ(s.Take(), (Log{"pressed"}));
    s.slider->SetClaimOutsidePresses(false);
    EXPECT_FALSE(s.slider->OnLeftMouseDown({40, 50}, 1));
    EXPECT_TRUE(s.Take().empty());
    EXPECT_FALSE(s.Captured());
}

// Pointer travel in, what the listeners get out: absolute drags move the handle with the pointer,
// fine and sensitivity drags report the travel and leave the handle where it is.
TEST(Slider, DragsTurnPointerTravelIntoPositionsOrOffsets)
{
    struct Case {
        const char* name;
        UI::Orientation orientation;
        float sensitivity; // 0: none
        int modifiers;
        std::vector<int> detents;
        std::vector<int> travel; // steps along the axis, up or right positive
        // A move that leaves the position unchanged adds no line. In the absolute detent case 46
        // snaps to 50 and is logged; the next move asks for 51, which snaps to 50 again and stays
        // silent.
        Log expected;
    };
    // Offsets count from the press, not from the previous move: fine travel of 7 and then -3
    // reports 7 and 4. Sensitivity scales that sum and drops the fraction toward zero, so 3.5
    // becomes 3 and -3.5 becomes -3. Absolute positions are clamped to 0 and 85. With Ctrl and no
    // detents, 4 pixels at sensitivity 2.0 are reported as 4; with detents the scale applies
    // despite Ctrl, 8 * 0.25 = 2.
    const Case cases[] = {
        {"absolute", UI::Horizontal, 0.0f, 0, {}, {7, 7, -100},
         {"position 47", "user 47", "position 54", "user 54", "position 0", "user 0"}},
        {"absolute vertical", UI::Vertical, 0.0f, 0, {}, {3, 90}, {"position 43", "user 43", "position 85", "user 85"}},
        {"fine", UI::Horizontal, 0.0f, kCtrl, {}, {0, 7, -3}, {"delta 40 0", "delta 40 7", "delta 40 4"}},
        {"fine vertical", UI::Vertical, 0.0f, kCtrl, {}, {0, 5}, {"delta 40 0", "delta 40 5"}},
        {"sensitivity", UI::Horizontal, 0.5f, 0, {}, {0, 7, -14}, {"delta 40 0", "delta 40 3", "delta 40 -3"}},
        {"sensitivity vertical", UI::Vertical, 2.0f, kCtrl, {}, {4}, {"delta 40 4"}},
        {"detents absolute", UI::Horizontal, 0.0f, kCtrl, {30, 50}, {6, 5}, {"position 50", "user 50"}},
        {"detents sensitivity", UI::Horizontal, 0.25f, kCtrl, {30, 50}, {8}, {"delta 40 2"}},
    };
    for (const Case& c : cases) {
        const bool vertical = c.orientation == UI::Vertical;
        SliderScene s(c.orientation, vertical ? 10 : 100, vertical ? 100 : 10);
        s.slider->SetDetents(c.detents);
        // Zero marks a case without sensitivity, so the property is left unset there instead of
        // being set to 0.
        if (c.sensitivity != 0.0f)
            s.slider->SetValue<checked_value<float>>(String("Sensitivity"), checked_value<float>(c.sensitivity));
        // A position set by code does not snap: 40 stays between the detents 30 and 50, and the
        // offsets reported later start from it.
        s.slider->SetPosition(40);
        // On the handle, away from its edge: handle pixels 40..54 (horizontal) or 45..59 (vertical).
        const Point press = vertical ? Point{5, 50} : Point{50, 5};
        ASSERT_TRUE(s.slider->IsPointOnHandle(press)) << c.name;
        s.slider->OnLeftMouseDown(press, 1);
        // Drops the lines of the setup and the press, so that the comparison below sees the moves
        // alone.
        s.Take();
        Point at = press;
        for (int t : c.travel) {
            // Pointer y grows downward while vertical positions grow upward, hence the minus for
            // upward travel.
            if (vertical)
                at.y -= t;
            else
                at.x += t;
            s.slider->OnMouseMove(at, 1 | c.modifiers);
        }
        EXPECT_EQ(s.Take(), c.expected) << c.name;
        if (c.expected.front().starts_with("delta")) {
            EXPECT_EQ(s.slider->GetPosition(), 40u) << c.name;
        }
        s.slider->OnLeftMouseUp(at, 0);
        EXPECT_EQ(s.Take(), (Log{"ended", "released"})) << c.name;
        // The remembered start has to be invalid again after the release, so that nothing of this
        // gesture reaches the next one.
        EXPECT_FALSE(s.slider->GetDragStart().IsValid());
    }
}

// What a listener makes of an absolute drag, through the slider scales: linear and logarithmic
// values of the positions, checked against the closed forms.
TEST(Slider, AbsoluteDragPositionsMapToLinearAndLogValues)
{
    SliderScene s(UI::Horizontal, 215, 10); // range 200
    std::vector<unsigned> positions;
    s.slider->UserPositionChanged.Connect(*s.slider, [&](unsigned p) { positions.push_back(p); });
    s.slider->OnLeftMouseDown({14, 5}, 1); // on the handle at 0
    // The press holds the last pixel of the handle at position 0, so the summed travel is the
    // position: 50, 100, 200. The final step of 0 asks for 200 once more and must not be reported
    // again.
    const int travel[] = {50, 50, 100, 0};
    int x = 14;
    for (int t : travel)
        s.slider->OnMouseMove({x += t, 5}, 1);
    s.slider->OnLeftMouseUp({x, 5}, 0);
    ASSERT_EQ(positions, (std::vector<unsigned>{50, 100, 200}));
    for (unsigned p : positions) {
        // At position 100 f is 0.5: the linear value is -24 + 48 * 0.5 = 0 and the logarithmic one
        // 20 * sqrt(1000), about 632. The logarithmic tolerance is 0.2, one part in 100000 of the
        // upper end.
        const double f = p / 200.0;
        const float linear = UI::ScalePositionToValue(UI::SliderScaleType::Linear, p, 50.0f, {0u, 200u}, {-24.0f, 24.0f});
        const float log = UI::ScalePositionToValue(UI::SliderScaleType::Log, p, 50.0f, {0u, 200u}, {20.0f, 20000.0f});
        EXPECT_NEAR(linear, -24.0 + 48.0 * f, 1e-4) << p;
        EXPECT_NEAR(log, 20.0 * std::pow(1000.0, f), 20000.0 * 1e-5) << p;
    }
}

// Counts add up: key 38 starts at 1, Shift adds one and Ctrl takes one away, which gives 2, 0 and,
// with both, 1. A live alt undoes the Shift step. Keys 35 and 36 carry no count, and their
// direction depends on the orientation. The slider reports the step and leaves its own position at
// 0; moving is up to the listener.
TEST(Slider, KeysStepByTheTableAndEndAtTheNextRelease)
{
    struct Case {
        UI::Orientation orientation;
        int key;
        int modifiers;
        bool alt;
        bool repeat;
        const char* expected;
    };
    const Case cases[] = {
        {UI::Vertical, 36, 0, false, true, "key up - repeat"},
        {UI::Horizontal, 36, 0, false, false, "key down -"},
        {UI::Vertical, 35, 0, false, false, "key down -"},
        {UI::Horizontal, 35, 0, false, false, "key up -"},
        {UI::Horizontal, 38, 0, false, false, "key up 1"},
        {UI::Horizontal, 38, kShift, false, false, "key up 2"},
        {UI::Horizontal, 38, kCtrl, false, false, "key up 0"},
        {UI::Horizontal, 38, kShift | kCtrl, false, false, "key up 1"},
        {UI::Horizontal, 38, kShift, true, false, "key up 1"},
        {UI::Horizontal, 33, kShift, false, false, "key up 3"},
        {UI::Horizontal, 34, 0, false, false, "key down 2"},
        {UI::Horizontal, 37, 0, false, false, "key down 1"},
        {UI::Horizontal, 39, 0, false, false, "key up 1"},
        {UI::Horizontal, 40, kCtrl, false, false, "key down 0"},
    };
    for (const Case& c : cases) {
        SliderScene s(c.orientation);
        s.Keys(c.alt, false, false);
        EXPECT_TRUE(s.slider->OnKeyDown(c.key, c.modifiers, c.repeat)) << c.key;
        EXPECT_EQ(s.Take(), (Log{c.expected})) << c.key << " " << c.modifiers;
        // The first release closes the open step. The second finds none, so it is unhandled and
        // logs nothing.
        EXPECT_TRUE(s.slider->OnKeyUp(c.key, 0));
        EXPECT_FALSE(s.slider->OnKeyUp(c.key, 0));
        EXPECT_EQ(s.Take(), (Log{"key ended"}));
        EXPECT_EQ(s.slider->GetPosition(), 0u);
    }
    SliderScene s;
    s.slider->AddIgnoredKey(38);
    // Adding a key that is already ignored returns 0.
    EXPECT_EQ(s.slider->AddIgnoredKey(38), 0u);
    EXPECT_FALSE(s.slider->OnKeyDown(38, 0, false));
    EXPECT_FALSE(s.slider->OnKeyDown(65, 0, false));
    // F2 with a modifier is no readout key and no step key either.
    EXPECT_FALSE(s.slider->OnKeyDown(113, kCtrl, false));
    // None of the presses above was accepted, so there is no step for this release to end.
    EXPECT_FALSE(s.slider->OnKeyUp(38, 0));
    EXPECT_TRUE(s.Take().empty());
}

// An alt press on the track neither begins a gesture nor moves the handle. Alt and shift without
// control make an ordinary press, which jumps to 40 - 14 = 26.
TEST(Slider, AltPressesAreReportedUnlessShiftComesWithoutControl)
{
    struct Case {
        bool alt, shift, control;
        Log expected;
    };
    const Case cases[] = {
        {true, false, false, {"alt", "pressed"}},
        {true, false, true, {"alt", "pressed"}},
        {true, true, true, {"alt", "pressed"}},
        {true, true, false, {"began", "pressed", "position 26", "user 26"}},
    };
    for (const Case& c : cases) {
        SliderScene s;
        s.Keys(c.alt, c.shift, c.control);
        EXPECT_TRUE(s.slider->OnLeftMouseDown({40, 5}, 1));
        EXPECT_EQ(s.Take(), c.expected) << c.shift << c.control;
    }
    SliderScene s;
    // Ignored shift clicks are returned as unhandled, double clicks included, and raise no signal.
    s.slider->SetIgnoreShiftClicks(true);
    s.Keys(false, true, false);
    EXPECT_FALSE(s.slider->OnLeftMouseDown({40, 5}, 1));
    EXPECT_FALSE(s.slider->OnLeftMouseDoubleClick({40, 5}, 1));
    EXPECT_TRUE(s.Take().empty());
}

// A page step carries the position the pointer asks for, 80 - 14 = 66, and its direction comes
// from where the pointer lies relative to the handle. The slider only reports it: its own position
// is still 20 at the end.
TEST(Slider, HeldPagePressStepsAtOnceAfter500MsAndEvery100MsTowardThePointer)
{
    SliderScene s;
    s.slider->SetPageOnTrackPress(true);
    s.slider->SetPosition(20);
    s.Take();
    // Repeats read the pointer from the host and not from the last mouse event, so the test sets
    // it here as well as passing it to the press. Later, x 2 gives 2 - 14 = -12.
    s.host.pointer = Point{80, 5};
    s.slider->OnLeftMouseDown({80, 5}, 1);
    EXPECT_EQ(s.Take(), (Log{"began", "pressed", "page up 66"}));
    EXPECT_EQ(s.slider->GetPressState(), Slider::PageWaiting);
    s.Advance(499);
    EXPECT_TRUE(s.Take().empty());
    s.Advance(1);
    EXPECT_EQ(s.Take(), (Log{"page up 66 repeat"}));
    EXPECT_EQ(s.slider->GetPressState(), Slider::PageRepeating);
    // The pointer went left of the handle: the direction follows, positions come unclamped.
    s.host.pointer = Point{2, 5};
    s.Advance(100);
    EXPECT_EQ(s.Take(), (Log{"page down -12 repeat"}));
    s.Advance(200);
    EXPECT_EQ(s.Take(), (Log{"page down -12 repeat", "page down -12 repeat"}));
    // Moves while paging change nothing.
    s.slider->OnMouseMove({50, 5}, 1);
    EXPECT_TRUE(s.Take().empty());
    s.slider->OnLeftMouseUp({2, 5}, 0);
    EXPECT_EQ(s.Take(), (Log{"ended", "released"}));
    EXPECT_EQ(s.slider->GetPressState(), Slider::Idle);
    // A timer left over would go on paging after the release, so the timer list is checked and not
    // just the log.
    EXPECT_TRUE(s.canvas.GetTimers().GetIds().empty());
    EXPECT_FALSE(s.Captured());
    EXPECT_EQ(s.slider->GetPosition(), 20u);
    // A release that arrives without the capture does nothing.
    s.slider->OnLeftMouseUp({2, 5}, 0);
    EXPECT_TRUE(s.Take().empty());
}

// Step buttons of a subclass: the first step at the press, then the repeats; switching to a drag
// stops them.
TEST(Slider, StepButtonsRepeatUntilTheyTurnIntoADrag)
{
    // A track between two 10-pixel buttons. The rectangles are left, right, top, bottom with the
    // last pixel included, so the track is 100 wide with range 85, and positions count from its
    // left edge at 10.
    class Buttoned : public Slider {
    public:
        using Slider::Slider;
        Rect GetTrackRect() override { return {10, 109, 0, 9}; }
        Rect GetDecrementButtonRect() override { return {0, 9, 0, 9}; }
        Rect GetIncrementButtonRect() override { return {110, 119, 0, 9}; }
    };
    SliderScene s;
    // The replacement goes into the same pointer, so the scene's destructor frees it. The
    // listeners were connected to the old object, hence the second Watch.
    delete s.slider;
    s.slider = new Buttoned(&s.frame, nullptr, String("b"), UI::Horizontal);
    s.slider->SetGeometry(0, 0, 120, 10);
    s.Watch(*s.slider);
    s.host.pointer = Point{115, 5};
    EXPECT_TRUE(s.slider->OnLeftMouseDown({115, 5}, 1));
    // A button step comes before began and pressed, the reverse of a page press. Its first
    // position is clamped: 115 - 10 - 14 = 91 becomes 85, while the repeat reports 91. On the
    // other button 5 - 10 - 14 = -19 becomes 0.
    EXPECT_EQ(s.Take(), (Log{"button up 85", "began", "pressed"}));
    s.Advance(500);
    EXPECT_EQ(s.Take(), (Log{"button up 91 repeat"}));
    s.slider->OnLeftMouseUp({115, 5}, 0);
    EXPECT_EQ(s.Take(), (Log{"ended", "released"}));
    // A double click on a button is another press.
    s.host.pointer = Point{5, 5};
    EXPECT_TRUE(s.slider->OnLeftMouseDoubleClick({5, 5}, 1));
    EXPECT_EQ(s.Take(), (Log{"button down 0", "began", "pressed"}));
    s.slider->SwitchRepeatToDrag();
    EXPECT_EQ(s.slider->GetPressState(), Slider::Dragging);
    EXPECT_TRUE(s.canvas.GetTimers().GetIds().empty());
    // The drag takes the handle by its edge and not by the distance to the button press: 60 - 10 -
    // 14 = 36.
    s.slider->OnMouseMove({60, 5}, 1);
    EXPECT_EQ(s.Take(), (Log{"position 36", "user 36"}));
}

// The right press is reported in each of the three calls, handled or not. Handling needs the jump
// option, which the first call lacks, and a point on the slider, which y 50 is not.
TEST(Slider, RightPressesAndDoubleClicks)
{
    SliderScene s;
    EXPECT_FALSE(s.slider->OnRightMouseDown({40, 5}, 4));
    s.slider->SetRightPressJumps(true);
    EXPECT_TRUE(s.slider->OnRightMouseDown({40, 5}, 4));
    EXPECT_FALSE(s.slider->OnRightMouseDown({40, 50}, 4));
    EXPECT_EQ(s.Take(), (Log{"right", "right", "position 26", "user 26", "right"}));
    EXPECT_TRUE(s.slider->OnLeftMouseDoubleClick({40, 5}, 1));
    EXPECT_EQ(s.Take(), (Log{"double"}));
    // With this handling off a double click is an ordinary press. The handle now covers x 26..40,
    // so the press lands on it and nothing jumps.
    s.slider->SetDoubleClickHandling(false);
    EXPECT_TRUE(s.slider->OnLeftMouseDoubleClick({40, 5}, 1));
    EXPECT_EQ(s.Take(), (Log{"began", "pressed"}));
    EXPECT_EQ(s.slider->GetPosition(), 26u);
}

TEST(Slider, ReadoutSitsInTheGrandparentBesideTheSlider)
{
    class Group : public UI::SliderGroupBase {
    public:
        Group(UI::Frame* f, UI::Window* p)
            : SliderGroupBase(f, p, String("g"), static_cast<Controller::FloatParam*>(nullptr))
        {
        }
        String GetLabelText() override { return String(); }
        UI::Window* GetControlWindow() override { return nullptr; }
    };
    SliderScene s;
    auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root");
    root->SetGeometry(0, 0, 400, 400);
    auto* group = new Group(&s.frame, root);
    group->SetGeometry(10, 20, 300, 100);
    auto* inGroup = new Slider(&s.frame, group, String("a"), UI::Horizontal);
    EXPECT_EQ(inGroup->GetReadout()->GetParent(), root);
    EXPECT_EQ(inGroup->GetReadout()->GetName().StdString(), "a Readout Text");
    auto* box = new CanvasTest::TestWindow(&s.frame, root, "box");
    auto* inner = new CanvasTest::TestWindow(&s.frame, box, "inner");
    auto* plain = new Slider(&s.frame, box, String("b"), UI::Horizontal);
    EXPECT_EQ(plain->GetReadout()->GetParent(), box);
    // Moving the slider puts the readout into its new grandparent.
    plain->SetParent(inner);
    EXPECT_EQ(plain->GetReadout()->GetParent(), box);
    // root has no parent, so there is no grandparent to hold the readout: it stays in the frame
    // without a parent.
    plain->SetParent(root);
    EXPECT_EQ(plain->GetReadout()->GetParent(), nullptr);
    EXPECT_EQ(plain->GetReadout()->GetFrame(), &s.frame);

    // Horizontal: the anchor is 5 right of the slider, halfway down; the alignment picks the edge.
    inGroup->SetGeometry(0, 0, 100, 20);
    inGroup->SetReadoutText(String("abc")); // 21 wide, 12 high
    // The readout lives in root and its rectangle uses root's coordinates, so the group's offset
    // of (10, 20) is added to the slider's own numbers.
    const Rect text = inGroup->GetReadout()->GetRect();
    EXPECT_EQ(text.Width(), 21);
    struct Case {
        const char* alignment;
        int left;
    };
    // The anchor is at x 115 in root. Right alignment puts the last of the 21 text pixels on it,
    // 115 - 20 = 95; centring starts at 105 and left alignment at 115.
    for (const Case c : {Case{"Right", 10 + 105 - 20}, Case{"Center", 10 + 105 - 10}, Case{"Left", 10 + 105}}) {
        inGroup->SetValue<UI::HAlignment>(String("Readout Horizontal Alignment"),
                                          c.alignment[0] == 'R'   ? UI::HAlignment::Right
                                          : c.alignment[0] == 'C' ? UI::HAlignment::Center
                                                                  : UI::HAlignment::Left);
        EXPECT_EQ(inGroup->GetReadout()->GetRect().left, c.left) << c.alignment;
        EXPECT_EQ(inGroup->GetReadout()->GetRect().top, 20 + 10 - 6) << c.alignment;
    }
    EXPECT_EQ(inGroup->GetHorizontalReadoutRect(), (Rect{105, 154, 10 - 5, 10 - 5 + 9}));
    // A readout area without height leaves no room, so even new text does not bring the readout
    // into view.
    inGroup->SetHorizontalReadoutHeight(0);
    inGroup->SetReadoutText(String("x"));
    EXPECT_FALSE(inGroup->IsReadoutVisible());

    // Vertical, biased: centred under the slider, no further left than the parent's edge.
    auto* vertical = new Slider(&s.frame, root, String("v"), UI::Vertical);
    vertical->SetGeometry(50, 10, 20, 100);
    vertical->SetReadoutText(String("abcdef")); // 42 x 12
    EXPECT_EQ(vertical->GetVerticalReadoutRect(), (Rect{10 + 5 - 15, 10 + 5 + 14, 100, 111}));
    EXPECT_EQ(vertical->GetReadout()->GetRect(), (Rect{50, 91, 110, 121}));
    // Unbiased it may hang out to the left, its right edge kept inside the readout area.
    vertical->SetVerticalReadoutBias(false);
    // The left edge at 38 and a width of 42 put the last pixel at 79, which is the area's right
    // edge: 29 past the slider's left at 50.
    EXPECT_EQ(vertical->GetReadout()->GetRect().left, 50 - 12);

    s.slider->SetValue<bool>(String("Readout Visible"), false);
    EXPECT_FALSE(s.slider->IsReadoutVisible());
    s.slider->SetValue<unsigned int>(String("Readout Text Color"), 0xFF123456u);
    EXPECT_EQ(s.slider->GetReadout()->GetColor(), 0xFF123456u);
    delete root;
}

TEST(Slider, InlineEditorOpensOverTheReadoutAndReportsOnlyChangedText)
{
    SliderScene s; // 100 x 10; readout 50 x (12 - 2)
    s.slider->SetReadoutText(String("1.5"));
    s.platform->answer = [](String& typed) {
        typed = String("2,5 dB");
        return 1u;
    };
    EXPECT_TRUE(s.slider->OnKeyDown(113, 0, false));
    ASSERT_EQ(s.platform->entries.size(), 1u);
    const UI::Native::NativeTextEntry& entry = s.platform->entries[0];
    EXPECT_EQ(entry.text.StdString(), "1.5");
    // The width comes from the readout area of 50 and not from the text, which is only 21 wide.
    EXPECT_EQ(entry.width, 50 - 10 + 2);
    const Point anchor{5 + 100 - 50 + 10 - 2 + 21, 5};
    EXPECT_EQ(entry.position, UI::Native::PlatformSupport::GetFrameScreenOrigin(s.frame) + anchor);
    EXPECT_EQ(entry.forbiddenCharacters.size(), 176u);
    EXPECT_EQ(entry.alignment, 0);
    // The space, the d and the B each arrive as a dash, so the text keeps its length, while the
    // comma passes.
    EXPECT_EQ(s.Take(), (Log{"entered 2,5---"}));
    EXPECT_EQ(s.frame.GetFocusWindow(), s.slider);

    // Accepting the text as it was, or escaping, reports nothing; focus is given either way.
    struct Case {
        unsigned result;
        const char* typed;
    };
    for (const Case c : {Case{1, "1.5"}, Case{2, "1.5"}, Case{0, "9"}}) {
        // Without clearing the focus first, the check below would pass on the focus left by the
        // round before.
        s.frame.SetFocusWindow(nullptr, 1);
        s.platform->answer = [c](String& typed) {
            typed = String(c.typed);
            return c.result;
        };
        s.slider->BeginReadoutEdit();
        EXPECT_TRUE(s.Take().empty()) << c.result;
        EXPECT_EQ(s.frame.GetFocusWindow(), s.slider);
    }
    // The edit text seeds the editor and sets its width (font 0 stands in for font 4: 7 a character).
    s.slider->SetReadoutEditText(String("-12"));
    s.platform->answer = nullptr;
    s.slider->SetTakesFocusOnPress(false);
    // x 120 is right of the 100-pixel slider, inside the readout area, so the double click opens
    // the editor. As the slider may not take the focus on a press, it asks for it by signal.
    s.slider->OnLeftMouseDoubleClick({120, 5}, 1);
    EXPECT_EQ(s.platform->entries.back().text.StdString(), "-12");
    EXPECT_EQ(s.platform->entries.back().width, 21);
    EXPECT_EQ(s.Take(), (Log{"focus requested"}));
    // Without room for a readout the key asks the owner to edit instead.
    s.slider->SetReadoutWidth(0);
    const std::size_t opened = s.platform->entries.size();
    s.slider->OnKeyDown(4096, 0, false);
    EXPECT_EQ(s.Take(), (Log{"edit requested"}));
    EXPECT_EQ(s.platform->entries.size(), opened);
    s.slider->SetReadoutEditable(false);
    s.slider->BeginReadoutEdit();
    EXPECT_EQ(s.platform->entries.size(), opened);
}

// The editor runs inside BeginReadoutEdit, so the slider can vanish during its own method. Result
// 1 with changed text would otherwise be reported; here the log has to stay empty.
TEST(Slider, ASliderDeletedWhileItsEditorRunsIsLeftAlone)
{
    SliderScene s;
    s.platform->answer = [&s](String& typed) {
        delete s.slider;
        // Keeps the scene's destructor from deleting the slider a second time.
        s.slider = nullptr;
        typed = String("3");
        return 1u;
    };
    Slider* slider = s.slider;
    slider->BeginReadoutEdit();
    EXPECT_EQ(s.slider, nullptr);
    EXPECT_TRUE(s.Take().empty());
}

// An alpha set while disabled is remembered: the effective value goes from 120 to 200 on enabling.
// The readout's own alpha takes the 200 at once.
TEST(Slider, DisablingDimsTheSliderAndItsReadout)
{
    SliderScene s;
    auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root");
    auto* slider = new Slider(&s.frame, root, String("d"), UI::Horizontal);
    slider->SetEnabled(false);
    EXPECT_EQ(slider->GetSubtreeAlpha(), 120);
    EXPECT_EQ(slider->GetEffectiveAlpha(), 120);
    slider->SetAlpha(200);
    EXPECT_EQ(slider->GetReadout()->GetOwnAlpha(), 200);
    slider->SetEnabled(true);
    EXPECT_EQ(slider->GetEffectiveAlpha(), 200);
    // The focus rectangle is the frame rectangle until a valid override replaces it.
    EXPECT_EQ(slider->GetFocusRect(), slider->GetFrameRect());
    slider->SetValue<checked_value<Rect>>(String("Focus Rect Override"), checked_value<Rect>(Rect{1, 2, 3, 4}));
    EXPECT_EQ(slider->GetFocusRect(), (Rect{1, 2, 3, 4}));
    delete root;
}

// The plain look: grey track with a black outline and a lighter handle, both orientations.
TEST(Slider, BaseDrawingMatchesTheGoldenImage)
{
    CanvasTest::Scene s;
    auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root", Rect{0, 59, 0, 59}, 0xFF303030u);
    auto* h = new Slider(&s.frame, root, String("h"), UI::Horizontal);
    h->SetGeometry(2, 2, 56, 12);
    // The ranges are 56 - 15 = 41 and 40 - 15 = 25, so this handle stands near the middle, the
    // next one at the top end of its track and the disabled one at the bottom.
    h->SetPosition(20);
    auto* v = new Slider(&s.frame, root, String("v"), UI::Vertical);
    v->SetGeometry(2, 18, 12, 40);
    v->SetPosition(25);
    auto* off = new Slider(&s.frame, root, String("off"), UI::Vertical);
    off->SetGeometry(20, 18, 12, 40);
    off->SetEnabled(false);
    const auto dc = WidgetTest::DrawInto(root, {60, 60});
    // The handle of the horizontal slider covers x 22..36 in the root.
    EXPECT_EQ(dc->GetBuffer()->bits[8 * dc->GetBuffer()->stride + 30] | 0xFF000000u, 0xFFAAAAAAu);
    XqTest::CompareWithGolden("sliders.png", *dc);
}
