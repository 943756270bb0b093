#include "canvas/core/CanFocus.h"
#include "canvas/core/FocusIndicatorOverlay.h"
#include "canvas/core/tests/WindowFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace CanvasTest;
using UI::Frame;
using UI::Window;
using String = XqCore::Private::String;

// A focusable window that logs the keys it gets and takes the ones it is told to.
class Key : public TestWindow, public Vuzizi::CanFocus {
public:
    Key(Frame* f, Window* parent, const char* name, std::vector<std::string>* log = nullptr)
        : TestWindow(f, parent, name), m_log(log)
    {
        SetGeometry(0, 0, 10, 10);
    }
    bool OnKeyDown(int key, int, bool) override { return Note("down " + std::to_string(key)); }
    bool OnKeyUp(int key, int) override { return Note("up " + std::to_string(key)); }
    void OnFocusIndicatorShown() override { Note("shown"); }
    Window* GetFocusDelegate() override { return delegate; }
    bool IsFocusLeaf() override { return leaf; }
    bool AcceptsFocus() override { return accepts; }
    int GetChildFocusOrder(Window*) override { return order; }

    bool taking = false;
    Window* delegate = nullptr;
    bool leaf = false;
    bool accepts = true;
    int order = 0;

private:
    bool Note(const std::string& what)
    {
        if (m_log)
            m_log->push_back(GetName().StdString() + " " + what);
        return taking;
    }
    std::vector<std::string>* m_log;
};

class Plain : public TestWindow {
public:
    Plain(Frame* f, Window* parent, const char* name) : TestWindow(f, parent, name) {}
    int GetChildFocusOrder(Window*) override { return order; }
    int order = 0;
};

struct KeyScene {
    UI::Canvas canvas;
    FakeHost host;
    Frame frame{&canvas};
    std::vector<std::string> log;
    Plain* root;
    Key* a;
    Key* b;
    Key* c;
    int tabs = 0;
    bool lastShift = false;
    std::vector<Window*> focusChanges;

    KeyScene()
    {
        canvas.GetControlCreators().SetFocusIndicatorCreator(
            [](Frame* f, Window*) -> UI::FocusIndicatorOverlay* { return new TestFocusIndicator(f); });
        AttachFrame(frame, host);
        root = new Plain(&frame, nullptr, "root");
        frame.SetRootWindow(root);
        a = new Key(&frame, root, "a", &log);
        b = new Key(&frame, root, "b", &log);
        c = new Key(&frame, root, "c", &log);
        b->SetPosition(20, 0);
        c->SetPosition(40, 0);
        frame.TabSignal().Connect(frame, [this](bool shift) {
            ++tabs;
            lastShift = shift;
        });
        frame.FocusChangedSignal().Connect(frame, [this](Window* w) { focusChanges.push_back(w); });
    }
    bool Down(unsigned key, std::string_view text = {})
    {
        return frame.handleKeyboardMessage(UI::KeyDown, key, text, 0, false);
    }
    bool Tab(bool shift = false)
    {
        host.held = shift ? unsigned(UI::ShiftModifier) : 0u;
        const bool r = Down(9);
        host.held = 0;
        return r;
    }
    Window* Indicator() const { return frame.GetFocusIndicatorWindow(); }
};

TEST(FrameKeyboard, FocusChainAndFallbackFrame)
{
    KeyScene s;
    auto* inner = new Key(&s.frame, s.a, "inner", &s.log);
    s.frame.SetFocusWindow(inner, 1);
    EXPECT_FALSE(s.Down(65, "a"));
    // Up the parents, stopping before the root window, which had the key first.
    EXPECT_EQ(s.log, (std::vector<std::string>{"inner down 65", "a down 65"}));
    s.a->taking = true;
    s.log.clear();
    EXPECT_TRUE(s.frame.handleKeyboardMessage(UI::KeyUp, 65, "a", 0, false));
    EXPECT_EQ(s.log, (std::vector<std::string>{"inner up 65", "a up 65", "inner shown"}));
    // A handled key makes focus visible while the host has the system focus.
    EXPECT_TRUE(s.frame.IsFocusVisible());
    EXPECT_TRUE(s.Indicator()->IsVisible());
    EXPECT_EQ(s.Indicator()->GetRect(), inner->GetFrameRect());

    // Keys nobody here takes go to the fallback frame; in the fallback frame itself they end.
    s.a->taking = false;
    FakeHost otherHost;
    Frame fallback(&s.canvas);
    AttachFrame(fallback, otherHost);
    auto* catcher = new Key(&fallback, nullptr, "catcher", &s.log);
    catcher->taking = true;
    fallback.SetFocusWindow(catcher, 1);
    s.canvas.SetKeyboardFallbackFrame(&fallback);
    s.log.clear();
    EXPECT_TRUE(s.Down(66));
    EXPECT_EQ(s.log,
              (std::vector<std::string>{"inner down 66", "a down 66", "catcher down 66", "catcher shown"}));
    catcher->taking = false;
    EXPECT_FALSE(fallback.handleKeyboardMessage(UI::KeyDown, 66, {}, 0, false));

    // Detached frames and blocked input take no keys.
    s.frame.BlockInput();
    s.log.clear();
    EXPECT_FALSE(s.Down(66));
    EXPECT_TRUE(s.log.empty());
}

