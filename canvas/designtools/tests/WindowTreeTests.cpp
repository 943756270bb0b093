/*
 * Tests the window tree tool, a list with one row per window of the frame being designed, kept in
 * step with design mode's selection. TreeScene puts three frames on one canvas: for the aid, for
 * the edited target and for the tree's own host window. Selections, new parents and removals
 * travel from design mode through AidLink to the aid, whose signals update the tree, while a click
 * on a row goes the opposite way. The tests make their windows first, build the tree, and compare
 * its rows with the windows; for the filters the expected rows are computed separately.
 */
#include "canvas/designtools/WindowTree.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/composite/TreeList.h"
#include "canvas/composite/TreeListItem.h"
#include "canvas/core/DesignInterface.h"
#include "canvas/core/OverlayWindow.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/design/Design.h"
#include "canvas/design/tests/QuietAidLink.h"
#include "canvas/designtools/DesignAid.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/native/HostWindow.h"
#include "canvas/widgets/CheckBox.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/Legend.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using CanvasTest::TestWindow;
using UI::Rect;
using UI::WindowTree;
using XqCore::Private::String;
using DI = Vuzizi::DesignInterface;
using Names = std::vector<std::string>;

// What the design aid window does with design mode's calls, as far as the tools see it.
struct AidLink : QuietAidLink {
    // Not owned, and dereferenced without a check, so TreeScene sets it before it hands the link
    // to design mode.
    UI::DesignAid* aid = nullptr;
    // While false, a window that goes away is announced straight through the aid's signal. When
    // true, the aid's own handler takes the call, which the test of a vanishing target frame needs
    // in order to see the aid drop that frame.
    bool forwardToAid = false;

    void SelectionChanged(const Selection& s) override { aid->SetSelection(s); }
    void SetLiveDesignFrame(UI::Frame* frame) override { aid->SetLiveDesignFrame(frame); }
    void PlacementEnded() override { aid->PlacementFinishedSignal().Emit(); }
    void WindowsReparented(const Selection&) override { aid->WindowsReparentedSignal().Emit(); }
    void LayoutReloaded() override { aid->LayoutReloadedSignal().Emit(); }
    void WindowGoingAway(DI* window) override
    {
        if (forwardToAid) {
            aid->WindowGoingAway(window);
            return;
        }
        if (auto* w = dynamic_cast<UI::WindowDesignInterface*>(window))
            aid->WindowRemovedSignal().Emit(w->GetWindow());
    }
};

// The first base of TreeScene, so these settings are written before the canvas and its frames are
// constructed.
struct Switches {
    Switches()
    {
        XqTest::IsolatedRegistryRoots();
        const XqCore::Private::ConfigFileImpl store(String("SOFTWARE/Korvane"));
        store.SetBool(String("RuntimeDesignEnable"), true);
        store.SetBool(String("PreventRuntimeDesign"), false);
        // The tree stores its lineage switch between runs; resetting it keeps a test from opening
        // in the view another test left behind.
        store.SetBool(String("WindowTreeShowSelectionOnly"), false);
    }
};

// Windows a frame and design mode make for themselves (overlays, the mouse proxy): rows of their
// own that the tests leave aside.
bool IsServiceWindow(UI::Window* w)
{
    return !w->GetParent() &&
           (dynamic_cast<UI::OverlayWindow*>(w) || w->GetName().StdString() == "Runtime Design Mouse Proxy Window");
}

UI::Window* WindowOf(DI* d)
{
    return static_cast<UI::WindowDesignInterface*>(d)->GetWindow();
}

// A target frame in design mode, the aid, and the window tree in a headless host window of its own.
struct TreeScene : Switches, WidgetTest::HeadlessServices {
    UI::Canvas canvas;
    CanvasTest::FakeHost aidHost;
    UI::Frame aidFrame{&canvas};
    CanvasTest::FakeHost targetHost;
    UI::Frame target{&canvas};
    UI::DesignAid* aid = nullptr;
    std::shared_ptr<AidLink> link = std::make_shared<AidLink>();
    UI::Design* design = nullptr;
    std::unique_ptr<UI::Native::HostWindow> treeHost;
    UI::Design* treeDesign = nullptr;
    WindowTree* tree = nullptr;
    int frameChanges = 0;

    TreeScene()
    {
        CanvasTest::AttachFrame(aidFrame, aidHost);
        CanvasTest::AttachFrame(target, targetHost);
        aid = new UI::DesignAid(&aidFrame);
        link->aid = aid;
        // Set before the Design below is made, so design mode can find the link from the start.
        // The closure holds its own reference and returns the same link whichever canvas asks.
        UI::Design::SetDesignAidProvider([l = link](UI::Canvas*) { return l; });
        design = new UI::Design(&target, nullptr, String("Design"));
        canvas.SetDesignSwitch(true);
        design->UpdateActive();
    }
    ~TreeScene()
    {
        // The tree uses the aid, so its host goes while the aid and the target still exist. The
        // provider is static and outlives the scene; it is cleared so that it does not go on
        // handing out a link to this aid.
        treeHost.reset();
        UI::Design::SetDesignAidProvider(nullptr);
    }

