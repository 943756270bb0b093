/*
 * Checks how the tree of Glass views is changed, watched and searched. Adding, moving, sorting or
 * removing a child has to keep three structures in step: the shared pointer list of the Glass
 * parent, the children of its layout node and those of its backing canvas window. The random test
 * covers their order; others pin down the notifications, the style sheet and the one-time work
 * that come with entering or leaving a window. The rest covers visiting, searching, origins and
 * identifiers.
 */
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/StyleSheet.h"
#include "glass/core/Flex.h"
#include "glass/core/HasProperties.h"
#include "platform/flexlayout/FlexLayout.h"

#include "GlassScene.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

namespace {

using namespace GlassTest;
using Glass::View;
using ViewPtr = std::shared_ptr<View>;

// Random AddChild, AddChildAfter, AddChildBefore, RemoveFromParent, SortChildren and flex switches
// over three parents and ten leaves, checked after each step against a list model: the Glass child
// lists, the parents' node children (none while flex is off) and their canvas children follow it.
TEST(ViewTree, RandomOperationsKeepGlassNodeAndCanvasOrdersWithTheModel)
{
    Scene scene;
    const ViewPtr root = scene.window->GetRootView();
    std::vector<ViewPtr> parents, leaves;
    for (int i = 0; i < 3; ++i) {
        parents.push_back(View::Make<View>(R(0, 0, 100, 100)));
        root->AddChild(parents.back());
    }
    std::map<const View*, int> id;
    for (int i = 0; i < 10; ++i) {
        leaves.push_back(View::Make<View>(R(0, 0, 10, 10)));
        id[leaves.back().get()] = i;
    }
    // One list of leaf numbers per parent. A leaf is in at most one list, which modelAdd keeps so
    // by erasing it from its old list before inserting.
    std::vector<std::vector<int>> model(3);
    auto parentOf = [&](int leaf) -> int {
        for (int p = 0; p < 3; ++p)
            if (std::count(model[p].begin(), model[p].end(), leaf))
                return p;
        return -1;
    };
    // The index counts places in the list without the leaf itself: in {4, 7, 9}, moving 4 to index
    // 1 first leaves {7, 9} and then gives {7, 4, 9}. No index, a negative one or one past the
    // count appends. So does the count itself for a leaf already here, because the list is one
    // shorter after the erase and an insert at that place would be past its end.
    auto modelAdd = [&](int p, int leaf, std::optional<int> index) {
        std::vector<int>& list = model[p];
        const bool here = parentOf(leaf) == p;
        const int count = static_cast<int>(list.size());
        // -1: append
        int at = index.value_or(-1);
        if (at < 0 || at > count || (here && at == count))
            at = -1;
        if (const int old = parentOf(leaf); old >= 0)
            model[old].erase(std::find(model[old].begin(), model[old].end(), leaf));
        if (at >= 0)
            list.insert(list.begin() + at, leaf);
        else
            list.push_back(leaf);
    };
    // Counts the sibling's place as if the leaf were already gone: in {2, 5, 8} with leaf 2,
    // sibling 8 is at 1. There is no place if the sibling is not under this parent, is -1, or is
    // the leaf itself, which is skipped before the comparison.
    auto siblingPosition = [&](int p, int leaf, int sibling) -> std::optional<int> {
        int position = 0;
        for (int c : model[p]) {
            if (c == leaf)
                continue;
            if (c == sibling)
                return position;
            ++position;
        }
        return std::nullopt;
    };

    // The size checks come before the loop that indexes by them, and they are ASSERTs, which leave
    // only this lambda. The loop over the steps therefore asks HasFailure after each call and ends
    // the test at the first broken step.
    auto check = [&] {
        for (int p = 0; p < 3; ++p) {
            const std::vector<ViewPtr> children = parents[p]->GetChildren();
            const XqPlatform::FlexLayout::Node& node = parents[p]->GetNode();
            const std::vector<UI::Window*>& canvas = parents[p]->GetBackingView()->GetChildren();
            ASSERT_EQ(children.size(), model[p].size());
            if (!parents[p]->IsFlexEnabled()) {
                ASSERT_EQ(node.GetChildCount(), 0u);
            } else {
                ASSERT_EQ(node.GetChildCount(), model[p].size());
            }
            ASSERT_EQ(canvas.size(), model[p].size());
            for (std::size_t i = 0; i < model[p].size(); ++i) {
                const ViewPtr& expected = leaves[static_cast<std::size_t>(model[p][i])];
                EXPECT_EQ(children[i], expected) << "parent " << p << " place " << i;
                if (parents[p]->IsFlexEnabled()) {
                    EXPECT_EQ(node.GetChild(i), &expected->GetNode());
                }
                EXPECT_EQ(canvas[i], expected->GetBackingView());
                EXPECT_EQ(expected->GetParent().lock(), parents[p]);
            }
        }
        for (int leaf = 0; leaf < 10; ++leaf)
            if (parentOf(leaf) < 0) {
                EXPECT_TRUE(leaves[leaf]->GetParent().expired());
                EXPECT_EQ(leaves[leaf]->GetNode().GetOwner(), nullptr);
                EXPECT_EQ(leaves[leaf]->GetBackingView()->GetParent(), nullptr);
            }
    };

    // The fixed seed makes a run repeatable with the same standard library. How a distribution
    // draws its numbers is left to the implementation, so the same step may be another operation
    // on another platform.
    std::mt19937 random(20261228);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (int step = 0; step < 3000; ++step) {
        const int p = pick(3);
        const int leaf = pick(10);
        const int sibling = pick(11) - 1; // -1: no sibling
        const ViewPtr siblingView = sibling >= 0 ? leaves[static_cast<std::size_t>(sibling)] : nullptr;
        const int op = pick(7);
        SCOPED_TRACE("step " + std::to_string(step) + " operation " + std::to_string(op));
        switch (op) {
        case 0:
        case 1: {
            const int count = static_cast<int>(model[p].size());
            // About one call in four has no index. The others run from -2 to count + 2, so the
            // range is overstepped at both ends.
            const std::optional<int> index =
                pick(4) == 0 ? std::nullopt : std::optional<int>(pick(count + 5) - 2);
            modelAdd(p, leaf, index);
            parents[p]->AddChild(leaves[leaf], index);
            break;
        }
        case 2: {
            // Looked up before the model changes. A sibling at 0 means index 1 for the leaf;
            // without a place the leaf is appended here, while AddChildBefore puts it in front.
            const std::optional<int> at = siblingPosition(p, leaf, sibling);
            modelAdd(p, leaf, at ? std::optional<int>(*at + 1) : std::nullopt);
            parents[p]->AddChildAfter(leaves[leaf], siblingView);
            break;
        }
        case 3: {
            const std::optional<int> at = siblingPosition(p, leaf, sibling);
            modelAdd(p, leaf, at.value_or(0));
            parents[p]->AddChildBefore(leaves[leaf], siblingView);
            break;
        }
        case 4:
            if (const int old = parentOf(leaf); old >= 0)
                model[old].erase(std::find(model[old].begin(), model[old].end(), leaf));
            leaves[leaf]->RemoveFromParent();
            break;
        case 5: {
            const bool descending = pick(2) == 0;
            std::sort(model[p].begin(), model[p].end(),
                      [&](int a, int b) { return descending ? a > b : a < b; });
            parents[p]->SortChildren([&](const ViewPtr& a, const ViewPtr& b) {
                return descending ? id[a.get()] > id[b.get()] : id[a.get()] < id[b.get()];
            });
            break;
        }
        case 6:
            // The model stays as it is: flex off empties the node's children, while the Glass and
            // canvas lists keep their order.
            parents[p]->SetFlexEnabled(!parents[p]->IsFlexEnabled());
            break;
        }
        check();
        if (::testing::Test::HasFailure())
            return;
    }
}

using Log = std::vector<std::string>;

// Views made with the same log write into one list, which makes the order of notifications between
// different views visible.
std::shared_ptr<LoggingView> Logging(const char* name, Log& log)
{
    return View::Make<LoggingView>(R(0, 0, 10, 10), name, log);
}

// WillMoveToWindow goes to the whole subtree, parent before child, ahead of the other
// notifications; DidMoveToWindow closes the sequence in the same order once the parent link is
// settled. Adding b to a happens before log.clear, so it is not in the list.
TEST(ViewTree, AttachingASubtreeToAViewInAWindowNotifiesInOrder)
{
    Scene scene;
    Log log;
    auto parent = Logging("P", log);
    scene.window->GetRootView()->AddChild(parent);
    auto a = Logging("A", log);
    auto b = Logging("B", log);
    a->AddChild(b);
    log.clear();
    parent->AddChild(a);
    EXPECT_EQ(log,
              (Log{"A:WillMoveToWindow(w)", "B:WillMoveToWindow(w)", "A:WillMoveToSuperview(P)",
                   "P:DidAddSubview(A)", "A:DidMoveToSuperview", "A:DidMoveToWindow", "B:DidMoveToWindow"}));
    EXPECT_EQ(b->GetWindow().lock(), scene.window);
}

// A move to another parent is a removal inside an addition: WillMoveToSuperview(Q) opens it, the
// removal's full sequence with null follows, and DidAddSubview and DidMoveToSuperview end it. No
// WillMoveToWindow(w) comes, although the subtree ends up in the same window, so a view cannot
// wait for one after a null.
TEST(ViewTree, MovesWithinOneWindowSendOnlyTheRemovalsWindowNotifications)
{
    Scene scene;
    Log log;
    auto p = Logging("P", log);
    auto q = Logging("Q", log);
    scene.window->GetRootView()->AddChild(p);
    scene.window->GetRootView()->AddChild(q);
    auto a = Logging("A", log);
    auto b = Logging("B", log);
    a->AddChild(b);
    p->AddChild(a);
    log.clear();
    q->AddChild(a);
    EXPECT_EQ(log,
              (Log{"A:WillMoveToSuperview(Q)", "A:WillMoveToWindow(null)", "B:WillMoveToWindow(null)",
                   "A:WillMoveToSuperview(null)", "P:WillRemoveSubview(A)", "A:DidMoveToSuperview",
                   "A:DidMoveToWindow", "B:DidMoveToWindow", "Q:DidAddSubview(A)", "A:DidMoveToSuperview"}));

    // Within one listening parent: no window notifications at all.
    auto c = Logging("C", log);
    q->AddChild(c);
    log.clear();
    // Index 1 counts without a itself: {a, c} becomes {c} and then {c, a}.
    q->AddChild(a, 1);
    EXPECT_EQ(log, (Log{"A:WillMoveToSuperview(Q)", "Q:WillRemoveSubview(A)", "Q:DidAddSubview(A)",
                        "A:DidMoveToSuperview"}));
    EXPECT_EQ(q->GetChildren(), (std::vector<ViewPtr>{c, a}));

    log.clear();
    a->RemoveFromParent();
    EXPECT_EQ(log, (Log{"A:WillMoveToWindow(null)", "B:WillMoveToWindow(null)", "A:WillMoveToSuperview(null)",
                        "Q:WillRemoveSubview(A)", "A:DidMoveToSuperview", "A:DidMoveToWindow",
                        "B:DidMoveToWindow"}));
    EXPECT_TRUE(b->GetWindow().expired());
    log.clear();
    a->RemoveFromParent();
    EXPECT_TRUE(log.empty());
}

// Such calls are refused without an exception and leave the links as they were. A loop would keep
// itself alive through the shared pointers in the child lists.
TEST(ViewTree, AViewCannotBecomeItsOwnDescendant)
{
    Scene scene;
    Log log;
    auto a = Logging("A", log);
    auto b = Logging("B", log);
    // Neither this view nor its ancestors can become its child.
    a->AddChild(b);
    b->AddChild(a);
    b->AddChild(b);
    EXPECT_EQ(a->GetChildren(), (std::vector<ViewPtr>{b}));
    EXPECT_TRUE(b->GetChildren().empty());
    EXPECT_TRUE(a->GetParent().expired());
    EXPECT_EQ(b->GetNode().GetChildCount(), 0u);
}

// A view with a holder, standing for the property views.
class StyledView : public View, public Glass::HasPropertiesBase {
public:
    using View::View;
    // Bases are built before members, so the holder can already be fetched when this reference is
    // initialised.
    Util::PropertyHolder& holder = *GetPropertyHolder();
};

TEST(ViewTree, AViewMovedBetweenParentsOfOneWindowGetsTheWindowsStyleSheetBack)
{
    Scene scene;
    auto sheet = std::make_shared<Util::StyleSheet>();
    scene.window->SetStyleSheet(sheet);
    const ViewPtr root = scene.window->GetRootView();
    auto p = View::Make<View>(R(0, 0, 10, 10));
    auto q = View::Make<View>(R(0, 0, 10, 10));
    root->AddChild(p);
    root->AddChild(q);
    auto styled = View::Make<StyledView>(R(0, 0, 10, 10));
    auto inner = View::Make<StyledView>(R(0, 0, 10, 10));
    styled->AddChild(inner);
    EXPECT_EQ(inner->holder.GetStyleSheet(), nullptr);
    p->AddChild(styled);
    EXPECT_EQ(inner->holder.GetStyleSheet(), sheet);
    // A move like this announces the window as null and not as w again, so the sheet has to be
    // handed back on the way into the new parent.
    q->AddChild(styled);
    EXPECT_EQ(styled->holder.GetStyleSheet(), sheet);
    EXPECT_EQ(inner->holder.GetStyleSheet(), sheet);
    styled->RemoveFromParent();
    EXPECT_EQ(inner->holder.GetStyleSheet(), nullptr);
    // Only the first sheet is taken.
    scene.window->SetStyleSheet(std::make_shared<Util::StyleSheet>());
    EXPECT_EQ(scene.window->GetStyleSheet(), sheet);
}

// The first window triggers the work, not the first parent: under a detached parent the counters
// stay at zero. Leaving and entering again does not repeat it.
TEST(ViewTree, PendingLayoutAndInitializerRunOnceAtTheFirstWindow)
{
    Scene scene;
    Log log;
    auto view = View::Make<LoggingView>(R(0, 0, 10, 10), "A", log);
    int runs = 0;
    View* seen = nullptr;
    view->SetInitializer([&](View& v) {
        ++runs;
        seen = &v;
    });
    auto detached = View::Make<View>(R(0, 0, 10, 10));
    detached->AddChild(view);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(view->layoutsLoaded, 0);
    scene.window->GetRootView()->AddChild(view);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen, view.get());
    // Made without a layout name: nothing to load.
    EXPECT_EQ(view->layoutsLoaded, 0);
    view->RemoveFromParent();
    scene.window->GetRootView()->AddChild(view);
    EXPECT_EQ(runs, 1);

