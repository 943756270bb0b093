/*
 * Checks how SingleValueMeterUI binds to parameters, when it asks for a redraw and where it puts
 * its indicator. The fixture builds a small tree of named objects below the frame, and a meter
 * finds its crossover parameters there by dotted key paths. Redraws are counted at the scene's
 * host, while measured values go in as batches through onResults. Two tests delete the meter and
 * then signal its former sources, which must by then have no connection to it.
 */
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/meters/SingleValueMeterUI.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Meter = UI::SingleValueMeterUI;
using DSP::Meter::SingleValueResult;
using XqCore::Private::String;

struct PlainReadoutTest : ::testing::Test {
    CanvasTest::Scene scene;
    Controller::BoolParamMemory useCrossover{false};
    Controller::FloatParamMemory crossover{120.0f, {20.0f, 500.0f}};
    Controller::BoolParamMemory otherSwitch{false};
    Controller::KeyValueCodingMap dsp;
    Controller::KeyValueCodingMap crest;

    PlainReadoutTest()
    {
        // The maps form the path frame, dsp, crest, parameter. Dots separate the steps and spaces
        // belong to the names, so "dsp.Crest Factor Meter.Use Crossover" ends at useCrossover.
        scene.frame.emplace(String("dsp"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&dsp)));
        dsp.emplace(String("Crest Factor Meter"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&crest)));
        crest.emplace(String("Use Crossover"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&useCrossover)));
        crest.emplace(String("Crossover Frequency"),
                      Controller::KVCAny(static_cast<Controller::KVCObject*>(&crossover)));
        crest.emplace(String("Other"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&otherSwitch)));
    }
    Meter* Make(const Meter::Config& config)
    {
        auto* m = new Meter(&scene.frame, scene.frame.GetRootWindow(), String("Crest Factor Meter"), config);
        m->SetGeometry(54, 33, 138, 12);
        return m;
    }
    // Redraw requests caused by `act`.
    template <class F> int Redraws(F act)
    {
        // Taking the difference leaves out requests made during setup or by earlier steps.
        const int before = scene.host.updateRequests;
        act();
        return scene.host.updateRequests - before;
    }
    static void Feed(Meter* m, std::vector<float> values)
    {
        // Sized before any address is taken, so the pointers in the batch stay valid. They end
        // with this call.
        std::vector<SingleValueResult> records(values.size());
        std::vector<SingleValueResult*> batch;
        for (std::size_t i = 0; i < values.size(); ++i) {
            records[i].fValue = values[i];
            batch.push_back(&records[i]);
        }
        m->onResults(batch);
    }
};

TEST_F(PlainReadoutTest, CrossoverKeyPathsBindParametersWhoseChangesRedraw)
{
    Meter* m = Make(Meter::CrestFactorConfig(nullptr));
    EXPECT_EQ(m->GetCrossoverEnableParam(), nullptr);
    const String enable("Crossover Enable Controller");
    const String frequency("Crossover Frequency Controller");
    m->SetValue(enable, String("dsp.Crest Factor Meter.Use Crossover"));
    m->SetValue(frequency, String("dsp.Crest Factor Meter.Crossover Frequency"));
    EXPECT_EQ(m->GetCrossoverEnableParam(), &useCrossover);
    EXPECT_EQ(m->GetCrossoverFrequencyParam(), &crossover);
    EXPECT_EQ(Redraws([&] { useCrossover.SetValue(true); }), 1);
    EXPECT_EQ(Redraws([&] { crossover.SetValue(200.0f); }), 1);

    // A float parameter, nothing and an empty text leave the switch as it was.
    for (const char* path : {"dsp.Crest Factor Meter.Crossover Frequency", "dsp.Nothing", ""}) {
        m->SetValue(enable, String(path));
        EXPECT_EQ(m->GetCrossoverEnableParam(), &useCrossover) << path;
    }
    // Exactly one request: the failed bindings neither dropped the existing connection nor added a
    // second one.
    EXPECT_EQ(Redraws([&] { useCrossover.SetValue(false); }), 1);

    // Re-binding drops the old parameter's connection.
    m->SetValue(enable, String("dsp.Crest Factor Meter.Other"));
    EXPECT_EQ(m->GetCrossoverEnableParam(), &otherSwitch);
    // The switch was left at false above, so this is a real change, and the 0 comes from the
    // dropped connection.
    EXPECT_EQ(Redraws([&] { useCrossover.SetValue(true); }), 0);
    EXPECT_EQ(Redraws([&] { otherSwitch.SetValue(true); }), 1);
    delete m;
    useCrossover.SetValue(false); // nothing left connected
}

TEST_F(PlainReadoutTest, ColourPropertiesAreStoredAndOnlyLineColorRedraws)
{
    Meter* m = Make(Meter::CrestFactorConfig(nullptr));
    EXPECT_EQ(m->GetWithinRangeColor(), 0xFF22CC22u);
    EXPECT_EQ(m->GetLineColor(), 0x00FAFAFAu);
    // Stored exactly as given, with no alpha byte added, and without a redraw.
    EXPECT_EQ(Redraws([&] { m->SetValue<std::uint32_t>(String("Above Range Color"), 0xFF7700u); }), 0);
    EXPECT_EQ(m->GetAboveRangeColor(), 0xFF7700u);
    EXPECT_EQ(Redraws([&] { m->SetValue<std::uint32_t>(String("Line Color"), 0x10141Au); }), 1);
    EXPECT_EQ(m->GetLineColor(), 0x10141Au);
}

TEST_F(PlainReadoutTest, FrequencyScaleChangesRedraw)
{
    // Declared outside the meter's lifetime, so that it can still emit after the meter is deleted.
    UI::FreqScale scale(String("Spectrum Scale"));
    Meter* m = Make(Meter::CrestFactorConfig(&scale));
    EXPECT_EQ(Redraws([&] { scale.Changed().Emit(); }), 1);
    delete m;
    scale.Changed().Emit();
}

TEST_F(PlainReadoutTest, LastResultCountsAndSmoothingUsesTheFixedWeight)
{
    Meter::Config config = Meter::CrestFactorConfig(nullptr);
    Meter* m = Make(config);
    Feed(m, {14.0f, -1.0f, 10.0f});
    // The position belongs to 10, the last value of the batch, and the empty batch below must not
    // move it.
    EXPECT_NEAR(m->GetIndicatorX(), 39.6f, 1e-4);
    Feed(m, {});
    EXPECT_NEAR(m->GetIndicatorX(), 39.6f, 1e-4);

    config.invertDirection = false;
    // 1.26 units at 100 pixels each take 126 of the 138 pixels, which leaves 6 at either end.
    // Value 0 therefore sits at x = 6.
    config.displayRange = {0.0f, 1.26f}; // 100 pixels per unit
    config.smoothValues = true;
    Meter* smooth = Make(config);
    Feed(smooth, {0.0f});
    EXPECT_FLOAT_EQ(smooth->GetIndicatorX(), 6.0f);
    Feed(smooth, {10.0f});
    // The step from 0 to 10 moves the indicator by 7 pixels or 0.07 units, which is 0.007 of the
    // step.
    EXPECT_NEAR(smooth->GetIndicatorX(), 13.0f, 1e-3); // 0.07
}

} // namespace
