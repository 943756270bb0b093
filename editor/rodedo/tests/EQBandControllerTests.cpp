/*
 * Runs noise through a real EQ element, or hands a meter provider single results, and checks what
 * the band controllers store and announce. Parameters go into the element, meter results come out
 * when its command queues are serviced, and the controller's signals end in small Trackable
 * listeners that record them in order. Listeners are connected before the meters are attached,
 * because attaching can itself announce a value. A change in the element shows in the controller
 * after another run. The last two tests log the signals of the band selection as short strings in
 * the same way.
 */
#include "controller/ParamMemory.h"
#include "dsp/eq/EQElement.h"
#include "dsp/host/PluginElementHost.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/SelectedBandsController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using XqCore::Private::String;
using DSP::Meter::SingleValueResult;

// The EQ element with band 0 dynamic, its meters under their names as a meter node holds them,
// and a band controller whose parameters the test owns.
struct DynamicBand {
    static constexpr float kRate = 48000.0f;
    static constexpr std::uint32_t kBlock = 512;

    DynamicBand()
    {
        // The element is built before memory is reserved, because the amount is the element's own
        // total requirement. Setup state ends after that and before the first processing call.
        host.SetMaxBlockSize(kBlock);
        eq = std::make_unique<PlumblineDSP::EQElement>(&host, kRate, DSP::kConfigStereo);
        host.ReserveProcessingMemory(eq->GetTotalMemoryRequirement());
        host.SetInSetupState(false);
        // The map keeps the element's own names, such as "Dynamic EQ Freq Band 1", which is how
        // ConnectBandMeters finds them from the prefix "Dynamic EQ".
        for (const auto& [name, provider] : eq->GetMeterResultProviders())
            meters.emplace(name, Controller::KVCAny(provider));
        SetElement<bool>("Band 0 Enable", true);
        SetElement<bool>("Band 0 IsStatic", false);
        SetElement<float>("Band 0 Frequency", 1000.0f);
        SetElement<float>("Band 0 Gain", -12.0f);
        // Uniform noise within 0.8 has an RMS of 0.8 / sqrt(3) = 0.46, about -6.7 dB over the full
        // spectrum, far above this threshold, so Run drives the band into its cut.
        SetElement<float>("Band 0 Threshold", -60.0f);
        // The options hold addresses of this object's own fields, so copies of the options are
        // usable while this object lives and stays in place.
        options.frequency = &frequency;
        options.gain = &gain;
        options.dynamicsMode = &mode;
        options.dynamicFrequency = &dynamicFrequency;
        options.isStatic = &isStatic;
    }

    template <class T> void SetElement(const char* id, T value)
    {
        eq->SetParamValueByID(DSP::UIThread, String(id), DSP::ParamValue(value));
    }

    // A second of loud noise through the element, then the meters' batches to the UI thread.
    void Run()
    {
        // Each run restarts from the same seed, so two runs in one test get identical noise and
        // differ by the parameters changed between them and by state the element kept.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> d(-0.8f, 0.8f);
        std::vector<float> left(kBlock), right(kBlock);
        // Integer division gives 48000 / 512 = 93 blocks, or 47616 frames, slightly less than the
        // full second.
        for (int block = 0; block < static_cast<int>(kRate) / static_cast<int>(kBlock); ++block) {
            for (std::uint32_t i = 0; i < kBlock; ++i)
                left[i] = right[i] = d(rng);
            float* channels[2] = {left.data(), right.data()};
            {
                // The inner braces end the process call before the queues are serviced below, so
                // listeners run outside the scope of audio processing.
                DSP::ProcessCallScope call(host, nullptr);
                eq->ProcessInPlace(kBlock, channels);
            }
            eq->ServiceCommandQueues();
        }
    }

    // Declared before the element, which keeps its address: members are destroyed in reverse
    // order, so the element goes first.
    DSP::PluginElementHost host;
    std::unique_ptr<PlumblineDSP::EQElement> eq;
    Controller::KeyValueCodingMap meters;
    Controller::FloatParamMemory frequency{1000.0f, {20.0f, 20000.0f}};
    Controller::FloatParamMemory gain{-12.0f, {-30.0f, 15.0f}};
    Controller::EnumParamMemory mode{0, value_range<unsigned int>{0, 1}, std::vector<String>{}};
    Controller::BoolParamMemory dynamicFrequency{true};
    Controller::BoolParamMemory isStatic{false};
    Rodedo::EQBandControllerOptions options;
};