    WindowTree* MakeTree()
    {
        // The old tree is gone before the new one is made; pointers to it or to its controls are
        // invalid after this call.
        treeHost.reset();
        treeHost = UI::Native::PlatformSupport::CreateHostWindow(&canvas, String("Window Tree Host Window"), nullptr,
                                                                 canvas.GetSettings().get());
        treeDesign = new UI::Design(treeHost->GetFrame(), nullptr, String("Design"));
        tree = new WindowTree(treeHost->GetFrame(), aid);
        return tree;
    }

    UI::TreeList* List() const { return tree->GetTreeList(); }
    template <class T> T* Child(const char* name) const { return dynamic_cast<T*>(tree->FindChild(String(name))); }

    static Names Texts(const std::vector<UI::TreeNode::Ptr>& nodes)
    {
        Names out;
        for (const auto& node : nodes)
            if (!IsServiceWindow(WindowOf(node->GetWindow())))
                out.push_back(node->GetText().StdString());
        return out;
    }
    // Shown() leaves out rows that a filter or a closed parent hides; All() takes the rows the
    // list holds, hidden or not.
    Names Shown() const { return Texts(List()->GetVisibleNodes()); }
    Names All() const { return Texts(List()->GetAllNodes()); }
    // Goes from window to row id to list item. Fetch it anew after a change that may rebuild the
    // rows instead of keeping the pointer.
    UI::TreeListItem* Row(UI::Window* w) const { return List()->FindItem(tree->RowOfWindow(w->GetDesignInterface())); }
    // A press beside the expander box.
    void Click(UI::Window* w, bool control = false)
    {
        // The key state is set on the platform for the length of the press and then put back to
        // none, so a Control click does not affect the next one.
        UI::Native::PlatformSupportFactoryHeadless::Keys keys;
        keys.control = control;
        platform->SetKeys(keys);
        Row(w)->OnLeftMouseDown({300, 9}, 0);
        platform->SetKeys({});
    }
    std::vector<UI::Window*> TreeSelection() const
    {
        std::vector<UI::Window*> out;
        for (const auto& node : List()->GetAllNodes())
            if (node->IsSelected())
                out.push_back(WindowOf(node->GetWindow()));
        return out;
    }
    std::vector<UI::Window*> Windows(const UI::DesignAid::Selection& selection) const
    {
        std::vector<UI::Window*> out;
        for (DI* d : selection)
            out.push_back(WindowOf(d));
        return out;
    }
    void Commit(const char* edit, const std::string& text)
    {
        Child<UI::SimpleEdit>(edit)->SetTextFromUser(String(text));
    }
    // The mapping is inverse both ways and names exactly the rows the list holds.
    void ExpectMapsMatchList() const
    {
        // Equal counts together with a check in both directions for each row leave no room for a
        // stale or doubled entry.
        const auto nodes = List()->GetAllNodes();
        EXPECT_EQ(tree->RowCount(), nodes.size());
        for (const auto& node : nodes) {
            EXPECT_EQ(tree->WindowOfRow(node->GetId()), node->GetWindow());
            EXPECT_EQ(tree->RowOfWindow(node->GetWindow()), node->GetId());
        }
    }
};

// The caller does not own the result: the parent or the frame deletes the window, unless a test
// deletes it itself or calls SetDeleteWithParent(false).
TestWindow* Make(UI::Frame* frame, UI::Window* parent, const char* name)
{
    return new TestWindow(frame, parent, name);
}

// A with A1 (holding A1a) and A2, then B.
struct Family {
    // The order of these members matters twice: they are initialised in it, so a parent exists
    // before its child, and the structured bindings in the tests unpack in it.
    TestWindow *a, *a1, *a1a, *a2, *b;
    explicit Family(UI::Frame* frame)
        : a(Make(frame, nullptr, "A")), a1(Make(frame, a, "A1")), a1a(Make(frame, a1, "A1a")), a2(Make(frame, a, "A2")),
          b(Make(frame, nullptr, "B"))
    {
    }
};