TEST(FrameKeyboard, ShortcutsDesignEditorRootAndDialog)
{
    struct Designer : UI::FrameDesignObserver {
        void WindowCreated(Window*) override {}
        void WindowAttached(Window*) override {}
        void WindowDetached(Window*) override {}
        bool IsDesignMode() const override { return designMode; }
        bool HandleKey(UI::KeyboardMessage, unsigned key, std::string_view text, unsigned, bool) override
        {
            keys.push_back(key);
            texts.emplace_back(text);
            return true;
        }
        void NotifySelection() override { ++selections; }
        bool designMode = false;
        std::vector<unsigned> keys;
        std::vector<std::string> texts;
        int selections = 0;
    } designer;
    KeyScene s;
    s.frame.SetDesignObserver(&designer);
    s.frame.SetFocusWindow(s.a, 1);

    const unsigned all = UI::ControlModifier | UI::ShiftModifier | UI::AltModifier;
    s.host.held = all;
    EXPECT_TRUE(s.Down(68, "D"));
    EXPECT_TRUE(s.canvas.GetDesignSwitch());
    EXPECT_TRUE(s.frame.handleKeyboardMessage(UI::KeyUp, 68, "d", 0, false) == false);
    EXPECT_TRUE(s.canvas.GetDesignSwitch());
    // A shortcut leaves focus hidden (it was consumed, not handled by a window).
    EXPECT_FALSE(s.frame.IsFocusVisible());
    s.host.held = UI::ControlModifier | UI::AltModifier;
    s.log.clear();
    EXPECT_FALSE(s.Down(68, "d"));
    EXPECT_EQ(s.log, std::vector<std::string>{"a down 68"});
    EXPECT_TRUE(s.canvas.GetDesignSwitch());

    // In design mode the editor takes keys, except Alt with F4 or the blank key.
    designer.designMode = true;
    s.host.held = UI::AltModifier;
    s.log.clear();
    s.Down(115);
    s.Down(32);
    s.Down(65, "\xC3\xA9");
    s.host.held = 0;
    s.Down(115);
    EXPECT_EQ(designer.keys, (std::vector<unsigned>{65, 115}));
    // Typed text arrives whole, not cut to a byte.
    EXPECT_EQ(designer.texts, (std::vector<std::string>{"\xC3\xA9", ""}));
    EXPECT_EQ(designer.selections, 2);
    EXPECT_EQ(s.log, (std::vector<std::string>{"a down 115", "a down 32"}));
    designer.designMode = false;

    // The root window has every key first.
    struct RootKeys : TestWindow {
        using TestWindow::TestWindow;
        bool OnKeyDown(int key, int, bool) override { return key == 27; }
    };
    FakeHost otherHost;
    Frame other(&s.canvas);
    AttachFrame(other, otherHost);
    auto* root = new RootKeys(&other, nullptr, "root");
    other.SetRootWindow(root);
    EXPECT_TRUE(other.handleKeyboardMessage(UI::KeyDown, 27, {}, 0, false));
    EXPECT_FALSE(other.handleKeyboardMessage(UI::KeyDown, 28, {}, 0, false));
    s.frame.SetDesignObserver(nullptr);
}

TEST(FrameKeyboard, DialogsTakeKeysBeforeTheFocusChainUnlessOpening)
{
    KeyScene s;
    s.frame.SetFocusWindow(s.a, 1);
    TestDialog dialog(s.b, UI::FrameDialog::Opening);
    s.frame.SetCurrentDialog(&dialog);
    EXPECT_FALSE(s.Down(13));
    EXPECT_FALSE(s.Tab());
    EXPECT_EQ(s.tabs, 0);
    EXPECT_TRUE(s.log.empty());
    dialog.state = UI::FrameDialog::Open;
    EXPECT_TRUE(s.Down(13));
    EXPECT_FALSE(s.Down(14));
    EXPECT_EQ(dialog.keys, (std::vector<unsigned>{13, 14}));
    // The dialog's key showed focus on the focused window.
    EXPECT_EQ(s.log, (std::vector<std::string>{"a shown", "a down 14"}));
    s.frame.SetCurrentDialog(nullptr);
}

