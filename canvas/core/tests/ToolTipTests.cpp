/*
 * Tests tool tips at two levels: how a text is translated, broken into lines and measured, and
 * when and where a canvas shows the tip for the window under the pointer. Fakes replace everything
 * variable: a font of constant character width, a clock that moves only when a test sets it, and a
 * tip host that records each rectangle it is asked to show. A typical test hovers with Pointer,
 * advances time with At, which also lets the canvas process its tips, and then reads the host's
 * visible flag. The tip host factory and the clock must be in place before the tip frame is
 * requested and the pointer moves.
 */
#include "canvas/core/DialogBase.h"
#include "canvas/core/Font.h"
#include "canvas/core/ToolTip.h"
#include "canvas/core/ToolTipHost.h"
#include "canvas/core/tests/WindowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace CanvasTest;
using UI::Frame;
using UI::Window;
using String = XqCore::Private::String;

// 10 pixels per UTF-8 character, the line feed included.
class FixedFont : public UI::Font {
public:
    explicit FixedFont(UI::Canvas* canvas) : Font(canvas, UI::FontDescription{}, Metrics{12, 2, 10}) {}
    int MeasureStringWidth(const String& text, float) override
    {
        int n = 0;
        // Counts the bytes that start a character, skipping UTF-8 continuation bytes, whose top
        // two bits are 10. The two bytes C3 A9 therefore count once and measure 10 pixels.
        for (char c : text.StdString())
            n += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
        return 10 * n;
    }
};

class TestToolTip : public UI::ToolTip {
public:
    explicit TestToolTip(Frame* f) : ToolTip(f) {}
    void Draw(UI::DrawContext&) override {}
    void FitToText() override
    {
        ++fits;
        // Adds 4 pixels to the widest line and 2 to the 12-pixel rows. "tip a" has 5 characters on
        // one line, which gives 54 x 14, the size that the placement tests rely on.
        SetGeometry(0, 0, GetTextWidth() + 4, 12 * static_cast<int>(GetLines().size()) + 2);
    }
    // Counts layout passes, which lets tests tell a text that was processed again from one that
    // was ignored.
    int fits = 0;
};

std::vector<std::string> Lines(const UI::ToolTip& t)
{
    std::vector<std::string> out;
    for (const String& line : t.GetLines())
        out.push_back(line.StdString());
    return out;
}

struct FontScene : Scene {
    FontScene() { canvas.SetFont(0, std::make_shared<FixedFont>(&canvas)); }
};