TEST(WindowTree, BuildsItsToolWindowAndKeepsItsFrameOutOfDesignMode)
{
    TreeScene s;
    s.MakeTree();
    UI::Frame* frame = s.treeHost->GetFrame();
    EXPECT_EQ(frame->GetRootWindow(), s.tree);
    EXPECT_EQ(s.tree->GetName().StdString(), "WindowTree");
    EXPECT_TRUE(frame->IsPaintingEnabled());
    EXPECT_TRUE(s.treeDesign->IsNever());
    EXPECT_FALSE(s.treeDesign->IsActive());
    EXPECT_EQ(s.treeHost->GetTitle().StdString(), "Window Tree");
    EXPECT_EQ(s.treeHost->GetMinimumWidth(), 320);
    EXPECT_EQ(s.treeHost->GetMinimumHeight(), 200);
    EXPECT_TRUE(s.treeHost->GetStyle().toolWindow);
    EXPECT_FALSE(s.treeHost->GetStyle().minimizeBox);
    EXPECT_FALSE(s.treeHost->GetStyle().maximizeBox);
    EXPECT_EQ(s.treeHost->GetClientRect().Width(), 650);
    EXPECT_EQ(s.treeHost->GetClientRect().Height(), 400);

    // Behind the children the frame fills with its own not-quite-white.
    frame->InvalidateRectNow({0, 649, 0, 399});
    auto* backBuffer = dynamic_cast<UI::BaseMemoryDrawContext*>(frame->GetBackBuffer());
    ASSERT_NE(backBuffer, nullptr);
    const auto buffer = backBuffer->GetBuffer();
    // The sample at (4, 4) lies in the 10 pixel margin left of and above the list, so it shows the
    // frame's own fill.
    EXPECT_EQ(buffer->bits[4 * buffer->stride + 4], 0xFFFFFEFFu);

    s.tree->SetGeometry(0, 0, 650, 400);
    struct Placement {
        const char* name;
        Rect rect;
    };
    // Rect is left, right, top, bottom with both ends included: the list's {10, 639, 10, 329} is
    // 630 x 320, which leaves 10 pixels on either side of a 650 wide tree.
    const Placement placements[] = {
        {"TreeList", {10, 639, 10, 329}},
        {"Search Edit", {144, 309, 356, 373}},
        {"Property Value Filter Edit", {522, 687, 376, 393}},
    };
    for (const Placement& p : placements) {
        UI::Window* child = s.tree->FindChild(String(p.name));
        ASSERT_NE(child, nullptr) << p.name;
        EXPECT_EQ(child->GetRect(), p.rect) << p.name;
    }
    // The check boxes widen themselves over their labels once these are measured.
    for (const auto& [name, left] : {std::pair{"Show Selection Only CheckBox", 10}, std::pair{"Filter Property Value CheckBox", 349}}) {
        const Rect r = s.tree->FindChild(String(name))->GetRect();
        EXPECT_EQ(r.left, left) << name;
        EXPECT_EQ(r.top, 376) << name;
        EXPECT_EQ(r.Height(), 14) << name;
    }
    // The legend sizes itself to its items; it is only moved.
    EXPECT_EQ(s.Child<UI::Legend>("Legend")->GetRect().left, 10);
    EXPECT_EQ(s.Child<UI::Legend>("Legend")->GetRect().top, 336);
    auto* propertyLabel = s.Child<UI::Text>("Property Label");
    EXPECT_EQ(propertyLabel->GetRect().left, 349);
    EXPECT_EQ(propertyLabel->GetRect().top, 358);
    EXPECT_EQ(s.Child<UI::SimpleEdit>("Property Edit")->GetRect().left, propertyLabel->GetRect().right + 5);
    EXPECT_EQ(s.Child<UI::Text>("Search Label")->GetRect().left, 10);
    EXPECT_EQ(s.Child<UI::Text>("Search Label")->GetText().StdString(), "Show items containing:");
    EXPECT_EQ(propertyLabel->GetText().StdString(), "Show Only With Property Named:");
    EXPECT_EQ(s.Child<UI::CheckBox>("Show Selection Only CheckBox")->GetLabel().StdString(),
              "Show lineage of selected windows only");
    EXPECT_EQ(s.Child<UI::CheckBox>("Filter Property Value CheckBox")->GetLabel().StdString(),
              "Filter on this property value:");

    const auto& items = s.Child<UI::Legend>("Legend")->GetItems();
    const std::vector<std::pair<std::string, std::uint32_t>> legend{
        {"Hidden", 0xFF777777u}, {"Disabled", 0xFFBB0000u}, {"Created dynamically", 0xFF0000BBu}, {"Has Layout", 0xFF00BB00u}};
    ASSERT_EQ(items.size(), legend.size());
    for (std::size_t i = 0; i < legend.size(); ++i) {
        EXPECT_EQ(items[i].label->GetText().StdString(), legend[i].first);
        EXPECT_EQ(items[i].colours, std::vector<std::uint32_t>{legend[i].second});
        EXPECT_EQ(items[i].label->GetStoredColor(), 0xFF000000u);
    }
}

