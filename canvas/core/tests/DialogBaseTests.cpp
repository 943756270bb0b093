/*
 * Checks how a dialog opens, closes, takes focus, lays out its parts and passes on input, driven
 * through a frame from the shared window fixture. The dialog used here writes its hooks and
 * signals into the scene's log, and so does the frame when a dialog closes, so one vector
 * comparison checks both the set of calls and their order. Tests clear the log after their setup
 * so that a comparison covers a single step. The scene is declared ahead of its dialogs, because
 * they hold a pointer to its frame and a reference to its log and must be destroyed first.
 */
#include "canvas/core/CanFocus.h"
#include "canvas/core/DialogBase.h"
#include "canvas/core/tests/WindowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace CanvasTest;
using UI::Frame;
using UI::Window;
using String = XqCore::Private::String;

class Field : public TestWindow, public Vuzizi::CanFocus {
public:
    Field(Frame* f, Window* parent, const char* name) : TestWindow(f, parent, name) { SetGeometry(20, 40, 50, 10); }
    bool WantsDialogKey(int key) override { return key == claimed; }
    bool OnKeyDown(int key, int, bool) override
    {
        keys.push_back(key);
        return true;
    }
    // No test sends key -1, so by default the field claims nothing. A test that sets 27 here sends
    // Escape to the field instead of letting it cancel the dialog.
    int claimed = -1;
    std::vector<int> keys;
};

// Logs its hooks and signals as "<name> <event>".
class LoggingDialog : public UI::Dialog::Base {
public:
    LoggingDialog(Frame* f, const char* suffix, std::vector<std::string>& log)
        : Base(f, String(suffix), String("Caption")), m_log(log), field(new Field(f, this, "Field"))
    {
        OpenedSignal().Connect(*this, [this] { Note("opened signal"); });
        ClosedSignal().Connect(*this, [this] { Note("closed signal"); });
    }
    void OnWillOpen() override { Note("will open"); }
    void GetFocusWindows(std::vector<Window*>& windows) override
    {
        Note("focus windows");
        if (withFocusWindows) {
            // The null entry must be dropped on opening: the tab order is later expected to hold
            // the field alone, and the field, not the null, gets the focus.
            windows.push_back(nullptr);
            windows.push_back(field);
        }
    }
    void OnOpened() override { Note("on opened"); }
    void OnClosed() override { Note("on closed"); }
    void OnCloseFinished(const AnimationTag& tag, std::uint32_t duration, const AnimationTag& before) override
    {
        // An invalid tag is logged as -1, so "1 155 without" means a tag of value 1, a duration of
        // 155 and no valid earlier tag.
        Note("close finished " + std::to_string(tag.valid ? tag.value : -1) + " " + std::to_string(duration) +
             (before.valid ? " with" : " without"));
    }
    bool KeepsFocus() override { return keepsFocus; }
    void Note(const std::string& s) { m_log.push_back(GetName().StdString() + " " + s); }

    std::vector<std::string>& m_log;
    Field* field;
    bool withFocusWindows = true;
    bool keepsFocus = false;
};

struct DialogScene : Scene {
    std::vector<std::string> log;
    // Rect lists left, right, top and bottom with both ends included, so this window is 400 by
    // 300. The base class is built before this member, so the frame's address can already be used.
    TestWindow* root = new TestWindow(&frame, nullptr, "Root", Rect{0, 399, 0, 299}, 0xFF000000u);
    DialogScene()
    {
        frame.SetRootWindow(root);
        // This entry has no dialog name in front, which shows where the frame's signal falls among
        // the dialog's own entries.
        frame.DialogClosedSignal().Connect(frame, [this] { log.push_back("frame dialog closed"); });
    }
    bool Key(unsigned key)
    {
        return frame.handleKeyboardMessage(UI::KeyDown, key, {}, 0, false);
    }
};