struct Heard : Trackable {
    explicit Heard(Signal<float>& signal)
    {
        // The slot captures this, so a listener must stay at the address where it was constructed.
        signal.Connect(*this, [this](float v) { values.push_back(v); });
    }
    std::vector<float> values;
};

// The effective frequency moves only when the meter leaves it by more than 1 Hz, and is announced
// only while the band's frequency is dynamic.
TEST(EQBandController, EffectiveFrequencyFollowsTheMeterBeyondOneHertz)
{
    DynamicBand band;
    Rodedo::EQController controller({band.options});
    Rodedo::EQBandController& b = *controller.GetBand(0);
    Heard heard(b.effectiveFrequencyChanged);
    controller.ConnectBandMeters(band.meters, "Dynamic EQ");
    band.Run();
    EXPECT_TRUE(heard.values.empty());
    EXPECT_EQ(b.GetEffectiveFrequency(), 1000.0f);

    // 0.9 Hz from the kept 1000, so the controller goes on reporting 1000 rather than creeping
    // after the meter.
    band.SetElement<float>("Band 0 Frequency", 1000.9f);
    band.Run();
    EXPECT_TRUE(heard.values.empty());
    EXPECT_EQ(b.GetEffectiveFrequency(), 1000.0f);

    // The distance is taken from the kept value: 1001.5 - 1000 = 1.5 passes, whereas measured from
    // the last reading of 1000.9 it would be 0.6 and stay silent. Later blocks repeat the same
    // reading, hence a single announcement.
    band.SetElement<float>("Band 0 Frequency", 1001.5f);
    band.Run();
    ASSERT_EQ(heard.values.size(), 1u);
    EXPECT_FLOAT_EQ(heard.values[0], 1001.5f);

    // With the flag off the value is still taken, as 1004 is 2.5 Hz from 1001.5, but the count of
    // announcements stays at one.
    band.dynamicFrequency.SetValue(false);
    band.SetElement<float>("Band 0 Frequency", 1004.0f);
    band.Run();
    EXPECT_EQ(heard.values.size(), 1u);
    EXPECT_FLOAT_EQ(b.GetEffectiveFrequency(), 1004.0f);
}

// The applied gain of a dynamic band reaches the display in dB; a static band takes it silently.
TEST(EQBandController, AppliedGainIsAnnouncedOnlyForADynamicBand)
{
    DynamicBand band;
    // Attaching sets the display to this function's result. For a gain of -12 it returns min(-12,
    // 0) = -12, the value already shown, so nothing is announced; the default function would show
    // 1 instead.
    band.options.appliedGain = [](float g, unsigned int) { return std::min(g, 0.0f); };
    Rodedo::EQController controller({band.options});
    Rodedo::EQBandController& b = *controller.GetBand(0);
    EXPECT_EQ(b.GetDisplayedGain(), -12.0f);
    Heard heard(b.gainChanged);
    controller.ConnectBandMeters(band.meters, "Dynamic EQ");
    EXPECT_TRUE(heard.values.empty()); // the display gain did not change on attaching
    band.Run();
    ASSERT_FALSE(heard.values.empty());
    const float cut = heard.values.back();
    EXPECT_LT(cut, -0.5f);
    EXPECT_GE(cut, -12.5f);
    EXPECT_EQ(b.GetDisplayedGain(), cut);
    // Successive announcements differ by more than 0.1 dB.
    for (std::size_t i = 1; i < heard.values.size(); ++i)
        EXPECT_GT(std::abs(heard.values[i] - heard.values[i - 1]), 0.1f);

    // Only the controller's parameter turns static. The element's own "Band 0 IsStatic" stays
    // false, so its meter keeps moving and the silence checked below is the controller's doing.
    band.isStatic.SetValue(true);
    heard.values.clear();
    // The noise peaks at 0.8, about -1.9 dB, and so stays under a threshold of 0 dB. The cut is
    // released, and the displayed gain must rise without a signal.
    band.SetElement<float>("Band 0 Threshold", 0.0f);
    band.Run();
    EXPECT_TRUE(heard.values.empty());
    EXPECT_GT(b.GetDisplayedGain(), cut + 0.1f);
}

// An element that keeps its results for itself, for a provider the test feeds directly.
struct QuietElement {
    XqCore::Private::String GetName() const { return "Band Element"; }
    DSP::ElementHost* GetHost() const { return nullptr; }
    bool IsActive(DSP::ElementThreadID) const { return true; }
    // Owns the command it is given and deletes it without running it, so nothing posted through
    // this element arrives; Deliver is the way in.
    void PostCommand(DSP::DSPCommand* command) { delete command; }
    float GetSamplingRate() const { return 48000.0f; }
    DSP::ChannelConfig GetChannelConfig() const { return DSP::kConfigStereo; }
};