TEST(WindowTree, RowsFollowTheHierarchyInPreOrderWithTheirColours)
{
    TreeScene s;
    // Family is a temporary here; it holds plain pointers, so the windows live on in the frame
    // after it is gone.
    const auto [a, a1, a1a, a2, b] = Family(&s.target);
    // Layout key beats hidden; hidden beats disabled; disabled beats made by the factory.
    a1->GetDesignInterface()->SetLayoutKey(String("Panels/A1"));
    // A1 has a layout key and is hidden, A1a is hidden and disabled, A2 is disabled and marked as
    // created by layout, and B has that mark alone, so each step of the ranking is decided by one
    // window.
    a1->Hide();
    a1a->Hide();
    a1a->SetEnabled(false);
    a2->SetEnabled(false);
    a2->SetCreatedByLayout(true);
    b->SetCreatedByLayout(true);
    s.MakeTree();

    // Rows at the top are left out of the map, as no node with a window stands above them; three
    // entries remain.
    std::map<std::string, std::string> parentOf;
    for (const auto& node : s.List()->GetAllNodes())
        if (node->GetParent() && node->GetParent()->GetWindow())
            parentOf[node->GetText().StdString()] = node->GetParent()->GetText().StdString();
    EXPECT_EQ(s.All(), (Names{"A", "A1", "A1a", "A2", "B"}));
    EXPECT_EQ(parentOf, (std::map<std::string, std::string>{{"A1", "A"}, {"A1a", "A1"}, {"A2", "A"}}));

    // A visible, enabled window made in code keeps the colour any new row has.
    UI::TreeList scratch(&s.aidFrame, nullptr, String("Scratch"));
    const std::uint32_t plain = scratch.FindItem(scratch.AddItem(String("x"), nullptr, a->GetDesignInterface()).value)->GetStoredColor();
    const std::vector<std::pair<UI::Window*, std::uint32_t>> colours{
        {a, plain},
        {a1, 0xFF00BB00u},
        {a1a, 0xFF777777u},
        {a2, 0xFFBB0000u},
        {b, 0xFF0000BBu}};
    for (const auto& [w, colour] : colours)
        EXPECT_EQ(s.Row(w)->GetStoredColor(), colour) << w->GetName().StdString();
    // Design mode's overlay reports itself invisible.
    EXPECT_EQ(s.Row(s.design)->GetStoredColor(), 0xFF777777u);
    s.ExpectMapsMatchList();
}

TEST(WindowTree, NoTargetFrameLeavesTheTreeEmpty)
{
    TreeScene s;
    Make(&s.target, nullptr, "A");
    // Cleared before the tree is built, so the row seen at the end comes from the change of target
    // and not from building.
    s.aid->SetLiveDesignFrame(nullptr);
    s.MakeTree();
    EXPECT_TRUE(s.List()->GetAllNodes().empty());
    EXPECT_EQ(s.tree->RowCount(), 0u);
    s.aid->SetLiveDesignFrame(&s.target);
    EXPECT_EQ(s.Shown(), (Names{"A"}));
}

TEST(WindowTree, SelectionTravelsBothWays)
{
    TreeScene s;
    auto* panel = Make(&s.target, nullptr, "Panel");
    auto* knob = Make(&s.target, panel, "Knob");
    auto* dial = Make(&s.target, knob, "Dial");
    auto* other = Make(&s.target, nullptr, "Other");
    panel->SetGeometry(0, 0, 300, 300);
    knob->SetGeometry(10, 20, 30, 40);
    s.MakeTree();

    // Design to tree: the row is selected and its ancestors open.
    s.design->SetSelection({dial->GetDesignInterface()});
    EXPECT_EQ(s.TreeSelection(), (std::vector<UI::Window*>{dial}));
    EXPECT_EQ(s.Shown(), (Names{"Panel", "Knob", "Dial", "Other"}));

    // Tree to design: a click selects the window in design mode and in the aid.
    s.Click(other);
    EXPECT_EQ(s.Windows(s.design->GetSelection()), (std::vector<UI::Window*>{other}));
    EXPECT_EQ(s.Windows(s.aid->GetSelection()), (std::vector<UI::Window*>{other}));
    EXPECT_EQ(s.TreeSelection(), (std::vector<UI::Window*>{other}));
    // Control adds to the selection; the result comes in tree order, Knob before Other, although
    // Other was chosen first.
    s.Click(knob, true);
    EXPECT_EQ(s.Windows(s.aid->GetSelection()), (std::vector<UI::Window*>{knob, other}));
    EXPECT_EQ(s.TreeSelection(), (std::vector<UI::Window*>{knob, other}));

    // Edited properties repaint the selected rows, and only those.
    UI::Frame* treeFrame = s.treeHost->GetFrame();
    // Earlier selecting may have left dirty areas behind; clearing them makes what follows the
    // work of the one signal.
    treeFrame->ClearDirtyRects();
    s.aid->PropertiesEditedSignal().Emit();
    std::vector<Rect> expected{s.Row(knob)->GetFrameRect(), s.Row(other)->GetFrameRect()};
    std::vector<Rect> dirty = treeFrame->GetDirtyRects();
    const auto byTop = [](const Rect& l, const Rect& r) { return l.top < r.top; };
    std::sort(expected.begin(), expected.end(), byTop);
    std::sort(dirty.begin(), dirty.end(), byTop);
    EXPECT_EQ(dirty, expected);

    // Moving a window selected from the tree can be undone to where it was when first selected.
    knob->SetGeometry(50, 60, 30, 40);
    s.design->ToggleOriginalGeometry(false);
    // Position (10, 20) and size 30 x 40 give right 10 + 30 - 1 = 39 and bottom 20 + 40 - 1 = 59,
    // the place Knob had when it was clicked.
    EXPECT_EQ(knob->GetRect(), (Rect{10, 39, 20, 59}));
}