TEST(DialogBase, ConstructionNamesPartsAndStartsClosedAndHidden)
{
    DialogScene s;
    LoggingDialog d(&s.frame, "Option", s.log);
    EXPECT_EQ(d.GetName(), String("Dialog Option"));
    EXPECT_EQ(d.GetParent(), nullptr);
    EXPECT_FALSE(d.IsVisible());
    EXPECT_EQ(d.GetState(), UI::Dialog::Base::StateClosed);
    // Both ends count, so an untouched dialog is 300 wide and 100 high with its corner at (50,
    // 50).
    EXPECT_EQ(d.GetRect(), (Rect{50, 349, 50, 149}));
    std::vector<std::string> names;
    for (Window* c : d.GetChildren())
        names.push_back(c->GetName().StdString());
    // The base constructor makes its five parts before the derived class makes the field, so the
    // field comes last until the first layout.
    EXPECT_EQ(names, (std::vector<std::string>{"Border Box", "Top Box", "Interior Box", "Caption Text",
                                               "Caption Line", "Field"}));
    EXPECT_TRUE(s.log.empty());
    // Opening lays out, which raises the caption above the dialog's own controls.
    d.Open();
    const std::vector<Window*>& children = d.GetChildren();
    EXPECT_EQ(children[children.size() - 2], d.GetCaptionText());
    EXPECT_EQ(children.back(), d.GetCaptionLine());
}

TEST(DialogBase, LayoutFollowsSizeAndKeepsCaptionSize)
{
    DialogScene s;
    LoggingDialog d(&s.frame, "A", s.log);
    d.GetCaptionText()->SetGeometry(0, 0, 40, 12);
    // At 300 by 120 the border box fills the dialog and the interior box is one pixel smaller on
    // each side. The caption keeps its 40 by 12 size, giving columns 13 to 52 and rows 18 to 29.
    // The line sits on row 30, directly below, and ends at 286 to leave the same 13 pixels free on
    // the right as on the left.
    d.SetGeometry(10, 10, 300, 120);
    EXPECT_EQ(d.GetBorderBox()->GetRect(), (Rect{0, 299, 0, 119}));
    EXPECT_EQ(d.GetTopBox()->Width(), 0);
    EXPECT_EQ(d.GetTopBox()->Height(), 0);
    EXPECT_EQ(d.GetInteriorBox()->GetRect(), (Rect{1, 298, 1, 118}));
    EXPECT_EQ(d.GetCaptionText()->GetRect(), (Rect{13, 52, 18, 29}));
    EXPECT_EQ(d.GetCaptionLine()->GetRect(), (Rect{13, 286, 30, 30}));
}

TEST(DialogBase, ColoursComeFromPaletteOrDefaults)
{
    struct Case {
        std::optional<std::uint32_t> background, foreground;
        std::uint32_t interior;
        unsigned interiorAlpha;
        std::uint32_t border;
        unsigned borderAlpha;
    };
    // The top byte of a colour becomes the window's alpha: 0xE1 is 225, 0x80 is 128 and 0x40 is
    // 64. The two palette entries are independent, so setting one leaves the default of the other
    // in place.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 0xE1505050u, 225, 0xFF919191u, 255},
        {std::nullopt, 0x80112233u, 0xE1505050u, 225, 0x80112233u, 128},
        {0x40445566u, std::nullopt, 0x40445566u, 64, 0xFF919191u, 255},
    };
    for (const Case& c : cases) {
        DialogScene s;
        if (c.background)
            s.canvas.SetPaletteColor(String("DialogBackgroundColor"), *c.background);
        if (c.foreground)
            s.canvas.SetPaletteColor(String("DialogForegroundColor"), *c.foreground);
        LoggingDialog d(&s.frame, "A", s.log);
        // A value that no palette entry supplies, so the later check can tell that a palette
        // change recolours the caption but leaves its alpha alone.
        d.GetCaptionText()->SetAlpha(200);
        d.NotifyPaletteChanged();
        EXPECT_EQ(d.GetInteriorBox()->GetColor(), c.interior);
        EXPECT_EQ(d.GetInteriorBox()->GetOwnAlpha(), c.interiorAlpha);
        for (Window* box : {d.GetBorderBox(), d.GetTopBox()}) {
            EXPECT_EQ(box->GetColor(), c.border);
            EXPECT_EQ(box->GetOwnAlpha(), c.borderAlpha);
        }
        EXPECT_EQ(d.GetCaptionText()->GetColor(), c.border);
        EXPECT_EQ(d.GetCaptionLine()->GetColor(), c.border);
        EXPECT_EQ(d.GetCaptionText()->GetOwnAlpha(), 200);
        EXPECT_EQ(d.GetCaptionLine()->GetOwnAlpha(), 255);
    }
}

