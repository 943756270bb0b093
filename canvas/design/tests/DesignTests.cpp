#include "canvas/design/Design.h"
#include "canvas/design/tests/QuietAidLink.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/layout/LayoutFileLoader.h"
#include "canvas/layout/tests/LayoutTestSupport.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace LayoutTest;
using UI::Design;
using UI::Point;
using UI::Rect;
using DI = Vuzizi::DesignInterface;

constexpr unsigned kCtrl = UI::ControlModifier;
constexpr unsigned kShift = UI::ShiftModifier;
constexpr unsigned kAlt = UI::AltModifier;

// The design aid as design mode sees it: a status line, switches and a log of calls.
struct FakeAid : QuietAidLink {
    void ShowStatus(const String& text) override { status.push_back(text.StdString()); }
    void SelectionChanged(const Selection& s) override { selection = s; }
    void RefreshSelection() override { ++refreshes; }
    void UpdateStatus() override { ++aidRefreshes; }
    void Show() override
    {
        shown = everShown = true;
    }
    bool HasBeenShown() const override { return everShown; }
    bool IsHostShown() const override { return shown; }
    void OnHostClosed() override
    {
        if (everShown) {
            shown = false;
            force = false;
        }
    }
    bool IsForceDesignOn() const override { return force; }
    void SetForceDesignOn(bool on) override { force = on; }
    void SetLiveDesignFrame(UI::Frame* frame) override { liveFrame = frame; }
    void HideTools() override { ++toolHides; }
    DesignGrids GetDesignGrids() const override { return grids; }
    bool IsSnapToGuides() const override { return snap; }
    void SetSnapToGuides(bool on) override { snap = on; }
    void PlacementEnded() override { ++placementsEnded; }
    void WindowsReparented(const Selection& w) override { reparented = w; }
    void LayoutReloaded() override { ++reloads; }
    void WindowGoingAway(DI*) override { ++goingAway; }

    std::string LastStatus() const { return status.empty() ? std::string() : status.back(); }

    std::vector<std::string> status;
    Selection selection;
    Selection reparented;
    int refreshes = 0;
    int aidRefreshes = 0;
    bool shown = false;
    bool everShown = false;
    bool force = false;
    bool snap = false;
    UI::Frame* liveFrame = nullptr;
    int toolHides = 0;
    int placementsEnded = 0;
    int reloads = 0;
    int goingAway = 0;
    DesignGrids grids;
};

void SetSwitches(bool enable, bool prevent)
{
    XqTest::IsolatedRegistryRoots();
    const XqCore::Private::ConfigFileImpl store(String("SOFTWARE/Korvane"));
    store.SetBool(String("RuntimeDesignEnable"), enable);
    store.SetBool(String("PreventRuntimeDesign"), prevent);
}

// A frame in design mode with the fake aid, and widgets placed by frame rectangle.
struct DesignScene : LayoutScene {
    std::shared_ptr<FakeAid> aid = std::make_shared<FakeAid>();
    Design* design = nullptr;
    std::deque<std::optional<std::string>> typed;
    std::vector<std::string> console;

    explicit DesignScene(bool activate = true)
    {
        SetSwitches(true, false);
        Design::SetDesignAidProvider([a = aid](UI::Canvas*) { return a; });
        Design::SetTextPrompt([this](UI::Frame&, const Rect&, const String&) -> std::optional<String> {
            if (typed.empty())
                return std::nullopt;
            std::optional<std::string> next = typed.front();
            typed.pop_front();
            return next ? std::optional<String>(String(*next)) : std::nullopt;
        });
        Design::SetConsoleWriter([this](const String& line) { console.push_back(line.StdString()); });
        design = new Design(&frame, nullptr, String("Design"));
        if (activate) {
            canvas.SetDesignSwitch(true);
            design->UpdateActive();
        }
    }
    ~DesignScene()
    {
        Design::SetDesignAidProvider(nullptr);
        Design::SetTextPrompt(nullptr);
        Design::SetConsoleWriter(nullptr);
    }

    Widget* Make(const char* name, Rect r, UI::Window* parent = nullptr, bool runTime = false)
    {
        auto* w = new Widget(&frame, parent, String(name));
        w->SetGeometry(r.left, r.top, r.Width(), r.Height());
        w->SetCreatedByLayout(runTime);
        return w;
    }
    static DI* D(UI::Window* w) { return w->GetDesignInterface(); }

    void Click(Point p, unsigned held = 0)
    {
        host.held = held;
        design->handleMouseMessage(UI::LeftMouseDown, p, 0, 0);
        design->handleMouseMessage(UI::LeftMouseUp, p, 0, 0);
        host.held = 0;
    }
    // `held` while the pointer moves; Alt at the press would start a rubber band instead.
    void Drag(Point from, Point to, unsigned held = 0)
    {
        host.held = held & ~kAlt;
        design->handleMouseMessage(UI::LeftMouseDown, from, 0, 0);
        host.held = held;
        design->handleMouseMessage(UI::MouseMove, to, 0, 0);
        design->handleMouseMessage(UI::LeftMouseUp, to, 0, 0);
        host.held = 0;
    }
    // A double click where the pointer is; Alt makes the guide horizontal.
    void AddGuide(Point p, unsigned held = 0)
    {
        host.pointer = p;
        host.held = held;
        design->handleMouseMessage(UI::LeftMouseDoubleClick, p, 0, 0);
        host.held = 0;
    }
    void Key(unsigned key, unsigned held = 0, bool repeat = false)
    {
        host.held = held;
        design->handleKeyboardMessage(UI::KeyDown, key, {}, 0, repeat);
        host.held = 0;
    }
};

