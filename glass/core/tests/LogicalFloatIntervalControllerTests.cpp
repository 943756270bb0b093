/*
 * Checks that the controller limits both ends of an interval to 0..1 on the way into its storage,
 * without putting the ends in order. Values go in through SetValue or ResetToDefault, and a
 * recording storage notes each write in a vector that the fixture owns, so a test sees what was
 * stored as well as what is read back. The initial interval and the default are kept as given; the
 * default meets the clamp only on a reset.
 */
#include "glass/core/LogicalFloatIntervalController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Interval = value_range<float>;
using Glass::Controller::LogicalFloatIntervalController;

// Keeps every interval written to it, equal or not.
class RecordingStorage : public Controller::ParamStorage<Interval> {
public:
    explicit RecordingStorage(Interval initial, std::vector<Interval>& written)
        : m_value(initial), m_written(written)
    {
    }
    void SetValue(Interval value) override
    {
        // Stored before the signal goes out, so a listener that calls GetValue sees the new
        // interval. There is no test for equality: setting the same interval twice records and
        // announces it twice.
        m_value = value;
        m_written.push_back(value);
        ChangedSignal().Emit(m_value);
    }
    Interval GetValue() const override { return m_value; }

private:
    Interval m_value;
    std::vector<Interval>& m_written;
};

// Both ends compared as they are (value_range's own equality makes every empty interval equal).
void ExpectEnds(const Interval& actual, float min, float max)
{
    EXPECT_EQ(actual.min, min);
    EXPECT_EQ(actual.max, max);
}

struct ControllerFixture {
    explicit ControllerFixture(Interval initial = {0.44444445f, 0.8f})
        : controller(std::make_shared<LogicalFloatIntervalController>(
              std::make_unique<RecordingStorage>(initial, written)))
    {
    }
    // Declared before the controller because the storage inside it keeps a reference to this
    // vector, which must be built first and destroyed last.
    std::vector<Interval> written;
    std::shared_ptr<LogicalFloatIntervalController> controller;
};

TEST(LogicalFloatIntervalController, ClampsEveryValueSet)
{
    struct Case {
        Interval set;
        Interval stored;
    };
    // Each end is clamped alone: {2, 3} collapses to {1, 1}, while the reversed {0.9, 0.2} is
    // already in range and stays reversed.
    const Case cases[] = {
        {{-0.25f, 0.5f}, {0.0f, 0.5f}}, {{0.2f, 1.7f}, {0.2f, 1.0f}},  {{2.0f, 3.0f}, {1.0f, 1.0f}},
        {{0.9f, 0.2f}, {0.9f, 0.2f}},   {{-0.5f, 1.5f}, {0.0f, 1.0f}}, {{1.0f, 0.0f}, {1.0f, 0.0f}},
    };
    ControllerFixture f;
    int announced = 0;
    Trackable tracker;
    f.controller->GetValueChangedSignal().Connect(tracker, [&](const Interval&) { ++announced; });
    for (const Case& c : cases) {
        f.controller->SetValue(c.set);
        ExpectEnds(f.written.back(), c.stored.min, c.stored.max);
        ExpectEnds(f.controller->GetValue(), c.stored.min, c.stored.max);
    }
    // One signal for each set, six in all.
    EXPECT_EQ(announced, static_cast<int>(std::size(cases)));
}

TEST(LogicalFloatIntervalController, TheClampKeepsANaNEndAndReportsItsFlag)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Interval withNaN{nan, 2.0f};
    // The flag does not say whether the interval was left alone: it is true here although max
    // drops from 2 to 1, and false for {-0.5, 0.5} below.
    EXPECT_TRUE(LogicalFloatIntervalController::ClampInterval(withNaN));
    // NaN compares unequal even to itself, so ExpectEnds cannot be used for this end.
    EXPECT_TRUE(std::isnan(withNaN.min));
    EXPECT_EQ(withNaN.max, 1.0f);
    Interval inside{0.1f, 0.9f};
    EXPECT_TRUE(LogicalFloatIntervalController::ClampInterval(inside));
    Interval outside{-0.5f, 0.5f};
    EXPECT_FALSE(LogicalFloatIntervalController::ClampInterval(outside));
    Interval reversed{3.0f, 2.0f};
    EXPECT_TRUE(LogicalFloatIntervalController::ClampInterval(reversed));
    ExpectEnds(reversed, 1.0f, 1.0f);
}

TEST(LogicalFloatIntervalController, ResetsToTheDefaultThroughTheClamp)
{
    ControllerFixture f({-3.0f, 4.0f});
    ExpectEnds(f.controller->GetValue(), -3.0f, 4.0f);
    EXPECT_TRUE(f.written.empty()) << "the initial interval is not clamped";

    f.controller->ResetToDefault();
    ASSERT_EQ(f.written.size(), 1u);
    // No default has been set yet, and the reset stores the reversed interval {1, 0}.
    ExpectEnds(f.written.back(), 1.0f, 0.0f);

    f.controller->SetDefaultValue({0.44444445f, 0.8f});
    f.controller->ResetToDefault();
    ExpectEnds(f.written.back(), 0.44444445f, 0.8f);

    f.controller->SetDefaultValue({-1.0f, 2.0f});
    // The default reads back unclamped; the reset below stores it as {0, 1}.
    ExpectEnds(f.controller->GetDefaultValue(), -1.0f, 2.0f);
    f.controller->ResetToDefault();
    ExpectEnds(f.written.back(), 0.0f, 1.0f);
}

} // namespace