TEST(WindowTree, PickingOneRowCompletesAnArmedReparent)
{
    TreeScene s;
    auto* box = Make(&s.target, nullptr, "Box");
    auto* loose = Make(&s.target, nullptr, "Loose");
    box->SetGeometry(0, 0, 100, 100);
    loose->SetGeometry(200, 0, 10, 10);
    loose->SetCreatedByLayout(true);
    s.MakeTree();
    // Arms design mode to wait for a new parent; the single row picked next supplies it, so the
    // click does more than select.
    s.design->BeginReparent({loose->GetDesignInterface()});
    s.Click(box);
    EXPECT_EQ(loose->GetParent(), box);
    // Rebuilt: the row now sits under its new parent.
    const auto* node = s.Row(loose)->GetNode();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetParent(), nullptr);
    EXPECT_EQ(node->GetParent()->GetText().StdString(), "Box");
    s.ExpectMapsMatchList();
}

// Names from a small alphabet of words with mixed case, and a "Tag" text property on some windows.
struct GeneratedWindows {
    // In creation order and not owned; tags repeats the Tag values so that the expected rows can
    // be worked out without asking the windows for their properties.
    std::vector<TestWindow*> windows;
    std::map<UI::Window*, std::string> tags;

    explicit GeneratedWindows(UI::Frame& frame, int count)
    {
        // A fixed seed with plain remainders, and no library distributions, gives the same windows
        // in each run and across standard libraries.
        std::mt19937 rng(77);
        const char* words[] = {"Knob", "EDIT", "meter", "Panel", "Gain", "edit box"};
        // The first three differ in case or in a trailing blank alone, so an exact comparison of
        // values can be told from a trimmed or case-blind one.
        const char* values[] = {"on", "On", "on ", "off"};
        for (int i = 0; i < count; ++i) {
            // The first three are top-level windows, so there is a parent to draw from afterwards;
            // later ones are top-level in about one case of five. A parent comes from the windows
            // made earlier, so no cycle can arise.
            UI::Window* parent = i < 3 || rng() % 5 == 0 ? nullptr : windows[rng() % windows.size()];
            // The running number makes names unique, as in Knob 4, so comparing names is as good
            // as comparing windows.
            const std::string name = std::string(words[rng() % 6]) + " " + std::to_string(i);
            auto* w = new TestWindow(&frame, parent, name.c_str());
            if (rng() % 3 != 0) {
                tags[w] = values[rng() % 4];
                w->AddProperty(String("Tag"), String("String"), String(tags[w]));
            }
            windows.push_back(w);
        }
    }
};