// Emits synchronously, past any queue. The result lives on this stack frame, so a receiver must
// read it during the call and not keep the pointer.
void Deliver(DSP::Meter::MeterResultDelegate<SingleValueResult>& provider, float value)
{
    SingleValueResult result;
    result.fValue = value;
    result.uSampleFrames = 50;
    provider.resultsSignal.Emit(nullptr, {&result});
}

TEST(EQBandController, GainMeterEdgeValues)
{
    QuietElement element;
    DSP::Meter::MeterResultDelegate<SingleValueResult> provider(&element, "Gain");
    Controller::BoolParamMemory isStatic(false);
    Rodedo::EQBandControllerOptions options;
    options.isStatic = &isStatic;
    Rodedo::EQBandController band(nullptr, options, 0);
    Heard heard(band.gainChanged);
    // No dynamics-mode parameter: the display starts at the gain, and attaching shows the applied
    // gain function's default.
    EXPECT_EQ(band.GetDisplayedGain(), 0.0f);
    band.SetGainResultDelegate(provider);
    EXPECT_EQ(heard.values, std::vector<float>{1.0f});

    struct Case {
        float linear;
        float shown;
        bool announced;
    };
    // The rows build on one another. 0 shows the floor of -400 dB, and 1e-21, which is -420 dB,
    // stays there. 0.5 gives 20 * log10(0.5) = -6.0206. 0.505 is -5.934, only 0.087 dB away and
    // under the 0.1 dB step, so the old value is kept. NaN changes nothing, and 1.0 shows 0 dB.
    const Case kCases[] = {
        {0.0f, -400.0f, true},     {1e-21f, -400.0f, false}, {0.5f, -6.0206f, true},
        {0.505f, -6.0206f, false}, {NAN, -6.0206f, false},   {1.0f, 0.0f, true},
    };
    for (const Case& c : kCases) {
        const std::size_t before = heard.values.size();
        Deliver(provider, c.linear);
        EXPECT_NEAR(band.GetDisplayedGain(), c.shown, 1e-3) << c.linear;
        EXPECT_EQ(heard.values.size(), before + (c.announced ? 1 : 0)) << c.linear;
    }

    // A band without a static switch counts as static: updated, never announced.
    Rodedo::EQBandController plain(nullptr, Rodedo::EQBandControllerOptions{}, 1);
    Heard quiet(plain.gainChanged);
    plain.SetGainResultDelegate(provider);
    // Drops whatever attaching may have announced, so that the check below covers the delivered
    // result alone.
    quiet.values.clear();
    Deliver(provider, 0.25f);
    EXPECT_TRUE(quiet.values.empty());
    EXPECT_NEAR(plain.GetDisplayedGain(), -12.041f, 1e-3);
}

TEST(EQBandController, WithoutMetersTheValuesAreTheParameters)
{
    DynamicBand band;
    Rodedo::EQBandControllerOptions noSwitch = band.options;
    noSwitch.dynamicFrequency = nullptr;
    Rodedo::EQController controller({band.options, noSwitch});
    Controller::KeyValueCodingMap empty;
    controller.ConnectBandMeters(empty, "Dynamic EQ");
    EXPECT_EQ(controller.GetBand(0)->GetGainResultProvider(), nullptr);
    EXPECT_EQ(controller.GetBand(0)->GetEffectiveFrequency(), 1000.0f);
    // Even with no meter found, connecting replaces the initial -12 by the default applied gain of
    // 1.
    EXPECT_EQ(controller.GetBand(0)->GetDisplayedGain(), 1.0f);

    // The band without a dynamic-frequency switch takes no frequency meter at all.
    using Delegate = DSP::Meter::MeterResultDelegate<SingleValueResult>;
    // Returns 99 when the name is missing or holds another type, so a wrong name fails the checks
    // instead of passing as zero subscribers.
    const auto subscribers = [&](const char* name) {
        auto* meter = dynamic_cast<Delegate*>(Controller::GetParam<Rodedo::EQBandController::Provider>(band.meters, name));
        return meter ? meter->GetSubscriberCount() : 99u;
    };
    controller.ConnectBandMeters(band.meters, "Dynamic EQ");
    // Meter names count bands from 1 while GetBand and GetBandIndex count from 0, so "Band 2"
    // belongs to GetBand(1).
    EXPECT_EQ(subscribers("Dynamic EQ Freq Band 2"), 0u);
    EXPECT_EQ(subscribers("Dynamic EQ Freq Band 1"), 1u);
    EXPECT_EQ(subscribers("Dynamic EQ Gain Band 2"), 1u);
    EXPECT_EQ(controller.GetBand(1)->GetBandIndex(), 1);
    EXPECT_EQ(controller.GetBand(2), nullptr);
}

TEST(EQBandController, ShapeTestsAndTheirDefaults)
{
    Controller::FloatParamMemory q(1.0f, {0.1f, 10.0f});
    Controller::FloatParamMemory gain(0.0f, {-20.0f, 20.0f});
    Controller::EnumParamMemory shape(3, value_range<unsigned int>{0, 22}, std::vector<String>{});
    const auto isThree = [](unsigned int s) { return s == 3; };
    struct Case {
        const char* what;
        bool hasQ, hasGain, hasShape, withTests;
        bool qDisabled, gainDisabled, qShape;
    };
    // An absent Q or gain counts as disabled whatever the tests say. Without a shape the supplied
    // tests have nothing to judge and all answer false, and without tests a present shape disables
    // nothing. The shape parameter holds 3, the value isThree accepts.
    const Case kCases[] = {
        {"no parameters", false, false, false, true, true, true, false},
        {"no shape", true, true, false, true, false, false, false},
        {"tests of the shape", true, true, true, true, true, true, true},
        {"default tests", true, true, true, false, false, false, false},
    };
    for (const Case& c : kCases) {
        Rodedo::EQBandControllerOptions o;
        o.q = c.hasQ ? &q : nullptr;
        o.gain = c.hasGain ? &gain : nullptr;
        o.shape = c.hasShape ? &shape : nullptr;
        if (c.withTests)
            o.isQDisabledForShape = o.isGainDisabledForShape = o.qShapePredicate = isThree;
        Rodedo::EQBandController band(nullptr, o, 0);
        EXPECT_EQ(band.IsQDisabled(), c.qDisabled) << c.what;
        EXPECT_EQ(band.IsGainDisabled(), c.gainDisabled) << c.what;
        EXPECT_EQ(band.TestQShapePredicate(), c.qShape) << c.what;
    }
}

struct SelectionLog : Trackable {
    explicit SelectionLog(Rodedo::SelectedBandsController& s)
    {
        s.BandSelectionChanged.Connect(*this, [this](int band, bool on) {
            events.push_back(std::to_string(band) + (on ? "+" : "-"));
        });
        s.SelectionChanged.Connect(*this, [this] { events.push_back("changed"); });
    }
    std::vector<std::string> events;
};

TEST(SelectedBandsController, AnnouncesAddedThenRemovedBandsThenTheChange)
{
    auto selection = std::make_shared<Rodedo::SelectedBandsController>();
    EXPECT_TRUE(selection->GetSelectedBands().empty());
    selection->SetSelectedBands({1, 2});
    SelectionLog log(*selection);
    // From {1, 2} to {3, 1}: 3 is added, 2 is removed and 1 is kept without an event. The stored
    // list is sorted, whatever the order passed in.
    selection->SetSelectedBands({3, 1});
    EXPECT_EQ(selection->GetSelectedBands(), (std::vector<int>{1, 3}));
    EXPECT_EQ(log.events, (std::vector<std::string>{"3+", "2-", "changed"}));
    log.events.clear();
    // An equal selection adds and removes no band, yet the general change signal still fires.
    selection->SetSelectedBands({1, 3});
    EXPECT_EQ(log.events, std::vector<std::string>{"changed"});
}

// A listener that answers a selection with the same selection comes to rest.
TEST(SelectedBandsController, AnEchoedSelectionComesToRest)
{
    Rodedo::SelectedBandsController selection;
    SelectionLog log(selection);
    Trackable echo;
    // The outer call has stored {0, 4} before it signals, so the echo from inside "0+" finds no
    // band to add and emits just "changed"; "4+" goes the same way, then the outer call adds its
    // own "changed". Were the bands stored after signalling, the echo would add band 0 again and
    // recurse without end.
    selection.BandSelectionChanged.Connect(echo, [&](int, bool) { selection.SetSelectedBands({0, 4}); });
    selection.SetSelectedBands({4, 0});
    EXPECT_EQ(selection.GetSelectedBands(), (std::vector<int>{0, 4}));
    EXPECT_EQ(log.events, (std::vector<std::string>{"0+", "changed", "4+", "changed", "changed"}));
}

} // namespace
