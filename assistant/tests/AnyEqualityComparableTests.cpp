/*
 * Checks that a type-erased box behaves like a plain value: equality, typed access, copying and
 * moving first, then its passage through a queued signal emission and a Param. Most boxes hold a
 * TargetMetadata variant built by Factory or Reference; a shared pointer to a record serves as the
 * second held type, to show where types and pointer identity matter. The tests share no state.
 */
#include "assistant/AnyEqualityComparable.h"
#include "controller/Param.h"
#include "controller/ReporterAndSetterStorage.h"
#include "controller/SettableValueReporter.h"
#include "controller/Signal.h"
#include "targets/ReferenceData.h"
#include "targets/TargetMetadata.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Every member of the controller templates compiles for the box.
template class Controller::ValueReporter<Daraz::AnyEqualityComparable>;
template class Controller::Param<Daraz::AnyEqualityComparable>;
template class Controller::ReporterAndSetterStorage<Daraz::AnyEqualityComparable>;

namespace {

using Daraz::AnyEqualityComparable;
using Plumbline::FactoryTargetMetadata;
using Plumbline::ReferenceTargetMetadata;
using Plumbline::TargetMetadata;
using Box = AnyEqualityComparable;

// The alternative is wrapped in TargetMetadata before boxing, so the held type is the variant.
// Typed access has to ask for TargetMetadata and then pick the alternative with std::get.
Box Factory(int index, const char* name)
{
    return Box(TargetMetadata(FactoryTargetMetadata{index, name}));
}
Box Reference(const char* name, const char* display)
{
    return Box(TargetMetadata(ReferenceTargetMetadata{name, display}));
}

TEST(AnyEqualityComparable, EqualityTable)
{
    // Two default-made records at different addresses: a box of pointers must tell them apart by
    // address, whatever the records contain.
    const auto record = std::make_shared<const Referencing::ReferenceData>();
    const auto twin = std::make_shared<const Referencing::ReferenceData>();
    const struct {
        Box a;
        Box b;
        bool equal;
        const char* what;
    } cases[] = {
        {Box(), Box(), true, "two empty boxes"},
        {Box(), Factory(1, "Rock"), false, "empty, then full"},
        {Factory(1, "Rock"), Box(), false, "full, then empty"},
        {Factory(1, "Rock"), Factory(1, "Rock"), true, "same factory identity"},
        {Factory(1, "Rock"), Factory(1, "Pop"), false, "same index, another name"},
        {Factory(1, "Rock"), Factory(2, "Rock"), false, "another index"},
        {Factory(0, ""), Reference("", ""), false, "factory and reference with matching texts"},
        {Reference("Mix", "Mix"), Reference("Mix", "Mix"), true, "same reference identity"},
        {Reference("Mix", "Mix"), Reference("Mix", "Mix "), false, "reference display name differs"},
        {Reference("Mix", "Mix"), Reference("Mixa", "Mix"), false, "reference name differs"},
        {Box(record), Box(twin), false, "equal records, two pointers"},
        {Box(record), Box(record), true, "one record"},
        {Box(Referencing::SharedReferenceData(record)), Box(record), true, "const pointer either way"},
        {Box(1), Box(1L), false, "no conversion between held types"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        EXPECT_EQ(c.a != c.b, !c.equal) << c.what;
    }
    // Texts compare by length and bytes, an embedded NUL included.
    const Box withNul(TargetMetadata(ReferenceTargetMetadata{std::string("a\0b", 3), "x"}));
    // The length 3 given to std::string keeps the NUL and the b. Without it the name would end at
    // the NUL, leaving "a", and the two boxes would be equal.
    EXPECT_NE(withNul, Reference("a", "x"));
}

TEST(AnyEqualityComparable, TypedAccessFindsExactlyTheHeldType)
{
    Box identity = Reference("Mix", "My Mix");
    const Box pointer(std::make_shared<const Referencing::ReferenceData>());
    // An ASSERT, because the next line dereferences the same pointer.
    ASSERT_NE(identity.Get<TargetMetadata>(), nullptr);
    EXPECT_EQ(std::get<ReferenceTargetMetadata>(*identity.Get<TargetMetadata>()).displayName, "My Mix");
    EXPECT_EQ(identity.Get<ReferenceTargetMetadata>(), nullptr) << "an alternative is not the held type";
    EXPECT_EQ(pointer.Get<TargetMetadata>(), nullptr);
    EXPECT_NE(pointer.Get<Referencing::SharedReferenceData>(), nullptr);
    EXPECT_EQ(Box().Get<TargetMetadata>(), nullptr);
    EXPECT_EQ(static_cast<const Box&>(identity).Get<TargetMetadata>(), identity.Get<TargetMetadata>());
    EXPECT_EQ(identity.GetType(), typeid(TargetMetadata));
    EXPECT_EQ(Box().GetType(), typeid(void));
}

TEST(AnyEqualityComparable, CopiesAreIndependentAndMovesEmptyTheSource)
{
    const Box source = Reference("Mix", "Mix");
    Box copy = source;
    EXPECT_EQ(copy, source);
    // Compares the addresses of the held values, not the values: equal boxes must still own
    // separate objects, or the write below would show up in the source.
    EXPECT_NE(copy.Get<TargetMetadata>(), source.Get<TargetMetadata>()) << "own holder";
    std::get<ReferenceTargetMetadata>(*copy.Get<TargetMetadata>()).name = "Other";
    EXPECT_EQ(std::get<ReferenceTargetMetadata>(*source.Get<TargetMetadata>()).name, "Mix");
    EXPECT_NE(copy, source);

    const Box empty;
    EXPECT_TRUE(Box(empty).IsEmpty());
    Box assigned = Factory(3, "Jazz");
    assigned = empty;
    EXPECT_TRUE(assigned.IsEmpty());

    Box moved = std::move(copy);
    EXPECT_TRUE(copy.IsEmpty()); // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_FALSE(moved.IsEmpty());
    Box target = Factory(1, "Rock");
    target = std::move(moved);
    EXPECT_TRUE(moved.IsEmpty()); // NOLINT(bugprone-use-after-move)
    // The name written into the copy has passed through two moves, construction into `moved` and
    // assignment over a target that already held Rock.
    EXPECT_EQ(std::get<ReferenceTargetMetadata>(*target.Get<TargetMetadata>()).name, "Other");

    target = TargetMetadata(FactoryTargetMetadata{4, "Soul"});
    EXPECT_EQ(target, Factory(4, "Soul"));
}

// A constructor template that takes any value can match a non-const Box, or a const rvalue, better
// than the copy constructor does, and would then box the box. The three sources cover a const
// lvalue, a mutable lvalue and a const rvalue; the held type must remain TargetMetadata for each.
TEST(AnyEqualityComparable, ABoxMadeFromABoxIsACopyNeverANestedBox)
{
    const Box inner = Factory(1, "Rock");
    const Box fromConst(inner);
    Box mutableSource = Factory(1, "Rock");
    const Box fromMutable(mutableSource);
    const Box fromConstRvalue(static_cast<const Box&&>(Box(inner)));
    for (const Box* box : {&fromConst, &fromMutable, &fromConstRvalue}) {
        EXPECT_EQ(box->GetType(), typeid(TargetMetadata));
        EXPECT_EQ(*box, inner);
    }
    // A queued signal emission keeps its arguments in a tuple: still the value itself.
    std::tuple<std::decay_t<const Box&>> kept(inner);
    EXPECT_EQ(std::get<0>(kept).GetType(), typeid(TargetMetadata));
}

// The first slot emits again while the first emission is still running. That second emission has
// to wait until both slots have seen Rock, and by then the box it was given is destroyed, so the
// queue must own a copy. Both slots end with Rock, then Mix.
TEST(AnyEqualityComparable, AQueuedEmissionKeepsItsOwnBoxAfterTheEmittersHasGone)
{
    Signal<const Box&> signal;
    Trackable tracker;
    std::vector<Box> first;
    std::vector<Box> second;
    bool reemitted = false;
    signal.Connect(tracker, [&](const Box& box) {
        first.push_back(box);
        // Without this flag the queued delivery would emit once more from the same slot, and so on
        // without end.
        if (!reemitted) {
            reemitted = true;
            auto local = std::make_unique<Box>(Reference("Mix", "Mix"));
            signal.Emit(*local);
            local.reset(); // gone before the queued delivery
        }
    });
    signal.Connect(tracker, [&](const Box& box) { second.push_back(box); });
    {
        auto emitted = std::make_unique<Box>(Factory(1, "Rock"));
        signal.Emit(*emitted);
    }
    const std::vector<Box> expected{Factory(1, "Rock"), Reference("Mix", "Mix")};
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected) << "the second slot sees the first emission before the queued one";
}

// Follows a box through the parameter: SetValue passes Pop through the constraint, which makes it
// "Pop!"; the setter writes that to the reporter, and the change signal delivers it. The Mix
// reference then takes the same path unchanged, which brings the reports to two.
TEST(AnyEqualityComparable, AParameterOfBoxesPassesEveryReportOnUncompared)
{
    // Shared between the storage, which reads it, and the setter lambda, which feeds it. A setter
    // that did not call Set would leave the parameter at Rock.
    auto reporter = std::make_shared<Controller::ValueReporter_detail::SettableValueReporter<Box>>(Factory(1, "Rock"));
    std::vector<Box> written;
    Controller::Param<Box> param(std::make_unique<Controller::ReporterAndSetterStorage<Box>>(
        reporter, [&](Box box) {
            written.push_back(box);
            reporter->Set(std::move(box));
        }));
    param.AddValueConstraint([](Box& box) {
        // Only a factory identity is edited, in place through the pointer into the box. The index
        // test must come before std::get, which throws for the reference alternative.
        if (auto* identity = box.Get<TargetMetadata>(); identity && identity->index() == 0)
            std::get<FactoryTargetMetadata>(*identity).displayName += "!";
        return true;
    });
    std::vector<Box> seen;
    Trackable tracker;
    param.GetValueChangedSignal().Connect(tracker, [&](const Box& box) { seen.push_back(box); });

    EXPECT_EQ(param.GetValue(), Factory(1, "Rock"));
    const Box chosen = Factory(2, "Pop");
    param.SetValue(chosen);
    EXPECT_EQ(chosen, Factory(2, "Pop")) << "the parameter works on its own copy";
    EXPECT_EQ(written, std::vector<Box>{Factory(2, "Pop!")});
    EXPECT_EQ(seen, std::vector<Box>{Factory(2, "Pop!")});
    param.SetValue(Reference("Mix", "Mix"));
    EXPECT_EQ(param.GetValue(), Reference("Mix", "Mix"));
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace
