/*
 * Checks the reporter that flattens a reporter of reporters into one plain value, and how the
 * target list's definition record copies. The joined reporter reads the inner value at the moment
 * the outer one reports, falls back to a default when there is no inner reporter, and signals only
 * when the resulting value differs. A later change of the inner reporter therefore stays unseen
 * until the outer one reports again.
 */
#include "editor/targetlist/JoinValueReporter.h"
#include "editor/targetlist/TargetListDefinition.h"

#include "controller/SettableValueReporter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace JoinValueReporterTests {

namespace {

using Controller::ValueReporter;
using Controller::ValueReporter_detail::SettableValueReporter;
using RodedoUI::TargetList::joinValueReporter;
using Inner = std::shared_ptr<ValueReporter<bool>>;

std::shared_ptr<SettableValueReporter<bool>> Flag(bool value)
{
    return std::make_shared<SettableValueReporter<bool>>(value);
}

TEST(JoinValueReporter, ReadsTheInnerValueOnlyWhenTheOuterReporterReports)
{
    auto outer = std::make_shared<SettableValueReporter<Inner>>(nullptr);
    const auto joined = joinValueReporter<bool>(outer, false);
    EXPECT_FALSE(joined->GetValue()) << "no inner reporter: the default";
    // The same empty outer reporter with the default true: the result follows the argument and is
    // not simply false.
    EXPECT_TRUE(joinValueReporter<bool>(std::make_shared<SettableValueReporter<Inner>>(nullptr), true)->GetValue());

    std::vector<bool> seen;
    Trackable tracker;
    // Records each announcement, so the test can tell a value that was set again from one that was
    // signalled.
    joined->GetValueChangedSignal().Connect(tracker, [&](const bool& v) { seen.push_back(v); });

    const auto yes = Flag(true);
    outer->Set(yes);
    EXPECT_TRUE(joined->GetValue());
    EXPECT_EQ(seen, std::vector<bool>{true});
    // Another inner reporter with the same value: nothing to announce.
    outer->Set(Flag(true));
    EXPECT_EQ(seen, std::vector<bool>{true});
    // The inner reporter's own change is not followed...
    const auto changing = Flag(true);
    outer->Set(changing);
    changing->Set(false);
    EXPECT_TRUE(joined->GetValue());
    EXPECT_EQ(seen, std::vector<bool>{true});
    // ...until the outer one reports again.
    outer->Set(Flag(false));
    EXPECT_FALSE(joined->GetValue());
    // No inner reporter means the default false, which equals the current value, so nothing is
    // added to `seen`.
    outer->Set(nullptr);
    EXPECT_FALSE(joined->GetValue());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(JoinValueReporter, KeepsTheOuterReporterAliveAsLongAsItself)
{
    auto outer = std::make_shared<SettableValueReporter<Inner>>(Flag(true));
    const std::weak_ptr<SettableValueReporter<Inner>> watch = outer;
    // The outer reporter is moved in, leaving the joined one as its only owner; `watch` then shows
    // that it lives exactly as long.
    auto joined = joinValueReporter<bool>(std::move(outer), false);
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(joined->GetValue());
    joined.reset();
    EXPECT_TRUE(watch.expired());
}

// The records copy as the builder copies them: shared parts shared, functions duplicated.
TEST(TargetListDefinition, CopiesShareTheReportersAndDuplicateTheFunctions)
{
    RodedoUI::TargetList::TargetListDefinition definition;
    definition.isLoading = Flag(false);
    int deletes = 0;
    definition.onDelete = [&deletes] { ++deletes; };
    const RodedoUI::TargetList::TargetListDefinition copy = definition;
    EXPECT_EQ(copy.isLoading, definition.isLoading);
    // The copied function still refers to the same `deletes`, so calling the copy raises the count
    // to 1.
    copy.onDelete();
    EXPECT_EQ(deletes, 1);
    // A function that was never set stays empty in the copy, so it has to be tested before it is
    // called.
    EXPECT_FALSE(copy.onAdd);
}

} // namespace

} // namespace JoinValueReporterTests
