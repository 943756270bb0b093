#include "controller/ParamMemory.h"
#include "controller/Signal.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

namespace {

TEST(Allocation, EmissionAndScalarSetsAllocateNothing)
{
    Signal<int> signal;
    Trackable t;
    int sum = 0;
    {
        XqTest::AllocationCounter counter;
        signal.Connect(t, [&sum](int v) { sum += v; });
        EXPECT_EQ(1u, counter.Count()) << "the state, made by the first connection, holds its record";
    }
    Controller::FloatParamMemory param(0.0f, {0.0f, 1.0f});
    param.GetValueChangedSignal().Connect(t, [&sum](const float&) { ++sum; });
    XqTest::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
        signal.Emit(i);
        param.SetValue(i % 2 ? 0.25f : 0.75f);
        param.NotifyValueChanged();
    }
    EXPECT_EQ(0u, counter.Count());
    EXPECT_EQ(45 + 20, sum);
}

// A signal costs nothing until its first connection and then delivers, forwards and takes
// forwarded emissions.
TEST(Allocation, ASignalAllocatesOnlyWhenFirstConnected)
{
    Trackable t;
    int calls = 0;
    {
        XqTest::AllocationCounter counter;
        Signal<> deferred;
        deferred.Emit();
        EXPECT_EQ(deferred.RecordCount(), 0u);
        EXPECT_FALSE(deferred.IsEmitting());
        EXPECT_EQ(0u, counter.Count());
    }
    Signal<> deferred;
    deferred.Connect(t, [&calls] { ++calls; });
    deferred.Emit();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(deferred.RecordCount(), 1u);

    Signal<> source;
    Signal<> target;
    source.Connect(target);
    target.Connect(t, [&calls] { calls += 10; });
    source.Emit();
    EXPECT_EQ(calls, 11);
}

} // namespace
