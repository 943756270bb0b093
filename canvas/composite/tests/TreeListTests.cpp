/*
 * Exercises a tree list by its calls, by emitted clicks and presses, and by reading back pixels
 * and recorded lines. Nodes are added under a design interface that later serves as the parent
 * key, and rows reach the scroll view when the list is laid out, either by Relayout or by a call
 * that lays out itself, such as setting a filter. The large tests build a random tree of 10000
 * nodes and compare the list with a simple model or with tables of expected rows. Tests that need
 * open branches must expand them first, because new parents start collapsed.
 */
#include "canvas/composite/TreeList.h"

#include "canvas/composite/TreeListItem.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/widgets/ScrollView.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using UI::TreeList;
using UI::TreeListItem;
using UI::TreeNode;
using XqCore::Private::String;

struct ListScene : WidgetTest::HeadlessScene {
    std::shared_ptr<WidgetTest::RecordingFont> font = std::make_shared<WidgetTest::RecordingFont>();
    TreeList* list;

    ListScene()
    {
        canvas.SetFont(0, font);
        list = new TreeList(&frame, nullptr, String("TreeList"));
        list->SetGeometry(0, 0, 300, 200);
    }
    // The list has no parent window, so the scene owns it. This body runs while the frame in the
    // base class still exists.
    ~ListScene() { delete list; }

    // Clicked is emitted without arguments, so the modifier keys have to be in place on the
    // platform before a click is emitted.
    void Keys(bool control, bool shift)
    {
        UI::Native::PlatformSupportFactoryHeadless::Keys keys;
        keys.control = control;
        keys.shift = shift;
        platform->SetKeys(keys);
    }
};

// Design interfaces that are only keys for the list.
struct Windows {
    // Held by pointer, so a growing vector does not move a window whose interface was already
    // handed out. Tests declare this after the scene, so the windows are destroyed before the
    // frame they were built on.
    std::vector<std::unique_ptr<CanvasTest::TestWindow>> windows;
    Vuzizi::DesignInterface* Make(UI::Frame* frame)
    {
        windows.push_back(std::make_unique<CanvasTest::TestWindow>(frame, nullptr, "w"));
        return windows.back()->GetDesignInterface();
    }
};

// A random tree of `count` nodes: each node's parent is an earlier node or the root (-1).
struct GeneratedTree {
    std::vector<int> parent;
    std::vector<std::string> text;
    std::vector<unsigned> id;
    std::vector<Vuzizi::DesignInterface*> window;
    Windows windows;

    GeneratedTree(ListScene& s, int count, bool collapseSome)
    {
        // The fixed seed keeps a failing run repeatable.
        std::mt19937 rng(1234);
        const char* letters = "abcdefghijklmnopqrstuvwxyz";
        for (int i = 0; i < count; ++i) {
            // The first 20 nodes are roots. Later, rng() % i picks an earlier index from 0 to i -
            // 1, and about one time in 50 subtracting i makes it negative, which stands for the
            // root: at i = 30 a pick of 12 becomes -18.
            const int p = i < 20 ? -1 : static_cast<int>(rng() % static_cast<unsigned>(i)) - (rng() % 50 == 0 ? i : 0);
            parent.push_back(p < 0 ? -1 : p);
            std::string t = "N";
            for (int k = 0; k < 4; ++k)
                t += letters[rng() % 26];
            text.push_back(t);
            window.push_back(windows.Make(&s.frame));
            // A parent is named by its window's interface. Its index is lower than i, so that
            // window is already in the vector and in the list.
            const auto r = s.list->AddItem(String(t), parent.back() < 0 ? nullptr : window[parent.back()], window[i]);
            EXPECT_TRUE(r.valid);
            id.push_back(r.value);
        }
        // With collapseSome false this opens each node, which the click and selection tests rely
        // on to get 10000 visible rows.
        for (const auto& n : s.list->GetAllNodes())
            n->SetCollapsed(collapseSome && (rng() % 4 == 0));
    }
};

std::vector<std::string> Texts(const std::vector<String>& texts)
{
    std::vector<std::string> out;
    for (const String& t : texts)
        out.push_back(t.StdString());
    return out;
}

