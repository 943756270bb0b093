/*
 * Checks how a frame turns the host's pointer messages into calls on its windows: hit testing,
 * bubbling, event hooks, capture, hover, cursors, dialogs and drag and drop. The tests build a
 * scene of overlapping probes that write into one shared log, send a message at a frame point and
 * compare the log, so receiver, order and local coordinates are checked together. A probe's answer
 * decides whether a message travels on to the next window. A test keeps one scene throughout, so
 * its later checks build on the capture, origin, cursors or visibility left by earlier lines.
 */
#include "canvas/core/tests/WindowFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace CanvasTest;
using UI::Frame;
using UI::Window;
using String = XqCore::Private::String;

std::string At(Point p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// Logs every pointer call as "name event x,y"; answers as scripted.
class Probe : public TestWindow {
public:
    Probe(Frame* f, Window* parent, const char* name, Rect r, std::vector<std::string>& log)
        : TestWindow(f, parent, name, r, 0xFF000000u), m_log(log)
    {
    }
    bool OnLeftMouseDown(Point p, int) override { return Note("down", p); }
    // The mark "up0" singles out a button-up at (0, 0) without modifiers, the form in which a
    // window learns that its capture has ended. Other releases read "up".
    bool OnLeftMouseUp(Point p, int m) override { return Note(m == 0 && p == Point{} ? "up0" : "up", p); }
    bool OnRightMouseDown(Point p, int) override { return Note("right", p); }
    bool OnMouseMove(Point p, int) override { return Note("move", p); }
    bool OnMouseWheel(Point p, float dx, float dy, int) override
    {
        return Note("wheel " + std::to_string(int(dx)) + "/" + std::to_string(int(dy)), p);
    }
    void HandleMouseEnter(Point p, int) override { Note("enter", p); }
    void HandleMouseLeave(Point p, int) override { Note("leave", p); }
    // Enter answers 2 and over answers 4, so the effect a test reads back tells which of the two
    // calls set it last.
    std::uint32_t OnDragEnter(Point p, UI::Native::DragInfo&) override
    {
        Note("drag-enter", p);
        return 2;
    }
    std::uint32_t OnDragOver(Point p, UI::Native::DragInfo&) override
    {
        Note("drag-over", p);
        return 4;
    }
    // A leave comes without a point, so its entry reads 0,0 wherever the pointer is.
    void OnDragLeave() override { Note("drag-leave", {}); }
    bool OnDrop(Point p, UI::Native::DragInfo&) override { return Note("drop", p); }

    // The answer given to presses, moves, wheel turns and drops: false lets a routed message go on
    // to the next window.
    bool takes = false;
    // Runs inside the logged call, which lets a test change the window tree in the middle of
    // routing.
    std::function<void()> onVisit;

private:
    // The entry is written before the callback runs, so anything the callback sets off is logged
    // after it. takes is read last: the callback may change the answer, but it must not delete
    // this probe.
    bool Note(const std::string& what, Point p)
    {
        m_log.push_back(GetName().StdString() + " " + what + " " + At(p));
        if (onVisit)
            onVisit();
        return takes;
    }
    std::vector<std::string>& m_log;
};

// Records the order of pre-visits and visits.
struct OrderVisitor : Frame::WindowVisitor {
    WindowVisitorResult PreVisit(Window* w) override
    {
        log.push_back("pre " + w->GetName().StdString());
        return Continue;
    }
    // Logs the window before comparing its name, so a stopped walk still shows where it stopped.
    WindowVisitorResult Visit(Window* w) override
    {
        log.push_back("visit " + w->GetName().StdString());
        return w->GetName() == stopAt ? Stop : Continue;
    }
    std::vector<std::string> log;
    String stopAt;
};

// Rects are left, right, top, bottom, relative to the parent, with inclusive edges. In frame
// coordinates back spans 0 to 99 on both axes, front 50 to 149, inner 60 to 109 and deepest 65 to
// 74. The point (66, 66) is therefore inside all four and reads 66,66 in back, 16,16 in front, 6,6
// in inner and 1,1 in deepest. Changing a rect changes the expected logs of many tests.
struct PointerScene : Scene {
    std::vector<std::string> log;
    Probe* back;
    Probe* front;
    Probe* inner;
    Probe* deepest;

    PointerScene()
    {
        // Creation order is stacking order: front comes after back and so lies above it where the
        // two overlap, from 50 to 99.
        back = new Probe(&frame, nullptr, "back", {0, 99, 0, 99}, log);
        front = new Probe(&frame, nullptr, "front", {50, 149, 50, 149}, log);
        inner = new Probe(&frame, front, "inner", {10, 59, 10, 59}, log);
        deepest = new Probe(&frame, inner, "deepest", {5, 14, 5, 14}, log);
    }
};

TEST(FrameHitTest, VisitsTopmostBranchInwardsThenOutwards)
{
    PointerScene s;
    OrderVisitor v;
    // False means that nothing stopped the walk. back is still visited after the whole front
    // branch, because it contains the point too.
    EXPECT_FALSE(s.frame.visitWindowsAtPoint({66, 66}, v));
    EXPECT_EQ(v.log, (std::vector<std::string>{"pre front", "pre inner", "pre deepest", "visit deepest",
                                               "visit inner", "visit front", "pre back", "visit back"}));

    // The right and bottom edge pixels are inside; a stop ends the walk.
    v.log.clear();
    v.stopAt = "deepest";
    EXPECT_TRUE(s.frame.visitWindowsAtPoint({74, 74}, v));
    EXPECT_EQ(v.log, (std::vector<std::string>{"pre front", "pre inner", "pre deepest", "visit deepest"}));
    v.log.clear();
    // stopAt is still set, yet the result is false: x = 75 is one past the right edge of deepest,
    // 65 + 9 = 74, so the walk never gets to the window that would stop it.
    EXPECT_FALSE(s.frame.visitWindowsAtPoint({75, 74}, v));
    EXPECT_EQ(v.log.at(2), "visit inner");

    // Hidden or disabled windows hide their subtree; points outside the frame hit nothing.
    s.inner->Hide();
    v.log.clear();
    s.frame.visitWindowsAtPoint({66, 66}, v);
    EXPECT_EQ(v.log, (std::vector<std::string>{"pre front", "visit front", "pre back", "visit back"}));
    s.front->SetEnabled(false);
    v.log.clear();
    s.frame.visitWindowsAtPoint({66, 66}, v);
    EXPECT_EQ(v.log, (std::vector<std::string>{"pre back", "visit back"}));
    // back reaches to x = 99 and would contain (70, 10), so the empty log is due to the smaller
    // frame alone.
    s.frame.SetFrameRect({0, 59, 0, 59});
    v.log.clear();
    EXPECT_FALSE(s.frame.visitWindowsAtPoint({70, 10}, v));
    EXPECT_TRUE(v.log.empty());
}

TEST(FrameHitTest, ChildrenRemovedDuringVisitsAndTheCursorWindow)
{
    PointerScene s;
    // Fills front and is added after inner, so it lies above inner and is asked first.
    auto* sibling = new Probe(&s.frame, s.front, "sibling", {0, 99, 0, 99}, s.log);
    // The front child deletes its sibling below it while it is visited.
    Probe* doomed = s.inner;
    // inner contains the point as well and would be next. Once it is deleted, the message has to
    // go on to front without touching the dead window. Setting doomed to null makes a second call
    // delete nothing.
    sibling->onVisit = [&doomed] {
        delete doomed;
        doomed = nullptr;
    };
    s.front->takes = true;
    EXPECT_TRUE(s.frame.HandleMouseMessage(UI::LeftMouseDown, {66, 66}, 0, 0, 0));
    EXPECT_EQ(s.log, (std::vector<std::string>{"sibling down 16,16", "front down 16,16"}));
    sibling->onVisit = nullptr;

    auto* cursorChild = new Probe(&s.frame, sibling, "cursor", {0, 9, 0, 9}, s.log);
    // The search wants the innermost window under the point that has a cursor of its own.
    // cursorChild spans 50 to 59 in the frame, so its Cross beats the Hand of front at (55, 55),
    // while (90, 90) is beyond it and falls back past sibling to front.
    EXPECT_FALSE(s.frame.GetCursorWindowAtPoint({55, 55}));
    s.front->SetCursor(UI::Cursor(UI::Cursor::Hand), false);
    EXPECT_EQ(s.frame.GetCursorWindowAtPoint({55, 55}), s.front);
    cursorChild->SetCursor(UI::Cursor(UI::Cursor::Cross), false);
    EXPECT_EQ(s.frame.GetCursorWindowAtPoint({55, 55}), cursorChild);
    EXPECT_EQ(s.frame.GetCursorWindowAtPoint({90, 90}), s.front);
}

TEST(FramePointer, RoutingBubblingHooksAndWheel)
{
    PointerScene s;
    struct Case {
        const char* what;
        UI::MouseMessage message;
        Point at;
        unsigned modifiers;
        float wx, wy;
        std::vector<std::string> log;
        bool handled;
    };
    s.inner->takes = true;
    // The point (61, 61) is inside inner, which starts at 60, but short of deepest, which starts
    // at 65, so inner is asked first there. No probe here tracks moves, so in the move cases the
    // held button alone decides whether back hears of them.
    const std::vector<Case> cases = {
        {"bubbles to the first taker",
         UI::LeftMouseDown,
         {66, 66},
         0,
         0,
         0,
         {"deepest down 1,1", "inner down 6,6"},
         true},
        {"vertical wheel",
         UI::MouseWheel,
         {66, 66},
         0,
         0,
         120,
         {"deepest wheel 0/120 1,1", "inner wheel 0/120 6,6"},
         true},
        {"horizontal wheel", UI::MouseWheel, {61, 61}, 0, -120, 0, {"inner wheel -120/0 1,1"}, true},
        {"declined by all", UI::RightMouseDown, {10, 10}, 0, 0, 0, {"back right 10,10"}, false},
        {"a move reaches non-tracking windows with the left button held",
         UI::MouseMove,
         {10, 10},
         UI::LeftButtonModifier,
         0,
         0,
         {"back move 10,10"},
         false},
        {"or the right", UI::MouseMove, {10, 10}, UI::RightButtonModifier, 0, 0, {"back move 10,10"}, false},
        {"but not with only the middle one",
         UI::MouseMove,
         {10, 10},
         UI::MiddleButtonModifier,
         0,
         0,
         {},
         false},
        {"unrouted messages reach nobody", UI::MouseUnrouted, {66, 66}, 0, 0, 0, {}, false},
    };
    for (const Case& c : cases) {
        s.log.clear();
        EXPECT_EQ(s.frame.HandleMouseMessage(c.message, c.at, c.modifiers, c.wx, c.wy), c.handled) << c.what;
        EXPECT_EQ(s.log, c.log) << c.what;
    }

    // The hook sees the message first, in its own coordinates; only what it declines goes on.
    s.deepest->SetEventHook(s.back);
    s.log.clear();
    // back is no ancestor of deepest; a hook can be an unrelated window. Since back starts at (0,
    // 0), its own coordinates equal the frame's.
    s.frame.HandleMouseMessage(UI::LeftMouseDown, {66, 66}, 0, 0, 0);
    EXPECT_EQ(s.log, (std::vector<std::string>{"back down 66,66", "deepest down 1,1", "inner down 6,6"}));
    s.back->takes = true;
    s.log.clear();
    s.frame.HandleMouseMessage(UI::LeftMouseDown, {66, 66}, 0, 0, 0);
    EXPECT_EQ(s.log, (std::vector<std::string>{"back down 66,66"}));

    // The host's origin is subtracted; detached frames and blocked input take nothing.
    s.frame.SetOrigin({10, 20});
    s.log.clear();
    s.frame.HandleMouseMessage(UI::RightMouseDown, {20, 40}, 0, 0, 0);
    EXPECT_EQ(s.log, (std::vector<std::string>{"back right 10,20"}));
    // back still takes whatever reaches it, and (20, 40) maps to (10, 20) inside it, so each false
    // below comes from the state of the frame. Each state is undone before the next is set, to
    // test one cause at a time.
    s.frame.SetInputEnabled(false);
    EXPECT_FALSE(s.frame.HandleMouseMessage(UI::LeftMouseDown, {20, 40}, 0, 0, 0));
    s.frame.SetInputEnabled(true);
    s.frame.BlockInput();
    EXPECT_FALSE(s.frame.HandleMouseMessage(UI::LeftMouseDown, {20, 40}, 0, 0, 0));
    s.frame.UnblockInput();
    s.frame.AttachToHost(nullptr, nullptr);
    EXPECT_FALSE(s.frame.HandleMouseMessage(UI::LeftMouseDown, {20, 40}, 0, 0, 0));
}

TEST(FramePointer, CaptureTakesEverythingInItsOwnCoordinates)
{
    PointerScene s;
    // deepest starts at (65, 65), so (200, 5) becomes 135,-60. The move arrives although the point
    // is outside the window, no button is held and deepest does not track moves.
    s.frame.SetMouseCapture(s.deepest);
    EXPECT_EQ(s.host.captureTakes, 1);
    s.frame.HandleMouseMessage(UI::LeftMouseDown, {0, 0}, 0, 0, 0);
    s.frame.HandleMouseMessage(UI::MouseMove, {200, 5}, 0, 0, 0);
    EXPECT_EQ(s.log, (std::vector<std::string>{"deepest down -65,-65", "deepest move 135,-60"}));

    // A new capture first ends the old one with a button-up at (0, 0) and no modifiers.
    s.log.clear();
    s.frame.SetMouseCapture(s.inner);
    EXPECT_EQ(s.log, (std::vector<std::string>{"deepest up0 0,0"}));
    EXPECT_EQ(s.host.captureReleases, 1);
    // Capturing again for the same window changes nothing: the host's count stays at 2, one for
    // deepest and one for inner.
    s.frame.SetMouseCapture(s.inner);
    EXPECT_EQ(s.host.captureTakes, 2);
    s.frame.ReleaseMouseCapture();
    EXPECT_EQ(s.frame.GetCaptureWindow(), nullptr);
    EXPECT_EQ(s.host.captureReleases, 2);
}

TEST(FramePointer, HoverEnterAndLeave)
{
    PointerScene s;
    // deepest and back stay without tracking, so they are missing from the hover logs even when
    // the pointer is over them.
    s.front->SetTrackMouseMoves(true);
    s.inner->SetTrackMouseMoves(true);
    // Hover is tracked only while the pointer is inside the host.
    s.frame.HandleMouseMessage(UI::MouseMove, {66, 66}, 0, 0, 0);
    EXPECT_TRUE(s.frame.GetHoveredWindows().empty());
    s.frame.MouseEnteredHost();

    // Each step: what the move delivers. Windows of one enter or leave batch are told in no
    // particular order; the moves come after them.
    struct Step {
        Point at;
        std::vector<std::string> log;
    };
    // Each step starts from the hover state the one before it left. A leave is given in the
    // coordinates of the window being left, so it can be negative: at (55, 55) inner, which starts
    // at 60, gets -5,-5. At (20, 20) the pointer is over back, which logs nothing because it does
    // not track moves.
    const std::vector<Step> steps = {
        {{66, 66}, {"front enter 16,16", "inner enter 6,6", "inner move 6,6", "front move 16,16"}},
        {{67, 66}, {"inner move 7,6", "front move 17,16"}},
        {{55, 55}, {"inner leave -5,-5", "front move 5,5"}},
        {{62, 62}, {"inner enter 2,2", "inner move 2,2", "front move 12,12"}},
        // Out of both into the frame's background: two leaves, no enter.
        {{20, 20}, {"front leave -30,-30", "inner leave -40,-40"}},
    };
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    for (const Step& step : steps) {
        s.log.clear();
        s.frame.HandleMouseMessage(UI::MouseMove, step.at, 0, 0, 0);
        // Sorting both sides drops the order of the entries, so the check below restores the rule
        // that counts: after the first move no enter or leave may follow. Without any move the
        // range is empty and that check passes.
        EXPECT_EQ(sorted(s.log), sorted(step.log)) << At(step.at);
        const auto firstMove = std::find_if(s.log.begin(), s.log.end(),
                                            [](const std::string& e) { return e.find(" move ") != e.npos; });
        EXPECT_TRUE(std::all_of(firstMove, s.log.end(),
                                [](const std::string& e) { return e.find(" move ") != e.npos; }));
    }
    // The last step left nothing hovered, so front and inner have to be entered again before the
    // host is left.
    s.frame.HandleMouseMessage(UI::MouseMove, {66, 66}, 0, 0, 0);
    s.log.clear();
    // Leaving the host uses the position the host reports, not that of the last move: 300 - 50 =
    // 250 for front and 300 - 60 = 240 for inner.
    s.host.pointer = Point{300, 300};
    s.frame.MouseLeftHost();
    EXPECT_EQ(sorted(s.log), (std::vector<std::string>{"front leave 250,250", "inner leave 240,240"}));
    EXPECT_TRUE(s.frame.GetHoveredWindows().empty());
    EXPECT_FALSE(s.frame.IsPointerInsideHost());
}

TEST(FramePointer, DialogsCursorsAndHostFocus)
{
    PointerScene s;
    s.back->takes = true;
    TestDialog dialog(s.front, UI::FrameDialog::Opening);
    s.frame.SetCurrentDialog(&dialog);
    // back would take the first press, so both refusals come from the dialog: while it is opening,
    // neither windows outside it nor its own get presses. Capture goes past this block, which is
    // why the captured press at (66, 66) succeeds.
    EXPECT_FALSE(s.frame.HandleMouseMessage(UI::LeftMouseDown, {10, 10}, 0, 0, 0));
    EXPECT_FALSE(s.frame.HandleMouseMessage(UI::LeftMouseDown, {66, 66}, 0, 0, 0));
    EXPECT_TRUE(s.log.empty());
    s.frame.SetMouseCapture(s.back);
    EXPECT_TRUE(s.frame.HandleMouseMessage(UI::LeftMouseDown, {66, 66}, 0, 0, 0));
    s.frame.ReleaseMouseCapture();

    // Moves set the cursor of the cursor window, except a window outside a dialog under the pointer.
    dialog.state = UI::FrameDialog::Open;
    s.back->SetCursor(UI::Cursor(UI::Cursor::Hand), false);
    s.inner->SetCursor(UI::Cursor(UI::Cursor::Cross), false);
    s.host.cursorsSet.clear();
    s.back->takes = false;
    // No probe takes these moves; they count as handled because a window's cursor was used.
    EXPECT_TRUE(s.frame.HandleMouseMessage(UI::MouseMove, {10, 10}, 0, 0, 0));
    EXPECT_TRUE(s.frame.HandleMouseMessage(UI::MouseMove, {66, 66}, 0, 0, 0));
    // With inner hidden, the cursor window at (66, 66) is back, but the dialog on front is under
    // the pointer and back is outside it, so the host gets Arrow. Capture by back does not change
    // that. At (10, 10) the dialog is not under the pointer and Hand returns.
    s.inner->Hide();
    EXPECT_FALSE(s.frame.HandleMouseMessage(UI::MouseMove, {66, 66}, 0, 0, 0));
    s.frame.SetMouseCapture(s.back);
    EXPECT_FALSE(s.frame.HandleMouseMessage(UI::MouseMove, {66, 66}, 0, 0, 0));
    EXPECT_TRUE(s.frame.HandleMouseMessage(UI::MouseMove, {10, 10}, 0, 0, 0));
    EXPECT_EQ(s.host.cursorsSet,
              (std::vector<UI::Cursor::CursorShape>{UI::Cursor::Hand, UI::Cursor::Cross, UI::Cursor::Arrow,
                                                    UI::Cursor::Arrow, UI::Cursor::Hand}));

    // Presses give an inactive host the keyboard focus when the canvas wants that.
    s.canvas.SetFocusOnClick(false);
    s.host.active = false;
    s.frame.HandleMouseMessage(UI::LeftMouseDown, {10, 10}, 0, 0, 0);
    EXPECT_EQ(s.host.focusTakes, 0);
    s.canvas.SetFocusOnClick(true);
    // A move asks for no focus even with the setting on; only the press after it raises the count.
    s.frame.HandleMouseMessage(UI::MouseMove, {10, 10}, 0, 0, 0);
    EXPECT_EQ(s.host.focusTakes, 0);
    s.frame.HandleMouseMessage(UI::RightMouseDown, {10, 10}, 0, 0, 0);
    EXPECT_EQ(s.host.focusTakes, 1);
}

// A drag that offers names and nothing to read.
struct OfferedFormats : UI::Native::DragInfo {
    std::uint32_t GetAllowedEffects() const override { return UI::Native::DropEffectCopy; }
    const std::set<String>& GetAvailableFormats() const override { return formats; }
    bool GetString(const String&, String&) override { return false; }
    bool GetBytesInto(const String&, std::span<std::uint8_t>) override { return false; }
    bool GetBytes(const String&, std::vector<std::uint8_t>&) override { return false; }
    std::uint64_t GetDataSize(const String&) override { return 0; }
    std::set<String> formats;
};

TEST(FramePointer, DragAndDrop)
{
    PointerScene s;
    s.inner->SetAcceptedDropTypes({"Files"});
    s.back->SetAcceptedDropTypes({"Presets"});
    EXPECT_EQ(s.host.dropTypes, (std::set<String>{"Files", "Presets"}));
    OfferedFormats drag;
    drag.formats = {"Text"};
    std::uint32_t effect = 99;
    // No probe answers 99, so finding it unchanged shows that a refused drag leaves the caller's
    // value alone.
    EXPECT_FALSE(s.frame.DragEnter({66, 66}, drag, effect));
    EXPECT_FALSE(s.frame.DragOver({66, 66}, drag, effect));
    EXPECT_EQ(s.frame.GetDragTarget(), nullptr);
    EXPECT_EQ(effect, 99u);

    drag.formats = {"Files", "Presets"};
    // back is under the point too and accepts Presets, but inner lies above it and wins. Drag
    // points arrive as they were given to the frame: the log has 66,66, not the 6,6 of inner's own
    // coordinates.
    EXPECT_TRUE(s.frame.DragEnter({66, 66}, drag, effect));
    EXPECT_EQ(effect, 2u);
    EXPECT_TRUE(s.frame.DragOver({67, 66}, drag, effect));
    EXPECT_EQ(effect, 4u);
    // Over `back` only: the target changes.
    EXPECT_TRUE(s.frame.DragOver({10, 10}, drag, effect));
    // back declines since its takes is false, and the frame hands that answer on. The target is
    // cleared even after a declined drop.
    EXPECT_TRUE(s.frame.Drop({10, 10}, drag) == false);
    EXPECT_EQ(s.frame.GetDragTarget(), nullptr) << "a drop ends the drag";
    // Over nothing that accepts: the target leaves.
    EXPECT_TRUE(s.frame.DragEnter({10, 10}, drag, effect));
    // The point is inside front but past inner, which ends at 109, and front accepts no types.
    // back gets its leave here, so the DragLeave that follows has nobody left to tell.
    EXPECT_FALSE(s.frame.DragOver({140, 140}, drag, effect));
    EXPECT_FALSE(s.frame.DragLeave());
    EXPECT_EQ(s.log, (std::vector<std::string>{"inner drag-enter 66,66", "inner drag-over 67,66",
                                               "inner drag-leave 0,0", "back drag-enter 10,10",
                                               "back drag-over 10,10", "back drop 10,10", "back drag-enter 10,10",
                                               "back drag-leave 0,0"}));
    s.inner->SetAcceptedDropTypes({});
    EXPECT_EQ(s.host.dropTypes, std::set<String>{"Presets"});
}

} // namespace
