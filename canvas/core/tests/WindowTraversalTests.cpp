/*
 * Checks the order in which TraverseChildren visits a small fixed tree and how far a SkipRest
 * answer reaches. Tree builds the windows once per test, and Walk turns a traversal into a string
 * of names that can be compared directly.
 */
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "canvas/core/tests/WindowFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using CanvasTest::TestWindow;
using UI::Window;

// root: A (a1, a2 (a2x), a3), B (b1)
struct Tree {
    // Creation order is sibling order, and the expected strings depend on it.
    Tree()
    {
        a = new TestWindow(&frame, &root, "A");
        new TestWindow(&frame, a, "a1");
        a2 = new TestWindow(&frame, a, "a2");
        new TestWindow(&frame, a2, "a2x");
        new TestWindow(&frame, a, "a3");
        b = new TestWindow(&frame, &root, "B");
        new TestWindow(&frame, b, "b1");
    }
    // The names visited, with the named windows answering SkipRest.
    std::string Walk(Window* from, std::initializer_list<const char*> skipAt)
    {
        std::string visited;
        // The starting window is not visited itself, so "root" does not appear in the results.
        Window::TraverseChildren(from, [&](Window* w) {
            visited += w->GetName().StdString() + " ";
            for (const char* name : skipAt)
                if (w->GetName().StdString() == name)
                    return Window::TraversalControl::SkipRest;
            return Window::TraversalControl::Continue;
        });
        return visited;
    }

    CanvasTest::FakeHost host;
    UI::Canvas canvas;
    UI::Frame frame{&canvas, &host};
    TestWindow root{&frame, nullptr, "root"};
    Window* a = nullptr;
    Window* a2 = nullptr;
    Window* b = nullptr;
};

TEST(WindowTraversal, DepthFirstAndAStopEndsOnlyItsOwnLevel)
{
    Tree t;
    EXPECT_EQ(t.Walk(&t.root, {}), "A a1 a2 a2x a3 B b1 ");
    // Stopping at a2 leaves out its child a2x and its later sibling a3, while the level above
    // carries on with B.
    EXPECT_EQ(t.Walk(&t.root, {"a2"}), "A a1 a2 B b1 ");
    EXPECT_EQ(t.Walk(&t.root, {"A"}), "A ");
    // Both windows are the last on their level and have no children, so stopping there leaves
    // nothing out.
    EXPECT_EQ(t.Walk(&t.root, {"a2x", "b1"}), "A a1 a2 a2x a3 B b1 ");
    EXPECT_EQ(t.Walk(t.a2, {}), "a2x ");
}

TEST(WindowTraversal, AnEmptyVisitorThrowsOnlyWhenThereIsAChild)
{
    Tree t;
    const Window::TraversalVisitor empty;
    // Calling an empty std::function throws bad_function_call. The childless b1 below never gets
    // as far as calling it.
    EXPECT_THROW(Window::TraverseChildren(&t.root, empty), std::bad_function_call);
    EXPECT_NO_THROW(Window::TraverseChildren(t.b->GetChildAt(0), empty));
}

} // namespace