// One setting of the four filter controls. An empty property turns the property filter off, and
// then filterValue and value have no effect.
struct FilterCase {
    const char* label;
    std::string search;
    std::string property;
    bool filterValue;
    std::string value;
};

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Text of blanks alone comes back empty; without that check substr would be given npos as its
// start and throw.
std::string Trim(const std::string& s)
{
    const char* blanks = " \t\n\v\f\r";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// The rows a developer should see with every row open, worked out over the windows themselves.
Names ExpectedRows(UI::Frame& frame, const std::map<UI::Window*, std::string>& tags, const FilterCase& c)
{
    // Just the search text is trimmed and lower-cased, so " EDIT " becomes edit. Property name and
    // value are compared as typed.
    const std::string search = Lower(Trim(c.search));
    const bool byProperty = !c.property.empty();
    const auto passes = [&](UI::Window* w, const std::string& s) {
        if (!s.empty() && Lower(w->GetName().StdString()).find(s) == std::string::npos)
            return false;
        if (byProperty) {
            const auto tag = c.property == "Tag" ? tags.find(w) : tags.end();
            if (tag == tags.end())
                return false;
            if (c.filterValue && tag->second != c.value)
                return false;
        }
        return true;
    };
    // True when the window or a descendant passes, which keeps the ancestors of a match in the
    // result as the path to it. It is a std::function so that it can call itself.
    std::function<bool(UI::Window*, const std::string&)> below = [&](UI::Window* w, const std::string& s) {
        if (passes(w, s))
            return true;
        return std::any_of(w->GetChildren().begin(), w->GetChildren().end(),
                           [&](UI::Window* child) { return below(child, s); });
    };
    Names out;
    std::function<void(UI::Window*, const std::string&)> walk = [&](UI::Window* w, const std::string& s) {
        if (!below(w, s))
            return;
        out.push_back(w->GetName().StdString());
        // Once a window's own name matches, the search is dropped for what lies beneath it: with
        // box, a child Gain 9 under edit box 5 is still listed. The property filter goes on
        // applying there.
        const std::string next = s.empty() || Lower(w->GetName().StdString()).find(s) != std::string::npos ? "" : s;
        for (UI::Window* child : w->GetChildren())
            walk(child, next);
    };
    for (UI::Window* top : frame.GetTopLevelWindows())
        if (!IsServiceWindow(top))
            walk(top, search);
    return out;
}

TEST(WindowTree, FiltersFromItsFieldsOverAGeneratedTree)
{
    TreeScene s;
    GeneratedWindows generated(s.target, 60);
    s.MakeTree();
    // Every row open, nothing selected.
    std::vector<DI*> all;
    for (TestWindow* w : generated.windows)
        all.push_back(w->GetDesignInterface());
    // Selecting the generated windows and opening the selection's children opens the whole tree,
    // as ExpectedRows assumes; the count of 60 confirms it before a filter is tried.
    s.design->SetSelection(all);
    s.tree->ShowChildrenOfSelection(true);
    s.design->SetSelection({});
    ASSERT_EQ(s.Shown().size(), 60u);

    const FilterCase cases[] = {
        {"search lower-cased and trimmed", " EDIT ", "", false, ""},
        {"search for a word inside names", "box", "", false, ""},
        {"search that matches nothing", "zzz", "", false, ""},
        {"property present", "", "Tag", false, ""},
        {"value matches exactly", "", "Tag", true, "on"},
        {"value case and blanks matter", "", "Tag", true, "On"},
        {"property no window has", "", "Nope", false, ""},
        {"search and property together", "knob", "Tag", true, "off"},
        {"value filter without a property", "", "", true, "on"},
    };
    for (const FilterCase& c : cases) {
        s.Child<UI::CheckBox>("Filter Property Value CheckBox")->SetValue(c.filterValue);
        s.Commit("Property Value Filter Edit", c.value);
        s.Commit("Property Edit", c.property);
        s.Commit("Search Edit", c.search);
        EXPECT_EQ(s.Shown(), ExpectedRows(s.target, generated.tags, c)) << c.label;
    }

    // The check box alone re-filters too.
    s.Commit("Search Edit", "");
    s.Commit("Property Edit", "Tag");
    s.Commit("Property Value Filter Edit", "off");
    auto* valueBox = s.Child<UI::CheckBox>("Filter Property Value CheckBox");
    // The cleared box and the repeated commit bring the list to the presence of Tag alone. After
    // that the toggle is the one change, and the final inequality proves that it had an effect.
    valueBox->SetValue(false);
    s.Commit("Property Value Filter Edit", "off");
    const Names unfiltered = s.Shown();
    valueBox->Toggle();
    EXPECT_EQ(s.Shown(), ExpectedRows(s.target, generated.tags, {"toggled", "", "Tag", true, "off"}));
    EXPECT_NE(s.Shown(), unfiltered);
}

TEST(WindowTree, LineageSwitchClearsTheSearchAndPersists)
{
    TreeScene s;
    const Family family(&s.target);
    s.MakeTree();
    s.Commit("Search Edit", "a");
    s.design->SetSelection({family.a1->GetDesignInterface()});
    s.tree->ShowChildrenOfSelection(true);

    auto* box = s.Child<UI::CheckBox>("Show Selection Only CheckBox");
    auto* search = s.Child<UI::SimpleEdit>("Search Edit");
    box->Toggle();
    EXPECT_FALSE(search->IsEnabled());
    EXPECT_TRUE(search->GetText().IsEmpty());
    // The lineage of A1 is its ancestor A, itself and its child A1a; A2 and B drop out.
    EXPECT_EQ(s.Shown(), (Names{"A", "A1", "A1a"}));
    // Selecting another row narrows to its lineage.
    s.Click(family.b);
    EXPECT_EQ(s.Shown(), (Names{"B"}));

    box->Toggle();
    EXPECT_TRUE(search->IsEnabled());
    EXPECT_TRUE(search->GetText().IsEmpty());
    EXPECT_EQ(s.Shown(), (Names{"A", "A1", "A1a", "A2", "B"}));

    // The switch comes back with the next window tree.
    box->Toggle();
    // Destroys the old tree, so box and search dangle from here and the controls are looked up
    // again. The selection lives in design mode and still holds B.
    s.MakeTree();
    EXPECT_TRUE(s.Child<UI::CheckBox>("Show Selection Only CheckBox")->GetValue());
    EXPECT_FALSE(s.Child<UI::SimpleEdit>("Search Edit")->IsEnabled());
    EXPECT_TRUE(s.List()->lineageOnly);
    EXPECT_EQ(s.Shown(), (Names{"B"}));
}

TEST(WindowTree, NextAndPreviousWalkTheShownRowsOnly)
{
    TreeScene s;
    auto* a = Make(&s.target, nullptr, "Row A");
    Make(&s.target, a, "Row A1");
    auto* b = Make(&s.target, nullptr, "Row B");
    Make(&s.target, nullptr, "C");
    auto* d = Make(&s.target, nullptr, "Row D");
    s.MakeTree();
    // Row A1 stays under its closed parent; C and design mode's rows are searched away.
    s.Commit("Search Edit", "row");
    ASSERT_EQ(s.Shown(), (Names{"Row A", "Row B", "Row D"}));

    // With nothing selected the first step takes the first shown row; at Row D a further step
    // stays there instead of wrapping round.
    for (UI::Window* expected : {a, b, d, d}) {
        s.tree->SelectNextWindow();
        EXPECT_EQ(s.Windows(s.aid->GetSelection()), (std::vector<UI::Window*>{expected}));
        EXPECT_EQ(s.TreeSelection(), (std::vector<UI::Window*>{expected}));
    }
    // Cleared so that stepping back starts from the last shown row; at Row A it stops in the same
    // way.
    s.design->SetSelection({});
    for (UI::Window* expected : {d, b, a, a}) {
        s.tree->SelectPreviousWindow();
        EXPECT_EQ(s.Windows(s.design->GetSelection()), (std::vector<UI::Window*>{expected}));
    }
    EXPECT_EQ(s.Shown(), (Names{"Row A", "Row B", "Row D"}));
}

TEST(WindowTree, ShowChildrenOpensAndClosesEverySelectedRow)
{
    TreeScene s;
    auto* a = Make(&s.target, nullptr, "A");
    auto* a1 = Make(&s.target, a, "A1");
    Make(&s.target, a1, "A1a");
    auto* b = Make(&s.target, nullptr, "B");
    Make(&s.target, b, "B1");
    s.MakeTree();
    // A1 is selected but not shown while A is closed.
    s.design->SetSelection({a1->GetDesignInterface(), b->GetDesignInterface()});
    s.tree->ShowChildrenOfSelection(false);
    // Selecting A1 has opened its ancestor A, so A is closed by hand. The flag alone does not
    // change the visible rows; the layout has to run again.
    s.Row(a)->GetNode()->SetCollapsed(true);
    s.List()->Relayout();
    ASSERT_EQ(s.Shown(), (Names{"A", "B"}));
    s.tree->ShowChildrenOfSelection(true);
    // A1 was opened too, but that shows just when A is open again and A1a appears.
    EXPECT_EQ(s.Shown(), (Names{"A", "B", "B1"}));
    s.Row(a)->GetNode()->SetCollapsed(false);
    s.List()->Relayout();
    EXPECT_EQ(s.Shown(), (Names{"A", "A1", "A1a", "B", "B1"}));
    s.tree->ShowChildrenOfSelection(false);
    // A is not selected, so it stays open while A1 and B close.
    EXPECT_EQ(s.Shown(), (Names{"A", "A1", "B"}));
}

TEST(WindowTree, DestroyedWindowsTakeTheirRowsWithoutARebuild)
{
    TreeScene s;
    const auto [a, a1, a1a, a2, b] = Family(&s.target);
    // Let go of by its parent rather than destroyed: it leaves the tree unreported.
    auto* kept = Make(&s.target, a1, "Kept");
    // Keeps this window alive when its parent is deleted; the test deletes it at the end.
    kept->SetDeleteWithParent(false);
    auto* keptChild = Make(&s.target, kept, "Kept child");
    a1a->AddProperty(String("Tag"), String("String"), String("x"));
    b->AddProperty(String("Tag"), String("String"), String("x"));
    s.MakeTree();
    s.design->SetSelection({a1a->GetDesignInterface(), b->GetDesignInterface()});
    // Compared again after the deletion: the same id means that the row stayed in place and was
    // not made anew.
    const unsigned rowOfB = s.tree->RowOfWindow(b->GetDesignInterface());

    s.Commit("Property Edit", "Tag");
    // A and A1 lack the Tag and are listed as the way to A1a; A2 and Kept have no tagged window
    // beneath them.
    ASSERT_EQ(s.Shown(), (Names{"A", "A1", "A1a", "B"}));
    delete a1;
    // Four rows leave: A1 and A1a are destroyed, Kept and its child step out of the tree. A is
    // still in the list but leads to no match any more.
    EXPECT_EQ(s.Shown(), (Names{"B"}));
    EXPECT_EQ(s.tree->RowOfWindow(b->GetDesignInterface()), rowOfB);
    EXPECT_EQ(s.TreeSelection(), (std::vector<UI::Window*>{b}));
    s.ExpectMapsMatchList();

    // Filters and the lineage switch walk the rows that are left.
    s.Child<UI::CheckBox>("Show Selection Only CheckBox")->Toggle();
    // With lineage on and B the one selected window, deleting B leaves no lineage to show. The
    // Color filter is not what empties the list, as A and A2 pass it once the switch is off.
    s.Commit("Property Edit", "Color");
    delete b;
    EXPECT_TRUE(s.Shown().empty());
    s.Child<UI::CheckBox>("Show Selection Only CheckBox")->Toggle();
    EXPECT_EQ(s.Shown(), (Names{"A", "A2"}));
    s.tree->SelectNextWindow();
    s.ExpectMapsMatchList();
    EXPECT_EQ(s.All(), (Names{"A", "A2"}));
    EXPECT_EQ(s.tree->RowOfWindow(kept->GetDesignInterface()), 0u);
    EXPECT_EQ(s.tree->RowOfWindow(keptChild->GetDesignInterface()), 0u);
    delete kept;
}

TEST(WindowTree, ATargetFrameThatGoesAwayTakesAllItsRows)
{
    TreeScene s;
    CanvasTest::FakeHost host;
    auto* frame = new UI::Frame(&s.canvas);
    CanvasTest::AttachFrame(*frame, host);
    new UI::Design(frame, nullptr, String("Design"));
    auto* a = Make(frame, nullptr, "A");
    Make(frame, a, "A1");
    // Left alive by the frame, but outside it.
    auto* b = Make(frame, nullptr, "B");
    b->SetDeleteWithParent(false);
    s.MakeTree();
    s.aid->SetLiveDesignFrame(frame);
    ASSERT_EQ(s.All(), (Names{"A", "A1", "B"}));
    s.Commit("Property Edit", "Color");
    // Through the aid itself, as design mode reports to it.
    s.link->forwardToAid = true;
    // Deleting the target must clear the aid's pointer to it, the rows and the mapping, including
    // the row of B, although B itself lives on.
    delete frame;
    EXPECT_EQ(s.aid->GetTargetFrame(), nullptr);
    EXPECT_EQ(s.tree->RowCount(), 0u);
    EXPECT_TRUE(s.List()->GetAllNodes().empty());
    s.Commit("Property Edit", "Alpha");
    EXPECT_TRUE(s.Shown().empty());
    delete b;
}

} // namespace

