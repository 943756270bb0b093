/*
 * Checks a controller that presents one time value over four parameters: in manual mode the manual
 * time itself, in automatic mode the scale multiplied by a mapping of the driver. Reads, defaults,
 * writes and change notices are followed through both modes. The controller is given the addresses
 * of the parameters in Params, so each test declares them first and they outlive it.
 */
#include "dsp/eq/AutoAttackReleaseController.h"

#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace AutoAttackReleaseControllerTests {

namespace {

using DSP::Shared::DynamicEQ::AutoAttackReleaseController;

struct Params {
    Controller::FloatParamMemory manual{30.0f, {1.0f, 500.0f}, "ms"};
    Controller::FloatParamMemory driver{1000.0f, {20.0f, 20000.0f}};
    Controller::FloatParamMemory scale{2.0f, {0.000001f, 1000000.0f}};
    Controller::BoolParamMemory automatic{true};
};

TEST(AutoAttackReleaseController, AutomaticModeReadsAndWritesThroughTheScale)
{
    Params p;
    p.manual.SetDefaultValue(10.0f);
    p.scale.SetDefaultValue(1.5f);
    AutoAttackReleaseController c(&p.manual, &p.driver, &p.scale, &p.automatic, [](float) { return 20.0f; });
    EXPECT_EQ(c.GetValueRange().min, 1.0f);
    EXPECT_EQ(c.GetValueRange().max, 500.0f);
    EXPECT_EQ(c.GetUnit(), XqCore::Private::String("ms"));
    // Automatic mode: scale 2 x mapping 20 = 40; the default uses the scale's default, 1.5 x 20 =
    // 30.
    EXPECT_FLOAT_EQ(c.GetValue(), 40.0f);
    EXPECT_FLOAT_EQ(c.GetDefaultValue(), 30.0f);
    // The write is limited to the range before the division: 1000 becomes 500, and 500 / 20 = 25
    // goes to the scale.
    c.SetValue(1000.0f);
    EXPECT_FLOAT_EQ(p.scale.GetValue(), 25.0f);
    EXPECT_FLOAT_EQ(c.GetValue(), 500.0f);
    EXPECT_FLOAT_EQ(p.manual.GetValue(), 30.0f);

    // Manual mode: writes reach the manual time, the scale is left alone.
    p.automatic.SetValue(false);
    c.SetValue(30.0f);
    EXPECT_FLOAT_EQ(p.manual.GetValue(), 30.0f);
    EXPECT_FLOAT_EQ(p.scale.GetValue(), 25.0f);
    EXPECT_FLOAT_EQ(c.GetValue(), 30.0f);
    EXPECT_FLOAT_EQ(c.GetDefaultValue(), 10.0f);
}

TEST(AutoAttackReleaseController, EverySourceAnnouncesTheEffectiveTime)
{
    Params p;
    float base = 20.0f;
    // The mapping captures base by reference, so the test can later turn its result to 0 without a
    // parameter changing.
    AutoAttackReleaseController c(&p.manual, &p.driver, &p.scale, &p.automatic,
                                  [&base](float driver) { return base * driver / 1000.0f; });
    std::vector<float> seen;
    c.GetValueChangedSignal().Connect(static_cast<const Trackable&>(c),
                                      [&seen](const float& v) { seen.push_back(v); });
    p.automatic.SetValue(false); // the manual time
    p.automatic.SetValue(true);  // 2 x 20
    p.driver.SetValue(2000.0f);  // 2 x 40
    p.scale.SetValue(3.0f);      // 3 x 40
    p.manual.SetValue(50.0f);    // still 3 x 40
    EXPECT_EQ(seen, (std::vector<float>{30.0f, 40.0f, 80.0f, 120.0f, 120.0f}));

    // A mapping that gives 0 cannot be inverted: the scale stays.
    base = 0.0f;
    c.SetValue(100.0f);
    EXPECT_FLOAT_EQ(p.scale.GetValue(), 3.0f);
    EXPECT_FLOAT_EQ(c.GetValue(), 1.0f); // 3 x 0, raised to the range's minimum
}

TEST(AutoAttackReleaseController, EmptyMappingFailsOnlyInAutomaticMode)
{
    Params p;
    p.automatic.SetValue(false);
    AutoAttackReleaseController c(&p.manual, &p.driver, &p.scale, &p.automatic, {});
    EXPECT_FLOAT_EQ(c.GetValue(), 30.0f);
    c.SetValue(12.0f);
    EXPECT_FLOAT_EQ(p.manual.GetValue(), 12.0f);
    // The change notice evaluates the mapping, so the exception leaves through the switch's own
    // SetValue; the switch has already changed by then, and later reads and writes throw too.
    EXPECT_THROW(p.automatic.SetValue(true), std::bad_function_call);
    EXPECT_THROW((void)c.GetValue(), std::bad_function_call);
    EXPECT_THROW(c.SetValue(5.0f), std::bad_function_call);
}

} // namespace

} // namespace AutoAttackReleaseControllerTests