    struct LayoutNamed : public View {
        // Uses the constructor that takes a layout name, which is what gives the view a pending
        // layout, unlike the view above.
        LayoutNamed(MVTag tag, const Rect& frame) : View(tag, std::string_view(), frame) {}
        void OnLayoutLoaded() override { ++loaded; }
        int loaded = 0;
    };
    auto named = View::Make<LayoutNamed>(R(0, 0, 10, 10));
    detached->AddChild(named);
    EXPECT_EQ(named->loaded, 0);
    scene.window->GetRootView()->AddChild(named);
    EXPECT_EQ(named->loaded, 1);
    named->RemoveFromParent();
    scene.window->GetRootView()->AddChild(named);
    EXPECT_EQ(named->loaded, 1);
}

TEST(ViewTree, ADestroyedParentLetsItsChildrenGo)
{
    auto parent = View::Make<View>(R(0, 0, 10, 10));
    auto child = View::Make<View>(R(0, 0, 10, 10));
    parent->AddChild(child);
    // Drops the only owner of the parent, while the test's pointer keeps the child alive. The
    // child's three links upward have to be cleared, or they would point at destroyed objects.
    parent.reset();
    EXPECT_TRUE(child->GetParent().expired());
    EXPECT_EQ(child->GetNode().GetOwner(), nullptr);
    EXPECT_EQ(child->GetBackingView()->GetParent(), nullptr);
    auto other = View::Make<View>(R(0, 0, 10, 10));
    other->AddChild(child);
    EXPECT_EQ(other->GetChildren(), (std::vector<ViewPtr>{child}));
}

