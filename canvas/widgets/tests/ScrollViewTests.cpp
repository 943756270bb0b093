/*
 * Checks a scroll view that shows either freely placed content or a stack of items, with bars that
 * appear as the content needs them. The view gets its bars from the canvas's control creators, so
 * a scene must install a creator, or remove it, before making a view. Layout sizes the viewport,
 * places the items and sets the ranges of the bars. Scrolling works in both directions: a new view
 * position moves the bars, and a user's move of a bar moves the view. Child windows become stack
 * items when they are inserted, and the tests track their rectangles through resizing, exclusion
 * and removal.
 */
#include "canvas/widgets/ScrollView.h"

#include "canvas/core/StandardControlCreators.h"
#include "canvas/widgets/Borders.h"
#include "canvas/widgets/ScrollBar.h"
#include "canvas/widgets/Splitter.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/widgets/tests/DrawScene.h"

#include <gtest/gtest.h>

#include <vector>

namespace ScrollViewTests {

namespace {

using CanvasTest::TestWindow;
using UI::Point;
using UI::Rect;
using UI::ScrollView;
using XqCore::Private::String;

// Bars 15 pixels thick, arrows of nothing, the whole bar a track.
class ThickBar : public UI::ScrollBar {
public:
    ThickBar(UI::Frame* frame, UI::Window* parent, String name, UI::Orientation o)
        : ScrollBar(frame, parent, std::move(name), o)
    {
        if (UI::IsVertical(o))
            SetFixedWidth(15);
        else
            SetFixedHeight(15);
    }
    void Draw(UI::DrawContext&) override {}
    // The right edge lies one before the left, which is an empty rectangle with inclusive edges.
    Rect GetDecrementArrowRect() override { return {0, -1, 0, -1}; }
    Rect GetIncrementArrowRect() override { return {0, -1, 0, -1}; }
    Rect GetTrackRect() override { return GetLocalRect(); }
    int GetMinimumThumbLength() override { return 5; }
};

struct ViewScene : CanvasTest::Scene {
    explicit ViewScene(bool bars = true)
    {
        if (bars)
            canvas.GetControlCreators().SetScrollBarCreator(
                [](UI::Frame* f, UI::Window* p, String n, UI::Orientation o) -> UI::ScrollBar* {
                    return new ThickBar(f, p, std::move(n), o);
                });
        else
            canvas.GetControlCreators().SetScrollBarCreator(nullptr);
    }
    ScrollView* Make(ScrollView::LayoutMode mode, int w, int h,
                     ScrollView::ScrollBarPolicy policy = ScrollView::AsNeeded,
                     XqCore::Private::checked_value<unsigned> border = {})
    {
        auto* view = new ScrollView(&frame, nullptr, String("view"), mode, policy, border);
        view->SetGeometry(0, 0, w, h);
        return view;
    }
    TestWindow* Child(ScrollView* view, const char* name, int w, int h)
    {
        // Parented to the view, but it takes no part in a stack until it is inserted as an item.
        auto* child = new TestWindow(&frame, view, name);
        child->SetGeometry(0, 0, w, h);
        return child;
    }
};

} // namespace

TEST(ScrollView, ANewViewShowsNoBarAndDoesNotScroll)
{
    ViewScene s;
    auto* view = new ScrollView(&s.frame, nullptr, String("list"), ScrollView::Free, ScrollView::AsNeeded);
    EXPECT_EQ(view->Width(), 100);
    EXPECT_EQ(view->Height(), 100);
    EXPECT_EQ(view->GetDynamicLayout(), 0);
    EXPECT_EQ(view->GetContentSize(), (UI::Size{100, 100}));
    ASSERT_NE(view->GetVerticalScrollBar(), nullptr);
    EXPECT_EQ(view->GetVerticalScrollBar()->GetName().StdString(), "list Vertical ScrollBar");
    EXPECT_EQ(view->GetHorizontalScrollBar()->GetName().StdString(), "list Horizontal ScrollBar");
    EXPECT_FALSE(view->GetVerticalScrollBar()->IsVisible());
    EXPECT_FALSE(view->GetHorizontalScrollBar()->IsVisible());
    EXPECT_EQ(view->GetScrollRange(), (std::pair<int, int>{1, 1}));
    // The content is exactly as large as the view, so there is nowhere to scroll and the position
    // stays at the origin.
    view->SetScrollPosition(5, 5);
    EXPECT_EQ(view->GetScrollPosition(), (Point{0, 0}));
}

TEST(ScrollView, BarsShareTheEdgesAndLeaveTheCornerEmpty)
{
    ViewScene s;
    ScrollView* view = s.Make(ScrollView::Free, 100, 100);
    // The width of 300 needs a horizontal bar. That bar takes 15 pixels and leaves a height of 85
    // for content 100 high, so the vertical bar appears as well.
    view->SetContentSize({300, 100});
    UI::ScrollBar* h = view->GetHorizontalScrollBar();
    UI::ScrollBar* v = view->GetVerticalScrollBar();
    ASSERT_TRUE(h->IsVisible());
    ASSERT_TRUE(v->IsVisible());
    EXPECT_EQ(h->GetRect(), (Rect{0, 84, 85, 99}));
    // The range covers what does not fit: 300 - 85 = 215 across, and 100 - 85 = 15 down.
    EXPECT_EQ(h->GetRange().maximum, 215);
    EXPECT_EQ(h->GetPageSize(), 85);
    EXPECT_EQ(v->GetRect(), (Rect{85, 99, 0, 84}));
    EXPECT_EQ(v->GetRange().maximum, 15);
    EXPECT_EQ(v->GetPageSize(), 85);
    // The bars are drawn last, above the items.
    s.Child(view, "late", 10, 10);
    // The new child was added above the bars, and this layout puts them back on top.
    view->UpdateLayout();
    EXPECT_EQ(view->GetChildren().back(), v);
    view->SetScrollPosition(-5, 1000);
    EXPECT_EQ(view->GetScrollPosition(), (Point{0, 15}));
    EXPECT_EQ(v->GetPosition(), 15);
    // A user move of a bar scrolls the view.
    h->ScrollTo(120);
    EXPECT_EQ(view->GetScrollPosition(), (Point{120, 15}));
}

TEST(ScrollView, RectanglesComeIntoViewByTheSmallestMove)
{
    struct Case {
        int left, right;
        int expected;
    };
    // The viewport shows 10 to 19. Where a move is needed, the nearer alignment wins: 2..18 moves
    // by 1 to end at 18 instead of by 8 to start at 2, and 15..29 moves by 5 to start at 15
    // instead of by 10. The view stays put for 5..24, which covers it, and for 10..25, which
    // starts at its left edge.
    const Case cases[] = {{12, 15, 10}, {0, 4, 0}, {2, 18, 9}, {15, 22, 13}, {15, 29, 15}, {5, 24, 10}, {10, 25, 10}};
    for (const Case& c : cases) {
        ViewScene s;
        // No bars show, so all ten pixels belong to the viewport.
        ScrollView* view = s.Make(ScrollView::Free, 10, 10, ScrollView::Never);
        view->SetVerticalScrollBarPolicy(ScrollView::Never);
        view->SetContentSize({100, 100});
        view->SetScrollPosition(10, 10);
        view->ScrollRectIntoView({c.left, c.right, 12, 15});
        EXPECT_EQ(view->GetScrollPosition(), (Point{c.expected, 10})) << c.left << ".." << c.right;
    }
}

TEST(ScrollView, StackedItemsTakeTheColumnAndSplittersResizeTheItemBefore)
{
    ViewScene s;
    ScrollView* view = s.Make(ScrollView::VerticalStack, 100, 60);
    TestWindow* a = s.Child(view, "A", 10, 30);
    TestWindow* b = s.Child(view, "B", 10, 4);
    TestWindow* c = s.Child(view, "C", 10, 50);
    {
        // Holds back the layout until the scope ends, which is why C still has its old width
        // inside it.
        ScrollView::ScopedLayoutSuspension batch(*view);
        view->InsertStackedWindow(0, a);
        view->InsertStackedWindow(1, b);
        view->InsertStackedWindow(2, c);
        EXPECT_EQ(c->Width(), 10);
    }
    // The heights add up to 30 + 4 + 50 = 84, more than the 60 available. The vertical bar
    // therefore shows, and the column is 100 - 15 = 85 wide.
    EXPECT_EQ(view->GetContentSize(), (UI::Size{85, 84}));
    EXPECT_TRUE(view->GetVerticalScrollBar()->IsVisible());
    EXPECT_FALSE(view->GetHorizontalScrollBar()->IsVisible());
    const std::vector<int> tops{a->GetRect().top, b->GetRect().top, c->GetRect().top};
    EXPECT_EQ(tops, (std::vector<int>{0, 30, 34}));
    EXPECT_EQ(c->Width(), 85);
    // Moves the top edge of B to 40, which makes A, the item before it, 40 high and pushes C down
    // to 44.
    view->onSplitterMoved(b, 40);
    EXPECT_EQ(a->Height(), 40);
    EXPECT_EQ(c->GetRect().top, 44);
    view->onSplitterMoved(b, -20);
    // A position above the top of A still leaves it one pixel high.
    EXPECT_EQ(a->Height(), 1);
    // A is the first item and has none before it to resize, so nothing changes.
    view->onSplitterMoved(a, 10);
    EXPECT_EQ(a->Height(), 1);

    // An excluded item is hidden and takes no room; included again, it pushes the rest down.
    view->SetWindowIncluded(a, false);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_EQ(b->GetRect().top, 0);
    view->SetWindowIncluded(a, true);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_EQ(b->GetRect().top, 1);
    // Scrolled down, an item above the viewport is hidden.
    view->SetExtraContentSize(0, 100);
    view->SetScrollPosition(0, 10);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_EQ(c->GetRect().top, 5 - 10);
}

TEST(ScrollView, SplitterDragsKeepTheItemWithinItsBounds)
{
    ViewScene s;
    ScrollView* view = s.Make(ScrollView::HorizontalStack, 200, 50);
    TestWindow* a = s.Child(view, "A", 50, 10);
    TestWindow* split = s.Child(view, "split", 3, 10);
    // The last two arguments bound the item's width to 20..80, and the drags to 100 and 0 stop at
    // those limits.
    view->InsertStackedWindow(0, a, 20, 80);
    view->InsertStackedWindow(1, split);
    EXPECT_EQ(split->GetRect().left, 50);
    view->onSplitterMoved(split, 100);
    EXPECT_EQ(a->Width(), 80);
    view->onSplitterMoved(split, 0);
    EXPECT_EQ(a->Width(), 20);
}

TEST(ScrollView, TheWheelGoesToTheVerticalBarAndIsAlwaysReported)
{
    ViewScene s;
    ScrollView* view = s.Make(ScrollView::Free, 100, 100);
    view->SetContentSize({100, 500});
    std::vector<Point> reported;
    view->WheelScrolled.Connect(*view, [&](const Point& p) { reported.push_back(p); });
    EXPECT_TRUE(view->OnMouseWheel({10, 10}, 0.0f, -120.0f, 0));
    EXPECT_EQ(view->GetScrollPosition(), (Point{0, 40}));
    // A sideways wheel is not handled and moves nothing, but it is still reported with the
    // unchanged position.
    EXPECT_FALSE(view->OnMouseWheel({10, 10}, -120.0f, 0.0f, 0));
    EXPECT_EQ(reported, (std::vector<Point>{{0, 40}, {0, 40}}));
    view->SetIgnoreControlShiftWheel();
    // With this setting on, a wheel carrying both modifier bits is refused, while 0x10 alone still
    // scrolls.
    EXPECT_FALSE(view->OnMouseWheel({10, 10}, 0.0f, -120.0f, 0x18));
    EXPECT_TRUE(view->OnMouseWheel({10, 10}, 0.0f, -120.0f, 0x10));
    // Both bars show (the vertical one narrows the content's room), so the viewport is 85 high.
    EXPECT_EQ(view->GetScrollPosition(), (Point{0, 415}));
    view->SetVerticalScrollBarPolicy(ScrollView::Never);
    EXPECT_FALSE(view->OnMouseWheel({10, 10}, 0.0f, 120.0f, 0));
    // The three wheel calls since the last check added one report between them.
    EXPECT_EQ(reported.size(), 3u);
    EXPECT_FALSE(view->OnMouseWheelSteps({10, 10}, 120, 0));
}

TEST(ScrollView, ItemsComeAndGoWithoutTouchingTheirWindows)
{
    ViewScene s;
    ScrollView* view = s.Make(ScrollView::VerticalStack, 100, 100);
    TestWindow* a = s.Child(view, "A", 10, 30);
    TestWindow* b = s.Child(view, "B", 10, 30);
    view->InsertStackedWindow(0, a);
    // Index 2 is past the end of a list of one item, so the insertion is ignored. Index 1, used
    // next, appends.
    view->InsertStackedWindow(2, b);
    EXPECT_EQ(view->GetItems().size(), 1u);
    view->InsertStackedWindow(1, b);
    // A stack derives its content size from its items, so the size set here has no effect: 30 + 30
    // = 60.
    view->SetContentSize({500, 500});
    EXPECT_EQ(view->GetContentSize().height, 60);
    EXPECT_EQ(view->IndexOfWindow(b), 1u);
    view->RemoveWindowAt(0);
    // Removing the item leaves the window itself alive as a child of the view.
    EXPECT_EQ(a->GetParent(), view);
    EXPECT_EQ(view->GetItems().size(), 1u);
    // Taking the window away from the view drops its item too. It then has no parent, so the test
    // deletes it.
    b->SetParent(nullptr);
    EXPECT_TRUE(view->GetItems().empty());
    EXPECT_FALSE(view->IndexOfWindow(b).IsValid());
    delete b;
}

TEST(ScrollView, AShadowBorderInsetsTheViewportFromTheNextLayout)
{
    ViewScene s;
    ScrollView* view = s.Make(ScrollView::VerticalStack, 100, 100, ScrollView::AsNeeded, 0xFF000000u);
    TestWindow* a = s.Child(view, "A", 10, 30);
    view->InsertStackedWindow(0, a);
    // A border colour alone draws an outline and takes no room from the content.
    EXPECT_EQ(view->GetBorderInset(), 0);
    EXPECT_EQ(a->GetRect(), (Rect{0, 99, 0, 29}));
    view->SetBorderStyle(UI::Borders::ShadowFromTop);
    EXPECT_EQ(view->GetBorderInset(), 2);
    // An inset of 2 on both sides leaves 100 - 2 * 2 = 96.
    EXPECT_EQ(view->GetViewportWidth(false), 96);
    // The inset changes at once, but the items keep their old rectangles until a layout runs.
    view->UpdateLayout();
    EXPECT_EQ(a->GetRect(), (Rect{2, 97, 2, 31}));
    view->SetBorderColor({});
    EXPECT_EQ(view->GetBorderInset(), 0);
}

TEST(ScrollView, WorksWithoutScrollBars)
{
    ViewScene s(false);
    ScrollView* view = s.Make(ScrollView::Free, 100, 100);
    EXPECT_EQ(view->GetVerticalScrollBar(), nullptr);
    view->SetContentSize({300, 300});
    view->SetScrollPosition(50, 80);
    EXPECT_EQ(view->GetScrollPosition(), (Point{50, 80}));
    EXPECT_FALSE(view->OnMouseWheel({1, 1}, 0.0f, -120.0f, 0));
    // Passing the enabled state on must cope with bars that are null.
    view->SetEnabled(false);
}

TEST(ScrollView, BarsFollowTheViewsEnabledState)
{
    ViewScene s;
    ScrollView* view = s.Make(ScrollView::Free, 100, 100);
    view->SetEnabled(false);
    EXPECT_FALSE(view->GetVerticalScrollBar()->IsEnabled());
    view->SetEnabled(true);
    EXPECT_TRUE(view->GetHorizontalScrollBar()->IsEnabled());
}

TEST(ScrollView, DraggingAStackedSplitterResizesTheItemAboveIt)
{
    ViewScene s;
    ScrollView* view = s.Make(ScrollView::VerticalStack, 100, 100);
    TestWindow* a = s.Child(view, "A", 10, 30);
    auto* split = new UI::Splitter(&s.frame, view, String("split"), UI::Vertical, true);
    TestWindow* c = s.Child(view, "C", 10, 20);
    view->InsertStackedWindow(0, a);
    view->InsertStackedWindow(1, split);
    view->InsertStackedWindow(2, c);
    ASSERT_EQ(split->GetRect().top, 30);
    // The press grabs the splitter at y 1 and the move goes to y 11. The 10 pixels of difference
    // take its top from 30 to 40 and make A 40 high.
    split->OnLeftMouseDown({5, 1}, 1);
    split->OnMouseMove({5, 11}, 1);
    EXPECT_EQ(a->Height(), 40);
    EXPECT_EQ(split->GetRect().top, 40);
    EXPECT_EQ(c->GetRect().top, 40 + split->Height());
    split->OnLeftMouseUp({5, 11}, 0);
}

TEST(ScrollView, AnOutlineBorderIsDrawnOverTheItems)
{
    WidgetTest::DrawScene s(40, 30);
    s.canvas.GetControlCreators().SetScrollBarCreator(nullptr);
    auto* view = new ScrollView(&s.frame, nullptr, String("view"), ScrollView::Free, ScrollView::Never, 0xFFFF0000u);
    view->SetGeometry(0, 0, 40, 30);
    // Covers the whole view, so a pixel in the border's colour shows that the border was painted
    // after the item.
    auto* item = new TestWindow(&s.frame, view, "item", Rect{0, 39, 0, 29}, 0xFF00FF00u);
    view->InsertWindow(0, item, {0, 0}, true);
    s.Paint(*view);
    EXPECT_EQ(s.Pixel(0, 10), 0xFFFF0000u);
    EXPECT_EQ(s.Pixel(39, 29), 0xFFFF0000u);
    EXPECT_EQ(s.Pixel(5, 10), 0xFF00FF00u);
    // Without a colour there is no border, and the edge pixel shows the item.
    view->SetBorderColor({});
    s.Paint(*view);
    EXPECT_EQ(s.Pixel(0, 10), 0xFF00FF00u);
}

} // namespace ScrollViewTests