TEST(DialogBase, OpenRunsHooksInOrderAndFocusesFirstWindow)
{
    DialogScene s;
    LoggingDialog d(&s.frame, "A", s.log);
    // Made after the dialog, so a dialog found last in the top-level list is not there merely for
    // being the newest window.
    TestWindow* other = new TestWindow(&s.frame, nullptr, "Other", Rect{0, 9, 0, 9}, 0xFF000000u);
    s.frame.SetFocusWindow(s.root, 0);
    d.Open();
    EXPECT_EQ(s.log, (std::vector<std::string>{"Dialog A will open", "Dialog A focus windows",
                                               "Dialog A on opened", "Dialog A opened signal"}));
    EXPECT_TRUE(d.IsVisible());
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(s.frame.GetCurrentDialog(), &d);
    EXPECT_EQ(s.frame.GetTopLevelWindows().back(), &d);
    EXPECT_EQ(s.frame.GetTabOrder(), (std::vector<Window*>{d.field}));
    EXPECT_EQ(s.frame.GetFocusWindow(), d.field);
    EXPECT_FALSE(s.frame.IsFocusVisible());

    s.log.clear();
    // Opening a dialog that is already open must run no hook and send no signal.
    d.Open();
    EXPECT_TRUE(s.log.empty());
    (void)other;
}

TEST(DialogBase, FocusLeftAloneOrClearedByTabOrder)
{
    {
        DialogScene s;
        LoggingDialog d(&s.frame, "A", s.log);
        // With no focus windows the tab order becomes empty. The field held the focus before but
        // is not in that order, so it loses it.
        d.withFocusWindows = false;
        s.frame.SetFocusWindow(d.field, 0);
        d.Open();
        EXPECT_EQ(s.frame.GetFocusWindow(), nullptr);
        EXPECT_TRUE(s.frame.GetTabOrder().empty());
    }
    {
        DialogScene s;
        LoggingDialog d(&s.frame, "A", s.log);
        // The field still enters the tab order here, but opening does not hand it the focus, so
        // the frame stays without a focused window.
        d.keepsFocus = true;
        d.Open();
        EXPECT_EQ(s.frame.GetFocusWindow(), nullptr);
    }
}

TEST(DialogBase, CloseRunsHooksOnceAndClearsFrame)
{
    DialogScene s;
    LoggingDialog d(&s.frame, "A", s.log);
    d.Open();
    s.log.clear();
    d.Close(true);
    // The dialog's own hook runs first, then its signal, then the frame's signal, and the
    // close-finished hook comes last.
    EXPECT_EQ(s.log, (std::vector<std::string>{"Dialog A on closed", "Dialog A closed signal", "frame dialog closed",
                                               "Dialog A close finished 1 155 without"}));
    EXPECT_FALSE(d.IsVisible());
    EXPECT_EQ(s.frame.GetCurrentDialog(), nullptr);
    s.log.clear();
    // Closing or cancelling a closed dialog must leave the log empty, so listeners hear of each
    // closing once. The dialog can still be opened again afterwards.
    d.Close(false);
    d.Cancel();
    EXPECT_TRUE(s.log.empty());
    d.Open();
    EXPECT_TRUE(d.IsOpen());
}