TEST(ViewTree, VisitIsPreOrderAndStopEndsTheWholeVisit)
{
    Log log;
    auto root = Logging("root", log);
    auto a = Logging("a", log);
    auto a1 = Logging("a1", log);
    auto b = Logging("b", log);
    root->AddChild(a);
    a->AddChild(a1);
    root->AddChild(b);
    std::vector<std::string> order;
    EXPECT_EQ(Glass::VisitHierarchy(root,
                                    [&](const ViewPtr& v) {
                                        order.push_back(v->GetIdentifier());
                                        return Glass::VisitHierarchyControl::Continue;
                                    }),
              Glass::VisitHierarchyControl::Continue);
    EXPECT_EQ(order, (std::vector<std::string>{"root", "a", "a1", "b"}));
    order.clear();
    EXPECT_EQ(Glass::VisitHierarchy(root,
                                    [&](const ViewPtr& v) {
                                        order.push_back(v->GetIdentifier());
                                        // Stop at a skips its child a1 as well as the later
                                        // sibling b.
                                        return v == a ? Glass::VisitHierarchyControl::Stop
                                                      : Glass::VisitHierarchyControl::Continue;
                                    }),
              Glass::VisitHierarchyControl::Stop);
    EXPECT_EQ(order, (std::vector<std::string>{"root", "a"}));

    // The search passes over a view of another class with the identifier.
    auto plain = View::Make<View>(R(0, 0, 1, 1));
    plain->SetIdentifier("x");
    auto logged = Logging("x", log);
    a1->AddChild(plain);
    b->AddChild(logged);
    EXPECT_EQ(Glass::FindDescendantWithIdentifier<LoggingView>(root, "x"), logged.get());
    // Both views named x match here, and the plain one comes first in visiting order since a1 lies
    // before b.
    EXPECT_EQ(Glass::FindDescendantWithIdentifier<View>(root, "x"), plain.get());
    EXPECT_EQ(Glass::FindDescendantWithIdentifier<LoggingView>(root, "root"), root.get());
    EXPECT_EQ(Glass::FindDescendantWithIdentifier<View>(root, "X"), nullptr);
}

