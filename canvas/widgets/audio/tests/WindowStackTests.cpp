/*
 * Tests a stack of pages that share one area and are found by ID. Windows join it by being created
 * as its children or through AddWindow, and showing one hides the others and emits IDShown and
 * WindowShown. The scene records both signals, so the tests can compare what was announced with
 * what is visible.
 */
#include "canvas/widgets/audio/WindowStack.h"

#include "canvas/core/tests/WindowFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using CanvasTest::TestWindow;
using UI::WindowStack;
using XqCore::Private::String;

struct StackScene : CanvasTest::Scene {
    WindowStack* stack = new WindowStack(&frame, nullptr, String("stack"));
    std::vector<unsigned int> ids;
    std::vector<UI::Window*> shown;

    StackScene()
    {
        stack->SetGeometry(0, 0, 120, 80);
        stack->IDShown.Connect(*stack, [this](unsigned int id) { ids.push_back(id); });
        stack->WindowShown.Connect(*stack, [this](UI::Window* w) { shown.push_back(w); });
    }
    ~StackScene() { delete stack; }
    // With the stack as parent the page joins at once under an automatic ID; with nullptr it stays
    // outside until AddWindow.
    TestWindow* Page(const char* name, UI::Window* parent) { return new TestWindow(&frame, parent, name); }
};

TEST(WindowStack, ChildrenAttachedOneByOneFillTheStackUnderRisingIdsAndOnlyTheFirstShows)
{
    StackScene s;
    TestWindow* pages[3] = {s.Page("a", s.stack), s.Page("b", s.stack), s.Page("c", s.stack)};
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.stack->GetWindowWithID(i), pages[i]);
        EXPECT_EQ(pages[i]->GetRect(), (UI::Rect{0, 119, 0, 79}));
        EXPECT_EQ(pages[i]->IsVisible(), i == 0) << i;
    }
    EXPECT_EQ(s.stack->GetCurrentID(), 0u);

    s.stack->SetGeometry(0, 0, 300, 200);
    // Hidden pages are resized too, so a page already fits when it is shown later.
    for (TestWindow* page : pages)
        EXPECT_EQ(page->GetRect(), (UI::Rect{0, 299, 0, 199}));
}

TEST(WindowStack, IdsFollowTheLargestAndATakenIdLeavesTheWindowUnindexed)
{
    StackScene s;
    TestWindow* loose = s.Page("loose", nullptr);
    TestWindow* a = s.Page("a", s.stack);
    s.Page("b", s.stack);
    s.stack->AddWindow(loose, 7u);
    EXPECT_EQ(loose->GetParent(), s.stack);
    EXPECT_FALSE(loose->IsVisible()) << "adding to a stack that is not empty never changes what shows";
    TestWindow* next = s.Page("next", nullptr);
    s.stack->AddWindow(next);
    // The IDs are 0, 1 and 7 by now, and the next is one above the largest, 8, not the free 2.
    EXPECT_EQ(s.stack->GetIDOfWindow(next), 8u);

    TestWindow* clash = s.Page("clash", nullptr);
    // ID 1 belongs to page b. The window still becomes a child, but it can't be found by ID and b
    // keeps its entry.
    s.stack->AddWindow(clash, 1u);
    EXPECT_EQ(clash->GetParent(), s.stack);
    EXPECT_FALSE(s.stack->GetIDOfWindow(clash).has_value());
    delete clash;
    EXPECT_NE(s.stack->GetWindowWithID(1), nullptr) << "removing the unindexed window keeps the index";

    // Re-adding moves the window: its old ID is free again.
    s.stack->AddWindow(a, 20u);
    EXPECT_EQ(s.stack->GetWindowWithID(0), nullptr);
    EXPECT_EQ(s.stack->GetIDOfWindow(a), 20u);

    delete next;
    EXPECT_EQ(s.stack->GetWindowWithID(8), nullptr);
}

TEST(WindowStack, ShowingAnnouncesEveryTimeAndAnUnknownIdHidesEverything)
{
    StackScene s;
    TestWindow* a = s.Page("a", s.stack);
    TestWindow* b = s.Page("b", s.stack);

    s.stack->ShowWindowWithID(1);
    s.stack->ShowWindow(b);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_TRUE(b->IsVisible());
    // The second call shows a page that is already visible and is announced all the same.
    EXPECT_EQ(s.ids, (std::vector<unsigned int>{1, 1}));
    EXPECT_EQ(s.stack->GetCurrentWindow(), b);

    s.stack->ShowWindowWithID(5);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible());
    EXPECT_EQ(s.ids.size(), 2u) << "no ID for a window that is not indexed";
    // WindowShown fires for the unknown ID as well, with a null window, so its listeners must
    // accept null: b, b, null.
    ASSERT_EQ(s.shown.size(), 3u);
    EXPECT_EQ(s.shown.back(), nullptr);
    EXPECT_FALSE(s.stack->GetCurrentID().has_value());

    // Shown by other means as well: the lower ID counts.
    a->Show();
    b->Show();
    // The current ID follows what is visible, even when a page was shown without the stack's own
    // calls. With 0 and 1 both visible the answer is 0.
    EXPECT_EQ(s.stack->GetCurrentID(), 0u);
}

} // namespace