// With 10 pixels per character and a limit of 70, the eighth character is the first to pass the
// limit. If the line already holds a blank or hyphen, it ends just after that, as in "aaa bb " and
// "abcd-". Otherwise the eighth character still stays on the line, so "abcdefgh" is whole at 80
// pixels, and a limit of 0 puts one character on each line. Without wrapping, only line feeds
// split the text and the limit is ignored.
TEST(ToolTipText, WrapsAtBlanksHyphensAndCharacters)
{
    struct Case {
        const char* text;
        bool wrap;
        int maximum;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one\ntwo", false, 0, {"one", "two"}},
        {"a long line that stays whole", false, 20, {"a long line that stays whole"}},
        {"short", true, 70, {"short"}},
        {"aaa bb cc", true, 70, {"aaa bb ", "cc"}},
        {"abcdefghij", true, 70, {"abcdefgh", "ij"}},
        {"abcdefgh", true, 70, {"abcdefgh"}},
        {"abcd-efghij", true, 70, {"abcd-", "efghij"}},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true, 70,
         {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
        {"aa bb\ncccccccccc", true, 70, {"aa bb", "cccccccc", "cc"}},
        {"abc", true, 0, {"a", "b", "c"}},
        {"one two three four", true, 90, {"one two ", "three ", "four"}},
    };
    for (const Case& c : cases) {
        FontScene s;
        TestToolTip t(&s.frame);
        // Wrapping and its limit are set before the text; the single fit expected below covers all
        // three calls.
        t.SetWrap(c.wrap);
        t.SetMaximumWidth(c.maximum);
        t.SetText(String(c.text));
        EXPECT_EQ(Lines(t), c.lines) << c.text;
        EXPECT_EQ(t.fits, 1);
    }
}

TEST(ToolTipText, UnchangedTextChangesNothingAndLinesAreQueried)
{
    FontScene s;
    TestToolTip t(&s.frame);
    EXPECT_EQ(t.GetName(), String("ToolTip"));
    EXPECT_EQ(t.GetTextWidth(), 0);
    t.SetText(String("ab\nabcd"));
    // The width is that of the widest line: "ab" measures 20 and "abcd" 40.
    EXPECT_EQ(t.GetTextWidth(), 40);
    EXPECT_EQ(t.GetLine(1), String("abcd"));
    // An index past the last line yields an empty string.
    EXPECT_EQ(t.GetLine(2), String());
    // Drops the areas left by the first text, so that the check below sees only what the repeated
    // SetText invalidates.
    s.frame.ClearDirtyRects();
    t.SetText(String("ab\nabcd"));
    EXPECT_EQ(t.fits, 1);
    EXPECT_TRUE(s.frame.GetDirtyRects().empty());

    // A wrapped text differs from the stored one (which holds the breaks): wrapped again, the same.
    t.SetWrap(true);
    t.SetMaximumWidth(30);
    t.SetText(String("abcdef"));
    EXPECT_EQ(Lines(t), (std::vector<std::string>{"abcd", "ef"}));
    t.SetText(String("abcdef"));
    // One fit for the first text and one for each of the two "abcdef" calls; the repeated
    // "ab\nabcd" added none.
    EXPECT_EQ(t.fits, 3);
    EXPECT_EQ(Lines(t), (std::vector<std::string>{"abcd", "ef"}));
    EXPECT_FALSE(s.frame.GetDirtyRects().empty());
}

TEST(ToolTipText, TranslatedBeforeWrapping)
{
    FontScene s;
    // "Hi" alone would fit into 60 pixels. The two expected lines appear only if the translated
    // text is the one measured: the W of "Welt" is the seventh character and passes the limit.
    s.canvas.SetTextTranslator([](const String& t) { return t == String("Hi") ? String("Hallo Welt") : t; });
    TestToolTip t(&s.frame);
    t.SetWrap(true);
    t.SetMaximumWidth(60);
    t.SetText(String("Hi"));
    EXPECT_EQ(Lines(t), (std::vector<std::string>{"Hallo ", "Welt"}));
}

// The tool-tip host as the platform would make it: a frame of its own, a screen of 400 x 300.
class FakeToolTipHost : public UI::ToolTipHost {
public:
    FakeToolTipHost(UI::Canvas& canvas, void* mainHandle) : m_mainHandle(mainHandle), frame(&canvas)
    {
        host.handle = reinterpret_cast<void*>(0x2);
        // A Rect lists left, right, top and bottom with both ends included, so this frame is 200 x
        // 50.
        AttachFrame(frame, host, nullptr, {0, 199, 0, 49});
    }
    Frame* GetFrame() override { return &frame; }
    bool IsVisible() const override { return visible; }
    void Hide() override { visible = false; }
    void ShowAt(const Rect& r) override
    {
        visible = true;
        shownAt.push_back(r);
    }
    // The cursor is a plain field here, independent of the pointer that the main frame's host
    // reports.
    std::optional<Point> GetScreenCursorPosition() override { return cursor; }
    // Stands for the system's answer about which native window is under the cursor. With overMain
    // off it returns null, as if the main frame were not there.
    void* GetNativeWindowAt(Point) override { return overMain ? m_mainHandle : nullptr; }
    // Only shifts the rectangle left or up and keeps its size. Edges are inclusive, so a tip
    // spanning 390 to 443 moves by 44 to end at 399, the last column.
    Rect FitRectToMonitor(const Rect& r, void*) override
    {
        Rect out = r;
        if (out.right > 399)
            out = out.Offset({399 - out.right, 0});
        if (out.bottom > 299)
            out = out.Offset({0, 299 - out.bottom});
        return out;
    }

    void* m_mainHandle;
    // Declared before the frame attached to it, so it is destroyed after that frame.
    FakeHost host;
    Frame frame;
    bool visible = false;
    std::vector<Rect> shownAt;
    std::optional<Point> cursor = Point{0, 0};
    bool overMain = true;
};

// A non-zero origin makes frame and screen coordinates differ, so a placement that forgot the
// conversion would fail.
class OriginHost : public FakeHost {
public:
    Point GetScreenOrigin() const override { return {100, 50}; }
};

struct TipScene {
    std::uint64_t now = 1000;
    UI::Canvas canvas;
    OriginHost host;
    Frame frame{&canvas};
    FakeToolTipHost* tipHost = nullptr;
    TestToolTip* tip = nullptr;
    TestWindow* root;
    TestWindow* a;
    TestWindow* b;

    TipScene()
    {
        // The clock reads the scene's own counter, so time stands still until a test changes it.
        // Tests start at 1000.
        canvas.SetClock([this] { return now; });
        canvas.SetFont(0, std::make_shared<FixedFont>(&canvas));
        AttachFrame(frame, host, nullptr, {0, 299, 0, 199});
        // The factory is static, so it applies to the whole process. It gives the host away as the
        // return value and keeps a plain pointer for the tests; it has to be installed before
        // GetToolTipFrame, whose frame belongs to the host made here.
        UI::Canvas::SetToolTipHostFactory([this](UI::Canvas& c) {
            auto h = std::make_unique<FakeToolTipHost>(c, host.handle);
            tipHost = h.get();
            return h;
        });
        Frame* tipFrame = canvas.GetToolTipFrame();
        tip = new TestToolTip(tipFrame);
        canvas.SetToolTipWindow(tip);
        root = new TestWindow(&frame, nullptr, "root", Rect{0, 299, 0, 199}, 0xFF000000u);
        // The two windows with tips span x 10 to 59 and 100 to 149. Between them, for example at x
        // 80, the pointer is over the root, which has no tip.
        a = new TestWindow(&frame, root, "a", Rect{10, 59, 10, 59}, 0xFF000000u);
        b = new TestWindow(&frame, root, "b", Rect{100, 149, 10, 59}, 0xFF000000u);
        a->SetValue("ToolTip", "tip a");
        b->SetValue("ToolTip", "tip b");
    }
    // The factory captures this scene, so it must not stay installed once the scene is gone.
    ~TipScene() { UI::Canvas::SetToolTipHostFactory(nullptr); }

    // Updates both sources of the pointer position: the one the host reports when asked and the
    // one carried by the message. The periodic check test changes only the first.
    void Pointer(UI::MouseMessage message, Point p)
    {
        host.pointer = p;
        frame.HandleMouseMessage(message, p, 0, 0.0f, 0.0f);
    }
    void At(std::uint64_t t)
    {
        now = t;
        canvas.ProcessToolTips();
    }
    bool Shown() const { return tipHost->visible; }
};

TEST(CanvasToolTips, ShowsAfterDelayBelowPointerAndHidesOnClick)
{
    TipScene s;
    EXPECT_EQ(s.canvas.GetToolTipFrame(), &s.tipHost->frame);
    EXPECT_EQ(s.tipHost->frame.GetRootWindow(), s.tip);
    EXPECT_EQ(s.tip->GetRect(), (Rect{0, 199, 0, 49}));

    s.Pointer(UI::MouseMove, {20, 30});
    // The hover began at 1000 and the normal delay is 750, so 1749 is the last moment without a
    // tip and 1750 the first with one.
    s.At(1749);
    EXPECT_FALSE(s.Shown());
    s.At(1750);
    ASSERT_TRUE(s.Shown());
    EXPECT_EQ(s.canvas.GetShownToolTipSource(), s.a);
    EXPECT_EQ(s.tip->GetText(), String("tip a"));
    EXPECT_TRUE(s.tip->IsVisible());
    // 20 below the pointer, left edge at the pointer, in screen coordinates; the tool tip's size.
    EXPECT_EQ(s.tipHost->shownAt.back(), (Rect{120, 120 + 53, 100, 100 + 13}));

    // Moving within the same window leaves the shown tip up.
    s.Pointer(UI::MouseMove, {40, 40});
    s.At(2000);
    EXPECT_TRUE(s.Shown());
    s.Pointer(UI::LeftMouseDown, {40, 40});
    EXPECT_FALSE(s.Shown());
    // The window stays suppressed while the pointer stays on it.
    s.At(4000);
    EXPECT_FALSE(s.Shown());
}

// Switched off, a shown tip goes at once and none shows until switched on again.
TEST(CanvasToolTips, SwitchedOffNoneShowsAndAShownOneHidesAtOnce)
{
    TipScene s;
    s.Pointer(UI::MouseMove, {20, 30});
    s.At(1750);
    ASSERT_TRUE(s.Shown());
    s.canvas.SetToolTipsEnabled(false);
    EXPECT_FALSE(s.Shown());
    s.Pointer(UI::MouseMove, {120, 30});
    s.At(5000);
    EXPECT_FALSE(s.Shown());
    s.canvas.SetToolTipsEnabled(true);
    // A fresh move over b after switching on starts the hover that leads to the tip.
    s.Pointer(UI::MouseMove, {121, 30});
    s.At(8000);
    EXPECT_TRUE(s.Shown());
    EXPECT_EQ(s.canvas.GetShownToolTipSource(), s.b);
}

TEST(CanvasToolTips, QuickReshowWithinASecondUnlessClicked)
{
    struct Case {
        bool click;
        std::uint64_t hoverAfterHide;
        bool shownAtOnce;
    };
    // The tip is hidden at 2000. Reaching another window up to and including 1000 later shows its
    // tip without delay, 1001 is too late, and a click in between cancels the shortcut.
    const Case cases[] = {{false, 300, true}, {false, 1000, true}, {false, 1001, false}, {true, 300, false}};
    for (const Case& c : cases) {
        TipScene s;
        s.Pointer(UI::MouseMove, {20, 30});
        s.At(1750);
        ASSERT_TRUE(s.Shown());
        s.now = 2000;
        s.Pointer(UI::MouseMove, {80, 30}); // leaves a: hidden at 2000
        EXPECT_FALSE(s.Shown());
        if (c.click)
            s.Pointer(UI::LeftMouseDown, {80, 30});
        s.now = 2000 + c.hoverAfterHide;
        s.Pointer(UI::MouseMove, {120, 30});
        s.At(s.now);
        EXPECT_EQ(s.Shown(), c.shownAtOnce) << c.hoverAfterHide << (c.click ? " click" : "");
        EXPECT_EQ(s.canvas.GetShownToolTipSource(), c.shownAtOnce ? s.b : nullptr);
        // Once the normal delay has passed too, every case ends with a tip, whether or not it
        // appeared at once.
        s.At(s.now + 750);
        EXPECT_TRUE(s.Shown());
    }
}

TEST(CanvasToolTips, LongDelayAndPlacementKeptOnScreen)
{
    TipScene s;
    s.canvas.UseLongToolTipDelay();
    EXPECT_EQ(s.canvas.GetToolTipDelays(), (std::pair<unsigned, unsigned>{1500, 1000}));
    // Puts b in the bottom right corner of the frame, spanning x 250 to 299 and y 150 to 199, so
    // that a tip for it runs off the 400-pixel screen.
    s.b->SetGeometry(250, 150, 50, 50);
    s.Pointer(UI::MouseMove, {290, 190});
    // The hover starts at 1000, so the long delay of 1500 ends at 2500.
    s.At(2499);
    EXPECT_FALSE(s.Shown());
    s.At(2500);
    ASSERT_TRUE(s.Shown());
    // At screen (390, 260) the 54 x 14 tool tip sticks out on the right.
    EXPECT_EQ(s.tipHost->shownAt.back(), (Rect{346, 399, 260, 273}));
}

TEST(CanvasToolTips, ThingsThatKeepATipFromShowing)
{
    enum Kind { HandlerHides, Blocker, Dialog, NoText, Forced, OtherFrame };
    struct Case {
        Kind kind;
        bool shown;
    };
    const Case cases[] = {{HandlerHides, false}, {Blocker, false}, {Dialog, false}, {NoText, false},
                          {Forced, false}, {OtherFrame, false}};
    for (const Case& c : cases) {
        TipScene s;
        // Declared after the scene so that it is destroyed first, while the frame it was built on
        // still exists.
        std::unique_ptr<UI::Dialog::Base> dialog;
        struct Panel : UI::Dialog::Base {
            using Base::Base;
            void GetFocusWindows(std::vector<Window*>&) override {}
        };
        switch (c.kind) {
        case HandlerHides:
            // The handler asks for hiding from inside the tip's own signal, and that request must
            // win over the showing in progress.
            s.a->ToolTipSignal().Connect(*s.a, [&s](Window*) { s.canvas.HideToolTip(); });
            break;
        case Blocker: {
            // Covers the whole of a and has no tip text. As a blocker it ends the search instead
            // of letting it go on to a.
            auto* cover = new TestWindow(&s.frame, s.root, "cover", Rect{0, 99, 0, 99}, 0xFF000000u);
            cover->SetToolTipBlocker(true);
            break;
        }
        case Dialog:
            dialog = std::make_unique<Panel>(&s.frame, String("d"), String("c"));
            dialog->Open();
            // Spans x 15 to 34 and y 25 to 44: the hover point (20, 30) is inside, (50, 50) is
            // outside but still on a.
            dialog->SetGeometry(15, 25, 20, 20);
            break;
        case NoText:
            s.a->SetValue("ToolTip", "");
            break;
        case Forced:
            // Counts as having one, but with no text the tool-tip window is hidden instead.
            s.a->SetValue("ToolTip", "");
            s.a->SetForceToolTip(true);
            break;
        case OtherFrame:
            s.tipHost->overMain = false;
            break;
        }
        s.Pointer(UI::MouseMove, {20, 30});
        s.At(1750);
        EXPECT_EQ(s.Shown(), c.shown) << c.kind;
        if (c.kind == Forced) {
            EXPECT_EQ(s.canvas.GetShownToolTipSource(), s.a);
            EXPECT_FALSE(s.tip->IsVisible());
        }
        if (c.kind == Dialog) {
            // Outside the dialog the same window shows its tip.
            EXPECT_EQ(s.canvas.FindToolTipWindow(&s.frame, {50, 50}), s.a);
            EXPECT_EQ(s.canvas.FindToolTipWindow(&s.frame, {20, 30}), nullptr);
            // Given a text of its own, the dialog itself becomes the window found at the same
            // point.
            dialog->SetValue("ToolTip", "d");
            EXPECT_EQ(s.canvas.FindToolTipWindow(&s.frame, {20, 30}), dialog.get());
        }
    }
}

TEST(CanvasToolTips, SourceWindowSuppliesTheText)
{
    TipScene s;
    s.a->SetValue("ToolTip", "");
    // With its own text empty, a counts as having a tip only through the window named as its
    // source.
    s.a->SetToolTipSource(s.b);
    EXPECT_TRUE(s.a->HasToolTip());
    s.Pointer(UI::MouseMove, {20, 30});
    s.At(1750);
    ASSERT_TRUE(s.Shown());
    EXPECT_EQ(s.tip->GetText(), String("tip b"));
}

TEST(CanvasToolTips, PeriodicCheckHidesWhenPointerLeftWithoutMessages)
{
    TipScene s;
    s.Pointer(UI::MouseMove, {20, 30});
    s.At(1750);
    ASSERT_TRUE(s.Shown());
    s.host.pointer = Point{200, 150}; // no message reached the frame
    // The silent move is not noticed 250 after the tip appeared, but it is 1000 after, at 2750.
    s.At(2000);
    EXPECT_TRUE(s.Shown());
    s.At(2750);
    EXPECT_FALSE(s.Shown());
}

TEST(CanvasToolTips, DestroyedWindowsLeaveNothingOnScreen)
{
    TipScene s;
    s.Pointer(UI::MouseMove, {20, 30});
    s.At(1750);
    ASSERT_TRUE(s.Shown());
    // Deleting the window whose tip is showing must hide the tip and clear the canvas's pointer to
    // it, which would otherwise dangle.
    delete s.a;
    EXPECT_FALSE(s.Shown());
    EXPECT_EQ(s.canvas.GetShownToolTipSource(), nullptr);

    s.Pointer(UI::MouseMove, {120, 30});
    s.At(5000);
    ASSERT_TRUE(s.Shown());
    // Now the tip window itself goes: both the canvas and the tip frame must forget it, and a
    // later hover over b finds nothing to show.
    delete s.tip;
    EXPECT_FALSE(s.Shown());
    EXPECT_EQ(s.canvas.GetToolTipWindow(), nullptr);
    EXPECT_EQ(s.tipHost->frame.GetRootWindow(), nullptr);
    s.Pointer(UI::MouseMove, {130, 30});
    s.At(9000);
    EXPECT_FALSE(s.Shown());
}

TEST(CanvasToolTips, DynamicHelpOnlyWithHandlerOncePerChange)
{
    TipScene s;
    s.a->SetValue("HelpLayoutKey", "HelpA");
    s.b->SetValue("HelpLayoutKey", "HelpB");
    s.host.pointer = Point{20, 30};
    // Runs while no handler is connected. If this pass already counted as a change to a, the first
    // expected entry "HelpA a" would be missing.
    s.canvas.ProcessDynamicHelp();
    std::vector<std::string> keys;
    Trackable owner;
    s.canvas.GetCommandManager()->connectCommand(String("Set Dynamic Help Layout Key"), &owner,
                                                [&](const Command::CommandInvocation& invocation) {
                                                    auto& help = dynamic_cast<const Command::SetDynamicHelpLayoutCommand&>(invocation);
                                                    keys.push_back(help.GetLayoutKey().StdString() + " " +
                                                                   help.GetSender()->GetName().StdString());
                                                    return true;
                                                });
    // The second point is still on a and logs nothing, the third reaches b, the fourth is over the
    // root without a key and logs nothing, and the last returns to a. The doubled update shows
    // that an unmoved pointer does not repeat the command.
    for (Point p : {Point{20, 30}, Point{25, 35}, Point{120, 30}, Point{80, 100}, Point{20, 30}}) {
        s.host.pointer = p;
        s.canvas.MasterUpdate();
        s.canvas.MasterUpdate();
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"HelpA a", "HelpB b", "HelpA a"}));
    Window* found = nullptr;
    EXPECT_TRUE(s.canvas.FindHelpWindow(found));
    EXPECT_EQ(found, s.a);
}

} // namespace