TEST(FrameKeyboard, TabOrderList)
{
    KeyScene s;
    // An empty list changes nothing but the key is taken and the signal told.
    EXPECT_TRUE(s.Tab());
    EXPECT_EQ(s.tabs, 1);
    EXPECT_EQ(s.frame.GetFocusWindow(), nullptr);

    s.frame.SetTabOrder({s.a, nullptr, s.b, s.c});
    EXPECT_EQ(s.frame.GetTabOrder(), (std::vector<Window*>{s.a, s.b, s.c}));
    // Without focus, forward starts at the first entry, backward at the last.
    s.Tab();
    EXPECT_EQ(s.frame.GetFocusWindow(), s.a);
    EXPECT_TRUE(s.frame.IsFocusVisible());
    EXPECT_EQ(s.Indicator()->GetRect(), s.a->GetFrameRect());
    s.Tab();
    EXPECT_EQ(s.frame.GetFocusWindow(), s.b);
    EXPECT_EQ(s.Indicator()->GetRect(), s.b->GetFrameRect());
    s.Tab(true);
    EXPECT_TRUE(s.lastShift);
    EXPECT_EQ(s.frame.GetFocusWindow(), s.a);
    s.Tab(true);
    EXPECT_EQ(s.frame.GetFocusWindow(), s.c);

    // Focus set by a click is hidden: the first Tab only shows it, the second moves it.
    s.frame.SetFocusWindow(s.a, 1);
    EXPECT_FALSE(s.frame.IsFocusVisible());
    EXPECT_FALSE(s.Indicator()->IsVisible());
    s.log.clear();
    s.Tab();
    EXPECT_EQ(s.frame.GetFocusWindow(), s.a);
    EXPECT_TRUE(s.Indicator()->IsVisible());
    EXPECT_EQ(s.log, std::vector<std::string>{"a shown"});
    s.Tab();
    EXPECT_EQ(s.frame.GetFocusWindow(), s.b);

    // Hidden and disabled entries are skipped; when all others are, focus stays.
    s.c->Hide();
    s.a->SetEnabled(false);
    s.Tab();
    EXPECT_EQ(s.frame.GetFocusWindow(), s.b);
    s.Tab(true);
    EXPECT_EQ(s.frame.GetFocusWindow(), s.b);

    // Hiding the focused window drops focus and the indicator; so does destroying it.
    s.a->SetEnabled(true);
    s.b->Hide();
    EXPECT_EQ(s.frame.GetFocusWindow(), nullptr);
    EXPECT_FALSE(s.Indicator()->IsVisible());
    s.Tab();
    EXPECT_EQ(s.frame.GetFocusWindow(), s.a);
    delete s.a;
    EXPECT_EQ(s.frame.GetFocusWindow(), nullptr);
    EXPECT_EQ(s.frame.GetTabOrder(), (std::vector<Window*>{s.b, s.c}));

    // Focus first: the first entry when it can take focus.
    s.b->Show();
    s.frame.FocusFirst();
    EXPECT_EQ(s.frame.GetFocusWindow(), s.b);
    EXPECT_FALSE(s.frame.IsFocusVisible());
}