TEST(ViewTree, OriginInWindowSumsTheAncestorsBelowTheRoot)
{
    auto root = View::Make<View>(R(5, 5, 100, 100));
    auto child = View::Make<View>(R(10, 20, 50, 50));
    auto grandchild = View::Make<View>(R(1.5f, 2, 5, 5));
    root->AddChild(child);
    child->AddChild(grandchild);
    // The sums are 10 + 1.5 and 20 + 2. The root's own (5, 5) is left out, so the root itself
    // reports (0, 0).
    EXPECT_EQ(grandchild->GetOriginInWindow(), (Glass::Geometry::PointType<float>{11.5f, 22}));
    EXPECT_EQ(Glass::ViewOriginInWindow(*grandchild), grandchild->GetOriginInWindow());
    EXPECT_EQ(root->GetOriginInWindow(), (Glass::Geometry::PointType<float>{0, 0}));
}

TEST(ViewTree, UuidNamesTheBackingView)
{
    auto a = View::Make<View>(R(0, 0, 1, 1));
    auto b = View::Make<View>(R(0, 0, 1, 1));
    EXPECT_NE(a->GetUUID(), b->GetUUID());
    const std::string text = a->GetUUIDString();
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(a->GetBackingView()->GetName().StdString(), text);
    const auto& u = a->GetUUID();
    // Eight digits and the terminating zero; whole needs 36 + 1 for the same reason. The format
    // %02X pads with a zero and writes capitals, so the expected text has two upper-case digits
    // per byte.
    char first[9];
    std::snprintf(first, sizeof first, "%02X%02X%02X%02X", u[0], u[1], u[2], u[3]);
    EXPECT_EQ(text.substr(0, 9), std::string(first) + "-");
    EXPECT_EQ(text[13], '-');
    EXPECT_EQ(text[18], '-');
    EXPECT_EQ(text[23], '-');
    char whole[37];
    std::snprintf(whole, sizeof whole, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", u[0], u[1],
                  u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14], u[15]);
    EXPECT_EQ(text, whole);
}

} // namespace