TEST(TreeList, IdentifiersAreNeverReusedAndRowsWaitForRelayout)
{
    ListScene s;
    Windows w;
    auto* a = w.Make(&s.frame);
    auto* b = w.Make(&s.frame);
    EXPECT_EQ(s.list->AddItem(String("a"), nullptr, a).value, 1u);
    EXPECT_EQ(s.list->AddItem(String("b"), a, b).value, 2u);
    // An interface that the list does not hold is refused as a parent. The refusal uses up no
    // identifier, since the next accepted node gets 3.
    EXPECT_FALSE(s.list->AddItem(String("orphan"), w.Make(&s.frame), nullptr).valid);
    EXPECT_EQ(s.list->GetAllTexts().size(), 2u);
    EXPECT_FALSE(s.list->FindItem(1)->IsVisible());
    EXPECT_EQ(s.list->FindItem(1)->GetName().StdString(), "Tree List Item 'a' (ID 1)");
    s.list->Relayout();
    // The new parent starts collapsed.
    EXPECT_EQ(Texts(s.list->GetVisibleTexts()), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(s.list->FindItem(1)->IsVisible());
    EXPECT_FALSE(s.list->FindItem(2)->IsVisible());
    s.list->Clear();
    EXPECT_EQ(s.list->FindItem(1), nullptr);
    EXPECT_TRUE(s.list->GetAllNodes().empty());
    // Clear drops the nodes but keeps the counter, and the interface a can serve as a key again.
    EXPECT_EQ(s.list->AddItem(String("c"), nullptr, a).value, 3u);
    // Without a Relayout the scroll view holds neither the new row nor the line overlay.
    EXPECT_EQ(s.list->GetScrollView()->GetItems().size(), 0u);
}

// The visible rows, stated directly: every ancestor open, and (name filter) the node, an ancestor
// or a descendant contains the filter, or (lineage) the node, an ancestor or a descendant is selected.
std::vector<std::string> ExpectedRows(const GeneratedTree& t, const std::vector<TreeNode::Ptr>& all,
                                      const std::string& filter, bool lineage, const std::set<int>& selected)
{
    const int n = static_cast<int>(t.parent.size());
    std::vector<bool> collapsed(static_cast<std::size_t>(n));
    // Identifiers run on without gaps while the tree is generated, so the distance from the first
    // one is the node's index in the parent and text vectors.
    for (const auto& node : all)
        collapsed[node->GetId() - t.id[0]] = node->IsCollapsed();
    auto hit = [&](int i) {
        // Lineage replaces the name test, so the case that types "q" with lineage on is judged by
        // selection alone. Without lineage, an empty filter is found in each text, and collapsed
        // ancestors are then the sole reason for a missing row.
        if (lineage)
            return selected.count(i) > 0;
        std::string lower = t.text[static_cast<std::size_t>(i)];
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower.find(filter) != std::string::npos;
    };
    std::vector<bool> up(static_cast<std::size_t>(n)), down(static_cast<std::size_t>(n)), open(static_cast<std::size_t>(n));
    // Parents have lower indices than their children, so one forward pass can hand down both
    // facts: whether the node or an ancestor is a hit, and whether the whole path above is open. A
    // node's own collapsed flag affects its children, not itself.
    for (int i = 0; i < n; ++i) {
        const int p = t.parent[static_cast<std::size_t>(i)];
        up[i] = hit(i) || (p >= 0 && up[p]);
        open[i] = p < 0 || (open[p] && !collapsed[p]);
    }
    // The backward pass visits children before their parent, so a hit deep in a branch has reached
    // its top when the loop ends.
    for (int i = n - 1; i >= 0; --i) {
        down[i] = down[i] || hit(i);
        if (t.parent[i] >= 0 && down[i])
            down[t.parent[i]] = true;
    }
    std::vector<std::string> rows;
    // Walks the list's own node order, not creation order: a child created late still belongs
    // right below its branch, and the rows are compared in sequence.
    for (const auto& node : all) {
        const int i = static_cast<int>(node->GetId() - t.id[0]);
        if (open[i] && (up[i] || down[i]))
            rows.push_back(t.text[i]);
    }
    return rows;
}

TEST(TreeList, FiltersOverTenThousandNodesAgreeWithTheDirectRule)
{
    ListScene s;
    GeneratedTree t(s, 10000, true);
    const std::vector<TreeNode::Ptr> all = s.list->GetAllNodes();
    ASSERT_EQ(all.size(), 10000u);
    std::set<int> selected{17, 4000, 9999};
    std::vector<unsigned> selectedIds;
    for (int i : selected)
        selectedIds.push_back(t.id[static_cast<std::size_t>(i)]);

    struct Case {
        const char* typed;
        const char* stored;
        bool lineage;
    };
    // The typed text "  QXa " is stored as "qxa", so the filter is trimmed and put in lower case
    // before it is matched.
    for (const Case& c : {Case{"", "", false}, Case{"q", "q", false}, Case{"  QXa ", "qxa", false},
                          Case{"zz", "zz", false}, Case{"", "", true}, Case{"q", "q", true}}) {
        SCOPED_TRACE(std::string(c.typed) + (c.lineage ? " lineage" : ""));
        s.list->SetSelection(c.lineage ? selectedIds : std::vector<unsigned>{});
        s.list->lineageOnly = c.lineage;
        // Set last, because the rows are read right after it without a Relayout; the selection and
        // lineage flag must already be in place.
        s.list->SetNameFilter(String(c.typed));
        EXPECT_EQ(s.list->GetNameFilter().StdString(), c.stored);
        const auto expected = ExpectedRows(t, all, c.stored, c.lineage, selected);
        EXPECT_EQ(Texts(s.list->GetVisibleTexts()), expected);
        // Rows sit 18 pixels apart behind the overlay, and the content is as tall as the rows.
        const auto& items = s.list->GetScrollView()->GetItems();
        // The extra item is the overlay. It counts even when no row matches, so an empty result
        // still leaves one item. With three rows the last sits at y = 36 and the content is 54
        // high.
        ASSERT_EQ(items.size(), expected.size() + 1);
        EXPECT_EQ(items.front().window, s.list->GetLineOverlay());
        if (!expected.empty()) {
            EXPECT_EQ(items.back().position.y, 18 * static_cast<int>(expected.size() - 1));
        }
        EXPECT_EQ(s.list->GetScrollView()->GetContentSize().height, 18 * static_cast<int>(expected.size()));
    }
}

TEST(TreeList, PropertyFilterShowsHoldersOpensThemAndComparesValueText)
{
    ListScene s;
    std::vector<std::unique_ptr<CanvasTest::TestWindow>> w;
    for (int i = 0; i < 5; ++i)
        w.push_back(std::make_unique<CanvasTest::TestWindow>(&s.frame, nullptr, "w"));
    w[1]->AddProperty("Tag", "String", String("red"));
    w[3]->AddProperty("Tag", "String", String("blue"));
    auto di = [&](int i) { return w[static_cast<std::size_t>(i)]->GetDesignInterface(); };
    // 0 { 1, 2 }, 3 { 4 }: node 2 and 4 lack the property, 0 has a holder below it.
    s.list->AddItem(String("zero"), nullptr, di(0));
    s.list->AddItem(String("one"), di(0), di(1));
    s.list->AddItem(String("two"), di(0), di(2));
    s.list->AddItem(String("three"), nullptr, di(3));
    s.list->AddItem(String("four"), di(3), di(4));
    // Nodes 0 and 3 start collapsed, yet "one" must show at once, so setting the name also opens
    // the way to a holder.
    s.list->SetPropertyName(String("Tag"));
    EXPECT_EQ(Texts(s.list->GetVisibleTexts()), (std::vector<std::string>{"zero", "one", "three"}));
    EXPECT_FALSE(s.list->FindNodeByText(String("zero"))->IsCollapsed());
    EXPECT_EQ(s.list->FindNodeByText(String("three"))->GetPropertyValue().value().StdString(), "blue");
    EXPECT_FALSE(s.list->FindNodeByText(String("two"))->GetPropertyValue().has_value());
    s.list->SetPropertyValueFilter(true, String("red"));
    EXPECT_EQ(Texts(s.list->GetVisibleTexts()), (std::vector<std::string>{"zero", "one"}));
    // The value comparison respects case, unlike the name filter: "Red" does not match "red".
    s.list->SetPropertyValueFilter(true, String("Red"));
    EXPECT_TRUE(s.list->GetVisibleTexts().empty());
    // Clearing the name keeps the nodes the filter opened.
    s.list->SetPropertyName(String());
    EXPECT_EQ(Texts(s.list->GetVisibleTexts()), (std::vector<std::string>{"zero", "one", "two", "three", "four"}));
}

struct Click {
    int row; // negative counts from the end
    bool control;
    bool shift;
};

TEST(TreeList, ClickSelectionOverTenThousandRows)
{
    ListScene s;
    GeneratedTree t(s, 10000, false);
    s.list->Relayout();
    const auto rows = s.list->GetVisibleNodes();
    ASSERT_EQ(rows.size(), 10000u);
    const int last = 9999;
    std::vector<std::vector<unsigned>> emitted;
    // Keeps each emission separately, so the test can check both the count and the last list of
    // identifiers.
    s.list->SelectionChanged.Connect(*s.list, [&](std::vector<unsigned> ids) { emitted.push_back(ids); });

    struct Case {
        const char* name;
        std::vector<Click> clicks;
        std::vector<int> selected;
    };
    // The anchor is the row a later shift click measures from, and it stays put across shift
    // clicks: 8, then shift 6, then shift 10 leaves 8 to 10, not 6 to 10. Without a selected
    // anchor the run starts at row 0. A shift click on the anchor itself reduces the run to that
    // row, except when the anchor is the last row, where the run stays.
    const std::vector<Case> cases{
        {"plain", {{5, false, false}}, {5}},
        {"plain replaces", {{5, false, false}, {9, false, false}}, {9}},
        {"ctrl adds and toggles", {{5, false, false}, {9, true, false}, {12, true, false}, {5, true, false}}, {9, 12}},
        {"shift without anchor", {{7, false, true}}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"shift down", {{3, false, false}, {6, false, true}}, {3, 4, 5, 6}},
        {"shift up", {{6, false, false}, {3, false, true}}, {3, 4, 5, 6}},
        {"shift down clears run above anchor", {{8, false, false}, {6, false, true}, {10, false, true}}, {8, 9, 10}},
        {"shift up clears run below anchor", {{8, false, false}, {10, false, true}, {6, false, true}}, {6, 7, 8}},
        {"shift on anchor clears run", {{8, false, false}, {6, false, true}, {8, false, true}}, {8}},
        {"shift on last-row anchor keeps run",
         {{last, false, false}, {last - 3, false, true}, {last, false, true}},
         {last - 3, last - 2, last - 1, last}},
        {"unselected anchor starts at the top",
         {{4, false, false}, {4, true, false}, {2, false, true}},
         {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one list, so each must start with no selection and no anchor. A plain
        // click makes row 0 the anchor, and the control click then deselects it, since an
        // unselected anchor counts as none.
        s.Keys(false, false);
        s.list->SetSelection({});
        s.list->FindItem(rows[0]->GetId())->Clicked.Emit();
        s.Keys(true, false);
        s.list->FindItem(rows[0]->GetId())->Clicked.Emit(); // no anchor left
        // Drops the signals of the reset, so that the count below covers just the clicks of the
        // case.
        emitted.clear();
        for (const Click& k : c.clicks) {
            s.Keys(k.control, k.shift);
            // A row of -1 becomes 9999 + 1 - 1 = 9999, the last row.
            s.list->FindItem(rows[static_cast<std::size_t>(k.row < 0 ? last + 1 + k.row : k.row)]->GetId())
                ->Clicked.Emit();
        }
        std::vector<unsigned> expected;
        for (int r : c.selected)
            expected.push_back(rows[static_cast<std::size_t>(r)]->GetId());
        // One signal per click, also for a click that leaves the selection as it was. The
        // identifiers come in row order, not click order, so 5, 9, 12 with 5 toggled off gives 9,
        // 12.
        ASSERT_EQ(emitted.size(), c.clicks.size());
        EXPECT_EQ(emitted.back(), expected);
        std::vector<unsigned> actual;
        for (const auto& n : rows)
            if (n->IsSelected())
                actual.push_back(n->GetId());
        EXPECT_EQ(actual, expected);
    }
}

TEST(TreeList, AdjacentSelectionOverTenThousandRows)
{
    ListScene s;
    std::vector<std::vector<unsigned>> emitted;
    s.list->SelectionChanged.Connect(*s.list, [&](std::vector<unsigned> ids) { emitted.push_back(ids); });
    // With no rows there is nothing to step to, and no signal is sent.
    s.list->SelectNext();
    EXPECT_TRUE(emitted.empty());

    GeneratedTree t(s, 10000, false);
    s.list->Relayout();
    const auto rows = s.list->GetVisibleNodes();
    const int last = 9999;
    struct Case {
        std::vector<int> before;
        bool next;
        std::vector<int> after;
    };
    // Next steps from the lowest selected row and previous from the highest one on screen: {5, 9}
    // goes to 10 or to 4. With nothing selected they enter at the first or last row. At either end
    // of the list the selection stays whole, as {3, last} shows.
    for (const Case& c : std::vector<Case>{{{}, true, {0}},
                                           {{}, false, {last}},
                                           {{5}, true, {6}},
                                           {{5, 9}, true, {10}},
                                           {{5, 9}, false, {4}},
                                           {{3, last}, true, {3, last}},
                                           {{0, 7}, false, {0, 7}},
                                           {{last - 1}, true, {last}}}) {
        std::vector<unsigned> ids;
        for (int r : c.before)
            ids.push_back(rows[static_cast<std::size_t>(r)]->GetId());
        s.list->SetSelection(ids);
        emitted.clear();
        c.next ? s.list->SelectNext() : s.list->SelectPrevious();
        std::vector<int> after;
        for (int r = 0; r <= last; ++r)
            if (rows[static_cast<std::size_t>(r)]->IsSelected())
                after.push_back(r);
        EXPECT_EQ(after, c.after);
        ASSERT_EQ(emitted.size(), 1u);
        // The signal carries one identifier even when several rows stay selected: for {3, last} it
        // is that of row 3.
        EXPECT_EQ(emitted[0], std::vector<unsigned>{rows[static_cast<std::size_t>(c.after[0])]->GetId()});
    }
}

TEST(TreeList, RevealOpensAncestorsAndRemovalClosesTheGap)
{
    ListScene s;
    Windows w;
    std::vector<Vuzizi::DesignInterface*> d;
    for (int i = 0; i < 6; ++i)
        d.push_back(w.Make(&s.frame));
    // a { b { c } }, e, f
    s.list->AddItem(String("a"), nullptr, d[0]);
    s.list->AddItem(String("b"), d[0], d[1]);
    const unsigned c = s.list->AddItem(String("c"), d[1], d[2]).value;
    s.list->AddItem(String("e"), nullptr, d[4]);
    const unsigned f = s.list->AddItem(String("f"), nullptr, d[5]).value;
    s.list->SetSelection({c});
    // Both a and b start collapsed, so c gets a row only because revealing opens its ancestors.
    s.list->RevealSelection();
    EXPECT_EQ(Texts(s.list->GetVisibleTexts()), (std::vector<std::string>{"a", "b", "c", "e", "f"}));
    // Gives the y of the row in the scroll view, or -1 when the item has no row there.
    auto rowY = [&](unsigned id) {
        for (const auto& item : s.list->GetScrollView()->GetItems())
            if (item.window == s.list->FindItem(id))
                return item.position.y;
        return -1;
    };
    EXPECT_EQ(rowY(f), 4 * 18);
    // Removing a takes b and c with it, so f moves from row 4 (y = 72) to row 1 (y = 18) without a
    // Relayout.
    s.list->RemoveItem(1);
    EXPECT_EQ(s.list->FindItem(c), nullptr);
    EXPECT_EQ(s.list->FindItem(2), nullptr);
    EXPECT_EQ(rowY(f), 18);
    EXPECT_EQ(Texts(s.list->GetAllTexts()), (std::vector<std::string>{"e", "f"}));
    EXPECT_EQ(s.list->GetLineOverlay()->GetNodes().size(), 2u);
    // The interface of a removed node can no longer be a parent.
    EXPECT_FALSE(s.list->AddItem(String("x"), d[0], nullptr).valid);
}

TEST(TreeListItem, ExpanderPressTogglesParentsAndSelectsLeaves)
{
    ListScene s;
    Windows w;
    auto* a = w.Make(&s.frame);
    const unsigned parentId = s.list->AddItem(String("a"), nullptr, a).value;
    const unsigned leafId = s.list->AddItem(String("b"), a, w.Make(&s.frame)).value;
    s.list->Relayout();
    TreeListItem* parent = s.list->FindItem(parentId);
    // The box is 9 x 9 with inclusive edges, centred on (16, 9) in a row 18 high. One level deeper
    // it moves 16 pixels right, to 28..36.
    EXPECT_EQ(parent->GetExpanderRect(), (UI::Rect{12, 20, 5, 13}));
    EXPECT_EQ(parent->GetRect().Width(), 600);
    EXPECT_EQ(parent->GetRect().Height(), 18);
    int changes = 0;
    s.list->SelectionChanged.Connect(*s.list, [&](std::vector<unsigned>) { ++changes; });
    // A press inside a parent's box opens it and must leave the selection alone.
    EXPECT_TRUE(parent->OnLeftMouseDown({16, 9}, 0));
    EXPECT_EQ(s.list->GetVisibleTexts().size(), 2u);
    EXPECT_FALSE(parent->GetNode()->IsSelected());
    EXPECT_EQ(changes, 0);
    TreeListItem* leaf = s.list->FindItem(leafId);
    EXPECT_EQ(leaf->GetExpanderRect(), (UI::Rect{28, 36, 5, 13}));
    // A leaf has nothing to open, so a press in the same area selects it.
    EXPECT_TRUE(leaf->OnLeftMouseDown({32, 9}, 0));
    EXPECT_TRUE(leaf->GetNode()->IsSelected());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(parent->OnLeftMouseDown({21, 9}, 0)); // just right of the box
    EXPECT_TRUE(parent->GetNode()->IsSelected());
    EXPECT_FALSE(leaf->GetNode()->IsSelected());
}

// Drops the alpha byte, so tests compare colour alone. The stride counts elements of bits, not
// bytes.
std::uint32_t Px(const UI::OffscreenMemoryDrawContext& dc, int x, int y)
{
    const auto& b = *dc.GetBuffer();
    return b.bits[y * b.stride + x] & 0xffffffu;
}

TEST(TreeListItem, DrawsBoxesHighlightAndCachesItsText)
{
    ListScene s;
    Windows w;
    auto* a = w.Make(&s.frame);
    const unsigned parentId = s.list->AddItem(String("aBc"), nullptr, a).value;
    const unsigned leafId = s.list->AddItem(String("leaf"), a, w.Make(&s.frame)).value;
    TreeListItem* parent = s.list->FindItem(parentId);
    TreeListItem* leaf = s.list->FindItem(leafId);

    // Collapsed parent: 9 x 9 black outline, white inside, a plus.
    auto dc = WidgetTest::DrawInto(parent, {600, 18}, 1.0f, 0xff000080u);
    EXPECT_EQ(Px(*dc, 12, 5), 0x000000u);
    EXPECT_EQ(Px(*dc, 20, 13), 0x000000u);
    EXPECT_EQ(Px(*dc, 13, 6), 0xffffffu);
    EXPECT_EQ(Px(*dc, 14, 9), 0x000000u); // minus
    EXPECT_EQ(Px(*dc, 16, 7), 0x000000u); // plus
    EXPECT_EQ(Px(*dc, 11, 9), 0x000080u);
    parent->GetNode()->SetCollapsed(false);
    dc = WidgetTest::DrawInto(parent, {600, 18}, 1.0f, 0xff000080u);
    // Once expanded, the upright stroke is gone and the horizontal one stays, which turns the plus
    // into a minus.
    EXPECT_EQ(Px(*dc, 16, 7), 0xffffffu);
    EXPECT_EQ(Px(*dc, 16, 9), 0x000000u);

    // Leaf: 5 x 5 grey outline around a white centre.
    dc = WidgetTest::DrawInto(leaf, {600, 18}, 1.0f, 0xff000080u);
    EXPECT_EQ(Px(*dc, 30, 7), 0x888888u);
    EXPECT_EQ(Px(*dc, 34, 11), 0x888888u);
    EXPECT_EQ(Px(*dc, 32, 9), 0xffffffu);
    EXPECT_EQ(Px(*dc, 29, 9), 0x000080u);

    // Text of a top-level row starts at 26; "B" of "aBc" is 7 pixels wide from 33: yellow from 32
    // to 40 at alpha 136.
    // The filter lays the rows out in the scroll view, inside its border.
    s.list->SetNameFilter(String("B"));
    // The row now has a place within the frame, so pixels are read relative to it, and the target
    // is larger than the row to leave room for that offset.
    const UI::Point at = parent->GetFramePosition();
    dc = WidgetTest::DrawInto(parent, {620, 40}, 1.0f, 0xff000000u);
    for (int x = 30; x <= 42; ++x) {
        SCOPED_TRACE(x);
        const bool lit = x >= 32 && x <= 40;
        // Yellow at alpha 136 over black gives 255 * 136 / 255 = 136, or 0x88, in red and green.
        // The band reaches one pixel past the letter on both sides.
        EXPECT_EQ(Px(*dc, at.x + x, at.y + 1), lit ? 0x888800u : 0u);
    }
    s.list->SetNameFilter(String("x"));
    dc = WidgetTest::DrawInto(parent, {620, 40}, 1.0f, 0xff000000u);
    EXPECT_EQ(Px(*dc, at.x + 36, at.y + 1), 0u);

    const auto first = parent->GetCachedTextImage();
    ASSERT_NE(first, nullptr);
    WidgetTest::DrawInto(parent, {600, 18});
    // An unchanged item reuses its text image; a new colour makes the next draw build another one.
    EXPECT_EQ(parent->GetCachedTextImage(), first);
    parent->SetColor(0xff00ff00u);
    WidgetTest::DrawInto(parent, {600, 18});
    EXPECT_NE(parent->GetCachedTextImage(), first);
}

// Records the dotted lines an overlay draws.
class DottedLog : public UI::OffscreenMemoryDrawContext {
public:
    DottedLog() : OffscreenMemoryDrawContext(String("log")) { Resize({600, 400}, 1.0f); }
    // Stores the call instead of painting. Orientation 0 is a horizontal line at y = position, 1 a
    // vertical line at x = position; colour and alpha are left out.
    void DrawDottedLine(int orientation, int position, int from, int to, std::uint32_t, std::uint8_t) override
    {
        lines.push_back({orientation, position, from, to});
    }
    std::vector<std::vector<int>> lines;
};

TEST(TreeListLineOverlay, JoinsEachParentToItsLastDirectChild)
{
    ListScene s;
    Windows w;
    std::vector<Vuzizi::DesignInterface*> d;
    for (int i = 0; i < 7; ++i)
        d.push_back(w.Make(&s.frame));
    // p { c1 { g1, g2 }, c2, c3 }, q
    s.list->AddItem(String("p"), nullptr, d[0]);
    s.list->AddItem(String("c1"), d[0], d[1]);
    s.list->AddItem(String("g1"), d[1], d[2]);
    s.list->AddItem(String("g2"), d[1], d[3]);
    s.list->AddItem(String("c2"), d[0], d[4]);
    s.list->AddItem(String("c3"), d[0], d[5]);
    s.list->AddItem(String("q"), nullptr, d[6]);
    // Opened before the layout, or just p and q would get rows and no line would join them.
    for (const auto& n : s.list->GetAllNodes())
        n->SetCollapsed(false);
    s.list->Relayout();
    DottedLog log;
    s.list->GetLineOverlay()->Draw(log);
    // A row's centre is 18 * row + 9 and a level's is 16 + 16 * depth, so c2 in row 4 gives y = 81
    // and a line from x = 16 to 32. The upright ends at the last direct child, c3 at 99, and
    // passes the grandchildren. The order matters: a parent's horizontals come first, then its
    // upright.
    const std::vector<std::vector<int>> expected{
        {0, 27, 16, 32}, {0, 81, 16, 32}, {0, 99, 16, 32}, {1, 16, 9, 99}, // p to c1, c2, c3
        {0, 45, 32, 48}, {0, 63, 32, 48}, {1, 32, 27, 63},                // c1 to g1, g2
    };
    EXPECT_EQ(log.lines, expected);

    // Top-level siblings alone draw nothing.
    s.list->Clear();
    s.list->AddItem(String("x"), nullptr, d[0]);
    s.list->AddItem(String("y"), nullptr, d[1]);
    s.list->Relayout();
    DottedLog none;
    s.list->GetLineOverlay()->Draw(none);
    EXPECT_TRUE(none.lines.empty());
}

} // namespace
