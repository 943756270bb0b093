/*
 * Checks a watcher that reduces the visibility of a window and its ancestors to one value, true
 * only when the whole chain is visible. Each test builds a small window tree, attaches a listener
 * and compares the reported sequence, so a missing report and a superfluous one both fail.
 */
#include "canvas/core/EffectiveVisibilityWatcher.h"
#include "canvas/core/tests/WindowFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using CanvasTest::TestWindow;

struct Chain {
    // root > middle > leaf, and a second root beside them.
    std::unique_ptr<TestWindow> root = std::make_unique<TestWindow>(nullptr, nullptr, "root");
    // Members are built in the order they are declared, so each parent must stand above its
    // children.
    TestWindow* middle = new TestWindow(nullptr, root.get(), "middle");
    TestWindow* leaf = new TestWindow(nullptr, middle, "leaf");
    std::unique_ptr<TestWindow> other = std::make_unique<TestWindow>(nullptr, nullptr, "other");
};

struct Listener : Trackable {
    std::vector<bool> reports;
    std::vector<bool> changes;
    explicit Listener(UI::EffectiveVisibilityWatcher& w)
    {
        w.GetValueChangedSignal().Connect(*this, [this](const bool& v) { reports.push_back(v); });
        w.changed.Connect(*this, [this](bool v) { changes.push_back(v); });
    }
};

TEST(EffectiveVisibilityWatcher, ReportsEachChangeOfTheWholeChainOnce)
{
    Chain c;
    UI::EffectiveVisibilityWatcher watcher(c.leaf);
    Listener l(watcher);
    EXPECT_TRUE(watcher.GetValue());

    // Hiding the root reports false. The value returns to true only when the middle window is
    // shown too, and hiding and showing the leaf adds the last pair.
    c.root->Hide();
    c.middle->Hide(); // already hidden: nothing
    c.root->Show();   // middle still hidden: nothing
    c.middle->Show();
    c.leaf->Hide(); // the window is part of its own chain
    c.leaf->Show();
    EXPECT_EQ(l.reports, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(l.changes, l.reports);
}

TEST(EffectiveVisibilityWatcher, FollowsReparentingAndDropsFormerAncestors)
{
    Chain c;
    UI::EffectiveVisibilityWatcher watcher(c.leaf);
    Listener l(watcher);

    c.other->Hide();
    // The moved window is itself visible; the hidden new root alone turns the value false.
    c.middle->SetParent(c.other.get());
    EXPECT_FALSE(watcher.GetValue());
    c.root->Hide(); // a former ancestor
    c.root->Show();
    EXPECT_EQ(l.reports, (std::vector<bool>{false}));
    c.other->Show();
    EXPECT_EQ(l.reports, (std::vector<bool>{false, true}));

    // Moving the watched window itself under a visible root and hiding the new root.
    c.leaf->SetParent(c.root.get());
    // The move under the visible root changes nothing, so only this hiding adds a report.
    c.root->Hide();
    c.other->Hide();
    EXPECT_EQ(l.reports, (std::vector<bool>{false, true, false}));
}

TEST(EffectiveVisibilityWatcher, AnInitiallyHiddenWindowIsReadNotReported)
{
    Chain c;
    c.middle->Hide();
    UI::EffectiveVisibilityWatcher watcher(c.leaf);
    Listener l(watcher);
    EXPECT_FALSE(watcher.GetValue());
    EXPECT_TRUE(l.reports.empty());
    c.middle->Show();
    EXPECT_EQ(l.reports, (std::vector<bool>{true}));

    // Without a window there is nothing hidden, so the value is true.
    UI::EffectiveVisibilityWatcher none(nullptr);
    EXPECT_TRUE(none.GetValue());
    UI::EffectiveVisibilityWatcher lone(c.other.get());
    c.other->Hide();
    EXPECT_FALSE(lone.GetValue());
}

} // namespace