TEST(FrameKeyboard, FocusDelegateSignalAndSystemFocus)
{
    KeyScene s;
    s.a->delegate = s.b;
    s.frame.SetFocusWindow(s.a, 1);
    EXPECT_EQ(s.frame.GetFocusWindow(), s.b);
    EXPECT_TRUE(s.b->HasFocus());
    s.frame.SetFocusWindow(s.b, 1);
    EXPECT_EQ(s.focusChanges, std::vector<Window*>{s.b});

    // Without the system focus requests wait (when the canvas wants that) and return with it.
    s.canvas.SetFocusOnClick(true);
    s.host.active = false;
    s.frame.SetFocusWindowFromKeyboard(s.c);
    EXPECT_EQ(s.frame.GetFocusWindow(), nullptr);
    EXPECT_EQ(s.frame.GetPendingFocusWindow(), s.c);
    EXPECT_FALSE(s.b->HasFocus());
    EXPECT_FALSE(s.Indicator()->IsVisible());
    s.host.active = true;
    s.frame.RestoreFocus();
    EXPECT_EQ(s.frame.GetFocusWindow(), s.c);
    EXPECT_TRUE(s.c->HasFocus());
    EXPECT_EQ(s.frame.GetPendingFocusWindow(), nullptr);

    // Losing the system focus parks the focus window.
    s.host.active = false;
    s.frame.SuspendFocus();
    EXPECT_EQ(s.frame.GetFocusWindow(), nullptr);
    EXPECT_EQ(s.frame.GetPendingFocusWindow(), s.c);
    s.host.active = true;
    s.frame.RestoreFocus();
    EXPECT_EQ(s.frame.GetFocusWindow(), s.c);
    // Parking focus tells nobody; the returns do.
    EXPECT_EQ(s.focusChanges, (std::vector<Window*>{s.b, s.c, s.c}));

    // The host counts as active before its focus-in arrives: a focus given then stays when the
    // focus-in finds nothing pending.
    s.frame.SuspendFocus();
    s.frame.SetFocusWindow(nullptr, 1);
    s.frame.RestoreFocus();
    s.frame.SetFocusWindow(s.b, 1);
    ASSERT_EQ(s.frame.GetPendingFocusWindow(), nullptr);
    s.frame.RestoreFocus();
    EXPECT_EQ(s.frame.GetFocusWindow(), s.b);
    EXPECT_TRUE(s.b->HasFocus());
}

TEST(FrameKeyboard, TabWithoutListFollowsTheTree)
{
    KeyScene s;
    s.frame.DisableTabOrderList();
    s.Tab();
    EXPECT_EQ(s.frame.GetFocusWindow(), s.a);
    EXPECT_TRUE(s.frame.IsFocusVisible());
    s.Tab();
    s.Tab();
    EXPECT_EQ(s.frame.GetFocusWindow(), s.c);
    s.Tab();
    EXPECT_EQ(s.frame.GetFocusWindow(), s.a);
    s.Tab(true);
    EXPECT_EQ(s.frame.GetFocusWindow(), s.c);
    s.frame.FocusFirst();
    EXPECT_EQ(s.frame.GetFocusWindow(), s.a);
    EXPECT_TRUE(s.frame.IsFocusVisible());
}

TEST(FocusTraversal, FindsTheNextFocusableWindow)
{
    KeyScene s;
    using Vuzizi::AsFocusable;
    auto next = [](Window* from, unsigned direction = 0) {
        return Vuzizi::AsWindow(Frame::FindNextFocusWindow(direction, from));
    };
    EXPECT_EQ(next(s.a), s.b);
    EXPECT_EQ(next(s.c), s.a);
    EXPECT_EQ(next(s.a, 1), s.c);
    EXPECT_EQ(Vuzizi::AsWindow(s.a->GetNextFocus()), s.b);
    EXPECT_EQ(Vuzizi::AsWindow(s.a->GetPreviousFocus()), s.c);

    // A focusable window inside a plain container is found by descending; a hidden or disabled
    // container is skipped whole.
    auto* box = new Plain(&s.frame, s.root, "box");
    box->MoveBehindSibling(s.a);
    auto* x = new Key(&s.frame, box, "x");
    auto* y = new Key(&s.frame, box, "y");
    EXPECT_EQ(next(s.a), x);
    EXPECT_EQ(next(x), y);
    EXPECT_EQ(next(y), s.b);
    EXPECT_EQ(next(s.b, 1), y);
    box->order = 1;
    EXPECT_EQ(next(s.a), y);
    EXPECT_EQ(next(s.b, 1), x);
    box->order = 0;
    box->Hide();
    EXPECT_EQ(next(s.a), s.b);
    box->Show();
    box->SetEnabled(false);
    EXPECT_EQ(next(s.a), s.b);
    box->SetEnabled(true);

    // A leaf start does not look into its children; a refusing window is passed over but its
    // children are searched.
    auto* child = new Key(&s.frame, s.b, "child");
    EXPECT_EQ(next(s.b), child);
    s.b->leaf = true;
    EXPECT_EQ(next(s.b), s.c);
    s.b->leaf = false;
    s.b->accepts = false;
    EXPECT_EQ(next(y), child);
    EXPECT_EQ(next(child, 1), y);

    // Outside any frame, without a parent, with nothing inside: nothing.
    Key alone(nullptr, nullptr, "alone");
    EXPECT_EQ(next(&alone), nullptr);
    EXPECT_EQ(AsFocusable(box), nullptr);
}

} // namespace