namespace {

// The canvas's own aid makes the tree in its host window, and its keys step and open the rows.
TEST(WindowTreeInAid, TheAidsKeysStepAndOpenTheRows)
{
    WidgetTest::HeadlessServices services;
    const Switches switches;
    UI::Design::Install();
    UI::DesignAid::Install();
    {
        // Canvas and frame live in an inner block, so they are destroyed before the design hooks
        // are taken down after it.
        UI::Canvas canvas;
        canvas.SetDesignSwitch(true);
        CanvasTest::FakeHost host;
        UI::Frame target{&canvas};
        CanvasTest::AttachFrame(target, host, nullptr, {0, 399, 0, 299});
        auto* a = Make(&target, nullptr, "A");
        auto* a1 = Make(&target, a, "A1");
        auto* b = Make(&target, nullptr, "B");
        auto* design = dynamic_cast<UI::Design*>(target.GetDesignObserver());
        ASSERT_NE(design, nullptr);
        design->UpdateActive();
        std::shared_ptr<UI::DesignAid> aid = UI::DesignAid::ForCanvas(&canvas);
        ASSERT_NE(aid, nullptr);
        aid->ShowWindowTree();
        auto* tree = dynamic_cast<WindowTree*>(aid->GetToolWindow(UI::DesignAid::WindowTreeTool));
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(aid->GetToolHostWindow(UI::DesignAid::WindowTreeTool)->GetName().StdString(), "Window Tree Host Window");

        design->SetSelection({a->GetDesignInterface()});
        aid->SelectInWindowTree(true);
        // A is closed, so its child is passed over and the step after A lands on B.
        EXPECT_EQ(aid->GetSelection(), (UI::DesignAid::Selection{b->GetDesignInterface()}));
        aid->SelectInWindowTree(false);
        aid->ShowChildrenInWindowTree(true);
        // With A open, A1 is the next shown row, so the same step now lands on it.
        aid->SelectInWindowTree(true);
        EXPECT_EQ(design->GetSelection(), (UI::Design::WindowList{a1->GetDesignInterface()}));
        // Both owning references go, this one and the canvas's holder, while the target and the
        // canvas still exist for the tools to let go of.
        aid.reset();
        canvas.SetDesignAidHolder(nullptr);
    }
    // Both hooks are static and outlast this test; left set, they would reach the frames of later
    // tests.
    UI::Frame::SetDesignMaker(nullptr);
    UI::Design::SetDesignAidProvider(nullptr);
}

} // namespace
