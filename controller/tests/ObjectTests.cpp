/*
 * Checks ownership in the object tree: a parent deletes its children, and a child deleted early
 * leaves a null slot. The test objects append their name to a log when they are destroyed, so each
 * expected log is the order of destruction. The later tests change the tree in the middle of a
 * teardown and check that signals and connections end at the right moment.
 */
#include "controller/DestructorObserver.h"
#include "controller/Object.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ObjectTests {

namespace {

using Log = std::vector<std::string>;

class Logged : public Object {
public:
    Logged(const char* name, Log* log) : Object(name), m_log(log) {}
    ~Logged() override
    {
        // Runs before the base destructor deletes the children, which is why a parent's name
        // stands before those of its children.
        m_log->push_back(GetName().StdString());
        if (onDestroy)
            onDestroy();
    }
    std::function<void()> onDestroy;

private:
    Log* m_log;
};

TEST(Object, TeardownDeletesChildrenDepthFirstInOrderOfAddition)
{
    Log log;
    auto* root = new Logged("root", &log);
    auto* a = new Logged("A", &log);
    root->AddChild(a);
    a->AddChild(new Logged("A1", &log));
    root->AddChild(new Logged("B", &log));
    root->AddChild(new Logged("C", &log));
    delete root;
    EXPECT_EQ((Log{"root", "A", "A1", "B", "C"}), log);
}

TEST(Object, AdoptionIsOnceAndForAll)
{
    Log log;
    Logged first("first", &log), second("second", &log);
    auto* child = new Logged("child", &log);
    first.AddChild(child);
    // Adding the same child again makes no second entry, which would otherwise lead to a second
    // delete.
    first.AddChild(child);
    // The child already has a parent, so second must not take it; two owners would both delete it.
    second.AddChild(child);
    first.AddChild(nullptr);
    EXPECT_EQ(1u, first.GetChildren().size());
    EXPECT_TRUE(second.GetChildren().empty());
    EXPECT_EQ(&first, child->GetParent());
}

TEST(Object, EarlyDeletedChildLeavesAHoleThatTeardownSkips)
{
    Log log;
    auto* root = new Logged("root", &log);
    auto* a = new Logged("A", &log);
    auto* b = new Logged("B", &log);
    root->AddChild(a);
    root->AddChild(b);
    root->AddChild(new Logged("C", &log));
    delete b;
    // The size stays 3: the slot of B becomes null, and the other children keep their indexes.
    ASSERT_EQ(3u, root->GetChildren().size());
    EXPECT_EQ(nullptr, root->GetChildren()[1]);
    EXPECT_EQ(a, root->GetChildren()[0]);
    delete root;
    EXPECT_EQ((Log{"B", "root", "A", "C"}), log);
}

TEST(Object, ChildAddedDuringTeardownIsDeletedInTheSameTeardown)
{
    Log log;
    auto* root = new Logged("root", &log);
    auto* a = new Logged("A", &log);
    // Runs while root is deleting its children, so the list grows during the walk and the new
    // entry must still be visited.
    a->onDestroy = [&] { root->AddChild(new Logged("late", &log)); };
    root->AddChild(a);
    root->AddChild(new Logged("B", &log));
    delete root;
    EXPECT_EQ((Log{"root", "A", "B", "late"}), log);
}

TEST(Object, SiblingDeletedByAnotherChildDuringTeardownIsNotDeletedTwice)
{
    Log log;
    auto* root = new Logged("root", &log);
    auto* a = new Logged("A", &log);
    auto* b = new Logged("B", &log);
    // B deletes itself from the list before root's walk reaches it, so its slot must be null by
    // then.
    a->onDestroy = [b] { delete b; };
    root->AddChild(a);
    root->AddChild(b);
    delete root; // ASan reports a double delete if the hole is not made
    EXPECT_EQ((Log{"root", "A", "B"}), log);
}

// Bases in the order of every value reporter: the notification precedes the tree teardown.
struct Reporterish : Object, DestructorObserver {
    Reporterish() : Object("ValueReporter") {}
};

TEST(Object, DestroyedSignalReachesSlotTrackedByTheDyingObjectItself)
{
    Log log;
    auto* r = new Reporterish;
    r->AddChild(new Logged("child", &log));
    // The slot is tracked by the object that is dying, so the signal has to fire before that
    // object's connections are cut.
    r->DestroyedSignal().Connect(*r, [&] {
        log.push_back("destroyed:" + r->GetName().StdString() + ":" +
                      std::to_string(r->GetChildren().size()));
    });
    delete r;
    // Bases are destroyed in reverse order: DestructorObserver goes first, while Object still has
    // its name and its one child.
    EXPECT_EQ((Log{"destroyed:ValueReporter:1", "child"}), log);
}

TEST(Object, ConnectionsTrackedByObjectEndWithIt)
{
    Signal<int> s;
    int calls = 0;
    {
        Object o("o");
        s.Connect(o, [&](int) { ++calls; });
        s.Emit(1);
    }
    // The tracker is gone, so this second Emit reaches nobody and the count stays 1.
    s.Emit(2);
    EXPECT_EQ(1, calls);
}

} // namespace

} // namespace ObjectTests