TEST(DialogBase, OpeningSecondDialogClosesTheFirst)
{
    DialogScene s;
    LoggingDialog a(&s.frame, "A", s.log);
    LoggingDialog b(&s.frame, "B", s.log);
    a.Open();
    s.log.clear();
    bool bShownWhenAClosed = false;
    // Samples the state at the moment the first dialog reports its closing. The second is by then
    // visible and on top, although the log shows that its will-open hook runs only after the first
    // has finished closing.
    a.ClosedSignal().Connect(a, [&] { bShownWhenAClosed = b.IsVisible() && s.frame.GetTopLevelWindows().back() == &b; });
    b.Open();
    EXPECT_TRUE(bShownWhenAClosed);
    EXPECT_EQ(s.log, (std::vector<std::string>{"Dialog A on closed", "Dialog A closed signal", "frame dialog closed",
                                               "Dialog A close finished 1 155 without", "Dialog B will open",
                                               "Dialog B focus windows", "Dialog B on opened",
                                               "Dialog B opened signal"}));
    EXPECT_FALSE(a.IsVisible());
    EXPECT_EQ(s.frame.GetCurrentDialog(), &b);
    EXPECT_EQ(s.frame.GetTabOrder(), (std::vector<Window*>{b.field}));
}

TEST(DialogBase, EscapeCancelsUnlessFocusedWindowClaimsIt)
{
    DialogScene s;
    LoggingDialog d(&s.frame, "A", s.log);
    d.Open();
    d.field->claimed = 27;
    EXPECT_TRUE(s.Key(27));
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(d.field->keys, (std::vector<int>{27}));

    // Unclaimed, the key cancels the dialog and never reaches the field, whose list still holds
    // only the first press. Both presses count as handled.
    d.field->claimed = -1;
    EXPECT_TRUE(s.Key(27));
    EXPECT_FALSE(d.IsOpen());
    EXPECT_EQ(d.field->keys, (std::vector<int>{27}));
    EXPECT_EQ(s.frame.GetCurrentDialog(), nullptr);
}

TEST(DialogBase, PointerEventsStopAtDialogExceptMiddleButton)
{
    DialogScene s;
    LoggingDialog d(&s.frame, "A", s.log);
    d.Open();
    struct Case {
        UI::MouseMessage message;
        float wheel;
        bool handled;
    };
    const Case cases[] = {
        {UI::LeftMouseDown, 0, true},        {UI::LeftMouseUp, 0, true},   {UI::LeftMouseDoubleClick, 0, true},
        {UI::RightMouseDown, 0, true},       {UI::RightMouseUp, 0, true},  {UI::RightMouseDoubleClick, 0, true},
        {UI::MouseMove, 0, true},            {UI::MouseWheel, 1.0f, true}, {UI::MiddleMouseDown, 0, false},
        {UI::MiddleMouseUp, 0, false},       {UI::MiddleMouseDoubleClick, 0, false},
    };
    // (300, 140) lies on the dialog's border box, which leaves every event to the dialog.
    for (const Case& c : cases) {
        const bool handled = s.frame.HandleMouseMessage(c.message, Point{300, 140}, 0, 0.0f, c.wheel);
        if (c.message == UI::MouseMove)
            continue; // a move also counts as handled when it sets the cursor
        EXPECT_EQ(handled, c.handled) << c.message;
    }
    const Point inside{10, 10};
    // Calling the handler directly leaves the frame's cursor handling out, so the result for a
    // move is the dialog's own.
    EXPECT_TRUE(d.OnMouseMove(inside, 0));
    EXPECT_FALSE(d.OnMiddleMouseDown(inside, 0));
}

TEST(DialogBase, DestroyedWhileCurrentLeavesFrame)
{
    DialogScene s;
    auto* d = new LoggingDialog(&s.frame, "A", s.log);
    d->Open();
    // The frame must forget a dialog destroyed while open. Otherwise the next key press would go
    // through a dangling pointer; instead it is reported as unhandled.
    delete d;
    EXPECT_EQ(s.frame.GetCurrentDialog(), nullptr);
    EXPECT_FALSE(s.Key(27));
}

} // namespace