// Activation follows the two switches, the never flag, the canvas's request and the host.
TEST(DesignActivation, FollowsSwitchesNeverFlagAndHost)
{
    struct Case {
        bool enable, prevent, never, request, host;
        bool active;
    };
    const Case cases[] = {
        {true, false, false, true, true, true},   {false, false, false, true, true, false},
        {true, true, false, true, true, false},   {true, false, true, true, true, false},
        {true, false, false, false, true, false}, {true, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SetSwitches(c.enable, c.prevent);
        LayoutScene s;
        if (!c.host)
            s.frame.SetHostWindow(nullptr);
        auto* design = new Design(&s.frame, nullptr, String("Design"));
        if (c.never)
            design->SetNever(true);
        s.canvas.SetDesignSwitch(c.request);
        s.frame.Tick();
        EXPECT_EQ(design->IsActive(), c.active) << c.enable << c.prevent << c.never << c.request << c.host;
        EXPECT_EQ(design->IsVisible(), c.active);
    }
}

// The canvas makes every frame's design mode read the switches again, so a switch written while
// the editor is open takes effect at once; a frame that never designs stays out.
TEST(DesignActivation, CanvasReloadsTheSwitchesOfEveryFrame)
{
    SetSwitches(false, false);
    LayoutScene s;
    auto* design = new Design(&s.frame, nullptr, String("Design"));
    s.canvas.SetDesignSwitch(true);
    design->UpdateActive();
    EXPECT_FALSE(design->IsActive());
    SetSwitches(true, false);
    EXPECT_FALSE(design->IsActive());
    s.canvas.ReloadDesignSwitches();
    EXPECT_TRUE(design->IsActive());
    SetSwitches(true, true);
    s.canvas.ReloadDesignSwitches();
    EXPECT_FALSE(design->IsActive());

    design->SetNever(true);
    SetSwitches(true, false);
    s.canvas.ReloadDesignSwitches();
    EXPECT_FALSE(design->IsActive());
    EXPECT_TRUE(design->IsDesignEnabled() == false); // not even read
}

TEST(DesignActivation, CanvasShowsTheDesignAidOfAnActiveDesignMode)
{
    DesignScene s;
    ASSERT_TRUE(s.design->IsActive());
    s.aid->shown = false;
    s.canvas.SetDesignAidVisible(true);
    EXPECT_TRUE(s.aid->shown);
}

// Ctrl+Shift+Alt+D through the frame flips the request; the next tick follows it, and switching
// off hides the aid and its tools, releases the drag capture and restores the arrow.
TEST(DesignActivation, KeyChordTogglesAtTheNextTick)
{
    DesignScene s(false);
    s.host.held = kCtrl | kShift | kAlt;
    EXPECT_TRUE(s.frame.handleKeyboardMessage(UI::KeyDown, 68, "d", 0, false));
    s.host.held = 0;
    EXPECT_FALSE(s.design->IsActive());
    s.frame.Tick();
    ASSERT_TRUE(s.design->IsActive());
    EXPECT_TRUE(s.aid->shown);
    EXPECT_EQ(s.aid->liveFrame, &s.frame);

    Widget* w = s.Make("W", {10, 19, 10, 19});
    s.host.held = 0;
    s.design->handleMouseMessage(UI::LeftMouseDown, {12, 12}, 0, 0);
    EXPECT_EQ(s.frame.GetCaptureWindow(), s.design->GetMouseProxyWindow());
    s.host.held = kCtrl | kShift | kAlt;
    s.frame.handleKeyboardMessage(UI::KeyDown, 68, "d", 0, false);
    s.host.held = 0;
    s.frame.Tick();
    EXPECT_FALSE(s.design->IsActive());
    EXPECT_FALSE(s.aid->shown);
    EXPECT_EQ(s.aid->toolHides, 1);
    EXPECT_EQ(s.frame.GetCaptureWindow(), nullptr);
    EXPECT_TRUE(s.design->GetSelection().empty());
    EXPECT_EQ(s.host.cursorsSet.back(), UI::Cursor::Arrow);
    (void)w;

    // While active, the frame hands keys to design mode, except Alt+F4 and Alt+Space.
    s.canvas.SetDesignSwitch(true);
    s.frame.Tick();
    s.design->SelectOnly(s.D(w));
    s.host.held = kAlt;
    s.frame.handleKeyboardMessage(UI::KeyDown, 115, {}, 0, false);
    s.host.held = 0;
    EXPECT_EQ(s.design->GetSelection().size(), 1u);
    s.frame.handleKeyboardMessage(UI::KeyDown, 27, {}, 0, false);
    EXPECT_TRUE(s.design->GetSelection().empty());
}

// Clicks, Shift and Ctrl build the selection; drags move and resize it, clamped into the parent.
TEST(DesignMouse, SelectDragAndResize)
{
    DesignScene s;
    Widget* a = s.Make("A", {10, 39, 10, 39});
    Widget* b = s.Make("B", {60, 89, 10, 29});
    s.Click({25, 25});
    EXPECT_EQ(s.design->GetSelection(), (Design::WindowList{s.D(a)}));
    EXPECT_EQ(s.aid->LastStatus(), "A [10,10 30x30]");
    s.Click({75, 20}, kShift);
    EXPECT_EQ(s.design->GetSelection(), (Design::WindowList{s.D(a), s.D(b)}));
    EXPECT_EQ(s.aid->LastStatus(), "2 windows [10,10 80x30]");

    // Shift keeps the larger component of a move.
    s.Drag({25, 25}, {32, 22}, kShift);
    EXPECT_EQ(a->GetRect(), (Rect{17, 46, 10, 39}));
    EXPECT_EQ(b->GetRect(), (Rect{67, 96, 10, 29}));
    s.Click({500, 500});
    EXPECT_TRUE(s.design->GetSelection().empty());

    // Ctrl+click on a selected window and release without moving takes it out; with Ctrl a
    // click on empty ground keeps the selection.
    s.Click({30, 25});
    s.Click({80, 20}, kShift);
    s.Click({30, 25}, kCtrl);
    EXPECT_EQ(s.design->GetSelection(), (Design::WindowList{s.D(b)}));
    s.Click({500, 500}, kCtrl);
    EXPECT_EQ(s.design->GetSelection().size(), 1u);

    // The left handle dragged past the right edge leaves one pixel at the right edge.
    UI::Window* parent = s.Make("P", {100, 199, 100, 149});
    Widget* c = s.Make("C", {10, 29, 10, 39}, parent);
    s.Click({120, 125});
    ASSERT_EQ(s.design->GetSelection(), (Design::WindowList{s.D(c)}));
    s.Drag({110, 125}, {150, 125});
    EXPECT_EQ(c->GetRect(), (Rect{29, 29, 10, 39}));
    // A move cannot leave the parent; with Alt the frame bounds it instead, and its top-left
    // corner stays inside the frame.
    c->SetGeometry(10, 10, 20, 30);
    s.Drag({120, 125}, {300, 125});
    EXPECT_EQ(c->GetRect(), (Rect{80, 99, 10, 39}));
    s.Drag({190, 125}, {400, 125}, kAlt);
    EXPECT_EQ(c->GetRect().left, 290);
    c->SetGeometry(10, 10, 20, 30);
    s.Drag({120, 125}, {-500, 125}, kAlt);
    EXPECT_EQ(c->GetRect(), (Rect{-100, -81, 10, 39}));
    // Shift on a resize makes the new size a multiple of 10.
    c->SetGeometry(10, 10, 20, 30);
    s.Drag({127, 137}, {134, 139}, kShift);
    EXPECT_EQ(c->GetRect(), (Rect{10, 39, 10, 39}));
}

// With snapping on, an edge within 5 pixels of a guide moves onto it.
TEST(DesignMouse, SnapsEdgesToGuides)
{
    for (const auto& [left, snapped] : {std::pair{96, 100}, std::pair{94, 94}, std::pair{104, 100}}) {
        DesignScene s;
        s.aid->snap = true;
        s.AddGuide({100, 5});
        Widget* w = s.Make("W", {left, left + 29, 200, 219});
        s.Click({left + 15, 210});
        s.Drag({left + 15, 210}, {left + 15, 211});
        EXPECT_EQ(w->GetRect().left, snapped) << left;
        EXPECT_EQ(w->GetRect().top, 201);
    }
}

// The rubber band selects one level of windows, skips those never saved, and freezes with Shift.
TEST(DesignMouse, RubberBandSelectsOneLevel)
{
    DesignScene s;
    UI::Window* panel = s.Make("Panel", {100, 299, 100, 299});
    Widget* a = s.Make("A", {10, 29, 10, 29}, panel);
    Widget* b = s.Make("B", {50, 69, 10, 29}, panel);
    Widget* c = s.Make("C", {90, 109, 10, 29}, panel);
    c->SetDynamicLayout(4);
    s.Make("Inner", {2, 5, 2, 5}, a);
    s.host.held = kAlt;
    s.design->handleMouseMessage(UI::LeftMouseDown, {105, 105}, 0, 0);
    s.host.held = 0;
    s.design->handleMouseMessage(UI::MouseMove, {250, 150}, 0, 0);
    EXPECT_EQ(s.design->GetSelection(), (Design::WindowList{s.D(a), s.D(b)}));
    s.host.held = kShift;
    s.design->handleMouseMessage(UI::MouseMove, {120, 150}, 0, 0);
    EXPECT_EQ(s.design->GetSelection().size(), 2u);
    s.host.held = 0;
    s.design->handleMouseMessage(UI::MouseMove, {120, 150}, 0, 0);
    EXPECT_EQ(s.design->GetSelection(), (Design::WindowList{s.D(a)}));
    s.design->handleMouseMessage(UI::LeftMouseUp, {120, 150}, 0, 0);
    // A clicked window of that kind can still be selected.
    s.Click({195, 115});
    EXPECT_EQ(s.design->GetSelection(), (Design::WindowList{s.D(c)}));
}

// The align, match and space answers, from the prompt keys.
TEST(DesignAlign, PromptAnswersMoveTheSelection)
{
    struct Case {
        const char* what;
        bool toMaximum;
        unsigned prompt, answer;
        std::vector<Rect> before, after;
        const char* message;
    };
    const Case cases[] = {
        {"min L", false, 'A', 'L', {{10, 19, 0, 9}, {40, 59, 0, 9}}, {{10, 19, 0, 9}, {10, 29, 0, 9}}, "Aligned left"},
        {"max L", true, 'A', 'L', {{10, 19, 0, 9}, {40, 59, 0, 9}}, {{40, 49, 0, 9}, {40, 59, 0, 9}}, "Aligned left"},
        {"min R", false, 'A', 'R', {{10, 19, 0, 9}, {40, 59, 0, 9}}, {{10, 19, 0, 9}, {0, 19, 0, 9}}, "Aligned right"},
        {"max R", true, 'A', 'R', {{10, 19, 0, 9}, {40, 59, 0, 9}}, {{50, 59, 0, 9}, {40, 59, 0, 9}}, "Aligned right"},
        {"min C", false, 'A', 'C', {{0, 9, 0, 9}, {100, 120, 0, 9}}, {{0, 9, 0, 9}, {-5, 15, 0, 9}},
         "Aligned horizontal centers"},
        {"max W", true, 'A', 'W', {{0, 19, 0, 9}, {50, 84, 0, 9}}, {{0, 34, 0, 9}, {50, 84, 0, 9}}, "Matched widths"},
        {"even H", false, 'S', 'H', {{0, 9, 0, 9}, {13, 22, 0, 9}, {50, 59, 0, 9}},
         {{0, 9, 0, 9}, {24, 33, 0, 9}, {48, 57, 0, 9}}, "Spaced windows evenly horizontally"},
    };
    for (const Case& c : cases) {
        DesignScene s;
        Design::WindowList windows;
        std::vector<Widget*> widgets;
        for (std::size_t i = 0; i < c.before.size(); ++i) {
            const std::string name = std::string(1, 'W').append(std::to_string(i));
            widgets.push_back(s.Make(name.c_str(), c.before[i], nullptr));
            windows.push_back(s.D(widgets.back()));
        }
        s.design->SetSelection(windows);
        s.Key(c.prompt, c.toMaximum ? kShift : 0);
        ASSERT_TRUE(s.design->IsPromptActive()) << c.what;
        s.Key(c.answer);
        EXPECT_FALSE(s.design->IsPromptActive());
        for (std::size_t i = 0; i < widgets.size(); ++i)
            EXPECT_EQ(widgets[i]->GetRect(), c.after[i]) << c.what << " window " << i;
        EXPECT_EQ(s.aid->LastStatus(), c.message) << c.what;
    }
}

// Spacing by a typed value: a number, an empty text (no gap) and a refusal.
TEST(DesignAlign, SpacingByATypedValue)
{
    for (const auto& [text, second] : {std::pair<std::optional<std::string>, int>{"5", 25}, {"", 20}, {"abc", 60},
                                       {std::nullopt, 60}}) {
        DesignScene s;
        Widget* a = s.Make("A", {0, 19, 0, 9});
        Widget* b = s.Make("B", {60, 89, 0, 9});
        s.design->SetSelection({s.D(a), s.D(b)});
        s.typed.push_back(text);
        s.Key('S');
        s.Key('X');
        EXPECT_FALSE(s.design->IsPromptActive());
        EXPECT_EQ(b->GetRect().left, second) << text.value_or("(cancelled)");
    }
    // Fewer than two windows: the prompt is refused.
    DesignScene s;
    s.design->SelectOnly(s.D(s.Make("A", {0, 9, 0, 9})));
    s.Key('A');
    EXPECT_FALSE(s.design->IsPromptActive());
    EXPECT_EQ(s.aid->LastStatus(), "Select two or more windows to align them");
}

// Arrows nudge and resize; undo and redo restore rectangles and selection; B toggles the
// geometry of the first selection.
TEST(DesignKeys, NudgeUndoRedoAndOriginalGeometry)
{
    DesignScene s;
    Widget* w = s.Make("W", {10, 29, 10, 19});
    Widget* other = s.Make("O", {100, 119, 100, 119});
    s.Click({15, 15});
    s.Key(39, kCtrl);
    EXPECT_EQ(w->GetRect(), (Rect{10, 30, 10, 19}));
    s.Key(40, kCtrl | kShift);
    EXPECT_EQ(w->GetRect(), (Rect{10, 30, 10, 29}));
    s.Key(37, 0, true);
    EXPECT_EQ(w->GetRect(), (Rect{9, 29, 10, 29}));

    s.Drag({15, 15}, {45, 35});
    EXPECT_EQ(w->GetRect(), (Rect{39, 59, 30, 49}));
    s.Click({110, 110});
    s.Key('Z', kCtrl); // the snapshot of the click on O, taken once O was selected
    EXPECT_EQ(s.design->GetSelection(), (Design::WindowList{s.D(other)}));
    EXPECT_EQ(w->GetRect(), (Rect{39, 59, 30, 49}));
    s.Key('Z', kCtrl); // back to before the drag
    EXPECT_EQ(w->GetRect(), (Rect{9, 29, 10, 29}));
    EXPECT_EQ(s.design->GetSelection(), (Design::WindowList{s.D(w)}));
    s.Key('Z', kCtrl | kShift);
    EXPECT_EQ(w->GetRect(), (Rect{39, 59, 30, 49}));
    EXPECT_TRUE(s.design->CanRedo());

    s.design->SelectOnly(s.D(w));
    s.Key('B');
    EXPECT_EQ(w->GetRect(), (Rect{10, 29, 10, 19}));
    s.Key('B');
    EXPECT_EQ(w->GetRect(), (Rect{39, 59, 30, 49}));
    s.Key('B');
    s.Drag({15, 15}, {16, 15});
    s.Key('B'); // the drag emptied the store: back to the original again
    EXPECT_EQ(w->GetRect(), (Rect{10, 29, 10, 19}));
}

// Delete destroys only run-time windows; layout windows stay selected and history is dropped.
TEST(DesignKeys, DeleteDestroysOnlyRunTimeWindows)
{
    DesignScene s;
    Widget* kept = s.Make("Kept", {0, 9, 0, 9});
    Widget* made = s.Make("Made", {20, 29, 0, 9}, nullptr, true);
    s.Make("Inside", {1, 2, 1, 2}, made, true);
    s.Click({5, 5});
    s.Click({25, 5}, kShift);
    ASSERT_TRUE(s.design->CanUndo());
    const std::size_t before = s.frame.GetTopLevelWindows().size();
    s.Key(46, 0, true); // a held Delete does nothing
    EXPECT_EQ(s.frame.GetTopLevelWindows().size(), before);
    s.Key(46);
    EXPECT_EQ(s.frame.GetTopLevelWindows().size(), before - 1);
    EXPECT_EQ(s.design->GetSelection(), (Design::WindowList{s.D(kept)}));
    EXPECT_FALSE(s.design->CanUndo());
}

// A window destroyed while it is selected, dragged, inspected and in every list leaves nothing
// behind that later input could reach.
TEST(DesignLifetime, DestroyedWindowsLeaveNoDanglingEntries)
{
    DesignScene s;
    UI::Window* panel = s.Make("Panel", {100, 299, 100, 299});
    Widget* a = s.Make("A", {10, 29, 10, 29}, panel, true);
    Widget* b = s.Make("B", {50, 69, 10, 29}, panel, true);
    s.Click({115, 115});
    s.Key('1'); // A into the no-select list
    s.Click({155, 115});
    s.Click({115, 115}, kShift);
    s.Key('B');
    s.host.held = kCtrl;
    s.host.pointer = Point{160, 120};
    s.design->UpdateInspectedWindow();
    s.design->handleMouseMessage(UI::LeftMouseDown, {160, 120}, 0, 0);
    s.design->handleMouseMessage(UI::MouseMove, {165, 120}, 0, 0);
    delete panel;
    s.design->handleMouseMessage(UI::MouseMove, {170, 125}, 0, 0);
    s.design->handleMouseMessage(UI::LeftMouseUp, {170, 125}, 0, 0);
    s.host.held = 0;
    s.Key('Z', kCtrl);
    s.Key('Z', kCtrl | kShift);
    s.Key('B', kCtrl);
    s.design->UpdateStatus();
    EXPECT_TRUE(s.design->GetSelection().empty());
    EXPECT_TRUE(s.design->GetNoSelectWindows().empty());
    EXPECT_EQ(s.design->GetInspectedWindow(), nullptr);
    EXPECT_GE(s.aid->goingAway, 3);
    (void)a;
    (void)b;
}

// Search by name, the tree dump, re-parenting and placing a new window.
TEST(DesignTree, SearchDumpReparentAndPlace)
{
    DesignScene s;
    UI::Window* main = s.Make("Main", {0, 299, 0, 299});
    Widget* k1 = s.Make("Knob 1", {0, 9, 0, 9}, main);
    Widget* k2 = s.Make("Knob 1b", {20, 29, 0, 9}, main);
    s.typed.push_back("kb1");
    s.Key('F');
    EXPECT_EQ(s.design->GetSelection(), (Design::WindowList{s.D(k1)}));
    s.typed.push_back("k b1");
    s.Key('F');
    EXPECT_EQ(s.design->GetSelection(), (Design::WindowList{s.D(k2)}));
    s.typed.push_back("kb1");
    s.Key('F'); // wraps to the start of the tree
    EXPECT_EQ(s.design->GetSelection(), (Design::WindowList{s.D(k1)}));

    s.Key('J');
    const auto main_line = std::find_if(s.console.begin(), s.console.end(),
                                        [](const std::string& l) { return l.find("Main") != std::string::npos; });
    ASSERT_NE(main_line, s.console.end());
    EXPECT_EQ(main_line->substr(main_line->find('\t')), "\tMain\n");
    EXPECT_EQ((main_line + 1)->substr((main_line + 1)->find('\t')), "\t\tKnob 1\n");
    EXPECT_EQ(std::stoi(*(main_line + 1)), std::stoi(*main_line) + 1);

    // R refuses layout windows; run-time windows move into the picked parent, clamped into it.
    s.Key('R');
    EXPECT_EQ(s.aid->LastStatus(), "Select one or more dynamically created windows to allow reparenting");
    UI::Window* box = s.Make("Box", {400, 429, 400, 419});
    Widget* r1 = s.Make("R1", {500, 549, 0, 9}, nullptr, true);
    Widget* r2 = s.Make("R2", {600, 609, 0, 59}, nullptr, true);
    s.design->SetSelection({s.D(r1), s.D(r2)});
    s.Key('R');
    EXPECT_EQ(s.design->GetPromptKind(), Design::PickNewParent);
    EXPECT_EQ(s.aid->LastStatus(), "Select a window to use as the new parent of R1 and R2");
    s.Click({410, 410});
    EXPECT_EQ(r1->GetParent(), box);
    EXPECT_EQ(r2->GetParent(), box);
    EXPECT_EQ(r1->GetRect(), (Rect{0, 29, 0, 9}));
    EXPECT_EQ(r2->GetRect(), (Rect{20, 29, 0, 19}));
    EXPECT_NE(std::find(s.aid->status.begin(), s.aid->status.end(), "Reparented R1 and R2"), s.aid->status.end());
    EXPECT_EQ(s.aid->reparented, (Design::WindowList{s.D(r1), s.D(r2)}));
    // A parent inside the window itself is refused.
    Widget* inner = s.Make("Inner", {0, 4, 0, 4}, r1, true);
    s.design->SetSelection({s.D(r1)});
    s.Key('R');
    s.Click({402, 402});
    EXPECT_EQ(inner->GetParent(), r1);
    EXPECT_EQ(r1->GetParent(), box);

    // Placing a 40 x 20 window at frame (100, 50) inside a parent at (90, 40).
    s.canvas.GetWindowFactory().Register<Widget>(String("Sized"));
    UI::Window* target = s.Make("Target", {90, 289, 40, 239});
    s.design->BeginPlaceNewWindow(String("Widget"), s.D(target), String("New"));
    EXPECT_EQ(s.aid->LastStatus(), "Click to place the new Widget 'New'");
    s.Key('A');
    EXPECT_TRUE(s.design->IsPromptActive());
    s.design->handleMouseMessage(UI::LeftMouseDown, {100, 50}, 0, 0);
    ASSERT_EQ(s.design->GetSelection().size(), 1u);
    DI* made = s.design->GetSelection().front();
    EXPECT_EQ(made->GetParent(), s.D(target));
    EXPECT_TRUE(made->IsCreatedByLayout());
    EXPECT_EQ(s.aid->placementsEnded, 1);
    const Rect r = made->GetRect();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(Design::FormatWindowList({s.D(k1), s.D(k2), s.D(box)}), String("Knob 1, Knob 1b, and Box"));
}

// Design mode that goes away with a placement armed (its frame closing) tells the aid it ended.
TEST(DesignTree, GoingAwayEndsAnArmedPlacement)
{
    DesignScene s;
    s.design->BeginPlaceNewWindow(String("Widget"), nullptr, String("New"));
    delete s.design;
    s.design = nullptr;
    EXPECT_EQ(s.aid->placementsEnded, 1);
}

// Shift+S saves the nearest keyed window into the override folder; Ctrl+L reloads, dropping
// run-time windows first.
TEST(DesignLayout, SaveAndReloadThroughTheLayoutFiles)
{
    UI::LayoutFileLoader::Install();
    struct Cursors : UI::CursorServices {
        void Show(const UI::Cursor& cursor) override { shown.push_back(cursor.GetShape()); }
        std::optional<Point> GetPosition() override { return std::nullopt; }
        void SetPosition(Point) override {}
        std::vector<UI::Cursor::CursorShape> shown;
    } cursors;
    UI::CursorServices* previous = UI::GetCursorServices();
    UI::SetCursorServices(&cursors);
    DesignScene s;
    Util::ResourceManager::Instance().SetOverrideFolder(String(s.overrides.Path()));
    s.InArchive("Root", R"(<XqCanvasLayout-1><NewChild Name="Knob" Type="Widget" X="1" Y="2" Width="3" Height="4"/></XqCanvasLayout-1>)");
    Widget* root = s.Make("Root", {0, 499, 0, 499});
    s.frame.SetRootWindow(root);
    Widget* child = s.Make("Child", {10, 19, 10, 19}, root);

    s.Key('S', kShift);
    EXPECT_EQ(s.aid->LastStatus(), "SaveLayout failed - frame has no layout key");
    root->SetLayoutKey(String("Root"));
    s.design->SelectOnly(s.D(child));
    s.Key('S', kShift);
    EXPECT_EQ(s.aid->LastStatus(), "Saved layout to 'Root.layout'");
    const std::string saved = LayoutScene::Read((std::filesystem::path(s.overrides.Path()) / "UI/Layout/Root.layout").string());
    EXPECT_NE(saved.find("Name=\"Child\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("X=\"10\""), std::string::npos) << saved;
    // The busy pointer while saving, the arrow afterwards.
    EXPECT_EQ(cursors.shown, (std::vector<UI::Cursor::CursorShape>{UI::Cursor::Hourglass, UI::Cursor::Arrow,
                                                                    UI::Cursor::Hourglass, UI::Cursor::Arrow}));
    UI::SetCursorServices(previous);

    Widget* runTime = s.Make("Extra", {50, 59, 50, 59}, root, true);
    s.design->SelectOnly(s.D(runTime));
    s.Key('L', kCtrl);
    EXPECT_EQ(s.aid->LastStatus(), "Loaded layout from Root.layout");
    EXPECT_EQ(s.aid->reloads, 1);
    EXPECT_TRUE(s.design->GetSelection().empty());
    EXPECT_EQ(root->FindChild(String("Extra")), nullptr);
    EXPECT_NE(root->FindChild(String("Child")), nullptr);
    UI::SetLayoutLoader(nullptr);
}

// The overlay's marks at their pixels: outline and handles by kind, the fixed-width window's
// missing side handles, and the band's outline.
TEST(DesignDrawing, SelectionDecorationsAtTheirPixels)
{
    DesignScene s;
    UI::OffscreenMemoryDrawContext dc{"overlay"};
    dc.Resize({200, 100}, 1.0f);
    Widget* plain = s.Make("Plain", {10, 39, 10, 39});
    Widget* made = s.Make("Made", {100, 129, 10, 39}, nullptr, true);
    made->SetFixedWidthFlag(true);
    s.design->SetSelection({s.D(plain), s.D(made)});
    dc.Clear();
    s.design->DrawOverlay(dc);
    auto pixel = [&](int x, int y) {
        const auto b = dc.GetBuffer();
        return b->bits[y * b->stride + x] & 0x00FFFFFFu;
    };
    EXPECT_EQ(pixel(9, 25), 0xFFFF00u);  // outline, left side of D
    EXPECT_EQ(pixel(12, 24), 0xFFFF00u); // left middle handle
    EXPECT_EQ(pixel(20, 20), 0u);        // inside untouched
    EXPECT_EQ(pixel(99, 10), 0x00FFFFu); // run-time window in cyan
    EXPECT_EQ(pixel(102, 25), 0u);       // fixed width: no side handle
    EXPECT_EQ(pixel(114, 11), 0x00FFFFu); // top middle handle
    s.Key(191);                          // outlines off
    dc.Clear();
    s.design->DrawOverlay(dc);
    EXPECT_EQ(pixel(9, 25), 0u);
}

// Placing guides: a double click adds one at the pointer and selects only it; Alt makes it
// horizontal; Shift keeps the earlier guide and window selection.
TEST(DesignGuides, DoubleClickAddsAndSelects)
{
    DesignScene s;
    Widget* w = s.Make("W", {300, 319, 300, 319});
    s.design->SelectOnly(s.D(w));
    s.AddGuide({120, 40});
    EXPECT_EQ(s.design->GetGuides(0), (std::vector<int>{120}));
    EXPECT_EQ(s.design->SelectedGuidePositions(0), (std::vector<int>{120}));
    EXPECT_TRUE(s.design->GetSelection().empty());
    s.AddGuide({70, 55}, kAlt);
    EXPECT_EQ(s.design->GetGuides(1), (std::vector<int>{55}));
    EXPECT_TRUE(s.design->SelectedGuidePositions(0).empty());
    s.AddGuide({30, 60}, kShift);
    EXPECT_EQ(s.design->SelectedGuidePositions(0), (std::vector<int>{30}));
    EXPECT_EQ(s.design->SelectedGuidePositions(1), (std::vector<int>{55}));
    EXPECT_GT(s.aid->aidRefreshes, 0);
}

// A press within 4 pixels hits a guide and keeps windows under it unselected; Ctrl on a
// selected guide deselects it without dragging.
TEST(DesignGuides, ClickHitsWithinFourPixels)
{
    for (const auto& [offset, hit] : {std::pair{4, true}, std::pair{-4, true}, std::pair{5, false}}) {
        DesignScene s;
        Widget* w = s.Make("W", {100, 199, 100, 199});
        s.AddGuide({150, 0});
        s.design->DeselectAll();
        s.Click({150 + offset, 150});
        EXPECT_EQ(s.design->IsGuideSelected(0, 0), hit) << offset;
        EXPECT_EQ(s.design->GetSelection().empty(), hit) << offset;
        (void)w;
    }
    DesignScene s;
    s.AddGuide({150, 0});
    s.host.held = kCtrl;
    s.design->handleMouseMessage(UI::LeftMouseDown, {151, 10}, 0, 0);
    s.host.held = 0;
    EXPECT_FALSE(s.design->IsGuideSelected(0, 0));
    s.design->handleMouseMessage(UI::MouseMove, {300, 10}, 0, 0);
    s.design->handleMouseMessage(UI::LeftMouseUp, {300, 10}, 0, 0);
    EXPECT_EQ(s.design->GetGuides(0), (std::vector<int>{150}));
}

// Dragged guides stay inside the frame (last pixel), typed positions may reach its size, and
// with snapping on a guide lands on a selected window's edge or centre.
TEST(DesignGuides, DragClampsAndSnaps)
{
    DesignScene s;
    s.AddGuide({150, 0});
    s.Drag({150, 10}, {-20, 10});
    EXPECT_EQ(s.design->GetGuides(0), (std::vector<int>{0}));
    s.Drag({0, 10}, {1010, 10});
    EXPECT_EQ(s.design->GetGuides(0), (std::vector<int>{999}));
    s.design->MoveSelectedGuides(1010, 0);
    EXPECT_EQ(s.design->GetGuides(0), (std::vector<int>{1000}));

    struct Case {
        int to;
        bool snap;
        int stored;
    };
    for (const Case& c : {Case{103, true, 100}, Case{127, true, 125}, Case{146, true, 149}, Case{103, false, 103},
                          Case{110, true, 110}}) {
        DesignScene t;
        t.aid->snap = c.snap;
        Widget* w = t.Make("W", {100, 149, 300, 319});
        t.AddGuide({500, 0});
        t.design->SelectOnly(t.D(w));
        // Shift keeps the window selected while the guide is pressed.
        t.Drag({500, 10}, {c.to, 10}, kShift);
        EXPECT_EQ(t.design->GetGuides(0), (std::vector<int>{c.stored})) << c.to << c.snap;
        EXPECT_EQ(w->GetRect().left, 100);
    }
}

// Typed positions move the selection as a block; arrows step by 1 or 10 per axis; deleting keeps
// the unselected guides in order.
TEST(DesignGuides, MoveNudgeAndDelete)
{
    DesignScene s;
    s.AddGuide({200, 0});
    s.AddGuide({80, 0}, kShift);
    s.design->MoveSelectedGuides(90, 0);
    EXPECT_EQ(s.design->GetGuides(0), (std::vector<int>{210, 90}));
    s.design->MoveSelectedGuides(5, 1); // no horizontal guide selected
    EXPECT_EQ(s.design->GetGuides(0), (std::vector<int>{210, 90}));

    s.AddGuide({0, 40}, kAlt | kShift);
    s.Key(39, kShift);
    EXPECT_EQ(s.design->GetGuides(0), (std::vector<int>{220, 100}));
    EXPECT_EQ(s.design->GetGuides(1), (std::vector<int>{40}));
    s.Key(38);
    EXPECT_EQ(s.design->GetGuides(1), (std::vector<int>{39}));
    s.design->MoveSelectedGuides(2, 0);
    s.Key(37, kShift);
    EXPECT_EQ(s.design->GetGuides(0), (std::vector<int>{112, 0}));

    DesignScene d;
    for (int x : {10, 20, 30, 40})
        d.AddGuide({x, 0});
    d.design->DeselectAll();
    d.Click({10, 500});
    d.Click({30, 500}, kShift);
    d.Key(46);
    EXPECT_EQ(d.design->GetGuides(0), (std::vector<int>{20, 40}));
    EXPECT_TRUE(d.design->SelectedGuidePositions(0).empty());
}

// Opacity in percent to the picture's alpha.
TEST(DesignGuides, OpacityToAlpha)
{
    for (const auto& [percent, alpha] : {std::pair{0.0, 0}, std::pair{100.0, 255}, std::pair{50.0, 128},
                                         std::pair{20.0, 51}, std::pair{150.0, 255}, std::pair{-1.0, 0}})
        EXPECT_EQ(Design::GuideImageAlphaForOpacity(percent), alpha) << percent;
}

// Guides at their pixels: white lines, selected ones cyan with end squares.
TEST(DesignGuides, DrawnAtTheirPixels)
{
    DesignScene s;
    s.design->SetSize(200, 100);
    UI::OffscreenMemoryDrawContext dc{"overlay"};
    dc.Resize({200, 100}, 1.0f);
    s.AddGuide({50, 0});
    s.AddGuide({0, 30}, kAlt);
    dc.Clear();
    s.design->DrawOverlay(dc);
    auto pixel = [&](int x, int y) {
        const auto b = dc.GetBuffer();
        return b->bits[y * b->stride + x] & 0x00FFFFFFu;
    };
    EXPECT_EQ(pixel(50, 60), 0xFFFFFFu); // unselected vertical guide
    EXPECT_EQ(pixel(52, 60), 0u);
    EXPECT_EQ(pixel(150, 30), 0x00FFFFu); // selected horizontal guide
    EXPECT_EQ(pixel(2, 32), 0x00FFFFu);   // its left square
    EXPECT_EQ(pixel(197, 28), 0x00FFFFu); // its right square
    EXPECT_EQ(pixel(2, 35), 0u);
    EXPECT_EQ(pixel(52, 2), 0u); // no squares on the unselected guide
}

} // namespace
